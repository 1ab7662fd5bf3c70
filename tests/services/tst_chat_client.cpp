/*
 * Drives ChatClient over a real local WebSocket: frames both ways, reconnecting, the queue of
 * unsent frames and signing out. init builds a client that is not connected yet; a test queues
 * work or calls open_client, then pushes frames from server_->chat() and watches signals. Time is
 * split in two. Socket traffic needs the real event loop and is awaited with QTRY macros, while
 * pings, throttling and reconnect waits move when a test advances clock_. Frames on one connection
 * keep their order, so a marker sent last shows that those before it were handled.
 */
#include "api_fixture.h"
#include "fake_school.h"
#include "fake_chat_server.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "services/api_client.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// A space, a slash, a plus and a letter outside ASCII each need escaping in a query, and s3cr3t is
// a piece that survives escaping and can be searched for in the log.
const QString kToken = QStringLiteral("s3cr3t tok/en+ä");

QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Every signal of the client, in the order it came, with its arguments.
struct Recorder {
    QList<std::pair<QString, QVariantList>> events;

    // Arguments are stored in the order of the signal's parameters, and server_frames_data lists
    // its expected values in the same order.
    explicit Recorder(ChatClient &chat)
    {
        QObject::connect(&chat, &ChatClient::connected, [this] { add("connected", {}); });
        QObject::connect(&chat, &ChatClient::disconnected, [this] { add("disconnected", {}); });
        QObject::connect(&chat, &ChatClient::message_received, [this](const QString &c, const QJsonObject &m) {
            add("message_received", {c, m});
        });
        QObject::connect(&chat, &ChatClient::ack_received, [this](const QString &c, const QJsonObject &m) {
            add("ack_received", {c, m});
        });
        QObject::connect(&chat, &ChatClient::read_received,
                         [this](const QString &c, const QString &m, const QString &u) {
                             add("read_received", {c, m, u});
                         });
        QObject::connect(&chat, &ChatClient::message_edited, [this](const QString &c, const QJsonObject &m) {
            add("message_edited", {c, m});
        });
        QObject::connect(&chat, &ChatClient::message_deleted, [this](const QString &c, const QString &m) {
            add("message_deleted", {c, m});
        });
        QObject::connect(&chat, &ChatClient::delivered_received,
                         [this](const QString &c, const QString &m, const QString &u) {
                             add("delivered_received", {c, m, u});
                         });
        QObject::connect(&chat, &ChatClient::typing_received, [this](const QString &c, const QString &u) {
            add("typing_received", {c, u});
        });
        QObject::connect(&chat, &ChatClient::presence_changed,
                         [this](const QString &c, const QString &u, bool online, const QString &seen) {
                             add("presence_changed", {c, u, online, seen});
                         });
        QObject::connect(&chat, &ChatClient::chat_error, [this](const QString &c, const QString &m) {
            add("chat_error", {c, m});
        });
        QObject::connect(&chat, &ChatClient::send_dropped, [this](const QString &c) { add("send_dropped", {c}); });
    }
    void add(const QString &name, const QVariantList &args) { events.append({name, args}); }
    QStringList names() const
    {
        QStringList out;
        for (const auto &event : events)
            out.append(event.first);
        return out;
    }
    int count(const QString &name) const { return int(names().count(name)); }
    // Whether the closing marker frame of a test has come through.
    bool saw_marker() const
    {
        for (const auto &event : events) {
            if (event.first == QLatin1String("typing_received") && event.second.value(0) == QStringLiteral("marker"))
                return true;
        }
        return false;
    }
    void clear() { events.clear(); }
};

// The client answers this frame with typing_received, and its chat id is not used by the frames
// under test. Frames are handled in order, so once it arrives, those before it are done, including
// those that raise no signal.
const QString kMarker = QStringLiteral(R"({"op":"typing","chatId":"marker","userId":"x"})");

} // namespace

using Events = QList<std::pair<QString, QVariantList>>;
// The alias is needed here: the full type has a comma in it, which the macro would take as a break
// between two arguments.
Q_DECLARE_METATYPE(Events)

class TestChatClient : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void address_rule_data();
    void address_rule();
    void connects_with_the_encoded_token_and_never_logs_it();
    void talks_over_the_school_servers_own_port();
    void nothing_happens_without_a_signed_in_user();
    void connect_twice_opens_one_socket();

    void client_frames_data();
    void client_frames();
    void blank_send_sends_nothing();
    void typing_is_throttled_per_chat();
    void ping_after_twenty_seconds_open();

    void server_frames_data();
    void server_frames();
    void bad_input_is_ignored_data();
    void bad_input_is_ignored();

    void repeated_messages_are_announced_once();
    void own_send_echo_is_not_announced();
    void seen_set_is_emptied_past_its_limit();

    void server_close_codes_lead_to_reconnect_data();
    void server_close_codes_lead_to_reconnect();
    void backoff_doubles_up_to_thirty_seconds();
    void refused_handshake_counts_as_a_loss();
    void reconnect_without_token_gives_up();
    void silent_server_counts_as_a_failed_attempt();
    void unusable_address_is_retried_data();
    void unusable_address_is_retried();

    void outbox_keeps_the_newest_fifty();
    void disconnect_reports_dropped_sends();
    void resend_on_drop_keeps_the_bound();
    void never_opened_connection_raises_no_disconnected();
    void reconnect_restores_subscriptions_then_outbox();
    void delivered_mark_goes_over_rest_only_while_closed();
    void delivered_mark_failure_is_logged();
    void sign_out_clears_everything();

private:
    bool open_client();

    std::unique_ptr<ChatClient> chat_;
};

void TestChatClient::init()
{
    // The client made below starts unconnected. The tests of the queue rely on that, since they
    // send before calling connect_ws.
    QVERIFY(start_api(kToken, QStringLiteral("refresh"), true));
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder_.get());
}

void TestChatClient::cleanup()
{
    // The client goes first because it works on the fixture's config_, clock_ and api_: changes
    // that tests make to them later do reach it.
    chat_.reset();
    stop_api();
}

// Waits for both ends, since the client may report itself open before the server has counted it,
// and a frame pushed in between would reach nobody. On a timeout it only returns false, so callers
// wrap it in QVERIFY.
bool TestChatClient::open_client()
{
    chat_->connect_ws();
    return QTest::qWaitFor([this] { return chat_->is_connected_ws() && server_->chat().client_count() == 1; });
}

void TestChatClient::address_rule_data()
{
    // clang-format off
    QTest::addColumn<QString>("ws");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("address");
    // The token is joined with ? when the address has no query yet, and with & in the next row,
    // where v=2 is already there.
    QTest::newRow("no query") << "wss://h/chat/ws" << "abc" << "wss://h/chat/ws?token=abc";
    QTest::newRow("query present") << "ws://h/chat/ws?v=2" << "abc" << "ws://h/chat/ws?v=2&token=abc";
    QTest::newRow("unreserved kept") << "ws://h" << "A-z_0.9~" << "ws://h?token=A-z_0.9~";
    // The token is escaped byte by byte in UTF-8, so ä gives %C3%A4. Left alone, & would end the
    // value and + could be read as a space.
    QTest::newRow("others escaped") << "ws://h" << "a b/+&=?ä" << "ws://h?token=a%20b%2F%2B%26%3D%3F%C3%A4";
    // clang-format on
}

void TestChatClient::address_rule()
{
    QFETCH(QString, ws);
    QFETCH(QString, token);
    QFETCH(QString, address);
    QCOMPARE(ChatClient::ws_address(ws, token), address);
}

void TestChatClient::connects_with_the_encoded_token_and_never_logs_it()
{
    // Static because qInstallMessageHandler takes a plain function pointer: a lambda that captures
    // cannot become one, but it can use a static without capturing it.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { logged.append(text); });
    QSignalSpy connected(chat_.get(), &ChatClient::connected);
    // The result is checked only after the old handler is back. QVERIFY returns from the function
    // on failure and would leave this handler installed for later tests.
    const bool opened = open_client();
    qInstallMessageHandler(previous);
    QVERIFY(opened);
    QCOMPARE(connected.size(), 1);
    QCOMPARE(server_->chat().connection_urls().size(), 1);
    const QUrl url = server_->chat().connection_urls().first();
    QCOMPARE(url.path(), QStringLiteral("/chat/ws"));
    // First the exact escaped form as it went out, then the decoded value, which has to equal the
    // token it came from.
    QCOMPARE(url.query(QUrl::FullyEncoded), QStringLiteral("token=s3cr3t%20tok%2Fen%2B%C3%A4"));
    QCOMPARE(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded), kToken);
    // Without at least one logged line the loop below would pass while checking nothing.
    QVERIFY(!logged.isEmpty());
    for (const QString &line : std::as_const(logged)) {
        QVERIFY2(!line.contains(QStringLiteral("s3cr3t")) && !line.contains(QStringLiteral("token=")),
                 qPrintable(line));
    }
}

void TestChatClient::talks_over_the_school_servers_own_port()
{
    // The address comes from Config alone: the server's host and port, scheme ws, "/chat/ws".
    QCOMPARE(config_->ws_url(), server_->base_url().replace("http:", "ws:") + "/chat/ws");
    Recorder recorder(*chat_);
    server_->chat().set_user_id("u-self");
    QVERIFY(open_client());
    QCOMPARE(server_->chat().connection_urls().value(0).port(), int(server_->port()));

    chat_->subscribe("c1");
    const QString client_id = chat_->send_message("c1", "Добрый день");
    QTRY_COMPARE(recorder.count("ack_received"), 1);
    QCOMPARE(server_->chat().ops(), (QStringList{"subscribe", "send"}));
    const QJsonObject acked = recorder.events.last().second.value(1).toJsonObject();
    // The ack brings back the id that send_message returned, which lets a sender match the stored
    // message to the one it is waiting for.
    QCOMPARE(recorder.events.last().second.value(0).toString(), client_id);
    QCOMPARE(acked.value("text").toString(), QStringLiteral("Добрый день"));

    server_->chat().push(
        QJsonObject{{"op", "message"},
                    {"chatId", "c1"},
                    {"message", QJsonObject{{"id", "m-peer"}, {"senderId", "u-peer"}, {"text", "Здравствуйте"}}}});
    QTRY_COMPARE(recorder.count("message_received"), 1);
    const auto &[name, args] = recorder.events.last();
    QCOMPARE(name, QStringLiteral("message_received"));
    QCOMPARE(args.value(0).toString(), QStringLiteral("c1"));
    QCOMPARE(args.value(1).toJsonObject().value("text").toString(), QStringLiteral("Здравствуйте"));
    // The upgrade to a WebSocket shares the port but is not recorded among the HTTP requests.
    QVERIFY(server_->requests_to("/chat/ws").isEmpty());
}

// Two separate conditions can hold a connection back: no token in the holder, or a logged-in check
// that says no.
void TestChatClient::nothing_happens_without_a_signed_in_user()
{
    holder_->force_logout();
    chat_->connect_ws();
    QVERIFY(!chat_->is_connection_wanted());
    QVERIFY(!chat_->has_socket());

    // A token is present again, so only the check can stop the client now.
    holder_->sign_in(kToken, QString());
    chat_->set_logged_in_check([] { return false; });
    chat_->connect_ws();
    QVERIFY(!chat_->is_connection_wanted());
}

void TestChatClient::connect_twice_opens_one_socket()
{
    // Repeated calls leave a socket that is being opened alone. open_client makes a third call,
    // and the fourth comes when the connection is already open.
    chat_->connect_ws();
    chat_->connect_ws();
    QVERIFY(open_client());
    chat_->connect_ws();
    // A second socket would reach the server only after the event loop has run, so it is given
    // some real time to show up.
    QTest::qWait(20);
    QCOMPARE(server_->chat().connection_urls().size(), 1);
}

// The action picks a branch in the test. Expected frames leave out clientId, which differs on each
// send and is taken out before comparing.
void TestChatClient::client_frames_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::newRow("subscribe") << "subscribe"
                               << R"({"op":"subscribe","chatId":"c1"})";
    QTest::newRow("unsubscribe") << "unsubscribe"
                                 << R"({"op":"unsubscribe","chatId":"c1"})";
    QTest::newRow("send text") << "send text"
                               << R"({"op":"send","chatId":"c1","text":"привет"})";
    // A photo on its own still carries an empty text key in the frame, unlike the REST body, where
    // the key is left out.
    QTest::newRow("send photo") << "send photo"
                                << R"({"op":"send","chatId":"c1","text":"","imageUrl":"/u/1.jpg"})";
    QTest::newRow("send reply") << "send reply"
                                << R"({"op":"send","chatId":"c1","text":"да","replyToId":"m-7"})";
    // Nothing is expected from the table here, as the test checks the long text itself and returns
    // early.
    QTest::newRow("send long") << "send long" << QString();
    QTest::newRow("read") << "read"
                          << R"({"op":"read","chatId":"c1","messageId":"m-1"})";
    // An empty message id drops the key instead of sending it empty.
    QTest::newRow("read without id") << "read bare"
                                     << R"({"op":"read","chatId":"c1"})";
    QTest::newRow("typing") << "typing"
                            << R"({"op":"typing","chatId":"c1"})";
}

void TestChatClient::client_frames()
{
    QFETCH(QString, action);
    QFETCH(QString, expected);
    QVERIFY(open_client());
    // A chat never typed in counts as typed in at time 0, so near the clock's start the typing row
    // would be held back without this step.
    clock_->advance(ChatClient::TYPING_INTERVAL_MS);
    QString client_id;
    if (action == "subscribe")
        chat_->subscribe("c1");
    else if (action == "unsubscribe")
        chat_->unsubscribe("c1");
    else if (action == "send text")
        client_id = chat_->send_message("c1", "  привет \n");
    else if (action == "send photo")
        client_id = chat_->send_message("c1", "  ", " /u/1.jpg ");
    else if (action == "send reply")
        client_id = chat_->send_message("c1", "да", "", "m-7");
    else if (action == "send long")
        client_id = chat_->send_message("c1", QString(4001, QLatin1Char('x')));
    else if (action == "read")
        chat_->mark_read("c1", "m-1");
    else if (action == "read bare")
        chat_->mark_read("c1", "");
    else if (action == "typing")
        chat_->notify_typing("c1");
    QTRY_COMPARE(server_->chat().frames().size(), 1);
    QJsonObject frame = server_->chat().frames().first();
    if (action.startsWith("send")) {
        // The id is c-, a run of digits, a dash and one to five more digits.
        QVERIFY(QRegularExpression("^c-\\d+-\\d{1,5}$").match(client_id).hasMatch());
        // take removes the key while returning it, so the rest of the frame can be compared as a
        // whole.
        QCOMPARE(frame.take("clientId").toString(), client_id);
    }
    if (action == "send long") {
        // A text of 4001 characters is cut to 4000 and still sent, not refused.
        QCOMPARE(frame.value("text").toString(), QString(4000, QLatin1Char('x')));
        return;
    }
    QCOMPARE(frame, parse(expected));
}

void TestChatClient::blank_send_sends_nothing()
{
    QVERIFY(open_client());
    // An empty id tells the caller that nothing was sent or queued. Text of spaces, tabs and line
    // breaks counts as empty, and so does a blank photo address.
    QCOMPARE(chat_->send_message("c1", " \n\t "), QString());
    QCOMPARE(chat_->send_message("c1", "", "  "), QString());
    chat_->subscribe(""); // empty ids are ignored too
    chat_->notify_typing("");
    QVERIFY(chat_->outbox().isEmpty());
    // Frames arrive in order: once this one is in, anything sent before it would be too.
    chat_->mark_read("marker", "");
    QTRY_COMPARE(server_->chat().frames().size(), 1);
    QCOMPARE(server_->chat().frames().first(), parse(R"({"op":"read","chatId":"marker"})"));
}

// Of six calls three get through: c1 and c2 at 2000 ms and c1 again at 4000 ms, counted from the
// clock's start. Each chat has its own stamp, so c2 is not held back by c1.
void TestChatClient::typing_is_throttled_per_chat()
{
    QVERIFY(open_client());
    chat_->notify_typing("c1"); // within 2 s of the clock's start: never typed counts from 0
    clock_->advance(2000);
    chat_->notify_typing("c1");
    chat_->notify_typing("c1");
    chat_->notify_typing("c2");
    // At 1999 ms after the last frame the call is too early, and one more makes exactly 2000,
    // which passes. A call that is held back must not move the stamp, or the last one would be
    // refused as well.
    clock_->advance(1999);
    chat_->notify_typing("c1");
    clock_->advance(1);
    chat_->notify_typing("c1");
    chat_->mark_read("marker", ""); // in order behind every typing frame sent
    QTRY_COMPARE(server_->chat().frames_of("read").size(), 1);
    const QList<QJsonObject> frames = server_->chat().frames_of("typing");
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0].value("chatId").toString(), "c1");
    QCOMPARE(frames[1].value("chatId").toString(), "c2");
    QCOMPARE(frames[2].value("chatId").toString(), "c1");
}

void TestChatClient::ping_after_twenty_seconds_open()
{
    QVERIFY(open_client());
    // One millisecond short of the interval there must be no ping yet, so the limit is tested from
    // both sides.
    clock_->advance(ChatClient::PING_INTERVAL_MS - 1);
    chat_->mark_read("marker", ""); // in order behind a ping sent before it
    QTRY_COMPARE(server_->chat().frames_of("read").size(), 1);
    QVERIFY(server_->chat().frames_of("ping").isEmpty());
    clock_->advance(1);
    QTRY_COMPARE(server_->chat().frames_of("ping").size(), 1);
    QCOMPARE(server_->chat().frames_of("ping").first(), parse(R"({"op":"ping"})"));
    // A second interval shows that the timer repeats and does not fire just once.
    clock_->advance(ChatClient::PING_INTERVAL_MS);
    QTRY_COMPARE(server_->chat().frames_of("ping").size(), 2);
    QVERIFY(chat_->is_connected_ws()); // the pong is taken silently
}

// Each row is one frame with the signals it should raise. Mostly that is one; it is none for
// ready, pong, an op the client does not know, and a message or ack without a usable message.
void TestChatClient::server_frames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<Events>("events");
    const QJsonObject m =
        parse(R"({"id":"m1","chatId":"c1","senderId":"u2","text":"Привет","createdAt":"2026-01-01T10:00:00Z"})");
    auto one = [](const QString &name, const QVariantList &args) { return Events{{name, args}}; };

    QTest::newRow("ready") << R"({"op":"ready"})" << Events{};
    QTest::newRow("message")
        << R"({"op":"message","chatId":"c1","message":{"id":"m1","chatId":"c1","senderId":"u2","text":"Привет","createdAt":"2026-01-01T10:00:00Z"}})"
        << one("message_received", {QString("c1"), m});
    // The chat is not required: the signal goes out with an empty chat id, so a receiver has to
    // expect that.
    QTest::newRow("message without chat")
        << R"({"op":"message","message":{"id":"m2"}})" << one("message_received", {QString(), parse(R"({"id":"m2"})")});
    // An empty record, a value that is no record and a missing one are treated alike: there is
    // nothing to show, so no signal.
    QTest::newRow("message empty") << R"({"op":"message","chatId":"c1","message":{}})" << Events{};
    QTest::newRow("message not object") << R"({"op":"message","chatId":"c1","message":"m1"})" << Events{};
    QTest::newRow("message missing") << R"({"op":"message","chatId":"c1"})" << Events{};
    QTest::newRow("ack") << R"({"op":"ack","clientId":"c-1-2","message":{"id":"m3"}})"
                         << one("ack_received", {QString("c-1-2"), parse(R"({"id":"m3"})")});
    // What an ack needs is its message; a missing client id only arrives as an empty string.
    QTest::newRow("ack without client id")
        << R"({"op":"ack","message":{"id":"m4"}})" << one("ack_received", {QString(), parse(R"({"id":"m4"})")});
    QTest::newRow("ack without message") << R"({"op":"ack","clientId":"c-1-2"})" << Events{};
    QTest::newRow("read") << R"({"op":"read","chatId":"c1","messageId":"m1","userId":"u2"})"
                          << one("read_received", {QString("c1"), QString("m1"), QString("u2")});
    QTest::newRow("read bare") << R"({"op":"read"})" << one("read_received", {QString(), QString(), QString()});
    QTest::newRow("edited") << R"({"op":"message_edited","chatId":"c1","message":{"id":"m1","text":"Правка"}})"
                            << one("message_edited", {QString("c1"), parse(R"({"id":"m1","text":"Правка"})")});
    // An edit differs from a new message: even an unusable record is announced, as an empty
    // object.
    QTest::newRow("edited without message") << R"({"op":"message_edited","chatId":"c1","message":[1]})"
                                            << one("message_edited", {QString("c1"), QJsonObject()});
    QTest::newRow("deleted") << R"({"op":"message_deleted","chatId":"c1","messageId":"m1"})"
                             << one("message_deleted", {QString("c1"), QString("m1")});
    QTest::newRow("delivered") << R"({"op":"delivered","chatId":"c1","messageId":"m1","userId":"u2"})"
                               << one("delivered_received", {QString("c1"), QString("m1"), QString("u2")});
    QTest::newRow("typing") << R"({"op":"typing","chatId":"c1","userId":"u2"})"
                            << one("typing_received", {QString("c1"), QString("u2")});
    QTest::newRow("presence")
        << R"({"op":"presence","chatId":"c1","userId":"u2","online":true,"lastSeen":"2026-01-01T10:00:00Z"})"
        << one("presence_changed", {QString("c1"), QString("u2"), true, QString("2026-01-01T10:00:00Z")});
    QTest::newRow("presence defaults") << R"({"op":"presence","userId":"u2"})"
                                       << one("presence_changed", {QString(), QString("u2"), false, QString()});
    // Only a JSON flag counts as online; the text "yes" reads as false and is not converted.
    QTest::newRow("presence online not bool") << R"({"op":"presence","userId":"u2","online":"yes"})"
                                              << one("presence_changed", {QString(), QString("u2"), false, QString()});
    QTest::newRow("pong") << R"({"op":"pong"})" << Events{};
    QTest::newRow("error") << R"({"op":"error","code":"RATE_LIMITED","message":"Слишком часто"})"
                           << one("chat_error", {QString("RATE_LIMITED"), QString("Слишком часто")});
    // A bare error still reaches the user, with a default code and a default text.
    QTest::newRow("error defaults") << R"({"op":"error"})"
                                    << one("chat_error", {QString("CHAT_FORBIDDEN"), QString("Ошибка чата")});
    QTest::newRow("unknown op") << R"({"op":"dance","chatId":"c1"})" << Events{};
    QTest::newRow("no op") << R"({"chatId":"c1"})" << Events{};
    QTest::newRow("op not text") << R"({"op":7})" << Events{};
    // Ids are read as text where that is possible: 5 becomes "5", while null and a record become
    // empty strings.
    QTest::newRow("ids of wrong type") << R"({"op":"read","chatId":5,"messageId":null,"userId":{"a":1}})"
                                       << one("read_received", {QString("5"), QString(), QString()});
}

void TestChatClient::server_frames()
{
    QFETCH(QString, frame);
    QFETCH(Events, events);
    QVERIFY(open_client());
    // Attached after the connection is open, so the connected signal is not among the recorded
    // events.
    Recorder recorder(*chat_);
    server_->chat().push_raw(frame);
    server_->chat().push_raw(kMarker);
    QTRY_VERIFY(recorder.saw_marker());
    Events got = recorder.events;
    // The last event is the marker's own and does not belong to the row.
    got.removeLast();
    // The sizes come first because the loop reads events at the same index.
    QCOMPARE(got.size(), events.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].first, events[i].first);
        QCOMPARE(got[i].second, events[i].second);
    }
}

void TestChatClient::bad_input_is_ignored_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("binary");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "  \n " << false;
    QTest::newRow("not json") << "hello" << false;
    QTest::newRow("cut json") << R"({"op":"message","message":{"id")" << false;
    QTest::newRow("array") << R"([{"op":"message"}])" << false;
    QTest::newRow("number") << "42" << false;
    QTest::newRow("text") << R"("message")" << false;
    QTest::newRow("null") << "null" << false;
    // 1,048,576 opening braces: nesting this deep has to end as a parse error and must neither
    // crash the client nor close the connection.
    QTest::newRow("1 MB of garbage") << QString(1024 * 1024, QLatin1Char('{')) << false;
    // Valid JSON this time, just as large, so it is passed over for its op and not for its form.
    QTest::newRow("1 MB unknown frame") << QStringLiteral(R"({"op":"x","pad":"%1"})").arg(QString(1024 * 1024, 'p'))
                                        << false;
    QTest::newRow("binary not utf8") << QString() << true;
}

void TestChatClient::bad_input_is_ignored()
{
    QFETCH(QString, frame);
    QFETCH(bool, binary);
    QVERIFY(open_client());
    Recorder recorder(*chat_);
    // The byte 0xFF does not occur in UTF-8, so the binary message cannot be read as text.
    if (binary)
        server_->chat().push_binary(QByteArray("\xff\xfe{\x80", 4));
    else
        server_->chat().push_raw(frame);
    server_->chat().push_raw(kMarker);
    QTRY_VERIFY(recorder.saw_marker());
    // Only the marker came through: none of these inputs raised a signal, not even chat_error.
    QCOMPARE(recorder.names(), QStringList{"typing_received"});
    QVERIFY(chat_->is_connected_ws());
}

// Eight frames give five signals before the marker. The second m1 is dropped, the ack of m2 hides
// the message m2 that follows, the repeated ack passes again, and of the three frames without an
// id the identical one is dropped.
void TestChatClient::repeated_messages_are_announced_once()
{
    QVERIFY(open_client());
    Recorder recorder(*chat_);
    const QString with_id = R"({"op":"message","chatId":"c1","message":{"id":"m1","text":"a"}})";
    const QString ack_first = R"({"op":"ack","clientId":"c-1-1","message":{"id":"m2","text":"b"}})";
    // An ack marks its message as seen, so the same message arriving for the chat is not announced
    // on top of it. Acks themselves are not filtered.
    const QString after_ack = R"({"op":"message","chatId":"c1","message":{"id":"m2","text":"b"}})";
    const QString no_id =
        R"({"op":"message","chatId":"c1","message":{"senderId":"u2","createdAt":"2026-01-01T10:00:00Z","text":"c"}})";
    const QString no_id_other_text =
        R"({"op":"message","chatId":"c1","message":{"senderId":"u2","createdAt":"2026-01-01T10:00:00Z","text":"d"}})";
    for (const QString &frame : {with_id, with_id, ack_first, after_ack, ack_first, no_id, no_id, no_id_other_text})
        server_->chat().push_raw(frame);
    server_->chat().push_raw(kMarker);
    QTRY_VERIFY(recorder.saw_marker());
    QCOMPARE(recorder.names(),
             (QStringList{"message_received", "ack_received", "ack_received", "message_received", "message_received",
                          "typing_received"}));
    // Four keys: m1, m2 and two made from sender, time and text. Those two differ in the text
    // alone, so the text has to be part of the key.
    QCOMPARE(chat_->seen_count(), 4);
}

// The sender learns of its message through the ack, and the echo behind it carries a message
// already seen. This works only while the ack comes before the echo.
void TestChatClient::own_send_echo_is_not_announced()
{
    server_->chat().set_echo_to_sender(true);
    QVERIFY(open_client());
    QSignalSpy acks(chat_.get(), &ChatClient::ack_received);
    QSignalSpy messages(chat_.get(), &ChatClient::message_received);
    const QString client_id = chat_->send_message("c1", "Своё");
    QTRY_COMPARE(acks.size(), 1);
    // The server sent its echo of the message right after the ack: this one comes behind it.
    server_->chat().push_raw(R"({"op":"message","chatId":"c1","message":{"id":"other","text":"чужое"}})");
    // One message in total, the one with the id "other": an announced echo would have made it two.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks.first().at(0).toString(), client_id);
    QCOMPARE(acks.first().at(1).toJsonObject().value("text").toString(), "Своё");
    QCOMPARE(messages.first().at(1).toJsonObject().value("id").toString(), "other");
}

void TestChatClient::seen_set_is_emptied_past_its_limit()
{
    QVERIFY(open_client());
    QSignalSpy messages(chat_.get(), &ChatClient::message_received);
    // The loop runs up to and including MAX_SEEN, so it sends one id more than the limit.
    for (int i = 0; i <= ChatClient::MAX_SEEN; ++i)
        server_->chat().push_raw(QStringLiteral(R"({"op":"message","message":{"id":"k%1"}})").arg(i));
    QTRY_COMPARE(messages.size(), ChatClient::MAX_SEEN + 1);
    // Going past the limit empties the whole set, the newest key included, instead of dropping the
    // oldest one. That bounds the memory.
    QCOMPARE(chat_->seen_count(), 0);
    // The cost of emptying: k0 was announced before, yet it is announced again and is now the only
    // key.
    server_->chat().push_raw(R"({"op":"message","message":{"id":"k0"}})");
    QTRY_COMPARE(messages.size(), ChatClient::MAX_SEEN + 2);
    QCOMPARE(chat_->seen_count(), 1);
}

// However the server ends the connection, the client has to do the same thing: report the loss
// once and try again.
void TestChatClient::server_close_codes_lead_to_reconnect_data()
{
    QTest::addColumn<int>("code"); // 0: cut without a closing handshake
    QTest::newRow("normal") << int(QWebSocketProtocol::CloseCodeNormal);
    QTest::newRow("going away") << int(QWebSocketProtocol::CloseCodeGoingAway);
    QTest::newRow("protocol error") << int(QWebSocketProtocol::CloseCodeProtocolError);
    QTest::newRow("datatype") << int(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    QTest::newRow("wrong data") << int(QWebSocketProtocol::CloseCodeWrongDatatype);
    QTest::newRow("policy") << int(QWebSocketProtocol::CloseCodePolicyViolated);
    QTest::newRow("too big") << int(QWebSocketProtocol::CloseCodeTooMuchData);
    QTest::newRow("server error") << int(QWebSocketProtocol::CloseCodeBadOperation);
    // Codes from 4000 to 4999 are left to applications by the WebSocket standard, so this one has
    // no name in Qt's list.
    QTest::newRow("application code") << 4001;
    QTest::newRow("cut") << 0;
}

void TestChatClient::server_close_codes_lead_to_reconnect()
{
    QFETCH(int, code);
    chat_->subscribe("c1");
    QVERIFY(open_client());
    QTRY_COMPARE(server_->chat().frames_of("subscribe").size(), 1);
    // Both spies start after the first opening, so they count only the loss and the reconnect.
    QSignalSpy lost(chat_.get(), &ChatClient::disconnected);
    QSignalSpy connected(chat_.get(), &ChatClient::connected);
    if (code == 0)
        server_->chat().abort_all();
    else
        server_->chat().drop_all(QWebSocketProtocol::CloseCode(code));
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!chat_->has_socket());
    QVERIFY(!chat_->is_connected_ws());
    QCOMPARE(chat_->reconnect_wait_ms(), ChatClient::RECONNECT_MIN_MS);
    // The reconnect runs on the test clock: one millisecond early there is still no socket, and
    // the last one creates it without waiting for the event loop.
    clock_->advance(ChatClient::RECONNECT_MIN_MS - 1);
    QVERIFY(!chat_->has_socket());
    clock_->advance(1);
    QVERIFY(chat_->has_socket());
    QTRY_COMPARE(connected.size(), 1);
    // The second subscribe comes from the client itself, as the server knows nothing of the
    // subscriptions from the old connection.
    QTRY_COMPARE(server_->chat().frames_of("subscribe").size(), 2);
    QCOMPARE(lost.size(), 1);
    // A successful opening puts the delay back to the minimum, so the next loss does not start
    // from a longer one.
    QCOMPARE(chat_->reconnect_delay_ms(), ChatClient::RECONNECT_MIN_MS);
}

void TestChatClient::backoff_doubles_up_to_thirty_seconds()
{
    config_->save_overrides(FakeSchoolServer::closed_base_url(), QString());
    QSignalSpy lost(chat_.get(), &ChatClient::disconnected);
    chat_->connect_ws();
    // Each failure doubles the wait from one second. After 16 s would come 32 s, which is cut to
    // 30 s, and the repeated value shows that it stays there.
    const QList<qint64> waits{1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (qint64 wait : waits) {
        // Each turn starts with an attempt under way: the first from connect_ws, the later ones
        // from advancing the clock by exactly the wait. The attempt then fails in real time and
        // sets the next wait.
        QVERIFY(chat_->has_socket());
        QTRY_VERIFY(!chat_->has_socket());
        QCOMPARE(chat_->reconnect_wait_ms(), wait);
        clock_->advance(wait);
    }
    QVERIFY(chat_->is_connection_wanted());
    QCOMPARE(lost.size(), 0); // never open, so never announced

    // Back at the server: the next attempt opens and the delay starts over.
    QTRY_VERIFY(!chat_->has_socket());
    // The attempt begun by the last advance has already failed here, so the new address is read by
    // the next attempt.
    config_->save_overrides(server_->base_url(), QString());
    chat_->connect_ws(); // cuts the wait short
    QTRY_VERIFY(chat_->is_connected_ws());
    QCOMPARE(chat_->reconnect_delay_ms(), ChatClient::RECONNECT_MIN_MS);
}

void TestChatClient::refused_handshake_counts_as_a_loss()
{
    server_->chat().set_refuse(true);
    chat_->connect_ws();
    // The server records the address even when it refuses, which shows that the attempt really got
    // there.
    QTRY_COMPARE(server_->chat().connection_urls().size(), 1);
    QTRY_VERIFY(!chat_->has_socket());
    QVERIFY(chat_->reconnect_wait_ms() > 0);
    QVERIFY(chat_->is_connection_wanted());
    server_->chat().set_refuse(false);
    // Advancing by the wait the client reports keeps the test free of a fixed number.
    clock_->advance(chat_->reconnect_wait_ms());
    QTRY_VERIFY(chat_->is_connected_ws());
}

// The wait is scheduled as usual after the loss, but when it ends there is no token. The client
// then stops for good: no socket, no further wait and no wish to connect.
void TestChatClient::reconnect_without_token_gives_up()
{
    QVERIFY(open_client());
    holder_->force_logout();
    server_->chat().drop_all();
    QTRY_VERIFY(!chat_->has_socket());
    clock_->advance(ChatClient::RECONNECT_MIN_MS);
    QVERIFY(!chat_->has_socket());
    QVERIFY(!chat_->is_connection_wanted());
    // -1 means that no reconnect is scheduled.
    QCOMPARE(chat_->reconnect_wait_ms(), -1);
}

void TestChatClient::silent_server_counts_as_a_failed_attempt()
{
    // Takes the connection and never answers the upgrade.
    QString address = server_->silent_base_url().replace("http:", "ws:") + "/chat/ws";
    // The source returns the local variable by reference, so assigning to it later changes where
    // the next attempt goes.
    chat_->set_ws_url_source([&address] { return address; });
    QSignalSpy lost(chat_.get(), &ChatClient::disconnected);
    chat_->connect_ws();
    QVERIFY(chat_->has_socket());
    clock_->advance(ChatClient::HANDSHAKE_TIMEOUT_MS - 1);
    // Lets the event loop run, so an early failure of the socket would show before the checks
    // below.
    QTest::qWait(20);
    QVERIFY(chat_->has_socket());
    QCOMPARE(chat_->reconnect_wait_ms(), -1);

    clock_->advance(1);
    // The time limit acts within advance itself, so no waiting macro is needed. From here on it is
    // treated like any failed attempt.
    QVERIFY(!chat_->has_socket());
    QVERIFY(chat_->is_connection_wanted());
    QCOMPARE(chat_->reconnect_wait_ms(), ChatClient::RECONNECT_MIN_MS);
    QCOMPARE(lost.size(), 0); // it never opened

    address = config_->ws_url();
    clock_->advance(ChatClient::RECONNECT_MIN_MS);
    // The wait has run out and the source now gives the real address, so this attempt opens.
    QTRY_VERIFY(chat_->is_connected_ws());
    // Once open, the handshake's time limit is over: a quiet open connection stays.
    clock_->advance(ChatClient::HANDSHAKE_TIMEOUT_MS);
    QTest::qWait(20);
    QVERIFY(chat_->is_connected_ws());
    QCOMPARE(lost.size(), 0);
    // Takes the source away before the variable it refers to goes out of scope, since the client
    // lives on until cleanup.
    chat_->set_ws_url_source({});
}

// Each address is unusable in a different way, and all have to end in a normal wait and not in a
// socket that never opens or fails.
void TestChatClient::unusable_address_is_retried_data()
{
    QTest::addColumn<QString>("ws");
    QTest::newRow("other scheme") << "ftp://127.0.0.1/chat/ws";
    QTest::newRow("no host") << "ws:///chat/ws";
    QTest::newRow("not an address") << "chat ws";
    QTest::newRow("empty") << "";
}

void TestChatClient::unusable_address_is_retried()
{
    QFETCH(QString, ws);
    static QStringList logged;
    logged.clear();
    QString address = ws;
    chat_->set_ws_url_source([&address] { return address; });
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { logged.append(text); });
    QSignalSpy lost(chat_.get(), &ChatClient::disconnected);
    chat_->connect_ws();
    // The old handler can go back at once because the refusal happens inside connect_ws, so its
    // log lines are already collected.
    qInstallMessageHandler(previous);
    // No socket is left hanging "being opened": the client waits and tries again.
    QVERIFY(!chat_->has_socket());
    QVERIFY(chat_->is_connection_wanted());
    QCOMPARE(chat_->reconnect_wait_ms(), ChatClient::RECONNECT_MIN_MS);
    // The two values differ: the wait now running is the minimum, while the delay kept for the
    // next failure has already doubled.
    QCOMPARE(chat_->reconnect_delay_ms(), 2 * ChatClient::RECONNECT_MIN_MS);
    QCOMPARE(lost.size(), 0);
    for (const QString &line : std::as_const(logged))
        QVERIFY2(!line.contains(QStringLiteral("s3cr3t")) && !line.contains(QStringLiteral("token=")),
                 qPrintable(line));

    // The address is read again on each attempt, so a corrected one is picked up without a new
    // call to connect_ws.
    address = config_->ws_url();
    clock_->advance(chat_->reconnect_wait_ms());
    QTRY_VERIFY(chat_->is_connected_ws());
    QCOMPARE(chat_->reconnect_delay_ms(), ChatClient::RECONNECT_MIN_MS);
    chat_->set_ws_url_source({});
}

void TestChatClient::outbox_keeps_the_newest_fifty()
{
    QSignalSpy dropped(chat_.get(), &ChatClient::send_dropped);
    chat_->subscribe("c1");
    chat_->subscribe("c2");
    // A repeated subscription is kept once and in its first place, so the server gets c1 and c2,
    // one frame each.
    chat_->subscribe("c1");
    QStringList ids;
    // One message more than the queue holds, with the texts counting from 1.
    for (int i = 1; i <= ChatClient::MAX_OUTBOX + 1; ++i)
        ids.append(chat_->send_message("c1", QString::number(i)));
    QCOMPARE(chat_->outbox().size(), ChatClient::MAX_OUTBOX);
    QCOMPARE(dropped.size(), 1);
    // The oldest message makes room and is reported by its client id, so its sender can mark it as
    // not sent.
    QCOMPARE(dropped.first().at(0).toString(), ids.first());

    QVERIFY(open_client());
    // Two subscriptions and a full queue. Subscriptions are kept apart from the queue, so they
    // take no room in it.
    QTRY_COMPARE(server_->chat().frames().size(), 2 + ChatClient::MAX_OUTBOX);
    const QList<QJsonObject> frames = server_->chat().frames();
    QCOMPARE(frames[0], parse(R"({"op":"subscribe","chatId":"c1"})"));
    QCOMPARE(frames[1], parse(R"({"op":"subscribe","chatId":"c2"})"));
    // The texts start at 2 because 1 was dropped: frames[2] holds "2", frames[3] holds "3" and so
    // on.
    for (int i = 0; i < ChatClient::MAX_OUTBOX; ++i)
        QCOMPARE(frames[2 + i].value("text").toString(), QString::number(i + 2));
    QVERIFY(chat_->outbox().isEmpty());
}

void TestChatClient::disconnect_reports_dropped_sends()
{
    QSignalSpy dropped(chat_.get(), &ChatClient::send_dropped);
    const QString first = chat_->send_message("c1", "раз");
    // This frame is queued between the messages but has no client id, so it is discarded without a
    // report: two signals, not three.
    chat_->mark_read("c1", "m1");
    const QString second = chat_->send_message("c1", "два");
    // The client was never connected; giving up still has to empty the queue and report each
    // message, in the order they were sent.
    chat_->disconnect_ws();
    QVERIFY(chat_->outbox().isEmpty());
    QCOMPARE(dropped.size(), 2);
    QCOMPARE(dropped[0].at(0).toString(), first);
    QCOMPARE(dropped[1].at(0).toString(), second);
}

// A receiver of send_dropped may send again while the queue is still being trimmed, so the limit
// has to hold through that nested call.
void TestChatClient::resend_on_drop_keeps_the_bound()
{
    for (int i = 0; i < ChatClient::MAX_OUTBOX; ++i)
        chat_->send_message("c1", QString::number(i));
    // A conversation that sends a dropped message once more, from inside the report.
    QStringList resent;
    bool once = false;
    connect(chat_.get(), &ChatClient::send_dropped, this, [&](const QString &) {
        // exchange sets the flag and returns its old value, so only the first report sends again.
        // The full queue makes that resend drop another message, and without the flag this would
        // go on without end.
        if (!std::exchange(once, true))
            resent.append(chat_->send_message("c1", "ещё раз"));
    });
    const QString last = chat_->send_message("c1", "новое");
    const QList<QJsonObject> outbox = chat_->outbox();
    // Two messages were added to a full queue, so two old ones had to go.
    QCOMPARE(outbox.size(), ChatClient::MAX_OUTBOX);
    QCOMPARE(resent.size(), 1);
    QCOMPARE(outbox.last().value("clientId").toString(), resent.first());
    // The new message was already in the queue when the drop was reported, so the resent one
    // stands behind it.
    QCOMPARE(outbox[outbox.size() - 2].value("clientId").toString(), last);
}

// disconnected is the counterpart of connected: without a connection that was open there is
// nothing to report as lost, even when the user cancels the attempt.
void TestChatClient::never_opened_connection_raises_no_disconnected()
{
    config_->save_overrides(server_->silent_base_url(), QString());
    QSignalSpy lost(chat_.get(), &ChatClient::disconnected);
    chat_->connect_ws();
    QVERIFY(chat_->has_socket());
    // Real time for the socket to reach the server, which accepts it and then stays silent.
    QTest::qWait(30);
    chat_->disconnect_ws();
    QVERIFY(!chat_->has_socket());
    QVERIFY(!chat_->is_connection_wanted());
    QCOMPARE(lost.size(), 0);
}

void TestChatClient::reconnect_restores_subscriptions_then_outbox()
{
    chat_->subscribe("c1");
    QVERIFY(open_client());
    // Subscribed while open, so it goes out at once and is also remembered for the next
    // connection.
    chat_->subscribe("c2");
    QTRY_COMPARE(server_->chat().frames().size(), 2);
    server_->chat().drop_all();
    QTRY_VERIFY(!chat_->is_connected_ws());
    // Clears the frames of the first connection, so the counts below belong to the second one
    // alone.
    server_->chat().clear_frames();
    // The reconnect wait runs out: a socket is being opened, and these wait until it is open.
    clock_->advance(ChatClient::RECONNECT_MIN_MS);
    QVERIFY(chat_->has_socket());
    chat_->send_message("c1", "первое");
    chat_->mark_read("c1", "m9");
    chat_->send_message("c2", "второе");
    QTRY_VERIFY(chat_->is_connected_ws());
    QTRY_COMPARE(server_->chat().frames().size(), 5);
    // Subscriptions go first, so the server knows the chats before the queued frames arrive. The
    // queue keeps its order across kinds: the read mark stays between the two messages.
    QCOMPARE(server_->chat().ops(), (QStringList{"subscribe", "subscribe", "send", "read", "send"}));
    const QList<QJsonObject> frames = server_->chat().frames();
    QCOMPARE(frames[0].value("chatId").toString(), "c1");
    QCOMPARE(frames[1].value("chatId").toString(), "c2");
    QCOMPARE(frames[2].value("text").toString(), "первое");
    QCOMPARE(frames[4].value("text").toString(), "второе");
}

void TestChatClient::delivered_mark_goes_over_rest_only_while_closed()
{
    // The ids hold a slash, a question mark, dots and a space, so the REST path is tested for
    // escaping as well.
    school_->model().add_chat(SELF, "u-peer", {}, "a/b?c");
    chat_->mark_delivered("a/b?c", "../m 1");
    chat_->mark_delivered("", "m1");
    chat_->mark_delivered("c1", "");
    // Three calls, one mark: those with an empty chat or message id are dropped without a request.
    QTRY_COMPARE(school_->model().delivered_marks.size(), 1);
    QCOMPARE(school_->model().delivered_marks.first(), (std::pair<QString, QString>("a/b?c", "../m 1")));
    QCOMPARE(server_->requests().last().target, QByteArray("/chats/a%2Fb%3Fc/messages/..%2Fm%201/delivered"));
    QCOMPARE(server_->requests().last().json(), QJsonObject());

    QVERIFY(open_client());
    server_->clear_requests();
    // While the socket is open, no REST request may go out for the mark.
    chat_->mark_delivered("c1", "m1");
    // That nothing happens cannot be awaited, so a stray request gets 50 ms of real time to show
    // up.
    QTest::qWait(50);
    QVERIFY(server_->requests().isEmpty());
}

void TestChatClient::delivered_mark_failure_is_logged()
{
    // Points the REST call at an address that does not answer. The caller gets no outcome from
    // mark_delivered, so the log is the only trace of the failure.
    config_->save_overrides(FakeSchoolServer::closed_base_url(), QString());
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                warnings.append(text);
        });
    chat_->mark_delivered("c1", "m1");
    // The request fails later, in the event loop, so the handler stays in place until a warning
    // comes or the wait times out.
    const bool logged = QTest::qWaitFor([] { return !warnings.isEmpty(); });
    qInstallMessageHandler(previous);
    QVERIFY(logged);
    // Comparing the whole list checks that there is one warning and that it names neither the ids
    // nor the address.
    QCOMPARE(warnings, QStringList{"чат: не удалось отметить доставку сообщения"});
}

void TestChatClient::sign_out_clears_everything()
{
    chat_->subscribe("c1");
    QVERIFY(open_client());
    server_->chat().push_raw(R"({"op":"message","message":{"id":"m1"}})");
    QTRY_COMPARE(chat_->seen_count(), 1);
    // Gets past the throttle, which counts from time 0 for a new chat; otherwise no stamp would be
    // set and there would be nothing to clear.
    clock_->advance(ChatClient::TYPING_INTERVAL_MS);
    chat_->notify_typing("c1");
    QCOMPARE(chat_->typing_stamp_count(), 1);
    QSignalSpy lost(chat_.get(), &ChatClient::disconnected);

    chat_->on_logged_out();
    // The loss is announced during the call itself, and once, since the connection had been open.
    QCOMPARE(lost.size(), 1);
    // Whatever belonged to the old user has to go. A subscription left behind would be sent again
    // on the next connection, under another account.
    QVERIFY(chat_->subscriptions().isEmpty());
    QCOMPARE(chat_->seen_count(), 0);
    QCOMPARE(chat_->typing_stamp_count(), 0);
    QVERIFY(chat_->outbox().isEmpty());
    QVERIFY(!chat_->has_socket());
    QVERIFY(!chat_->is_connection_wanted());
    // The server hears of the close only through the event loop, so this has to wait, unlike the
    // checks above.
    QTRY_COMPARE(server_->chat().client_count(), 0);
    // Twice the longest reconnect wait, so a reconnect that was still scheduled would have fired
    // by now.
    clock_->advance(60000);
    QVERIFY(!chat_->has_socket());
}

QTEST_GUILESS_MAIN(TestChatClient)
#include "tst_chat_client.moc"
