/*
 * Turns slot records into a plain-text schedule grouped by date and writes it to a text file.
 * build_text drops records that are no lessons or have no readable date and time, normalizes the
 * rest so that they sort as text, and closes with the total. save takes that text, names the file
 * after the clock's local date and tries the Downloads folder on Android before the data folder.
 * The two steps share no state: everything passes through arguments and the returned SaveResult.
 */
#include "schedule/schedule_export.h"

#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/ini_store.h"
#include "platform/system_services.h"
#include "schedule/slot_records.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace ScheduleExport {

const QStringList ACTIVE_STATUSES{QStringLiteral("booked"), QStringLiteral("cancel_requested"),
                                  QStringLiteral("completed")};
const QStringList WEEKDAYS{QStringLiteral("воскресенье"), QStringLiteral("понедельник"), QStringLiteral("вторник"),
                           QStringLiteral("среда"),       QStringLiteral("четверг"),     QStringLiteral("пятница"),
                           QStringLiteral("суббота")};
const QString DEFAULT_PREFIX = QStringLiteral("raspisanie");
const QStringList TEACHER_LIKE_ROLES{QStringLiteral("teacher"), QStringLiteral("admin"), QStringLiteral("staff"),
                                     QStringLiteral("manager")};
const QString SAVE_FAILED_MESSAGE = QStringLiteral("Не удалось сохранить файл расписания");

namespace {

using SlotRecords::trimmed_field;

const QString THEORY = QStringLiteral("Теория");

// The pattern comes first because toInt alone would also take text with spaces around the number.
// A sign is allowed, so "+5" gives 5, and digits too large for an int give false.
bool whole_number(const QString &text, int &out)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

QString nested_name(const QJsonObject &record, const QString &key)
{
    // toObject turns a missing or non-object value into an empty object, so the lookup needs no
    // test of its own.
    return trimmed_field(record.value(key).toObject(), QStringLiteral("fullName"));
}

QString first_of(const QStringList &names)
{
    for (const QString &name : names) {
        if (!name.isEmpty())
            return name;
    }
    return {};
}

QString student_of(const QJsonObject &record)
{
    return first_of(
        {trimmed_field(record, QStringLiteral("studentName")), nested_name(record, QStringLiteral("student"))});
}

// A title such as "Инструктор: X" yields "X", but it is only the last resort: the two name fields
// and the nested teacher record go before it.
QString teacher_of(const QJsonObject &record)
{
    QString from_title;
    const QString title = trimmed_field(record, QStringLiteral("title"));
    for (const QString &prefix : {QStringLiteral("Занятие с "), QStringLiteral("Инструктор: ")}) {
        if (title.startsWith(prefix)) {
            from_title = title.mid(prefix.size()).trimmed();
            break;
        }
    }
    return first_of({trimmed_field(record, QStringLiteral("teacherName")),
                     trimmed_field(record, QStringLiteral("instructorName")),
                     nested_name(record, QStringLiteral("teacher")), from_title});
}

bool is_theory(const QJsonObject &record)
{
    // A true flag settles it; otherwise the texts are searched. "теори" is a stem, so after
    // lower-casing it is found in "Теория" as well as "теории". The Latin mark is looked for in
    // kind and type, not in place or title.
    if (SlotRecords::flag(record, QStringLiteral("theory")))
        return true;
    const auto holds = [&record](const QString &key, const QStringList &marks) {
        const QString text = SlotRecords::field(record, key).toLower();
        return std::any_of(marks.begin(), marks.end(), [&text](const QString &mark) { return text.contains(mark); });
    };
    const QStringList kind_marks{QStringLiteral("theory"), QStringLiteral("теори")};
    const QStringList text_marks{QStringLiteral("теори")};
    return holds(QStringLiteral("kind"), kind_marks) || holds(QStringLiteral("type"), kind_marks) ||
        holds(QStringLiteral("place"), text_marks) || holds(QStringLiteral("title"), text_marks);
}

// The two views rank theory differently. A teacher sees the student's name even for a theory
// lesson and "Теория" only when there is no name; a student sees "Теория" before any teacher's
// name.
QString label_of(const QJsonObject &record, bool teacher_view)
{
    if (teacher_view) {
        const QString student = student_of(record);
        if (!student.isEmpty())
            return student;
        return is_theory(record) ? THEORY : QStringLiteral("Ученик не указан");
    }
    if (is_theory(record))
        return THEORY;
    const QString teacher = teacher_of(record);
    return teacher.isEmpty() ? QStringLiteral("Инструктор не указан") : QStringLiteral("Инструктор: ") + teacher;
}

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so % 7 moves Sunday to 0, its place in
// WEEKDAYS, and leaves the other days as they are.
QString header_of(const QString &iso_date)
{
    const QDate date = QDate::fromString(iso_date, Qt::ISODate);
    // A date that passed the range checks but is no calendar day (30 February) keeps an
    // empty weekday rather than a wrong one.
    const QString weekday = date.isValid() ? WEEKDAYS.at(date.dayOfWeek() % 7) : QString();
    // The numbers come from the text and not from the QDate, so 2024-02-30 still prints as
    // 30.02.2024.
    const QStringList parts = iso_date.split(QLatin1Char('-'));
    return QStringLiteral("=== %1.%2.%3, %4 ===").arg(parts.value(2), parts.value(1), parts.value(0), weekday);
}

// A write that takes fewer bytes than given counts as failed, and save then falls back or gives
// up.
bool write_file(const QString &path, const QByteArray &bytes)
{
    // Atomic, so a failed write leaves no partly written file behind.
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

bool is_lesson_status(const QString &status)
{
    return ACTIVE_STATUSES.contains(status.trimmed().toLower());
}

QString normalize_date(const QString &text)
{
    // Ten characters hold a full date, so "2024-03-05T10:00" loses its time part here.
    const QString cut = text.trimmed().left(10);
    QStringList parts;
    int year_at = 0;
    int day_at = 2;
    // The separator decides the order of the parts: "5.3.2024" is read day first and becomes
    // "2024-03-05". Text with neither separator leaves parts empty and returns an empty string.
    if (cut.indexOf(QLatin1Char('.')) > 0) {
        parts = cut.split(QLatin1Char('.'));
        year_at = 2;
        day_at = 0;
    } else if (cut.indexOf(QLatin1Char('-')) > 0) {
        parts = cut.split(QLatin1Char('-'));
    }
    if (parts.size() < 3)
        return {};
    int year = 0;
    int month = 0;
    int day = 0;
    if (!whole_number(parts[year_at], year) || !whole_number(parts[1], month) || !whole_number(parts[day_at], day))
        return {};
    // The day is checked against 31 whatever the month, so 30 February passes here and header_of
    // has to cope with it.
    if (year < 1970 || year > 2999 || month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// "10:30:00" gives "10:30", while "9:30" is too short and gives an empty string. The fixed width
// matters to build_text, which sorts times as text: "9:30" would come after "10:00".
QString normalize_time(const QString &text)
{
    const QString cut = text.trimmed().left(5);
    if (cut.size() != 5 || cut.at(2) != QLatin1Char(':'))
        return {};
    int hours = 0;
    int minutes = 0;
    if (!whole_number(cut.left(2), hours) || !whole_number(cut.mid(3), minutes))
        return {};
    return cut;
}

// A mode of "admin" names no view, so the role decides; with the role "admin" that gives the
// teacher view. An unknown role gets the student view.
QString view_for(const QString &role, const QString &mode)
{
    const QString chosen = mode.trimmed().toLower();
    if (chosen == MODE_TEACHER || chosen == MODE_STUDENT)
        return chosen;
    return TEACHER_LIKE_ROLES.contains(role.trimmed().toLower()) ? MODE_TEACHER : MODE_STUDENT;
}

QString build_text(const QJsonArray &slot_list, const QString &role, const QString &mode)
{
    const bool teacher_view = view_for(role, mode) == MODE_TEACHER;
    // Ordered by date; each day's lessons as (time, label) pairs.
    QMap<QString, QList<std::pair<QString, QString>>> days;
    QSet<QString> seen;
    for (const QJsonValue &value : slot_list) {
        if (!value.isObject())
            continue;
        const QJsonObject record = value.toObject();
        if (!is_lesson_status(SlotRecords::field(record, QStringLiteral("status"))))
            continue;
        const QString date = normalize_date(SlotRecords::field(record, QStringLiteral("date")));
        const QString time = normalize_time(SlotRecords::field(record, QStringLiteral("time")));
        if (date.isEmpty() || time.isEmpty())
            continue;
        const QString label = label_of(record, teacher_view);
        // Records with the same date, time and label are written and counted once; two students at
        // the same time have different labels in the teacher view, so both stay. The null
        // characters keep the three parts from running into each other.
        const QString key = date + QChar(0) + time + QChar(0) + label;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        days[date].append({time, label});
    }
    QStringList lines;
    int total = 0;
    for (auto day = days.begin(); day != days.end(); ++day) {
        if (!lines.isEmpty())
            lines << QString();
        lines << header_of(day.key());
        // Pairs compare by time first and by label on a tie. The days need no sorting, as QMap
        // walks its keys in order and YYYY-MM-DD orders as text the way dates do.
        std::sort(day->begin(), day->end());
        for (const auto &[time, label] : *day)
            lines << time + QStringLiteral(": ") + label;
        total += int(day->size());
    }
    // Sets the total apart by a blank line. Without any lesson the total is the whole text, "Всего
    // занятий: 0".
    if (!lines.isEmpty())
        lines << QString();
    lines << QStringLiteral("Всего занятий: %1").arg(total);
    return lines.join(QLatin1Char('\n'));
}

// " My Plan! " becomes "myplan". Dots and slashes drop out too, so a prefix can add neither a
// folder nor an extension to the name, and a wholly Cyrillic prefix falls back to the default.
QString safe_prefix(const QString &prefix)
{
    QString out;
    for (const QChar c : prefix.trimmed().toLower()) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            out.append(c);
    }
    return out.isEmpty() ? DEFAULT_PREFIX : out;
}

// 5 March 2024 gives "raspisanie_05.03.2024.txt", so a second export on the same day with the same
// prefix has the same name and takes the first one's place.
QString file_name(const QString &prefix, const QDate &today)
{
    return safe_prefix(prefix) + QLatin1Char('_') + today.toString(QStringLiteral("dd.MM.yyyy")) +
        QStringLiteral(".txt");
}

SaveResult save(const QString &text, const ExportTarget &target, const QString &prefix)
{
    QString content = text.trimmed().isEmpty() ? QStringLiteral("Всего занятий: 0") : text;
    if (!content.endsWith(QLatin1Char('\n')))
        content.append(QLatin1Char('\n'));
    if (!target.complete())
        return failed(SAVE_FAILED_MESSAGE);
    const QByteArray bytes = content.toUtf8();
    const QString name = file_name(prefix, target.clock->local_now().date());

    SaveResult result;
    result.file_name = name;
    result.content = content;
    // Stays empty on other platforms, which skips the Downloads attempt.
    const QString downloads = target.system->is_android() ? target.system->downloads_dir() : QString();
    if (!downloads.isEmpty()) {
        QString folder = downloads;
        // Trailing slashes go so that the joined path has just one; the size test keeps a lone "/"
        // from becoming empty.
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        const QString path = folder + QLatin1Char('/') + name;
        // The result is filled only after the write succeeded, so a failed attempt leaves no
        // Downloads path or flag behind for the data folder's result below.
        if (write_file(path, bytes)) {
            result.ok = true;
            result.path = path;
            result.absolute = path;
            result.downloads = true;
            return result;
        }
    }
    const QString path = target.data->file_path(name);
    if (!write_file(path, bytes))
        return failed(SAVE_FAILED_MESSAGE);
    result.ok = true;
    result.path = path;
    // A path in the data folder may be relative, so it is made absolute and cleaned of "." and
    // ".." for showing to the user.
    result.absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return result;
}

} // namespace ScheduleExport
