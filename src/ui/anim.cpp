/*
 * Starts the short motions of the interface: fades, slides, pops, shakes, tints and scrolling.
 * Each helper builds an AnimMotion on its widget, gives it steps of tracks that write the widget's
 * KitTransform, position or scroll value, and starts it; offscreen_down alone moves at once.
 * Widgets outside the tree are passed over, except by fade_in, which waits for their entry.
 * Motions that could clash over one property use a named channel: the newer one stops the older
 * and inherits its resting value, so the widget still ends where it belongs.
 */
#include "ui/anim.h"

#include "ui/anim_motion.h"
#include "ui/kit_motion.h"
#include "ui/layer_host.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

using Track = AnimMotion::Track;

// Waits once for a widget to enter the tree, following it as it is put into parents that are
// themselves still outside.
class TreeEntryWatcher final : public QObject {
public:
    // The watcher is a child of the widget it waits for, so it goes with the widget and the
    // callback is never run for a deleted one.
    TreeEntryWatcher(QWidget *widget, std::function<void(QWidget *)> entered)
        : QObject(widget), widget_(widget), entered_(std::move(entered))
    {
        setObjectName(QStringLiteral("__anim_tree_entry"));
        watch();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the outermost ancestor, because ParentChange is sent only to the
        // widget that is itself moved, not to those inside it.
        if (event->type() == QEvent::ParentChange && watched == top_ && widget_) {
            if (LayerHost::in_tree(widget_)) {
                // The filter comes off first, so the entry is reported once. The callback is moved
                // to a local before it runs, and the watcher goes by deleteLater because its own
                // eventFilter is still on the stack.
                top_->removeEventFilter(this);
                QPointer<QWidget> widget = widget_;
                auto entered = std::move(entered_);
                deleteLater();
                if (widget)
                    entered(widget);
            } else {
                // The new parent is outside too, so the watch climbs to it: when a label is put
                // into a loose card, the card is watched next.
                watch();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch()
    {
        // The old top is released first, so that only one widget is filtered at a time.
        if (top_)
            top_->removeEventFilter(this);
        top_ = widget_->window();
        top_->installEventFilter(this);
    }

    QPointer<QWidget> widget_;
    QPointer<QWidget> top_;
    std::function<void(QWidget *)> entered_;
};

// Keeps a duration above zero: 0 or a negative one becomes the minimum, such as 0.01 s.
double at_least(double value, double min)
{
    return std::max(value, min);
}

// Hands over a reader, not a number, so that a motion can start from the opacity the widget has
// when it is asked.
std::function<double()> opacity_now(QWidget *w)
{
    return [w] { return KitTransform::of(w)->opacity(); };
}

std::function<void(double)> set_opacity(QWidget *w)
{
    return [w](double v) { KitTransform::of(w)->set_opacity(v); };
}

// Starts a motion that owns a channel of its widget. The resting value comes from a motion of
// that channel still running (which is stopped), else from the widget as it stands, so
// overlapping calls never take a value in mid-flight for the resting one.
template <typename Read>
AnimMotion *channel_motion(QWidget *w, const QByteArray &channel, QEasingCurve curve, Read read_now, QVariant *rest,
                           double delay = 0.0)
{
    // The resting value is read before cancel ends the motion that holds it, and is passed on to
    // the new motion for the next call. A widget sliding to y = 100 that is caught at 105 keeps
    // 100 as its rest. The caller still has to add the steps and call start.
    AnimMotion *previous = AnimMotion::running(w, channel);
    *rest = previous ? previous->rest() : read_now();
    if (previous)
        previous->cancel();
    auto *motion = new AnimMotion(w, channel, curve, delay);
    motion->set_rest(*rest);
    return motion;
}

void fade_in_now(QWidget *node, double duration, double delay)
{
    // Hidden at once rather than at the first tick, otherwise the widget would show in full during
    // the delay.
    KitTransform::of(node)->set_opacity(0.0);
    auto *motion = new AnimMotion(node, {}, QEasingCurve::OutCubic, delay);
    motion->step({Track{opacity_now(node), 1.0, at_least(duration, 0.01), set_opacity(node)}});
    motion->start();
}

} // namespace

// Tells null and out-of-tree widgets apart from shown ones, but reads the pointer to do so: a
// deleted widget must not be passed.
bool Anim::is_alive(const QWidget *node)
{
    return node && LayerHost::in_tree(node);
}

bool Anim::in_layout(const QWidget *widget)
{
    const QWidget *parent = widget ? widget->parentWidget() : nullptr;
    // Asks the parent's own layout only; indexOf does not search layouts nested in it.
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(widget)) >= 0;
}

void Anim::fade_in(QWidget *node, double duration, double delay)
{
    if (!node)
        return;
    if (!LayerHost::in_tree(node)) {
        // The widget keeps its present opacity until it enters the tree; the fade and its delay
        // are counted from that moment.
        new TreeEntryWatcher(node, [duration, delay](QWidget *w) { fade_in_now(w, duration, delay); });
        return;
    }
    fade_in_now(node, duration, delay);
}

// Starts from the present opacity, so a widget caught half faded does not jump. A node outside the
// tree is neither faded nor freed, even with free_after, and stays the caller's.
void Anim::fade_out(QWidget *node, double duration, bool free_after)
{
    if (!is_alive(node))
        return;
    auto *motion = new AnimMotion(node, {}, QEasingCurve::InCubic);
    motion->step({Track{opacity_now(node), 0.0, at_least(duration, 0.01), set_opacity(node)}});
    if (free_after)
        motion->on_finished([node] { node->deleteLater(); });
    motion->start();
}

void Anim::slide_in(QWidget *widget, QPointF offset, double duration, double delay)
{
    if (!is_alive(widget))
        return;
    KitTransform *transform = KitTransform::of(widget);
    transform->set_opacity(0.0);
    const double seconds = at_least(duration, 0.01);
    // A widget that no layout manages can really be moved, so its position is animated and the
    // "pos" channel guards its resting place.
    if (!in_layout(widget)) {
        QVariant rest;
        AnimMotion *motion = channel_motion(
            widget, "pos", QEasingCurve::OutCubic, [widget] { return QVariant(widget->pos()); }, &rest, delay);
        // The target is the resting place, not the present one, so repeated slides do not drift.
        // From a rest of (20, 100) with offset (0, 10) the widget starts at (20, 110) and rises to
        // (20, 100).
        const QPoint target = rest.toPoint();
        const QPointF start = QPointF(target) + offset;
        widget->move(start.toPoint());
        // Clears a scale left by a pop or a grow, since this branch does not animate the scale.
        transform->set_scale(1.0, 1.0);
        // The fade runs apart from the position: a shake that takes the position over must not
        // leave the widget half transparent. A newer slide takes the fade over.
        if (AnimMotion *previous = AnimMotion::running(widget, "slide_fade"))
            previous->cancel();
        auto *fade = new AnimMotion(widget, "slide_fade", QEasingCurve::OutCubic, delay);
        fade->step({Track{opacity_now(widget), 1.0, seconds, set_opacity(widget)}});
        fade->start();
        // Each setter writes one coordinate and keeps the other as it stands, so the two tracks do
        // not overwrite each other's progress.
        motion->step({AnimMotion::constant_from(start.x(), target.x(), seconds,
                                                [widget](double x) { widget->move(qRound(x), widget->y()); }),
                      AnimMotion::constant_from(start.y(), target.y(), seconds,
                                                [widget](double y) { widget->move(widget->x(), qRound(y)); })});
        motion->start();
        return;
    }
    // The layout would undo a move: the widget grows into place instead.
    transform->set_scale(1.0, 0.97);
    auto *motion = new AnimMotion(widget, {}, QEasingCurve::OutCubic, delay);
    motion->step({Track{opacity_now(widget), 1.0, seconds, set_opacity(widget)},
                  AnimMotion::constant_from(0.97, 1.0, seconds,
                                            [widget](double y) { KitTransform::of(widget)->set_scale(1.0, y); })});
    motion->start();
}

void Anim::stagger(const QList<QObject *> &nodes, double step, double duration)
{
    // The delay grows with the place in the list: with a step of 0.05 the third node starts after
    // 0.10 s. An entry that is no widget is skipped but still takes its turn.
    for (int i = 0; i < nodes.size(); ++i) {
        auto *widget = qobject_cast<QWidget *>(nodes[i]);
        if (widget)
            slide_in(widget, QPointF(0, 10), duration, i * step);
    }
}

void Anim::stagger_children(QWidget *host, double step, double duration)
{
    if (!host)
        return;
    QList<QObject *> items;
    // A host's children include its layout and other plain objects. They are left out here so that
    // they add no gaps to the delays. The order is that of children(), not the order on the
    // screen.
    for (QObject *child : host->children()) {
        if (child->isWidgetType())
            items.append(child);
    }
    stagger(items, step, duration);
}

void Anim::pop_in(QWidget *widget, double duration)
{
    if (!is_alive(widget))
        return;
    KitTransform *transform = KitTransform::of(widget);
    transform->set_opacity(0.0);
    transform->set_scale(0.9, 0.9);
    auto *motion = new AnimMotion(widget, {}, QEasingCurve::OutBack);
    // The opacity is done at 70 per cent of the time, so a pop of 0.3 s is fully visible after
    // 0.21 s. OutBack overshoots its end before settling, which makes the widget grow slightly
    // past full size and come back.
    motion->step({Track{opacity_now(widget), 1.0, at_least(duration * 0.7, 0.01), set_opacity(widget)},
                  AnimMotion::constant_from(0.9, 1.0, at_least(duration, 0.01),
                                            [widget](double s) { KitTransform::of(widget)->set_scale(s, s); })});
    motion->start();
}

void Anim::pulse(QWidget *node, double duration)
{
    if (!is_alive(node))
        return;
    auto *motion = new AnimMotion(node, {}, QEasingCurve::InOutSine);
    // Dims to 0.55 in the first half and returns in the second. The end is full opacity, whatever
    // the widget had before.
    motion->step({Track{opacity_now(node), 0.55, duration / 2, set_opacity(node)}});
    motion->step({Track{opacity_now(node), 1.0, duration / 2, set_opacity(node)}});
    motion->start();
}

void Anim::shake(QWidget *widget, double intensity, double duration)
{
    if (!is_alive(widget))
        return;
    QVariant rest;
    // A layout would put a moved widget back, so a managed one is turned about its resting angle
    // instead of shifted.
    if (in_layout(widget)) {
        AnimMotion *motion = channel_motion(
            widget, "rotation", QEasingCurve::InOutSine,
            [widget] { return QVariant(KitTransform::of(widget)->rotation()); }, &rest);
        const double start = rest.toDouble();
        const double quarter = duration / 4;
        auto turn = [widget](double r) { KitTransform::of(widget)->set_rotation(r); };
        auto now = [widget] { return KitTransform::of(widget)->rotation(); };
        motion->step({Track{now, start + SHAKE_DEGREES, quarter, turn}});
        motion->step({Track{now, start - SHAKE_DEGREES, quarter, turn}});
        // Ends on the angle from the channel, so a shake started during another does not leave the
        // widget tilted.
        motion->step({Track{now, start, quarter, turn}});
        motion->start();
        return;
    }
    // Shares the "pos" channel with slide_in: a shake during a slide stops it and ends at the
    // slide's target.
    AnimMotion *motion = channel_motion(
        widget, "pos", QEasingCurve::InOutSine, [widget] { return QVariant(widget->pos()); }, &rest);
    const QPoint start = rest.toPoint();
    const double fifth = duration / 5;
    auto move_x = [widget](double x) { widget->move(qRound(x), widget->y()); };
    auto now = [widget] { return double(widget->x()); };
    // A slide stopped on its way leaves the height where it stood; the rest holds the height.
    widget->move(widget->x(), start.y());
    // The swing is taken about the resting x: with x = 20 and an intensity of 6 the widget goes to
    // 26, then 14, then back to 20.
    motion->step({Track{now, start.x() + intensity, fifth, move_x}});
    motion->step({Track{now, start.x() - intensity, fifth, move_x}});
    motion->step({Track{now, double(start.x()), fifth, move_x}});
    motion->start();
}

void Anim::flash(QWidget *node, const QColor &color, double duration)
{
    if (!is_alive(node))
        return;
    QVariant rest;
    AnimMotion *motion = channel_motion(
        node, "tint", QEasingCurve::OutQuad, [node] { return QVariant(KitTransform::of(node)->tint()); }, &rest);
    const QColor from = color;
    // A flash during another one takes the tint from before the first, not the half-faded colour,
    // so the widget does not stay stained.
    const QColor to = rest.value<QColor>();
    KitTransform::of(node)->set_tint(from);
    // The track runs a share t from 0 to 1, and the channels, alpha included, are mixed by it. Red
    // going from 1.0 to 0.2 stands at 0.8 when t is 0.25.
    motion->step({AnimMotion::constant_from(0.0, 1.0, at_least(duration, 0.05), [node, from, to](double t) {
        const auto mix = [t](double a, double b) { return a + (b - a) * t; };
        KitTransform::of(node)->set_tint(
            QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                             float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF()))));
    })});
    // The last value is the resting tint itself, not a rounded mix of it.
    motion->on_finished([node, to] { KitTransform::of(node)->set_tint(to); });
    motion->start();
}

void Anim::spin(QWidget *widget, double turns, double duration)
{
    if (!is_alive(widget))
        return;
    KitTransform::of(widget)->set_rotation(0.0);
    auto *motion = new AnimMotion(widget, {}, QEasingCurve::OutCubic);
    // Two turns run to 720 degrees; negative turns go the other way. The angle is put back to 0 at
    // the end, which after whole turns looks the same and keeps the transform at rest.
    motion->step({AnimMotion::constant_from(0.0, 360.0 * turns, at_least(duration, 0.05),
                                            [widget](double r) { KitTransform::of(widget)->set_rotation(r); })});
    // The motion is the widget's child, so the widget is alive whenever it finishes.
    motion->on_finished([widget] { KitTransform::of(widget)->set_rotation(0.0); });
    motion->start();
}

void Anim::crossfade(QWidget *old_node, QWidget *new_node, double duration)
{
    // The old node is deleted once its fade ends, so the caller must not keep using it.
    fade_out(old_node, duration, true);
    // Checked here because fade_in would otherwise wait for a node outside the tree. The new node
    // starts halfway: with 0.3 s it begins at 0.15 and is done at 0.45.
    if (is_alive(new_node))
        fade_in(new_node, duration, duration / 2);
}

void Anim::scroll_to_bottom(QAbstractScrollArea *scroll, double duration)
{
    if (!is_alive(scroll))
        return;
    QScrollBar *bar = scroll->verticalScrollBar();
    // A bar that is switched off is taken to mean that the area is not to be scrolled.
    if (!bar || scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return;
    auto *motion = new AnimMotion(scroll, {}, QEasingCurve::OutQuad);
    // The motion lives with the scroll area, but the area's bar can be replaced while it runs, so
    // the bar is guarded separately.
    QPointer<QScrollBar> guard(bar);
    // The end is the maximum at the moment of the call. Content added or laid out afterwards is
    // not followed, so the layout should be settled first.
    motion->step({Track{[guard] { return guard ? double(guard->value()) : 0.0; }, double(bar->maximum()),
                        at_least(duration, 0.05),
                        [guard](double v) {
                            if (guard)
                                guard->setValue(qRound(v));
                        }}});
    motion->start();
}

void Anim::offscreen_down(QWidget *widget, double distance)
{
    if (!is_alive(widget))
        return;
    // Moves at once, and repeated calls add up: y = 100 with a distance of 40 gives 140, then 180.
    // No channel records the old place, so a slide_in started afterwards, with no "pos" motion
    // running, takes the moved place as its target.
    widget->move(widget->x(), widget->y() + qRound(distance));
}
