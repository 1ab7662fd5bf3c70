#pragma once

#include "platform/clock.h"

#include <QList>
#include <QPointer>

// A clock that moves only when the test says so. advance() fires every timer that falls due
// on the way, in time order, with the clock standing at each timer's due time.
class TestClock final : public Clock {
    Q_OBJECT
public:
    explicit TestClock(QObject *parent = nullptr);

    qint64 monotonic_ms() const override { return now_ms_; }
    QDateTime utc_now() const override { return utc_origin_.addMSecs(now_ms_); }
    ClockTimer *create_timer(QObject *parent) override;

    void set_utc(const QDateTime &utc);
    void advance(qint64 ms);
    // Timers waiting on this clock, for tests that wait until a coroutine has gone to sleep.
    int pending_timers() const;
    // Milliseconds until the earliest active timer falls due; -1 when none is active.
    qint64 next_due_in() const;

private:
    friend class TestClockTimer;
    qint64 now_ms_ = 0;
    QDateTime utc_origin_;
    QList<QPointer<class TestClockTimer>> timers_;
};
