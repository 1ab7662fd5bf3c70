/*
 * Stacks day blocks in one column, fills them from slot data and keeps them placed as the data,
 * width or font change. Input goes one way: take_input() indexes the slots, make_heads() sets each
 * day's fold and header text, update_block() fills a block and place_days() stacks the days, so
 * their order matters. build_overlay() makes all days at once, build_embedded() a chunk per timer
 * tick, with the heights of days not made yet computed from heads_. A pressed cell leaves as a
 * slot object. SlotGridCards makes the cards for an empty, failed, teacherless or loading
 * schedule.
 */
#include "schedule/slot_grid.h"

#include "platform/clock.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QResizeEvent>

namespace {

const QColor kDarkText(0x0C, 0x0C, 0x0E);

// The caption and colours of each state, from the tokens in force.
SlotCellStyle make_style(const QString &state)
{
    using namespace SlotGridRules;
    // These stay for a state matched by no branch below; STATE_TAKEN changes only the border.
    QColor bg = UIKit::SURFACE, border = UIKit::BORDER, text = UIKit::MUTED;
    bool filled = false;
    if (state == STATE_FREE) {
        bg = UIKit::SURFACE_ALT;
        text = UIKit::TEXT;
    } else if (state == STATE_MINE) {
        bg = border = UIKit::ACCENT;
        text = kDarkText;
        filled = true;
    } else if (state == STATE_TAKEN) {
        border = KitColor::at_opacity(UIKit::ACCENT_INFO, 0.35);
    } else if (state == STATE_BOOKED_TEACHER) {
        bg = UIKit::ACCENT_INFO_SOFT;
        border = KitColor::at_opacity(UIKit::ACCENT_INFO, 0.55);
        text = UIKit::ACCENT_INFO;
    } else if (state == STATE_CANCEL || state == STATE_CANCEL_MINE) {
        bg = KitColor::at_opacity(UIKit::WARNING, state == STATE_CANCEL ? 0.14 : 0.18);
        border = text = UIKit::WARNING;
    } else if (state == STATE_COMPLETED) {
        bg = border = UIKit::SUCCESS;
        text = kDarkText;
        filled = true;
    } else if (state == STATE_MISSED) {
        bg = KitColor::at_opacity(UIKit::DANGER, 0.16);
        border = text = UIKit::DANGER;
    } else if (state == STATE_NONE) {
        bg = KitColor::at_opacity(UIKit::SURFACE, 0.55);
        border = KitColor::at_opacity(UIKit::BORDER, 0.7);
        text = KitColor::at_opacity(UIKit::MUTED, 0.8);
    }
    // The hover, pressed and disabled shades derive from the colours chosen above, so a new state
    // needs only its own branch.
    SlotCellStyle style;
    style.bg = bg;
    style.border = border;
    style.text = text;
    style.border_width = filled ? 2 : 1;
    style.hover_bg = KitColor::mix(bg, Qt::white, 0.06);
    style.hover_border = KitColor::mix(border, Qt::white, 0.10);
    style.pressed_bg = KitColor::mix(bg, Qt::black, 0.08);
    style.disabled_bg = KitColor::at_opacity(bg, 0.55);
    style.disabled_border = KitColor::at_opacity(border, 0.7);
    return style;
}

} // namespace

// --- the grid --------------------------------------------------------------------------------

SlotGrid::SlotGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SlotGrid"));
    // A scroll area reads the height for a width from the policy of a widget without a layout.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ticker_ = KitPlatform::clock().create_timer(this);
    ticker_->set_single_shot(true);
    connect(ticker_, &ClockTimer::timeout, this, [this] { step_frame(); });
}

SlotGrid::~SlotGrid() = default;

const SlotCellStyle *SlotGrid::style_for(const QString &state)
{
    auto found = styles_.find(state);
    if (found == styles_.end())
        found = styles_.insert(state, make_style(state));
    return &found.value();
}

void SlotGrid::reset()
{
    ticker_->stop();
    for (const QPointer<SlotDayBlock> &block : std::as_const(blocks_)) {
        if (block) {
            // Hidden at once, deleted later: the old days leave the screen now, and a reset
            // started from a block's own signal does not destroy that block under its running
            // handler.
            block->hide();
            block->deleteLater();
        }
    }
    blocks_.clear();
    index_.clear();
    dates_.clear();
    heads_.clear();
    built_ = false;
    rendered_days_ = 0;
    rendered_cells_ = 0;
    // With heads_ empty this only clears the placements and, if the grid had a height, tells the
    // parent it changed.
    place_days();
}

void SlotGrid::build_embedded(const QStringList &dates, Input input)
{
    reset();
    overlay_ = false;
    dates_ = dates;
    built_ = true;
    take_input(std::move(input));
    heads_.clear();
    // The heads of all days are needed before the first chunk: place_days() counts the days not
    // made yet too, so a grid that has its width gets its full height from the start.
    make_heads(nullptr);
    build_chunk();
    if (rendered_days_ < dates_.size())
        schedule_frame();
}

void SlotGrid::build_overlay(const QStringList &dates, Input input)
{
    // Every day is made anew; the keyboard stays on the day and the part it was on.
    QString focused_date;
    int focused_part = SlotDayBlock::HEADER;
    bool ring = false;
    for (const QPointer<SlotDayBlock> &block : std::as_const(blocks_)) {
        // The window's focus widget is asked rather than hasFocus(), so the place is kept also
        // while the window is inactive. It has to be read before reset() empties blocks_.
        if (block && block->window()->focusWidget() == block) {
            focused_date = block->date();
            focused_part = block->focused_part();
            ring = block->focus_ring_shown();
        }
    }
    reset();
    overlay_ = true;
    dates_ = dates;
    built_ = true;
    for (const QString &date : dates_)
        add_block(date);
    // Set before update_days(), which fills and places only the days below this count.
    rendered_days_ = int(dates_.size());
    update_days(std::move(input));
    for (const QString &date : dates_)
        blocks_.value(date)->show();
    // A date missing from the new list gives a null block, and the focus is then not restored.
    if (SlotDayBlock *block = focused_date.isEmpty() ? nullptr : blocks_.value(focused_date).data())
        block->take_focus(focused_part, ring);
}

void SlotGrid::schedule_frame()
{
    ticker_->start(FrameLoop::FRAME_MS);
}

bool SlotGrid::step_frame()
{
    if (!is_building())
        return false;
    build_chunk();
    if (rendered_days_ < dates_.size())
        schedule_frame();
    return true;
}

void SlotGrid::build_chunk()
{
    const int begin = rendered_days_;
    const int end = std::min<int>(rendered_days_ + SlotGridRules::DAYS_PER_CHUNK, int(dates_.size()));
    // Each day is drawn from the index as it is made, so a frame costs its own days alone and
    // the last one needs no pass over the days before it.
    for (int i = begin; i < end; ++i)
        update_block(add_block(dates_.at(i)), i, false);
    // Must move on before place_days(), which gives a geometry only to days below it.
    rendered_days_ = end;
    // Nine per day, folded or not, while an overlay counts only the cells of expanded days, in
    // update_block().
    rendered_cells_ = 9 * end;
    // Placed before they show, the new days ask for no second pass; below the screen, showing
    // them paints nothing.
    place_days();
    for (int i = begin; i < end; ++i)
        blocks_.value(dates_.at(i))->show();
}

SlotDayBlock *SlotGrid::add_block(const QString &date)
{
    // Its header and cells are the update's to fill, before it is first painted.
    auto *block = new SlotDayBlock(date, this);
    connect(block, &SlotDayBlock::header_pressed, this, &SlotGrid::day_toggled);
    connect(block, &SlotDayBlock::cell_pressed, this, &SlotGrid::on_cell);
    blocks_.insert(date, block);
    return block;
}

std::vector<bool> SlotGrid::make_heads(const QHash<QString, SlotGridRules::DayMap> *before)
{
    // True means the day has to be drawn again; a null before leaves every flag true.
    std::vector<bool> changed(size_t(dates_.size()), true);
    // Kept when the count is the same, since the old fold and text decide below whether a day can
    // be skipped.
    if (heads_.size() != changed.size())
        heads_.assign(changed.size(), DayHead{});
    for (int i = 0; i < dates_.size(); ++i) {
        const QString &date = dates_.at(i);
        DayHead &head = heads_[size_t(i)];
        const bool expanded = !input_.expanded || input_.expanded(date);
        // A day without slots gives an empty map here and in before, so it too compares equal and
        // can be skipped.
        const SlotGridRules::DayMap day = index_.value(date);
        // A day whose slots and fold are as they were is drawn as it is.
        if (before && expanded == head.expanded && !head.text.isEmpty() && before->value(date) == day) {
            changed[size_t(i)] = false;
            continue;
        }
        SlotGridRules::DayCounts counts = SlotGridRules::day_counts(day);
        if (!input_.show_pending)
            counts.pending = 0;
        head.expanded = expanded;
        head.text = SlotGridRules::day_header_text(day_label(date), counts, expanded);
        head.measured = {-1, 0};
    }
    return changed;
}

int SlotGrid::spacing() const
{
    return UIKit::px(6);
}

// A day already made is asked itself; one not made yet is measured by a temporary SlotDayLayout
// with its header text, and the result is kept in its head for this width.
int SlotGrid::day_height(int index, int width) const
{
    if (index < rendered_days_) {
        if (const SlotDayBlock *block = blocks_.value(dates_.at(index)))
            return block->heightForWidth(width);
    }
    const DayHead &head = heads_.at(size_t(index));
    if (head.measured.first != width)
        head.measured = {width, SlotDayLayout(width, head.text).height(head.expanded)};
    return head.measured.second;
}

int SlotGrid::heightForWidth(int width) const
{
    // The last of tops_ is the bottom of the grid, so the placed width needs no measuring.
    if (width == placed_width_ && !tops_.empty())
        return tops_.back();
    if (other_height_.first != width) {
        int height = 0;
        for (int i = 0; i < int(heads_.size()); ++i)
            height += day_height(i, width) + (i > 0 ? spacing() : 0);
        other_height_ = {width, height};
    }
    return other_height_.second;
}

QSize SlotGrid::sizeHint() const
{
    // Until WA_Resized is set the widget's width is only Qt's default, so 320 scaled pixels stand
    // in for it.
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : UIKit::px(320);
    return QSize(UIKit::px(320), heightForWidth(width));
}

QSize SlotGrid::minimumSizeHint() const
{
    return QSize(UIKit::px(200), sizeHint().height());
}

void SlotGrid::place_days()
{
    const int before = tops_.empty() ? -1 : tops_.back();
    other_height_ = {-1, 0};
    tops_.clear();
    // Not given its width yet, the grid measures nothing: days laid out for the width of every
    // new widget would stand on many lines, only to be laid out again a moment later.
    if (!testAttribute(Qt::WA_Resized) || heads_.empty()) {
        placed_width_ = -1;
        if (before != -1)
            updateGeometry();
        return;
    }
    placed_width_ = width();
    const int count = int(heads_.size());
    tops_.reserve(size_t(count) + 1);
    int top = 0;
    for (int i = 0; i < count; ++i) {
        tops_.push_back(top);
        const int height = day_height(i, placed_width_);
        if (i < rendered_days_) {
            SlotDayBlock *block = blocks_.value(dates_.at(i));
            const QRect place(0, top, placed_width_, height);
            if (block && block->geometry() != place)
                block->setGeometry(place);
        }
        // No spacing follows the last day: heights 235, 40 and 40 with spacing 6 give tops 0, 241
        // and 287, then 327 as the total.
        top += height + (i + 1 < count ? spacing() : 0);
    }
    tops_.push_back(top);
    // The parent is told only of a new total, so a pass that changes nothing does not cause
    // another layout round.
    if (top != before)
        updateGeometry();
}

bool SlotGrid::event(QEvent *event)
{
    // A day changed its height (a header on another number of lines, a day folded, another
    // font): the days below it move, and the days not made yet are measured again.
    if (event->type() == QEvent::LayoutRequest) {
        // Qt posts this event when a shown child of a widget without a layout calls
        // updateGeometry(). Heights are remembered by width alone, so a new font would go
        // unnoticed if they were kept.
        for (const DayHead &head : heads_)
            head.measured = {-1, 0};
        place_days();
    }
    return QWidget::event(event);
}

void SlotGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The days' heights depend on the width alone, so a change of the grid's height moves nothing.
    if (event->size().width() != placed_width_)
        place_days();
}

bool SlotGrid::take_input(Input input)
{
    input_ = std::move(input);
    index_ = SlotGridRules::index_slots(input_.slot_list, input_.dates.today);
    // What can change the look of every day at once: the viewer, today and the pending counts.
    // Slots and folds are left out because make_heads() compares them day by day.
    const QString drawn_for = input_.mode + QLatin1Char('|') + input_.self_id + QLatin1Char('|') + input_.dates.today +
        QLatin1Char('|') + QString::number(input_.show_pending);
    if (drawn_for == drawn_for_)
        return true;
    // Labels are made from input_.dates, so they must not outlive the today they were made for.
    labels_.clear();
    drawn_for_ = drawn_for;
    return false;
}

void SlotGrid::update_days(Input input)
{
    // Seen by the same viewer, only the days whose slots changed are drawn again.
    const QHash<QString, SlotGridRules::DayMap> before = index_;
    // This replaces index_, so the copy in before has to be taken first.
    const bool same_view = take_input(std::move(input));
    // An overlay gets no before: its cell count restarts at zero, and skipped days would be
    // missing from it.
    const std::vector<bool> changed = make_heads(same_view && !overlay_ ? &before : nullptr);
    if (overlay_)
        rendered_cells_ = 0;
    // Days not made yet need nothing here; build_chunk() draws them from the new index and heads.
    for (int i = 0; i < rendered_days_ && i < dates_.size(); ++i) {
        SlotDayBlock *block = blocks_.value(dates_.at(i));
        if (block && changed[size_t(i)])
            update_block(block, i, overlay_);
    }
    place_days();
}

void SlotGrid::update_block(SlotDayBlock *block, int index, bool count_cells)
{
    const QString &date = block->date();
    const SlotGridRules::DayMap day = index_.value(date);
    const DayHead &head = heads_.at(size_t(index));
    const bool expanded = head.expanded;
    block->set_header(head.text, date == input_.dates.today);
    block->set_expanded(expanded);
    if (count_cells && expanded)
        rendered_cells_ += 9;
    for (int i = 0; i < int(SlotGridRules::TIMES.size()); ++i) {
        const auto found = day.constFind(SlotGridRules::TIMES.at(i));
        const QJsonObject slot = found == day.constEnd() ? QJsonObject() : found.value();
        // Kept apart from the state, as cell_enabled() is asked about the slot's presence and not
        // its state.
        const bool has_slot = found != day.constEnd();
        const QString state =
            has_slot ? SlotGridRules::slot_state(slot, input_.mode, input_.self_id) : SlotGridRules::STATE_NONE;
        block->set_cell(i, SlotGridRules::cell_caption(state, slot, input_.mode), state, style_for(state),
                        SlotGridRules::cell_enabled(has_slot, input_.mode));
    }
}

const QString &SlotGrid::day_label(const QString &date)
{
    // The label is worked out once per date and view; take_input() can empty the cache, so the
    // returned reference is for immediate use.
    auto found = labels_.find(date);
    if (found == labels_.end())
        found = labels_.insert(date, PanelRules::date_header(date, input_.dates));
    return found.value();
}

QJsonObject SlotGrid::slot_at(const QString &date, const QString &time) const
{
    const auto day = index_.constFind(date);
    if (day == index_.constEnd())
        return {};
    return day.value().value(time);
}

void SlotGrid::on_cell(const QString &date, const QString &time)
{
    QJsonObject slot = slot_at(date, time);
    // A cell without a slot still sends its date and time, with an empty status, so the receiver
    // knows which cell was pressed.
    if (slot.isEmpty())
        slot = QJsonObject{
            {QStringLiteral("date"), date}, {QStringLiteral("time"), time}, {QStringLiteral("status"), QString()}};
    emit cell_pressed(slot);
}

// --- cards -----------------------------------------------------------------------------------

namespace SlotGridCards {

QWidget *empty_slots(bool offline, const QString &mode)
{
    QString hint;
    // Being offline wins over the mode, since the list may then be empty only for want of data.
    if (offline)
        hint = QStringLiteral("Нет связи — показать пока нечего. Данные подтянутся при подключении");
    else if (mode == PanelRules::MODE_STUDENT)
        hint = QStringLiteral("Учитель ещё не открыл время для записи — загляните позже");
    else
        hint = QStringLiteral("Нажмите «+» сверху, чтобы открыть время для записи");
    QWidget *card = UIKit::empty_state(QStringLiteral("○"), EMPTY_SLOTS_TITLE, hint);
    card->setObjectName(QStringLiteral("ScheduleEmptySlots"));
    return card;
}

QWidget *slots_error(const QString &error_text, std::function<void()> retry)
{
    QWidget *column = UIKit::vbox(10);
    column->setObjectName(QStringLiteral("ScheduleSlotsError"));
    UIKit::box_layout(column)->addWidget(
        UIKit::empty_state(QStringLiteral("!"), SLOTS_ERROR_TITLE, error_text, UIKit::DANGER));
    KitButton *again = UIKit::button(QStringLiteral("Повторить"));
    again->setObjectName(QStringLiteral("ScheduleSlotsRetry"));
    // The column is the connection's context, so the callback is dropped with it; an empty retry
    // makes the button do nothing.
    QObject::connect(again, &QAbstractButton::clicked, column, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    UIKit::box_layout(column)->addWidget(again);
    return column;
}

// Has no retry button, unlike slots_error(): its text sends the reader to the school's
// administrator.
QWidget *no_teacher()
{
    QWidget *card = UIKit::empty_state(
        QStringLiteral("!"), NO_TEACHER_TITLE,
        QStringLiteral("Обратитесь к администратору автошколы — после закрепления здесь появится запись"),
        UIKit::WARNING);
    card->setObjectName(QStringLiteral("ScheduleNoTeacher"));
    return card;
}

QWidget *loading()
{
    QWidget *column = UIKit::vbox(8);
    column->setObjectName(QStringLiteral("ScheduleLoading"));
    UIKit::box_layout(column)->addWidget(UIKit::skeleton(78));
    UIKit::box_layout(column)->addWidget(UIKit::skeleton_list(2, 64));
    UIKit::box_layout(column)->addWidget(UIKit::skeleton_list(2, 118));
    return column;
}

} // namespace SlotGridCards
