/*
 * Draws a whole list of cards in one widget and handles pointer, keyboard and focus for the
 * buttons painted on them. Card content is asked from the source as a sketch whenever it is
 * needed; what is kept is one height per row, -1 until measured, and the running tops made from
 * those heights. Painting measures the cards in view first, and a short timer measures the rest in
 * batches. After a height changes, the tops must be rebuilt from that row before positions are
 * read again. Hover, press and the current place are pairs of row and button index, with -1 for
 * none.
 */
#include "ui/painted_cards.h"

#include "ui/card_layout.h"

#include "ui/focus_keeper.h"
#include "ui/focus_ring.h"
#include "ui/kit_widget_paint.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace KitWidgetPaint;

// --- Layout ------------------------------------------------------------------------------

namespace {

constexpr int GAP = 8; // UI px below each card
constexpr int CHIP_FONT = 13;

} // namespace

// Returns one of a few shared buttons that are never shown, set up for this action. The next call
// may give the same button another caption, so take what you need from it before asking for
// another.
KitButton *PaintedCards::_button(const CardSketch::Action &action) const
{
    // The kit's own button measures the caption, so a painted one is as wide and tall as it.
    KitButton *button = action.primary ? primary_.get() : plain_.get();
    if (action.tone) {
        // One button is kept for each pair of tone and fill: tone value 3 has key 6 when plain and
        // 7 when filled.
        std::shared_ptr<KitButton> &tinted = tinted_[int(*action.tone) * 2 + (action.filled ? 1 : 0)];
        if (!tinted)
            tinted.reset(UIKit::tinted_button(QString(), *action.tone, action.filled));
        button = tinted.get();
        // Outside a themed screen the kit's tinted button keeps the default font; the painted
        // one is the body's, at the scale in force, and measured in it.
        if (const QFont body = UIKit::font(UIKit::BODY_FONT_SIZE); button->font() != body)
            button->setFont(body);
    }
    if (button->text() != action.text)
        button->setText(action.text);
    return button;
}

ControlLook PaintedCards::_look(const CardSketch::Action &action) const
{
    return _button(action)->look();
}

// Measuring, painting and hit testing all get their rectangles here, so a button reacts exactly
// where it is drawn. The result is in the card's own coordinates; callers shift it by the row's
// top.
PaintedCards::Layout PaintedCards::_lay_out(const CardSketch &sketch, int width) const
{
    const CardLayout::Buttons buttons{[this](const CardSketch::Action &action) { return _button(action); },
                                      [this](const CardSketch::Action &action) { return _look(action); }};
    return CardLayout::of(sketch, width, margins_of(card_style_), buttons);
}

// --- PaintedCards ------------------------------------------------------------------------

PaintedCards::PaintedCards(Source source, Look look, QWidget *parent)
    : QWidget(parent), source_(std::move(source)), look_(look), plain_(UIKit::button(QString())),
      primary_(UIKit::button(QString(), true))
{
    if (look_ == Look::Bubble) {
        card_style_ = UIKit::bubble_style(false);
    } else if (look_ == Look::Card) {
        const std::unique_ptr<KitPanel> card(UIKit::card());
        card_style_ = UIKit::card_style(card.get());
    }
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height follows from the rows and is set by _apply_height(); an empty list takes no
    // space.
    setFixedHeight(0);
    ring_ = new FocusRing(this);
    idle_ = new QTimer(this);
    // Not 0 and started again after each batch: the loop goes back to wait between two batches,
    // so input and frames come between (a repeating timer would be due again at once, and the
    // loop would never wait until every card is measured).
    idle_->setSingleShot(true);
    idle_->setInterval(1);
    connect(idle_, &QTimer::timeout, this, &PaintedCards::_measure_some);
}

PaintedCards::~PaintedCards() = default;

// An estimate_ of 0 means that none has been taken yet, as in a list filled while hidden.
int PaintedCards::_estimate() const
{
    return estimate_ > 0 ? estimate_ : UIKit::px(160);
}

// The space below a card, counted as part of its row's height. At scale 1 rows have 10 + 10 + 1 =
// 21 px, with the divider in the middle; the other looks have 8.
int PaintedCards::_spacing() const
{
    return look_ == Look::Rows ? 2 * UIKit::px(10) + std::max(1, UIKit::px(1)) : UIKit::px(GAP);
}

// Everything a height depends on: content, width and scale in thousandths, so 1.25 counts as 1250.
// Equal cards share one measurement, also across reloads.
size_t PaintedCards::_key(const CardSketch &sketch) const
{
    return qHashMulti(sketch.fingerprint(), width(), qRound(UIKit::scale_factor() * 1000));
}

int PaintedCards::_height(int index) const
{
    const int h = heights_.at(index);
    return h >= 0 ? h : _estimate();
}

// Stores the row's height but leaves the tops as they are: the caller must call _retop() when the
// height differs from what the tops were built with.
int PaintedCards::_measure(int index)
{
    const CardSketch sketch = source_.sketch(index);
    const size_t key = _key(sketch);
    int h = kept_->value(key, -1);
    if (h < 0) {
        h = _lay_out(sketch, width()).height + _spacing();
        ++layouts_;
        kept_->insert(key, h);
    }
    // Only a first measurement lowers the count; update_row() may measure a row again.
    if (heights_.at(index) < 0)
        --unmeasured_;
    heights_[index] = h;
    return h;
}

void PaintedCards::_take_estimate()
{
    // The first card stands for the rest until they are measured; it stays the same till the
    // next reload or width, so a card measured in view never moves the cards above it.
    // Not while hidden: the width it would measure at is not the one it will be shown at.
    estimate_ = 0;
    if (!heights_.isEmpty() && isVisible())
        estimate_ = heights_.at(0) >= 0 ? heights_.at(0) : _measure(0);
}

// Forgets every row's height and notes the width and scale the next ones belong to. The cache in
// kept_ stays, so going back to an earlier width finds its heights there. The rows are marked
// before the estimate is taken, because that may measure row 0 and lower the count.
void PaintedCards::_drop_measures()
{
    measured_width_ = width();
    measured_scale_ = UIKit::scale_factor();
    heights_.fill(-1);
    unmeasured_ = int(heights_.size());
    next_unmeasured_ = 0;
    _take_estimate();
}

// Reads the source anew, so the source must already hold the new rows. The cache of heights is
// emptied only when it exceeds four times the larger of the row count and 256: with 100 rows it
// may hold 1024 entries.
void PaintedCards::reset()
{
    const int n = source_.count();
    heights_ = QList<int>(n, -1);
    unmeasured_ = n;
    next_unmeasured_ = 0;
    // A new page of thousands would keep the old page's heights forever otherwise.
    if (kept_->size() > 4 * std::max(n, 256))
        kept_->clear();
    if (width() != measured_width_ || UIKit::scale_factor() != measured_scale_)
        _drop_measures();
    else
        _take_estimate();
    // These indexes belong to the old rows. A press that a reload interrupts therefore triggers
    // nothing on release.
    hover_row_ = hover_action_ = pressed_row_ = pressed_action_ = -1;
    // With no tops _retop() skips its own anchoring, which would compare old positions with new
    // rows; the view is restored by id below instead.
    tops_.clear();
    _retop(0);

    // The card at the top of the view and the one with the focus, found again by what they are.
    int found = -1, anchor = -1;
    if (current_row_ >= 0 || !anchor_id_.isEmpty()) {
        // Stops as soon as each id that is wanted has been found. If an id occurs twice, the first
        // row wins.
        for (int i = 0; i < n && ((current_row_ >= 0 && found < 0) || (!anchor_id_.isEmpty() && anchor < 0)); ++i) {
            const QString id = source_.id(i);
            if (found < 0 && current_row_ >= 0 && id == current_id_)
                found = i;
            if (anchor < 0 && !anchor_id_.isEmpty() && id == anchor_id_)
                anchor = i;
        }
    }
    // The height goes in first, since the bar clamps its value to its range. With the anchor card
    // now at 900, the view formerly 30 px into it and the view's top at 500, the bar moves by 900
    // + 30 - 500 = 430.
    if (QScrollBar *bar = _scroll_bar(); bar && anchor >= 0) {
        _apply_height();
        bar->setValue(bar->value() + tops_.at(anchor) + anchor_offset_ - _view_top());
    }
    if (current_row_ >= 0) {
        if (found >= 0) {
            current_row_ = found;
            // The card may have fewer buttons now: place 2 becomes 1 on a card with two, and -1,
            // the card itself, on one with none.
            current_action_ = std::min(current_action_, int(source_.sketch(found).actions().size()) - 1);
        } else {
            current_row_ = current_action_ = -1;
            current_id_.clear();
            // The card that had the focus is gone, so the keyboard goes back to the screen rather
            // than staying on a list with no current place.
            if (hasFocus()) {
                if (QWidget *screen = FocusKeeper::screen_of(this))
                    screen->setFocus(Qt::OtherFocusReason);
            }
        }
        _name_current();
    }
    // Not while hidden: the width it would measure at is not the one it will be shown at.
    if (unmeasured_ > 0 && isVisible())
        idle_->start();
    update();
}

void PaintedCards::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rows that arrived while hidden have no estimate yet. Taking it changes the height of every
    // unmeasured row, hence all tops are rebuilt.
    if (estimate_ == 0 && !heights_.isEmpty()) {
        if (width() != measured_width_ || UIKit::scale_factor() != measured_scale_)
            _drop_measures();
        else
            _take_estimate();
        _retop(0);
    }
    if (unmeasured_ > 0)
        idle_->start();
}

// Takes in one row that the source has already added at its end, without touching the rows before
// it. For several new rows it has to be called once for each.
void PaintedCards::append_row()
{
    const int index = int(heights_.size());
    if (source_.count() <= index)
        return;
    heights_.append(-1);
    ++unmeasured_;
    // When the width or scale has changed since the last measures, the row stays at -1 and is
    // measured later with the others.
    if (isVisible() && width() == measured_width_ && UIKit::scale_factor() == measured_scale_)
        _measure(index);
    if (index == 0)
        _take_estimate();
    _retop(index);
    // The widget's height is still the old one here, as the new one is only queued, so the row's
    // height is added. With an old height and a top of 500 and a row of 80, the area is the 80 px
    // below 500.
    update(QRect(0, tops_.at(index), width(), height() - tops_.at(index) + _height(index)));
    if (unmeasured_ > 0 && isVisible())
        idle_->start();
}

// Call it when a row's content has changed. If the height stays the same, only that row is
// repainted; otherwise everything from it down moves.
void PaintedCards::update_row(int index)
{
    if (index < 0 || index >= heights_.size())
        return;
    // This is -1 for a row not measured before, which then always counts as changed.
    const int old = heights_.at(index);
    const int h = _measure(index);
    if (h != old) {
        _retop(index);
        update(QRect(0, tops_.at(index), width(), height() - tops_.at(index)));
        return;
    }
    update(row_rect(index));
}

// Rebuilds the tops from the given row down; the tops before it must be right. Heights of 100,
// unmeasured with an estimate of 160, and 80 give tops of 0, 100 and 260.
void PaintedCards::_retop(int from, bool keep_view)
{
    // The card at the top of the view stays where it is on screen while heights above it come in.
    QScrollBar *bar = nullptr;
    int anchor = -1, anchor_top = 0;
    // The anchor is looked up before the tops change, as afterwards the same position could belong
    // to another card.
    if (keep_view && !tops_.isEmpty() && _view_top() > 0) {
        bar = _scroll_bar();
        anchor = _index_at(_view_top());
        anchor_top = tops_.at(anchor);
    }
    tops_.resize(heights_.size());
    from = std::clamp(from, 0, int(tops_.size()));
    int top = from > 0 ? tops_.at(from - 1) + _height(from - 1) : 0;
    for (int i = from; i < heights_.size(); ++i) {
        tops_[i] = top;
        top += _height(i);
    }
    // If a card above the view turns out at 200 instead of 160, the anchor's top moves by 40 and
    // so does the bar. The height is applied first so that the bar's range allows the new value.
    if (bar && anchor >= 0 && anchor < tops_.size() && tops_.at(anchor) != anchor_top) {
        _apply_height();
        bar->setValue(bar->value() + tops_.at(anchor) - anchor_top);
    }
    // Several calls in one turn lead to a single height change. It also keeps the widget from
    // being resized in the middle of a paint.
    if (!height_queued_) {
        height_queued_ = true;
        QMetaObject::invokeMethod(this, &PaintedCards::_apply_height, Qt::QueuedConnection);
    }
}

QScrollArea *PaintedCards::_scroll_area() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll;
    }
    return nullptr;
}

QScrollBar *PaintedCards::_scroll_bar() const
{
    QScrollArea *scroll = _scroll_area();
    return scroll ? scroll->verticalScrollBar() : nullptr;
}

// The list's own y at the top edge of the viewport. It is 0 without a scroll area and negative
// when the list starts below that edge, so callers test for more than 0.
int PaintedCards::_view_top() const
{
    QScrollArea *scroll = _scroll_area();
    return scroll ? mapFrom(scroll->viewport(), QPoint(0, 0)).y() : 0;
}

void PaintedCards::_apply_height()
{
    height_queued_ = false;
    int total = tops_.isEmpty() ? 0 : tops_.last() + _height(int(tops_.size()) - 1);
    // Bare rows end at the last one: the card around them has its own margin.
    if (look_ == Look::Rows && total > 0)
        total -= _spacing();
    // The direct call and a queued one may both come; the second finds nothing to change and asks
    // for no layout.
    if (height() != total)
        setFixedHeight(total);
}

// Makes the heights in the area real before they are painted or scrolled to. In an area of 600 px
// an estimate of 200 covers three cards; if they measure 100 each, two more at 300 and 500 come
// into view and the next round measures those.
void PaintedCards::_measure_visible(const QRect &area)
{
    // Measuring a card may change the cards in view: until no card in the area is left unmeasured.
    for (int round = 0; round < 8; ++round) {
        int first_changed = -1;
        for (int index = _index_at(area.top()); index < heights_.size() && tops_.at(index) <= area.bottom(); ++index) {
            if (heights_.at(index) >= 0)
                continue;
            // A card that measures exactly the estimate moves nothing, so it needs no rebuilt
            // tops.
            if (_measure(index) != _estimate() && first_changed < 0)
                first_changed = index;
        }
        if (first_changed < 0)
            return;
        // Within a paint: the cards in view are at or below the top of the view, which stays.
        _retop(first_changed, false);
    }
}

void PaintedCards::_measure_some()
{
    // A few milliseconds a turn, so a tap or a frame never waits long behind it.
    QElapsedTimer spent;
    spent.start();
    int first_changed = -1;
    // The time is checked between cards, so each turn measures at least one, and a single slow
    // card can take longer than the limit.
    while (unmeasured_ > 0 && spent.elapsed() < 4) {
        // Painting may have measured rows further down already. The mark only moves forward until
        // the next reload or change of width or scale.
        while (next_unmeasured_ < heights_.size() && heights_.at(next_unmeasured_) >= 0)
            ++next_unmeasured_;
        if (next_unmeasured_ >= heights_.size())
            break;
        if (_measure(next_unmeasured_) != _estimate() && first_changed < 0)
            first_changed = next_unmeasured_;
    }
    if (first_changed >= 0) {
        // The new height and the layout it asks for now, not as events of their own: a chain of
        // posted events from one batch to the next would keep the loop from ever going back to
        // wait while the cards are measured.
        height_queued_ = true;
        _retop(first_changed);
        _apply_height();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // The timer fires once, so it is started again as long as rows remain.
    if (unmeasured_ > 0 && next_unmeasured_ < heights_.size())
        idle_->start();
}

void PaintedCards::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // _apply_height() resizes this widget too. A change of height alone must end here, or each new
    // height would throw away the measures it came from.
    if (width() == measured_width_ && UIKit::scale_factor() == measured_scale_)
        return;
    _drop_measures();
    _retop(0);
    if (unmeasured_ > 0 && isVisible())
        idle_->start();
}

// Includes the space below the card, so repainting it covers the divider as well.
QRect PaintedCards::row_rect(int index) const
{
    if (index < 0 || index >= tops_.size())
        return {};
    return QRect(0, tops_.at(index), width(), _height(index));
}

// The last row whose top is at or above y: with tops 0, 100 and 260, y = 150 gives row 1. It also
// gives 0 for a y above the list and for an empty list, so callers must check the row count.
int PaintedCards::_index_at(int y) const
{
    const auto it = std::upper_bound(tops_.cbegin(), tops_.cend(), y);
    return std::max(0, int(it - tops_.cbegin()) - 1);
}

// Unlike _index_at() this finds a row only on the card itself. A row at 100 with height 168 and
// spacing 8 takes y up to 259; 260 is in the gap and gives -1.
int PaintedCards::row_at(int y) const
{
    if (tops_.isEmpty() || y < 0)
        return -1;
    const auto it = std::upper_bound(tops_.cbegin(), tops_.cend(), y);
    const int index = int(it - tops_.cbegin()) - 1;
    if (index < 0 || y >= tops_.at(index) + _height(index) - _spacing())
        return -1; // in the gap below a card
    return index;
}

// Lays the card out afresh on each call. A row or button of -1 gives an empty rectangle, which
// update() ignores, so callers need not check for "none" first.
QRect PaintedCards::action_rect(int index, int action) const
{
    if (index < 0 || index >= tops_.size() || action < 0)
        return {};
    const Layout layout = _lay_out(source_.sketch(index), width());
    if (action >= layout.buttons.size())
        return {};
    return layout.buttons.at(action).translated(0, tops_.at(index));
}

int PaintedCards::action_index(int index, const QString &id) const
{
    if (index < 0 || index >= heights_.size())
        return -1;
    const QList<CardSketch::Action> actions = source_.sketch(index).actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i).id == id)
            return i;
    }
    return -1;
}

void PaintedCards::_paint_card(QPainter &painter, int index, const QRect &card) const
{
    using What = Layout::What;
    const Layout layout = _lay_out(source_.sketch(index), card.width());
    paint_style(painter, card, card_style_);
    for (const Layout::Item &item : layout.items) {
        const QRect rect = item.rect.translated(card.topLeft());
        switch (item.what) {
        case What::Text:
        case What::Badge:
            painter.setFont(UIKit::font(item.size));
            painter.setPen(item.color);
            // Plain text is pinned to the top left of its rectangle; a badge is aligned by its own
            // flags alone.
            painter.drawText(rect, item.flags | (item.what == What::Text ? Qt::AlignLeft | Qt::AlignTop : 0),
                             item.text);
            break;
        case What::Chip: {
            const QColor fill = KitColor::at_opacity(item.color, 0.16);
            painter.setPen(QPen(KitColor::at_opacity(item.color, 0.55), 1));
            painter.setBrush(fill);
            const double radius = UIKit::px(9);
            // The half pixel puts the 1 px outline on pixel centres, so it stays sharp with
            // antialiasing.
            painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            const QFont font = UIKit::font(CHIP_FONT);
            painter.setFont(font);
            painter.setPen(UIKit::readable_on(item.color, fill));
            // The caption has 9 UI px free on each side and one pixel of slack: a chip 100 px wide
            // at scale 1 elides at 83.
            painter.drawText(rect, Qt::AlignCenter,
                             QFontMetrics(font).elidedText(item.text, Qt::ElideRight, rect.width() - 2 * UIKit::px(9) + 1));
            break;
        }
        case What::Button: {
            const CardSketch::Action &action = layout.actions.at(item.action);
            const ControlLook look = _look(action);
            const bool hovered = hover_row_ == index && hover_action_ == item.action;
            // A button looks pressed only while the pointer is still on it, which matches the
            // release: letting go elsewhere triggers nothing.
            const bool pressed = hovered && pressed_row_ == index && pressed_action_ == item.action;
            const bool focused =
                current_row_ == index && current_action_ == item.action && hasFocus() && ring_->shown();
            paint_style(painter, rect, state_style(look, true, pressed, hovered));
            if (focused && look.focus)
                paint_style(painter, rect, look.focus);
            const QRect inner = rect.marginsRemoved(margins_of(look.normal));
            painter.setFont(_button(action)->font());
            // A colour given by the action wins over the control's colours in every state.
            painter.setPen(action.color.isValid() ? action.color
                                                  : KitLook::text_for(look, true, pressed, hovered, focused));
            painter.drawText(inner, item.flags, item.text);
            break;
        }
        }
    }
}

void PaintedCards::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect();
    // Has to come before the loop below, which relies on the tops; measuring can still shift them.
    _measure_visible(area);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painted_ = 0;
    const int spacing = _spacing();
    const int divider = std::max(1, UIKit::px(1));
    for (int index = _index_at(area.top()); index < heights_.size() && tops_.at(index) <= area.bottom(); ++index) {
        const QRect card(0, tops_.at(index), width(), _height(index) - spacing);
        _paint_card(painter, index, card);
        // The divider sits in the middle of the spacing: (21 - 1) / 2 leaves 10 px above and below
        // it at scale 1. There is none after the last row.
        if (look_ == Look::Rows && index + 1 < heights_.size())
            painter.fillRect(QRect(0, card.bottom() + 1 + (spacing - divider) / 2, width(), divider), UIKit::BORDER);
        ++painted_;
    }
    // What a reload is to keep at the top of the view, when the view is scrolled into the list.
    const int view_top = _view_top();
    // Noted at each paint, because when reset() runs the source already answers for the new rows
    // and can no longer name the old one.
    anchor_id_ = view_top > 0 && !tops_.isEmpty() ? source_.id(_index_at(view_top)) : QString();
    anchor_offset_ = anchor_id_.isEmpty() ? 0 : view_top - tops_.at(_index_at(view_top));
}

void PaintedCards::_set_hover(int index, int action)
{
    // Most moves stay on one button or on none; they end here without laying out cards for the
    // repaint.
    if (index == hover_row_ && action == hover_action_)
        return;
    // The old rectangle is taken before the pair is overwritten.
    const QRect old = action_rect(hover_row_, hover_action_);
    hover_row_ = index;
    hover_action_ = action;
    update(old);
    update(action_rect(index, action));
}

void PaintedCards::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int index = row_at(pos.y());
    int action = -1;
    if (index >= 0) {
        const Layout layout = _lay_out(source_.sketch(index), width());
        for (int i = 0; i < layout.buttons.size() && action < 0; ++i) {
            if (layout.buttons.at(i).translated(0, tops_.at(index)).contains(pos))
                action = i;
        }
    }
    // A card is hovered only through one of its buttons; anywhere else on it both values are -1.
    _set_hover(action >= 0 ? index : -1, action);
    QWidget::mouseMoveEvent(event);
}

void PaintedCards::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A tap may come with no move before it, so the hover is brought up to date from the press
    // itself.
    mouseMoveEvent(event);
    pressed_row_ = hover_row_;
    pressed_action_ = hover_action_;
    // Pressing a button also makes it the current place for the keyboard. A press elsewhere leaves
    // the current place alone.
    if (pressed_row_ >= 0) {
        current_row_ = pressed_row_;
        current_action_ = pressed_action_;
        current_id_ = source_.id(current_row_);
        _name_current();
        update(action_rect(pressed_row_, pressed_action_));
    }
    event->accept();
}

void PaintedCards::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    mouseMoveEvent(event);
    const int index = pressed_row_;
    const int action = pressed_action_;
    // Cleared before the signal goes out, so a slot that reloads the list meets no press still in
    // progress.
    pressed_row_ = pressed_action_ = -1;
    event->accept();
    if (index < 0)
        return;
    update(action_rect(index, action));
    if (index == hover_row_ && action == hover_action_) {
        // The actions are read again, as the card's content may have changed since the press. The
        // signal comes last, so nothing here depends on the rows after a slot has replaced them.
        const QList<CardSketch::Action> actions = source_.sketch(index).actions();
        if (action < actions.size())
            emit action_triggered(index, actions.at(action).id);
    }
}

void PaintedCards::leaveEvent(QEvent *event)
{
    _set_hover(-1, -1);
    QWidget::leaveEvent(event);
}

bool PaintedCards::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = row_at(help->pos().y());
        QString tip;
        if (index >= 0) {
            const Layout layout = _lay_out(source_.sketch(index), width());
            for (int i = 0; i < layout.buttons.size(); ++i) {
                if (layout.buttons.at(i).translated(0, tops_.at(index)).contains(help->pos()))
                    tip = layout.actions.at(i).tip;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// Makes a button, or with action -1 the card as a whole, the current place and scrolls it into
// view. The action is not clamped here; callers pass one the card has.
void PaintedCards::set_current(int index, int action)
{
    if (index < 0 || index >= heights_.size())
        return;
    const QRect old = action_rect(current_row_, current_action_);
    current_row_ = index;
    current_action_ = action;
    current_id_ = source_.id(index);
    _name_current();
    // The card gets its real height before its rectangle is used for scrolling; with an estimate
    // the view could stop at the wrong place.
    _measure_visible(row_rect(index));
    update(old);
    update(action_rect(index, action));
    if (QScrollArea *scroll = _scroll_area(); scroll && scroll->widget()) {
        const QRect rect = action_rect(index, action).isValid() ? action_rect(index, action) : row_rect(index);
        const QPoint center = mapTo(scroll->widget(), rect.center());
        // Half the height plus the gap on either side of the centre shows the whole rectangle: a
        // 40 px button at scale 1 needs 20 + 8 = 28.
        scroll->ensureVisible(center.x(), center.y(), 0, rect.height() / 2 + UIKit::px(GAP));
    }
}

bool PaintedCards::focus_ring_shown() const
{
    return ring_->shown();
}

// Looks from the given row, itself included, in steps of by. A start outside the list gives -1, so
// callers may pass the row after the last or before the first.
int PaintedCards::_card_with_actions(int from, int by) const
{
    for (int index = from; index >= 0 && index < row_count(); index += by) {
        if (!source_.sketch(index).actions().isEmpty())
            return index;
    }
    return -1;
}

// Screen readers see one widget, so its name must follow the current place: the button's caption
// and the card's name, or the card's name alone. Call it after each change of the current row or
// action.
void PaintedCards::_name_current()
{
    if (current_row_ < 0 || current_row_ >= heights_.size()) {
        setAccessibleName(QString());
        return;
    }
    const CardSketch sketch = source_.sketch(current_row_);
    const QList<CardSketch::Action> actions = sketch.actions();
    const QString card = sketch.name();
    setAccessibleName(current_action_ >= 0 && current_action_ < actions.size()
                          ? QStringLiteral("%1: %2").arg(actions.at(current_action_).text, card)
                          : card);
    setAccessibleDescription(current_action_ >= 0 && current_action_ < actions.size()
                                 ? actions.at(current_action_).tip
                                 : QString());
}

void PaintedCards::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    const int n = row_count();
    // A press sets its own place once it comes; only the keyboard's travel picks one here.
    if (n == 0 || !UIKit::is_keyboard_focus(event->reason()))
        return;
    if (current_row_ < 0 || current_row_ >= n) {
        // The first button from the side the keys came from; the first card when none has any.
        const bool back = event->reason() == Qt::BacktabFocusReason;
        const int index = _card_with_actions(back ? n - 1 : 0, back ? -1 : 1);
        if (index < 0)
            set_current(back ? n - 1 : 0, -1);
        else
            set_current(index, back ? int(source_.sketch(index).actions().size()) - 1 : 0);
    } else {
        // Coming back to the list keeps the earlier place and scrolls it into view again.
        set_current(current_row_, current_action_);
    }
}

// Tab walks the painted buttons as if they were widgets, and only past the last or first one does
// the focus leave the list. With 2, 0 and 1 buttons on three cards, Tab visits both of the first
// card, then the one on the third, then moves on.
bool PaintedCards::focusNextPrevChild(bool next)
{
    if (hasFocus() && current_row_ >= 0) {
        const int count = int(source_.sketch(current_row_).actions().size());
        if (next && current_action_ + 1 < count) {
            set_current(current_row_, current_action_ + 1);
            return true;
        }
        if (!next && current_action_ > 0) {
            set_current(current_row_, current_action_ - 1);
            return true;
        }
        // The next card with buttons; one without is only read, so the keys pass over it.
        if (const int row = _card_with_actions(current_row_ + (next ? 1 : -1), next ? 1 : -1); row >= 0) {
            set_current(row, next ? 0 : int(source_.sketch(row).actions().size()) - 1);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void PaintedCards::keyPressEvent(QKeyEvent *event)
{
    const int n = row_count();
    if (n == 0 || event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int row = std::max(current_row_, 0);
    const auto actions_of = [this](int index) { return int(source_.sketch(index).actions().size()); };
    // Clamps to the buttons the card has: place 2 becomes 1 on a card with two. On a card with
    // none the result is -1, the card itself, and from there the next card with buttons starts at
    // its first.
    const auto place = [&](int index, int action) {
        set_current(index, std::min(std::max(action, 0), actions_of(index) - 1));
    };
    // Up and Down keep to the cards with buttons, the same place in them; where the card left
    // has none, to the next card whatever it holds.
    const auto step = [&](int by) {
        // With no further card with buttons that way, a current card that has buttons keeps its
        // place.
        const int to = _card_with_actions(row + by, by);
        if (to >= 0)
            place(to, current_action_);
        else if (actions_of(row) == 0)
            place(std::clamp(row + by, 0, n - 1), current_action_);
    };
    switch (event->key()) {
    case Qt::Key_Down:
        step(1);
        return;
    case Qt::Key_Up:
        step(-1);
        return;
    case Qt::Key_Home:
        // Home and End go to the very first and last card, even one without buttons.
        place(0, current_action_);
        return;
    case Qt::Key_End:
        place(n - 1, current_action_);
        return;
    case Qt::Key_Right:
        place(row, current_action_ + 1);
        return;
    case Qt::Key_Left:
        place(row, current_action_ - 1);
        return;
    default:
        break;
    }
    // A press key acts only on a current button; on a card without one it goes on to the base
    // class.
    if (UIKit::is_press_key(event) && current_row_ >= 0 && current_action_ >= 0) {
        const QList<CardSketch::Action> actions = source_.sketch(current_row_).actions();
        if (current_action_ < actions.size()) {
            event->accept();
            emit action_triggered(current_row_, actions.at(current_action_).id);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
