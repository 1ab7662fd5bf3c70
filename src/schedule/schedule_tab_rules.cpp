#include "schedule/schedule_tab_rules.h"

namespace {

// Both sections read the same way: a hint to sign in, else one text for students and one for
// everyone who teaches or looks on.
QString subtitle_by_role(bool logged_in, const QString &role, const QString &guest, const QString &student,
                         const QString &others)
{
    if (!logged_in)
        return guest;
    return role == QLatin1String("student") ? student : others;
}

} // namespace

namespace ScheduleTabRules {

PanelMode mode_for_role(const QString &role)
{
    if (role == QLatin1String("student"))
        return PanelMode::Student;
    if (role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return PanelMode::Admin;
    return PanelMode::Teacher;
}

QString subtitle(bool logged_in, const QString &role)
{
    return subtitle_by_role(logged_in, role, GUEST_HINT, STUDENT_SUBTITLE, TEACHER_SUBTITLE);
}

bool can_open_slots(bool logged_in, const QString &role)
{
    return logged_in && role == QLatin1String("teacher");
}

QString summary_text(bool logged_in, bool has_panel, int upcoming)
{
    if (!logged_in || !has_panel)
        return QString();
    return SUMMARY_PREFIX + QString::number(upcoming);
}

NetChip net_chip(bool online, bool checked)
{
    if (online)
        return NetChip::Hidden;
    return checked ? NetChip::Offline : NetChip::Checking;
}

} // namespace ScheduleTabRules

namespace JournalTabRules {

QString subtitle(bool logged_in, const QString &role)
{
    return subtitle_by_role(logged_in, role, GUEST_HINT, SUBTITLE_STUDENT, SUBTITLE_TEACHER);
}

} // namespace JournalTabRules
