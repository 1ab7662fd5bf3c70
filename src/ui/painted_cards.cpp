#include "ui/painted_cards.h"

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

constexpr int GAP = 8; // UI px between the parts of a card and below each card
constexpr int BADGE_MIN = 28;
constexpr int CHIP_FONT = 13;

// Word wrap, and breaking inside a word only where one word is wider than the line, so that a
// long login or address is shown whole instead of running past the card.
int wrap_flags(const QFontMetrics &metrics, const QString &text, int width)
{
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > width)
            return Qt::TextWrapAnywhere;
    }
    return Qt::TextWordWrap;
}

int text_height(const QFontMetrics &metrics, const QString &text, int width, int flags)
{
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width)
        return metrics.height();
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), flags, text).height();
}

} // namespace

struct PaintedCards::Layout {
    enum class What { Text, Badge, Chip, Button };
    struct Item {
        What what = What::Text;
        QRect rect;
        QString text;
        int size = UIKit::BODY_FONT_SIZE;
        QColor color;
        int flags = 0;
        int action = -1;
    };
    QList<Item> items;
    QList<QRect> buttons; // by the action's index in the card
    QList<CardSketch::Action> actions;
    int height = 0; // of the card itself, without the gap below it
};

KitButton *PaintedCards::_button(const CardSketch::Action &action) const
{
    // The kit's own button measures the caption, so a painted one is as wide and tall as it.
    KitButton *button = action.primary ? primary_.get() : plain_.get();
    if (action.tone) {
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

PaintedCards::Layout PaintedCards::_lay_out(const CardSketch &sketch, int width) const
{
    using What = Layout::What;
    Layout out;
    const QMargins pad = margins_of(card_style_);
    const int gap = UIKit::px(GAP);
    const int left = pad.left();
    const int inner = std::max(1, width - pad.left() - pad.right());
    const QFont body = UIKit::font(UIKit::BODY_FONT_SIZE);
    const QFontMetrics body_metrics(body);
    int y = pad.top();
    bool first = true;
    for (const CardSketch::Part &part : sketch.parts) {
        if (!first)
            y += gap;
        first = false;
        switch (part.kind) {
        case CardSketch::Kind::Head: {
            const int badge_w = std::max(UIKit::px(BADGE_MIN), body_metrics.horizontalAdvance(part.side));
            const int name_left = left + badge_w + gap;
            const int name_w = std::max(1, inner - badge_w - gap);
            const int flags = wrap_flags(body_metrics, part.text, name_w);
            const int name_h = text_height(body_metrics, part.text, name_w, flags);
            out.items.append({What::Badge, QRect(left, y, badge_w, body_metrics.height()), part.side,
                              UIKit::BODY_FONT_SIZE, UIKit::ACCENT, Qt::AlignHCenter | Qt::AlignTop});
            out.items.append({What::Text, QRect(name_left, y, name_w, name_h), part.text, UIKit::BODY_FONT_SIZE,
                              UIKit::TEXT, flags});
            y += std::max(name_h, body_metrics.height());
            break;
        }
        case CardSketch::Kind::Text: {
            const QFontMetrics metrics(UIKit::font(part.size));
            const int flags = wrap_flags(metrics, part.text, inner);
            const int h = text_height(metrics, part.text, inner, flags);
            out.items.append({What::Text, QRect(left, y, inner, h), part.text, part.size, part.color, flags});
            y += h;
            break;
        }
        case CardSketch::Kind::Chip:
        case CardSketch::Kind::TextWithChip: {
            const QString caption = part.kind == CardSketch::Kind::Chip ? part.text : part.side;
            const QFontMetrics chip_metrics(UIKit::font(CHIP_FONT));
            // The border's pixel on each side besides the padding, so the caption is never cut.
            const QSize chip(std::min(inner, chip_metrics.horizontalAdvance(caption) + 2 * UIKit::px(9) + 2),
                             chip_metrics.height() + 2 * UIKit::px(5));
            if (part.kind == CardSketch::Kind::Chip) {
                out.items.append({What::Chip, QRect(QPoint(left, y), chip), caption, CHIP_FONT, part.color, 0});
                y += chip.height();
                break;
            }
            const int text_w = std::max(1, inner - chip.width() - gap);
            const int flags = wrap_flags(body_metrics, part.text, text_w);
            const int text_h = text_height(body_metrics, part.text, text_w, flags);
            const int h = std::max(text_h, chip.height());
            out.items.append({What::Text, QRect(left, y + (h - text_h) / 2, text_w, text_h), part.text,
                              UIKit::BODY_FONT_SIZE, UIKit::TEXT, flags});
            out.items.append({What::Chip, QRect(QPoint(left + inner - chip.width(), y + (h - chip.height()) / 2), chip),
                              caption, CHIP_FONT, part.color, 0});
            y += h;
            break;
        }
        case CardSketch::Kind::Actions: {
            // As the kit's stacking row: side by side while every caption's widest word fits,
            // the room left shared out equally; one below the other otherwise.
            const int n = int(part.actions.size());
            QList<int> least(n);
            int row_width = (n - 1) * gap;
            for (int i = 0; i < n; ++i) {
                // No narrower than the caption's widest word in the font it is painted in, so
                // a word is never cut whatever the button reports.
                const CardSketch::Action &action = part.actions.at(i);
                KitButton *button = _button(action);
                const QFontMetrics metrics(button->font());
                const QMargins margin = margins_of(_look(action).normal);
                int word = 0;
                for (const QString &piece : action.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    word = std::max(word, metrics.horizontalAdvance(piece));
                least[i] = std::max(button->minimumSizeHint().width(), word + margin.left() + margin.right() + 2);
                row_width += least.at(i);
            }
            const bool stacked = row_width > inner;
            const int share = stacked ? 0 : (inner - row_width) / std::max(1, n);
            int x = left;
            int row_h = 0;
            QList<QRect> rects;
            for (int i = 0; i < n; ++i) {
                const KitButton *button = _button(part.actions.at(i));
                int w = stacked ? inner : least.at(i) + share;
                if (!stacked && i == n - 1)
                    w = left + inner - x;
                const int h = button->heightForWidth(w);
                if (stacked) {
                    rects.append(QRect(left, y, w, h));
                    y += h + (i + 1 < n ? gap : 0);
                } else {
                    rects.append(QRect(x, y, w, h));
                    x += w + gap;
                    row_h = std::max(row_h, h);
                }
            }
            if (!stacked) {
                for (QRect &rect : rects)
                    rect.setHeight(row_h);
                y += row_h;
            }
            for (int i = 0; i < n; ++i) {
                out.items.append({What::Button, rects.at(i), part.actions.at(i).text, UIKit::BODY_FONT_SIZE,
                                  part.actions.at(i).color, Qt::AlignCenter | Qt::TextWordWrap,
                                  int(out.actions.size())});
                out.buttons.append(rects.at(i));
                out.actions.append(part.actions.at(i));
            }
            break;
        }
        }
    }
    out.height = y + pad.bottom();
    return out;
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

int PaintedCards::_estimate() const
{
    return estimate_ > 0 ? estimate_ : UIKit::px(160);
}

int PaintedCards::_spacing() const
{
    return look_ == Look::Rows ? 2 * UIKit::px(10) + std::max(1, UIKit::px(1)) : UIKit::px(GAP);
}

size_t PaintedCards::_key(const CardSketch &sketch) const
{
    return qHashMulti(sketch.fingerprint(), width(), qRound(UIKit::scale_factor() * 1000));
}

int PaintedCards::_height(int index) const
{
    const int h = heights_.at(index);
    return h >= 0 ? h : _estimate();
}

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

void PaintedCards::_drop_measures()
{
    measured_width_ = width();
    measured_scale_ = UIKit::scale_factor();
    heights_.fill(-1);
    unmeasured_ = int(heights_.size());
    next_unmeasured_ = 0;
    _take_estimate();
}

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
    hover_row_ = hover_action_ = pressed_row_ = pressed_action_ = -1;
    tops_.clear();
    _retop(0);

    // The card at the top of the view and the one with the focus, found again by what they are.
    int found = -1, anchor = -1;
    if (current_row_ >= 0 || !anchor_id_.isEmpty()) {
        for (int i = 0; i < n && ((current_row_ >= 0 && found < 0) || (!anchor_id_.isEmpty() && anchor < 0)); ++i) {
            const QString id = source_.id(i);
            if (found < 0 && current_row_ >= 0 && id == current_id_)
                found = i;
            if (anchor < 0 && !anchor_id_.isEmpty() && id == anchor_id_)
                anchor = i;
        }
    }
    if (QScrollBar *bar = _scroll_bar(); bar && anchor >= 0) {
        _apply_height();
        bar->setValue(bar->value() + tops_.at(anchor) + anchor_offset_ - _view_top());
    }
    if (current_row_ >= 0) {
        if (found >= 0) {
            current_row_ = found;
            current_action_ = std::min(current_action_, int(source_.sketch(found).actions().size()) - 1);
        } else {
            current_row_ = current_action_ = -1;
            current_id_.clear();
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

void PaintedCards::append_row()
{
    const int index = int(heights_.size());
    if (source_.count() <= index)
        return;
    heights_.append(-1);
    ++unmeasured_;
    if (isVisible() && width() == measured_width_ && UIKit::scale_factor() == measured_scale_)
        _measure(index);
    if (index == 0)
        _take_estimate();
    _retop(index);
    update(QRect(0, tops_.at(index), width(), height() - tops_.at(index) + _height(index)));
    if (unmeasured_ > 0 && isVisible())
        idle_->start();
}

void PaintedCards::update_row(int index)
{
    if (index < 0 || index >= heights_.size())
        return;
    const int old = heights_.at(index);
    const int h = _measure(index);
    if (h != old) {
        _retop(index);
        update(QRect(0, tops_.at(index), width(), height() - tops_.at(index)));
        return;
    }
    update(row_rect(index));
}

void PaintedCards::_retop(int from, bool keep_view)
{
    // The card at the top of the view stays where it is on screen while heights above it come in.
    QScrollBar *bar = nullptr;
    int anchor = -1, anchor_top = 0;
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
    if (bar && anchor >= 0 && anchor < tops_.size() && tops_.at(anchor) != anchor_top) {
        _apply_height();
        bar->setValue(bar->value() + tops_.at(anchor) - anchor_top);
    }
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
    if (height() != total)
        setFixedHeight(total);
}

void PaintedCards::_measure_visible(const QRect &area)
{
    // Measuring a card may change the cards in view: until no card in the area is left unmeasured.
    for (int round = 0; round < 8; ++round) {
        int first_changed = -1;
        for (int index = _index_at(area.top()); index < heights_.size() && tops_.at(index) <= area.bottom(); ++index) {
            if (heights_.at(index) >= 0)
                continue;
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
    while (unmeasured_ > 0 && spent.elapsed() < 4) {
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
    if (unmeasured_ > 0 && next_unmeasured_ < heights_.size())
        idle_->start();
}

void PaintedCards::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() == measured_width_ && UIKit::scale_factor() == measured_scale_)
        return;
    _drop_measures();
    _retop(0);
    if (unmeasured_ > 0 && isVisible())
        idle_->start();
}

QRect PaintedCards::row_rect(int index) const
{
    if (index < 0 || index >= tops_.size())
        return {};
    return QRect(0, tops_.at(index), width(), _height(index));
}

int PaintedCards::_index_at(int y) const
{
    const auto it = std::upper_bound(tops_.cbegin(), tops_.cend(), y);
    return std::max(0, int(it - tops_.cbegin()) - 1);
}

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
            painter.drawText(rect, item.flags | (item.what == What::Text ? Qt::AlignLeft | Qt::AlignTop : 0),
                             item.text);
            break;
        case What::Chip: {
            const QColor fill = KitColor::at_opacity(item.color, 0.16);
            painter.setPen(QPen(KitColor::at_opacity(item.color, 0.55), 1));
            painter.setBrush(fill);
            const double radius = UIKit::px(9);
            painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            const QFont font = UIKit::font(CHIP_FONT);
            painter.setFont(font);
            painter.setPen(UIKit::readable_on(item.color, fill));
            painter.drawText(rect, Qt::AlignCenter,
                             QFontMetrics(font).elidedText(item.text, Qt::ElideRight, rect.width() - 2 * UIKit::px(9) + 1));
            break;
        }
        case What::Button: {
            const CardSketch::Action &action = layout.actions.at(item.action);
            const ControlLook look = _look(action);
            const bool hovered = hover_row_ == index && hover_action_ == item.action;
            const bool pressed = hovered && pressed_row_ == index && pressed_action_ == item.action;
            const bool focused =
                current_row_ == index && current_action_ == item.action && hasFocus() && ring_->shown();
            paint_style(painter, rect, state_style(look, true, pressed, hovered));
            if (focused && look.focus)
                paint_style(painter, rect, look.focus);
            const QRect inner = rect.marginsRemoved(margins_of(look.normal));
            painter.setFont(_button(action)->font());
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
    _measure_visible(area);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painted_ = 0;
    const int spacing = _spacing();
    const int divider = std::max(1, UIKit::px(1));
    for (int index = _index_at(area.top()); index < heights_.size() && tops_.at(index) <= area.bottom(); ++index) {
        const QRect card(0, tops_.at(index), width(), _height(index) - spacing);
        _paint_card(painter, index, card);
        if (look_ == Look::Rows && index + 1 < heights_.size())
            painter.fillRect(QRect(0, card.bottom() + 1 + (spacing - divider) / 2, width(), divider), UIKit::BORDER);
        ++painted_;
    }
    // What a reload is to keep at the top of the view, when the view is scrolled into the list.
    const int view_top = _view_top();
    anchor_id_ = view_top > 0 && !tops_.isEmpty() ? source_.id(_index_at(view_top)) : QString();
    anchor_offset_ = anchor_id_.isEmpty() ? 0 : view_top - tops_.at(_index_at(view_top));
}

void PaintedCards::_set_hover(int index, int action)
{
    if (index == hover_row_ && action == hover_action_)
        return;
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
    _set_hover(action >= 0 ? index : -1, action);
    QWidget::mouseMoveEvent(event);
}

void PaintedCards::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mouseMoveEvent(event);
    pressed_row_ = hover_row_;
    pressed_action_ = hover_action_;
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
    pressed_row_ = pressed_action_ = -1;
    event->accept();
    if (index < 0)
        return;
    update(action_rect(index, action));
    if (index == hover_row_ && action == hover_action_) {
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
