/*
 * Turns raw lesson records into the filtered, ordered and worded rows of a read-only plan. A reply
 * first goes through lessons_of, which finds the array. visible_lessons then keeps what is_shown
 * accepts and sorts it, and date_header, row_text, row_caption and status_look word the result.
 * Dates stay year-month-day text throughout and are compared as text, so day_text must pad its
 * output the same way as the records. The functions hold no state: the viewer and the date limits
 * are passed in on each call.
 */
#include "maintenance/maintenance_schedule_rules.h"

#include "schedule/slot_records.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace MaintenanceScheduleRules {

const QString SLOTS_PATH = QStringLiteral("/slots");
// is_shown drops a lesson with a status outside this list, so status_look has wording for exactly
// these three.
const QStringList OCCUPIED_STATUSES = {QStringLiteral("booked"), QStringLiteral("cancel_requested"),
                                       QStringLiteral("completed")};
const QString STUDENT_ROLE = QStringLiteral("student");
// Genitive forms, because the month follows a day number in date_header; January is at index 0, so
// month 6 reads index 5.
const QStringList MONTHS_GEN = {QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
                                QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
                                QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
                                QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};
const QStringList WEEKDAYS = {QStringLiteral("воскресенье"), QStringLiteral("понедельник"), QStringLiteral("вторник"),
                              QStringLiteral("среда"),       QStringLiteral("четверг"),     QStringLiteral("пятница"),
                              QStringLiteral("суббота")};

namespace {

const QString kTheory = QStringLiteral("theory");
const QString kInstructor = QStringLiteral("instructor");

QString trimmed(const QJsonObject &record, const char *key)
{
    return SlotRecords::trimmed_field(record, QString::fromLatin1(key));
}

// Date and time joined for a plain text comparison, as in "2026-01-06|09:30". Text order matches
// time order only while both parts are zero-padded. A lesson without a time gives "2026-01-06|"
// and so comes first on its day.
QString sort_key(const QJsonObject &lesson)
{
    return trimmed(lesson, "date") + QLatin1Char('|') + trimmed(lesson, "time");
}

} // namespace

QString day_text(const QDate &today, int days)
{
    // 24-hour steps from noon leave twelve hours of slack on both sides: an hour's clock change
    // lands on 11:00 or 13:00 of the same date. From 31 January, days = 1 gives noon on 1
    // February, hence "02-01" at the end.
    const QDateTime noon(today, QTime(12, 0));
    const QDate day = noon.addSecs(qint64(days) * 86400).date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QJsonArray lessons_of(const QJsonValue &data)
{
    if (data.isArray())
        return data.toArray();
    if (!data.isObject())
        return {};
    const QJsonObject record = data.toObject();
    // The first key that holds an array wins, even when that array is empty; a key with any other
    // value is passed over.
    for (const char *key : {"slots", "items", "list"}) {
        const QJsonValue list = record.value(QLatin1String(key));
        if (list.isArray())
            return list.toArray();
    }
    // Only an array directly under this key counts; an object there is not searched further.
    const QJsonValue inner = record.value(QLatin1String("data"));
    return inner.isArray() ? inner.toArray() : QJsonArray();
}

bool is_shown(const QJsonValue &lesson, const QString &from, const QString &to, const Viewer &viewer)
{
    if (!lesson.isObject())
        return false;
    const QJsonObject record = lesson.toObject();
    if (!OCCUPIED_STATUSES.contains(trimmed(record, "status")))
        return false;
    const QString date = trimmed(record, "date");
    // Padded year-month-day texts sort like the dates themselves, so string comparison is enough.
    // A lesson without a date is dropped.
    if (date.isEmpty() || date < from || date > to)
        return false;
    // The user id must be non-empty, or a student without one would match each lesson whose
    // studentId is blank.
    if (viewer.is_student())
        return !viewer.user_id.isEmpty() && trimmed(record, "studentId") == viewer.user_id;
    return true;
}

QList<QJsonObject> visible_lessons(const QJsonArray &held, const QString &from, const QString &to, const Viewer &viewer)
{
    QList<QJsonObject> shown;
    for (const QJsonValue &lesson : held) {
        if (is_shown(lesson, from, to, viewer))
            shown.append(lesson.toObject());
    }
    // The sort is stable, so lessons with the same date and time keep the order they had in the
    // reply.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const QJsonObject &a, const QJsonObject &b) { return sort_key(a) < sort_key(b); });
    return shown;
}

QString date_header(const QString &date, const QString &today, const QString &tomorrow)
{
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    // Keeps month() - 1 within 0..11 for the lookup below. For 2026-01-06 the month index is 0 and
    // dayOfWeek() is 2, which picks "вторник"; a Sunday gives 7 % 7 = 0, the first weekday.
    if (!day.isValid() || day.day() <= 0 || day.month() < 1 || day.month() > 12)
        return date;
    // Qt counts Monday as 1 and Sunday as 7.
    const QString label = QString::number(day.day()) + QLatin1Char(' ') + MONTHS_GEN.at(day.month() - 1) +
        QStringLiteral(", ") + WEEKDAYS.at(day.dayOfWeek() % 7);
    // Compared as text, so today and tomorrow must have the form day_text produces.
    if (date == today)
        return QStringLiteral("Сегодня · %1").arg(label);
    if (date == tomorrow)
        return QStringLiteral("Завтра · %1").arg(label);
    return label;
}

QString row_text(const QJsonObject &lesson, const Viewer &viewer)
{
    // The time is shown as the record spells it, with a dashed placeholder when blank: "09:30:
    // Инструктор" or "--:--: Ученик".
    QString time = trimmed(lesson, "time");
    if (time.isEmpty())
        time = QStringLiteral("--:--");
    QString person;
    if (viewer.is_student()) {
        person = trimmed(lesson, "teacherName");
        if (person.isEmpty())
            person = trimmed(lesson, "teacherKind") == kTheory ? QStringLiteral("Преподаватель теории")
                                                               : QStringLiteral("Инструктор");
    } else {
        person = trimmed(lesson, "studentName");
        if (person.isEmpty())
            person = QStringLiteral("Ученик");
    }
    return time + QStringLiteral(": ") + person;
}

QString row_caption(const QJsonObject &lesson, const Viewer &viewer)
{
    if (!viewer.is_student())
        return {};
    const QString kind = trimmed(lesson, "teacherKind");
    if (kind == kTheory)
        return QStringLiteral("теория");
    if (kind == kInstructor)
        return QStringLiteral("инструктор");
    // A missing or unknown kind gets the neutral word for a lesson, whereas row_text falls back to
    // the instructor's title for it.
    return QStringLiteral("занятие");
}

StatusLook status_look(const QString &status)
{
    const QString key = status.trimmed();
    if (key == QLatin1String("booked"))
        return {QStringLiteral("записан"), Tone::Success};
    if (key == QLatin1String("cancel_requested"))
        return {QStringLiteral("ждёт подтверждения"), Tone::Warning};
    if (key == QLatin1String("completed"))
        return {QStringLiteral("завершено"), Tone::Muted};
    // An unknown status is shown as it came, with its outer spaces, since only the comparison key
    // is trimmed.
    return {status, Tone::Muted};
}

} // namespace MaintenanceScheduleRules
