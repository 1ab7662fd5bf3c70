/*
 * Filters the focus events of one widget, turns each into a ring state from the previous state and
 * the focus reason, and asks for a repaint.
 */
#include "ui/focus_ring.h"

#include "ui/ui_kit.h"

#include <QFocusEvent>
#include <QWidget>

FocusRing::FocusRing(QWidget *widget) : QObject(widget), widget_(widget)
{
    widget->installEventFilter(this);
}

bool FocusRing::shown() const
{
    return visible_ && widget_->hasFocus();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        visible_ = event->type() == QEvent::FocusIn ? UIKit::ring_after_focus_in(visible_, reason)
                                                    : UIKit::ring_after_focus_out(visible_, reason);
        widget_->update();
    }
    // The event is only observed: returning true would keep it from the widget's own focus
    // handlers.
    return false;
}
