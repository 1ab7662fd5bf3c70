/*
 * Paints a scroll bar from the theme and handles the left button itself, leaving other presses to
 * QScrollBar. The grabber's rectangle is worked out from the value each time it is needed, and
 * painting, hit-testing and dragging share it, so what is seen is what is grabbed. A press on the
 * grabber begins a drag, moves turn the pointer back into a value, and a release ends it.
 */
#include "ui/kit_scroll_bar.h"

#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

KitScrollBar::KitScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize KitScrollBar::sizeHint() const
{
    const int thickness = UIKit::px(8);
    return orientation() == Qt::Vertical ? QSize(thickness, UIKit::px(48)) : QSize(UIKit::px(48), thickness);
}

int KitScrollBar::track_length() const
{
    return orientation() == Qt::Vertical ? height() : width();
}

int KitScrollBar::along(const QPoint &p) const
{
    return orientation() == Qt::Vertical ? p.y() : p.x();
}

// The grabber takes the page's share of the whole content, but at least 24 logical px. With a
// track of 400, a range of 600 and a page of 200 it is 100 long, and value 300 puts it at 150.
// Empty when there is nothing to scroll.
QRect KitScrollBar::grabber_rect() const
{
    const int range = maximum() - minimum();
    const int length = track_length();
    if (range <= 0 || length <= 0)
        return {};
    const int size = std::clamp(int(double(length) * pageStep() / (range + pageStep())), UIKit::px(24), length);
    const int pos = int(double(length - size) * (value() - minimum()) / range);
    return orientation() == Qt::Vertical ? QRect(0, pos, width(), size) : QRect(pos, 0, size, height());
}

void KitScrollBar::paintEvent(QPaintEvent *)
{
    const ThemeRef theme = KitLook::theme_for(this);
    QPainter p(this);
    const double f = UIKit::scale_factor();
    if (theme->scroll_bar.track)
        StylePaint::paint(p, rect(), *theme->scroll_bar.track, f);
    const QRect grabber = grabber_rect();
    if (grabber.isEmpty())
        return;
    const StyleRef &style = dragging_ || isSliderDown() ? theme->scroll_bar.grabber_pressed
        : underMouse()                                  ? theme->scroll_bar.grabber_highlight
                                                        : theme->scroll_bar.grabber;
    if (style)
        StylePaint::paint(p, grabber, *style, f);
}

void KitScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QScrollBar::mousePressEvent(event);
    const QRect grabber = grabber_rect();
    const int at = along(event->position().toPoint());
    if (grabber.contains(event->position().toPoint())) {
        dragging_ = true;
        // Keeps the point where the grabber was taken under the pointer; without it the grabber
        // would jump to start at the pointer.
        drag_offset_ = at - along(grabber.topLeft());
        setSliderDown(true);
    } else {
        // A press beside the grabber moves one page towards the pointer and starts no drag.
        const bool before = at < along(grabber.topLeft());
        setValue(value() + (before ? -pageStep() : pageStep()));
    }
    update();
    event->accept();
}

void KitScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return QScrollBar::mouseMoveEvent(event);
    const QRect grabber = grabber_rect();
    const int size = orientation() == Qt::Vertical ? grabber.height() : grabber.width();
    const int free = track_length() - size;
    // A grabber as long as the track has nowhere to go, and the division below would be by zero.
    if (free <= 0)
        return;
    const int pos = std::clamp(along(event->position().toPoint()) - drag_offset_, 0, free);
    // The inverse of grabber_rect(), rounded to the nearest value: position 150 of 300 free over a
    // range of 600 gives 300.
    setValue(minimum() + int(double(pos) * (maximum() - minimum()) / free + 0.5));
    event->accept();
}

void KitScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging_)
        return QScrollBar::mouseReleaseEvent(event);
    dragging_ = false;
    setSliderDown(false);
    update();
    event->accept();
}

void KitScrollBar::enterEvent(QEnterEvent *event)
{
    update();
    QScrollBar::enterEvent(event);
}

void KitScrollBar::leaveEvent(QEvent *event)
{
    update();
    QScrollBar::leaveEvent(event);
}
