// The keyboard's place in the painted cards: Tab through the buttons, the arrows, the presses
// and what a screen reader hears.
#include "ui/painted_cards.h"

#include "ui/focus_ring.h"
#include "ui/ui_kit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>

namespace {

constexpr int GAP = 8; // UI px kept clear around a card brought into view

} // namespace

void PaintedCards::set_current(int index, int action)
{
    if (index < 0 || index >= heights_.size())
        return;
    const QRect old = action_rect(current_row_, current_action_);
    current_row_ = index;
    current_action_ = action;
    current_id_ = source_.id(index);
    _name_current();
    _measure_visible(row_rect(index));
    update(old);
    update(action_rect(index, action));
    if (QScrollArea *scroll = _scroll_area(); scroll && scroll->widget()) {
        const QRect rect = action_rect(index, action).isValid() ? action_rect(index, action) : row_rect(index);
        const QPoint center = mapTo(scroll->widget(), rect.center());
        scroll->ensureVisible(center.x(), center.y(), 0, rect.height() / 2 + UIKit::px(GAP));
    }
}

bool PaintedCards::focus_ring_shown() const
{
    return ring_->shown();
}

int PaintedCards::_card_with_actions(int from, int by) const
{
    for (int index = from; index >= 0 && index < row_count(); index += by) {
        if (!source_.sketch(index).actions().isEmpty())
            return index;
    }
    return -1;
}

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
        set_current(current_row_, current_action_);
    }
}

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
    const auto place = [&](int index, int action) {
        set_current(index, std::min(std::max(action, 0), actions_of(index) - 1));
    };
    // Up and Down keep to the cards with buttons, the same place in them; where the card left
    // has none, to the next card whatever it holds.
    const auto step = [&](int by) {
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
