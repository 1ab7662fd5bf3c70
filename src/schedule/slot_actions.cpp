/*
 * Works out, from a slot's record, the viewer's mode and the local time, which buttons the slot
 * sheet offers, and words the lines around them. The choice is made on the record's status field,
 * and each chosen id becomes a full entry through one table, so captions and tones live in a
 * single place. Titles go by the grid's display state instead, which the caller passes in beside
 * the record, so both must describe the same slot. Apart from that constant table nothing is kept
 * between calls, and they need no particular order.
 */
#include "schedule/slot_actions.h"

#include "schedule/panel_rules.h"
#include "schedule/slot_grid_rules.h"
#include "schedule/slot_records.h"

namespace SlotActions {

namespace {

const QList<Action> &table()
{
    // Built once, on the first call. Lookup is by id and the first match wins, so the rows may
    // stand in any order but an id should have only one.
    static const QList<Action> entries{
        {ACTION_OPEN, QStringLiteral("Открыть слот"), Tone::Accent, true},
        {ACTION_CLOSE, QStringLiteral("Закрыть слот"), Tone::Muted, false},
        {ACTION_REOPEN, QStringLiteral("Открыть снова"), Tone::Success, false},
        {ACTION_ATTENDED, QStringLiteral("Проведено"), Tone::Success, true},
        {ACTION_MISSED, QStringLiteral("Пропуск"), Tone::Danger, false},
        {ACTION_CANCEL_LESSON, QStringLiteral("Отменить занятие (ученику уйдёт уведомление)"), Tone::Danger, false},
        {ACTION_APPROVE, QStringLiteral("Подтвердить отмену"), Tone::Warning, true},
        {ACTION_DECLINE, QStringLiteral("Отклонить"), Tone::Muted, false},
        {ACTION_BOOK, QStringLiteral("Записаться"), Tone::Accent, true},
        {ACTION_CANCEL_REQUEST, QStringLiteral("Запросить отмену"), Tone::Warning, false},
        {ACTION_BOOK_ON_BEHALF, QStringLiteral("Записать ученика"), Tone::Accent, true},
        {ACTION_UNBOOK_ON_BEHALF, QStringLiteral("Снять запись"), Tone::Warning, false},
        {ACTION_CALENDAR, QStringLiteral("Скачать расписание"), Tone::Accent, false},
        {ACTION_NOTE, QStringLiteral("Заметка"), Tone::Muted, false},
        {ACTION_RATE, QStringLiteral("Оценить занятие"), Tone::Warning, true},
    };
    return entries;
}

// Ownership is judged by the panel's own rule, so the sheet and the panel cannot disagree on whose
// slot it is; the viewer's time plays no part.
bool is_own(const QJsonObject &slot, const Viewer &viewer)
{
    PanelRules::PanelView view;
    view.mode = viewer.mode;
    view.self_id = viewer.self_id;
    return PanelRules::is_my_slot(view, slot);
}

} // namespace

Action action(const QString &id)
{
    for (const Action &entry : table()) {
        if (entry.id == id)
            return entry;
    }
    // An ACTION_ id added without a table row ends up here: actions_for would still list it, but
    // with an empty caption.
    return Action{id, QString(), Tone::Muted, false};
}

// The result keeps the order of the add calls. For example, a teacher looking at a dated, booked
// slot that has passed gets attended, missed, cancel_lesson, calendar, note; unbook_on_behalf is
// left out even if the teacher made the booking.
QList<Action> actions_for(const QJsonObject &slot, const Viewer &viewer)
{
    const QString status = SlotRecords::trimmed_field(slot, QStringLiteral("status"));
    const bool dated = PanelRules::slot_date_time(slot).size() == 2;
    QList<Action> list;
    const auto add = [&list](const QString &id) { list << action(id); };

    // This mode leaves here with the calendar entry at most, so no action that changes a slot can
    // be offered to it.
    if (viewer.mode == PanelRules::MODE_ADMIN) {
        if (!status.isEmpty() && dated)
            add(ACTION_CALENDAR);
        return list;
    }
    // No status means the time has not been opened. Students get an empty list here, and the
    // checks below can rely on a status being present.
    if (status.isEmpty()) {
        if (viewer.mode == PanelRules::MODE_TEACHER)
            add(ACTION_OPEN);
        return list;
    }
    const bool past = PanelRules::is_past(slot, viewer.local_now);
    if (viewer.mode == PanelRules::MODE_STUDENT) {
        const bool own = is_own(slot, viewer);
        // Also once the start has passed: the server decides, and its refusal is shown.
        if (status == QLatin1String("free"))
            add(ACTION_BOOK);
        else if (status == QLatin1String("booked") && own && !past)
            add(ACTION_CANCEL_REQUEST);
        const bool lesson = status == QLatin1String("booked") || status == QLatin1String("cancel_requested") ||
            status == QLatin1String("completed");
        if (lesson && dated)
            add(ACTION_CALENDAR);
        // A rating of zero or less counts as not rated yet; once a positive one is stored the
        // button no longer appears.
        if (status == QLatin1String("completed") && own && PanelRules::slot_rating(slot) <= 0)
            add(ACTION_RATE);
        return list;
    }
    // A mode that is none of the three known ones gets no actions at all.
    if (viewer.mode != PanelRules::MODE_TEACHER)
        return list;
    if (status == QLatin1String("free")) {
        // Only the booking depends on the time; closing stays possible after the start.
        if (!past)
            add(ACTION_BOOK_ON_BEHALF);
        add(ACTION_CLOSE);
        add(ACTION_REOPEN);
    } else if (status == QLatin1String("booked")) {
        if (SlotRecords::flag(slot, QStringLiteral("bookedByTeacher")) && !past)
            add(ACTION_UNBOOK_ON_BEHALF);
        add(ACTION_ATTENDED);
        add(ACTION_MISSED);
        add(ACTION_CANCEL_LESSON);
    } else if (status == QLatin1String("cancel_requested")) {
        add(ACTION_APPROVE);
        add(ACTION_DECLINE);
    } else if (status == QLatin1String("cancelled")) {
        add(ACTION_REOPEN);
    }
    // Reached for every status, so a completed or missed slot still offers these two. Without a
    // full date and time such a slot ends with an empty list, and the sheet falls back on its
    // hint.
    if (dated) {
        add(ACTION_CALENDAR);
        add(ACTION_NOTE);
    }
    return list;
}

QStringList ids_of(const QList<Action> &actions)
{
    QStringList ids;
    for (const Action &entry : actions)
        ids << entry.id;
    return ids;
}

QString state_title(const QString &cell_state)
{
    using namespace SlotGridRules;
    if (cell_state == STATE_FREE)
        return QStringLiteral("свободно");
    if (cell_state == STATE_MINE)
        return QStringLiteral("вы записаны");
    if (cell_state == STATE_TAKEN)
        return QStringLiteral("занято другим учеником");
    if (cell_state == STATE_BOOKED_TEACHER)
        return QStringLiteral("занято учеником");
    if (cell_state == STATE_CANCEL || cell_state == STATE_CANCEL_MINE)
        return QStringLiteral("запрошена отмена");
    if (cell_state == STATE_COMPLETED)
        return QStringLiteral("проведено");
    if (cell_state == STATE_MISSED)
        return QStringLiteral("пропуск");
    if (cell_state == STATE_CANCELLED)
        return QStringLiteral("закрыто");
    if (cell_state == STATE_NONE)
        return QStringLiteral("время не открыто");
    return QStringLiteral("слот");
}

QString sheet_subtitle(const QJsonObject &slot, const QString &cell_state)
{
    // The missing status takes precedence over the display state. Otherwise STATE_FREE, for
    // example, reads "свободно · 90 мин".
    if (SlotRecords::trimmed_field(slot, QStringLiteral("status")).isEmpty())
        return QStringLiteral("время не открыто — откройте его для записи");
    return QStringLiteral("%1 · %2 мин").arg(state_title(cell_state)).arg(SLOT_DURATION_MINUTES);
}

QString sheet_hint(const QJsonObject &slot, const Viewer &viewer, const QString &cell_state)
{
    const QString status = SlotRecords::trimmed_field(slot, QStringLiteral("status"));
    if (viewer.mode == PanelRules::MODE_STUDENT) {
        const bool own = is_own(slot, viewer);
        if (status == QLatin1String("booked")) {
            // The same condition makes actions_for withhold the cancel request, and this text
            // gives the student the reason.
            if (own && PanelRules::is_past(slot, viewer.local_now))
                return QStringLiteral("Занятие уже прошло — отмена после начала недоступна");
            return QStringLiteral("Это время уже занято другим учеником");
        }
        if (status == QLatin1String("cancel_requested")) {
            return own ? QStringLiteral("Запрос отмены уже отправлен — ждём ответа учителя")
                       : QStringLiteral("Это время занято другим учеником");
        }
        if (status == QLatin1String("completed"))
            return QStringLiteral("Занятие уже проведено");
        if (status == QLatin1String("missed"))
            return QStringLiteral("Занятие отмечено как пропуск");
        if (status == QLatin1String("cancelled"))
            return QStringLiteral("Слот закрыт учителем");
        return QStringLiteral("Слот недоступен");
    }
    if (status == QLatin1String("completed"))
        return QStringLiteral("Занятие отмечено как проведённое");
    if (status == QLatin1String("missed"))
        return QStringLiteral("Занятие отмечено как пропуск");
    if (cell_state == SlotGridRules::STATE_NONE)
        return QStringLiteral("Это время ещё не открыто");
    return QStringLiteral("Действий нет");
}

QString note_line(const QJsonObject &slot, const QString &mode)
{
    // The note is the teacher's own, so other modes leave before it is even read.
    if (mode != PanelRules::MODE_TEACHER)
        return {};
    const QString note = SlotRecords::trimmed_field(slot, QStringLiteral("teacherNote"));
    return note.isEmpty() ? QString() : QStringLiteral("Заметка: %1").arg(note);
}

QString rating_line(const QJsonObject &slot)
{
    const qint64 rating = PanelRules::slot_rating(slot);
    if (rating <= 0)
        return {};
    // Capped before the narrowing to int, so a stored 7 gives five stars and a huge number cannot
    // overflow or build an endless string.
    QString value = QString(int(qMin<qint64>(rating, 5)), QChar(0x2605));
    const QString feedback = SlotRecords::trimmed_field(slot, QStringLiteral("feedback"));
    if (!feedback.isEmpty())
        value += QStringLiteral(" — ") + feedback;
    // The feedback enters as an argument and not as part of the pattern, so a "%1" typed by a
    // student stays plain text.
    return QStringLiteral("Оценка ученика: %1").arg(value);
}

} // namespace SlotActions
