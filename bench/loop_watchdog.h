#pragma once

// The longest turn of the event loop while it watches: the time from the loop waking up until
// it next goes back to wait, which is how long a tap or a frame due meanwhile had to wait.
// It adds no events of its own to the run it measures. Work done outside the loop (straight in
// main) is counted from start() as one turn.
//
// Under GLib's main loop (Qt's dispatcher on Linux) a turn runs from one poll of the loop's
// sources to the next: every timer, socket and posted event is handled between two polls, and
// no input can be seen during that time. Elsewhere it is read from the dispatcher's signals,
// which see only the posted events (timers and sockets are handled after aboutToBlock).

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <vector>

#if defined(ZORVEL_BENCH_GLIB)
#include <glib.h>
#endif

namespace bench {

class LoopWatchdog final : public QObject {
public:
    // The frame deadline the figure is held against.
    static constexpr double LIMIT_MS = 50;

    LoopWatchdog()
    {
#if defined(ZORVEL_BENCH_GLIB)
        if (QAbstractEventDispatcher::instance(QThread::currentThread())->inherits("QEventDispatcherGlib")) {
            context_ = g_main_context_default();
            // Watchdogs may nest (a run and each of its parts): one poll hook serves them all.
            if (watching_now_.empty()) {
                polling_ = g_main_context_get_poll_func(context_);
                g_main_context_set_poll_func(context_, &LoopWatchdog::_poll);
            }
            watching_now_.push_back(this);
            return;
        }
#endif
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { _begin_turn(); });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { _end_turn(); });
    }
    ~LoopWatchdog() override
    {
#if defined(ZORVEL_BENCH_GLIB)
        if (context_) {
            watching_now_.erase(std::remove(watching_now_.begin(), watching_now_.end(), this), watching_now_.end());
            if (watching_now_.empty())
                g_main_context_set_poll_func(context_, polling_);
        }
#endif
    }
    LoopWatchdog(const LoopWatchdog &) = delete;
    LoopWatchdog &operator=(const LoopWatchdog &) = delete;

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
        _end_turn();
        watching_ = false;
    }
    double longest_ms() const
    {
        return double(longest_ns_) / 1e6;
    }

private:
    void _begin_turn()
    {
        if (watching_ && !turn_.isValid())
            turn_.start();
    }
    void _end_turn()
    {
        if (!watching_ || !turn_.isValid())
            return;
        longest_ns_ = std::max(longest_ns_, turn_.nsecsElapsed());
        turn_.invalidate();
    }

#if defined(ZORVEL_BENCH_GLIB)
    static gint _poll(GPollFD *fds, guint count, gint timeout)
    {
        for (LoopWatchdog *watchdog : watching_now_)
            watchdog->_end_turn();
        const gint out = (polling_ ? polling_ : g_poll)(fds, count, timeout);
        for (LoopWatchdog *watchdog : watching_now_)
            watchdog->_begin_turn();
        return out;
    }

    static inline std::vector<LoopWatchdog *> watching_now_;
    static inline GPollFunc polling_ = nullptr;
    GMainContext *context_ = nullptr;
#endif

    QElapsedTimer turn_;
    qint64 longest_ns_ = 0;
    bool watching_ = false;
};

} // namespace bench
