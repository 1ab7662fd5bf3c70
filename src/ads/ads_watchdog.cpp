/*
 * Runs a single-shot timer that reports the reason last given to arm when it expires.
 */
#include "ads/ads_watchdog.h"

#include "platform/clock.h"

#include <algorithm>

AdsWatchdog::AdsWatchdog(Clock &clock, QObject *parent) : QObject(parent), timer_(clock.create_timer(this))
{
    timer_->set_single_shot(true);
    connect(timer_, &ClockTimer::timeout, this, [this] { _on_timeout(generation_); });
}

void AdsWatchdog::arm(const QString &reason, int seconds)
{
    ++generation_;
    reason_ = reason;
    timer_->stop();
    // Zero or negative seconds become 1000 ms; widening before the multiplication keeps large
    // values from overflowing int.
    timer_->start(qint64(std::max(1, seconds)) * 1000);
}

void AdsWatchdog::disarm()
{
    ++generation_;
    timer_->stop();
}

void AdsWatchdog::_on_timeout(quint64 generation)
{
    if (generation != generation_)
        return;
    emit expired(reason_);
}
