/*
 * Picks the records for each information block out of the server's JSON, without touching a
 * widget. The history functions read the statistics object and keep its order; the slot functions
 * filter by one status and then sort. Malformed entries drop out instead of failing the whole
 * list.
 */
#include "schedule/panel_block_rules.h"

#include "schedule/panel_rules.h"
#include "schedule/slot_records.h"

#include <algorithm>

namespace PanelBlockRules {

namespace {

// Takes its own copy of the list to sort; slots that compare equal keep their incoming order, so
// redraws do not shuffle them.
QJsonArray sorted(QList<QJsonObject> list)
{
    std::stable_sort(list.begin(), list.end(), PanelRules::compare_slots);
    QJsonArray out;
    for (const QJsonObject &slot : std::as_const(list))
        out.append(slot);
    return out;
}

QList<QJsonObject> with_status(const QJsonArray &slot_list, const QString &status)
{
    QList<QJsonObject> found;
    for (const QJsonValue &value : slot_list) {
        const QJsonObject slot = value.toObject();
        if (value.isObject() && SlotRecords::trimmed_field(slot, QStringLiteral("status")) == status)
            found << slot;
    }
    return found;
}

} // namespace

QJsonArray completed_lessons(const QJsonObject &stats)
{
    const QJsonValue history = stats.value(QStringLiteral("history"));
    QJsonArray lessons;
    // Missing or malformed history gives an empty list, the same as a student without lessons.
    if (!history.isArray())
        return lessons;
    for (const QJsonValue &value : history.toArray()) {
        if (!value.isObject())
            continue;
        QJsonObject lesson = value.toObject();
        if (SlotRecords::trimmed_field(lesson, QStringLiteral("status")) != QLatin1String("completed"))
            continue;
        // Overwrites any id the history entry had: id "h1" with slotId "s7" leaves as "s7".
        lesson.insert(QStringLiteral("id"), SlotRecords::trimmed_field(lesson, QStringLiteral("slotId")));
        lessons.append(lesson);
    }
    return lessons;
}

QJsonArray unrated_lessons(const QJsonObject &stats)
{
    QJsonArray unrated;
    for (const QJsonValue &value : completed_lessons(stats)) {
        // A rating of zero or less counts as not rated.
        if (PanelRules::slot_rating(value.toObject()) <= 0)
            unrated.append(value);
    }
    return unrated;
}

QJsonArray cancel_requests(const QJsonArray &slot_list)
{
    return sorted(with_status(slot_list, QStringLiteral("cancel_requested")));
}

QJsonArray past_lessons(const QJsonArray &slot_list, const QDateTime &local_now)
{
    QList<QJsonObject> past;
    // Only "booked" qualifies, so a past slot with status "cancel_requested" is listed by
    // cancel_requests() and not here.
    for (const QJsonObject &slot : with_status(slot_list, QStringLiteral("booked"))) {
        if (PanelRules::is_past(slot, local_now))
            past << slot;
    }
    return sorted(past);
}

} // namespace PanelBlockRules
