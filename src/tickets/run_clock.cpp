/*
 * Adds up monotonic time tick by tick, whether a tick comes from a frame, from stop() or from the
 * screen being seen again, and signals when the whole second changes.
 */
#include "tickets/run_clock.h"

#include "platform/clock.h"

RunClock::RunClock(Clock &clock, QObject *parent) : QObject(parent), clock_(clock)
{
    frame_ = clock_.create_timer(this);
    frame_->set_single_shot(false);
    connect(frame_, &ClockTimer::timeout, this, &RunClock::_tick);
}

void RunClock::start()
{
    running_ = true;
    elapsed_ms_ = 0;
    last_tick_ms_ = clock_.monotonic_ms();
    // Elapsed seconds start at 0, so -1 makes start() announce even after a run that ended at 0.
    announced_ = -1;
    _announce();
    if (seen_)
        frame_->start(FRAME_MS);
}

void RunClock::stop()
{
    if (running_)
        _tick();
    running_ = false;
    frame_->stop();
}

void RunClock::set_seen(bool seen)
{
    seen_ = seen;
    if (running_ && seen) {
        _tick();
        frame_->start(FRAME_MS);
    } else {
        frame_->stop();
    }
}

void RunClock::_tick()
{
    if (!running_)
        return;
    const qint64 now = clock_.monotonic_ms();
    elapsed_ms_ += now - last_tick_ms_;
    last_tick_ms_ = now;
    _announce();
}

void RunClock::_announce()
{
    if (seconds() == announced_)
        return;
    announced_ = seconds();
    emit seconds_changed(announced_);
}
