/*
 * Turns slot records into what the grid draws, keeping no state of its own. index_slots sorts a
 * flat list into days, day_counts tallies one such day and day_header_text puts the tally into
 * words. For a single cell, slot_state reduces the record's status, the mode and the viewer to one
 * display state, and cell_caption words that state, so the state has to be worked out first and
 * for the same mode.
 */
#include "schedule/slot_grid_rules.h"

#include "schedule/panel_rules.h"
#include "schedule/slot_records.h"

namespace SlotGridRules {

namespace {

// Long names are cut so that a cell keeps its width on a phone.
constexpr int NAME_LIMIT = 12;

} // namespace

QString slot_state(const QJsonObject &slot, const QString &mode, const QString &self_id)
{
    const QString status = SlotRecords::trimmed_field(slot, QStringLiteral("status"));
    if (status.isEmpty())
        return STATE_NONE;
    // The check for an empty self_id keeps a viewer without an id from matching a slot without a
    // student, where both sides would be empty.
    const bool own = mode == PanelRules::MODE_STUDENT && !self_id.isEmpty() &&
        SlotRecords::trimmed_field(slot, QStringLiteral("studentId")) == self_id;
    if (status == QLatin1String("free"))
        return STATE_FREE;
    if (status == QLatin1String("booked")) {
        if (mode == PanelRules::MODE_TEACHER)
            return STATE_BOOKED_TEACHER;
        return own ? STATE_MINE : STATE_TAKEN;
    }
    // Outside student mode `own` is false, so a teacher or admin gets the "cancel" state here.
    if (status == QLatin1String("cancel_requested"))
        return own ? STATE_CANCEL_MINE : STATE_CANCEL;
    if (status == QLatin1String("completed"))
        return STATE_COMPLETED;
    if (status == QLatin1String("missed"))
        return STATE_MISSED;
    if (status == QLatin1String("cancelled"))
        return STATE_CANCELLED;
    // A status not known here shows as taken, so it never looks open for booking.
    return STATE_TAKEN;
}

QString cell_caption(const QString &state, const QJsonObject &slot, const QString &mode)
{
    // Asked before the state: a record that exists but has no status has state "none" too, and
    // gets a blank caption instead of "+" or "—".
    if (slot.isEmpty())
        return mode == PanelRules::MODE_TEACHER ? EMPTY_TIME_CELL_TEACHER : EMPTY_TIME_CELL_STUDENT;
    if (state == STATE_FREE)
        return QStringLiteral("свободно");
    if (state == STATE_MINE)
        return QStringLiteral("вы записаны");
    if (state == STATE_TAKEN)
        return QStringLiteral("занято");
    if (state == STATE_BOOKED_TEACHER)
        return PanelRules::shorten(PanelRules::student_name(slot), NAME_LIMIT);
    if (state == STATE_CANCEL)
        return QStringLiteral("отмена?");
    if (state == STATE_CANCEL_MINE)
        return QStringLiteral("запрошена отмена");
    if (state == STATE_COMPLETED)
        return QStringLiteral("проведено");
    if (state == STATE_MISSED)
        return QStringLiteral("пропуск");
    if (state == STATE_CANCELLED)
        return QStringLiteral("закрыто");
    return QString();
}

bool cell_enabled(bool has_slot, const QString &mode)
{
    return has_slot || mode == PanelRules::MODE_TEACHER;
}

bool is_pending(const QJsonObject &slot)
{
    // The mark may be a boolean or text. True and "book" count as pending; false, blank text, a
    // number or a missing key do not.
    const QJsonValue mark = slot.value(QStringLiteral("pending"));
    if (mark.isBool())
        return mark.toBool();
    return mark.isString() && !mark.toString().trimmed().isEmpty();
}

DayCounts day_counts(const DayMap &day)
{
    DayCounts counts;
    for (const QString &time : TIMES) {
        const auto found = day.constFind(time);
        if (found == day.constEnd())
            continue;
        // Any record at a listed time counts as opened, whatever its status. With 08:00 free,
        // 09:30 booked and pending, and 10:00 free, the result is opened 2, free 1, pending 1.
        ++counts.opened;
        if (SlotRecords::trimmed_field(found.value(), QStringLiteral("status")) == QLatin1String("free"))
            ++counts.free;
        if (is_pending(found.value()))
            ++counts.pending;
    }
    return counts;
}

QString day_header_text(const QString &day_label, const DayCounts &counts, bool expanded)
{
    QStringList parts{day_label};
    if (counts.opened == 0)
        parts << NO_SLOTS_TEXT;
    else if (counts.free > 0)
        parts << FREE_COUNT_PREFIX + QString::number(counts.free);
    else
        parts << NO_FREE_TEXT;
    if (counts.pending > 0)
        parts << QStringLiteral("⏳") + QString::number(counts.pending);
    return (expanded ? EXPANDED_MARK : COLLAPSED_MARK) + parts.join(HEADER_JOIN);
}

namespace {

// A date or a time as the slot records read it. Every update pass reads them of every slot,
// and they come as text: that is taken as it stands, without the reader's turns for numbers.
QString key_field(const QJsonObject &slot, const QString &key)
{
    const QJsonValue value = slot.value(key);
    if (value.isString())
        return value.toString().trimmed();
    return SlotRecords::trimmed_field(slot, key);
}

} // namespace

QHash<QString, DayMap> index_slots(const QJsonArray &slot_list, const QString &today)
{
    QHash<QString, DayMap> days;
    for (const QJsonValue &value : slot_list) {
        if (!value.isObject())
            continue;
        const QJsonObject slot = value.toObject();
        const QString date = key_field(slot, QStringLiteral("date"));
        const QString time = key_field(slot, QStringLiteral("time"));
        // Dates are compared as text, which follows the calendar only for zero-padded, year-first
        // dates: "2025-03-09" sorts before "2025-03-10". Today's own slots stay in.
        if (date.isEmpty() || time.isEmpty() || date < today)
            continue;
        // The day's map is created by its first slot, so a day without slots has no entry.
        days[date].insert(time, slot);
    }
    return days;
}

} // namespace SlotGridRules
