#pragma once

#include "schedule/schedule_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class SystemServices;

// One lesson as an iCalendar (RFC 5545) file with a single event and a reminder.
namespace IcsExport {

extern const QString ICS_DIR; // inside the data folder
extern const QString PRODID;
inline constexpr int DEFAULT_DURATION_MINUTES = 90;
inline constexpr int MIN_DURATION_MINUTES = 15;
inline constexpr int REMINDER_MINUTES = 120;
inline constexpr int MAX_LINE_BYTES = 75;

struct LessonFields {
    QString date; // YYYY-MM-DD
    QString time; // HH:MM
    QString title; // never empty
    QString place;
    QString description;
    QString uid; // empty: made from date and time
    int duration = DEFAULT_DURATION_MINUTES;
};

LessonFields lesson_fields(const QString &date, const QString &time, const QString &title = QString(),
                           const QString &place = QString(), const QString &description = QString(),
                           const QString &uid = QString(), int duration = DEFAULT_DURATION_MINUTES);

// Backslash, ";", "," and line breaks escaped for a TEXT value.
QString escape_text(const QString &text);
// One content line, folded at 75 octets without splitting a character; every physical line,
// the last included, ends with CRLF.
QByteArray fold_line(const QString &line);
// The file's text, or empty text when the date or time cannot be used.
QString build_event(const LessonFields &fields, const QDateTime &utc_now);
// Only ASCII letters, digits, "-" and "_" reach it, so a uid from server data can neither
// leave the folder nor name a hidden file.
QString file_name(const LessonFields &fields);

struct SaveResult {
    bool ok = false;
    QString path; // the file in the calendar folder
    QString absolute; // the Downloads copy when one was made, else the saved file
    QString downloads; // empty when no copy was made
    QString content;
    QString message; // on failure
    bool opened = false;
};

SaveResult save(const LessonFields &fields, const ExportTarget &target, bool copy_to_downloads = true);

struct OpenResult {
    bool ok = false;
    QString message;
};
OpenResult open_saved(const SaveResult &saved, SystemServices &system);
// Saves with the Downloads copy and asks the system to open the file. (`export` is a keyword.)
SaveResult export_lesson(const LessonFields &fields, const ExportTarget &target, SystemServices &system);

} // namespace IcsExport
