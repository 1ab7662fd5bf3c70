#include "platform/clock.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

int clamp_ms(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

class SystemClockTimer final : public ClockTimer {
public:
    explicit SystemClockTimer(QObject *parent) : ClockTimer(parent)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &ClockTimer::timeout);
    }

    void start(qint64 interval_ms) override { timer_.start(clamp_ms(interval_ms)); }
    void stop() override { timer_.stop(); }
    bool is_active() const override { return timer_.isActive(); }
    qint64 interval_ms() const override { return timer_.interval(); }
    void set_interval_ms(qint64 interval_ms) override
    {
        // QTimer::setInterval restarts a running timer; keep the running cycle instead.
        if (!timer_.isActive()) {
            timer_.setInterval(clamp_ms(interval_ms));
            return;
        }
        pending_interval_ = interval_ms;
        if (!relay_) {
            relay_ = connect(&timer_, &QTimer::timeout, this, [this] {
                disconnect(relay_);
                relay_ = {};
                if (timer_.isActive())
                    timer_.start(clamp_ms(pending_interval_));
            });
        }
    }
    void set_single_shot(bool single_shot) override { timer_.setSingleShot(single_shot); }

private:
    QTimer timer_;
    qint64 pending_interval_ = 0;
    QMetaObject::Connection relay_;
};

} // namespace

QCoro::Task<> Clock::sleep(qint64 ms)
{
    // The timer belongs to the coroutine, not to the clock: a clock that is gone simply never
    // wakes the sleeper, while a timer parented to it would be freed under the awaiter.
    auto *timer = create_timer(nullptr);
    timer->set_single_shot(true);
    timer->start(ms);
    co_await qCoro(timer, &ClockTimer::timeout);
    timer->deleteLater();
}

SystemClock::SystemClock(QObject *parent) : Clock(parent), origin_ms_(QDeadlineTimer::current().deadline()) {}

qint64 SystemClock::monotonic_ms() const
{
    return QDeadlineTimer::current().deadline() - origin_ms_;
}

QDateTime SystemClock::utc_now() const
{
    return QDateTime::currentDateTimeUtc();
}

ClockTimer *SystemClock::create_timer(QObject *parent)
{
    return new SystemClockTimer(parent);
}
