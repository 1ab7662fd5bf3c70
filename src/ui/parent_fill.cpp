/*
 * One event filter serves both the widget and its parent: a ParentChange on the widget moves the
 * filter to the new parent, and a Resize of that parent resizes the widget.
 */
#include "ui/parent_fill.h"

#include <QEvent>

ParentFill::ParentFill(QWidget *widget, std::function<void(QWidget *, QEvent *)> on_parent_event)
    : QObject(widget), widget_(widget), on_parent_event_(std::move(on_parent_event))
{
    widget_->installEventFilter(this);
    follow();
}

bool ParentFill::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && event->type() == QEvent::ParentChange) {
        follow();
    } else if (watched == followed_) {
        if (event->type() == QEvent::Resize)
            widget_->setGeometry(followed_->rect());
        if (on_parent_event_)
            on_parent_event_(followed_, event);
    }
    return QObject::eventFilter(watched, event);
}

void ParentFill::follow()
{
    QWidget *parent = widget_->parentWidget();
    // Also ends here when both are null: a widget without a parent keeps its geometry until it
    // gets one.
    if (followed_ == parent)
        return;
    // followed_ turns null by itself once the old parent is destroyed.
    if (followed_)
        followed_->removeEventFilter(this);
    followed_ = parent;
    if (parent) {
        parent->installEventFilter(this);
        widget_->setGeometry(parent->rect());
        if (on_parent_event_)
            on_parent_event_(parent, nullptr);
    }
}
