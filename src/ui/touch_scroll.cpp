#include "ui/touch_scroll.h"

#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTouchEvent>

#include <cmath>

TouchScroll::TouchScroll(QObject *parent) : QObject(parent)
{
    setObjectName(NODE_NAME);
    qApp->installEventFilter(this);
}

void TouchScroll::setup(QScrollArea *container)
{
    scroll_ = container;
}

bool TouchScroll::usable() const
{
    // isVisible() is false for a widget outside a shown window or under a hidden ancestor.
    return scroll_ && scroll_->isVisible();
}

bool TouchScroll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    // Each pointer event reaches the window once, then widgets (and parents, as it propagates):
    // taking it at the window sees it exactly once and before any widget.
    if (!watched->isWindowType() || !usable())
        return false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
        event->type() == QEvent::MouseMove)
        return handle_mouse(static_cast<QMouseEvent *>(event));
    return handle_touch(static_cast<QTouchEvent *>(event));
}

bool TouchScroll::handle_touch(QTouchEvent *event)
{
    if (event->type() == QEvent::TouchCancel) {
        if (source_ == Source::Touch)
            reset();
        return false;
    }
    bool consumed = false;
    for (const QEventPoint &point : event->points()) {
        const int finger = point.id();
        switch (point.state()) {
        case QEventPoint::Pressed:
            press(Source::Touch, finger, point.globalPosition());
            break;
        case QEventPoint::Released:
            if (source_ == Source::Touch && finger == touch_index_)
                consumed |= finish();
            else
                consumed |= swallow();
            break;
        case QEventPoint::Updated:
            if (source_ == Source::Touch && finger == touch_index_)
                consumed |= move(point.globalPosition());
            break;
        default:
            break;
        }
    }
    return consumed;
}

bool TouchScroll::handle_mouse(QMouseEvent *event)
{
    const bool synthesized = event->source() != Qt::MouseEventNotSynthesized;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!synthesized && event->button() == Qt::LeftButton)
            press(Source::Mouse, -1, event->globalPosition());
        return false;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton)
            return false;
        if (source_ == Source::Mouse)
            return finish();
        return swallow();
    case QEvent::MouseMove:
        if (synthesized || source_ != Source::Mouse)
            return false;
        if (!(event->buttons() & Qt::LeftButton))
            return finish(); // its release never arrived
        return move(event->globalPosition());
    default:
        return false;
    }
}

void TouchScroll::press(Source source, int finger, const QPointF &global)
{
    if (source_ != Source::None) {
        if (source != source_ || finger != touch_index_)
            return; // another finger or device while a gesture runs
        reset(); // the same pointer again: its release was missed
    }
    release_to_swallow_ = 0;
    if (!start_check(global))
        return;
    source_ = source;
    touch_index_ = finger;
    dragging_ = false;
    press_pos_ = last_pos_ = global;
    acc_ = QPointF();
}

bool TouchScroll::start_check(const QPointF &global) const
{
    if (!usable())
        return false;
    if (!can_scroll() && !(partner() && at_top()))
        return false;
    const QPoint point = global.toPoint();
    if (!scroll_->rect().contains(scroll_->mapFromGlobal(point)))
        return false;
    for (QScrollBar *bar : {scroll_->verticalScrollBar(), scroll_->horizontalScrollBar()}) {
        if (bar && bar->isVisible() && bar->rect().contains(bar->mapFromGlobal(point)))
            return false;
    }
    // A dialog, popup or overlay above the list takes its own touches.
    QWidget *hovered = QApplication::widgetAt(point);
    if (hovered && hovered != scroll_ && !scroll_->isAncestorOf(hovered))
        return false;
    // Fields keep their own caret and selection dragging. Only the widgets under the point are
    // asked, not every row of a long list on every press.
    for (QWidget *w = hovered; w && w != scroll_; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            return false;
    }
    return true;
}

bool TouchScroll::move(const QPointF &global)
{
    const QPointF delta = global - last_pos_;
    last_pos_ = global;
    if (pull_mode_) {
        pull_acc_ += delta.y();
        if (PullToRefresh *pull = partner())
            pull->update_pull(pull_acc_ / UIKit::scale_factor());
        else
            pull_mode_ = false;
        return true;
    }
    if (!dragging_) {
        const QPointF total = global - press_pos_;
        if (std::hypot(total.x(), total.y()) <= DRAG_THRESHOLD * UIKit::scale_factor())
            return false;
        PullToRefresh *pull = partner();
        if (pull && at_top() && total.y() > 0 && pull->begin()) {
            pull_mode_ = true;
            pull_acc_ = total.y();
            release_to_swallow_ = RELEASE_SWALLOW;
            cancel_press(press_pos_);
            pull->update_pull(pull_acc_ / UIKit::scale_factor());
            return true;
        }
        if (!can_scroll())
            return false; // stays pending; the widgets keep the press
        dragging_ = true;
        release_to_swallow_ = RELEASE_SWALLOW;
        acc_ = total; // the first step covers the whole way from the press point
        // The button under the press, not under the finger now: a drag that leaves it by its
        // edge in the same move must still let it go.
        cancel_press(press_pos_);
    } else {
        acc_ += delta;
    }
    apply_scroll();
    return true;
}

void TouchScroll::apply_scroll()
{
    auto step = [](QScrollBar *bar, double &acc) {
        if (!bar || bar->maximum() - bar->minimum() <= 0 || std::abs(acc) < 1.0)
            return;
        const int whole = int(acc); // toward zero; the fraction waits for the next move
        bar->setValue(bar->value() - whole);
        acc -= whole;
    };
    step(scroll_->verticalScrollBar(), acc_.ry());
    step(scroll_->horizontalScrollBar(), acc_.rx());
}

bool TouchScroll::finish()
{
    bool consumed = false;
    if (pull_mode_) {
        consumed = true;
        if (PullToRefresh *pull = partner())
            pull->release();
        if (release_to_swallow_ > 0)
            --release_to_swallow_;
    } else if (dragging_) {
        consumed = true;
        if (release_to_swallow_ > 0)
            --release_to_swallow_;
    }
    reset();
    return consumed;
}

bool TouchScroll::swallow()
{
    if (release_to_swallow_ <= 0)
        return false;
    --release_to_swallow_;
    return true;
}

void TouchScroll::reset()
{
    source_ = Source::None;
    touch_index_ = -1;
    dragging_ = false;
    pull_mode_ = false;
    pull_acc_ = 0.0;
    acc_ = QPointF();
}

void TouchScroll::cancel_press(const QPointF &global) const
{
    QWidget *w = QApplication::widgetAt(global.toPoint());
    QAbstractButton *button = nullptr;
    for (; w && w != scroll_; w = w->parentWidget()) {
        if ((button = qobject_cast<QAbstractButton *>(w)))
            break;
    }
    if (!button)
        return;
    // A button forgets its press when it loses the focus.
    if (button->hasFocus()) {
        button->clearFocus();
        button->setFocus(Qt::OtherFocusReason);
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(button, &out);
    }
}

bool TouchScroll::can_scroll() const
{
    if (!scroll_)
        return false;
    const QScrollBar *v = scroll_->verticalScrollBar();
    const QScrollBar *h = scroll_->horizontalScrollBar();
    return (v && v->maximum() - v->minimum() > 0) || (h && h->maximum() - h->minimum() > 0);
}

bool TouchScroll::at_top() const
{
    return scroll_ && scroll_->verticalScrollBar()->value() <= 0;
}

PullToRefresh *TouchScroll::partner() const
{
    return UIKit::pull_refresh_of(scroll_);
}
