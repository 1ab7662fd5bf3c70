/*
 * A press is followed until it becomes a menu request, a selection toggle or nothing. The
 * non-empty id marks the pending candidate: press sets it, and move, release, cancel or the
 * timeout clears it.
 */
#include "chat/chat_long_press.h"

#include "platform/clock.h"

#include <cmath>

ChatLongPress::ChatLongPress(Clock &clock, QObject *parent) : QObject(parent), timer_(clock.create_timer(this))
{
    timer_->set_single_shot(true);
    connect(timer_, &ClockTimer::timeout, this, &ChatLongPress::_timeout);
}

bool ChatLongPress::_far(QPoint a, QPoint b)
{
    const QPoint d = a - b;
    // The distance is a straight line: 9 px across and 8 px down is about 12.04, too far, while
    // exactly 12 still passes.
    return std::hypot(double(d.x()), double(d.y())) > double(CANCEL_PX);
}

void ChatLongPress::press(const QString &message_id, QPoint pos, int scroll, bool selecting)
{
    cancel();
    if (message_id.isEmpty())
        return;
    id_ = message_id;
    pos_ = pos;
    scroll_ = scroll;
    selecting_ = selecting;
    // In selection mode no timer runs, so a hold opens no menu and release alone decides.
    if (!selecting)
        timer_->start(HOLD_MS);
}

void ChatLongPress::move(QPoint pos)
{
    if (pending() && _far(pos, pos_))
        cancel();
}

void ChatLongPress::release(QPoint pos, int scroll)
{
    const QString id = id_;
    const bool tap = selecting_ && pending() && !_far(pos, pos_) && std::abs(scroll - scroll_) <= SCROLL_TOLERANCE_PX;
    // Cleared before the signal, so a slot that starts a new press does not have it cancelled
    // here.
    cancel();
    if (tap)
        emit toggle_requested(id);
}

void ChatLongPress::cancel()
{
    id_.clear();
    timer_->stop();
}

void ChatLongPress::_timeout()
{
    const QString id = id_;
    id_.clear();
    if (id.isEmpty())
        return;
    if (scroll_source_ && std::abs(scroll_source_() - scroll_) > SCROLL_TOLERANCE_PX)
        return;
    emit menu_requested(id);
}
