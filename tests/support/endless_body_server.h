#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP server on 127.0.0.1 that answers every request with a 200 reply whose body never
// ends (no length, streamed as fast as the client takes it). Each reply gives up after
// stop_after bytes, so that a client without a limit ends the test instead of the machine's memory.
class EndlessBodyServer : public QObject {
    Q_OBJECT
public:
    explicit EndlessBodyServer(qint64 stop_after = 64 * 1024 * 1024, QObject *parent = nullptr);

    bool start();
    QString base_url() const;
    // Body bytes handed to all connections so far.
    qint64 bytes_sent() const { return sent_; }
    bool gave_up() const { return gave_up_; }

private:
    void _serve(QTcpSocket *socket);
    void _pump(QTcpSocket *socket, qint64 &sent);

    QTcpServer server_;
    qint64 stop_after_;
    qint64 sent_ = 0;
    bool gave_up_ = false;
    QByteArray chunk_;
};
