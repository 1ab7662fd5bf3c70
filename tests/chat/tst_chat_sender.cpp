/*
 * Exercises the chat sender together with a real window model and chat client, against a fake
 * school server on loopback. A send puts a local echo into the model's conversation, and the tests
 * check how that echo is replaced by the server's copy or marked as failed. Without a socket the
 * message goes out as a REST call; with one it goes out as a frame and stays pending until its
 * acknowledgement. Several tests silence the server's automatic answers and emit the client's
 * signals themselves, to fix the order of events. The fixture must be started before the client,
 * the model and the sender are built, and stopped after they are gone.
 */
#include "api_fixture.h"
#include "chat/chat_sender.h"
#include "chat/chat_window_model.h"
#include "recording_toasts.h"
#include "services/chat_client.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Must be the id of a user added in init(), since chats are made with it.
const QString PEER = QStringLiteral("u-peer");

// The time is the same for all messages built here, so a test that depends on their order has to
// set createdAt itself.
QJsonObject message(const QString &id, const QString &sender, const QString &text, const QString &chat = "chat-1")
{
    return QJsonObject{
        {"id", id}, {"chatId", chat}, {"senderId", sender}, {"createdAt", "2027-03-01T10:00:00Z"}, {"text", text}};
}

QStringList ids_of(const Conversation &conversation)
{
    QStringList ids;
    for (const QJsonObject &m : conversation.messages())
        ids << m.value("id").toString();
    return ids;
}

// Counts the rows still under a local id, which takes in both waiting and failed echoes.
int local_count(const Conversation &conversation)
{
    int count = 0;
    for (const QJsonObject &m : conversation.messages())
        count += ConversationRules::is_local(m.value("id").toString()) ? 1 : 0;
    return count;
}

// The piece may be longer than one UTF-16 unit: 4000 times an emoji is 4000 characters but 8000
// units.
QString repeat(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

// Sending over the socket and over REST, the server's copy matched to the echo whichever road
// brings it first, read marks and typing: over the fake school on loopback.
class TestChatSender : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so no row sees another's chats, requests or pending
    // sends.
    void init();
    void cleanup();

    void length_limit_counts_characters_data();
    void length_limit_counts_characters();
    void refusals_keep_the_text_data();
    void refusals_keep_the_text();
    void rest_send_data();
    void rest_send();
    void rest_reply_after_switching_chats_shows_nothing();
    void socket_send_makes_no_rest_call();
    void ack_and_message_race_data();
    void ack_and_message_race();
    void ack_for_another_chat_only_drops_its_entry();
    void own_message_in_a_page_replaces_its_echo();
    void incoming_messages();
    void read_mark_data();
    void read_mark();
    void typing_is_throttled_for_the_whole_window();
    void reply_rides_on_the_next_send_only();

private:
    std::unique_ptr<ChatWindowModel> make_model();
    // False when the connection does not come up in time, so callers wrap it in QVERIFY.
    bool open_socket();
    // Returns the id of the new chat, which is then the open one.
    QString chat_with(const QString &peer);

    // Declared ahead of the model, which is given its address.
    RecordingToasts toasts_;
    // The contexts' callbacks read this at the time of the call, so a test can turn the user into
    // a guest after the models are built.
    bool can_chat_ = true;
    std::unique_ptr<ChatClient> chat_;
    std::unique_ptr<ChatWindowModel> model_;
    std::unique_ptr<ChatSender> sender_;
};

void TestChatSender::init()
{
    // Comes first: the config, clock, API client, token holder and school used below are the
    // fixture's.
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school_->model().add_user(QJsonObject{{"id", PEER}, {"fullName", "Анна"}, {"role", "teacher"}});
    school_->model().add_user(QJsonObject{{"id", "u-other"}, {"fullName", "Борис"}, {"role", "student"}});
    can_chat_ = true;
    toasts_.shown.clear();
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder_.get());
    // No socket unless a test opens one.
    chat_->set_logged_in_check([] { return false; });
    // The sender is built on this model, so the model has to exist first. Both are given the same
    // API client, clock and chat client; the tests reach them through that client's signals.
    model_ = make_model();
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.chat = chat_.get();
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [this] { return can_chat_; };
    sender_ = std::make_unique<ChatSender>(*model_, context);
}

void TestChatSender::cleanup()
{
    // Taken down in the reverse order of building: the sender works on the model, both were handed
    // a bare pointer to the chat client, and the client was built on the fixture's config, clock
    // and API.
    sender_.reset();
    model_.reset();
    chat_.reset();
    stop_api();
}

std::unique_ptr<ChatWindowModel> TestChatSender::make_model()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    // Only the model's context is given toasts; the one made for the sender in init() leaves them
    // unset.
    context.toasts = &toasts_;
    context.chat = chat_.get();
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [this] { return can_chat_; };
    return std::make_unique<ChatWindowModel>(std::move(context));
}

bool TestChatSender::open_socket()
{
    // Undoes the refusal set in init(), and has to come before the connect call that it holds
    // back.
    chat_->set_logged_in_check([] { return true; });
    chat_->connect_ws();
    // Waits for both ends, as the client may see itself connected in a different turn of the event
    // loop from the one in which the server counts it.
    return QTest::qWaitFor([this] { return chat_->is_connected_ws() && server_->chat().client_count() == 1; });
}

QString TestChatSender::chat_with(const QString &peer)
{
    // The chat is empty when opened. A test that needs stored messages on the first page adds the
    // chat and the messages itself and opens it afterwards.
    const QString chat = school_->model().add_chat(SELF, peer);
    QCoro::waitFor(model_->open_chat(chat));
    return chat;
}

void TestChatSender::length_limit_counts_characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    // One character, but two units in QString::size().
    const QString emoji = QStringLiteral("😀");
    QTest::newRow("4000 letters") << repeat("я", 4000) << true;
    QTest::newRow("4001 letters") << repeat("я", 4001) << false;
    // 8000 UTF-16 units, 4000 characters.
    QTest::newRow("4000 emoji") << repeat(emoji, 4000) << true;
    QTest::newRow("4001 emoji") << repeat(emoji, 4001) << false;
    // 3999 + 1 = 4000 characters but 4001 units, so this row fails if units are counted.
    QTest::newRow("3999 letters and an emoji") << repeat("a", 3999) + emoji << true;
    // With the two blanks and the line break the text has 4003 characters; it passes because the
    // limit applies to the trimmed text.
    QTest::newRow("4000 emoji in blanks") << "  " + repeat(emoji, 4000) + "\n" << true;
}

void TestChatSender::length_limit_counts_characters()
{
    QFETCH(QString, text);
    QFETCH(bool, sent);
    const QString chat = chat_with(PEER);
    QSignalSpy taken(sender_.get(), &ChatSender::text_taken);
    QCoro::waitFor(sender_->send_text(text));
    const QList<RecordedRequest> posts = server_->requests_to("/chats/" + chat + "/messages");
    int post_count = 0;
    // Other kinds of request can go to the same path, such as the loading of a page, so only the
    // POSTs are counted.
    for (const RecordedRequest &request : posts)
        post_count += request.method == "POST" ? 1 : 0;
    QCOMPARE(post_count, sent ? 1 : 0);
    QCOMPARE(taken.size(), sent ? 1 : 0);
    const Conversation &conversation = model_->conversation();
    if (sent) {
        QCOMPARE(conversation.size(), 1);
        QCOMPARE(conversation.messages().first().value("text").toString(), text.trimmed());
        // Over REST the server's copy has already taken the echo's place when send_text()
        // finishes.
        QCOMPARE(local_count(conversation), 0);
        QVERIFY(model_->hint().text.isEmpty());
    } else {
        // A refused text leaves no echo behind; the hint is the only trace of it.
        QVERIFY(conversation.is_empty());
        QCOMPARE(model_->hint().text, QStringLiteral("Слишком длинное сообщение: максимум 4000 символов."));
        QVERIFY(model_->hint().error);
    }
}

void TestChatSender::refusals_keep_the_text_data()
{
    // The state says what is set up before the send: "none" opens nothing, "gone" opens an id the
    // school does not know, "guest" opens a chat and then takes away the right to write.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("no chat open") << "none"
                                  << "привет" << ChatSender::NO_CHAT_HINT;
    QTest::newRow("chat gone") << "gone"
                               << "привет" << ChatSender::GONE_HINT;
    QTest::newRow("guest") << "guest"
                           << "привет"
                           << "";
    // Blanks are refused without a word, as is a guest; the other two rows expect a hint.
    QTest::newRow("blanks only") << "open"
                                 << " \n\t "
                                 << "";
}

void TestChatSender::refusals_keep_the_text()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    // The guest's chat is opened while can_chat_ is still true, so the refusal met later is that
    // of the send and not of the opening.
    if (state == QLatin1String("open") || state == QLatin1String("guest"))
        chat_with(PEER);
    if (state == QLatin1String("gone"))
        QCoro::waitFor(model_->open_chat("chat-nowhere"));
    if (state == QLatin1String("guest"))
        can_chat_ = false;
    // Opening a chat makes requests of its own. Dropping them here lets the check for zero
    // requests speak of the send alone.
    server_->clear_requests();
    QSignalSpy taken(sender_.get(), &ChatSender::text_taken);
    QCoro::waitFor(sender_->send_text(text));
    // text_taken is the signal that a text was accepted; its silence is how a refusal leaves the
    // typed text alone.
    QCOMPARE(taken.size(), 0);
    QCOMPARE(server_->requests().size(), 0);
    QCOMPARE(model_->hint().text, hint);
    QCOMPARE(model_->conversation().size(), 0);
}

void TestChatSender::rest_send_data()
{
    // An empty script leaves the fake school's own answer in place; the other values replace it in
    // rest_send().
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("failed");
    QTest::newRow("stored") << "" << false << "" << false;
    QTest::newRow("stored reply") << "" << true << "" << false;
    // A success status alone is not enough: 201 with an object that holds no message still counts
    // as a failed send.
    QTest::newRow("empty object") << "empty" << false << ChatSender::EMPTY_REPLY_HINT << true;
    QTest::newRow("server error") << "500" << false << "Не удалось отправить: Сервер недоступен" << true;
    // The server's own text for this error is "Нельзя", yet the hint has the app's wording; for
    // the 500 above, the server's text is passed on.
    QTest::newRow("forbidden") << "403" << false << "Не удалось отправить: Нет доступа к этому чату." << true;
    QTest::newRow("no network") << "network" << false
                                << "Не удалось отправить: Нет соединения с сервером. Проверьте интернет и повторите."
                                << true;
}

void TestChatSender::rest_send()
{
    QFETCH(QString, script);
    QFETCH(bool, reply);
    QFETCH(QString, hint);
    QFETCH(bool, failed);
    // The chat is made by hand, as m-1 has to be stored before the chat is opened for the reply to
    // find it.
    const QString chat = school_->model().add_chat(SELF, PEER);
    school_->model().add_message(chat, message("m-1", PEER, "вопрос", chat));
    QCoro::waitFor(model_->open_chat(chat));
    const QString path = "/chats/" + chat + "/messages";
    // The answers are swapped after the chat has been opened, and the routes cover POST alone. The
    // "network" script instead hooks the model's API calls, through which the sender's request
    // also goes, and returns an outcome made on the spot.
    if (script == QLatin1String("empty"))
        server_->route("POST", path, FakeReply::json(201, QJsonObject()));
    else if (script == QLatin1String("500"))
        server_->route("POST", path, FakeReply::error(500, "SERVER_ERROR", "Сервер недоступен"));
    else if (script == QLatin1String("403"))
        server_->route("POST", path, FakeReply::error(403, "CHAT_FORBIDDEN", "Нельзя"));
    else if (script == QLatin1String("network"))
        model_->set_api_hook(
            [](QString, QString, ApiQuery, QJsonValue) -> QCoro::Task<ApiOutcome> { co_return ApiLocal::no_client(); });
    if (reply)
        QVERIFY(sender_->begin_reply("m-1"));
    // The page was loaded from the same path, so without this the count of one below would include
    // that request.
    server_->clear_requests();
    QCoro::waitFor(sender_->send_text("ответ"));

    // With the hook in place nothing reaches the server, so there is no request to look at.
    if (script != QLatin1String("network")) {
        const QList<RecordedRequest> sent = server_->requests_to(path);
        QCOMPARE(sent.size(), 1);
        QJsonObject body{{"text", "ответ"}};
        // Whole objects are compared: without a reply the key must be absent, not empty.
        if (reply)
            body.insert("replyToId", "m-1");
        QCOMPARE(sent.first().json(), body);
    }
    const Conversation &conversation = model_->conversation();
    QCOMPARE(conversation.size(), 2);
    // The peer's message and one's own may stand in either order, depending on their times. There
    // are two rows, so one's own is at 1 when the peer's is first and at 0 otherwise.
    const int peer_first = conversation.messages().first().value("senderId").toString() == PEER ? 1 : 0;
    const QJsonObject mine = conversation.messages().at(peer_first);
    // A failed send keeps its echo, local id and all, and marks it; a stored one has the server's
    // id. The two checks therefore go together.
    QCOMPARE(ConversationRules::is_failed(mine), failed);
    QCOMPARE(ConversationRules::is_local(mine.value("id").toString()), failed);
    QCOMPARE(model_->hint().text, hint);
    // A reply keeps its quote on the server's copy too; the reply is cleared by the send.
    QCOMPARE(conversation.quote_for(mine).value("id").toString(), reply ? QStringLiteral("m-1") : QString());
    // Holds for the failing rows as well: neither the reply nor the sending state outlives the
    // attempt.
    QVERIFY(!sender_->replying());
    QVERIFY(!sender_->sending());
}

void TestChatSender::rest_reply_after_switching_chats_shows_nothing()
{
    const QString first = school_->model().add_chat(SELF, PEER);
    const QString second = school_->model().add_chat(SELF, "u-other");
    QCoro::waitFor(model_->open_chat(first));
    // The delay keeps the request under way while the other chat is opened; an immediate answer
    // would still belong to the first chat.
    server_->route("POST", "/chats/" + first + "/messages",
                   FakeReply::error(500, "SERVER_ERROR", "Сервер недоступен").after_ms(150));
    // The task is kept instead of awaited. It runs up to its first wait during the call, so the
    // echo is already there on the next line.
    QCoro::Task<> send = sender_->send_text("привет");
    QCOMPARE(model_->conversation().size(), 1);
    QCoro::waitFor(model_->open_chat(second));
    // Waits for the late failure to be handled. Checking before that would pass without having
    // tested anything.
    QCoro::waitFor(std::move(send));
    QCOMPARE(model_->chat_id(), second);
    QVERIFY(model_->conversation().is_empty());
    QVERIFY(model_->hint().text.isEmpty());
    QVERIFY(!sender_->sending());
}

void TestChatSender::socket_send_makes_no_rest_call()
{
    QVERIFY(open_socket());
    const QString chat = chat_with(PEER);
    // Drops the requests made by opening the chat, so that the zero below is about the send.
    server_->clear_requests();
    QSignalSpy acks(chat_.get(), &ChatClient::ack_received);
    QCoro::waitFor(sender_->send_text("по сокету"));
    // Over the socket send_text() finishes without waiting for the answer, so the entry is still
    // open here and is closed by the acknowledgement.
    QCOMPARE(sender_->pending_count(), 1);
    QVERIFY(QTest::qWaitFor([&] { return acks.size() == 1; }));
    QCOMPARE(server_->requests().size(), 0);
    QCOMPARE(sender_->pending_count(), 0);
    const Conversation &conversation = model_->conversation();
    QCOMPARE(ids_of(conversation), QStringList{"m-1"});
    // The acknowledgement must also end the watch kept on the send.
    QCOMPARE(model_->send_watch().count(), 0);
    // The same message coming again as a live message adds no row.
    emit chat_->message_received(chat, conversation.messages().first());
    QCOMPARE(conversation.size(), 1);
}

void TestChatSender::ack_and_message_race_data()
{
    // Two identical texts go out back to back; the server's copies s1 and s2 come by
    // acknowledgement ("a1") and live message ("m1") in every order that matters.
    QTest::addColumn<QStringList>("events");
    QTest::newRow("acks only") << QStringList{"a1", "a2"};
    QTest::newRow("acks reversed") << QStringList{"a2", "a1"};
    QTest::newRow("ack then message") << QStringList{"a1", "m1", "a2", "m2"};
    QTest::newRow("message then ack") << QStringList{"m1", "a1", "m2", "a2"};
    QTest::newRow("messages first") << QStringList{"m1", "m2", "a2", "a1"};
    // The hardest order: s2 arrives live while both echoes are waiting, and its text fits either
    // of them. The acknowledgement for the first send then comes, followed by s1 live, and still
    // there may be just one row for each copy.
    QTest::newRow("crossed") << QStringList{"m2", "a1", "m1", "a2"};
}

void TestChatSender::ack_and_message_race()
{
    QFETCH(QStringList, events);
    QVERIFY(open_socket());
    // Otherwise the server would acknowledge by itself and disturb the order under test.
    server_->chat().set_auto_reply(false);
    const QString chat = chat_with(PEER);
    QSignalSpy acks(chat_.get(), &ChatClient::ack_received);
    QCoro::waitFor(sender_->send_text("да"));
    QCoro::waitFor(sender_->send_text("да"));
    QCOMPARE(sender_->pending_count(), 2);
    // The client ids are made on sending, so they have to be read from the frames before an
    // acknowledgement can be forged.
    QVERIFY(QTest::qWaitFor([&] { return server_->chat().frames_of("send").size() == 2; }));
    const QList<QJsonObject> frames = server_->chat().frames_of("send");
    const QJsonObject copies[] = {message("s1", SELF, "да", chat), message("s2", SELF, "да", chat)};
    for (const QString &event : events) {
        // "a2" gives the number 2 and so index 1, the second frame and copy s2.
        const int n = event.mid(1).toInt() - 1;
        // Only the acknowledgement carries the client id that ties it to one send. The live
        // message has nothing but its own content to be matched by.
        if (event.startsWith('a'))
            emit chat_->ack_received(frames.at(n).value("clientId").toString(), copies[n]);
        else
            emit chat_->message_received(chat, copies[n]);
    }
    const Conversation &conversation = model_->conversation();
    QStringList ids = ids_of(conversation);
    // Both copies have the same time and text, so their order says nothing; what counts is that
    // neither is doubled and no echo is left over.
    ids.sort();
    QCOMPARE(ids, (QStringList{"s1", "s2"}));
    QCOMPARE(sender_->pending_count(), 0);
}

void TestChatSender::ack_for_another_chat_only_drops_its_entry()
{
    QVERIFY(open_socket());
    server_->chat().set_auto_reply(false);
    const QString chat = chat_with(PEER);
    QCoro::waitFor(sender_->send_text("один"));
    QVERIFY(QTest::qWaitFor([&] { return server_->chat().frames_of("send").size() == 1; }));
    const QString client_id = server_->chat().frames_of("send").first().value("clientId").toString();
    // The client id is the awaited one but the message names another chat. The entry is closed,
    // while the echo stays as it is and x1 is not shown.
    emit chat_->ack_received(client_id, message("x1", SELF, "один", "chat-elsewhere"));
    QCOMPARE(sender_->pending_count(), 0);
    QCOMPARE(model_->conversation().size(), 1);
    QCOMPARE(local_count(model_->conversation()), 1);
    // An acknowledgement nobody here waits for shows only when it names the open chat.
    emit chat_->ack_received("c-unknown", message("x2", SELF, "с другого устройства", QString()));
    QCOMPARE(model_->conversation().size(), 1);
    emit chat_->ack_received("c-unknown", message("x3", SELF, "с другого устройства", chat));
    // The two rows are the echo left from the first send and x3; x2, which names no chat, added
    // none.
    QCOMPARE(model_->conversation().size(), 2);
}

void TestChatSender::own_message_in_a_page_replaces_its_echo()
{
    QVERIFY(open_socket());
    server_->chat().set_auto_reply(false);
    const QString chat = chat_with(PEER);
    QCoro::waitFor(sender_->send_text("из страницы"));
    QVERIFY(QTest::qWaitFor([&] { return server_->chat().frames_of("send").size() == 1; }));
    const QString client_id = server_->chat().frames_of("send").first().value("clientId").toString();
    // Plays a message that was stored although its acknowledgement has not come: the reload brings
    // it as p1, and it must take the echo's place.
    school_->model().add_message(chat, message("p1", SELF, "из страницы", chat));
    QCoro::waitFor(model_->reload());
    QCOMPARE(ids_of(model_->conversation()), QStringList{"p1"});
    // The late acknowledgement names a message already held, so it closes the pending entry
    // without adding a row.
    emit chat_->ack_received(client_id, message("p1", SELF, "из страницы", chat));
    QCOMPARE(ids_of(model_->conversation()), QStringList{"p1"});
    QCOMPARE(sender_->pending_count(), 0);
}

void TestChatSender::incoming_messages()
{
    const QString chat = chat_with(PEER);
    const Conversation &conversation = model_->conversation();
    // A message for another chat and one without an id are both dropped before they reach the
    // conversation.
    emit chat_->message_received("chat-elsewhere", message("o1", PEER, "не сюда", "chat-elsewhere"));
    emit chat_->message_received(chat, QJsonObject{{"senderId", PEER}, {"text", "без id"}});
    QVERIFY(conversation.is_empty());
    // While the window is hidden a live message is not added, and showing the window does not
    // bring it in either: after n1 the list holds n1 alone.
    sender_->set_window_visible(false);
    emit chat_->message_received(chat, message("h1", PEER, "пока скрыто", chat));
    QVERIFY(conversation.is_empty());
    sender_->set_window_visible(true);
    // Leaves only the read mark for n1 to be counted.
    server_->clear_requests();
    emit chat_->message_received(chat, message("n1", PEER, "привет", chat));
    QCOMPARE(ids_of(conversation), QStringList{"n1"});
    // The peer's message is read at once (by REST: the socket is closed).
    QVERIFY(QTest::qWaitFor([&] { return server_->requests_to("/chats/" + chat + "/read").size() == 1; }));
    QCOMPARE(server_->requests_to("/chats/" + chat + "/read").first().json(), (QJsonObject{{"messageId", "n1"}}));
    // The same id a second time, as after a repeated delivery, must not make a second row.
    emit chat_->message_received(chat, message("n1", PEER, "привет", chat));
    QCOMPARE(conversation.size(), 1);
}

void TestChatSender::read_mark_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("marked");
    // An echo's id means nothing to the server, so with echoes alone there is nothing to mark.
    // With m-1 followed by an echo, the mark falls back to m-1.
    QTest::newRow("only local echoes") << QStringList{"local-1-1", "local-1-2"} << "";
    QTest::newRow("newest server message") << QStringList{"m-1", "m-2"} << "m-2";
    QTest::newRow("echo after server message") << QStringList{"m-1", "local-9-1"} << "m-1";
    QTest::newRow("nothing held") << QStringList() << "";
}

void TestChatSender::read_mark()
{
    QFETCH(QStringList, held);
    QFETCH(QString, marked);
    const QString chat = chat_with(PEER);
    int minute = 0;
    for (const QString &id : held) {
        QJsonObject m = message(id, SELF, "текст", chat);
        // Rising times, 10:01 and then 10:02, make the last id in the list the newest. All are
        // one's own messages, so the choice goes by the id and not by the sender.
        m.insert("createdAt", QStringLiteral("2027-03-01T10:%1:00Z").arg(++minute, 2, 10, QLatin1Char('0')));
        model_->conversation().append(m);
    }
    // Stored only after the chat was opened: the server knows the ids, while the model holds just
    // what the row lists.
    school_->model().add_message(chat, message("m-1", PEER, "т", chat));
    school_->model().add_message(chat, message("m-2", PEER, "т", chat));
    server_->clear_requests();
    QCoro::waitFor(sender_->mark_read());
    const QList<RecordedRequest> reads = server_->requests_to("/chats/" + chat + "/read");
    QCOMPARE(reads.size(), marked.isEmpty() ? 0 : 1);
    if (!marked.isEmpty()) {
        QCOMPARE(reads.first().json(), (QJsonObject{{"messageId", marked}}));
        // The delivered notice is a separate request that may still be on its way when mark_read()
        // is done, so it is waited for.
        QVERIFY(QTest::qWaitFor(
            [&] { return server_->requests_to("/chats/" + chat + "/messages/" + marked + "/delivered").size() == 1; }));
    } else {
        // Neither a read mark nor a delivered notice may go out.
        QCOMPARE(server_->requests().size(), 0);
    }
}

void TestChatSender::typing_is_throttled_for_the_whole_window()
{
    QVERIFY(open_socket());
    const QString first = chat_with(PEER);
    const QString second = school_->model().add_chat(SELF, "u-other");
    // From the first notice on, the calls come at 0, 500, 1999 and 2000 ms. The first and the last
    // are sent: a pause of exactly 2 s is enough, and changing the chat at 500 ms does not restart
    // the count.
    clock_->advance(10000);
    sender_->on_input_changed(); // sent
    clock_->advance(500);
    sender_->on_input_changed(); // within 2 s
    QCoro::waitFor(model_->open_chat(second));
    clock_->advance(1499);
    sender_->on_input_changed(); // another chat, still within 2 s of the last notice
    clock_->advance(1);
    sender_->on_input_changed(); // sent
    // A frame after them all: once it is in, every typing frame before it is too.
    chat_->mark_read(second, "sentinel");
    QVERIFY(QTest::qWaitFor([&] { return server_->chat().frames_of("read").size() == 1; }));
    const QList<QJsonObject> typing = server_->chat().frames_of("typing");
    // The second notice names the chat open at that moment, not the one in which the typing began.
    QCOMPARE(typing.size(), 2);
    QCOMPARE(typing.at(0).value("chatId").toString(), first);
    QCOMPARE(typing.at(1).value("chatId").toString(), second);
}

void TestChatSender::reply_rides_on_the_next_send_only()
{
    const QString chat = school_->model().add_chat(SELF, PEER);
    school_->model().add_message(chat, message("m-1", PEER, "вопрос", chat));
    QCoro::waitFor(model_->open_chat(chat));
    // A reply can only be begun to a message the conversation holds; otherwise the call returns
    // false and the state stays empty.
    QVERIFY(!sender_->begin_reply("m-missing"));
    QVERIFY(sender_->begin_reply("m-1"));
    QCOMPARE(sender_->reply_quote().value("text").toString(), QStringLiteral("вопрос"));
    QCoro::waitFor(sender_->send_text("первый"));
    QCoro::waitFor(sender_->send_text("второй"));
    const QList<RecordedRequest> posts = server_->requests_to("/chats/" + chat + "/messages");
    QStringList bodies;
    for (const RecordedRequest &request : posts) {
        // QJsonObject keeps its keys sorted, so replyToId comes before text in the compact form
        // and the strings can be compared.
        if (request.method == "POST")
            bodies << QString::fromUtf8(QJsonDocument(request.json()).toJson(QJsonDocument::Compact));
    }
    QCOMPARE(bodies, (QStringList{R"({"replyToId":"m-1","text":"первый"})", R"({"text":"второй"})"}));
    // Opening another chat forgets a reply being composed.
    QVERIFY(sender_->begin_reply("m-1"));
    QCoro::waitFor(model_->open_chat(school_->model().add_chat(SELF, "u-other")));
    QVERIFY(!sender_->replying());
}

// No GUI is needed, only an event loop for the sockets, the coroutines and the waits.
QTEST_GUILESS_MAIN(TestChatSender)
#include "tst_chat_sender.moc"
