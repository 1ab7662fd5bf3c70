#pragma once

#include <QDate>
#include <QJsonArray>
#include <QString>
#include <QStringList>

class Clock;
class DataFolder;
class SystemServices;

// Where an export may write: the data folder, the platform's Downloads folder and the clock
// that names the file. The objects are app-wide and outlive every export.
struct ExportTarget {
    const DataFolder *data = nullptr;
    const SystemServices *system = nullptr;
    const Clock *clock = nullptr;

    // A target missing a part saves nothing and says it could not.
    bool complete() const { return data && system && clock; }
};

// Lessons as a plain-text schedule grouped by date, saved as a text file.
namespace ScheduleExport {

extern const QStringList ACTIVE_STATUSES;
extern const QStringList WEEKDAYS; // Sunday first
extern const QString DEFAULT_PREFIX;
extern const QStringList TEACHER_LIKE_ROLES;
inline const QString MODE_TEACHER = QStringLiteral("teacher");
inline const QString MODE_STUDENT = QStringLiteral("student");
extern const QString SAVE_FAILED_MESSAGE;

struct SaveResult {
    bool ok = false;
    // The Downloads path, or the file's path in the data folder.
    QString path;
    QString absolute;
    QString file_name;
    bool downloads = false;
    QString content; // as written, with its final line feed
    QString message; // only on failure
};

bool is_lesson_status(const QString &status);
// YYYY-MM-DD from YYYY-MM-DD or DD.MM.YYYY (longer text cut to 10 characters); empty when
// the text is no date within the years 1970 to 2999.
QString normalize_date(const QString &text);
// HH:MM from a text whose first five characters read so; empty otherwise.
QString normalize_time(const QString &text);
// "teacher" or "student": the mode when it names one, else decided by the role.
QString view_for(const QString &role, const QString &mode);

// Slots that are no lessons, and records without a readable date and time, are left out.
QString build_text(const QJsonArray &slot_list, const QString &role, const QString &mode = QString());

// Only a-z, 0-9, "-" and "_" of the lower-cased prefix; never empty.
QString safe_prefix(const QString &prefix);
QString file_name(const QString &prefix, const QDate &today);
// Into the Downloads folder on Android, else (and when that write fails) into the data folder.
// A file of the same name is replaced.
SaveResult save(const QString &text, const ExportTarget &target, const QString &prefix = DEFAULT_PREFIX);

} // namespace ScheduleExport
