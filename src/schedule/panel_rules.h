#pragma once

#include "services/api_outcome.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;

// The schedule panel's small rules: who is looking, what a slot means to them, and the texts
// every block of the panel shows. Pure functions over the panel's state, so that the panel
// itself only wires them to widgets.
namespace PanelRules {

inline const QString MODE_STUDENT = QStringLiteral("student");
inline const QString MODE_TEACHER = QStringLiteral("teacher");
inline const QString MODE_ADMIN = QStringLiteral("admin");

extern const QStringList MONTHS_GEN; // January first
extern const QStringList WEEKDAYS; // Sunday first
extern const QString STATS_TITLE;
extern const QString STATS_TITLE_STUDENT;

// What the rules read of the panel; the panel fills it from its own members.
struct PanelView {
    QString mode; // MODE_STUDENT, MODE_TEACHER or MODE_ADMIN
    bool embedded = false;
    QString role; // the signed-in user's role
    QJsonObject user;
    QString self_id;
    QString teacher_id;
    QString selected_student_id;
    QJsonArray students;
};

struct Identity {
    QString self_id;
    // For a student: the teacher whose slots the panel shows; empty for every other role.
    QString teacher_id;
};
Identity resolve_identity(const QJsonObject &user, const QString &role);

bool can_load_slots(const PanelView &view);
// Empty in teacher mode without a chosen student: then no statistics are asked for.
QString stats_target_id(const PanelView &view);
QString stats_block_title(const PanelView &view);
QString stats_subtitle(const PanelView &view);
QString student_display_name(const PanelView &view);
bool is_my_slot(const PanelView &view, const QJsonObject &slot);

QString slot_id(const QJsonObject &slot);
QString student_name(const QJsonObject &slot);
QString teacher_label(const QJsonObject &slot);
// The panel's students, or the cached ones when the panel holds none; only those with an id.
QJsonArray available_students(const QJsonArray &panel_students, const QJsonArray &cached_students);
QString student_name_by_id(const QJsonArray &available, const QString &student_id);

// {date, time} trimmed, or empty when either is missing.
QStringList slot_date_time(const QJsonObject &slot);
qint64 to_int(const QJsonValue &value, qint64 fallback = 0);
// 0 or less: not rated.
qint64 slot_rating(const QJsonObject &slot);
QString slot_when(const QJsonObject &slot);
// Compared to the minute with the given local wall-clock time: the start minute itself is
// not past yet.
bool is_past(const QJsonObject &slot, const QDateTime &local_now);
// True when a sorts before b.
bool compare_slots(const QJsonObject &a, const QJsonObject &b);

qint64 stat_int(const QJsonObject &stats, const QString &key);
qint64 cancels_total(const QJsonObject &stats);
// 0 to 100.
double attendance_percent(const QJsonObject &stats);
// Empty when the card shows no line about upcoming lessons.
QString upcoming_text(const QJsonObject &stats);

// "DD.MM HH:MM" of an ISO date or date-time, in the wall-clock time written in the text; any
// other text unchanged.
QString format_iso_short(const QString &value);

QJsonArray extract_slots(const QJsonValue &data);
QJsonObject extract_stats(const QJsonValue &data);

// Today's local date plus the given days, as YYYY-MM-DD.
QString date_string(const Clock &clock, int offset_days);
struct Dates {
    QString today;
    QString tomorrow;
};
Dates refresh_dates(const Clock &clock);

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int weekday = 0; // 0 for Sunday
};
std::optional<DateParts> date_parts(const QString &date);
QString date_short(const QString &date);
QString date_header(const QString &date, const Dates &dates);
QString shorten(const QString &text, int limit);

bool is_network_error(const ApiOutcome &outcome);
QString error_text(const ApiOutcome &outcome);

} // namespace PanelRules
