/*
 * Runs the chat client against a fake school server and checks how the sign-in state drives its
 * socket. init() stores the server's address in the app's settings folder and only then starts the
 * app, so that Session and ChatClient both talk to the fake. Both tests enter through sign_in()
 * and then look from two sides: at the client's own state and at the connections the server has
 * recorded.
 */
#include "demo_school.h"
#include "fake_chat_server.h"
#include "fake_school_server.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "services/session.h"
#include "test_app.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// The chat client as the app wires it: Session's sign-in opens it with the fresh token, and
// every way out of the signed-in state closes it, and a sign-out also forgets the user's chats.
class TestChatSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sign_in_connects_with_the_session_token();
    void leaving_the_signed_in_state_closes_the_chat_data();
    void leaving_the_signed_in_state_closes_the_chat();

private:
    bool sign_in();
    Session &session() { return app_->services->session(); }
    ChatClient &chat() { return app_->services->chat(); }

    // demo_ is built on *server_, and the app talks to that server, so the order of creation is
    // server, demo, app.
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> demo_;
    std::unique_ptr<TestApp> app_;
};

void TestChatSession::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    demo_ = std::make_unique<DemoSchool>(*server_);
    app_ = std::make_unique<TestApp>();
    // An empty second argument leaves the WebSocket address to be derived from the base address,
    // so the chat goes to the fake server too.
    Config(app_->dir.folder(), app_->system).save_overrides(server_->base_url(), QString());
    app_->start();
}

void TestChatSession::cleanup()
{
    // The app goes first, while the server it is connected to still exists; the server goes last
    // because demo_ was built on it.
    app_.reset();
    demo_.reset();
    server_.reset();
}

bool TestChatSession::sign_in()
{
    const LoginResult result = QCoro::waitFor(session().login_with_password("student", "student"));
    // A successful login does not yet mean an open socket, so the event loop runs until the chat
    // reports a connection. A failed login returns false at once, without that wait.
    return result.ok && QTest::qWaitFor([this] { return chat().is_connected_ws(); });
}

void TestChatSession::sign_in_connects_with_the_session_token()
{
    QVERIFY(!chat().is_connection_wanted());
    QVERIFY(sign_in());
    QCOMPARE(server_->chat().connection_urls().size(), 1);
    const QUrl url = server_->chat().connection_urls().first();
    QVERIFY(!session().token().isEmpty());
    // The token may be percent-encoded inside the URL, so it is fully decoded before the
    // comparison.
    QCOMPARE(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded), session().token());
}

void TestChatSession::leaving_the_signed_in_state_closes_the_chat_data()
{
    QTest::addColumn<QString>("way");
    // Only a sign-out announces logged_out, which makes the client forget the user's chats;
    // guest entry disconnects and keeps them.
    QTest::addColumn<bool>("forgets");
    QTest::newRow("sign-out") << "logout" << true;
    QTest::newRow("forced sign-out") << "forced" << true;
    QTest::newRow("guest entry") << "guest" << false;
}

void TestChatSession::leaving_the_signed_in_state_closes_the_chat()
{
    QFETCH(QString, way);
    QFETCH(bool, forgets);
    QVERIFY(sign_in());
    // Gives the client one of each thing it may have to forget: a subscription, a seen message id
    // and a typing stamp.
    chat().subscribe("c-any");
    server_->chat().push(QJsonObject{{"op", "message"}, {"chatId", "c-any"}, {"message", QJsonObject{{"id", "m-1"}}}});
    QTRY_COMPARE(chat().seen_count(), 1);
    app_->clock.advance(ChatClient::TYPING_INTERVAL_MS);
    chat().notify_typing("c-any");
    // Created after the sign-in, so it counts only the disconnect caused by leaving.
    QSignalSpy lost(&chat(), &ChatClient::disconnected);

    if (way == "logout")
        QCoro::waitFor(session().logout());
    else if (way == "forced")
        session().force_logout();
    else
        session().login_as_guest();

    QVERIFY(!session().is_logged_in());
    // Checked without a retry: the client must have announced the disconnect, exactly once, by the
    // time the call that leaves the signed-in state is over.
    QCOMPARE(lost.size(), 1);
    QVERIFY(!chat().is_connection_wanted());
    QVERIFY(!chat().has_socket());
    // The outbox is emptied in all three cases, unlike the subscriptions, seen ids and typing
    // stamps, which guest entry keeps.
    QVERIFY(chat().outbox().isEmpty());
    QCOMPARE(chat().subscriptions().isEmpty(), forgets);
    QCOMPARE(chat().seen_count(), forgets ? 0 : 1);
    QCOMPARE(chat().typing_stamp_count(), forgets ? 0 : 1);
    // The server learns of the closed socket through the event loop, hence the retrying
    // comparison.
    QTRY_COMPARE(server_->chat().client_count(), 0);
    // Nothing comes back by itself after the user has gone.
    app_->clock.advance(2 * ChatClient::RECONNECT_MAX_MS);
    // Advancing the app's clock takes no real time; this short real wait lets the event loop carry
    // out a reconnect if one had been started. The single recorded URL is then still that of the
    // sign-in.
    QTest::qWait(50);
    QVERIFY(!chat().has_socket());
    QCOMPARE(server_->chat().connection_urls().size(), 1);
}

QTEST_GUILESS_MAIN(TestChatSession)
#include "tst_chat_session.moc"
