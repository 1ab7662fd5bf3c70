// The kit's three small motions: entrance, press feedback and spin.
#include "ui/haptics.h"
#include "ui/kit_motion.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace {

void scale_to(QWidget *w, double target)
{
    // A button outside the screen tree keeps its scale; the step is skipped.
    if (!w || !w->isVisible())
        return;
    KitTransform *t = KitTransform::of(w);
    if (t->scale_x() == target && t->scale_y() == target) {
        // A press released before its first frame would otherwise carry on to the held scale.
        t->run("scale", nullptr);
        return;
    }
    const double from = t->scale_x();
    // A tween is a child of the transform it drives, so it never outlives it.
    auto *tween =
        new KitTween(t, from, target, UIKit::PRESS_SECONDS, Easing::QuadOut, [t](double v) { t->set_scale(v, v); });
    t->run("scale", tween);
}

// Scales a button down while it is held, with a haptic tap; back up on release, on leaving,
// and when a drag takes the press away.
class PressFeedback : public QObject {
public:
    explicit PressFeedback(QAbstractButton *button) : QObject(button), button_(button)
    {
        connect(button, &QAbstractButton::pressed, this, [this] {
            scale_to(button_, UIKit::PRESS_SCALE);
            Haptics::tap();
        });
        connect(button, &QAbstractButton::released, this, [this] { scale_to(button_, 1.0); });
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // While the button is being destroyed, QWidget's own destructor still sends it focus
        // and hide events; by then it is no button any more, which qobject_cast can tell.
        if (watched == button_ && qobject_cast<QAbstractButton *>(watched)) {
            switch (event->type()) {
            case QEvent::Leave:
            case QEvent::FocusOut:
            case QEvent::Hide:
            case QEvent::EnabledChange:
                if (!button_->isDown())
                    scale_to(button_, 1.0);
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    QAbstractButton *button_;
};

bool laid_out(const QWidget *node)
{
    const QWidget *parent = node->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(node)) >= 0;
}

void play_entrance(QWidget *node, double delay)
{
    KitTransform *t = KitTransform::of(node);
    t->set_opacity(0.0);
    auto *fade = new KitTween(
        t, 0.0, 1.0, UIKit::ENTER_SECONDS, Easing::CubicOut, [t](double v) { t->set_opacity(v); }, delay);
    t->run("opacity", fade);
    if (laid_out(node)) {
        t->set_scale(1.0, 0.97);
        auto *grow = new KitTween(
            t, 0.97, 1.0, UIKit::ENTER_SECONDS, Easing::CubicOut, [t](double v) { t->set_scale(1.0, v); }, delay);
        t->run("scale", grow);
        return;
    }
    const int rest = node->y();
    const int lowered = rest + UIKit::px(14);
    node->move(node->x(), lowered);
    // The node owns its transform, and so the tween: it is alive whenever the tween steps.
    auto *rise = new KitTween(
        t, lowered, rest, UIKit::ENTER_SECONDS, Easing::CubicOut,
        [node](double v) { node->move(node->x(), int(std::lround(v))); }, delay);
    t->run("position", rise);
}

// Plays the entrance once, when the node first enters a shown screen.
class EntranceOnShow : public QObject {
public:
    EntranceOnShow(QWidget *node, double delay) : QObject(node), delay_(delay) { node->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *node = static_cast<QWidget *>(watched);
            node->removeEventFilter(this);
            deleteLater();
            play_entrance(node, delay_);
        }
        return false;
    }

private:
    double delay_;
};

} // namespace

void UIKit::animate_press(QAbstractButton *button)
{
    if (!button || button->property(PRESS_MARK).toBool())
        return;
    button->setProperty(PRESS_MARK, true);
    new PressFeedback(button);
}

void UIKit::animate_in(QWidget *node, double delay)
{
    if (!node)
        return;
    if (!node->isVisible()) {
        new EntranceOnShow(node, delay);
        return;
    }
    play_entrance(node, delay);
}

void UIKit::spin(QWidget *node, double turns)
{
    if (!node || !node->isVisible())
        return;
    KitTransform *t = KitTransform::of(node);
    t->set_rotation(0.0);
    auto *tween =
        new KitTween(t, 0.0, 360.0 * turns, SPIN_SECONDS, Easing::CubicOut, [t](double v) { t->set_rotation(v); });
    QObject::connect(tween, &KitTween::finished, t, [t] { t->set_rotation(0.0); });
    t->run("rotation", tween);
}
