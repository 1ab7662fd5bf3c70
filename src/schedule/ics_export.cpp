/*
 * Writes one lesson as an iCalendar file with a single event and a reminder, then tries to open
 * it. lesson_fields cleans raw input, build_event produces the text, save stores it and
 * export_lesson chains saving with opening. An empty text from build_event is the sign that the
 * fields form no valid event, and save turns it into a message for the user. Failures travel back
 * in the result structures, with the text to show.
 */
#include "schedule/ics_export.h"

#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/ini_store.h"
#include "platform/system_services.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

namespace IcsExport {

const QString ICS_DIR = QStringLiteral("calendar");
const QString PRODID = QStringLiteral("-//Zorvel//Lessons//RU");

namespace {

const QString DEFAULT_TITLE = QStringLiteral("Занятие");
const QString BUILD_FAILED = QStringLiteral("Не удалось собрать событие календаря");
const QString DIR_FAILED = QStringLiteral("Не удалось создать каталог для календаря");
const QString WRITE_FAILED = QStringLiteral("Не удалось сохранить файл календаря");

// Cuts seconds off: "18:30:00" becomes "18:30". An hour without its leading zero is not repaired,
// so "9:30" stays four characters long and build_event refuses it.
QString normal_time(const QString &time)
{
    return time.trimmed().left(5);
}

QString digits_of(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            out.append(c);
    }
    return out;
}

// Length of a code point in UTF-8. It must agree with what toUtf8 produces, since fold_line counts
// with it: a Cyrillic letter such as U+044F takes 2 octets.
int octets_of(char32_t code_point)
{
    if (code_point < 0x80)
        return 1;
    if (code_point < 0x800)
        return 2;
    if (code_point < 0x10000)
        return 3;
    return 4;
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    // A short write counts as a failure, because the callback succeeds only when every byte was
    // accepted.
    return IniStore::write_atomically(path, [&bytes](QIODevice *out) { return out->write(bytes) == bytes.size(); }) ==
        QFileDevice::NoError;
}

SaveResult failed(const QString &message)
{
    SaveResult result;
    result.message = message;
    return result;
}

} // namespace

LessonFields lesson_fields(const QString &date, const QString &time, const QString &title, const QString &place,
                           const QString &description, const QString &uid, int duration)
{
    LessonFields fields;
    fields.date = date.trimmed();
    fields.time = normal_time(time);
    fields.title = title.trimmed().isEmpty() ? DEFAULT_TITLE : title.trimmed();
    fields.place = place.trimmed();
    fields.description = description.trimmed();
    fields.uid = uid.trimmed();
    fields.duration = std::max(duration, MIN_DURATION_MINUTES);
    return fields;
}

// The order of replacements matters. CRLF is reduced before a lone CR, or one line break would
// turn into two. Backslashes are doubled before the other steps add their own, or the one in "\;"
// would be doubled too. The result holds no raw line break, so a value cannot start a new property
// line.
QString escape_text(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    out.replace(QLatin1Char(','), QStringLiteral("\\,"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return out;
}

// Splits a content line by its size in octets, not characters, and ends it with CRLF in every
// case. Cutting happens between code points: a two-octet letter with only one octet of room left
// moves whole to the next piece, which leaves the earlier piece one octet short.
QByteArray fold_line(const QString &line)
{
    const QByteArray whole = line.toUtf8();
    if (whole.size() <= MAX_LINE_BYTES)
        return whole + "\r\n";
    QByteArray out;
    int room = MAX_LINE_BYTES;
    int used = 0;
    // UCS-4 joins surrogate pairs, so a character outside the basic plane is counted and written
    // as one unit.
    const QList<uint> code_points = line.toUcs4();
    for (const uint code_point : code_points) {
        const int size = octets_of(char32_t(code_point));
        if (used + size > room) {
            // Every piece after the first starts with one blank, so it holds one octet less.
            out += "\r\n ";
            room = MAX_LINE_BYTES - 1;
            used = 0;
        }
        const char32_t one = char32_t(code_point);
        out += QString::fromUcs4(&one, 1).toUtf8();
        used += size;
    }
    return out + "\r\n";
}

// Returns an empty string when date, time or the computed end cannot be used. Trimming, the
// default title and the minimum duration are applied again here, so fields that did not come
// through lesson_fields get the same treatment.
QString build_event(const LessonFields &fields, const QDateTime &utc_now)
{
    const QString date = fields.date.trimmed();
    const QString time = normal_time(fields.time);
    if (date.isEmpty() || time.size() != 5)
        return {};
    const int duration = std::max(fields.duration, MIN_DURATION_MINUTES);
    // Counted in UTC only so that the end carries over midnight without a zone's gaps; both
    // ends are written as floating local times.
    const QDate day = QDate::fromString(date, Qt::ISODate);
    const QTime at = QTime::fromString(time, QStringLiteral("HH:mm"));
    const QDateTime start(day, at, QTimeZone::utc());
    // The start must also lie after midnight of 1 January 1970, counted as if the time were UTC.
    if (!day.isValid() || !at.isValid() || !start.isValid() || start.toSecsSinceEpoch() <= 0)
        return {};
    const QString date_digits = QString(date).remove(QLatin1Char('-'));
    const QString time_digits = QString(time).remove(QLatin1Char(':'));
    // DTSTART is made from the input strings, not from the parsed values. This stops a date that
    // Qt's parser accepts with other separators or with text after it.
    if (date_digits.size() != 8 || time_digits.size() != 4)
        return {};
    const QString start_text = date_digits + QLatin1Char('T') + time_digits + QStringLiteral("00");
    // For 2024-05-31 at 23:30 and 90 minutes this gives 20240601T010000.
    const QString end_text = start.addSecs(qint64(duration) * 60).toString(QStringLiteral("yyyyMMddTHHmmss"));
    // A lesson running past the year 9999 has no end the format can hold.
    if (end_text.size() != 15)
        return {};
    // Without an id, the lesson's start serves as one: 2024-05-31 at 18:30 begins with
    // 20240531-1830. Exporting the same start again yields the same UID, by which calendar
    // programs recognise an event they already have.
    const QString uid = fields.uid.trimmed().isEmpty()
        ? digits_of(date) + QLatin1Char('-') + time_digits + QStringLiteral("@zorvel")
        : fields.uid.trimmed();
    const QDateTime stamp_at = utc_now.toUTC();
    // DTSTAMP is a required property, so an unusable clock value is replaced by a fixed valid
    // stamp instead of failing the export.
    const QString stamp = stamp_at.isValid() && stamp_at.date().year() >= 1970 && stamp_at.date().year() <= 9999
        ? stamp_at.toString(QStringLiteral("yyyyMMddTHHmmss")) + QLatin1Char('Z')
        : QStringLiteral("19700101T000000Z");
    const QString title = fields.title.trimmed().isEmpty() ? DEFAULT_TITLE : fields.title.trimmed();
    const QString description = fields.description.trimmed();
    const QString place = fields.place.trimmed();

    // Id and free text go through escape_text; the time stamps need none, as they were checked or
    // formatted above.
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),
                      QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:") + PRODID,
                      QStringLiteral("CALSCALE:GREGORIAN"),
                      QStringLiteral("METHOD:PUBLISH"),
                      QStringLiteral("BEGIN:VEVENT"),
                      QStringLiteral("UID:") + escape_text(uid),
                      QStringLiteral("DTSTAMP:") + stamp,
                      QStringLiteral("DTSTART:") + start_text,
                      QStringLiteral("DTEND:") + end_text,
                      QStringLiteral("SUMMARY:") + escape_text(title)};
    if (!description.isEmpty())
        lines << QStringLiteral("DESCRIPTION:") + escape_text(description);
    if (!place.isEmpty())
        lines << QStringLiteral("LOCATION:") + escape_text(place);
    // The alarm carries its own DESCRIPTION, which a DISPLAY alarm requires, so the title is used
    // even if the lesson has no description. The minus in the trigger places the reminder before
    // the start.
    lines << QStringLiteral("STATUS:CONFIRMED") << QStringLiteral("SEQUENCE:0") << QStringLiteral("BEGIN:VALARM")
          << QStringLiteral("ACTION:DISPLAY") << QStringLiteral("TRIGGER:-PT%1M").arg(REMINDER_MINUTES)
          << QStringLiteral("DESCRIPTION:") + escape_text(title) << QStringLiteral("END:VALARM")
          << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");
    QByteArray out;
    // Folding comes after escaping because escaping lengthens a line. fold_line adds the line
    // ends, so the pieces are simply joined.
    for (const QString &line : lines)
        out += fold_line(line);
    return QString::fromUtf8(out);
}

// Reduces the id to ASCII letters, digits, "-" and "_", so no path separator reaches the name.
// "a.b@c/d" becomes lesson_a_b_cd.ics: dot and at sign turn into underscores, the slash is
// dropped. An id with nothing left, for example one all in Cyrillic, gives lesson_lesson.ics.
QString file_name(const LessonFields &fields)
{
    QString source = fields.uid.trimmed();
    if (source.isEmpty())
        source = digits_of(fields.date) + QLatin1Char('_') + digits_of(normal_time(fields.time));
    QString safe;
    for (const QChar c : source) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            safe.append(c);
        else if (u == '.' || u == '@')
            safe.append(QLatin1Char('_'));
    }
    if (safe.isEmpty())
        safe = QStringLiteral("lesson");
    return QStringLiteral("lesson_") + safe + QStringLiteral(".ics");
}

// The file in the data folder decides success; the copy to downloads is an extra made on Android
// only. The event is built before the folder is looked at, so bad fields are reported ahead of
// storage problems.
SaveResult save(const LessonFields &fields, const ExportTarget &target, bool copy_to_downloads)
{
    if (!target.complete())
        return failed(WRITE_FAILED);
    const QString content = build_event(fields, target.clock->utc_now());
    if (content.isEmpty())
        return failed(BUILD_FAILED);
    const QString folder = target.data->folder_path(ICS_DIR);
    if (!QFileInfo(folder).isDir())
        return failed(DIR_FAILED);
    const QString name = file_name(fields);
    const QString path = QDir(folder).filePath(name);
    const QByteArray bytes = content.toUtf8();
    if (!write_file(path, bytes))
        return failed(WRITE_FAILED);

    SaveResult result;
    result.ok = true;
    result.path = path;
    result.absolute = QFileInfo(path).absoluteFilePath();
    result.content = content;
    if (copy_to_downloads && target.system->is_android()) {
        QString downloads = target.system->downloads_dir();
        // Drops trailing slashes before the name is appended, but keeps a path that is nothing but
        // "/".
        while (downloads.size() > 1 && downloads.endsWith(QLatin1Char('/')))
            downloads.chop(1);
        // A copy that cannot be made is not reported: the saved file stands.
        if (!downloads.isEmpty() && write_file(downloads + QLatin1Char('/') + name, bytes)) {
            result.downloads = downloads + QLatin1Char('/') + name;
            // From here absolute names the copy, which is the path open_saved shows to the user,
            // while path still names the file in the data folder.
            result.absolute = result.downloads;
        }
    }
    return result;
}

// A false ok does not mean the file is missing: on Android nothing is opened and the message tells
// where the file lies, just as it does when the system refuses the URL.
OpenResult open_saved(const SaveResult &saved, SystemServices &system)
{
    if (!saved.ok)
        return {false, saved.message.isEmpty() ? QStringLiteral("Файл не сохранён") : saved.message};
    if (saved.absolute.isEmpty())
        return {false, QStringLiteral("Файл календаря сохранён, но путь неизвестен")};
    const QString where = QStringLiteral("Календарь сохранён: %1").arg(saved.absolute);
    if (system.is_android())
        return {false, where};
    if (!system.open_url(QUrl::fromLocalFile(saved.absolute)))
        return {false, where};
    return {true, QStringLiteral("Открываем календарь…")};
}

// In the result, ok speaks for saving and opened for opening, so a saved file that could not be
// opened still returns ok. The message is then the one from open_saved; a failed save keeps its
// own.
SaveResult export_lesson(const LessonFields &fields, const ExportTarget &target, SystemServices &system)
{
    SaveResult result = save(fields, target, true);
    if (!result.ok)
        return result;
    const OpenResult opened = open_saved(result, system);
    result.opened = opened.ok;
    result.message = opened.message;
    return result;
}

} // namespace IcsExport
