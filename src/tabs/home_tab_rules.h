#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The home dashboard's pure rules: the merged list of the nearest lessons, the latest materials,
// the texts of its rows and summary, and the records its schedule download saves. Every time
// takes the device's offset from UTC as an argument, so that the rules read the same anywhere.
namespace HomeTabRules {

constexpr int UPCOMING_LIMIT = 5;
constexpr int MATERIALS_LIMIT = 4;
constexpr int DAYS_AHEAD = 14;
constexpr int EXPORT_DAYS_AHEAD = 59;

// Seconds since the epoch of an ISO date-time, its zone applied; nullopt when unreadable.
std::optional<qint64> read_iso(const QString &text);
// A slot's start: its date and time on the device's wall clock; nullopt when unreadable.
std::optional<qint64> slot_start(const QJsonObject &slot, int offset_seconds);

// At most UPCOMING_LIMIT entries (`at_unix`, `title`, `place`, `status`, `id`, and `startsAt`
// for a schedule item), the earliest first; nothing that started before now.
QJsonArray upcoming_entries(const QJsonArray &slot_list, const QJsonArray &schedule, qint64 now_unix,
                            int offset_seconds);

QString status_text(const QString &status);
// "Сегодня", "Завтра" or DD.MM, a line break and HH:MM, all on the local clock.
QString time_label(const QJsonValue &at_unix, qint64 now_unix, int offset_seconds);

// The lists in reading order; a non-empty id seen before is skipped, items without one all stay.
QJsonArray merge_materials(const QList<QJsonArray> &lists);
// Newest `updatedAt` first, compared as text; at most MATERIALS_LIMIT.
QJsonArray latest_materials(const QJsonArray &materials);
QString material_title(const QJsonObject &material);
QString material_summary(const QJsonObject &material);
// The material view's text: the title, an empty line and the body, else the summary.
QString material_view_text(const QJsonObject &material);

// "from" and "to" local dates, YYYY-MM-DD, for the slots read that covers today and `days` more.
std::pair<QString, QString> slot_window(qint64 now_unix, int offset_seconds, int days);

QString name_line(const QJsonObject &user);
QString summary_line(const QJsonObject &user, int upcoming, int materials);
inline const QString GUEST_SUMMARY = QStringLiteral("Войдите, чтобы видеть занятия и материалы");
// The status line after a load; empty when it has nothing to say.
QString status_line(int unread_chats, int failed_reads);

// The slots as they are, then the schedule items that are not cancelled and have a readable
// start, as slot-like booked records on the local clock.
QJsonArray export_records(const QJsonArray &slot_list, const QJsonArray &schedule, int offset_seconds);
// "teacher" for the teaching and staff roles, "student" for every other.
QString export_view(const QString &role);

} // namespace HomeTabRules
