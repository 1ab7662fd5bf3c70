/*
 * Paints a styled box with room for its shadow, and a turning arc that shows work is under way.
 * Each widget derives its geometry from its own size and the UI scale at paint time. The panel's
 * contents margins are worked out once, in its constructor. The arc's angle advances only on frame
 * ticks, which run between show and hide.
 */
#include "ui/overlay_panel.h"

#include "settings/ui_scale.h"
#include "ui/kit_motion.h"
#include "ui/ui_kit.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

OverlayPanel::OverlayPanel(StyleRef style, QWidget *parent) : QWidget(parent), style_(std::move(style))
{
    setAttribute(Qt::WA_NoSystemBackground, true);
    // The contents margin is the shadow's room plus the style's own margin, so children start
    // inside the box that box_rect() returns, not at the widget's edge.
    const QMargins room = StylePaint::scaled(style_->shadow_extent(), UiScale::factor());
    setContentsMargins(room + StylePaint::scaled(style_->content_margin, UiScale::factor()));
}

QRect OverlayPanel::box_rect() const
{
    return rect().marginsRemoved(StylePaint::scaled(style_->shadow_extent(), UiScale::factor()));
}

void OverlayPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    StylePaint::paint(painter, box_rect(), *style_, UiScale::factor());
}

OverlaySpinner::OverlaySpinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent), loop_(new FrameLoop(this)), color_(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFixedSize(UIKit::px(diameter), UIKit::px(diameter));
    connect(loop_, &FrameLoop::frame, this, [this](double seconds) {
        // 5.6 radians a second, kept within one turn.
        angle_ = std::fmod(angle_ + 5.6 * seconds, 2 * std::numbers::pi);
        update();
    });
}

void OverlaySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loop_->start();
}

void OverlaySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    loop_->stop();
}

void OverlaySpinner::paintEvent(QPaintEvent *)
{
    // The inset leaves room for the stroke, half of which lies outside the ring.
    const double radius = std::min(width(), height()) / 2.0 - UIKit::px(3);
    if (radius <= 1.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - radius, height() / 2.0 - radius, 2 * radius, 2 * radius);
    QColor faint = color_;
    faint.setAlphaF(0.16f);
    painter.setPen(QPen(faint, UIKit::px(3), Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color_, UIKit::px(3), Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise in 1/16 degree; the arc turns clockwise from the angle.
    const int start = -int(std::lround(angle_ * 180.0 / std::numbers::pi * 16));
    // Negative angles run clockwise from three o'clock: an angle_ of pi/2 gives a start of -1440,
    // which is six o'clock, and the arc covers 252 degrees from there.
    painter.drawArc(ring, start, -252 * 16);
}
