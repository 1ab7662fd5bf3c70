/*
 * Drives the kit's animations from a clock and paints their effect on widgets. FrameLoop turns
 * timer ticks into elapsed seconds; KitTween and KitSwing add these up, shape them with ease() and
 * hand the value to a caller's function. KitTransform holds such values for a widget and, through
 * run(), keeps one tween per channel. Tweens delete themselves when finished or cancelled, so a
 * kept pointer to one must be a QPointer.
 */
#include "ui/kit_motion.h"

#include "platform/clock.h"
#include "ui/kit_platform.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

FrameLoop::FrameLoop(QObject *parent) : QObject(parent) {}

void FrameLoop::start()
{
    Clock &clock = KitPlatform::clock();
    if (timer_ && clock_ != &clock) {
        // The kit was handed another clock (a test): the old timer would never fire.
        delete timer_;
        timer_ = nullptr;
    }
    if (!timer_) {
        clock_ = &clock;
        timer_ = clock.create_timer(this);
        connect(timer_, &ClockTimer::timeout, this, [this] {
            // Once the clock is gone a tick counts as exactly one FRAME_MS. The clamp below turns
            // a clock that went backwards into a zero step.
            const qint64 now = clock_ ? clock_->monotonic_ms() : last_ms_ + FRAME_MS;
            const double seconds = std::max<qint64>(0, now - last_ms_) / 1000.0;
            last_ms_ = now;
            emit frame(seconds);
        });
    }
    // A second start() while running must not reset last_ms_, or the time since the last tick
    // would be lost.
    if (timer_->is_active())
        return;
    // Measured from now, so the time spent stopped does not show up as one huge first step.
    last_ms_ = clock.monotonic_ms();
    timer_->start(FRAME_MS);
}

void FrameLoop::stop()
{
    if (timer_)
        timer_->stop();
}

bool FrameLoop::is_running() const
{
    return timer_ && timer_->is_active();
}

double ease(Easing easing, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (easing) {
    case Easing::Linear:
        return t;
    case Easing::QuadOut:
        return 1.0 - (1.0 - t) * (1.0 - t);
    case Easing::CubicOut:
        return 1.0 - std::pow(1.0 - t, 3.0);
    case Easing::BackOut: {
        // Overshoots by the usual tenth before it settles, as QEasingCurve::OutBack does.
        constexpr double s = 1.70158;
        // With t = 0.5, u is -0.5 and the result about 1.088, already past the end; t = 0 gives 0
        // and t = 1 gives 1.
        const double u = t - 1.0;
        return u * u * ((s + 1.0) * u + s) + 1.0;
    }
    case Easing::SineInOut:
        return 0.5 - 0.5 * std::cos(std::numbers::pi * t);
    }
    return t;
}

KitTween::KitTween(QObject *parent, double from, double to, double seconds, Easing easing,
                   std::function<void(double)> apply, double delay)
    : QObject(parent),
      loop_(this),
      from_(from),
      to_(to),
      seconds_(std::max(0.0, seconds)),
      delay_(std::max(0.0, delay)),
      easing_(easing),
      apply_(std::move(apply))
{
    connect(&loop_, &FrameLoop::frame, this, &KitTween::step);
}

void KitTween::start()
{
    elapsed_ = 0.0;
    loop_.start();
}

// The blocked signals keep finished() from being emitted in the time before deleteLater() takes
// effect.
void KitTween::cancel()
{
    loop_.stop();
    apply_ = nullptr;
    blockSignals(true);
    deleteLater();
}

void KitTween::step(double seconds)
{
    elapsed_ += seconds;
    // Nothing is applied during the delay, not even from_. With a delay of 0.1 and a length of
    // 0.2, 0.15 elapsed gives t = 0.05, a quarter of the way.
    const double t = elapsed_ - delay_;
    if (t < 0)
        return;
    // The last step applies to_ itself, free of rounding, and a zero length ends here before the
    // division by seconds_.
    const bool done = seconds_ <= 0.0 || t >= seconds_;
    const double value = done ? to_ : from_ + (to_ - from_) * ease(easing_, t / seconds_);
    if (apply_)
        apply_(value);
    if (done) {
        loop_.stop();
        emit finished();
        deleteLater();
    }
}

KitSwing::KitSwing(QObject *parent, double from, double to, double seconds, Easing easing,
                   std::function<void(double)> apply)
    : QObject(parent),
      loop_(this),
      from_(from),
      to_(to),
      seconds_(std::max(0.001, seconds)),
      easing_(easing),
      apply_(std::move(apply))
{
    connect(&loop_, &FrameLoop::frame, this, [this](double seconds) {
        // Wraps at one full cycle, there and back: with seconds_ = 0.5, 0.9 + 0.2 becomes 0.1 of
        // the next cycle.
        elapsed_ = std::fmod(elapsed_ + seconds, 2.0 * seconds_);
        apply_now();
    });
}

void KitSwing::start()
{
    if (loop_.is_running())
        return;
    // Puts the current value in place at once instead of waiting for the first tick.
    apply_now();
    loop_.start();
}

void KitSwing::stop()
{
    loop_.stop();
}

void KitSwing::apply_now()
{
    // Out for the first half of a cycle, back along the same curve for the second.
    const double t = elapsed_ < seconds_ ? elapsed_ / seconds_ : 2.0 - elapsed_ / seconds_;
    if (apply_)
        apply_(from_ + (to_ - from_) * ease(easing_, t));
}

KitTransform::KitTransform(QWidget *widget) : QGraphicsEffect(widget)
{
    setEnabled(false);
}

KitTransform *KitTransform::of(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (auto *own = find(widget))
        return own;
    // Any other kind of graphics effect on the widget is deleted here, as a widget holds just one
    // and owns it.
    auto *effect = new KitTransform(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

KitTransform *KitTransform::find(const QWidget *widget)
{
    return widget ? qobject_cast<KitTransform *>(widget->graphicsEffect()) : nullptr;
}

void KitTransform::set_scale(double x, double y)
{
    scale_x_ = x;
    scale_y_ = y;
    changed();
}

void KitTransform::set_rotation(double degrees)
{
    rotation_ = degrees;
    changed();
}

void KitTransform::set_opacity(double opacity)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    changed();
}

void KitTransform::set_tint(const QColor &tint)
{
    tint_ = tint;
    changed();
}

// Exact comparison is enough, since a tween ending on a rest value applies precisely that value.
bool KitTransform::at_rest() const
{
    return scale_x_ == 1.0 && scale_y_ == 1.0 && rotation_ == 0.0 && opacity_ == 1.0 && tint_ == QColor(Qt::white);
}

// Passing null only cancels what runs on the channel; passing the tween already there restarts it
// from the beginning.
void KitTransform::run(const char *channel, KitTween *tween)
{
    QPointer<KitTween> &slot = running_[QByteArray(channel)];
    if (slot && slot != tween)
        slot->cancel();
    slot = tween;
    if (tween)
        tween->start();
}

void KitTransform::changed()
{
    setEnabled(!at_rest());
    update();
}

void KitTransform::draw(QPainter *painter)
{
    if (at_rest()) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    if (tint_ != QColor(Qt::white)) {
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tp(&image);
        tp.setCompositionMode(QPainter::CompositionMode_Multiply);
        tp.fillRect(image.rect(), tint_);
        // Multiplying also colours the transparent pixels, so the original's alpha is used to cut
        // the shape out again.
        tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tp.drawPixmap(0, 0, pixmap);
        tp.end();
        pixmap = QPixmap::fromImage(image);
    }
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = bounds.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the centre and back, so the widget turns and grows in place. The scale
    // acts along the widget's own axes, before the rotation.
    painter->translate(centre);
    painter->rotate(rotation_);
    painter->scale(scale_x_, scale_y_);
    painter->translate(-centre);
    // Multiplied with the painter's own opacity, which may already be below 1.
    painter->setOpacity(painter->opacity() * opacity_);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
