/*
 * Tests the state behind the chat window without any widgets: layers, modes, paging, titles, hints
 * and subscriptions. A model is built from a context that points at the fixture's API and clock,
 * recorded toasts and a ChatClient without a socket. Tests wait for its coroutines to finish, or
 * hold a running one while they switch chats, and compare the requests that reached the server
 * with the state left behind. Socket events are played by calling the model or emitting the
 * client's signals, and timeouts run on the test clock.
 */
#include "api_fixture.h"
#include "chat/chat_window_model.h"
#include "recording_toasts.h"
#include "services/chat_client.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Layer = ChatWindowModel::Layer;
using Mode = ChatWindowModel::Mode;
using ListState = ChatWindowModel::ListState;

namespace {

const QString PEER = QStringLiteral("u-peer");
const QString PEER_NAME = QStringLiteral("Анна Петрова");
const QString OTHER = QStringLiteral("u-other");
const QString OTHER_NAME = QStringLiteral("Борис Орлов");

// An empty text is replaced by a default that contains the id, so messages made here have a text
// that tells them apart.
QJsonObject message(const QString &id, const QString &sender, const QString &created_at, const QString &text = {})
{
    return QJsonObject{{"id", id},
                       {"senderId", sender},
                       {"createdAt", created_at},
                       {"text", text.isEmpty() ? QStringLiteral("текст ") + id : text}};
}

// Turns a message number into a time, one minute per step from 10:00: 4 gives 10:04, 60 gives
// 11:00 and 120 gives 12:00. Higher numbers are later, which keeps histories in order.
QString stamp(int i)
{
    return QStringLiteral("2027-03-01T%1:%2:00Z")
        .arg(10 + i / 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

QStringList ids_of(const QList<QJsonObject> &messages)
{
    QStringList ids;
    for (const QJsonObject &m : messages)
        ids << m.value("id").toString();
    return ids;
}

} // namespace

// Tests make their own models as locals, sometimes two in one test. They are gone by the time
// cleanup() runs, so only the chat client and the API are left to take down.
class TestChatWindowModel : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void open_flows_data();
    void open_flows();
    void hook_takes_the_servers_place();
    void pages_load_older_only_on_demand();
    void failed_pages();
    void vanished_and_recreated();
    void socket_not_found_checks_the_chat();
    void reconnection_reloads_and_rechecks();
    void stale_replies_change_nothing();
    void direct_chat_reply_after_close_is_dropped();
    void title_lookup_and_cache();
    void error_hint_hides_after_four_seconds();
    void subscription_follows_visibility();
    void back_and_close();
    void unacknowledged_send_is_not_sent();

private:
    std::unique_ptr<ChatWindowModel> make_model();
    QStringList calls() const;
    QString add_history(const QString &peer, int count);
    SchoolModel &school() { return school_->model(); }

    RecordingToasts toasts_;
    // The model asks for this through a function, so a test can turn the user into a guest while a
    // model is in use.
    bool can_chat_ = true;
    std::unique_ptr<ChatClient> chat_;
};

void TestChatWindowModel::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school().add_user(QJsonObject{{"id", PEER}, {"fullName", PEER_NAME}, {"role", "teacher"}});
    school().add_user(QJsonObject{{"id", OTHER}, {"fullName", OTHER_NAME}, {"role", "student"}});
    toasts_.shown.clear();
    can_chat_ = true;
    // Built after start_api() because it is handed the fixture's configuration, clock and API;
    // cleanup() resets it before these stop.
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder_.get());
    // No socket: what the window asks of it is read from its subscriptions.
    chat_->set_logged_in_check([] { return false; });
}

void TestChatWindowModel::cleanup()
{
    chat_.reset();
    stop_api();
}

std::unique_ptr<ChatWindowModel> TestChatWindowModel::make_model()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    // The same client is shared by the models of one test, so a subscription made by the model can
    // be read from chat_ directly.
    context.chat = chat_.get();
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [this] { return can_chat_; };
    return std::make_unique<ChatWindowModel>(std::move(context));
}

// "GET /chats/chat-1/messages?limit=50" and so on, in the order they reached the server.
QStringList TestChatWindowModel::calls() const
{
    QStringList out;
    for (const RecordedRequest &request : server_->requests())
        out << QString::fromLatin1(request.method + ' ' + request.target);
    return out;
}

// A chat of SELF and the peer with `count` messages, alternating senders, ids m001, m002, ...
QString TestChatWindowModel::add_history(const QString &peer, int count)
{
    const QString chat = school().add_chat(SELF, peer);
    // Odd numbers come from the peer and even ones from SELF. The ids start at m001 in every chat,
    // so two chats made here have ids in common.
    for (int i = 1; i <= count; ++i)
        school().add_message(chat,
                             message(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')),
                                     i % 2 ? peer : QString::fromLatin1(SELF), stamp(i)));
    return chat;
}

void TestChatWindowModel::open_flows_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QJsonObject>("peer");
    QTest::addColumn<QString>("chat");
    QTest::addColumn<bool>("can_chat");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("toast");

    // These are the request lines a row may expect. The id chat-1 is the one the school gives its
    // first chat, and open_flows() checks that before it relies on it.
    const QString chats = QStringLiteral("GET /chats");
    const QString page = QStringLiteral("GET /chats/chat-1/messages?limit=50");
    const QString direct = QStringLiteral("POST /chats/direct");
    const int conv = int(Layer::Conversation);
    // clang-format off
    QTest::newRow("blank chat id") << "chat" << QJsonObject() << "   " << true << QStringList()
        << int(Layer::None) << int(Mode::SignedIn) << "Чат не найден. Выберите диалог из списка чатов." << "Чат" << "";
    // The spaces around the id must be trimmed, since the page request carries plain chat-1.
    // Without a known name the chat list is fetched too, and the title comes from there.
    QTest::newRow("chat id, no name known") << "chat" << QJsonObject() << " chat-1 " << true
        << QStringList{chats, page} << conv << int(Mode::SignedIn) << "" << PEER_NAME << "";
    // A peer who brings both a name and a chat id needs neither the chat list nor a direct chat:
    // one page request is enough.
    QTest::newRow("peer with chat id") << "peer" << QJsonObject{{"id", PEER}, {"fullName", "Анна"}, {"chatId", "chat-1"}}
        << "" << true << QStringList{page} << conv << int(Mode::SignedIn) << "" << "Анна" << "";
    // Without a chat id, a direct chat is asked for first and its answer supplies the id for the
    // page. It gives the title as well, so the chat list is not fetched.
    QTest::newRow("peer without chat id") << "peer" << QJsonObject{{"id", PEER}} << "" << true
        << QStringList{direct, page} << conv << int(Mode::SignedIn) << "" << PEER_NAME << "";
    // With neither id there is nothing to ask the server. The conversation layer still opens, with
    // the given name as title and the reason as a hint.
    QTest::newRow("peer without any id") << "peer" << QJsonObject{{"fullName", "Кто-то"}} << "" << true
        << QStringList() << conv << int(Mode::SignedIn) << "Не удалось определить собеседника." << "Кто-то" << "";
    // The server refuses the direct chat, so no page follows. The message goes out as a toast and
    // the hint stays empty.
    QTest::newRow("unknown peer") << "peer" << QJsonObject{{"id", "u-nobody"}} << "" << true
        << QStringList{direct} << conv << int(Mode::SignedIn) << "" << "Чат"
        << "Диалог больше не существует. Обновите список чатов и попробуйте снова.";
    // An id that cannot be carried in a path is never sent: the chat counts as gone.
    QTest::newRow("dot segment id") << "chat" << QJsonObject() << ".." << true << QStringList{chats}
        << conv << int(Mode::Vanished) << "" << "Чат" << "";
    // A guest causes no requests at all, yet the conversation layer opens so that the guest state
    // can be shown there.
    QTest::newRow("guest on a chat") << "chat" << QJsonObject() << "chat-1" << false << QStringList()
        << conv << int(Mode::Guest) << "" << "Чат" << "";
    // The name that came with the peer is used as title even for a guest, since it needs no
    // request.
    QTest::newRow("guest on a peer") << "peer" << QJsonObject{{"id", PEER}, {"fullName", "Анна"}} << "" << false
        << QStringList() << conv << int(Mode::Guest) << "" << "Анна" << "";
    // clang-format on
}

void TestChatWindowModel::open_flows()
{
    QFETCH(QString, way);
    QFETCH(QJsonObject, peer);
    QFETCH(QString, chat);
    QFETCH(bool, can_chat);
    QFETCH(QStringList, requests);
    QFETCH(int, layer);
    QFETCH(int, mode);
    QFETCH(QString, hint);
    QFETCH(QString, title);
    QFETCH(QString, toast);

    QCOMPARE(add_history(PEER, 3), QStringLiteral("chat-1"));
    can_chat_ = can_chat;
    auto model = make_model();
    if (way == QLatin1String("chat"))
        QCoro::waitFor(model->open_chat(chat));
    else
        QCoro::waitFor(model->open_with_peer(peer));

    // The title lookup and the page go out together: their order on the wire is not fixed.
    QStringList made = calls();
    made.sort();
    requests.sort();
    QCOMPARE(made, requests);
    QCOMPARE(int(model->layer()), layer);
    QCOMPARE(int(model->mode()), mode);
    QCOMPARE(model->hint().text, hint);
    QCOMPARE(model->title(), title);
    // Rows that expect the page request also expect the loaded chat with its three messages. The
    // peer is checked too: in the row that opens by chat id, it has to be learned from the
    // replies.
    if (requests.contains(QStringLiteral("GET /chats/chat-1/messages?limit=50"))) {
        QCOMPARE(model->chat_id(), QStringLiteral("chat-1"));
        QCOMPARE(model->conversation().size(), 3);
        QCOMPARE(int(model->list_state()), int(ListState::Rows));
        QCOMPARE(model->conversation().peer_id(), PEER);
    }
    if (!can_chat) {
        QCOMPARE(model->status(), ChatWindowModel::GUEST_STATUS);
        QCOMPARE(int(model->list_state()), int(ListState::Guest));
    }
    // A row without a toast requires that none was shown at all.
    QCOMPARE(toasts_.texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
}

void TestChatWindowModel::hook_takes_the_servers_place()
{
    auto model = make_model();
    QStringList seen;
    // The parameters are taken by value, so they live in the coroutine's frame. seen is captured
    // by reference and must outlive the calls, which it does as a local of the test.
    model->set_api_hook([&seen](QString method, QString path, ApiQuery query, QJsonValue) -> QCoro::Task<ApiOutcome> {
        seen << method + ' ' + path +
                (query.isEmpty() ? QString() : QStringLiteral("?limit=") + query.first().second.toVariant().toString());
        ApiOutcome outcome;
        outcome.ok = true;
        outcome.status = 200;
        // Answers the two requests that opening causes: a page with one message, and an empty chat
        // list that names nobody.
        outcome.data = path.endsWith(QLatin1String("/messages"))
            ? QJsonObject{{"messages", QJsonArray{QJsonObject{{"id", "h1"}, {"senderId", PEER}}}}}
            : QJsonObject{{"chats", QJsonArray{}}};
        co_return outcome;
    });
    QCoro::waitFor(model->open_chat(QStringLiteral("chat-9")));
    QVERIFY(server_->requests().isEmpty());
    seen.sort();
    QCOMPARE(seen, (QStringList{"GET /chats", "GET /chats/chat-9/messages?limit=50"}));
    QCOMPARE(model->conversation().size(), 1);
    // Without the hook the school answers again.
    model->set_api_hook({});
    // A reload asks for the newest page alone, with no second title lookup, so one request is
    // expected from the real server.
    QCoro::waitFor(model->reload());
    QCOMPARE(calls(), QStringList{"GET /chats/chat-9/messages?limit=50"});
}

// Walks through 120 messages in three pages: m071 to m120 on opening, then m021 to m070, then the
// remaining m001 to m020.
void TestChatWindowModel::pages_load_older_only_on_demand()
{
    const QString chat = add_history(PEER, 120);
    auto model = make_model();
    QSignalSpy started(model.get(), &ChatWindowModel::prepend_started);
    QSignalSpy merged(model.get(), &ChatWindowModel::prepend_merged);
    QSignalSpy bottom(model.get(), &ChatWindowModel::scroll_to_bottom_requested);
    QCoro::waitFor(model->open_chat(chat));
    const Conversation &conversation = model->conversation();
    QCOMPARE(conversation.size(), 50);
    QVERIFY(conversation.has_more());
    QCOMPARE(conversation.oldest_id(), QStringLiteral("m071"));
    QCOMPARE(conversation.newest_id(), QStringLiteral("m120"));
    // Only the opening asks to scroll down. The count is checked again after two older pages,
    // which must leave the reader where they are.
    QCOMPARE(bottom.count(), 1);

    server_->clear_requests();
    QCoro::waitFor(model->load_older());
    // The cursor is the oldest id held, so the server returns what comes before m071 and the pages
    // neither overlap nor leave a gap.
    QCOMPARE(calls(), QStringList{"GET /chats/chat-1/messages?limit=50&before=m071"});
    QCOMPARE(conversation.size(), 100);
    QCOMPARE(conversation.oldest_id(), QStringLiteral("m021"));
    // The two signals enclose the merge of an older page: one before the rows change and one
    // after, once per page.
    QCOMPARE(started.count(), 1);
    QCOMPARE(merged.count(), 1);
    QCoro::waitFor(model->load_older());
    QCOMPARE(conversation.size(), 120);
    QVERIFY(!conversation.has_more());
    QCOMPARE(ids_of(conversation.messages()).first(), QStringLiteral("m001"));
    QCOMPARE(bottom.count(), 1);

    // A reload merges the newest page with what is held: nothing twice.
    QCoro::waitFor(model->reload());
    QCOMPARE(conversation.size(), 120);
    // removeDuplicates() returns how many entries it removed, so 0 proves that no id is held
    // twice.
    QCOMPARE(ids_of(conversation.messages()).removeDuplicates(), 0);
}

void TestChatWindowModel::failed_pages()
{
    // Sixty messages leave ten beyond the first page, so load_older() has something to ask for.
    const QString chat = add_history(PEER, 60);
    auto model = make_model();
    QCoro::waitFor(model->open_chat(chat));
    QCOMPARE(model->conversation().size(), 50);

    // Takes precedence over the school for this path until another route replaces it, so the older
    // page and the reload both fail.
    server_->route("GET", QStringLiteral("/chats/chat-1/messages"),
                   FakeReply::error(503, QStringLiteral("SERVER_ERROR"), QStringLiteral("Сервер недоступен")));
    QCoro::waitFor(model->load_older());
    // An older page that fails leaves the list as it was.
    QCOMPARE(int(model->list_state()), int(ListState::Rows));
    QCOMPARE(model->conversation().size(), 50);
    // The server's own message becomes the hint, marked as an error and without the loading flag.
    QCOMPARE(model->hint(), (ChatWindowModel::Hint{"Сервер недоступен", true, false}));

    QCoro::waitFor(model->reload());
    // The newest page failing empties the screen but keeps what is held.
    QCOMPARE(int(model->list_state()), int(ListState::Blank));
    QCOMPARE(model->conversation().size(), 50);
    // The flag must be cleared after a failure as well, or it would stand in the way of the reload
    // below.
    QVERIFY(!model->page_in_flight());

    // A reply with odd contents: the number and the entry without an id are skipped, so 50 held
    // messages and one valid one make 51. The text "yes" is not a boolean and counts as no further
    // pages.
    server_->route("GET", QStringLiteral("/chats/chat-1/messages"),
                   FakeReply::raw(200,
                                  "{\"messages\": [1, {\"text\": \"без id\"}, {\"id\": \"late\", "
                                  "\"createdAt\": \"2099-01-01T00:00:00Z\"}], \"hasMore\": \"yes\"}",
                                  "application/json"));
    QCoro::waitFor(model->reload());
    QCOMPARE(int(model->list_state()), int(ListState::Rows));
    QCOMPARE(model->conversation().size(), 51);
    QCOMPARE(model->conversation().newest_id(), QStringLiteral("late"));
    QVERIFY(!model->conversation().has_more());
}

void TestChatWindowModel::vanished_and_recreated()
{
    const QString chat = add_history(PEER, 5);
    auto model = make_model();
    QCoro::waitFor(model->pick_from_list(chat));
    QCOMPARE(model->conversation().peer_id(), PEER);
    // The window is never shown in this test, so the subscription is made by hand. Without it, the
    // later check that a vanished chat is unsubscribed would prove nothing.
    chat_->subscribe(chat);

    school().remove_chat(chat);
    // The reload is what finds out: the page request for the removed chat fails, and the model
    // empties the conversation but remembers the peer, which makes re-creation possible.
    QCoro::waitFor(model->reload());
    QVERIFY(model->vanished());
    QCOMPARE(int(model->mode()), int(Mode::Vanished));
    QCOMPARE(int(model->list_state()), int(ListState::Gone));
    QCOMPARE(model->status(), ChatWindowModel::GONE_STATUS);
    QVERIFY(model->conversation().is_empty());
    QVERIFY(model->can_recreate());
    QVERIFY(!chat_->subscriptions().contains(chat));

    server_->clear_requests();
    // For a vanished chat, a reload asks the chat list whether it is back and does not request a
    // page. It is not, so the state stays.
    QCoro::waitFor(model->reload());
    QCOMPARE(calls(), QStringList{"GET /chats"});
    QVERIFY(model->vanished());

    QCoro::waitFor(model->recreate());
    const QString made = model->chat_id();
    // Re-creation goes by the peer and yields a chat with a new id; the school confirms that it is
    // the direct chat of these two users.
    QVERIFY(made != chat);
    QCOMPARE(school().direct_chat(QString::fromLatin1(SELF), PEER), made);
    QVERIFY(!model->vanished());
    QCOMPARE(int(model->mode()), int(Mode::SignedIn));
    QCOMPARE(int(model->list_state()), int(ListState::Rows));
    QCOMPARE(model->title(), PEER_NAME);
    QCOMPARE(toasts_.texts(), QStringList{"Чат создан заново"});

    // Without a known peer there is nothing to re-create.
    auto lone = make_model();
    QCoro::waitFor(lone->open_chat(QStringLiteral("chat-gone")));
    QVERIFY(lone->vanished());
    QVERIFY(!lone->can_recreate());
    toasts_.shown.clear();
    QCoro::waitFor(lone->recreate());
    QCOMPARE(toasts_.texts(), QStringList{"Не удалось определить собеседника — откройте диалог из списка чатов."});
}

void TestChatWindowModel::socket_not_found_checks_the_chat()
{
    const QString chat = add_history(PEER, 2);
    auto model = make_model();
    QCoro::waitFor(model->open_chat(chat));

    // Frame errors are ignored; others become an error hint.
    QCoro::waitFor(model->on_chat_error(QStringLiteral("bad_frame"), QStringLiteral("x")));
    QCOMPARE(model->hint().text, QString());
    // The error comes without a text, so the hint falls back on a wording chosen by its code.
    QCoro::waitFor(model->on_chat_error(QStringLiteral("RATE_LIMITED"), QString()));
    QCOMPARE(model->hint(), (ChatWindowModel::Hint{"Слишком часто. Подождите немного.", true, false}));

    // The chat still exists: nothing changes.
    QCoro::waitFor(model->on_chat_error(QStringLiteral("chat_not_found"), QString()));
    QVERIFY(!model->vanished());
    QCOMPARE(model->conversation().size(), 2);

    // The check itself fails: the chat is taken as gone.
    server_->route("GET", QStringLiteral("/chats"), FakeReply::error(500, "SERVER_ERROR", "Сервер недоступен"));
    QCoro::waitFor(model->on_chat_error(QStringLiteral("NOT_FOUND"), QString()));
    QVERIFY(model->vanished());
    QCOMPARE(int(model->list_state()), int(ListState::Gone));
}

void TestChatWindowModel::reconnection_reloads_and_rechecks()
{
    const QString chat = add_history(PEER, 3);
    auto model = make_model();
    QCoro::waitFor(model->open_chat(chat));
    // Added on the server only, after the page was loaded, as if it had come in while the
    // connection was down.
    school().add_message(chat, message(QStringLiteral("m004"), PEER, stamp(4)));

    // A failed check on reconnection takes the chat as there: the newest page comes again.
    server_->route("GET", QStringLiteral("/chats"), FakeReply::error(500, "SERVER_ERROR", "Сервер недоступен"));
    server_->clear_requests();
    QCoro::waitFor(model->on_connected());
    // The order is compared without sorting: the check has to come before the page, because its
    // result decides whether a page is requested.
    QCOMPARE(calls(), (QStringList{"GET /chats", "GET /chats/" + chat + "/messages?limit=50"}));
    QVERIFY(!model->vanished());
    QCOMPARE(model->conversation().size(), 4);
    // Gives the path back to the school, so the next check gets a true answer from which the chat
    // is missing.
    server_->unroute("GET", QStringLiteral("/chats"));

    // Gone on reconnection: the vanished state.
    school().remove_chat(chat);
    QCoro::waitFor(model->on_connected());
    QVERIFY(model->vanished());
}

void TestChatWindowModel::stale_replies_change_nothing()
{
    const QString first = add_history(PEER, 60);
    const QString second =
        school().add_chat(QString::fromLatin1(SELF), OTHER, {{OTHER, "Привет"}, {OTHER, "Как дела?"}});
    auto model = make_model();

    // The first chat's title lookup and page are on their way when the second one opens.
    QCoro::Task<> opening = model->open_chat(first);
    QCoro::waitFor(model->open_chat(second));
    // The task can only be moved, not copied. Waiting for it makes sure the first chat's replies
    // were handled before the state is checked.
    QCoro::waitFor(std::move(opening));
    QCOMPARE(model->chat_id(), second);
    QCOMPARE(model->title(), OTHER_NAME);
    QCOMPARE(model->conversation().size(), 2);
    QCOMPARE(model->conversation().peer_id(), OTHER);
    // A dropped reply must not leave the loading flag set, nor may it disturb the flag of the chat
    // that is open.
    QVERIFY(!model->page_in_flight());

    // An older page of the first chat arriving after the switch.
    QCoro::waitFor(model->open_chat(first));
    QCOMPARE(model->conversation().size(), 50);
    // This older page would bring m001 to m010 of the first chat. Had it been merged after the
    // switch, the second chat would hold m001.
    QCoro::Task<> older = model->load_older();
    QCoro::waitFor(model->open_chat(second));
    QCoro::waitFor(std::move(older));
    QCOMPARE(model->conversation().size(), 2);
    QVERIFY(!model->conversation().holds(QStringLiteral("m001")));
    QVERIFY(!model->conversation().has_more());

    // A failure for a chat no longer open shows nothing either.
    server_->route("GET", QStringLiteral("/chats/") + first + QStringLiteral("/messages"),
                   FakeReply::error(404, "CHAT_NOT_FOUND", "Чат не найден"));
    // The 404 would normally put the chat into the vanished state. The model is closed before the
    // reply is handled, so neither that state nor a hint may appear.
    QCoro::Task<> failing = model->open_chat(first);
    model->close();
    QCoro::waitFor(std::move(failing));
    QVERIFY(!model->vanished());
    QCOMPARE(model->hint().text, QString());
    QCOMPARE(int(model->layer()), int(Layer::None));
}

void TestChatWindowModel::direct_chat_reply_after_close_is_dropped()
{
    auto model = make_model();
    QSignalSpy closed(model.get(), &ChatWindowModel::closed);
    // The request is already on its way when the model closes, so it still reaches the server; the
    // reply must neither reopen the layer nor lead to a page request.
    QCoro::Task<> opening = model->open_with_peer(QJsonObject{{"id", PEER}});
    model->close();
    QCoro::waitFor(std::move(opening));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(calls(), QStringList{"POST /chats/direct"});
    QCOMPARE(int(model->layer()), int(Layer::None));
    QVERIFY(model->chat_id().isEmpty());

    // The same for a re-creation answered after the user moved on.
    const QString chat = add_history(OTHER, 1);
    // The peer's chat id does not exist on the server, which brings the model into the vanished
    // state with a known peer, as recreate() needs.
    QCoro::waitFor(model->open_with_peer(QJsonObject{{"id", OTHER}, {"chatId", "chat-gone"}}));
    QVERIFY(model->vanished());
    QCoro::Task<> recreating = model->recreate();
    QCoro::waitFor(model->open_chat(chat));
    QCoro::waitFor(std::move(recreating));
    QCOMPARE(model->chat_id(), chat);
    // The flag is cleared although the result was dropped, so a later re-creation is not blocked.
    QVERIFY(!model->recreating());
    QVERIFY(!toasts_.texts().contains(QStringLiteral("Чат создан заново")));
}

void TestChatWindowModel::title_lookup_and_cache()
{
    const QString first = add_history(PEER, 1);
    const QString second = add_history(OTHER, 1);
    // The titles are cached in the model, so the same one is used for both chats until the last
    // part, which takes a new model with an empty cache.
    auto model = make_model();
    QCoro::Task<> opening = model->open_chat(first);
    // Until the chats reply names it.
    QCOMPARE(model->title(), QStringLiteral("Чат"));
    QCoro::waitFor(std::move(opening));
    QCOMPARE(model->title(), PEER_NAME);
    // Every chat of the reply is cached, not only the open one.
    QCOMPARE(model->cached_title(second), OTHER_NAME);

    server_->clear_requests();
    // Opened straight by id (the chat section, a search hit): the first chat's peer is not this one's.
    QCoro::Task<> again = model->open_chat(second);
    // Checked before any reply can have been handled, so the name can only come from the cache
    // filled by the first chat's lookup.
    QCOMPARE(model->title(), OTHER_NAME);
    QVERIFY(model->peer().isEmpty());
    QCoro::waitFor(std::move(again));
    // With the title cached, only the page is requested. The peer's id is then learned from the
    // messages, as none was given.
    QCOMPARE(calls(), QStringList{"GET /chats/" + second + "/messages?limit=50"});
    QCOMPARE(model->conversation().peer_id(), OTHER);

    // A failed lookup changes nothing.
    model->close();
    auto fresh = make_model();
    server_->route("GET", QStringLiteral("/chats"), FakeReply::error(500, "SERVER_ERROR", "Сервер недоступен"));
    QCoro::waitFor(fresh->open_chat(first));
    QCOMPARE(fresh->title(), QStringLiteral("Чат"));
}

void TestChatWindowModel::error_hint_hides_after_four_seconds()
{
    auto model = make_model();
    model->set_hint(QStringLiteral("Загрузка истории…"), false, true);
    QCOMPARE(model->hint(), (ChatWindowModel::Hint{"Загрузка истории…", false, true}));
    // A hint that is not an error has no timer: it is still there after ten times the hiding
    // delay.
    clock_->advance(10 * ChatWindowModel::HINT_HIDE_MS);
    QCOMPARE(model->hint().text, QStringLiteral("Загрузка истории…"));

    // Both flags are passed as true, but an error drops the loading flag. Setting it also starts
    // the timer.
    model->set_hint(QStringLiteral("Ошибка"), true, true);
    QCOMPARE(model->hint(), (ChatWindowModel::Hint{"Ошибка", true, false}));
    clock_->advance(ChatWindowModel::HINT_HIDE_MS - 1);
    // A later plain hint goes with the error's timer.
    model->set_hint(QStringLiteral("Открываем чат…"));
    QCOMPARE(model->hint().text, QStringLiteral("Открываем чат…"));
    // The timer counts from the error, not from the later hint: one millisecond before its end
    // plus this one is the full delay, and the plain hint goes too.
    clock_->advance(1);
    QCOMPARE(model->hint().text, QString());
}

void TestChatWindowModel::subscription_follows_visibility()
{
    const QString chat = add_history(PEER, 1);
    auto model = make_model();
    // Shown before any way in: the list.
    QSignalSpy reloads(model.get(), &ChatWindowModel::list_reload_requested);
    model->window_shown();
    QCOMPARE(int(model->layer()), int(Layer::List));
    QCOMPARE(reloads.count(), 1);

    QCoro::waitFor(model->open_chat(chat));
    model->window_shown();
    // The chat must be listed once, even though the window was shown before the chat opened and
    // again after.
    QCOMPARE(chat_->subscriptions(), QStringList{chat});
    model->window_hidden();
    QVERIFY(chat_->subscriptions().isEmpty());
    // Hidden, the chat stays loaded; shown again, it is subscribed again on the layer it had.
    QCOMPARE(model->conversation().size(), 1);
    model->window_shown();
    QCOMPARE(int(model->layer()), int(Layer::Conversation));
    QCOMPARE(chat_->subscriptions(), QStringList{chat});
    model->close();
    QVERIFY(chat_->subscriptions().isEmpty());

    // A guest neither subscribes nor unsubscribes.
    can_chat_ = false;
    QCoro::waitFor(model->open_chat(chat));
    model->window_shown();
    QVERIFY(chat_->subscriptions().isEmpty());
}

void TestChatWindowModel::back_and_close()
{
    const QString chat = add_history(PEER, 1);
    auto model = make_model();
    QSignalSpy closed(model.get(), &ChatWindowModel::closed);
    // The way in decides where back() leads: a chat picked from the list returns to the list, and
    // the model is not closed.
    QCoro::waitFor(model->pick_from_list(chat));
    model->back();
    QCOMPARE(int(model->layer()), int(Layer::List));
    // Behind the list the chat stays loaded.
    QCOMPARE(model->chat_id(), chat);
    QCOMPARE(closed.count(), 0);

    QCoro::waitFor(model->open_chat(chat));
    // Opened with a peer, so back() closes the model instead and clears the chat, its messages and
    // the peer.
    QCoro::waitFor(model->open_with_peer(QJsonObject{{"id", PEER}, {"chatId", chat}}));
    model->back();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(int(model->layer()), int(Layer::None));
    QVERIFY(model->chat_id().isEmpty());
    QVERIFY(model->conversation().is_empty());
    QVERIFY(model->peer().isEmpty());
}

void TestChatWindowModel::unacknowledged_send_is_not_sent()
{
    const QString chat = add_history(PEER, 1);
    auto model = make_model();
    QCoro::waitFor(model->open_chat(chat));
    Conversation &conversation = model->conversation();
    // These stand for messages shown before the server has confirmed them, under local ids.
    // append() reports whether a message was added, so the check also catches a repeated id.
    for (const char *id : {"local-1-1", "local-1-2", "local-1-3"}) {
        QJsonObject echo = message(QString::fromLatin1(id), QString::fromLatin1(SELF), stamp(50));
        QVERIFY(conversation.append(echo));
    }
    SendWatch &watch = model->send_watch();
    // Pairs a message's local id with the id its answer will carry. The three entries end in
    // different ways: c-1 is dropped, c-2 gets no answer and c-3 is acknowledged.
    watch.watch(QStringLiteral("local-1-1"), QStringLiteral("c-1"));
    watch.watch(QStringLiteral("local-1-2"), QStringLiteral("c-2"));
    watch.watch(QStringLiteral("local-1-3"), QStringLiteral("c-3"));

    // Dropped by the socket client: at once.
    emit chat_->send_dropped(QStringLiteral("c-1"));
    // Looks the message up by id on each call, so it sees the current state. The id must be in the
    // conversation, as the index is used without a check.
    const auto failed = [&](const char *id) {
        return ConversationRules::is_failed(conversation.messages().at(conversation.index_of(QString::fromLatin1(id))));
    };
    QVERIFY(failed("local-1-1"));
    QVERIFY(!failed("local-1-2"));
    // Acknowledged: never failed; unanswered: failed once the REST time is over.
    emit chat_->ack_received(QStringLiteral("c-3"), QJsonObject());
    // One millisecond before the limit the unanswered message is still pending, and with the next
    // one it fails.
    clock_->advance(SendWatch::ACK_TIMEOUT_MS - 1);
    QVERIFY(!failed("local-1-2"));
    clock_->advance(1);
    QVERIFY(failed("local-1-2"));
    QVERIFY(!failed("local-1-3"));
    // Dropped, acknowledged and expired entries must all leave the watch, so none is left to fail
    // a message later.
    QCOMPARE(watch.count(), 0);
}

// No widgets are used, so the test runs on a plain QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestChatWindowModel)
#include "tst_chat_window_model.moc"
