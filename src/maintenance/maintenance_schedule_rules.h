#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// What the read-only lesson plan of the maintenance window shows, widget-free: the days it
// covers, which lessons pass, in what order, and the texts of their headers and rows.
namespace MaintenanceScheduleRules {

inline constexpr int RANGE_DAYS = 30;
inline constexpr int DAYS_AHEAD = RANGE_DAYS - 1;
extern const QString SLOTS_PATH;
extern const QStringList OCCUPIED_STATUSES;
extern const QString STUDENT_ROLE;
extern const QStringList MONTHS_GEN;
// Sunday first.
extern const QStringList WEEKDAYS;

// The device's local date n days on, as year-month-day. Counted from noon, so a clock change
// at night never moves it by a day.
QString day_text(const QDate &today, int days);

// The lessons of a slot list reply: an array as it stands, or the first array under `slots`,
// `items` or `list`, else under `data`; anything else gives none.
QJsonArray lessons_of(const QJsonValue &data);

// Which held lessons are shown, between from and to inclusive (year-month-day texts): occupied
// lessons only, and for a student only their own. Ordered by date and time.
struct Viewer {
    QString role;
    QString user_id;
    bool is_student() const { return role == STUDENT_ROLE; }
};
bool is_shown(const QJsonValue &lesson, const QString &from, const QString &to, const Viewer &viewer);
QList<QJsonObject> visible_lessons(const QJsonArray &held, const QString &from, const QString &to,
                                   const Viewer &viewer);

// "6 января, вторник"; "Сегодня · …" and "Завтра · …" for those two days; the date unchanged
// when its day or month cannot be read.
QString date_header(const QString &date, const QString &today, const QString &tomorrow);
// The time and the other person of the lesson: the teacher for a student, the student for
// anyone else.
QString row_text(const QJsonObject &lesson, const Viewer &viewer);
// The kind of lesson, for students only; empty for everyone else.
QString row_caption(const QJsonObject &lesson, const Viewer &viewer);

enum class Tone { Success, Warning, Muted };
struct StatusLook {
    QString word;
    Tone tone = Tone::Muted;
};
StatusLook status_look(const QString &status);

} // namespace MaintenanceScheduleRules
