#pragma once

// The longest turn of the event loop during a run: a precise timer ticks every millisecond and
// the longest time between two of its ticks, less the tick itself, is the longest the loop was
// kept from coming back by a single piece of work (a handler, a layout pass, a paint). The
// figure a frame deadline is held against; it says nothing of work done between turns of a
// nested loop, which the app does not run.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace bench {

class LoopWatchdog : public QObject {
public:
    static constexpr int TICK_MS = 1;

    explicit LoopWatchdog(QObject *parent = nullptr) : QObject(parent)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(TICK_MS);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    // Starts (again) from nothing.
    void start()
    {
        longest_ns_ = 0;
        clock_.start();
        last_ns_ = 0;
        timer_.start();
    }
    void stop()
    {
        tick();
        timer_.stop();
    }
    // The longest turn seen since start(), in milliseconds.
    double longest_ms() const { return longest_ns_ / 1e6; }

private:
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ns_ = std::max(longest_ns_, now - last_ns_ - qint64(TICK_MS) * 1'000'000);
        last_ns_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ns_ = 0;
    qint64 longest_ns_ = 0;
};

} // namespace bench
