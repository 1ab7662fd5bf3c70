#pragma once

#include <QObject>
#include <QString>

class Clock;
class ClockTimer;

// The one time limit on whatever the service is waiting for from the plugin. Arming replaces
// any earlier arming; a timer whose generation is no longer current does nothing, so a limit
// that was disarmed or replaced can never fire late.
class AdsWatchdog : public QObject {
    Q_OBJECT
public:
    AdsWatchdog(Clock &clock, QObject *parent);

    // At least one second; the reason is what the expiry reports.
    void arm(const QString &reason, int seconds);
    void disarm();

signals:
    void expired(const QString &reason);

private:
    void _on_timeout(quint64 generation);

    ClockTimer *timer_;
    quint64 generation_ = 0;
    QString reason_;
};
