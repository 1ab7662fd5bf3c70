#include "schedule/panel_block_rules.h"
#include "schedule/panel_dialogs.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel.h"
#include "schedule/slot_records.h"
#include "schedule/slot_sheet.h"
#include "platform/clock.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

// The panel's information blocks. Their buttons act a turn later: the action may redraw the
// panel at once, which frees the card and the button still inside its click.

namespace {

QLabel *row_caption(const QString &text)
{
    QLabel *label = SlotSheet::wrapped_muted(text, 14);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// Two buttons side by side, of one width; a caption too long for its half breaks into lines.
QWidget *pair_row(KitButton *left, KitButton *right)
{
    for (KitButton *button : {left, right}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->set_word_wrap(true);
    }
    QWidget *row = UIKit::hbox(8);
    UIKit::box_layout(row)->addWidget(left, 1);
    UIKit::box_layout(row)->addWidget(right, 1);
    return row;
}

// A block of the journal: under its title one row a slot, when and with whom, over its two
// decisions; or a line saying there is nothing to decide.
KitPanel *decisions_card(const QString &name, const QString &title, const QString &hint, const QString &none,
                         const QJsonArray &list, const std::function<QWidget *(const QJsonObject &slot)> &decisions)
{
    KitPanel *card = UIKit::card();
    card->setObjectName(name);
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(10));
    column->addWidget(UIKit::section(title, hint));
    if (list.isEmpty())
        column->addWidget(SlotSheet::wrapped_muted(none));
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject slot = list.at(i).toObject();
        if (i > 0)
            column->addWidget(UIKit::divider());
        column->addWidget(
            row_caption(PanelRules::slot_when(slot) + QStringLiteral(" · ") + PanelRules::student_name(slot)));
        column->addWidget(decisions(slot));
    }
    return card;
}

} // namespace

PanelRules::PanelView SchedulePanel::_panel_view() const
{
    return PanelRules::PanelView{mode_,
                                 embedded_,
                                 context_.role ? context_.role() : QString(),
                                 context_.user ? context_.user() : QJsonObject(),
                                 self_id_,
                                 teacher_id_,
                                 selected_student_id_,
                                 students_};
}

KitOptionButton *SchedulePanel::stats_student_option() const
{
    return stats_student_option_;
}

void SchedulePanel::_later(std::function<void()> action)
{
    QTimer::singleShot(0, this, std::move(action));
}

void SchedulePanel::_start_on_press(QAbstractButton *button, std::function<QCoro::Task<>()> task)
{
    connect(button, &QAbstractButton::clicked, this, [this, task] { _later([this, task] { _start(task()); }); });
}

void SchedulePanel::_place_block(QWidget *card, const QString &title, bool animate, QWidget *target)
{
    QWidget *host = target ? target : cards_.data();
    if (!host) {
        delete card;
        return;
    }
    UIKit::box_layout(host)->addWidget(card);
    card->show();
    if (!title.isEmpty())
        aux_titles_ << title;
    if (animate)
        UIKit::animate_in(card);
}

void SchedulePanel::_render_stats_card(QWidget *target)
{
    const PanelRules::PanelView view = _panel_view();
    const QString title = PanelRules::stats_block_title(view);
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("ScheduleStatsCard"));
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(10));
    column->addWidget(UIKit::section(title, PanelRules::stats_subtitle(view)));
    const bool teacher = mode_ == PanelRules::MODE_TEACHER;
    if (embedded_ && teacher) {
        if (KitOptionButton *list = _build_stats_student_option())
            column->addWidget(list);
    }
    bool figures = false;
    if (!stats_error_.isEmpty()) {
        QLabel *error = SlotSheet::wrapped_muted(stats_error_, 14);
        error->setObjectName(QStringLiteral("ScheduleStatsError"));
        UIKit::set_text_color(error, UIKit::DANGER);
        column->addWidget(error);
        KitButton *again = UIKit::button(QStringLiteral("Повторить"));
        again->setObjectName(QStringLiteral("ScheduleStatsRetry"));
        _start_on_press(again, [this] { return _on_refresh_pressed(); });
        column->addWidget(again);
    } else if (stats_.isEmpty()) {
        QLabel *none = SlotSheet::wrapped_muted(QStringLiteral("Статистика пока недоступна"));
        none->setObjectName(QStringLiteral("ScheduleStatsNone"));
        column->addWidget(none);
    } else {
        figures = true;
        QWidget *chips = new QWidget;
        chips->setObjectName(QStringLiteral("ScheduleStatsChips"));
        auto *grid = new QGridLayout(chips);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(UIKit::px(6));
        const QList<QWidget *> chip_list{
            UIKit::chip(QStringLiteral("Занятия: %1").arg(PanelRules::stat_int(stats_, QStringLiteral("completed"))),
                        UIKit::SUCCESS),
            UIKit::chip(QStringLiteral("Пропуски: %1").arg(PanelRules::stat_int(stats_, QStringLiteral("missed"))),
                        UIKit::DANGER),
            UIKit::chip(QStringLiteral("Отмены: %1").arg(PanelRules::cancels_total(stats_)), UIKit::WARNING),
            UIKit::info_chip(QStringLiteral("Записей: %1").arg(PanelRules::stat_int(stats_, QStringLiteral("booked")))),
        };
        for (int i = 0; i < chip_list.size(); ++i)
            grid->addWidget(chip_list.at(i), i / 2, i % 2);
        column->addWidget(chips);
        const double percent = PanelRules::attendance_percent(stats_);
        QLabel *rate = UIKit::label(QStringLiteral("Посещение: %1%").arg(qRound(percent)));
        rate->setObjectName(QStringLiteral("ScheduleStatsRate"));
        column->addWidget(rate);
        KitProgress *bar = UIKit::progress(percent / 100.0);
        bar->setObjectName(QStringLiteral("ScheduleStatsBar"));
        column->addWidget(bar);
        const QString upcoming = PanelRules::upcoming_text(stats_);
        if (!upcoming.isEmpty()) {
            QLabel *next = SlotSheet::wrapped_muted(upcoming);
            next->setObjectName(QStringLiteral("ScheduleStatsUpcoming"));
            column->addWidget(next);
        }
        const QString last =
            PanelRules::format_iso_short(SlotRecords::trimmed_field(stats_, QStringLiteral("lastLessonAt")));
        if (!last.isEmpty()) {
            QLabel *line = SlotSheet::wrapped_muted(QStringLiteral("Последнее занятие: %1").arg(last));
            line->setObjectName(QStringLiteral("ScheduleStatsLast"));
            column->addWidget(line);
        }
        if (mode_ == PanelRules::MODE_STUDENT)
            _render_student_lessons(card);
    }
    // Only the overlay lets figures slide in; the journal shows everything at once.
    _place_block(card, title, figures && !embedded_, target);
}

void SchedulePanel::_render_student_lessons(QWidget *box)
{
    const QJsonArray lessons = PanelBlockRules::completed_lessons(stats_);
    auto *card = qobject_cast<KitPanel *>(box);
    QBoxLayout *column = card ? card->column() : UIKit::box_layout(box);
    if (lessons.isEmpty() || !column)
        return;
    column->addWidget(UIKit::divider());
    column->addWidget(
        UIKit::section(PanelBlockRules::TITLE_LESSON_RATINGS, QStringLiteral("Поставьте оценку проведённому занятию")));
    for (int i = 0; i < lessons.size(); ++i) {
        const QJsonObject lesson = lessons.at(i).toObject();
        if (i > 0)
            column->addWidget(UIKit::divider());
        // Caption above, button or stars below: the caption may take several lines.
        QWidget *row = UIKit::vbox(6);
        row->setObjectName(QStringLiteral("ScheduleLessonRow"));
        QBoxLayout *rows = UIKit::box_layout(row);
        rows->addWidget(
            row_caption(PanelRules::slot_when(lesson) + QStringLiteral(" · ") + PanelRules::teacher_label(lesson)));
        const qint64 rating = PanelRules::slot_rating(lesson);
        if (rating > 0) {
            rows->addWidget(UIKit::chip(QStringLiteral("★ %1").arg(rating), UIKit::SUCCESS), 0, Qt::AlignLeft);
            const QString feedback = SlotRecords::trimmed_field(lesson, QStringLiteral("feedback"));
            if (!feedback.isEmpty())
                rows->addWidget(SlotSheet::wrapped_muted(feedback));
            column->addWidget(row);
            continue;
        }
        KitButton *rate = UIKit::button(QStringLiteral("Оценить занятие"), true);
        rate->setObjectName(QStringLiteral("ScheduleLessonRate"));
        connect(rate, &QAbstractButton::clicked, this, [this, lesson] { dialogs_->show_rating_dialog(lesson); });
        rows->addWidget(rate);
        column->addWidget(row);
    }
}

void SchedulePanel::_render_student_rating_hint(QWidget *host)
{
    const QJsonArray unrated = PanelBlockRules::unrated_lessons(stats_);
    if (unrated.isEmpty())
        return;
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("ScheduleRatingHint"));
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(10));
    column->addWidget(
        UIKit::section(PanelBlockRules::TITLE_RATING_HINT, QStringLiteral("Как прошли прошедшие занятия?")));
    for (int i = 0; i < unrated.size() && i < PanelBlockRules::RATING_HINT_ROWS; ++i) {
        const QJsonObject lesson = unrated.at(i).toObject();
        if (i > 0)
            column->addWidget(UIKit::divider());
        QWidget *row = UIKit::vbox(6);
        row->setObjectName(QStringLiteral("ScheduleRatingHintRow"));
        UIKit::box_layout(row)->addWidget(
            row_caption(PanelRules::slot_when(lesson) + QStringLiteral(" · ") + PanelRules::teacher_label(lesson)));
        KitButton *rate = UIKit::button(QStringLiteral("Оценить занятие"), true);
        rate->setObjectName(QStringLiteral("ScheduleRatingHintRate"));
        connect(rate, &QAbstractButton::clicked, this, [this, lesson] { dialogs_->show_rating_dialog(lesson); });
        UIKit::box_layout(row)->addWidget(rate);
        column->addWidget(row);
    }
    _place_block(card, PanelBlockRules::TITLE_RATING_HINT, false, host);
}

void SchedulePanel::_render_cancel_requests(QWidget *target)
{
    const QJsonArray requests = PanelBlockRules::cancel_requests(slots_);
    KitPanel *card =
        decisions_card(QStringLiteral("ScheduleCancelRequests"), PanelBlockRules::TITLE_CANCEL_REQUESTS,
                       QStringLiteral("Ученик просит отменить занятие"), QStringLiteral("Запросов на отмену нет"),
                       requests, [this](const QJsonObject &slot) {
                           KitButton *approve = SlotSheet::tinted_button(QStringLiteral("Подтвердить"),
                                                                         SlotActions::Tone::Warning, true);
                           approve->setObjectName(QStringLiteral("ScheduleApproveCancel"));
                           KitButton *decline = UIKit::button(QStringLiteral("Отклонить"));
                           decline->setObjectName(QStringLiteral("ScheduleDeclineCancel"));
                           _start_on_press(approve, [this, slot] { return _approve_cancel(slot); });
                           _start_on_press(decline, [this, slot] { return _decline_cancel(slot); });
                           return pair_row(approve, decline);
                       });
    _place_block(card, PanelBlockRules::TITLE_CANCEL_REQUESTS, !requests.isEmpty() && !embedded_, target);
}

void SchedulePanel::_render_attendance(QWidget *target)
{
    const QJsonArray past = PanelBlockRules::past_lessons(slots_, context_.clock.local_now());
    // Left out of the overlay while nothing waits for a mark; its title still stands among the
    // blocks, as hosts read the list of what the panel offers.
    if (past.isEmpty() && !journal_mode_) {
        aux_titles_ << PanelBlockRules::TITLE_PAST_LESSONS;
        return;
    }
    KitPanel *card = decisions_card(
        QStringLiteral("SchedulePastLessons"), PanelBlockRules::TITLE_PAST_LESSONS,
        QStringLiteral("Отметьте, как прошло занятие"), QStringLiteral("Прошедших занятий без отметки нет"), past,
        [this](const QJsonObject &slot) {
            KitButton *held = SlotSheet::tinted_button(QStringLiteral("Проведено"), SlotActions::Tone::Success, true);
            held->setObjectName(QStringLiteral("ScheduleMarkHeld"));
            KitButton *missed = SlotSheet::tinted_button(QStringLiteral("Пропуск"), SlotActions::Tone::Danger, false);
            missed->setObjectName(QStringLiteral("ScheduleMarkMissed"));
            _start_on_press(held, [this, slot] { return _mark_attendance(slot, true); });
            _start_on_press(missed, [this, slot] { return _mark_attendance(slot, false); });
            return pair_row(held, missed);
        });
    _place_block(card, PanelBlockRules::TITLE_PAST_LESSONS, !past.isEmpty() && !embedded_, target);
}

KitOptionButton *SchedulePanel::_build_stats_student_option()
{
    if (students_.isEmpty())
        return nullptr;
    KitOptionButton *list = UIKit::option_button();
    list->setObjectName(QStringLiteral("ScheduleStatsStudent"));
    list->setMinimumHeight(UIKit::px(42));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    int chosen = -1;
    for (const QJsonValue &value : std::as_const(students_)) {
        if (!value.isObject())
            continue;
        const QJsonObject student = value.toObject();
        const QString id = SlotRecords::trimmed_field(student, QStringLiteral("id"));
        const QString name = SlotRecords::trimmed_field(student, QStringLiteral("fullName"));
        list->addItem(name.isEmpty() ? QStringLiteral("Ученик") : name, id);
        if (!id.isEmpty() && id == selected_student_id_)
            chosen = list->count() - 1;
    }
    if (list->count() == 0) {
        delete list;
        return nullptr;
    }
    if (chosen < 0) {
        chosen = 0;
        selected_student_id_ = list->itemData(0).toString();
    }
    list->setCurrentIndex(chosen);
    stats_student_option_ = list;
    QPointer<KitOptionButton> guard(list);
    connect(list, qOverload<int>(&QComboBox::activated), this,
            [this, guard](int index) { _later([this, guard, index] { _on_stats_student_selected(index, guard); }); });
    return list;
}

void SchedulePanel::_on_stats_student_selected(int index, QPointer<KitOptionButton> list)
{
    if (!list)
        return;
    const QString id = list->itemData(index).toString();
    if (id.isEmpty() || id == selected_student_id_)
        return;
    selected_student_id_ = id;
    _fill_student_option();
    _start(_reload_stats());
}
