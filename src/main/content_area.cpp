/*
 * Stacks child widgets over the same area, each shifted sideways by a stored offset, and animates
 * one of them into place. Offsets live in the area's hash, while opacity lives in each child's
 * graphics effect. A slide writes both through the area from a single tween.
 */
#include "main/content_area.h"

#include "ui/kit_motion.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

ContentArea::ContentArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ContentArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ContentArea::add_layer(QWidget *child)
{
    child->setParent(this);
    offsets_.insert(child, 0.0);
    _place(child);
}

void ContentArea::set_offset(QWidget *child, double offset)
{
    offsets_.insert(child, offset);
    _place(child);
}

double ContentArea::offset(const QWidget *child) const
{
    return offsets_.value(child, 0.0);
}

void ContentArea::set_opacity(QWidget *child, double opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(child->graphicsEffect());
    if (!effect) {
        // A child without an effect is already opaque, so none is created for it.
        if (opacity >= 1.0)
            return;
        effect = new QGraphicsOpacityEffect(child);
        child->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    // At rest the layer paints directly, without the off-screen pass of the effect.
    effect->setEnabled(opacity < 1.0);
}

double ContentArea::opacity(const QWidget *child) const
{
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(child->graphicsEffect());
    // A disabled effect does not touch the painting, so the child counts as opaque.
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

void ContentArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Direct children that were never given an offset keep their own geometry.
        if (offsets_.contains(child))
            _place(child);
    }
}

void ContentArea::_place(QWidget *child)
{
    child->setGeometry(rect().translated(qRound(offsets_.value(child, 0.0)), 0));
}

LayerSlide::LayerSlide(ContentArea &area, QWidget &layer, QObject *parent)
    : QObject(parent), area_(area), layer_(&layer)
{
}

void LayerSlide::start(double from_offset, double seconds)
{
    // The old tween has to stop first, or it would go on writing over the new slide's values.
    settle();
    from_ = from_offset;
    seconds_ = seconds;
    if (layer_) {
        area_.set_opacity(layer_, 0.0);
        area_.set_offset(layer_, from_offset);
    }
    tween_ = new KitTween(this, 0.0, 1.0, seconds, Easing::CubicOut, [this](double t) {
        // The layer may be destroyed during the slide; the guarded pointer is then null.
        if (!layer_)
            return;
        area_.set_opacity(layer_, t);
        // At t = 0.25 a slide from 40 stands at offset 30 with opacity 0.25.
        area_.set_offset(layer_, from_ * (1.0 - t));
    });
    // Clearing the pointer is what makes running() false after a slide ends by itself.
    connect(tween_, &KitTween::finished, this, [this] { tween_ = nullptr; });
    tween_->start();
}

void LayerSlide::settle()
{
    if (tween_)
        tween_->cancel();
    tween_ = nullptr;
    if (!layer_)
        return;
    area_.set_opacity(layer_, 1.0);
    area_.set_offset(layer_, 0.0);
}
