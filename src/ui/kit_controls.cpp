// The kit's controls: buttons, fields, check boxes, switches and option buttons.
#include "ui/kit_widgets.h"

#include "ui/kit_widget_paint.h"
#include "ui/ui_kit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractItemView>
#include <QWheelEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace KitWidgetPaint;

// --- KitButton --------------------------------------------------------------------------------

KitButton::KitButton(const QString &text, LookKind kind, QWidget *parent)
    : QPushButton(text, parent), KitLookHolder(kind)
{
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() reads
    // underMouse() and would otherwise show a stale hover.
    setAttribute(Qt::WA_Hover);
    setFlat(true);
}

void KitButton::look_changed()
{
    // What Qt draws from the palette matches the text the kit paints on the button's own fill.
    set_text_palette(this, look());
    // The look's margins are part of sizeHint(), so a new look can change the size the layout must
    // give.
    updateGeometry();
}

// An empty caption is measured as one space, which keeps the height of a line. With wrapping on,
// the height also covers wrapped_height_, which resizeEvent() stored for the last width; the
// layout learns of extra lines through it.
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

namespace {

// The widest word of a caption: a wrapped caption is never narrower.
int widest_word(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

} // namespace

// A wrapping caption lets a layout narrow the button down to its widest word, so that a row of
// buttons shares its width by what each caption needs rather than cutting the longest short;
// a caption on one line may be narrowed to a few letters and then ends in "…".
QSize KitButton::minimumSizeHint() const
{
    const QMargins m = margins_of(look().normal);
    const QFontMetrics metrics(font());
    // The hint's width caps the result, so a very short caption does not get a minimum wider than
    // its preferred size. For a one-line caption with letters averaging 8 pixels and side margins
    // of 16, the minimum is 24 + 32 = 56.
    const QSize hint = sizeHint();
    const int caption = word_wrap_ && icon().isNull() ? widest_word(metrics, text()) : metrics.averageCharWidth() * 3;
    return QSize(std::min(hint.width(), caption + m.left() + m.right()), hint.height()).expandedTo(minimumSize());
}

// Tells whether the caption does not fit the present size. A button with an icon or no text
// reports false. On one line only the width counts; wrapped, the caption is cut when a single word
// is too wide, since lines break between words, or when the lines are more than one pixel taller
// than the room.
bool KitButton::caption_cut() const
{
    if (text().isEmpty() || !icon().isNull())
        return false;
    const QRect inner = rect().marginsRemoved(margins_of(look().normal));
    const QFontMetrics metrics(font());
    if (!word_wrap_)
        return metrics.horizontalAdvance(text()) > inner.width();
    if (widest_word(metrics, text()) > inner.width())
        return true;
    const QRect lines =
        metrics.boundingRect(QRect(0, 0, std::max(1, inner.width()), QWIDGETSIZE_MAX), Qt::TextWordWrap, text());
    return lines.height() > inner.height() + 1;
}

void KitButton::set_word_wrap(bool on)
{
    if (word_wrap_ == on)
        return;
    // Switching wrapping off leaves wrapped_height_ as it was, but sizeHint() reads it only while
    // wrapping is on.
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

// Breaks the caption in the width left between the margins and adds the vertical margins to the
// height of the lines. With margins of 16 at the sides and 10 above and below, a width of 120
// leaves 88; a caption that breaks into two lines of 20 there needs 40 + 20 = 60.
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
    // The comparison ends the cycle of resize, updateGeometry() and new layout: once the height
    // for this width is known, a further resize to the same width asks for nothing.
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
        // An ignored key event is passed on by Qt to the parent widget, which is how it reaches
        // the screen.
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

// Paints in layers: the style of the state, the focus style over it, then the icon and caption. A
// checked button takes the pressed look for as long as it stays checked.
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

    // The margins come from the normal style in every state, so the caption does not jump when the
    // button is hovered or pressed.
    const QRect inner = rect().marginsRemoved(margins_of(l.normal));
    p.setPen(KitLook::text_for(l, enabled, pressed, hovered, focused));
    p.setFont(font());
    QRect text_rect = inner;
    if (!icon().isNull()) {
        const QSize is = iconSize();
        // Icon, gap and caption are centred as one block: an icon of 24, a gap of 8 and a caption
        // of 60 make 92, which in a room of 132 starts 20 from its left. When the block is wider
        // than the room, it starts at the left edge.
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
    // The placeholder takes room only while the field is empty, so typing the first letter or
    // deleting the last one can change the height.
    connect(this, &QLineEdit::textChanged, this, [this] { fit_placeholder(); });
}

void KitLineEdit::look_changed()
{
    const ControlLook l = look();
    setTextMargins(margins_of(l.normal));
    set_text_palette(this, l);
    // Runs after the margins and the palette are set: it measures with those margins and has the
    // last word on the placeholder's colour.
    fit_placeholder();
    updateGeometry();
}

void KitLineEdit::changeEvent(QEvent *event)
{
    // A theme set on the root after the field was built changes the palette it inherits.
    if (event->type() == QEvent::ParentChange)
        look_changed();
    QLineEdit::changeEvent(event);
}

void KitLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    fit_placeholder();
}

QRect KitLineEdit::placeholder_rect() const
{
    // QLineEdit keeps a gap of its own inside the text margins.
    constexpr int line_edit_gap = 2;
    return contentsRect().marginsRemoved(textMargins()).adjusted(line_edit_gap, 0, -line_edit_gap, 0);
}

// Decides whether the placeholder wraps, who paints it and how tall the field must be for it. In a
// room of 200, a hint 350 wide that breaks into two lines of 20 gives a block of 40; with margins
// of 10 above and below and 8 for px(8), the field asks for 68. A hint that fits, or a field with
// text, leaves the height at 0, meaning no extra demand.
void KitLineEdit::fit_placeholder()
{
    int lines = 1;
    int height = 0;
    const QString hint = placeholderText();
    if (text().isEmpty() && !hint.isEmpty() && width() > 0) {
        const QFontMetrics metrics(font());
        const int room = std::max(1, placeholder_rect().width());
        if (metrics.horizontalAdvance(hint) > room) {
            const QRect block = metrics.boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX), Qt::TextWordWrap, hint);
            lines = std::max(1, block.height() / std::max(1, metrics.lineSpacing()));
            const QMargins m = textMargins();
            height = block.height() + m.top() + m.bottom() + UIKit::px(8);
        }
    }
    // Qt's own placeholder stays on one line and ends in "…": while it wraps, it is painted here.
    placeholder_lines_ = lines;
    // Transparent hides Qt's one-line placeholder while paintEvent() draws the wrapped one;
    // otherwise both would show on top of each other.
    const QColor own = lines > 1 ? QColor(Qt::transparent) : look().placeholder;
    // This runs on every change of the text, so the palette is set only when the colour differs.
    if (own.isValid() && palette().color(QPalette::PlaceholderText) != own) {
        QPalette pal = palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, QPalette::PlaceholderText, own);
        setPalette(pal);
    }
    // Asking for a new layout only on a change keeps resizeEvent(), which calls this method, from
    // starting another round each time.
    if (height != placeholder_height_) {
        placeholder_height_ = height;
        updateGeometry();
    }
}

// The largest of Qt's own height, the kit's control height and the wrapped placeholder's need
// wins. minimumSizeHint() repeats the rule, so a layout short of space does not squeeze the
// placeholder's lines.
QSize KitLineEdit::sizeHint() const
{
    const QSize base = QLineEdit::sizeHint();
    return QSize(base.width(), std::max({base.height(), UIKit::px(UIKit::CONTROL_HEIGHT), placeholder_height_}));
}

QSize KitLineEdit::minimumSizeHint() const
{
    const QSize base = QLineEdit::minimumSizeHint();
    return QSize(base.width(), std::max({base.height(), UIKit::px(UIKit::CONTROL_HEIGHT), placeholder_height_}));
}

void KitLineEdit::paintEvent(QPaintEvent *event)
{
    const ControlLook l = look();
    {
        // The block ends this painter before QLineEdit::paintEvent() opens its own: a widget can
        // have only one active painter at a time. The box has to come first, or it would cover the
        // text.
        QPainter p(this);
        StyleRef s = isReadOnly() && l.read_only ? l.read_only : l.normal;
        paint_style(p, rect(), s);
        // A read-only field can still hold the focus, but it gets no focus style.
        if (hasFocus() && !isReadOnly() && l.focus)
            paint_style(p, rect(), l.focus);
    }
    QLineEdit::paintEvent(event);
    if (placeholder_lines_ > 1 && text().isEmpty()) {
        QPainter p(this);
        p.setFont(font());
        p.setPen(l.placeholder.isValid() ? l.placeholder : palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(placeholder_rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, placeholderText());
    }
}

// --- KitTextArea ------------------------------------------------------------------------------

KitTextArea::KitTextArea(const QString &placeholder, QWidget *parent)
    : QPlainTextEdit(parent), KitLookHolder(LookKind::TextArea)
{
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(placeholder);
    // The box is painted on the widget behind the viewport; a viewport that filled its own
    // background would hide it.
    viewport()->setAutoFillBackground(false);
    setMinimumHeight(UIKit::px(UIKit::CONTROL_HEIGHT * 2));
    look_changed();
}

void KitTextArea::look_changed()
{
    const ControlLook l = look();
    // Holds the viewport, and the text with it, inside the style's padding.
    setViewportMargins(margins_of(l.normal));
    set_text_palette(this, l);
}

bool KitTextArea::event(QEvent *event)
{
    // This is the paint event of the outer widget only. The text is drawn on the viewport, which
    // has paint events of its own, so returning here does not lose it.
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
    // The focus style lies on the outer widget, so that one is repainted as well as whatever the
    // base class refreshes for the caret.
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

// Draws the box and, when checked, the tick. A checked box has no border, as its accent fill marks
// the edge; a disabled one swaps the accent for a mix that holds 0.3 of it.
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
    // The pen and the antialiasing set for the tick must not leak into the caption, which the
    // caller draws next with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(UIKit::ACCENT_TEXT, 2.2 * f, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    // The corners are fractions of the box, so the tick grows with it: in a box of 22 they lie
    // near (5.7, 11.4), (9.5, 15.4) and (16.5, 7.0) from its top left.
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
    // The caption starts after the indicator and the gap, 22 + 10 = 32 before scaling;
    // paintEvent() shifts the text by the same two values, so they must change together.
    const int w = UIKit::px(INDICATOR + INDICATOR_GAP) + metrics.horizontalAdvance(text());
    return QSize(w, std::max(UIKit::px(36), metrics.height()));
}

QSize KitCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

// A press anywhere in the widget toggles it, the empty space beside the caption included.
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
constexpr double OFF_OUTLINE_WIDTH = 2.0;
constexpr int TRACK_H = 24;
} // namespace

KitSwitch::KitSwitch(const QString &text, QWidget *parent) : QAbstractButton(parent), KitLookHolder(LookKind::Switch)
{
    setText(text);
    // QAbstractButton is not checkable by itself; without this a click would leave isChecked()
    // false.
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    // The width stretches with the row: the caption stays at the left edge while the track is
    // drawn at the right one.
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
    // The caption and the gap before the track toggle the switch too, not just the track.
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
    if (!isEnabled())
        box.fill = isChecked() ? KitColor::mix(UIKit::SURFACE_ALT, UIKit::ACCENT, 0.3)
                               : UIKit::quiet_fill(UIKit::SURFACE, UIKit::SURFACE_ALT);
    StylePaint::paint(p, track, box, f);
    // The off track's edge is all that shows it: a stroke wide enough that antialiasing round the
    // ends leaves a pixel of the full outline colour on every line across it (a one-pixel ring
    // fades to about half its contrast on the diagonals).
    const QColor edge = isChecked() ? UIKit::ACCENT : isEnabled() ? UIKit::control_outline() : UIKit::BORDER;
    const double pen = (isChecked() || !isEnabled() ? 1.0 : OFF_OUTLINE_WIDTH) * f;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, pen));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path is moved in by half the pen to keep the whole
    // stroke inside the track. At scale 1 the off track of 44 by 24 has a pen of 2, which gives a
    // path of 42 by 22 with ends of radius 11.
    const QRectF stroke = QRectF(track).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.drawRoundedRect(stroke, stroke.height() / 2, stroke.height() / 2);
    p.restore();
    const int knob = th - UIKit::px(6);
    // The knob keeps px(3) from the edge in both positions. At scale 1 it is 24 - 6 = 18 wide and
    // starts at 3 when off and at 23 when on, ending at 41 of 44. The + 1 is there because
    // QRect::right() is the last pixel inside, not the edge after it.
    const int kx = isChecked() ? track.right() - UIKit::px(3) - knob + 1 : track.left() + UIKit::px(3);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? UIKit::ACCENT_TEXT : UIKit::MUTED);
    p.drawEllipse(QRect(kx, track.top() + UIKit::px(3), knob, knob));
    p.setPen(KitLook::text_for(l, isEnabled(), false, false, false));
    p.setFont(font());
    // Leaves the track and a gap of px(12) free at the right, the same room sizeHint() adds to the
    // caption.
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
        // The view paints its rows with one painter, so the font and pen set here are put back for
        // the next row.
        p->save();
        p->setFont(option.font);
        p->setPen(hot && menu.text_hover.isValid() ? menu.text_hover : menu.text);
        // The hover style's margins apply to plain rows too, so a row's text stays in place when
        // the pointer reaches it. sizeHint() adds the same margins and the px(6).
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
    // Connected after addItems(), which already makes the first item current: that first choice is
    // measured by resizeEvent(), once the button has a width.
    connect(this, &QComboBox::currentTextChanged, this, [this] { fit_choice(); });
}

// Dresses the list anew at each opening, so it follows the theme in force at that moment. The
// delegate, font and palette are set before the base class opens the popup, which then measures
// and shows the rows with them.
void KitOptionButton::showPopup()
{
    const ThemeRef theme = KitLook::theme_for(this);
    const MenuLook &menu = theme->popup_menu;
    QAbstractItemView *list = view();
    QAbstractItemDelegate *old = list->itemDelegate();
    list->setItemDelegate(new KitMenuDelegate(theme, list));
    // A view does not own its delegate. The one from the last opening is freed here, after its
    // successor is in place, or they would pile up under the list; a delegate of another type,
    // such as the combo box's own, is left alone.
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
        // Qt styles draw a popup's frame from these four shades; giving them one colour makes a
        // flat edge.
        pal.setColor(group, QPalette::Light, edge);
        pal.setColor(group, QPalette::Mid, edge);
        pal.setColor(group, QPalette::Dark, edge);
        pal.setColor(group, QPalette::Shadow, edge);
    }
    container->setPalette(pal);
    list->setPalette(pal);
    QComboBox::showPopup();
}

// The width is taken from the widest item, not the chosen one, so the button does not change its
// preferred width with each choice; an empty list still gets the width of a dash. With an inset of
// 14, items up to 90, an arrow of 10 + 10 and a right margin of 14, it is 138.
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
                 std::max({UIKit::px(UIKit::CONTROL_HEIGHT), metrics.height() + m.top() + m.bottom(), choice_height_}));
}

QRect KitOptionButton::choice_rect() const
{
    // The text starts where a field's does, so a drop-down under a field reads as one column;
    // the arrow keeps the button's own margin.
    const QRect inner = rect().marginsRemoved(margins_of(look().normal));
    QRect text_rect = inner.adjusted(0, 0, -fontMetrics().horizontalAdvance(QStringLiteral("▾")) - UIKit::px(10), 0);
    text_rect.setLeft(KitLook::field_text_inset(this));
    return text_rect;
}

// Finds the height a choice too wide for one line needs when it wraps. Zero means that it fits,
// and paintEvent() relies on this: above zero it draws wrapped lines, at zero a single one. For
// three lines of 20 and margins of 10 above and below, the result is 80.
void KitOptionButton::fit_choice()
{
    int height = 0;
    const QRect room = choice_rect();
    const QFontMetrics metrics(font());
    if (width() > 0 && metrics.horizontalAdvance(currentText()) > room.width()) {
        const QRect block = metrics.boundingRect(QRect(0, 0, std::max(1, room.width()), QWIDGETSIZE_MAX),
                                                 Qt::TextWordWrap, currentText());
        const QMargins m = margins_of(look().normal);
        height = block.height() + m.top() + m.bottom();
    }
    // resizeEvent() leads back here after the new layout; an unchanged height ends the round.
    if (height != choice_height_) {
        choice_height_ = height;
        updateGeometry();
    }
}

void KitOptionButton::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    fit_choice();
}

QSize KitOptionButton::minimumSizeHint() const
{
    // The width may shrink far below the widest item because a long choice then wraps; the height
    // still comes from sizeHint(), which includes the wrapped lines.
    return QSize(UIKit::px(60), sizeHint().height());
}

// While the list is closed, Qt would let the wheel change the choice, so scrolling a page could
// alter a setting under the pointer. The ignored event goes on to the parent, which can scroll
// instead.
void KitOptionButton::wheelEvent(QWheelEvent *event)
{
    if (view() && view()->isVisible()) {
        QComboBox::wheelEvent(event);
        return;
    }
    event->ignore();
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
    // The arrow is aligned in the full inner rectangle, whereas the choice uses choice_rect(),
    // which ends before the arrow, so the two do not overlap.
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("▾"));
    const QRect text_rect = choice_rect();
    if (choice_height_ > 0) {
        p.drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, currentText());
        return;
    }
    p.drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(0, text_rect.width())));
}
