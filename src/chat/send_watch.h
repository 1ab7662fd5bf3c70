#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class Clock;
class ClockTimer;

// Sends over the socket that are still waiting for the server's acknowledgement. One the
// socket client gives up on (pushed out of a full outbox, or dropped with the connection), or
// one with no acknowledgement within the time a REST call is given, is reported as failed, so
// its echo says "Не отправлено" instead of keeping its single tick for ever.
class SendWatch : public QObject {
    Q_OBJECT
public:
    // As long as a REST call may take.
    static const qint64 ACK_TIMEOUT_MS;

    explicit SendWatch(Clock &clock, QObject *parent = nullptr);

    // The echo `local_id` went out as the frame `client_id`.
    void watch(const QString &local_id, const QString &client_id);
    void acknowledged(const QString &client_id);
    void dropped(const QString &client_id);
    // Forgets every send without reporting it (another chat was opened).
    void clear();
    bool is_watching(const QString &client_id) const { return pending_.contains(client_id); }
    int count() const { return int(pending_.size()); }

signals:
    void failed(const QString &local_id);

private:
    struct Pending {
        QString local_id;
        ClockTimer *timer = nullptr;
    };
    void _fail(const QString &client_id);

    Clock &clock_;
    QHash<QString, Pending> pending_;
};
