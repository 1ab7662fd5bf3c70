#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <memory>

// QCoro 0.8 resumes a signal awaiter through a queued call aimed at the sender. A sender that
// emits twice before that call arrives queues a second call into a coroutine frame that is
// already gone. Awaiting through a relay of its own, which passes on exactly one emission and
// takes its queued calls with it when it dies, keeps any sender safe to await.
class SignalRelay final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void pass()
    {
        if (passed_)
            return;
        passed_ = true;
        emit passed();
    }

signals:
    void passed();

private:
    bool passed_ = false;
};

// Resolves at the sender's next emission of the signal. A sender destroyed before it emits
// leaves the caller suspended, as awaiting the signal directly would.
template <typename Sender, typename Signal>
QCoro::Task<> next_signal(Sender *sender, Signal signal)
{
    auto relay = std::make_unique<SignalRelay>();
    QObject::connect(sender, signal, relay.get(), &SignalRelay::pass, Qt::SingleShotConnection);
    co_await qCoro(relay.get(), &SignalRelay::passed);
}

