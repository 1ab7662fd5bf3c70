#pragma once

// A thread of its own for a benchmark's fake server, so that its routing and writing never run
// on the thread whose event loop is timed, and the way to run work there and wait for it.

#include <QObject>
#include <QThread>

#include <utility>

namespace bench {

class BenchThread {
public:
    BenchThread()
    {
        context_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
        thread_.start();
    }
    // The owner frees what lives on the thread (through call()) before this goes.
    ~BenchThread()
    {
        thread_.quit();
        thread_.wait();
    }
    BenchThread(const BenchThread &) = delete;
    BenchThread &operator=(const BenchThread &) = delete;

    // Runs `work` on the thread and returns once it is done.
    template <typename Work>
    void call(Work &&work)
    {
        QMetaObject::invokeMethod(context_, std::forward<Work>(work), Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
    QObject *context_ = new QObject; // freed on its own thread when that thread finishes
};

} // namespace bench
