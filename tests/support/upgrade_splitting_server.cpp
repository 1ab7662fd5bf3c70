#include "upgrade_splitting_server.h"

#include <QList>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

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
    return names_token(header_values(head, "Upgrade"), "websocket") &&
        names_token(header_values(head, "Connection"), "upgrade");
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
    // Bytes arrive at the end of the socket's buffer and the HTTP server reads from its front:
    // what is unread before its turn, less what it left unread after the last one, is new. The
    // HTTP server connects to readyRead while it takes the socket from the pending queue, so
    // these two connections run on either side of its own.
    taps_.insert(socket, Tap{});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _tap_arrived(socket); });
    addPendingConnection(socket); // the HTTP server bound to this listener picks it up here
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const auto it = taps_.find(socket);
        if (it != taps_.end())
            it->unread = socket->bytesAvailable();
    });
    connect(socket, &QObject::destroyed, this, [this, socket] { taps_.remove(socket); });
    announce_buffered(socket);
}

void UpgradeSplittingServer::_tap_arrived(QTcpSocket *socket)
{
    const auto it = taps_.find(socket);
    if (it == taps_.end() || it->lost)
        return;
    const qint64 available = socket->bytesAvailable();
    if (available > it->unread)
        it->pending += socket->peek(available).mid(it->unread);
    it->unread = available;
    _frame(*it);
}

void UpgradeSplittingServer::_frame(Tap &tap)
{
    for (;;) {
        if (tap.body_left > 0) {
            const qint64 skipped = std::min<qint64>(tap.body_left, tap.pending.size());
            tap.pending.remove(0, skipped);
            tap.body_left -= skipped;
            if (tap.body_left > 0)
                return;
        }
        while (tap.pending.startsWith("\r\n")) // blank lines may come between requests
            tap.pending.remove(0, 2);
        const qsizetype end = tap.pending.indexOf(kHeadEnd);
        if (end < 0) {
            tap.lost = tap.pending.size() > MAX_HEAD;
            return;
        }
        const QByteArray head = tap.pending.left(end + kHeadEnd.size());
        tap.pending.remove(0, head.size());
        if (names_token(header_values(head, "Transfer-Encoding"), "chunked")) {
            tap.lost = true;
            return;
        }
        tap.targets.append(target_of(head));
        const QList<QByteArray> lengths = header_values(head, "Content-Length");
        tap.body_left = lengths.isEmpty() ? 0 : std::max<qint64>(0, lengths.first().toLongLong());
    }
}

QByteArray UpgradeSplittingServer::take_target(QTcpSocket *socket)
{
    const auto it = taps_.find(socket);
    if (it == taps_.end() || it->targets.isEmpty())
        return {};
    return it->targets.takeFirst();
}
