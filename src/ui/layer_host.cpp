/*
 * Stacks overlay layers as child widgets of one window and works out which part of each takes the
 * pointer and the keyboard. A LayerHost is found again through a property on its window;
 * add_layer() numbers, sizes and shows a layer, and restack() raises layers and ordered plain
 * widgets from lowest to highest. A Layer watches its panels through an event filter and turns
 * their rectangles into a mask, at the event and again once layouts have settled. It leaves
 * through release(), directly or at the end of a fade.
 */
#include "ui/layer_host.h"

#include "ui/kit_motion.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QRegion>

#include <algorithm>

namespace {
constexpr const char *HOST_PROPERTY = "__layer_host";
// Kept on the widget itself, so the order goes away with the widget and the host has no list to
// clean up.
constexpr const char *ORDER_PROPERTY = "__layer_order";
} // namespace

Layer::Layer(int order, QWidget *parent) : QWidget(parent), order_(order)
{
    setObjectName(QStringLiteral("__layer_%1").arg(order));
    // A layer with nothing that catches the pointer must be invisible to it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

void Layer::set_input(Input input)
{
    input_ = input;
    update_input_region();
}

// Only the position changes. The host's resize handling sets the size alone, so the offset
// survives a window resize.
void Layer::set_offset_y(double offset)
{
    offset_y_ = offset;
    move(0, qRound(offset));
}

void Layer::release()
{
    if (released_)
        return;
    // Set before hide(): layers() skips the layer from here on, although the object lives until
    // the event loop deletes it.
    released_ = true;
    hide();
    deleteLater();
}

void Layer::fade_out_and_release(QWidget *root, double seconds)
{
    if (released_ || fading_)
        return;
    fading_ = true;
    if (!root || !LayerHost::in_tree(root)) {
        release();
        return;
    }
    // The root can be deleted while the fade runs, so each step checks a guarded pointer.
    QPointer<QWidget> target = root;
    KitTransform *transform = KitTransform::of(root);
    // Starts from the present opacity, so a root already at 0.4 fades from 0.4 to 0 without a
    // jump.
    const double from = transform->opacity();
    auto *tween = new KitTween(this, from, 0.0, seconds, Easing::Linear, [target](double value) {
        if (target)
            KitTransform::of(target)->set_opacity(value);
    });
    connect(tween, &KitTween::finished, this, &Layer::release);
    tween->start();
}

void Layer::add_panel(QWidget *panel)
{
    if (!panel || panels_.contains(panel))
        return;
    panels_.append(panel);
    panel->installEventFilter(this);
    update_input_region();
}

QRegion Layer::input_region() const
{
    if (input_ == Input::Block)
        return QRegion(rect());
    QRegion region;
    // isAncestorOf() must hold before mapTo() may be called. isVisibleTo() asks whether the panel
    // would show with the layer, so the region is right even while the layer is still hidden.
    for (const QPointer<QWidget> &panel : panels_) {
        // A panel counts once it is inside the layer; it may be registered before.
        if (!panel || !isAncestorOf(panel) || !panel->isVisibleTo(this) ||
            panel->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        region += QRect(panel->mapTo(this, QPoint(0, 0)), panel->size());
    }
    // Clipped to the layer: a panel 100 px wide that starts at x = -20 counts for 80 px.
    return region & rect();
}

void Layer::update_input_region()
{
    // This pass is up to date, so a queued one still waiting finds the flag down and does nothing.
    update_pending_ = false;
    panels_.removeAll(nullptr);
    if (input_ == Input::Block) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        return;
    }
    const QRegion region = input_region();
    // An empty mask means "no mask" to Qt, which would make the whole layer catch the pointer.
    if (region.isEmpty()) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        return;
    }
    // A mask cuts drawing as well as input: whatever a panel paints outside its own rectangle is
    // not seen here.
    setMask(region);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void Layer::schedule_update()
{
    if (update_pending_)
        return;
    update_pending_ = true;
    // Layouts settle after the event that moved a panel; measure once they have.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (update_pending_)
                update_input_region();
        },
        Qt::QueuedConnection);
}

bool Layer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // The direct update lowers the pending flag, so a burst of moves can queue several calls;
        // the first to run does the work and the others return.
        update_input_region();
        schedule_update();
        break;
    case QEvent::Destroy:
        // The panel is half torn down now, so it is not measured; the queued pass drops its null
        // pointer.
        schedule_update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Layer::hold_keys(std::function<void()> on_back)
{
    holds_keys_ = true;
    on_back_ = std::move(on_back);
    setFocusPolicy(Qt::StrongFocus);
    // A hidden layer takes the focus in showEvent() instead.
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

void Layer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!holds_keys_)
        return;
    // The window's own focus, which stays while another application has the keyboard.
    QWidget *focus = window()->focusWidget();
    // Focus already inside the layer stays where it is, and nothing is remembered to give back.
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    focus_before_ = focus;
    setFocus(Qt::OtherFocusReason);
}

void Layer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!holds_keys_)
        return;
    const QPointer<QWidget> before = focus_before_;
    // Cleared before focus moves, so one show gives focus back at most once.
    focus_before_ = nullptr;
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
}

// Also gets the keys that a focused child ignored, since Qt passes those up to the parent. The
// callback may release this layer: release() only defers the deletion, so the object outlives the
// handler.
void Layer::keyPressEvent(QKeyEvent *event)
{
    if (on_back_ && UIKit::is_back_key(event)) {
        event->accept();
        on_back_();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The dim panel is created before the safe area, so it lies under it. dim_alpha runs from 0 to 1:
// 0.5 gives half-transparent black. Qt does not show children added to a visible parent by itself,
// so build the cover before the layer is shown.
Layer::Cover Layer::build_cover(const QString &prefix, double dim_alpha, int margin)
{
    Cover cover;
    cover.root = new QWidget(this);
    cover.root->setObjectName(prefix + QStringLiteral("Root"));
    new ParentFill(cover.root);

    auto *dim = new KitPanel(UIKit::_flat_box(QColor::fromRgbF(0, 0, 0, dim_alpha), 0), cover.root);
    dim->setObjectName(prefix + QStringLiteral("Dim"));
    new ParentFill(dim);

    cover.area = SafeArea::margin_container(QMargins(margin, margin, margin, margin));
    cover.area->setParent(cover.root);
    cover.area->setObjectName(prefix + QStringLiteral("SafeArea"));
    new ParentFill(cover.area);
    return cover;
}

// Keeps Tab in a ring inside a layer that holds the keys; a child's Tab arrives here because
// QWidget passes the request up to its parent.
bool Layer::focusNextPrevChild(bool next)
{
    if (!holds_keys_)
        return QWidget::focusNextPrevChild(next);
    // The layer itself is a stop too, before its widgets.
    const QList<QWidget *> stops = QList<QWidget *>{this} + UIKit::tab_stops_within(this);
    QWidget *focus = QApplication::focusWidget();
    qsizetype at = stops.indexOf(focus);
    // Focus outside the ring counts as being on the layer itself.
    if (at < 0)
        at = 0;
    const qsizetype count = stops.size();
    // Adding count - 1 steps back without a negative index. With three stops, forward from 2 gives
    // 3 % 3 = 0, and back from 0 gives 2 % 3 = 2.
    stops.at((at + (next ? 1 : count - 1)) % count)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Layer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The region is clipped to the layer's rectangle, so a new size can change it.
    update_input_region();
    schedule_update();
}

LayerHost::LayerHost(QWidget *window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("__layer_host"));
    if (!window)
        return;
    window->setProperty(HOST_PROPERTY, QVariant::fromValue<QObject *>(this));
    window->installEventFilter(this);
}

// Works from any widget in the window; null when the window has no host.
LayerHost *LayerHost::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    const QWidget *top = widget->window();
    return qobject_cast<LayerHost *>(top->property(HOST_PROPERTY).value<QObject *>());
}

void LayerHost::add_layer(Layer *layer)
{
    if (!layer || !window_)
        return;
    // A fresh number puts the layer above earlier ones of the same order, also when it is added a
    // second time.
    layer->attach_seq_ = next_seq_++;
    layer->setParent(window_);
    layer->setGeometry(QRect(QPoint(0, qRound(layer->offset_y())), window_->size()));
    // setParent() hides a widget that changes parent, so it has to be shown again.
    layer->show();
    restack();
}

QList<Layer *> LayerHost::layers() const
{
    QList<Layer *> result;
    if (!window_)
        return result;
    for (QObject *child : window_->children()) {
        // Sequence 0 marks a layer that never went through add_layer(), even if it is a child of
        // the window.
        Layer *layer = qobject_cast<Layer *>(child);
        // A layer being freed has already left the stack.
        if (layer && layer->attach_seq_ != 0 && !layer->released())
            result.append(layer);
    }
    std::stable_sort(result.begin(), result.end(), [](const Layer *a, const Layer *b) {
        if (a->order() != b->order())
            return a->order() < b->order();
        return a->attach_seq() < b->attach_seq();
    });
    return result;
}

QList<Layer *> LayerHost::layers_in_group(const QString &group) const
{
    QList<Layer *> result;
    for (Layer *layer : layers()) {
        if (layer->group() == group)
            result.append(layer);
    }
    return result;
}

void LayerHost::stack(QWidget *widget, int order)
{
    // Only direct children of the window can be ordered among the layers; a Layer is refused
    // because it carries its own order.
    if (!widget || !window_ || widget->parentWidget() != window_ || qobject_cast<Layer *>(widget))
        return;
    widget->setProperty(ORDER_PROPERTY, order);
    restack();
}

void LayerHost::restack()
{
    struct Placed {
        QWidget *widget;
        int order;
        quint64 seq;
    };
    // Collected in a list of its own first, because raise() reorders the window's children.
    QList<Placed> stack;
    for (Layer *layer : layers())
        stack.append({layer, layer->order(), layer->attach_seq()});
    if (window_) {
        for (QObject *child : window_->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            const QVariant order = widget ? widget->property(ORDER_PROPERTY) : QVariant();
            // Sequence 0 puts a plain widget below the layers of the same order: at order 10 it is
            // raised before layers numbered 3 and 5.
            if (order.isValid() && !qobject_cast<Layer *>(widget))
                stack.append({widget, order.toInt(), 0});
        }
    }
    std::stable_sort(stack.begin(), stack.end(), [](const Placed &a, const Placed &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.seq < b.seq;
    });
    // Each raise() goes on top of the one before, so the last ends highest. Children without an
    // order are not raised and stay below.
    for (const Placed &p : stack)
        p.widget->raise();
}

bool LayerHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Resize) {
            for (Layer *layer : layers())
                layer->resize(window_->size());
        } else if (event->type() == QEvent::ChildAdded) {
            // A screen put in the window after the layers must still lie below them.
            auto *child = static_cast<QChildEvent *>(event)->child();
            // Queued because the child may still be inside its constructor, with no order set yet.
            if (child && child->isWidgetType() && !qobject_cast<Layer *>(child))
                QMetaObject::invokeMethod(this, &LayerHost::restack, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
