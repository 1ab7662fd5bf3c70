#pragma once

// The longest turn of the event loop while it watches: the time from the loop waking up until
// it next goes back to wait, which is how long a tap or a frame due meanwhile had to wait.
// It reads the event dispatcher's own signals, so it adds no events of its own to the run it
// measures. Work done outside the loop (straight in main) is counted from start() as one turn.

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <algorithm>

namespace bench {

class LoopWatchdog final : public QObject {
public:
    // The frame deadline the figure is held against.
    static constexpr double LIMIT_MS = 50;

    LoopWatchdog()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            if (watching_ && !turn_.isValid())
                turn_.start();
        });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { end_turn(); });
    }

    // Starts from nothing; the code that runs from here to the loop's first wait is one turn.
    void start()
    {
        longest_ns_ = 0;
        watching_ = true;
        turn_.start();
    }
    // Closes the turn under way.
    void stop()
    {
        end_turn();
        watching_ = false;
    }
    double longest_ms() const { return double(longest_ns_) / 1e6; }

private:
    void end_turn()
    {
        if (!watching_ || !turn_.isValid())
            return;
        longest_ns_ = std::max(longest_ns_, turn_.nsecsElapsed());
        turn_.invalidate();
    }

    QElapsedTimer turn_;
    qint64 longest_ns_ = 0;
    bool watching_ = false;
};

} // namespace bench
