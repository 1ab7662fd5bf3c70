/*
 * Turns loosely typed JSON about slots, students and statistics into the ids, texts, numbers and
 * dates a schedule panel shows. The functions keep no state between calls; the statics are fixed
 * tables and patterns, and the current time comes in as a Clock or a QDateTime. Fields are read
 * through SlotRecords, and bad or absent values mostly end in a default name, a zero, an empty
 * text or the input unchanged. Numbers pass through whole_part, strictly in to_int and leniently
 * in stat_int. Day texts build on date_parts, which date_short and date_header share, while full
 * timestamps go through format_iso_short.
 */
#include "schedule/panel_rules.h"

#include "platform/clock.h"
#include "schedule/slot_records.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace PanelRules {

// Genitive forms, as they follow a day number: "5 марта". January is at index 0, so a month is
// looked up as month - 1.
const QStringList MONTHS_GEN{QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
                             QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
                             QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
                             QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};
// Starts with Sunday to match the weekday of date_parts, where Sunday is 0 and Saturday 6.
const QStringList WEEKDAYS{QStringLiteral("воскресенье"), QStringLiteral("понедельник"), QStringLiteral("вторник"),
                           QStringLiteral("среда"),       QStringLiteral("четверг"),     QStringLiteral("пятница"),
                           QStringLiteral("суббота")};
const QString STATS_TITLE = QStringLiteral("Статистика");
const QString STATS_TITLE_STUDENT = QStringLiteral("Статистика ученика");

namespace {

using SlotRecords::trimmed_field;

const QString DEFAULT_STUDENT = QStringLiteral("Ученик");
const QString DEFAULT_TEACHER = QStringLiteral("Инструктор");

// A real number's whole part, when one exists in 64 bits.
std::optional<qint64> whole_part(double number)
{
    // The range is checked before the cast, because converting a double that does not fit into an
    // integer is undefined. The bounds are not symmetric: 2^63 itself is too large for qint64,
    // while -2^63 still fits. Truncation goes towards zero, so -2.7 gives -2.
    if (!std::isfinite(number) || number >= 0x1p63 || number < -0x1p63)
        return std::nullopt;
    return qint64(std::trunc(number));
}

QString own_full_name(const PanelView &view)
{
    return trimmed_field(view.user, QStringLiteral("fullName"));
}

} // namespace

// Only the student role gets a teacher id: the instructor's if there is one, otherwise the theory
// teacher's. For other roles it stays empty.
Identity resolve_identity(const QJsonObject &user, const QString &role)
{
    Identity identity;
    identity.self_id = trimmed_field(user, QStringLiteral("id"));
    if (role == MODE_STUDENT) {
        identity.teacher_id = trimmed_field(user, QStringLiteral("teacherInstructorId"));
        if (identity.teacher_id.isEmpty())
            identity.teacher_id = trimmed_field(user, QStringLiteral("teacherTheoryId"));
    }
    return identity;
}

// A student's slots depend on a teacher, so without a teacher id there is nothing to ask for.
// Other modes can load at once.
bool can_load_slots(const PanelView &view)
{
    if (view.mode == MODE_STUDENT)
        return !view.teacher_id.isEmpty();
    return true;
}

// May be empty, for instance in teacher mode before a student is selected.
QString stats_target_id(const PanelView &view)
{
    return view.mode == MODE_TEACHER ? view.selected_student_id : view.self_id;
}

QString stats_block_title(const PanelView &view)
{
    return view.embedded && view.mode == MODE_TEACHER ? STATS_TITLE_STUDENT : STATS_TITLE;
}

// In teacher mode the line names the selected student, and a list without a usable match still
// gives the default name. The "not found" text is kept for an empty list.
QString stats_subtitle(const PanelView &view)
{
    if (view.mode == MODE_TEACHER)
        return view.students.isEmpty() ? QStringLiteral("Ученики не найдены") : student_display_name(view);
    const QString name = own_full_name(view);
    return name.isEmpty() ? QStringLiteral("Посещаемость и занятия") : name;
}

// Tries the selected student's name, then the user's own name if the role is student, then the
// default. An empty selected id matches nobody, not even an entry without an id.
QString student_display_name(const PanelView &view)
{
    for (const QJsonValue &value : view.students) {
        const QJsonObject student = value.toObject();
        if (view.selected_student_id.isEmpty() ||
            SlotRecords::field(student, QStringLiteral("id")) != view.selected_student_id)
            continue;
        const QString name = trimmed_field(student, QStringLiteral("fullName"));
        if (!name.isEmpty())
            return name;
        // The first entry with the id decides: if it has no name, later entries are not searched
        // and the fallbacks below apply.
        break;
    }
    if (view.role == MODE_STUDENT) {
        const QString name = own_full_name(view);
        if (!name.isEmpty())
            return name;
    }
    return DEFAULT_STUDENT;
}

// The check for an empty self_id is needed because a slot with no student has an empty studentId
// too; without it, an unidentified student would appear to own each free slot.
bool is_my_slot(const PanelView &view, const QJsonObject &slot)
{
    return view.mode == MODE_STUDENT && !view.self_id.isEmpty() &&
        SlotRecords::field(slot, QStringLiteral("studentId")) == view.self_id;
}

QString slot_id(const QJsonObject &slot)
{
    return trimmed_field(slot, QStringLiteral("id"));
}

QString student_name(const QJsonObject &slot)
{
    const QString name = trimmed_field(slot, QStringLiteral("studentName"));
    return name.isEmpty() ? DEFAULT_STUDENT : name;
}

QString teacher_label(const QJsonObject &slot)
{
    const QString name = trimmed_field(slot, QStringLiteral("teacherName"));
    return name.isEmpty() ? DEFAULT_TEACHER : name;
}

// The choice of source is made before filtering: the cache is used only when the panel's array has
// no entries at all. Entries that are not objects or lack an id are dropped, and the order is
// kept.
QJsonArray available_students(const QJsonArray &panel_students, const QJsonArray &cached_students)
{
    const QJsonArray &source = panel_students.isEmpty() ? cached_students : panel_students;
    QJsonArray out;
    for (const QJsonValue &value : source) {
        if (value.isObject() && !trimmed_field(value.toObject(), QStringLiteral("id")).isEmpty())
            out.append(value);
    }
    return out;
}

// Unlike student_display_name, a nameless match does not end the search, so a later entry with the
// same id can still supply the name.
QString student_name_by_id(const QJsonArray &available, const QString &student_id)
{
    for (const QJsonValue &value : available) {
        const QJsonObject student = value.toObject();
        if (SlotRecords::field(student, QStringLiteral("id")) != student_id)
            continue;
        const QString name = trimmed_field(student, QStringLiteral("fullName"));
        if (!name.isEmpty())
            return name;
    }
    return DEFAULT_STUDENT;
}

// Returns either nothing or exactly two items, date first, so a caller needs to check only for
// emptiness before using both indexes.
QStringList slot_date_time(const QJsonObject &slot)
{
    const QString date = trimmed_field(slot, QStringLiteral("date"));
    const QString time = trimmed_field(slot, QStringLiteral("time"));
    if (date.isEmpty() || time.isEmpty())
        return {};
    return {date, time};
}

// Strict about text: " +5 " gives 5, but "4.0", "12abc" and a number beyond 64 bits give the
// fallback. A JSON number loses its fraction, so 4.9 gives 4. Null, booleans, arrays and objects
// give the fallback as well.
qint64 to_int(const QJsonValue &value, qint64 fallback)
{
    if (value.isDouble())
        return whole_part(value.toDouble()).value_or(fallback);
    if (value.isString()) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString().trimmed();
        if (!whole.match(text).hasMatch())
            return fallback;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

// 0 stands for no usable rating. The value is not limited to the five stars here; a caller that
// needs that range clamps it.
qint64 slot_rating(const QJsonObject &slot)
{
    return to_int(slot.value(QStringLiteral("rating")), 0);
}

// Day 5 of month 3 at 10:00 reads "5 марта, 10:00", and without a time just "5 марта". Without a
// date the time is ignored and startsAt is used in the form of format_iso_short, so the result is
// empty only if that is missing too.
QString slot_when(const QJsonObject &slot)
{
    const QString date = trimmed_field(slot, QStringLiteral("date"));
    QString time = trimmed_field(slot, QStringLiteral("time"));
    if (time.isEmpty()) {
        // Queued openings carry their time as the first of `times`.
        const QJsonArray times = slot.value(QStringLiteral("times")).toArray();
        if (!times.isEmpty())
            time = SlotRecords::text_of(times.first()).trimmed();
    }
    if (date.isEmpty())
        return format_iso_short(trimmed_field(slot, QStringLiteral("startsAt")));
    const QString day = date_short(date);
    return time.isEmpty() ? day : day + QStringLiteral(", ") + time;
}

// A slot without a date is never past. One without a time counts from midnight, so on its own day
// it is past from 00:01 on.
bool is_past(const QJsonObject &slot, const QDateTime &local_now)
{
    const QString date = trimmed_field(slot, QStringLiteral("date"));
    if (date.isEmpty())
        return false;
    QString time = trimmed_field(slot, QStringLiteral("time"));
    if (time.isEmpty())
        time = QStringLiteral("00:00");
    const QString now = local_now.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    // Compares text, which matches the order in time only because both sides have the fixed
    // zero-padded form year-month-dayThour:minute; "9:30" would sort after "10:00". The comparison
    // is strict, so a 09:30 slot is not yet past at 09:30 but is at 09:31. Both sides are local
    // time.
    return date + QLatin1Char('T') + time < now;
}

// Orders by date, then time, as zero-padded text. A slot without a time comes before the timed
// ones of its day, and one without a date before the dated ones. Equal keys give false both ways,
// as sorting requires.
bool compare_slots(const QJsonObject &a, const QJsonObject &b)
{
    const auto key = [](const QJsonObject &slot) {
        return trimmed_field(slot, QStringLiteral("date")) + QLatin1Char(' ') +
            trimmed_field(slot, QStringLiteral("time"));
    };
    return key(a) < key(b);
}

// More forgiving than to_int: text is cut at the first point and other characters are skipped, so
// "1 234" gives 1234 and "-12.9" gives -12. A JSON number that does not fit into 64 bits gives 0,
// as do other types and texts without digits.
qint64 stat_int(const QJsonObject &stats, const QString &key)
{
    const QJsonValue value = stats.value(key);
    if (value.isDouble())
        return whole_part(value.toDouble()).value_or(0);
    if (!value.isString())
        return 0;
    const QString text = value.toString();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString head = point < 0 ? text : text.left(point);
    QString digits;
    bool negative = false;
    for (const QChar c : head) {
        // isDigit also accepts digits of other scripts, so the second test limits the text to
        // ASCII 0 to 9. A minus counts only before the first digit.
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
        else if (c == QLatin1Char('-') && digits.isEmpty())
            negative = true;
    }
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // Digits past the 64-bit range stand for the largest figure rather than a wrapped one.
    const qint64 magnitude = ok ? number : std::numeric_limits<qint64>::max();
    // Negating cannot overflow, since the magnitude is at most the largest qint64 and its negative
    // still fits.
    return negative ? -magnitude : magnitude;
}

qint64 cancels_total(const QJsonObject &stats)
{
    const qint64 student = stat_int(stats, QStringLiteral("cancelledByStudent"));
    const qint64 teacher = stat_int(stats, QStringLiteral("cancelledByTeacher"));
    // Two figures at the edge of the range add up to the edge, not to a wrapped number.
    qint64 total = 0;
    // A sum can overflow only when both figures have the same sign, so the sign of one tells which
    // edge was passed.
    if (__builtin_add_overflow(student, teacher, &total))
        return student > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return total;
}

// The result is between 0 and 100. Fractions are scaled and percentages kept: 0.85 gives 85, and
// so does 85. For text, the decimal point marks a fraction, so "1.0" gives 100 but "1" gives 1,
// while "5.0" stays 5 because it is above 1.
double attendance_percent(const QJsonObject &stats)
{
    const QJsonValue value = stats.value(QStringLiteral("attendanceRate"));
    double percent = 0;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A whole number is a percentage. Qt's JSON reader keeps 1.0 as the integer 1, so a
        // server's 1.0 cannot be told from 1: both count as the whole number 1 (one per cent),
        // never as the fraction 1.0. Only the text "1.0" reads as all lessons attended.
        if (std::isfinite(number) && std::trunc(number) != number && number <= 1.0)
            percent = number * 100.0;
        else
            percent = number;
    } else if (value.isString()) {
        // Takes only the number at the start and ignores what follows, so "85%" reads as 85. Text
        // that does not start with a number counts as 0.
        static const QRegularExpression leading(
            QStringLiteral("^\\s*[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?"));
        const QString text = value.toString();
        const QRegularExpressionMatch match = leading.match(text);
        const double number = match.hasMatch() ? match.captured().trimmed().toDouble() : 0.0;
        percent = text.contains(QLatin1Char('.')) && number <= 1.0 ? number * 100.0 : number;
    }
    // Handled before the clamp, because NaN fails each comparison and would pass through it.
    // Positive infinity, as from a text with a huge exponent, becomes 100; NaN and negative
    // infinity become 0.
    if (!std::isfinite(percent))
        return percent > 0 ? 100.0 : 0.0;
    return std::clamp(percent, 0.0, 100.0);
}

// nextLessonAt wins over upcoming, which may be a slot object, a timestamp text or a count. A
// count is cut to a whole number, and zero or less gives the "none" sentence. An empty result
// means there is nothing to show, unlike that sentence.
QString upcoming_text(const QJsonObject &stats)
{
    const QString next = trimmed_field(stats, QStringLiteral("nextLessonAt"));
    if (!next.isEmpty())
        return QStringLiteral("Ближайшее занятие: %1").arg(format_iso_short(next));
    const QJsonValue upcoming = stats.value(QStringLiteral("upcoming"));
    if (upcoming.isObject()) {
        const QString when = slot_when(upcoming.toObject());
        return when.isEmpty() ? QString() : QStringLiteral("Ближайшее занятие: %1").arg(when);
    }
    if (upcoming.isString()) {
        const QString when = format_iso_short(upcoming.toString());
        return when.isEmpty() ? QString() : QStringLiteral("Ближайшее занятие: %1").arg(when);
    }
    if (upcoming.isDouble()) {
        const qint64 count = whole_part(upcoming.toDouble()).value_or(0);
        return count > 0 ? QStringLiteral("Ближайших занятий: %1").arg(count) : QStringLiteral("Ближайших занятий нет");
    }
    return {};
}

// Day 5 of month 3 at 10:30:00 becomes "05.03 10:30". The clock time is shown as written: a
// fraction or zone offset after the seconds is accepted but not converted. Text in another form,
// including a time without seconds, comes back trimmed but otherwise unchanged.
QString format_iso_short(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression iso(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2}):([0-9]{2}).*)?$"));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return text;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Group 4 is missing for a bare date, which is then shown with 00:00.
    const bool has_time = match.hasCaptured(4);
    const QTime time =
        has_time ? QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()) : QTime(0, 0);
    // The pattern checks only the number of digits, so month 13 or hour 25 gets this far; such
    // text is returned instead of an empty date.
    if (!date.isValid() || !time.isValid())
        return text;
    return date.toString(QStringLiteral("dd.MM")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
}

QJsonArray extract_slots(const QJsonValue &data)
{
    return SlotRecords::slots_of(data);
}

QJsonObject extract_stats(const QJsonValue &data)
{
    return SlotRecords::stats_of(data);
}

// Offset 0 is today and 1 tomorrow by the clock's local date. The ISO form is what date_header
// compares against.
QString date_string(const Clock &clock, int offset_days)
{
    // From noon, so that a clock change around midnight cannot move the result by a day.
    const QDateTime noon(clock.local_now().date(), QTime(12, 0));
    return noon.addDays(offset_days).date().toString(Qt::ISODate);
}

Dates refresh_dates(const Clock &clock)
{
    return {date_string(clock, 0), date_string(clock, 1)};
}

// Needs exactly three whole numbers separated by hyphens; a timestamp fails because its last part
// is not a number. The year, month and day returned are those written, even when they lie outside
// the calendar.
std::optional<DateParts> date_parts(const QString &date)
{
    const QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    DateParts out{numbers[0], numbers[1], numbers[2], 0};
    // Counted from the first of the year so that an out-of-range month or day rolls over
    // instead of having no weekday at all.
    const QDate first(out.year, 1, 1);
    if (!first.isValid())
        return std::nullopt;
    // Month 13, day 1 lands on the first of January of the next year, and day 30 of February in a
    // common year on the second of March. Only the weekday is taken from the rolled-over day.
    const QDate day = first.addMonths(out.month - 1).addDays(out.day - 1);
    if (!day.isValid())
        return std::nullopt;
    // Qt counts Monday as 1 and Sunday as 7; the remainder moves Sunday to 0 and leaves the rest
    // as they are.
    out.weekday = day.dayOfWeek() % 7;
    return out;
}

QString date_short(const QString &date)
{
    const std::optional<DateParts> parts = date_parts(date);
    if (!parts)
        return date;
    // date_parts lets months outside 1 to 12 through, and at() must not be called with an index
    // beyond the list, so such a month gets no name.
    const QString month = parts->month >= 1 && parts->month <= 12 ? MONTHS_GEN.at(parts->month - 1) : QString();
    return QStringLiteral("%1 %2").arg(parts->day).arg(month);
}

// Today and tomorrow are recognised by comparing text, so date must have the same zero-padded form
// as the values from refresh_dates. Other days get the weekday after the date, as in "5 марта,
// вторник". A date that cannot be split into parts is returned as it came.
QString date_header(const QString &date, const Dates &dates)
{
    const std::optional<DateParts> parts = date_parts(date);
    if (!parts)
        return date;
    if (date == dates.today)
        return QStringLiteral("Сегодня, %1").arg(date_short(date));
    if (date == dates.tomorrow)
        return QStringLiteral("Завтра, %1").arg(date_short(date));
    return date_short(date) + QStringLiteral(", ") + WEEKDAYS.at(parts->weekday);
}

// The limit includes the ellipsis: "абвгдеж" with a limit of 5 becomes "абвг…". Length is counted
// in QChar units after trimming, so outer spaces never cause a cut.
QString shorten(const QString &text, int limit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= limit)
        return trimmed;
    // left() with a negative length would return the whole text, hence the lower bound of 0; a
    // longer text with a limit of 0 or less becomes just the ellipsis.
    return trimmed.left(std::max(0, limit - 1)) + QStringLiteral("…");
}

// A status of 0 or from 500 up is enough by itself. For the rest the error code decides, in upper
// or lower case, so a 4xx answer with the code "timeout" counts too.
bool is_network_error(const ApiOutcome &outcome)
{
    if (outcome.status == 0 || outcome.status >= 500)
        return true;
    static const QStringList network{QStringLiteral("TIMEOUT"), QStringLiteral("NETWORK_ERROR"),
                                     QStringLiteral("NETWORK"), QStringLiteral("CONNECTION_ERROR"),
                                     QStringLiteral("SERVER_ERROR")};
    return network.contains(outcome.error.code.toUpper());
}

// Looks up the error code, not the HTTP status, and the first entry that lists it decides. For
// CONFLICT the stated message is preferred, and the table's text is used when there is none; the
// other entries ignore the message. A code outside the table shows the message, or a general
// sentence if that is empty.
QString error_text(const ApiOutcome &outcome)
{
    struct Entry {
        QStringList codes;
        QString text;
        bool message_first;
    };
    static const QList<Entry> table{
        {{QStringLiteral("NETWORK_ERROR"), QStringLiteral("NETWORK"), QStringLiteral("TIMEOUT"),
          QStringLiteral("CONNECTION_ERROR")},
         QStringLiteral("Сервер недоступен, проверьте соединение"),
         false},
        {{QStringLiteral("UNAUTHORIZED"), QStringLiteral("TOKEN_EXPIRED")},
         QStringLiteral("Сессия истекла — войдите снова"),
         false},
        {{QStringLiteral("FORBIDDEN")}, QStringLiteral("Нет доступа к этому действию"), false},
        {{QStringLiteral("NOT_FOUND")}, QStringLiteral("Слот не найден — обновите список"), false},
        {{QStringLiteral("CONFLICT")}, QStringLiteral("Слот уже занят или действие недоступно"), true},
    };
    // The client's own text for a bare status gives way to the section's.
    const QString message = outcome.error.stated_message().trimmed();
    for (const Entry &entry : table) {
        if (!entry.codes.contains(outcome.error.code))
            continue;
        return entry.message_first && !message.isEmpty() ? message : entry.text;
    }
    return message.isEmpty() ? QStringLiteral("Не удалось выполнить запрос") : message;
}

} // namespace PanelRules
