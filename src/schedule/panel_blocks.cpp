/*
 * Builds the panel's cards from the model's current state, as new widgets on every call. Each
 * public function picks its records, fills a card, wires its buttons to the callbacks in Actions
 * and passes the card to place(), which puts it into the host and notes its title. Rows and
 * callbacks hold copies of their records, so a press acts on what was drawn even if the model has
 * changed since. Decisions, the retry and the student choice wait one turn of the event loop,
 * while rating runs inside the click.
 */
#include "schedule/panel_blocks.h"

#include "schedule/panel_block_rules.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel_model.h"
#include "schedule/slot_records.h"
#include "platform/clock.h"
#include "ui/flow_layout.h"
#include "ui/painted_cards.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

QLabel *row_caption(const QString &text)
{
    QLabel *label = UIKit::wrapped_muted(text, 14);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// A row's buttons run their actions a turn later on the actions' owner, with the record the row
// lists; `act` gets the record and the button's id.
void connect_rows(PaintedCards *rows, const PanelBlocks::Actions &actions, const QJsonArray &list,
                  std::function<void(const QJsonObject &record, const QString &button)> act)
{
    // Copied out of `actions`, which is only a reference and may be gone by the time a button is
    // pressed. As context object of both the connection and the timer, the owner also cancels them
    // when it is destroyed.
    QObject *owner = actions.owner;
    QObject::connect(rows, &PaintedCards::action_triggered, owner,
                     [owner, list, act](int index, const QString &button) {
                         if (index < 0 || index >= list.size())
                             return;
                         // The record is taken out before the timer starts, and the timer's lambda
                         // carries its own copies, so the call no longer depends on the row widget
                         // or this connection.
                         const QJsonObject record = list.at(index).toObject();
                         QTimer::singleShot(0, owner, [act, record, button] { act(record, button); });
                     });
}

// The rows of a long list: painted by one widget, measured as they come into sight, their
// heights kept by the panel across redraws. A row is its record, caption above, buttons below.
PaintedCards *record_rows(const QString &name, const QJsonArray &list,
                          std::function<CardSketch(const QJsonObject &record)> sketch,
                          const PanelBlocks::Actions &actions, const QString &memo)
{
    // The three callbacks outlive this function because the widget keeps asking them for rows, so
    // each holds the list by value. Count, id and sketch therefore always speak of the same
    // records, and one index means the same row in all of them.
    PaintedCards::Source source;
    source.count = [list] { return int(list.size()); };
    source.id = [list](int index) { return SlotRecords::trimmed_field(list.at(index).toObject(), QStringLiteral("id")); };
    source.sketch = [list, sketch](int index) { return sketch(list.at(index).toObject()); };
    auto *rows = new PaintedCards(std::move(source), PaintedCards::Look::Rows);
    rows->setObjectName(name);
    // The memo is looked up by list name, so each list gets back the heights from its own earlier
    // draws and never those of another list.
    if (actions.heights)
        rows->share_heights(actions.heights->memo(memo));
    rows->reset();
    return rows;
}

CardSketch &caption_line(CardSketch &sketch, const QString &caption)
{
    return sketch.text(caption, UIKit::MUTED, 14);
}

// A block of the journal: under its title one row a slot, when and with whom, over its two
// decisions; or a line saying there is nothing to decide.
KitPanel *decisions_card(const QString &name, const QString &title, const QString &hint, const QString &none,
                         const QJsonArray &list, std::function<void(CardSketch &sketch)> decisions,
                         const PanelBlocks::Actions &actions,
                         std::function<void(const QJsonObject &slot, const QString &button)> act)
{
    KitPanel *card = UIKit::card();
    card->setObjectName(name);
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(10));
    column->addWidget(UIKit::section(title, hint));
    // With nothing to decide the card ends here: no row widget is made and `act` is never
    // connected. The caller still gets a complete card to place.
    if (list.isEmpty()) {
        column->addWidget(UIKit::wrapped_muted(none, 13));
        return card;
    }
    // One name serves three purposes: "SchedulePastLessons" names the card and the height memo,
    // and with "Rows" added it names the row widget.
    PaintedCards *rows = record_rows(
        name + QStringLiteral("Rows"), list,
        [decisions](const QJsonObject &slot) {
            // The caption is common to both journal blocks; `decisions` then adds the buttons that
            // tell them apart, and the ids it gives them are what `act` receives on a press.
            CardSketch sketch;
            caption_line(sketch, PanelRules::slot_when(slot) + QStringLiteral(" · ") + PanelRules::student_name(slot));
            decisions(sketch);
            return sketch;
        },
        actions, name);
    connect_rows(rows, actions, list, std::move(act));
    column->addWidget(rows);
    return card;
}

// A press starts `action` a turn later on the actions' owner.
void start_on_press(QAbstractButton *button, const PanelBlocks::Actions &actions, std::function<void()> action)
{
    // Held by value for the same reason as in connect_rows(): the handler runs long after
    // `actions` has gone out of scope.
    QObject *owner = actions.owner;
    QObject::connect(button, &QAbstractButton::clicked, owner,
                     [owner, action] { QTimer::singleShot(0, owner, action); });
}

// Takes ownership of a finished card. Without a host the card is deleted and its title is not
// recorded, so `drawn` lists no card that nobody can see. A drop-down noted in `drawn` earlier
// goes with it, and its QPointer turns null by itself.
void place(QWidget *card, const QString &title, bool animate, PanelBlocks::Drawn &drawn, QWidget *host)
{
    if (!host) {
        delete card;
        return;
    }
    UIKit::box_layout(host)->addWidget(card);
    card->show();
    if (!title.isEmpty())
        drawn.titles << title;
    if (animate)
        UIKit::animate_in(card);
}

// Extends the statistics card instead of making one of its own, so it adds no title to `drawn`. It
// is reached only in student mode with statistics loaded and no error.
void student_lessons(const SchedulePanelModel &model, const PanelBlocks::Actions &actions, KitPanel *card)
{
    const QJsonArray lessons = PanelBlockRules::completed_lessons(model.stats());
    QBoxLayout *column = card->column();
    // Checked before the divider is added, so a student without held lessons sees no empty section
    // at the foot of the card.
    if (lessons.isEmpty() || !column)
        return;
    column->addWidget(UIKit::divider());
    column->addWidget(
        UIKit::section(PanelBlockRules::TITLE_LESSON_RATINGS, QStringLiteral("Поставьте оценку проведённому занятию")));
    // Caption above, button or stars below: the caption may take several lines.
    PaintedCards *rows = record_rows(
        QStringLiteral("ScheduleLessonRows"), lessons,
        [](const QJsonObject &lesson) {
            CardSketch sketch;
            caption_line(sketch, PanelRules::slot_when(lesson) + QStringLiteral(" · ") + PanelRules::teacher_label(lesson));
            // The rating decides the row's shape. A lesson rated 4 shows the chip "★ 4" and its
            // feedback, if there is some; a lesson with 0 shows the rate button instead. A rated
            // row thus offers nothing to press.
            const qint64 rating = PanelRules::slot_rating(lesson);
            if (rating > 0) {
                sketch.chip(QStringLiteral("★ %1").arg(rating), UIKit::SUCCESS);
                const QString feedback = SlotRecords::trimmed_field(lesson, QStringLiteral("feedback"));
                if (!feedback.isEmpty())
                    sketch.text(feedback, UIKit::MUTED, 13);
            } else {
                sketch.action(QStringLiteral("ScheduleLessonRate"), QStringLiteral("Оценить занятие"), true);
            }
            return sketch;
        },
        actions, QStringLiteral("ScheduleLessonRows"));
    // The rating dialog opens at once, as from the hint's button.
    QObject::connect(rows, &PaintedCards::action_triggered, actions.owner,
                     [rate_lesson = actions.rate, lessons](int index) {
                         // The button's id is left out of the handler's parameters because these
                         // rows have only one kind of button. The index is checked against the
                         // captured copy of the lessons, the same one the rows were drawn from.
                         if (rate_lesson && index >= 0 && index < lessons.size())
                             rate_lesson(lessons.at(index).toObject());
                     });
    column->addWidget(rows);
}

// Returns null when there is no student to offer, so the caller must check before adding the list
// to a layout. The widget has no parent yet and belongs to the caller.
KitOptionButton *stats_student_option(const SchedulePanelModel &model, const PanelBlocks::Actions &actions)
{
    const QJsonArray students = model.students();
    if (students.isEmpty())
        return nullptr;
    KitOptionButton *list = UIKit::option_button();
    list->setObjectName(QStringLiteral("ScheduleStatsStudent"));
    list->setMinimumHeight(UIKit::px(42));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    int chosen = -1;
    for (const QJsonValue &value : students) {
        // Skipped entries make positions in the drop-down differ from those in `students`. With a
        // broken entry first and then A and B, B is item 1 but array element 2, which is why
        // `chosen` is taken from the item count.
        if (!value.isObject())
            continue;
        const QJsonObject student = value.toObject();
        const QString id = SlotRecords::trimmed_field(student, QStringLiteral("id"));
        const QString name = SlotRecords::trimmed_field(student, QStringLiteral("fullName"));
        // The id travels as the item's data, so a student can still be identified when the name is
        // missing and the general caption stands in for it.
        list->addItem(name.isEmpty() ? QStringLiteral("Ученик") : name, id);
        // The empty check keeps a record without an id from matching when no student is selected.
        if (!id.isEmpty() && id == model.selected_student_id())
            chosen = list->count() - 1;
    }
    // Reached when no entry was an object. The list has no parent to free it, so it is deleted
    // here.
    if (list->count() == 0) {
        delete list;
        return nullptr;
    }
    // The model keeps its choice among the students, so only a list of nameless ids falls here.
    list->setCurrentIndex(chosen < 0 ? 0 : chosen);
    // A redraw may delete the drop-down between the choice and the delayed call. The QPointer then
    // reads as null instead of dangling, so the handler for the choice has to expect a null list.
    QPointer<KitOptionButton> guard(list);
    QObject *owner = actions.owner;
    // `activated` fires only for a choice made by the user, so setting the current index above
    // does not report a selection.
    QObject::connect(list, qOverload<int>(&QComboBox::activated), owner,
                     [owner, guard, chosen_student = actions.stats_student](int index) {
                         QTimer::singleShot(0, owner, [guard, index, chosen_student] {
                             if (chosen_student)
                                 chosen_student(guard, index);
                         });
                     });
    return list;
}

} // namespace

namespace PanelBlocks {

// Below the heading the card takes one of three forms: the error with a retry button, a line
// saying there is nothing yet, or the figures.
void stats_card(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host)
{
    const PanelRules::PanelView view = model.panel_view();
    const QJsonObject stats = model.stats();
    const QString title = PanelRules::stats_block_title(view);
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("ScheduleStatsCard"));
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(10));
    column->addWidget(UIKit::section(title, PanelRules::stats_subtitle(view)));
    const bool teacher = model.mode() == PanelRules::MODE_TEACHER;
    // Added ahead of the error and empty branches, so a teacher can switch to another student even
    // when the statistics of the current one failed to load.
    if (model.is_embedded() && teacher) {
        if (KitOptionButton *list = stats_student_option(model, actions)) {
            drawn.stats_student_option = list;
            column->addWidget(list);
        }
    }
    // Stays false for the error and empty forms, so neither of them is animated at the end.
    bool figures = false;
    // The error is tested first: statistics left over from an earlier load are not shown beside it
    // as if they were current.
    if (!model.stats_error().isEmpty()) {
        QLabel *error = UIKit::wrapped_muted(model.stats_error(), 14);
        error->setObjectName(QStringLiteral("ScheduleStatsError"));
        UIKit::set_text_color(error, UIKit::DANGER);
        column->addWidget(error);
        KitButton *again = UIKit::button(QStringLiteral("Повторить"));
        again->setObjectName(QStringLiteral("ScheduleStatsRetry"));
        start_on_press(again, actions, actions.retry);
        column->addWidget(again);
    } else if (stats.isEmpty()) {
        QLabel *none = UIKit::wrapped_muted(QStringLiteral("Статистика пока недоступна"), 13);
        none->setObjectName(QStringLiteral("ScheduleStatsNone"));
        column->addWidget(none);
    } else {
        figures = true;
        // One row of chips from the left that carries on below when the card is too narrow.
        QWidget *chips = new QWidget;
        chips->setObjectName(QStringLiteral("ScheduleStatsChips"));
        auto *row = new FlowLayout(chips, UIKit::px(6));
        row->addWidget(
            UIKit::chip(QStringLiteral("Занятия: %1").arg(PanelRules::stat_int(stats, QStringLiteral("completed"))),
                        UIKit::SUCCESS));
        row->addWidget(UIKit::chip(
            QStringLiteral("Пропуски: %1").arg(PanelRules::stat_int(stats, QStringLiteral("missed"))), UIKit::DANGER));
        row->addWidget(UIKit::chip(QStringLiteral("Отмены: %1").arg(PanelRules::cancels_total(stats)), UIKit::WARNING));
        row->addWidget(
            UIKit::info_chip(QStringLiteral("Записей: %1").arg(PanelRules::stat_int(stats, QStringLiteral("booked")))));
        column->addWidget(chips);
        // One value feeds both displays: 87.6 is rounded to "88%" in the label, while the bar gets
        // the exact fraction 0.876.
        const double percent = PanelRules::attendance_percent(stats);
        QLabel *rate = UIKit::label(QStringLiteral("Посещение: %1%").arg(qRound(percent)));
        rate->setObjectName(QStringLiteral("ScheduleStatsRate"));
        column->addWidget(rate);
        KitProgress *bar = UIKit::progress(percent / 100.0);
        bar->setObjectName(QStringLiteral("ScheduleStatsBar"));
        column->addWidget(bar);
        const QString upcoming = PanelRules::upcoming_text(stats);
        if (!upcoming.isEmpty()) {
            QLabel *next = UIKit::wrapped_muted(upcoming, 13);
            next->setObjectName(QStringLiteral("ScheduleStatsUpcoming"));
            column->addWidget(next);
        }
        const QString last =
            PanelRules::format_iso_short(SlotRecords::trimmed_field(stats, QStringLiteral("lastLessonAt")));
        // An empty result means there is no date to show, and the line is left out rather than
        // ending in a bare colon.
        if (!last.isEmpty()) {
            QLabel *line = UIKit::wrapped_muted(QStringLiteral("Последнее занятие: %1").arg(last), 13);
            line->setObjectName(QStringLiteral("ScheduleStatsLast"));
            column->addWidget(line);
        }
        if (model.mode() == PanelRules::MODE_STUDENT)
            student_lessons(model, actions, card);
    }
    // Only the overlay lets figures slide in; the journal shows everything at once.
    place(card, title, figures && !model.is_embedded(), drawn, host);
}

// A short reminder built from the same history as the lessons in the statistics card. With nothing
// left to rate it adds neither a card nor a title.
void rating_hint(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host)
{
    const QJsonArray unrated = PanelBlockRules::unrated_lessons(model.stats());
    if (unrated.isEmpty())
        return;
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("ScheduleRatingHint"));
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(10));
    column->addWidget(
        UIKit::section(PanelBlockRules::TITLE_RATING_HINT, QStringLiteral("Как прошли прошедшие занятия?")));
    // With five unrated lessons the first three in history order get a row; the others move up on
    // a later redraw as these are rated.
    for (int i = 0; i < unrated.size() && i < PanelBlockRules::RATING_HINT_ROWS; ++i) {
        const QJsonObject lesson = unrated.at(i).toObject();
        // Dividers go between rows only, so the first row has none above it.
        if (i > 0)
            column->addWidget(UIKit::divider());
        QWidget *row = UIKit::vbox(6);
        row->setObjectName(QStringLiteral("ScheduleRatingHintRow"));
        UIKit::box_layout(row)->addWidget(
            row_caption(PanelRules::slot_when(lesson) + QStringLiteral(" · ") + PanelRules::teacher_label(lesson)));
        KitButton *rate = UIKit::button(QStringLiteral("Оценить занятие"), true);
        rate->setObjectName(QStringLiteral("ScheduleRatingHintRate"));
        // The lesson is captured by value, since the loop's variable is gone by the time of the
        // click. An unset callback makes the button do nothing.
        QObject::connect(rate, &QAbstractButton::clicked, actions.owner, [rate_lesson = actions.rate, lesson] {
            if (rate_lesson)
                rate_lesson(lesson);
        });
        UIKit::box_layout(row)->addWidget(rate);
        column->addWidget(row);
    }
    place(card, PanelBlockRules::TITLE_RATING_HINT, false, drawn, host);
}

// Unlike the rating hint, this card is drawn even when the list is empty and then carries the line
// that there are no requests.
void cancel_requests(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host)
{
    const QJsonArray requests = PanelBlockRules::cancel_requests(model.slots_shown());
    KitPanel *card = decisions_card(
        QStringLiteral("ScheduleCancelRequests"), PanelBlockRules::TITLE_CANCEL_REQUESTS,
        QStringLiteral("Ученик просит отменить занятие"), QStringLiteral("Запросов на отмену нет"), requests,
        [](CardSketch &sketch) {
            // These ids come back as `button` in the handler below, so renaming the approve action
            // here means changing the comparison there too.
            sketch.action(QStringLiteral("ScheduleApproveCancel"), QStringLiteral("Подтвердить"))
                .tinted(UIKit::Tone::Warning, true)
                .action(QStringLiteral("ScheduleDeclineCancel"), QStringLiteral("Отклонить"));
        },
        actions,
        [approve = actions.approve, decline = actions.decline](const QJsonObject &slot, const QString &button) {
            // Every id other than the approve one counts as a decline. A third action added to the
            // row would need its own case, or it would decline the request.
            const auto &act = button == QLatin1String("ScheduleApproveCancel") ? approve : decline;
            if (act)
                act(slot);
        });
    // The card slides in only when there are requests to decide and it is drawn in the overlay.
    place(card, PanelBlockRules::TITLE_CANCEL_REQUESTS, !requests.isEmpty() && !model.is_embedded(), drawn, host);
}

void attendance(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host)
{
    // The time comes from the model's clock, so whether a lesson counts as past follows the same
    // clock as the rest of the panel.
    const QJsonArray past = PanelBlockRules::past_lessons(model.slots_shown(), model.clock().local_now());
    // Left out of the overlay while nothing waits for a mark; its title still stands among the
    // blocks, as hosts read the list of what the panel offers.
    if (past.isEmpty() && !model.is_journal_mode()) {
        // Written directly because no card exists to hand to place(); the host plays no part in
        // this branch.
        drawn.titles << PanelBlockRules::TITLE_PAST_LESSONS;
        return;
    }
    KitPanel *card = decisions_card(
        QStringLiteral("SchedulePastLessons"), PanelBlockRules::TITLE_PAST_LESSONS,
        QStringLiteral("Отметьте, как прошло занятие"), QStringLiteral("Прошедших занятий без отметки нет"), past,
        [](CardSketch &sketch) {
            sketch.action(QStringLiteral("ScheduleMarkHeld"), QStringLiteral("Проведено"))
                .tinted(UIKit::Tone::Success, true)
                .action(QStringLiteral("ScheduleMarkMissed"), QStringLiteral("Пропуск"))
                .tinted(UIKit::Tone::Danger, false);
        },
        actions, [act = actions.attendance](const QJsonObject &slot, const QString &button) {
            // The two decisions become one flag: true for the held button, false for any other id,
            // which here is the missed one.
            if (act)
                act(slot, button == QLatin1String("ScheduleMarkHeld"));
        });
    place(card, PanelBlockRules::TITLE_PAST_LESSONS, !past.isEmpty() && !model.is_embedded(), drawn, host);
}

} // namespace PanelBlocks
