/*
 * Streams an unfinished JSON list to each client. A new connection goes to _serve, which waits for
 * the end of the request head, sends the reply head and starts _pump; after that each bytesWritten
 * signal calls _pump again to top up the socket.
 */
#include "endless_body_server.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
constexpr qint64 kQueuedBytes = 4 * kChunkBytes; // kept waiting in the socket at most

} // namespace

EndlessBodyServer::EndlessBodyServer(qint64 stop_after, QObject *parent) : QObject(parent), stop_after_(stop_after)
{
    // A JSON list that is never closed: no prefix of it parses.
    chunk_.fill('1', kChunkBytes);
    // Gives "1,1,1,…". The size is even, so a chunk ends in a comma and the next one continues the
    // list.
    for (qsizetype i = 1; i < chunk_.size(); i += 2)
        chunk_[i] = ',';
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection())
            _serve(socket);
    });
}

bool EndlessBodyServer::start()
{
    return server_.listen(QHostAddress::LocalHost);
}

QString EndlessBodyServer::base_url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void EndlessBodyServer::_serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A request head may arrive in several pieces, so they are collected per connection until the
    // blank line shows up.
    auto head = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, answered] {
        head->append(socket->readAll());
        if (*answered || !head->contains("\r\n\r\n"))
            return;
        *answered = true;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
        auto sent = std::make_shared<qint64>(0);
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, sent] { _pump(socket, *sent); });
        _pump(socket, *sent);
    });
}

void EndlessBodyServer::_pump(QTcpSocket *socket, qint64 &sent)
{
    // Stopping at the queue limit ties the pace to the client. With the default limit, a reply
    // gives up after 1024 chunks of 64 KiB.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueuedBytes) {
        if (sent >= stop_after_) {
            gave_up_ = true;
            socket->disconnectFromHost();
            return;
        }
        socket->write(chunk_);
        sent += chunk_.size();
        sent_ += chunk_.size();
    }
}
