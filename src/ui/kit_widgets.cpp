#include "ui/kit_widgets.h"

#include "ui/ui_kit.h"

#include <QEvent>
#include <QFocusEvent>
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

namespace {

double factor()
{
    return UIKit::scale_factor();
}

void paint_style(QPainter &p, const QRectF &rect, const StyleRef &style)
{
    if (style)
        StylePaint::paint(p, rect, *style, factor());
}

QMargins margins_of(const StyleRef &style)
{
    return style ? StylePaint::scaled(style->content_margin, factor()) : QMargins();
}

// The state's style, the normal one where the state has none.
StyleRef state_style(const ControlLook &look, bool enabled, bool pressed, bool hovered)
{
    StyleRef s;
    if (!enabled)
        s = look.disabled;
    else if (pressed)
        s = look.pressed;
    else if (hovered)
        s = look.hover;
    return s ? s : look.normal;
}

void set_text_palette(QWidget *w, const ControlLook &look)
{
    QPalette pal = w->palette();
    auto set = [&pal](QPalette::ColorRole role, const QColor &c, const QColor &disabled) {
        if (!c.isValid())
            return;
        for (auto group : {QPalette::Active, QPalette::Inactive})
            pal.setColor(group, role, c);
        pal.setColor(QPalette::Disabled, role, disabled.isValid() ? disabled : c);
    };
    set(QPalette::Text, look.text, look.text_disabled);
    set(QPalette::WindowText, look.text, look.text_disabled);
    set(QPalette::PlaceholderText, look.placeholder, look.placeholder);
    if (look.selection.isValid()) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::Highlight, look.selection);
            pal.setColor(group, QPalette::HighlightedText, look.text);
        }
    }
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, Qt::transparent);
    w->setPalette(pal);
}

} // namespace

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
    return theme.push_button;
}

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
    return margins_of(theme_for(widget)->line_edit.normal).left() + line_edit_gap;
}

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
    const ThemeRef theme = KitLook::theme_for(as_widget());
    return own_.over(KitLook::of_kind(*theme, kind_));
}

// --- KitPanel ---------------------------------------------------------------------------------

namespace {

// Paints the shadows of a plain parent's child panels before the parent paints (its background
// is already filled by then). One per parent, however many panels it holds.
class PanelShadows final : public QObject {
public:
    static constexpr const char *NAME = "__panel_shadows";
    explicit PanelShadows(QWidget *parent) : QObject(parent)
    {
        setObjectName(QLatin1String(NAME));
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainter p(widget);
            p.setClipRegion(static_cast<QPaintEvent *>(event)->region());
            KitPanel::paint_child_shadows(p, widget);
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
    recipe_ = {};
    put_style(std::move(style));
}

void KitPanel::set_style_recipe(std::function<StyleRef()> recipe)
{
    recipe_ = std::move(recipe);
    put_style(recipe_ ? recipe_() : StyleRef());
}

void KitPanel::retheme()
{
    if (recipe_)
        put_style(recipe_());
}

void KitPanel::put_style(StyleRef style)
{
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

QRect KitPanel::shadow_rect() const
{
    const StyleRef s = style_in_force();
    if (!s || !s->has_shadow() || shadow_inside_)
        return {};
    return geometry().marginsAdded(StylePaint::scaled(s->shadow_extent(), factor()));
}

void KitPanel::paint_child_shadows(QPainter &p, const QWidget *parent)
{
    for (QObject *child : parent->children()) {
        auto *panel = qobject_cast<KitPanel *>(child);
        if (!panel || panel->isHidden() || panel->isWindow() || panel->shadow_inside())
            continue;
        const StyleRef s = panel->style_in_force();
        if (!s || !s->has_shadow())
            continue;
        // Only the shadow: the panel paints its own box over it.
        StyleBox shadow = *s;
        shadow.fill = shadow.border_color = Qt::transparent;
        // A panel fading in or out takes its shadow with it.
        if (const KitTransform *t = KitTransform::find(panel))
            shadow.shadow_color =
                KitColor::at_opacity(shadow.shadow_color, shadow.shadow_color.alphaF() * t->opacity());
        // Where the parent has no room for the shadow on a side (a card filling a column without
        // margins), the shadow is drawn in from that side instead of being cut off hard there.
        const QMargins extent = StylePaint::scaled(s->shadow_extent(), factor());
        const QRect full = panel->geometry().marginsAdded(extent);
        const QRect room = parent->rect();
        const QRect base = panel->geometry().adjusted(
            std::max(0, room.left() - full.left()), std::max(0, room.top() - full.top()),
            -std::max(0, full.right() - room.right()), -std::max(0, full.bottom() - room.bottom()));
        StylePaint::paint(p, QRectF(base), shadow, factor());
    }
}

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
    if (event->type() == QEvent::ParentChange) {
        watch_parent();
        update_shadow();
    }
    QWidget::changeEvent(event);
}

void KitPanel::moveEvent(QMoveEvent *event)
{
    const StyleRef s = style_in_force();
    if (s && s->has_shadow())
        update_shadow(QRect(event->oldPos(), size()).marginsAdded(StylePaint::scaled(s->shadow_extent(), factor())));
    QWidget::moveEvent(event);
}

void KitPanel::resizeEvent(QResizeEvent *event)
{
    const StyleRef s = style_in_force();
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
    update_shadow(shadow_rect());
    QWidget::hideEvent(event);
}

void KitPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint_box(p);
    paint_child_shadows(p, this);
}

void KitPanel::paint_box(QPainter &p)
{
    const StyleRef s = style_in_force();
    if (s && s->has_shadow() && !shadow_inside_) {
        StyleBox box = *s; // the parent has painted the shadow already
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
    const double radius = std::min(width(), height()) / 2.0 - line;
    if (radius <= 1.0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - radius, height() / 2.0 - radius, 2 * radius, 2 * radius);
    const QColor color = color_.now();
    QPen pen(KitColor::at_opacity(color, 0.16 * color.alphaF()), line, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawEllipse(ring);
    pen.setColor(color);
    p.setPen(pen);
    // Qt counts angles counter-clockwise in 1/16 degree; the arc runs clockwise from the angle.
    const int start = int(std::lround(-angle_ * 180.0 / std::numbers::pi * 16.0));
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
    if (value_ > 0.0) {
        QRectF fill = rect();
        fill.setWidth(fill.width() * value_);
        paint_style(p, fill, theme->progress.fill);
    }
}

// --- KitDivider -------------------------------------------------------------------------------

KitDivider::KitDivider(QWidget *parent) : QWidget(parent)
{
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

// --- KitButton --------------------------------------------------------------------------------

KitButton::KitButton(const QString &text, LookKind kind, QWidget *parent)
    : QPushButton(text, parent), KitLookHolder(kind)
{
    setAttribute(Qt::WA_Hover);
    setFlat(true);
}

void KitButton::look_changed()
{
    // What Qt draws from the palette matches the text the kit paints on the button's own fill.
    set_text_palette(this, look());
    updateGeometry();
}

QSize KitButton::sizeHint() const
{
    const ControlLook l = look();
    const QMargins m = margins_of(l.normal);
    const QFontMetrics metrics(font());
    // Texts may come from the server: "&" is shown as it stands, never as a keyboard mark.
    QSize text_size = metrics.size(0, text().isEmpty() ? QStringLiteral(" ") : text());
    if (!icon().isNull())
        text_size.rwidth() += iconSize().width() + UIKit::px(8);
    return QSize(text_size.width() + m.left() + m.right(),
                 std::max(text_size.height() + m.top() + m.bottom(), word_wrap_ ? wrapped_height_ : 0))
        .expandedTo(minimumSize());
}

QSize KitButton::minimumSizeHint() const
{
    const QMargins m = margins_of(look().normal);
    const QFontMetrics metrics(font());
    const QSize hint = sizeHint();
    return QSize(std::min(hint.width(), metrics.averageCharWidth() * 3 + m.left() + m.right()), hint.height())
        .expandedTo(minimumSize());
}

void KitButton::set_word_wrap(bool on)
{
    if (word_wrap_ == on)
        return;
    word_wrap_ = on;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(on);
    // A fixed height would hold it to one line: it takes the height its lines need.
    if (on && policy.verticalPolicy() == QSizePolicy::Fixed)
        policy.setVerticalPolicy(QSizePolicy::Minimum);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

bool KitButton::hasHeightForWidth() const
{
    return word_wrap_ && icon().isNull();
}

int KitButton::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return QPushButton::heightForWidth(width);
    const QMargins m = margins_of(look().normal);
    const int inner = std::max(1, width - m.left() - m.right());
    const QFontMetrics metrics(font());
    const QRect lines = metrics.boundingRect(QRect(0, 0, inner, QWIDGETSIZE_MAX), Qt::TextWordWrap, text());
    // Not sizeHint(): it carries the wrapped height of the last width and would never shrink.
    return std::max({minimumHeight(), metrics.height() + m.top() + m.bottom(), lines.height() + m.top() + m.bottom()});
}

void KitButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    if (!hasHeightForWidth())
        return;
    const int height = heightForWidth(width());
    if (height != wrapped_height_) {
        wrapped_height_ = height;
        updateGeometry();
    }
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    // The focus ring is for keyboard travel; a tap that focuses the button shows no ring.
    focus_visible_ = UIKit::is_keyboard_focus(event->reason());
    QPushButton::focusInEvent(event);
}

void KitButton::keyPressEvent(QKeyEvent *event)
{
    // Qt's buttons take the arrow keys to move the focus, Alt+Left included; the screen
    // behind the button reads Alt+Left as back, so it goes there as it would from any other
    // widget.
    if (UIKit::is_back_key(event)) {
        event->ignore();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void KitButton::focusOutEvent(QFocusEvent *event)
{
    focus_visible_ = false;
    QPushButton::focusOutEvent(event);
}

void KitButton::paintEvent(QPaintEvent *)
{
    const ControlLook l = look();
    const bool enabled = isEnabled();
    const bool pressed = isDown() || isChecked();
    const bool hovered = underMouse();
    const bool focused = hasFocus() && focus_visible_;
    QPainter p(this);
    const StyleRef base = state_style(l, enabled, pressed, hovered);
    paint_style(p, rect(), base);
    if (focused && l.focus)
        paint_style(p, rect(), l.focus);

    const QRect inner = rect().marginsRemoved(margins_of(l.normal));
    p.setPen(KitLook::text_for(l, enabled, pressed, hovered, focused));
    p.setFont(font());
    QRect text_rect = inner;
    if (!icon().isNull()) {
        const QSize is = iconSize();
        const int total = is.width() + (text().isEmpty() ? 0 : UIKit::px(8) + fontMetrics().horizontalAdvance(text()));
        const int x = inner.left() + std::max(0, (inner.width() - total) / 2);
        icon().paint(&p, QRect(QPoint(x, inner.top() + (inner.height() - is.height()) / 2), is));
        text_rect.setLeft(x + is.width() + UIKit::px(8));
        p.drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft, text());
        return;
    }
    if (word_wrap_) {
        p.drawText(text_rect, Qt::AlignCenter | Qt::TextWordWrap, text());
        return;
    }
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, text_rect.width()));
    p.drawText(text_rect, Qt::AlignCenter, shown);
}

// --- KitLineEdit ------------------------------------------------------------------------------

KitLineEdit::KitLineEdit(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent), KitLookHolder(LookKind::LineEdit)
{
    setFrame(false);
    setPlaceholderText(placeholder);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    look_changed();
}

void KitLineEdit::look_changed()
{
    const ControlLook l = look();
    setTextMargins(margins_of(l.normal));
    set_text_palette(this, l);
    updateGeometry();
}

void KitLineEdit::changeEvent(QEvent *event)
{
    // A theme set on the root after the field was built changes the palette it inherits.
    if (event->type() == QEvent::ParentChange)
        look_changed();
    QLineEdit::changeEvent(event);
}

QSize KitLineEdit::sizeHint() const
{
    const QSize base = QLineEdit::sizeHint();
    return QSize(base.width(), std::max(base.height(), UIKit::px(UIKit::CONTROL_HEIGHT)));
}

QSize KitLineEdit::minimumSizeHint() const
{
    const QSize base = QLineEdit::minimumSizeHint();
    return QSize(base.width(), std::max(base.height(), UIKit::px(UIKit::CONTROL_HEIGHT)));
}

void KitLineEdit::paintEvent(QPaintEvent *event)
{
    const ControlLook l = look();
    {
        QPainter p(this);
        StyleRef s = isReadOnly() && l.read_only ? l.read_only : l.normal;
        paint_style(p, rect(), s);
        if (hasFocus() && !isReadOnly() && l.focus)
            paint_style(p, rect(), l.focus);
    }
    QLineEdit::paintEvent(event);
}

// --- KitTextArea ------------------------------------------------------------------------------

KitTextArea::KitTextArea(const QString &placeholder, QWidget *parent)
    : QPlainTextEdit(parent), KitLookHolder(LookKind::TextArea)
{
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(placeholder);
    viewport()->setAutoFillBackground(false);
    setMinimumHeight(UIKit::px(UIKit::CONTROL_HEIGHT * 2));
    look_changed();
}

void KitTextArea::look_changed()
{
    const ControlLook l = look();
    setViewportMargins(margins_of(l.normal));
    set_text_palette(this, l);
}

bool KitTextArea::event(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        const ControlLook l = look();
        QPainter p(this);
        paint_style(p, rect(), l.normal);
        if (hasFocus() && l.focus)
            paint_style(p, rect(), l.focus);
        return true;
    }
    if (event->type() == QEvent::ParentChange)
        look_changed();
    return QPlainTextEdit::event(event);
}

void KitTextArea::focusInEvent(QFocusEvent *event)
{
    update();
    QPlainTextEdit::focusInEvent(event);
}

void KitTextArea::focusOutEvent(QFocusEvent *event)
{
    update();
    QPlainTextEdit::focusOutEvent(event);
}

// --- KitCheckBox ------------------------------------------------------------------------------

namespace {
constexpr int INDICATOR = 22;
constexpr int INDICATOR_GAP = 10;

void paint_indicator(QPainter &p, const QRect &r, bool checked, bool enabled)
{
    const double f = factor();
    StyleBox box;
    box.set_radius(6);
    box.border_width = checked ? 0 : 1;
    // A disabled control is exempt from the outline contrast and reads quieter with the plain
    // border.
    box.border_color = enabled ? UIKit::control_outline() : UIKit::BORDER;
    box.fill = checked ? UIKit::ACCENT : UIKit::SURFACE_ALT;
    if (!enabled)
        box.fill = checked ? KitColor::mix(UIKit::SURFACE_ALT, UIKit::ACCENT, 0.3)
                           : UIKit::quiet_fill(UIKit::SURFACE, UIKit::SURFACE_ALT);
    StylePaint::paint(p, r, box, f);
    if (!checked)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(UIKit::ACCENT_TEXT, 2.2 * f, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.52);
    tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.70);
    tick.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.32);
    p.drawPath(tick);
    p.restore();
}
} // namespace

KitCheckBox::KitCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), KitLookHolder(LookKind::CheckBox)
{
    setAttribute(Qt::WA_Hover);
}

QSize KitCheckBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int w = UIKit::px(INDICATOR + INDICATOR_GAP) + metrics.horizontalAdvance(text());
    return QSize(w, std::max(UIKit::px(36), metrics.height()));
}

QSize KitCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

bool KitCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void KitCheckBox::paintEvent(QPaintEvent *)
{
    const ControlLook l = look();
    QPainter p(this);
    const int s = UIKit::px(INDICATOR);
    const QRect box(0, (height() - s) / 2, s, s);
    paint_indicator(p, box, isChecked(), isEnabled());
    p.setPen(KitLook::text_for(l, isEnabled(), isDown(), underMouse(), false));
    p.setFont(font());
    p.drawText(rect().adjusted(s + UIKit::px(INDICATOR_GAP), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- KitSwitch --------------------------------------------------------------------------------

namespace {
constexpr int TRACK_W = 44;
constexpr int TRACK_H = 24;
} // namespace

KitSwitch::KitSwitch(const QString &text, QWidget *parent) : QAbstractButton(parent), KitLookHolder(LookKind::Switch)
{
    setText(text);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize KitSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + UIKit::px(TRACK_W + 12),
                 std::max(UIKit::px(36), metrics.height()));
}

QSize KitSwitch::minimumSizeHint() const
{
    return sizeHint();
}

bool KitSwitch::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void KitSwitch::paintEvent(QPaintEvent *)
{
    const ControlLook l = look();
    const double f = factor();
    QPainter p(this);
    const int tw = UIKit::px(TRACK_W), th = UIKit::px(TRACK_H);
    const QRect track(width() - tw, (height() - th) / 2, tw, th);
    StyleBox box;
    box.set_radius(TRACK_H / 2);
    box.fill = isChecked() ? UIKit::ACCENT : UIKit::SURFACE_ALT;
    box.border_color = isChecked() ? UIKit::ACCENT : isEnabled() ? UIKit::control_outline() : UIKit::BORDER;
    box.border_width = 1;
    if (!isEnabled())
        box.fill = isChecked() ? KitColor::mix(UIKit::SURFACE_ALT, UIKit::ACCENT, 0.3)
                               : UIKit::quiet_fill(UIKit::SURFACE, UIKit::SURFACE_ALT);
    StylePaint::paint(p, track, box, f);
    const int knob = th - UIKit::px(6);
    const int kx = isChecked() ? track.right() - UIKit::px(3) - knob + 1 : track.left() + UIKit::px(3);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? UIKit::ACCENT_TEXT : UIKit::MUTED);
    p.drawEllipse(QRect(kx, track.top() + UIKit::px(3), knob, knob));
    p.setPen(KitLook::text_for(l, isEnabled(), false, false, false));
    p.setFont(font());
    p.drawText(rect().adjusted(0, 0, -tw - UIKit::px(12), 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- KitOptionButton --------------------------------------------------------------------------

namespace {

// The rows of an option button's list: the hovered (current) row on the menu's hover style, its
// text in the hover colour; the others plain on the menu's panel.
class KitMenuDelegate final : public QStyledItemDelegate {
public:
    KitMenuDelegate(ThemeRef theme, QObject *parent) : QStyledItemDelegate(parent), theme_(std::move(theme)) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MenuLook &menu = theme_->popup_menu;
        const bool hot = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        const StyleRef &item = menu.hovered_item;
        if (hot)
            paint_style(*p, option.rect, item);
        p->save();
        p->setFont(option.font);
        p->setPen(hot && menu.text_hover.isValid() ? menu.text_hover : menu.text);
        const QRect text_rect = option.rect.marginsRemoved(margins_of(item)).adjusted(UIKit::px(6), 0, 0, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        p->drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft,
                    option.fontMetrics.elidedText(text, Qt::ElideRight, std::max(0, text_rect.width())));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        const QMargins m = margins_of(theme_->popup_menu.hovered_item);
        return QSize(base.width() + m.left() + m.right() + UIKit::px(6),
                     std::max(UIKit::px(40), option.fontMetrics.height() + m.top() + m.bottom()));
    }

private:
    ThemeRef theme_;
};

} // namespace

KitOptionButton::KitOptionButton(const QStringList &items, QWidget *parent)
    : QComboBox(parent), KitLookHolder(LookKind::OptionButton)
{
    setAttribute(Qt::WA_Hover);
    setFrame(false);
    addItems(items);
}

void KitOptionButton::wheelEvent(QWheelEvent *event)
{
    if (view() && view()->isVisible()) {
        QComboBox::wheelEvent(event);
        return;
    }
    event->ignore();
}

void KitOptionButton::showPopup()
{
    const ThemeRef theme = KitLook::theme_for(this);
    const MenuLook &menu = theme->popup_menu;
    QAbstractItemView *list = view();
    QAbstractItemDelegate *old = list->itemDelegate();
    list->setItemDelegate(new KitMenuDelegate(theme, list));
    if (dynamic_cast<KitMenuDelegate *>(old))
        old->deleteLater();
    QFont f = font();
    if (menu.font_size > 0)
        f.setPixelSize(std::max(1, UIKit::px(menu.font_size)));
    list->setFont(f);
    // The list is a window of its own, which takes nothing from this button's palette.
    QWidget *container = list->window();
    QPalette pal = container->palette();
    const QColor fill = menu.panel ? menu.panel->fill : UIKit::SURFACE_ALT;
    const QColor edge = menu.panel ? menu.panel->border_color : UIKit::BORDER;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, fill);
        pal.setColor(group, QPalette::Base, fill);
        pal.setColor(group, QPalette::Button, fill);
        pal.setColor(group, QPalette::Text, menu.text);
        pal.setColor(group, QPalette::WindowText, menu.text);
        pal.setColor(group, QPalette::Highlight, menu.hovered_item ? menu.hovered_item->fill : UIKit::ACCENT_SOFT);
        pal.setColor(group, QPalette::HighlightedText, menu.text_hover);
        pal.setColor(group, QPalette::Light, edge);
        pal.setColor(group, QPalette::Mid, edge);
        pal.setColor(group, QPalette::Dark, edge);
        pal.setColor(group, QPalette::Shadow, edge);
    }
    container->setPalette(pal);
    list->setPalette(pal);
    QComboBox::showPopup();
}

QSize KitOptionButton::sizeHint() const
{
    const ControlLook l = look();
    const QMargins m = margins_of(l.normal);
    const QFontMetrics metrics(font());
    int widest = metrics.horizontalAdvance(QStringLiteral("—"));
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int arrow = metrics.horizontalAdvance(QStringLiteral("▾")) + UIKit::px(10);
    return QSize(KitLook::field_text_inset(this) + widest + arrow + m.right(),
                 std::max(UIKit::px(UIKit::CONTROL_HEIGHT), metrics.height() + m.top() + m.bottom()));
}

QSize KitOptionButton::minimumSizeHint() const
{
    return QSize(UIKit::px(60), sizeHint().height());
}

void KitOptionButton::paintEvent(QPaintEvent *)
{
    const ControlLook l = look();
    const bool hovered = underMouse();
    QPainter p(this);
    paint_style(p, rect(), state_style(l, isEnabled(), false, hovered));
    if (hasFocus() && l.focus)
        paint_style(p, rect(), l.focus);
    const QRect inner = rect().marginsRemoved(margins_of(l.normal));
    p.setFont(font());
    p.setPen(KitLook::text_for(l, isEnabled(), false, hovered, false));
    const QString arrow = QStringLiteral("▾");
    const int arrow_w = fontMetrics().horizontalAdvance(arrow);
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, arrow);
    // The text starts where a field's does, so a drop-down under a field reads as one column;
    // the arrow keeps the button's own margin.
    QRect text_rect = inner.adjusted(0, 0, -arrow_w - UIKit::px(10), 0);
    text_rect.setLeft(KitLook::field_text_inset(this));
    p.drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(0, text_rect.width())));
}
