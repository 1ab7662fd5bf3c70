/*
 * Drives timers by hand: starting one records a due time on the clock, and advance() walks from
 * one due time to the next, firing as it goes. The clock keeps guarded pointers, so a timer may be
 * deleted by its parent at any moment.
 */
#include "test_clock.h"

#include <QCoreApplication>

class TestClockTimer final : public ClockTimer {
public:
    TestClockTimer(TestClock *clock, QObject *parent) : ClockTimer(parent), clock_(clock) {}

    void start(qint64 interval_ms) override
    {
        interval_ = interval_ms;
        next_interval_ = interval_ms;
        active_ = true;
        due_ = clock_->now_ms_ + interval_ms;
    }
    void stop() override { active_ = false; }
    bool is_active() const override { return active_; }
    qint64 interval_ms() const override { return next_interval_; }
    // A running timer keeps its current due time, and the new interval counts from its next
    // firing.
    void set_interval_ms(qint64 interval_ms) override
    {
        next_interval_ = interval_ms;
        if (!active_)
            interval_ = interval_ms;
    }
    void set_single_shot(bool single_shot) override { single_shot_ = single_shot; }

    void fire()
    {
        // The state is settled before the signal goes out, so a slot may stop or restart this
        // timer and have the last word.
        if (single_shot_) {
            active_ = false;
        } else {
            interval_ = next_interval_;
            // The step of at least 1 ms keeps a repeating timer of interval 0 from falling due at
            // the same instant forever, which would hang advance().
            due_ += qMax<qint64>(1, interval_);
        }
        emit timeout();
    }

    QPointer<TestClock> clock_;
    qint64 interval_ = 0;
    qint64 next_interval_ = 0;
    qint64 due_ = 0;
    bool active_ = false;
    bool single_shot_ = false;
};

TestClock::TestClock(QObject *parent) : Clock(parent), utc_origin_(QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::UTC))
{
}

ClockTimer *TestClock::create_timer(QObject *parent)
{
    auto *timer = new TestClockTimer(this, parent);
    timers_.append(timer);
    return timer;
}

void TestClock::set_utc(const QDateTime &utc)
{
    // Subtracting the time already run makes utc_now() return exactly this moment: at 5000 ms the
    // origin lies five seconds before it.
    utc_origin_ = utc.toUTC().addMSecs(-now_ms_);
}

void TestClock::advance(qint64 ms)
{
    const qint64 target = now_ms_ + ms;
    for (;;) {
        timers_.removeIf([](const QPointer<TestClockTimer> &t) { return t.isNull(); });
        TestClockTimer *next = nullptr;
        for (const auto &t : timers_) {
            // The strict comparison lets the timer created first win when two fall due together.
            if (t->active_ && t->due_ <= target && (!next || t->due_ < next->due_))
                next = t;
        }
        if (!next)
            break;
        now_ms_ = qMax(now_ms_, next->due_);
        next->fire();
        // Let the work the timer started (a resumed coroutine, a queued call) run at this time.
        QCoreApplication::processEvents();
    }
    now_ms_ = target;
}

int TestClock::pending_timers() const
{
    int count = 0;
    for (const auto &t : timers_) {
        if (t && t->active_)
            ++count;
    }
    return count;
}

qint64 TestClock::next_due_in() const
{
    qint64 best = -1;
    for (const auto &t : timers_) {
        if (t && t->active_ && (best < 0 || t->due_ - now_ms_ < best))
            best = t->due_ - now_ms_;
    }
    return best;
}
