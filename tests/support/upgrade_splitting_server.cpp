#include "upgrade_splitting_server.h"

#include <QList>
#include <QPointer>
#include <QTcpSocket>

namespace {

const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");
const QByteArray kGet = QByteArrayLiteral("GET ");

// Header values of one name, case-insensitive, from a head that ends with an empty line.
QList<QByteArray> header_values(const QByteArray &head, const QByteArray &name)
{
    QList<QByteArray> values;
    const QList<QByteArray> lines = head.left(head.indexOf(kHeadEnd)).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            values.append(line.mid(colon + 1).trimmed());
    }
    return values;
}

bool names_token(const QList<QByteArray> &values, const QByteArray &token)
{
    for (const QByteArray &value : values) {
        for (const QByteArray &part : value.split(',')) {
            if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// Re-announces data that already sits in the socket's buffer: whoever takes the socket over
// connected to readyRead after the bytes arrived and would otherwise wait for more.
void announce_buffered(QTcpSocket *socket)
{
    QPointer<QTcpSocket> guard(socket);
    QMetaObject::invokeMethod(
        socket,
        [guard] {
            if (guard && guard->bytesAvailable() > 0)
                emit guard->readyRead();
        },
        Qt::QueuedConnection);
}

} // namespace

UpgradeSplittingServer::UpgradeSplittingServer(QObject *parent) : QTcpServer(parent) {}

bool UpgradeSplittingServer::is_websocket_upgrade(const QByteArray &head)
{
    if (!head.startsWith(kGet) || !head.contains(kHeadEnd))
        return false;
    return names_token(header_values(head, "Upgrade"), "websocket")
        && names_token(header_values(head, "Connection"), "upgrade");
}

QByteArray UpgradeSplittingServer::target_of(const QByteArray &head)
{
    const qsizetype line_end = head.indexOf("\r\n");
    const QList<QByteArray> parts = head.left(line_end < 0 ? 0 : line_end).split(' ');
    if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/"))
        return {};
    return parts.at(1);
}

void UpgradeSplittingServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _inspect(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
}

void UpgradeSplittingServer::_inspect(QTcpSocket *socket)
{
    const QByteArray head = socket->peek(std::min<qint64>(socket->bytesAvailable(), MAX_HEAD + 1));
    const bool complete = head.contains(kHeadEnd);
    // Only a GET can be an upgrade; anything else is the HTTP side's at its first bytes.
    const bool may_be_get = kGet.startsWith(head.left(kGet.size()));
    if (!complete && may_be_get && head.size() <= MAX_HEAD)
        return; // wait for the rest of the head
    socket->disconnect(this);
    if (complete && taker_ && is_websocket_upgrade(head) && taker_(head, socket)) {
        announce_buffered(socket);
        return;
    }
    _release(socket);
}

void UpgradeSplittingServer::_release(QTcpSocket *socket)
{
    // The HTTP server bound to this listener picks the socket up from the pending queue.
    addPendingConnection(socket);
    announce_buffered(socket);
}
