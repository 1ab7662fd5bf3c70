/*
 * Draws the kit's basic widgets and settles which look each one wears: its own overrides or style
 * first, then the theme found for it. A panel's shadow normally falls outside its rectangle, so
 * the parent paints it, a parent panel in its own paint event and a plain parent through an event
 * filter. Changes to a panel therefore repaint the shadow's old and new areas on the parent too.
 * The shimmer and the spinner animate only between their show and hide events.
 */
#include "ui/kit_widgets.h"

#include "ui/kit_widget_paint.h"
#include "ui/ui_kit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace KitWidgetPaint;

// The theme found for the widget, or the shared current one when there is none.
ThemeRef KitLook::theme_for(const QWidget *widget)
{
    ThemeRef theme = UIKit::theme_of(widget);
    return theme ? theme : UIKit::theme();
}

const ControlLook &KitLook::of_kind(const KitTheme &theme, LookKind kind)
{
    switch (kind) {
    case LookKind::PushButton:
        return theme.push_button;
    case LookKind::LineEdit:
        return theme.line_edit;
    case LookKind::TextArea:
        return theme.text_area;
    case LookKind::CheckBox:
        return theme.check_box;
    case LookKind::Switch:
        return theme.switch_button;
    case LookKind::OptionButton:
        return theme.option_button;
    case LookKind::LinkButton:
        return theme.link_button;
    }
    // A kind without a case above gets the push button's look.
    return theme.push_button;
}

// Only the first state that holds is asked for its colour, and if it has none the normal text
// colour is used. A focused control under the pointer whose look lacks a hover colour thus gets
// the normal colour, not the focus one.
QColor KitLook::text_for(const ControlLook &look, bool enabled, bool pressed, bool hovered, bool focused)
{
    QColor c;
    if (!enabled)
        c = look.text_disabled;
    else if (pressed)
        c = look.text_pressed;
    else if (hovered)
        c = look.text_hover;
    else if (focused)
        c = look.text_focus;
    return c.isValid() ? c : look.text;
}

int KitLook::field_text_inset(const QWidget *widget)
{
    // QLineEdit keeps a fixed gap of its own inside its text margins, at every scale.
    constexpr int line_edit_gap = 2;
    // Only the margin is scaled: a left margin of 12 at scale 1.5 gives 18 + 2 = 20.
    return margins_of(theme_for(widget)->line_edit.normal).left() + line_edit_gap;
}

// Runs the recipe again to pick up current colours. A look set without a recipe stays as it is,
// but look_changed() still runs, since the theme beneath it may be another one.
void KitLookHolder::refresh_look()
{
    if (recipe_)
        own_ = recipe_();
    look_changed();
    if (QWidget *w = as_widget())
        w->update();
}

void KitLookHolder::set_look_recipe(std::function<ControlLook()> recipe)
{
    set_own_look(recipe ? recipe() : ControlLook());
    // Stored only now because set_own_look() clears the recipe; set earlier, it would be lost and
    // refresh_look() would have nothing to run.
    recipe_ = std::move(recipe);
}

void KitLookHolder::set_own_look(const ControlLook &look)
{
    recipe_ = {};
    own_ = look;
    look_changed();
    if (QWidget *w = as_widget())
        w->update();
}

ControlLook KitLookHolder::look() const
{
    // Holding the theme here keeps it alive while the reference that of_kind() returns into it is
    // being read.
    const ThemeRef theme = KitLook::theme_for(as_widget());
    return own_.over(KitLook::of_kind(*theme, kind_));
}

// --- KitPanel ---------------------------------------------------------------------------------

namespace {

// Paints the shadows of a plain parent's child panels before the parent paints (its background
// is already filled by then). One per parent, however many panels it holds.
class PanelShadows final : public QObject {
public:
    // watch_parent() looks for this name among the parent's direct children, which is how a second
    // filter on the same parent is avoided.
    static constexpr const char *NAME = "__panel_shadows";
    explicit PanelShadows(QWidget *parent) : QObject(parent)
    {
        setObjectName(QLatin1String(NAME));
        parent->installEventFilter(this);
    }

protected:
    // Runs before the parent's own paint event. The painter ends with the inner block, before the
    // parent opens one of its own, and returning false lets the parent paint as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainter p(widget);
            const QRegion &dirty = static_cast<QPaintEvent *>(event)->region();
            p.setClipRegion(dirty);
            KitPanel::paint_child_shadows(p, widget, dirty);
        }
        return false;
    }
};

} // namespace

KitPanel::KitPanel(StyleRef style, QWidget *parent) : QWidget(parent), style_(std::move(style))
{
    column_ = new QVBoxLayout(this);
    column_->setSpacing(UIKit::px(8));
    update_margins();
    watch_parent();
}

void KitPanel::set_style(StyleRef style)
{
    // Drops the recipe, or the next retheme() would replace the style given here.
    recipe_ = {};
    put_style(std::move(style));
}

void KitPanel::set_style_recipe(std::function<StyleRef()> recipe)
{
    recipe_ = std::move(recipe);
    put_style(recipe_ ? recipe_() : StyleRef());
}

// Does nothing for a panel without a recipe: a fixed style stays.
void KitPanel::retheme()
{
    if (recipe_)
        put_style(recipe_());
}

void KitPanel::put_style(StyleRef style)
{
    // Must be read before the style changes, as the area to clear on the parent depends on the old
    // style's shadow.
    const QRect old_shadow = shadow_rect();
    style_ = std::move(style);
    update_margins();
    watch_parent();
    update_shadow(old_shadow);
    update();
}

StyleRef KitPanel::style_in_force() const
{
    return style_ ? style_ : KitLook::theme_for(this)->panel;
}

// With the shadow inside, the widget's rectangle holds both box and shadow, and the panel paints
// both itself. Otherwise the box fills the widget and the shadow lies around it on the parent.
void KitPanel::set_shadow_inside(bool inside)
{
    const QRect old_shadow = shadow_rect();
    shadow_inside_ = inside;
    update_margins();
    update_shadow(old_shadow);
    update();
}

void KitPanel::update_margins()
{
    const StyleRef s = style_in_force();
    QMargins m = margins_of(s);
    // Moves the contents in by the shadow's extent as well, so that they stay inside the smaller
    // box that box_rect() gives.
    if (s && shadow_inside_)
        m += StylePaint::scaled(s->shadow_extent(), factor());
    column_->setContentsMargins(m);
}

QRect KitPanel::box_rect() const
{
    const StyleRef s = style_in_force();
    if (!s || !shadow_inside_)
        return rect();
    return rect().marginsRemoved(StylePaint::scaled(s->shadow_extent(), factor()));
}

// The area on the parent, in the parent's coordinates, that the box and its outer shadow cover.
// Empty when the parent has no shadow to paint for this panel.
QRect KitPanel::shadow_rect() const
{
    const StyleRef s = style_in_force();
    if (!s || !s->has_shadow() || shadow_inside_)
        return {};
    return geometry().marginsAdded(StylePaint::scaled(s->shadow_extent(), factor()));
}

namespace {

// The part of a box with an opaque fill that its fill covers whole: clear of the rounded
// corners, the border and the anti-aliased edge.
QRect opaque_inside(const QRect &box, const StyleBox &s)
{
    const double f = factor();
    const int radius = std::max({s.radius_top_left, s.radius_top_right, s.radius_bottom_right, s.radius_bottom_left});
    // Radius 14 with a border of 1 at scale 1 gives an inset of 16. A box too small for its inset
    // yields an empty rectangle, and the caller then paints the shadow without cutting anything
    // out.
    const int inset = int(std::ceil((radius + std::max(0, s.border_width)) * f)) + 1;
    return box.adjusted(inset, inset, -inset, -inset);
}

} // namespace

// Paints the outer shadows of the direct child panels that touch the dirty region. They go onto
// the parent before its children are painted, so a shadow never covers a neighbouring widget.
void KitPanel::paint_child_shadows(QPainter &p, const QWidget *parent, const QRegion &dirty)
{
    for (QObject *child : parent->children()) {
        auto *panel = qobject_cast<KitPanel *>(child);
        if (!panel || panel->isHidden() || panel->isWindow() || panel->shadow_inside())
            continue;
        const StyleRef s = panel->style_in_force();
        if (!s || !s->has_shadow())
            continue;
        const QMargins extent = StylePaint::scaled(s->shadow_extent(), factor());
        const QRect full = panel->geometry().marginsAdded(extent);
        if (!dirty.intersects(full))
            continue;
        // Only the shadow: the panel paints its own box over it.
        StyleBox shadow = *s;
        // Works on a copy, because the style may be shared with other panels.
        shadow.fill = shadow.border_color = Qt::transparent;
        // A panel fading in or out takes its shadow with it.
        const KitTransform *transform = KitTransform::find(panel);
        if (transform)
            shadow.shadow_color =
                KitColor::at_opacity(shadow.shadow_color, shadow.shadow_color.alphaF() * transform->opacity());
        // Where the parent has no room for the shadow on a side (a card filling a column without
        // margins), the shadow is drawn in from that side instead of being cut off hard there.
        const QRect room = parent->rect();
        // For a panel that fills its parent's width with a shadow reaching 10 px out on each side,
        // the base is drawn in by 10 left and right, so the shadow ends at the parent's edges.
        const QRect base = panel->geometry().adjusted(
            std::max(0, room.left() - full.left()), std::max(0, room.top() - full.top()),
            -std::max(0, full.right() - room.right()), -std::max(0, full.bottom() - room.bottom()));
        // Under an opaque box painted as it stands the shadow cannot be seen: only the ring the
        // box leaves free is filled, not the layers' whole area again and again.
        const bool see_through = transform || panel->graphicsEffect() || s->fill.alpha() < 255;
        const QRect hidden = see_through ? QRect() : opaque_inside(panel->geometry(), *s);
        if (hidden.isEmpty()) {
            StylePaint::paint(p, QRectF(base), shadow, factor());
            continue;
        }
        p.save();
        // Intersecting keeps the dirty clip set by the caller, and the save and restore around it
        // stop this panel's cut-out from affecting the next one.
        p.setClipRegion(QRegion(full).subtracted(QRegion(hidden)), Qt::IntersectClip);
        StylePaint::paint(p, QRectF(base), shadow, factor());
        p.restore();
    }
}

// Makes sure a plain parent has a filter to paint this panel's shadow. The filter belongs to the
// parent and serves its other panels too, so it is not removed when this panel leaves.
void KitPanel::watch_parent()
{
    QWidget *parent = parentWidget();
    if (!parent || qobject_cast<KitPanel *>(parent))
        return; // a panel paints its children's shadows over its own box
    const StyleRef s = style_in_force();
    if (!s || !s->has_shadow())
        return;
    if (!parent->findChild<QObject *>(QLatin1String(PanelShadows::NAME), Qt::FindDirectChildrenOnly))
        new PanelShadows(parent);
}

// Repaints the old and the present shadow areas on the parent, which this panel's own update()
// does not reach. A hidden panel has no present shadow.
void KitPanel::update_shadow(const QRect &old_shadow)
{
    if (QWidget *parent = parentWidget()) {
        const QRect now = isHidden() ? QRect() : shadow_rect();
        if (!old_shadow.isEmpty() || !now.isEmpty())
            parent->update(QRegion(old_shadow) | QRegion(now));
    }
}

void KitPanel::changeEvent(QEvent *event)
{
    // A new parent may not have a filter yet, and has to paint the shadow where it did not before.
    if (event->type() == QEvent::ParentChange) {
        watch_parent();
        update_shadow();
    }
    QWidget::changeEvent(event);
}

void KitPanel::moveEvent(QMoveEvent *event)
{
    const StyleRef s = style_in_force();
    // geometry() already holds the new position here, so the area left behind is rebuilt from the
    // old one.
    if (s && s->has_shadow())
        update_shadow(QRect(event->oldPos(), size()).marginsAdded(StylePaint::scaled(s->shadow_extent(), factor())));
    QWidget::moveEvent(event);
}

void KitPanel::resizeEvent(QResizeEvent *event)
{
    const StyleRef s = style_in_force();
    // As with a move, the former area is rebuilt, this time from the old size.
    if (s && s->has_shadow())
        update_shadow(QRect(pos(), event->oldSize()).marginsAdded(StylePaint::scaled(s->shadow_extent(), factor())));
    QWidget::resizeEvent(event);
}

void KitPanel::showEvent(QShowEvent *event)
{
    update_shadow();
    QWidget::showEvent(event);
}

void KitPanel::hideEvent(QHideEvent *event)
{
    // A hidden panel counts as having no shadow in update_shadow(), so the area to clear is passed
    // in as the old one.
    update_shadow(shadow_rect());
    QWidget::hideEvent(event);
}

void KitPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paint_box(p);
    // The children's shadows go over this panel's box; painted first, they would be covered by it.
    paint_child_shadows(p, this, event->region());
}

void KitPanel::paint_box(QPainter &p)
{
    const StyleRef s = style_in_force();
    if (s && s->has_shadow() && !shadow_inside_) {
        StyleBox box = *s; // the parent has painted the shadow already
        // Painting the shadow here again would darken it wherever it falls inside the widget.
        box.shadow_size = 0;
        StylePaint::paint(p, QRectF(box_rect()), box, factor());
        return;
    }
    paint_style(p, box_rect(), s);
}

// --- KitShimmer -------------------------------------------------------------------------------

KitShimmer::KitShimmer(int height, QWidget *parent) : KitPanel({}, parent), loop_(this)
{
    auto style = std::make_shared<StyleBox>();
    style->fill = UIKit::SKELETON;
    style->border_color = UIKit::SKELETON_BORDER;
    style->border_width = 1;
    style->set_radius(14);
    set_style(style);
    setMinimumHeight(UIKit::px(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&loop_, &FrameLoop::frame, this, [this](double seconds) {
        phase_ += 1.9 * seconds;
        // The sine swings the opacity between 0.62 and 0.88, with one full pulse in about 3.3
        // seconds.
        opacity_ = 0.62 + 0.26 * (0.5 + 0.5 * std::sin(phase_));
        update();
    });
}

void KitShimmer::showEvent(QShowEvent *event)
{
    KitPanel::showEvent(event);
    loop_.start();
}

void KitShimmer::hideEvent(QHideEvent *event)
{
    // Stopped so that a hidden placeholder does not keep asking for repaints.
    loop_.stop();
    KitPanel::hideEvent(event);
}

void KitShimmer::paint_box(QPainter &p)
{
    p.setOpacity(opacity_);
    KitPanel::paint_box(p);
}

// --- KitSpinner -------------------------------------------------------------------------------

KitSpinner::KitSpinner(int diameter, const QColor &color, QWidget *parent) : QWidget(parent), loop_(this), color_(color)
{
    setFixedSize(UIKit::px(diameter), UIKit::px(diameter));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&loop_, &FrameLoop::frame, this, [this](double seconds) {
        // Wrapped to one turn, so the angle stays small however long the spinner runs.
        angle_ = std::fmod(angle_ + RADIANS_PER_SECOND * seconds, 2 * std::numbers::pi);
        update();
    });
}

void KitSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loop_.start();
}

void KitSpinner::hideEvent(QHideEvent *event)
{
    loop_.stop();
    QWidget::hideEvent(event);
}

void KitSpinner::paintEvent(QPaintEvent *)
{
    const double line = 3 * factor();
    // Taking off a whole line width leaves room for the outer half of the stroke: at 40 px and
    // scale 1 the radius is 17 and the stroke ends at 18.5 of 20.
    const double radius = std::min(width(), height()) / 2.0 - line;
    if (radius <= 1.0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - radius, height() / 2.0 - radius, 2 * radius, 2 * radius);
    const QColor color = color_.now();
    // The full ring is drawn faintly, at 16% of the colour's own opacity, with the moving arc over
    // it in the same pen width.
    QPen pen(KitColor::at_opacity(color, 0.16 * color.alphaF()), line, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawEllipse(ring);
    pen.setColor(color);
    p.setPen(pen);
    // Qt counts angles counter-clockwise in 1/16 degree; the arc runs clockwise from the angle.
    const int start = int(std::lround(-angle_ * 180.0 / std::numbers::pi * 16.0));
    // The negative span runs clockwise over 252 of the 360 degrees, leaving a gap of 108. At an
    // angle of a quarter turn the start is -1440, the bottom of the ring.
    p.drawArc(ring, start, -252 * 16);
}

// --- KitProgress ------------------------------------------------------------------------------

KitProgress::KitProgress(double value, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    set_value(value);
}

void KitProgress::set_value(double value)
{
    // NaN would pass through the clamp, so anything not finite, infinity included, counts as 0. A
    // value of 1.7 becomes 1.
    value_ = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    update();
}

QSize KitProgress::sizeHint() const
{
    return QSize(UIKit::px(100), UIKit::px(8));
}

QSize KitProgress::minimumSizeHint() const
{
    return QSize(0, UIKit::px(8));
}

void KitProgress::paintEvent(QPaintEvent *)
{
    const ThemeRef theme = KitLook::theme_for(this);
    QPainter p(this);
    paint_style(p, rect(), theme->progress.track);
    // At 0 the fill is skipped altogether. Otherwise it grows from the left: 0.25 of a 200 px bar
    // fills 50 px.
    if (value_ > 0.0) {
        QRectF fill = rect();
        fill.setWidth(fill.width() * value_);
        paint_style(p, fill, theme->progress.fill);
    }
}

// --- KitDivider -------------------------------------------------------------------------------

KitDivider::KitDivider(QWidget *parent) : QWidget(parent)
{
    // At least one pixel, so the line does not vanish at small scales.
    setFixedHeight(std::max(1, UIKit::px(1)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor KitDivider::color() const
{
    return UIKit::BORDER;
}

void KitDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color());
}
