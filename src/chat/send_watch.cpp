/*
 * Each watched frame has one single-shot timer under its client id; acknowledgement, drop or
 * timeout, whichever comes first, removes the entry, so one watch reports failure at most once.
 */
#include "chat/send_watch.h"

#include "platform/clock.h"
#include "services/config.h"

const qint64 SendWatch::ACK_TIMEOUT_MS = qint64(Config::API_TIMEOUT * 1000);

SendWatch::SendWatch(Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

void SendWatch::watch(const QString &local_id, const QString &client_id)
{
    // A second watch of a pending id changes nothing: the first timer keeps running.
    if (local_id.isEmpty() || client_id.isEmpty() || pending_.contains(client_id))
        return;
    ClockTimer *timer = clock_.create_timer(this);
    timer->set_single_shot(true);
    connect(timer, &ClockTimer::timeout, this, [this, client_id] { _fail(client_id); });
    pending_.insert(client_id, {local_id, timer});
    timer->start(ACK_TIMEOUT_MS);
}

void SendWatch::acknowledged(const QString &client_id)
{
    const auto it = pending_.find(client_id);
    if (it == pending_.end())
        return;
    it->timer->deleteLater();
    pending_.erase(it);
}

void SendWatch::dropped(const QString &client_id)
{
    _fail(client_id);
}

void SendWatch::clear()
{
    for (const Pending &pending : std::as_const(pending_))
        pending.timer->deleteLater();
    pending_.clear();
}

void SendWatch::_fail(const QString &client_id)
{
    const auto it = pending_.find(client_id);
    if (it == pending_.end())
        return;
    // The id is copied because erase() destroys the entry, and the entry goes before the signal so
    // that a slot sees the send as no longer watched.
    const QString local_id = it->local_id;
    it->timer->stop();
    it->timer->deleteLater();
    pending_.erase(it);
    emit failed(local_id);
}
