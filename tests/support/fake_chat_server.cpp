/*
 * Accepts chat WebSockets on loopback, logs what arrives and answers either automatically or
 * through a handler the test installs. Sockets from the server's own port and TCP sockets handed
 * to take_upgrade both surface as newConnection, so _adopt is the one place that admits or refuses
 * them. An admitted socket sits in clients_ until it disconnects, and its text goes to _on_text,
 * which records the frame before choosing how to answer. The push and drop calls walk the same
 * list.
 */
#include "fake_chat_server.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>

namespace {

QString compact(const QJsonObject &frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

} // namespace

FakeChatServer::FakeChatServer(QObject *parent)
    : QObject(parent), server_(QStringLiteral("fake-chat"), QWebSocketServer::NonSecureMode)
{
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
        while (server_.hasPendingConnections())
            _adopt(std::unique_ptr<QWebSocket>(server_.nextPendingConnection()));
    });
}

FakeChatServer::~FakeChatServer()
{
    // The handlers are cut off first because abort can emit disconnected at once; that handler
    // would remove entries from clients_ during this loop and emit client_left from an object
    // being destroyed.
    for (const QPointer<QWebSocket> &client : std::as_const(clients_)) {
        if (client) {
            client->disconnect(this);
            client->abort();
            delete client.data();
        }
    }
}

bool FakeChatServer::start(quint16 port)
{
    // Port 0 lets the system pick a free port, so ws_url has the real number only after this
    // succeeds.
    return server_.listen(QHostAddress::LocalHost, port);
}

QString FakeChatServer::ws_url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(server_.serverPort()) + QLatin1String(PATH);
}

void FakeChatServer::take_upgrade(QTcpSocket *socket)
{
    server_.handleConnection(socket);
}

void FakeChatServer::_adopt(std::unique_ptr<QWebSocket> owned)
{
    QWebSocket *socket = owned.release();
    socket->setParent(this);
    // Recorded before the admission check, so connection_urls also lists the addresses of refused
    // clients.
    urls_.append(socket->requestUrl());
    // refuse_ is tested first, so admit_ is not asked while everything is refused. A refused
    // socket never enters clients_ and causes neither client_joined nor client_left.
    if (refuse_ || (admit_ && !admit_(socket->requestUrl()))) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("refused"));
        socket->deleteLater();
        return;
    }
    clients_.append(socket);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { _on_text(socket, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // Removed before the signal, so a client_left handler that calls clients() no longer finds
        // this socket. Deletion is deferred because the socket is still emitting disconnected.
        clients_.removeAll(socket);
        emit client_left(socket);
        socket->deleteLater();
    });
    emit client_joined(socket);
}

void FakeChatServer::_on_text(QWebSocket *socket, const QString &text)
{
    // Text that is not a JSON object becomes an empty frame. It is still recorded, and ops shows
    // it as an empty string.
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    frames_.append(frame);
    // An installed handler gets every frame whatever auto_reply_ says, and none of the replies
    // below are sent.
    if (frame_handler_) {
        frame_handler_(socket, frame);
        return;
    }
    if (!auto_reply_)
        return;
    const QString op = frame.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("ping")) {
        socket->sendTextMessage(QStringLiteral("{\"op\":\"pong\"}"));
    } else if (op == QLatin1String("send")) {
        // Ids run m-1, m-2 and so on across all clients. The ack and the echo carry this same
        // object, so a client can match the two by id.
        const QJsonObject message{
            {QStringLiteral("id"), QStringLiteral("m-%1").arg(next_id_++)},
            {QStringLiteral("chatId"), frame.value(QStringLiteral("chatId"))},
            {QStringLiteral("senderId"), user_id_},
            {QStringLiteral("text"), frame.value(QStringLiteral("text"))},
            {QStringLiteral("createdAt"),
             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z')}};
        const QJsonObject ack{{QStringLiteral("op"), QStringLiteral("ack")},
                              {QStringLiteral("clientId"), frame.value(QStringLiteral("clientId"))},
                              {QStringLiteral("message"), message}};
        // The ack goes out before the echo, so the sender learns the id belonging to its clientId
        // before the same message comes back.
        socket->sendTextMessage(compact(ack));
        if (echo_to_sender_) {
            const QJsonObject echo{{QStringLiteral("op"), QStringLiteral("message")},
                                   {QStringLiteral("chatId"), frame.value(QStringLiteral("chatId"))},
                                   {QStringLiteral("message"), message}};
            socket->sendTextMessage(compact(echo));
        }
    }
}

void FakeChatServer::send_to(QWebSocket *socket, const QJsonObject &frame)
{
    socket->sendTextMessage(compact(frame));
}

QList<QWebSocket *> FakeChatServer::clients() const
{
    QList<QWebSocket *> out;
    for (const QPointer<QWebSocket> &client : clients_) {
        if (client)
            out.append(client.data());
    }
    return out;
}

void FakeChatServer::push(const QJsonObject &frame)
{
    push_raw(compact(frame));
}

void FakeChatServer::push_raw(const QString &text)
{
    for (const QPointer<QWebSocket> &client : std::as_const(clients_)) {
        if (client)
            client->sendTextMessage(text);
    }
}

void FakeChatServer::push_binary(const QByteArray &bytes)
{
    for (const QPointer<QWebSocket> &client : std::as_const(clients_)) {
        if (client)
            client->sendBinaryMessage(bytes);
    }
}

void FakeChatServer::drop_all(QWebSocketProtocol::CloseCode code)
{
    const auto clients = clients_;
    for (const QPointer<QWebSocket> &client : clients) {
        if (client)
            client->close(code, QStringLiteral("closed by the test"));
    }
}

void FakeChatServer::abort_all()
{
    // Iterates over a copy because abort can run the disconnected handler straight away, and that
    // handler edits clients_.
    const auto clients = clients_;
    for (const QPointer<QWebSocket> &client : clients) {
        if (client)
            client->abort();
    }
}

int FakeChatServer::client_count() const
{
    return int(clients().size());
}

QList<QJsonObject> FakeChatServer::frames_of(const QString &op) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &frame : frames_) {
        if (frame.value(QStringLiteral("op")).toString() == op)
            out.append(frame);
    }
    return out;
}

QStringList FakeChatServer::ops() const
{
    QStringList out;
    for (const QJsonObject &frame : frames_)
        out.append(frame.value(QStringLiteral("op")).toString());
    return out;
}
