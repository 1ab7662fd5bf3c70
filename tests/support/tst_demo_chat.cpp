/*
 * Runs two real client stacks, a student's and a teacher's, against the demo school served inside
 * the test, and checks what each side sees over REST and over the chat socket. Requests are
 * awaited one by one, while socket events are gathered by signal spies and waited for with
 * QTRY_COMPARE. Every test starts from the same seeded chats, so the exact counts below rest on
 * the demo data. A test that needs live events must bring its devices online first, as signing in
 * alone opens no socket.
 */
#include "demo_school.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "services/api_client.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

// One signed-in app as the demo run has it: its own data folder, Config pointed at the demo
// server, and the chat client that reaches the chat through Config's address alone.
struct Device {
    // The order of the members matters: each is built from those above it and destroyed before
    // them, so the spies go first and the folder last.
    TempDataFolder dir;
    FakeSystemServices system;
    Config config;
    MemoryTokenHolder holder;
    ApiClient api;
    ChatClient chat;
    QSignalSpy messages;
    QSignalSpy acks;
    QSignalSpy reads;
    QSignalSpy delivered;
    QSignalSpy errors;
    QSignalSpy presence;

    Device(const QString &base, Clock &clock)
        : config(dir.folder(), system),
          api(config, clock, &holder),
          chat(config, clock, api, &holder),
          messages(&chat, &ChatClient::message_received),
          acks(&chat, &ChatClient::ack_received),
          reads(&chat, &ChatClient::read_received),
          delivered(&chat, &ChatClient::delivered_received),
          errors(&chat, &ChatClient::chat_error),
          presence(&chat, &ChatClient::presence_changed)
    {
        // No chat address of its own is stored, so these tests also cover how Config finds one
        // from the base address.
        config.save_overrides(base, QString());
        holder.attach(&api);
    }

    // The demo accounts use their login as the password. The holder gets the tokens even when the
    // login failed, and the result then tells the caller so.
    bool sign_in(const QString &login)
    {
        const ApiOutcome outcome =
            QCoro::waitFor(api.post_json("/auth/login", QJsonObject{{"login", login}, {"password", login}}));
        const QString token = outcome.data.toObject().value("accessToken").toString();
        holder.sign_in(token, outcome.data.toObject().value("refreshToken").toString());
        return outcome.ok && !token.isEmpty();
    }

    // A failed request ends as an empty array, which shows up in the callers as a wrong size or an
    // empty chat id.
    QJsonArray chats() { return QCoro::waitFor(api.get_json("/chats")).data.toObject().value("chats").toArray(); }
};

// Gives an empty object when there is no chat with this peer, so chat_with gives an empty id in
// that case.
QJsonObject chat_record(const QJsonArray &chats, const QString &peer_id)
{
    for (const QJsonValue &chat : chats) {
        if (chat.toObject().value("peer").toObject().value("id").toString() == peer_id)
            return chat.toObject();
    }
    return {};
}

QString chat_with(const QJsonArray &chats, const QString &peer_id)
{
    return chat_record(chats, peer_id).value("id").toString();
}

} // namespace

// The demo server's chat: its users write to each other over the server's one port.
class TestDemoChat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so messages or
    // read marks left by one never reach the next.
    void init();
    void cleanup();

    void each_user_sees_their_own_chats();
    void student_and_teacher_exchange_messages();
    void read_marks_reach_the_sender_and_clear_the_count();
    void foreign_chat_is_closed_to_a_user();
    void bad_frames_get_an_error_reply_data();
    void bad_frames_get_an_error_reply();
    void socket_without_a_valid_token_is_closed();

private:
    bool online(Device &device);

    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> demo_;
    std::unique_ptr<Device> student_;
    std::unique_ptr<Device> teacher_;
};

void TestDemoChat::init()
{
    // The clock and the running server come before the devices, which keep a reference to the
    // clock and take the server's address.
    clock_ = std::make_unique<TestClock>();
    server_ = std::make_unique<FakeSchoolServer>();
    demo_ = std::make_unique<DemoSchool>(*server_);
    QVERIFY(server_->start());
    student_ = std::make_unique<Device>(server_->base_url(), *clock_);
    teacher_ = std::make_unique<Device>(server_->base_url(), *clock_);
    QVERIFY(student_->sign_in("student"));
    QVERIFY(teacher_->sign_in("teacher"));
}

void TestDemoChat::cleanup()
{
    // Taken down in the reverse direction: the clients before the server they talk to, the demo
    // school before the server it was built on, and the clock at the end.
    student_.reset();
    teacher_.reset();
    demo_.reset();
    server_.reset();
    clock_.reset();
}

bool TestDemoChat::online(Device &device)
{
    device.chat.connect_ws();
    // The connection is made in real time through the event loop, not on the test clock. When it
    // does not come up within Qt's default wait this gives false, hence the QVERIFY around each
    // call.
    return QTest::qWaitFor([&device] { return device.chat.is_connected_ws(); });
}

void TestDemoChat::each_user_sees_their_own_chats()
{
    const QJsonArray mine = student_->chats();
    QCOMPARE(mine.size(), 2);
    const QJsonObject with_teacher = chat_record(mine, "u-teacher");
    QCOMPARE(with_teacher.value("peer").toObject().value("fullName").toString(), QStringLiteral("Сергей Волков"));
    QCOMPARE(with_teacher.value("peer").toObject().value("teacherKind").toString(), QStringLiteral("instructor"));
    QCOMPARE(with_teacher.value("unreadCount").toInt(), 2);
    QCOMPARE(with_teacher.value("lastMessage").toObject().value("text").toString(),
             QStringLiteral("Не забудьте медицинскую справку."));
    QVERIFY(with_teacher.value("lastMessage").toObject().value("createdAt").toString().endsWith('Z'));

    const QJsonArray teachers = teacher_->chats();
    QCOMPARE(teachers.size(), 2);
    // Both sides must see one and the same chat, not a copy for each user.
    QCOMPARE(chat_with(teachers, "u-student"), with_teacher.value("id").toString());
    QVERIFY(!chat_with(teachers, "u-admin").isEmpty());

    // The peers list names everyone else, with the chat already held where there is one.
    const QJsonArray peers =
        QCoro::waitFor(student_->api.get_json("/chats/peers")).data.toObject().value("peers").toArray();
    QCOMPARE(peers.size(), 4);
    for (const QJsonValue &peer : peers) {
        const QString id = peer.toObject().value("id").toString();
        QVERIFY(id != QLatin1String("u-student"));
        // For a peer without a chat both sides of this comparison are empty, so it checks the
        // missing ids as well as the present ones.
        QCOMPARE(peer.toObject().value("chatId").toString(), chat_with(mine, id));
    }
}

void TestDemoChat::student_and_teacher_exchange_messages()
{
    const QString chat_id = chat_with(student_->chats(), "u-teacher");
    // The student connects first, so that the teacher's arrival is an event the student can
    // receive.
    QVERIFY(online(*student_));
    QVERIFY(online(*teacher_));
    QCOMPARE(server_->chat().client_count(), 2);
    student_->chat.subscribe(chat_id);
    // The teacher's arrival, then the answer to subscribing: the teacher is here.
    QTRY_COMPARE(student_->presence.size(), 2);
    // Both events look alike: the chat, the teacher, true for present, and an empty last value,
    // which is filled only once the teacher has left.
    for (const QList<QVariant> &event : std::as_const(student_->presence))
        QCOMPARE(event, (QVariantList{chat_id, "u-teacher", true, QString()}));

    // The id returned here is the client's own; the acknowledgement repeats it and brings the
    // server's message along, which is how the two are matched.
    const QString client_id = student_->chat.send_message(chat_id, "Можно перенести на 11:00?");
    QTRY_COMPARE(teacher_->messages.size(), 1);
    QCOMPARE(teacher_->messages.first().at(0).toString(), chat_id);
    const QJsonObject received = teacher_->messages.first().at(1).toJsonObject();
    QCOMPARE(received.value("senderId").toString(), QStringLiteral("u-student"));
    QCOMPARE(received.value("senderName").toString(), QStringLiteral("Иван Петров"));
    QCOMPARE(received.value("text").toString(), QStringLiteral("Можно перенести на 11:00?"));
    QTRY_COMPARE(student_->acks.size(), 1);
    QCOMPARE(student_->acks.first().at(0).toString(), client_id);
    // The sender learns the same message id that the receiver was given.
    QCOMPARE(student_->acks.first().at(1).toJsonObject().value("id"), received.value("id"));
    QTRY_COMPARE(student_->delivered.size(), 1);
    QCOMPARE(student_->delivered.first().at(2).toString(), QStringLiteral("u-teacher"));
    QCOMPARE(student_->messages.size(), 0); // no echo of one's own message

    // The answer, as a reply, over REST; the history keeps both.
    const ApiOutcome answer = QCoro::waitFor(
        teacher_->api.post_json("/chats/" + chat_id + "/messages",
                                QJsonObject{{"text", "Да, договорились."}, {"replyToId", received.value("id")}}));
    QVERIFY(answer.ok);
    QTRY_COMPARE(student_->messages.size(), 1);
    const QJsonObject reply = student_->messages.first().at(1).toJsonObject();
    QCOMPARE(reply.value("replyTo").toObject().value("text").toString(), QStringLiteral("Можно перенести на 11:00?"));
    // The chat already holds older messages, so a limit of two shows that the newest are kept and
    // that they come oldest first.
    const QJsonArray history = QCoro::waitFor(student_->api.get_json("/chats/" + chat_id + "/messages", {{"limit", 2}}))
                                   .data.toObject()
                                   .value("messages")
                                   .toArray();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.at(0).toObject().value("id"), received.value("id"));
    QCOMPARE(history.at(1).toObject().value("text").toString(), QStringLiteral("Да, договорились."));
    QCOMPARE(history.at(0).toObject().value("deliveredTo").toArray(), QJsonArray{"u-teacher"});

    // Leaving is seen by the other side.
    teacher_->chat.disconnect_ws();
    // The count goes from two to three: one event for the departure, with false and a last value
    // that is no longer empty.
    QTRY_COMPARE(student_->presence.size(), 3);
    QCOMPARE(student_->presence.last().at(1).toString(), QStringLiteral("u-teacher"));
    QCOMPARE(student_->presence.last().at(2).toBool(), false);
    QVERIFY(!student_->presence.last().at(3).toString().isEmpty());
}

void TestDemoChat::read_marks_reach_the_sender_and_clear_the_count()
{
    const QString chat_id = chat_with(student_->chats(), "u-teacher");
    const QJsonArray history = QCoro::waitFor(student_->api.get_json("/chats/" + chat_id + "/messages"))
                                   .data.toObject()
                                   .value("messages")
                                   .toArray();
    // History runs from oldest to newest, so the last entry is the newest message.
    const QString newest = history.last().toObject().value("id").toString();
    QVERIFY(online(*student_));
    QVERIFY(online(*teacher_));
    // Marking the newest message covers those before it too: the student's count falls from 2 to 0
    // with this single call.
    student_->chat.mark_read(chat_id, newest);
    QTRY_COMPARE(teacher_->reads.size(), 1);
    QCOMPARE(teacher_->reads.first(), (QVariantList{chat_id, newest, "u-student"}));
    // The reader's own device gets no read event, only the other side does.
    QCOMPARE(student_->reads.size(), 0);
    QCOMPARE(chat_record(student_->chats(), "u-teacher").value("unreadCount").toInt(), 0);
    QCOMPARE(chat_record(teacher_->chats(), "u-student").value("unreadCount").toInt(), 1); // the student's line
}

void TestDemoChat::foreign_chat_is_closed_to_a_user()
{
    // The chat between the teacher and the administrator exists, but the student is not part of
    // it.
    const QString foreign = chat_with(teacher_->chats(), "u-admin");
    QVERIFY(!foreign.isEmpty());
    const ApiOutcome history = QCoro::waitFor(student_->api.get_json("/chats/" + foreign + "/messages"));
    // Over REST a foreign chat is answered with 404, while the socket below tells a foreign chat
    // from an unknown one by its error code.
    QCOMPARE(history.status, 404);
    const ApiOutcome written =
        QCoro::waitFor(student_->api.post_json("/chats/" + foreign + "/messages", QJsonObject{{"text", "Привет"}}));
    QCOMPARE(written.status, 404);

    QVERIFY(online(*student_));
    QVERIFY(online(*teacher_));
    student_->chat.send_message(foreign, "Привет");
    student_->chat.send_message("chat-404", "Привет");
    // The errors arrive in the order of the two sends, which the checks by index rely on.
    QTRY_COMPARE(student_->errors.size(), 2);
    QCOMPARE(student_->errors.at(0).at(0).toString(), QStringLiteral("CHAT_FORBIDDEN"));
    QCOMPARE(student_->errors.at(1).at(0).toString(), QStringLiteral("CHAT_NOT_FOUND"));
    QCOMPARE(student_->acks.size(), 0);
    // The teacher still finds the two seeded messages, so neither the REST attempt nor the socket
    // attempt was stored.
    const ApiOutcome untouched = QCoro::waitFor(teacher_->api.get_json("/chats/" + foreign + "/messages"));
    QCOMPARE(untouched.data.toObject().value("messages").toArray().size(), 2);
}

void TestDemoChat::bad_frames_get_an_error_reply_data()
{
    // clang-format off
    QTest::addColumn<QString>("frame");
    // Each row pairs a raw frame with the error code expected for it. Frames that cannot be parsed
    // or have no known op are bad frames; those with a known op fail later, on their content.
    QTest::addColumn<QString>("code");
    QTest::newRow("not json") << "{oops" << "BAD_FRAME";
    QTest::newRow("no op") << R"({"chatId":"chat-1"})" << "BAD_FRAME";
    QTest::newRow("unknown op") << R"({"op":"shout","chatId":"chat-1"})" << "BAD_FRAME";
    // A text of blanks counts as empty.
    QTest::newRow("empty send") << R"({"op":"send","chatId":"chat-1","text":"  "})" << "VALIDATION_ERROR";
    QTest::newRow("no chat") << R"({"op":"typing"})" << "CHAT_NOT_FOUND";
    // clang-format on
}

void TestDemoChat::bad_frames_get_an_error_reply()
{
    QFETCH(QString, frame);
    QFETCH(QString, code);
    // The student's regular client is connected too, since the last check is about what it does
    // not hear.
    QVERIFY(online(*student_));
    QWebSocket raw;
    // The spy is in place before the socket opens. As exactly one message is expected, a greeting
    // sent on connecting would fail the test as well.
    QSignalSpy replies(&raw, &QWebSocket::textMessageReceived);
    // A bare socket with the student's valid token sends the row's text exactly as it is written.
    raw.open(QUrl(ChatClient::ws_address(student_->config.ws_url(), student_->holder.access_token())));
    QTRY_COMPARE(raw.state(), QAbstractSocket::ConnectedState);
    raw.sendTextMessage(frame);
    QTRY_COMPARE(replies.size(), 1);
    const QJsonObject reply = QJsonDocument::fromJson(replies.first().at(0).toString().toUtf8()).object();
    QCOMPARE(reply.value("op").toString(), QStringLiteral("error"));
    QCOMPARE(reply.value("code").toString(), code);
    QVERIFY(!reply.value("message").toString().isEmpty());
    QCOMPARE(student_->errors.size(), 0); // the user's other socket hears nothing of it
}

void TestDemoChat::socket_without_a_valid_token_is_closed()
{
    QWebSocket raw;
    raw.open(QUrl(ChatClient::ws_address(student_->config.ws_url(), "forged")));
    QTRY_COMPARE(raw.state(), QAbstractSocket::UnconnectedState);
    // The close code shows that the server turned the socket away on purpose, which a connection
    // that merely failed would not.
    QCOMPARE(raw.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // Neither device has gone online in this test, so a count of zero means that the refused
    // socket was not kept as a client.
    QCOMPARE(server_->chat().client_count(), 0);
}

// Supplies main() with a GUI or core application as the linked Qt modules require. The moc output
// is included after it because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_MAIN(TestDemoChat)
#include "tst_demo_chat.moc"
