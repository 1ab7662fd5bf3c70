#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>

class QTcpSocket;

// The school server's chat WebSocket for tests, on 127.0.0.1. It takes connections on a port of
// its own or handed over by the fake school server at its "/chat/ws" address, records every frame
// it receives and every address it was reached at, and can refuse, drop and echo.
class FakeChatServer : public QObject {
    Q_OBJECT
public:
    explicit FakeChatServer(QObject *parent = nullptr);
    ~FakeChatServer() override;

    // The path at which the school server hands its upgrades over.
    static constexpr const char *PATH = "/chat/ws";

    bool start(quint16 port = 0);
    // The chat's own port; the school server's address for it is FakeSchoolServer::ws_url().
    QString ws_url() const;
    // A connection whose unread buffer starts with a WebSocket upgrade request: the handshake
    // is answered here and the socket then joins like any other.
    void take_upgrade(QTcpSocket *socket);

    // New connections are closed at once with a policy-violation code.
    void set_refuse(bool refuse) { refuse_ = refuse; }
    // "send" gets an "ack" (and, with echo_to_sender, the same message back as "message");
    // "ping" gets "pong".
    void set_auto_reply(bool on) { auto_reply_ = on; }
    void set_echo_to_sender(bool on) { echo_to_sender_ = on; }
    // Decides by the address a client came to whether it may stay; a refused one is closed with
    // a policy-violation code, as with set_refuse.
    void set_admission(std::function<bool(const QUrl &)> admit) { admit_ = std::move(admit); }
    // Takes over every frame that arrives, in place of the automatic replies; for a server with
    // a school's worth of users behind it.
    void set_frame_handler(std::function<void(QWebSocket *from, const QJsonObject &frame)> handler)
    {
        frame_handler_ = std::move(handler);
    }
    // Sends one frame to one client.
    void send_to(QWebSocket *socket, const QJsonObject &frame);
    // The clients connected now.
    QList<QWebSocket *> clients() const;
    void set_user_id(const QString &id) { user_id_ = id; }

    void push(const QJsonObject &frame);
    void push_raw(const QString &text);
    void push_binary(const QByteArray &bytes);
    // Closes every connection with the given close code.
    void drop_all(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeGoingAway);
    // Cuts every connection without a closing handshake.
    void abort_all();

    int client_count() const;
    const QList<QJsonObject> &frames() const { return frames_; }
    QList<QJsonObject> frames_of(const QString &op) const;
    QStringList ops() const;
    void clear_frames() { frames_.clear(); }
    const QList<QUrl> &connection_urls() const { return urls_; }

signals:
    // `client_left` comes just before the client is freed.
    void client_joined(QWebSocket *socket);
    void client_left(QWebSocket *socket);

private:
    void _adopt(std::unique_ptr<QWebSocket> socket);
    void _on_text(QWebSocket *socket, const QString &text);

    QWebSocketServer server_;
    QList<QPointer<QWebSocket>> clients_;
    QList<QJsonObject> frames_;
    QList<QUrl> urls_;
    std::function<bool(const QUrl &)> admit_;
    std::function<void(QWebSocket *, const QJsonObject &)> frame_handler_;
    bool refuse_ = false;
    bool auto_reply_ = true;
    bool echo_to_sender_ = false;
    int next_id_ = 1;
    QString user_id_ = QStringLiteral("u-self");
};
