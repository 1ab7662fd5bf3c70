/*
 * Keeps the unread counts current by fetching the whole chat list and counting it afresh. The poll
 * and the debounce both end in refresh(), and a call that finds a request running just sets
 * wanted_, which the running one turns into a schedule() when it ends. generation_ marks replies
 * made stale by clear() or by lost chat rights, and new counts go out through apply().
 */
#include "main/shell_unread.h"

#include "chat/chat_unread.h"
#include "main/shell_links.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/chat_api.h"

#include <QPointer>

ShellUnread::ShellUnread(ShellSession &session, ApiClient *api, Clock *clock, QObject *parent)
    : QObject(parent), session_(session), api_(api)
{
    // Both timers stay null from here on, which is why their later uses are guarded.
    if (!clock)
        return;
    poll_ = clock->create_timer(this);
    poll_->setObjectName(QStringLiteral("ChatPollTimer"));
    poll_->set_single_shot(false);
    connect(poll_, &ClockTimer::timeout, this, [this] { refresh(); });
    debounce_ = clock->create_timer(this);
    debounce_->setObjectName(QStringLiteral("ChatRefreshTimer"));
    debounce_->set_single_shot(true);
    connect(debounce_, &ClockTimer::timeout, this, [this] { refresh(); });
}

QCoro::Task<> ShellUnread::refresh()
{
    if (!session_.can_chat()) {
        // A count on its way was asked for with rights that are gone: it shows nothing.
        ++generation_;
        wanted_ = false;
        apply(0, 0);
        if (poll_)
            poll_->stop();
        co_return;
    }
    if (running_) {
        wanted_ = true;
        co_return;
    }
    if (!api_)
        co_return;
    running_ = true;
    const int generation = generation_;
    QPointer<ShellUnread> self(this);
    ChatApi chats(*api_);
    const ApiOutcome outcome = co_await chats.list_chats();
    if (!self)
        co_return;
    // Dropped for failed and stale replies too, since refresh() starts no request while it is set.
    // A failed reply leaves the last counts standing.
    running_ = false;
    // A reply from before a clear() shows nothing, but a recount asked for meanwhile still
    // comes: it belongs to whoever is signed in now.
    if (generation == generation_ && outcome.ok) {
        const QJsonArray list = ChatUnread::chats_of(outcome.data);
        apply(ChatUnread::unread_chat_count(list), ChatUnread::unread_message_count(list));
    }
    if (wanted_) {
        wanted_ = false;
        // However many calls came during the request, one recount follows, 2000 ms later.
        schedule();
    }
}

void ShellUnread::schedule()
{
    if (!session_.can_chat() || !debounce_)
        return;
    debounce_->start(qint64(CHAT_REFRESH_DEBOUNCE * 1000));
}

void ShellUnread::start_poll()
{
    if (!session_.can_chat()) {
        stop_timers();
        return;
    }
    // A poll already running is left alone; starting it again on every call would keep pushing its
    // 60 seconds back.
    if (poll_ && !poll_->is_active())
        poll_->start(qint64(CHAT_POLL_INTERVAL * 1000));
}

void ShellUnread::clear()
{
    // A request sent at generation 4 finds 5 on its return and its counts are dropped. running_
    // stays set until then.
    ++generation_;
    wanted_ = false;
    stop_timers();
    apply(0, 0);
}

void ShellUnread::stop_timers()
{
    if (poll_)
        poll_->stop();
    if (debounce_)
        debounce_->stop();
}

void ShellUnread::apply(int chats, int messages)
{
    chats_ = qMax(0, chats);
    messages_ = qMax(0, messages);
    emit counts_changed(chats_, messages_);
}
