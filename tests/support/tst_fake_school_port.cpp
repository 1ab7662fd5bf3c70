/*
 * Drives a running FakeSchoolServer from the client's side to show that one port tells a chat
 * upgrade from plain HTTP. Two data-driven tests feed request heads straight to the static parsers
 * of UpgradeSplittingServer; the others open loopback connections, with Qt's own clients or with a
 * raw socket where the exact bytes and their order matter. Answers are awaited with the QTRY
 * macros, which keep the event loop turning, and the results are then read from what the server
 * recorded.
 */
#include "fake_school_server.h"
#include "upgrade_splitting_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>

// HTTP and the chat WebSocket answer on the fake school server's one port.
class TestFakeSchoolPort : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void upgrade_heads_data();
    void upgrade_heads();
    void target_of_data();
    void target_of();

    void websocket_opens_on_the_http_port();
    void http_still_answers_beside_the_socket();
    void head_in_pieces_is_waited_for();
    void upgrade_elsewhere_is_not_the_chat();
    void client_gone_before_its_head_leaves_no_trace();
    void targets_are_recorded_as_sent_data();
    void targets_are_recorded_as_sent();

private:
    std::unique_ptr<FakeSchoolServer> server_;
};

// Qt Test runs this before each test function and again for each data row, so recorded requests
// and chat connections start from nothing. A failed check here skips the test it prepares.
void TestFakeSchoolPort::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
}

void TestFakeSchoolPort::cleanup()
{
    server_.reset();
}

// A head is an upgrade when the GET, both headers and the closing blank line are all there; the
// false rows lack at least one of them.
void TestFakeSchoolPort::upgrade_heads_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("upgrade");
    const QByteArray tail = "Host: h\r\nSec-WebSocket-Key: x\r\n\r\n";
    QTest::newRow("plain") << ("GET /chat/ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + tail) << true;
    // Names and values match without regard to case, and a header may hold a list: "keep-alive,
    // upgrade" is split at the comma and its second part, trimmed, is the match.
    QTest::newRow("case and lists")
        << ("GET /chat/ws HTTP/1.1\r\nupgrade: WebSocket\r\nconnection: keep-alive, upgrade\r\n" + tail) << true;
    QTest::newRow("no connection header") << ("GET /chat/ws HTTP/1.1\r\nUpgrade: websocket\r\n" + tail) << false;
    QTest::newRow("other protocol") << ("GET /chat/ws HTTP/1.1\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n" + tail)
                                    << false;
    QTest::newRow("post") << ("POST /chat/ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + tail)
                          << false;
    // The one row without the tail: its headers are right, but no blank line ends them, so the
    // answer is still no.
    QTest::newRow("unfinished head") << QByteArray(
                                            "GET /chat/ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n")
                                     << false;
    QTest::newRow("plain GET") << ("GET /health HTTP/1.1\r\n" + tail) << false;
}

void TestFakeSchoolPort::upgrade_heads()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, upgrade);
    QCOMPARE(UpgradeSplittingServer::is_websocket_upgrade(head), upgrade);
}

void TestFakeSchoolPort::target_of_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("with query") << QByteArray("GET /chat/ws?token=a%20b HTTP/1.1\r\n\r\n")
                                << QByteArray("/chat/ws?token=a%20b");
    QTest::newRow("no version") << QByteArray("GET /chat/ws\r\n\r\n") << QByteArray();
    // Two spaces split the line into four parts, "GET", "", "/chat/ws" and "HTTP/1.1", and
    // target_of accepts exactly three.
    QTest::newRow("extra spaces") << QByteArray("GET  /chat/ws HTTP/1.1\r\n\r\n") << QByteArray();
    QTest::newRow("no line end") << QByteArray("GET /chat/ws HTTP/1.1") << QByteArray();
}

void TestFakeSchoolPort::target_of()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, target);
    QCOMPARE(UpgradeSplittingServer::target_of(head), target);
}

void TestFakeSchoolPort::websocket_opens_on_the_http_port()
{
    QCOMPARE(server_->ws_url(), server_->base_url().replace("http:", "ws:") + "/chat/ws");
    QWebSocket socket;
    QSignalSpy received(&socket, &QWebSocket::textMessageReceived);
    socket.open(QUrl(server_->ws_url() + "?token=t%2B1"));
    QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
    // The client's state and the server's count need not change in the same turn of the event
    // loop, so the count is awaited as well.
    QTRY_COMPARE(server_->chat().client_count(), 1);
    // The escaped plus must come through as %2B; FullyEncoded keeps QUrl from decoding what is
    // compared.
    QCOMPARE(server_->chat().connection_urls().value(0).query(QUrl::FullyEncoded), QStringLiteral("token=t%2B1"));

    socket.sendTextMessage(R"({"op":"ping"})");
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().at(0).toString(), QStringLiteral(R"({"op":"pong"})"));
    server_->chat().push(QJsonObject{{"op", "typing"}, {"chatId", "c1"}});
    QTRY_COMPARE(received.size(), 2);
    QVERIFY(server_->requests().isEmpty()); // the upgrade is the chat's, not an HTTP request

    server_->chat().drop_all();
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
}

void TestFakeSchoolPort::http_still_answers_beside_the_socket()
{
    QWebSocket socket;
    socket.open(QUrl(server_->ws_url()));
    QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);

    QNetworkAccessManager network;
    for (int i = 0; i < 2; ++i) { // the second one rides the kept-alive connection
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server_->base_url() + "/health"))));
        // get() returns at once and the reply fills in while QTRY_VERIFY runs the event loop.
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray(R"({"status":"ok"})"));
    }
    QCOMPARE(server_->requests_to("/health").size(), 2);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

// The cuts fall inside the method, between headers and inside the closing blank line. "GE" is
// still a possible start of "GET ", so _inspect goes on waiting; it only peeks, so the WebSocket
// side later reads the whole head from its first byte.
void TestFakeSchoolPort::head_in_pieces_is_waited_for()
{
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server_->port());
    QVERIFY(raw.waitForConnected(5000));
    const QList<QByteArray> pieces{"GE", "T /chat/ws?token=abc HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n",
                                   "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n",
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r", "\n"};
    QByteArray answer;
    for (const QByteArray &piece : pieces) {
        raw.write(piece);
        QVERIFY(raw.waitForBytesWritten(5000));
        // Gives the server a turn on this piece before the next is written, or the pieces could
        // reach it as one.
        QCoreApplication::processEvents();
        answer += raw.readAll();
        QVERIFY(answer.isEmpty()); // nothing is answered before the head is whole
    }
    // The answer may also come in parts, and readAll empties the buffer, so each retry adds to
    // what was read before.
    QTRY_VERIFY((answer += raw.readAll()).contains("\r\n\r\n"));
    QVERIFY(answer.startsWith("HTTP/1.1 101"));
    QVERIFY(answer.contains("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=")); // the key's accept value
    QTRY_COMPARE(server_->chat().client_count(), 1);
}

void TestFakeSchoolPort::upgrade_elsewhere_is_not_the_chat()
{
    QWebSocket socket;
    socket.open(QUrl(server_->base_url().replace("http:", "ws:") + "/other"));
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(server_->chat().client_count(), 0);
    // A count of zero alone would also fit a client that was accepted and then dropped.
    QVERIFY(server_->chat().connection_urls().isEmpty());
}

void TestFakeSchoolPort::client_gone_before_its_head_leaves_no_trace()
{
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server_->port());
    QVERIFY(raw.waitForConnected(5000));
    // Stops in the middle of a header name, so the connection is still held back and belongs to
    // neither side when abort() cuts it.
    raw.write("GET /chat/ws HTTP/1.1\r\nUpgr");
    QVERIFY(raw.waitForBytesWritten(5000));
    raw.abort();

    // The port serves on as before, and only the whole connection reached the chat.
    QWebSocket socket;
    socket.open(QUrl(server_->ws_url()));
    QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(server_->chat().client_count(), 1);
    QCOMPARE(server_->chat().connection_urls().size(), 1);
    QVERIFY(server_->requests().isEmpty());
}

void TestFakeSchoolPort::targets_are_recorded_as_sent_data()
{
    QTest::addColumn<QByteArray>("target");
    // A hex escape takes in all the hex digits that follow it, so a letter from a to f or a digit
    // may not be put straight after one; here a slash or another escape ends it.
    QTest::newRow("raw UTF-8 in the path") << QByteArray("/files/\xd1\x87\xd0\xb0\xd1\x82/caf\xc3\xa9");
    QTest::newRow("lower-case hex") << QByteArray("/chats/%2e/messages/%c3%a9");
    QTest::newRow("encoded dot segment") << QByteArray("/chats/%2E%2E/messages");
    QTest::newRow("query as written") << QByteArray("/n?q=%c3%a9&x=a+b&y=%7e&z=%2E%2E/..");
}

// Qt's parsed address would decode, re-encode and resolve these; the recording must not, or
// a test could never see what the client put on the wire. A request with a body goes first on
// the same connection, and the second one arrives in pieces.
void TestFakeSchoolPort::targets_are_recorded_as_sent()
{
    QFETCH(QByteArray, target);
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server_->port());
    QVERIFY(raw.waitForConnected(5000));
    // The body is exactly the 24 bytes announced and looks like the start of a request. Were it
    // not skipped as a body, it would run into the next request line, which then splits into five
    // parts and leaves target_of with an empty target.
    raw.write("POST /first HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 24\r\n\r\n"
              "GET /not-a-request HTTP/");
    QTRY_COMPARE(server_->requests().size(), 1);
    QByteArray answer;
    QTRY_VERIFY((answer += raw.readAll()).contains("\r\n\r\n"));
    QVERIFY(answer.startsWith("HTTP/1.1 404"));

    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // For the row that starts with /n the pieces are "GET /n?", "q=%c3%a9&" and the rest, so the
    // target itself is cut and has to be put together again.
    for (const QByteArray &piece : {request.left(7), request.mid(7, 9), request.mid(16)}) {
        raw.write(piece);
        QVERIFY(raw.waitForBytesWritten(5000));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(server_->requests().size(), 2);
    QCOMPARE(server_->requests().at(0).target, QByteArray("/first"));
    QCOMPARE(server_->requests().at(1).target, target);
}

// Q_OBJECT is used in a source file here, so the moc output has to be included after the class.
QTEST_MAIN(TestFakeSchoolPort)
#include "tst_fake_school_port.moc"
