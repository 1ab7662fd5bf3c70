/*
 * Answers HTTP requests on the loopback address with one fixed JSON body after a set delay,
 * closing the connection after each reply. start() has to succeed before base_url() is used, as
 * the port is known only then.
 */
#include "gallery/gallery_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
const QByteArray BODY = R"({"status":"ok","mode":"dev","version":"0.1.0"})";
}

GalleryHealthServer::GalleryHealthServer(int delay_ms, QObject *parent) : QTcpServer(parent), delay_ms_(delay_ms)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection())
            serve(socket);
    });
}

bool GalleryHealthServer::start()
{
    // Port 0 lets the system pick a free port.
    return listen(QHostAddress::LocalHost, 0);
}

QString GalleryHealthServer::base_url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void GalleryHealthServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // A request may arrive in pieces, so the bytes are gathered on the socket until the blank
        // line that ends the headers.
        const QByteArray seen = socket->property("seen").toByteArray() + socket->readAll();
        socket->setProperty("seen", seen);
        if (!seen.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        // Set before the delay, so bytes arriving meanwhile do not schedule a second reply.
        socket->setProperty("answered", true);
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delay_ms_, socket, [guard] {
            if (!guard)
                return;
            guard->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(BODY.size()) + "\r\n\r\n" + BODY);
            guard->disconnectFromHost();
        });
    });
}
