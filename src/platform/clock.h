#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

// The one source of time for the app. Every timer, day limit and time text goes through a
// Clock so that tests can move time forward explicitly instead of sleeping.

class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(qint64 interval_ms) = 0;
    virtual void stop() = 0;
    virtual bool is_active() const = 0;
    virtual qint64 interval_ms() const = 0;
    // Changes the period without restarting a running timer; it applies from the next cycle.
    virtual void set_interval_ms(qint64 interval_ms) = 0;
    virtual void set_single_shot(bool single_shot) = 0;

signals:
    void timeout();
};

class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual qint64 monotonic_ms() const = 0;
    virtual QDateTime utc_now() const = 0;
    virtual ClockTimer *create_timer(QObject *parent) = 0;

    qint64 unix_seconds() const { return utc_now().toSecsSinceEpoch(); }
    // Local time and offset follow the system time zone at the clock's current instant.
    QDateTime local_now() const { return utc_now().toLocalTime(); }
    int utc_offset_seconds() const { return local_now().offsetFromUtc(); }

    // Suspends the calling coroutine for the given time on this clock.
    QCoro::Task<> sleep(qint64 ms);
};

class SystemClock final : public Clock {
    Q_OBJECT
public:
    explicit SystemClock(QObject *parent = nullptr);

    qint64 monotonic_ms() const override;
    QDateTime utc_now() const override;
    ClockTimer *create_timer(QObject *parent) override;

private:
    qint64 origin_ms_ = 0;
};
