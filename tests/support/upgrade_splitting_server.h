#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A listening socket shared by an HTTP server and a WebSocket server on one port. Each new
// connection is held back until its request head has arrived; a WebSocket upgrade that the
// taker accepts goes to it, every other connection joins the pending queue for the HTTP server
// bound to this listener. Nothing is consumed from the socket, so either side reads the request
// from its first byte.
// The HTTP side's bytes are watched as they arrive, before the HTTP server parses them, so the
// target of each request is known as the client wrote it: QUrl would decode, re-encode and
// resolve what Qt's server hands on.
class UpgradeSplittingServer : public QTcpServer {
    Q_OBJECT
public:
    // Takes the socket (and its ownership) when the head is an upgrade it wants; returns false
    // to leave the connection to the HTTP side.
    using UpgradeTaker = std::function<bool(const QByteArray &head, QTcpSocket *socket)>;

    // A head longer than this is not waited for: the HTTP side answers it as it sees fit.
    static constexpr qsizetype MAX_HEAD = 16 * 1024;

    explicit UpgradeSplittingServer(QObject *parent = nullptr);

    void set_upgrade_taker(UpgradeTaker taker) { taker_ = std::move(taker); }

    // Whether a complete request head asks for a WebSocket upgrade: a GET with
    // "Upgrade: websocket" and a Connection header naming "upgrade".
    static bool is_websocket_upgrade(const QByteArray &head);
    // The request target of a head ("/chat/ws?token=…"); empty when the request line is malformed.
    static QByteArray target_of(const QByteArray &head);

    // The raw target of the oldest request on this connection that the HTTP server has not
    // handled yet; empty when none was seen (a chunked body leaves the tap unable to follow).
    QByteArray take_target(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // What the HTTP side's connection has sent, in request-sized pieces.
    struct Tap {
        qint64 unread = 0; // bytes the HTTP server left unread after its last turn
        QByteArray pending; // bytes seen and not yet framed
        qint64 body_left = 0;
        bool lost = false;
        QList<QByteArray> targets;
    };

    void _inspect(QTcpSocket *socket);
    void _release(QTcpSocket *socket);
    void _tap_arrived(QTcpSocket *socket);
    static void _frame(Tap &tap);

    UpgradeTaker taker_;
    QHash<QTcpSocket *, Tap> taps_;
};
