/*
 * Decides from its arguments alone, keeping nothing between calls, what the panel requests and how
 * it treats the answer. Mode and role act separately on a slots request: the mode sets how far
 * back the dates reach, the role picks the teacher id.
 */
#include "schedule/schedule_panel_rules.h"

#include "schedule/panel_rules.h"
#include "schedule/slot_records.h"

namespace SchedulePanelRules {

QString request_teacher_id(const QString &role, const QString &self_id, const QString &assigned_teacher_id)
{
    if (role == PanelRules::MODE_STUDENT)
        return assigned_teacher_id;
    if (role == PanelRules::MODE_TEACHER)
        return self_id;
    return QString();
}

ApiCall slots_call(const Clock &clock, const QString &mode, const QString &role, const QString &self_id,
                   const QString &assigned_teacher_id)
{
    // Teachers settle attendance of the past week, so their list reaches back that far.
    const int from_offset = mode == PanelRules::MODE_TEACHER ? -HISTORY_DAYS : 0;
    return SlotsApi::list_call(PanelRules::date_string(clock, from_offset), PanelRules::date_string(clock, DAYS_AHEAD),
                               request_teacher_id(role, self_id, assigned_teacher_id));
}

bool empty_reply_keeps_cache(const QJsonArray &server_slots, const QJsonArray &kept_snapshot, int pending)
{
    // With three cached slots and one queued change an empty reply is set aside; with nothing
    // queued the same reply is taken as it stands.
    return server_slots.isEmpty() && !kept_snapshot.isEmpty() && pending > 0;
}

int upcoming_lessons_count(const QJsonArray &slot_list, const QString &mode, const QString &self_id,
                           const QDateTime &local_now)
{
    int count = 0;
    for (const QJsonValue &value : slot_list) {
        const QJsonObject slot = value.toObject();
        if (!SlotRecords::holds_booking(slot))
            continue;
        // An empty self_id counts nothing; without that test it would match bookings that carry no
        // student id.
        if (mode == PanelRules::MODE_STUDENT &&
            (self_id.isEmpty() || SlotRecords::trimmed_field(slot, QStringLiteral("studentId")) != self_id))
            continue;
        // A booking without a date is counted without asking is_past.
        const bool dated = !SlotRecords::trimmed_field(slot, QStringLiteral("date")).isEmpty();
        if (!dated || !PanelRules::is_past(slot, local_now))
            ++count;
    }
    return count;
}

HealthAction on_health_report(bool online, bool visible, bool loading, bool syncing, int pending, bool offline)
{
    if (!online || !visible || loading || syncing)
        return HealthAction::Nothing;
    // Queued changes come before a plain load, whether or not the panel is marked offline.
    if (pending > 0)
        return HealthAction::Replay;
    return offline ? HealthAction::Load : HealthAction::Nothing;
}

} // namespace SchedulePanelRules
