/*
 * Paints an analogue clock face and a toothed gear with QPainter, both in logical px through
 * begin_logical. The face holds a second of the day that set_day_seconds writes, both for the
 * owner and for its own frame timer; showing the widget starts that timer and hiding it stops it.
 * The gear has no timer: its owner sets tooth count, angle and zoom, and each setter asks for a
 * repaint.
 */
#include "maintenance/maintenance_clock.h"

#include "platform/clock.h"
#include "ui/ui_kit.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTau = 6.283185307179586;

// An angle measured clockwise from 12 o'clock, as a direction on a screen whose y grows down.
QPointF direction(double angle)
{
    // 0 gives (0, -1), straight up; a quarter turn gives (1, 0), to the right.
    return {std::sin(angle), -std::cos(angle)};
}

// Paints in the UI's logical px: the painter is scaled by the UI factor, and the returned size
// is the widget's in logical px.
QSizeF begin_logical(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double k = UIKit::scale_factor();
    painter.scale(k, k);
    // A widget 186 px wide at a factor of 1.5 gives 124 logical px.
    return QSizeF(painter.device()->width() / k, painter.device()->height() / k);
}

void line(QPainter &painter, QPointF from, QPointF to, double width, const QColor &color)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(from, to);
}

void disc(QPainter &painter, QPointF centre, double radius, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

// --- Clock face ------------------------------------------------------------------------------

MaintenanceClockFace::MaintenanceClockFace(Clock *clock, QWidget *parent) : QWidget(parent), clock_(clock)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    if (clock_) {
        timer_ = clock_->create_timer(this);
        connect(timer_, &ClockTimer::timeout, this, &MaintenanceClockFace::frame);
    }
}

void MaintenanceClockFace::set_day_seconds(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    // fmod keeps the sign: 90000 gives 3600, while -10 stays -10 and becomes 86390 in the next
    // step.
    double wrapped = std::fmod(value, DAY_SECONDS);
    if (wrapped < 0.0)
        wrapped += DAY_SECONDS;
    // fmod of a value a hair below a whole day rounds back up to the day itself.
    seconds_ = wrapped >= DAY_SECONDS ? 0.0 : wrapped;
    update();
}

bool MaintenanceClockFace::is_running() const
{
    return timer_ && timer_->is_active();
}

void MaintenanceClockFace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!timer_ || !clock_)
        return;
    // Restarts the measure at each show; otherwise the first frame would add the whole time spent
    // hidden.
    last_ms_ = clock_->monotonic_ms();
    timer_->start(FRAME_MS);
}

void MaintenanceClockFace::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (timer_)
        timer_->stop();
}

void MaintenanceClockFace::frame()
{
    if (!clock_)
        return;
    const qint64 now = clock_->monotonic_ms();
    // Real elapsed time is added rather than FRAME_MS, so a frame that comes 40 ms after the last
    // moves the hands by 0.04 s and late frames do not slow the clock. A reading that goes back
    // counts as 0.
    const qint64 elapsed = std::max<qint64>(0, now - last_ms_);
    last_ms_ = now;
    set_day_seconds(seconds_ + double(elapsed) / 1000.0);
}

void MaintenanceClockFace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF size = begin_logical(painter);
    const double r = std::min(size.width(), size.height()) / 2.0 - 6.0;
    // A face this small has no room for ticks and hands and stays blank; at 124 logical px r is
    // 56.
    if (r <= 4.0)
        return;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);

    disc(painter, c, r, FACE_COLOR);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(RIM_COLOR, 2.0));
    painter.drawEllipse(c, r, r);

    for (int i = 0; i < 12; ++i) {
        const bool quarter = i % 3 == 0;
        const QPointF d = direction(i * kTau / 12.0);
        line(painter, c + d * (r - (quarter ? 11.0 : 7.0)), c + d * (r - 4.0), quarter ? 2.0 : 1.0, TICK_COLOR);
    }

    // The hour hand turns twice a day; fractions of a second move every hand smoothly.
    const double s = seconds_;
    // 06:00 is 21600 s, half a turn, so the hand points down; 18:00 gives one and a half turns and
    // the same direction, so no fmod is needed.
    line(painter, c, c + direction(s / 43200.0 * kTau) * (0.48 * r), 4.0, HOUR_HAND_COLOR);
    line(painter, c, c + direction(std::fmod(s, 3600.0) / 3600.0 * kTau) * (0.70 * r), 3.0, MINUTE_HAND_COLOR);
    line(painter, c, c + direction(std::fmod(s, 60.0) / 60.0 * kTau) * (0.84 * r), 1.5, SECOND_HAND_COLOR);
    disc(painter, c, 3.0, RIM_COLOR);
}

// --- Gear ------------------------------------------------------------------------------------

MaintenanceGear::MaintenanceGear(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

void MaintenanceGear::setup(int teeth, const QColor &color, const QColor &hub_color)
{
    // The lower bound also keeps the division by teeth_ in paintEvent away from zero.
    teeth_ = std::clamp(teeth, MIN_TEETH, MAX_TEETH);
    color_ = color;
    hub_color_ = hub_color;
    update();
}

void MaintenanceGear::set_rotation(double degrees)
{
    rotation_ = std::isfinite(degrees) ? degrees : 0.0;
    update();
}

void MaintenanceGear::set_zoom(double factor, QPointF origin)
{
    zoom_ = std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
    zoom_origin_ = origin;
    update();
}

void MaintenanceGear::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF size = begin_logical(painter);
    const double r = std::min(size.width(), size.height()) / 2.0 - 2.0;
    if (r <= 6.0)
        return;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    // The origin is given in widget px, while the painter already works in logical px.
    const QPointF origin = zoom_origin_ / UIKit::scale_factor();
    // Qt applies the last call to a point first: a tooth is rotated about (0, 0), moved to the
    // centre as seen from the origin, scaled and moved back. With centre x 46, origin x 60 and
    // zoom 1.1 the gear's centre lands at 60 - 15.4 = 44.6.
    painter.translate(origin);
    painter.scale(zoom_, zoom_);
    painter.translate(c - origin);
    painter.rotate(rotation_);

    const double body = 0.66 * r;
    const double step = kTau / teeth_;
    // Teeth start inside the body disc, at 0.82 of its radius, so the disc drawn after them covers
    // their roots and no gap shows.
    const double root = 0.82 * body;
    const double spread = r * std::tan(0.16 * step);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    for (int i = 0; i < teeth_; ++i) {
        const double a = i * step;
        const QPointF d = direction(a);
        const QPointF t(std::cos(a), std::sin(a));
        const QPointF inner = d * root;
        const QPointF outer = d * (0.88 * r);
        const double inner_half = spread * 0.55;
        const double outer_half = spread * 0.85;
        painter.drawPolygon(
            QPolygonF{inner - t * inner_half, outer - t * outer_half, outer + t * outer_half, inner + t * inner_half});
    }
    disc(painter, QPointF(0, 0), body, color_);
    disc(painter, QPointF(0, 0), 0.4 * body, hub_color_);
}
