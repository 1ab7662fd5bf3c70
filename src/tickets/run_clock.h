#pragma once

#include <QObject>

class Clock;
class ClockTimer;

// The clock of a ticket run or a speed-run: no limit, counted in frames only while its screen
// is seen; a screen seen again counts the whole gap at once, so the run's time goes on while
// the learner is elsewhere.
class RunClock : public QObject {
    Q_OBJECT
public:
    static constexpr int FRAME_MS = 16;

    RunClock(Clock &clock, QObject *parent);

    // From zero.
    void start();
    // Counts up to now and stops.
    void stop();
    // Frames while the screen is seen.
    void set_seen(bool seen);

    bool running() const { return running_; }
    qint64 elapsed_ms() const { return elapsed_ms_; }
    qint64 seconds() const { return elapsed_ms_ / 1000; }

signals:
    // The whole seconds, each time they change and on every start.
    void seconds_changed(qint64 seconds);

private:
    void _tick();
    void _announce();

    Clock &clock_;
    ClockTimer *frame_ = nullptr;
    bool seen_ = false;
    bool running_ = false;
    qint64 elapsed_ms_ = 0;
    qint64 last_tick_ms_ = 0;
    qint64 announced_ = -1;
};
