#pragma once

#include <QTcpServer>

// A loopback stand-in for the school server's /health, so that the gallery can show the server
// indicator with a measured latency: every request gets the same small JSON reply after a delay.
class GalleryHealthServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GalleryHealthServer(int delay_ms, QObject *parent = nullptr);
    bool start();
    QString base_url() const;

private:
    void serve(QTcpSocket *socket);
    int delay_ms_;
};
