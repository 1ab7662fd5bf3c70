/*
 * Turns loosely typed JSON records into texts, whole numbers, statuses and start times, with an
 * empty or default value where a record cannot be read. Most readers go through text_of or
 * whole_of, and questions about a slot are asked of its Status instead of the raw text. Replies
 * are unwrapped in two ways: slots_of gives an empty list for whatever it cannot use, while
 * read_slot_list keeps "no slots" apart from "no usable answer", which the replay relies on before
 * it overwrites the saved snapshot. The functions keep no state between calls.
 */
#include "schedule/slot_records.h"

#include "platform/json_text.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace SlotRecords {

// The entries lie 90 minutes apart, the same step as SLOT_DURATION_MINUTES, so one slot ends as
// the next begins: 08:00 plus 90 minutes is 09:30. Changing one without the other leaves gaps or
// overlaps.
const QStringList TIMES{QStringLiteral("08:00"), QStringLiteral("09:30"), QStringLiteral("11:00"),
                        QStringLiteral("12:30"), QStringLiteral("14:00"), QStringLiteral("15:30"),
                        QStringLiteral("17:00"), QStringLiteral("18:30"), QStringLiteral("20:00")};

const QString STATUS_FREE = QStringLiteral("free");
const QString STATUS_BOOKED = QStringLiteral("booked");
const QString STATUS_CANCEL_REQUESTED = QStringLiteral("cancel_requested");
const QString STATUS_COMPLETED = QStringLiteral("completed");
const QString STATUS_MISSED = QStringLiteral("missed");
const QString STATUS_CANCELLED = QStringLiteral("cancelled");

const QString KEY_PENDING = QStringLiteral("pending");
const QString KEY_PENDING_KIND = QStringLiteral("pending_kind");
const QString KEY_LOCAL = QStringLiteral("local");
// Must stay below the three keys it copies, since constants in one source file are initialised in
// the order they are written. A new client-only key has to be added here too, or
// without_client_keys leaves it in the record.
const QStringList CLIENT_KEYS{KEY_PENDING, KEY_PENDING_KIND, KEY_LOCAL};

const QString LOCAL_ID_PREFIX = QStringLiteral("local:");
const QString DEFAULT_TEACHER_NAME = QStringLiteral("Инструктор");
const QString DEFAULT_STUDENT_NAME = QStringLiteral("Ученик");

QString text_of(const QJsonValue &value)
{
    if (value.isArray() || value.isObject())
        return {};
    return json_text(value, JsonText::PRECISE);
}

QString field(const QJsonObject &record, const QString &key)
{
    return text_of(record.value(key));
}

QString trimmed_field(const QJsonObject &record, const QString &key)
{
    return field(record, key).trimmed();
}

std::optional<qint64> whole_of(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // A text has to be a whole number throughout: " 42 " gives 42, but "4.5" gives nullopt,
        // although the number 4.5 is cut to 4.
        const QString text = value.toString().trimmed();
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Past the 64-bit range there is no whole number to cut to.
    if (!std::isfinite(number) || number >= 0x1p63 || number < -0x1p63)
        return std::nullopt;
    // toInteger returns an already whole value exactly, even one past 2^53 that a double would
    // round. The truncated double is only its fallback for a fraction, so 4.7 gives 4 and -4.7
    // gives -4.
    return value.toInteger(qint64(std::trunc(number)));
}

bool flag(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    // The text "true" and the number 1 both read as false.
    return value.isBool() && value.toBool();
}

Status status_from_text(const QString &status)
{
    if (status.isEmpty())
        return Status::Empty;
    if (status == STATUS_FREE)
        return Status::Free;
    if (status == STATUS_BOOKED)
        return Status::Booked;
    if (status == STATUS_CANCEL_REQUESTED)
        return Status::CancelRequested;
    if (status == STATUS_COMPLETED)
        return Status::Completed;
    if (status == STATUS_MISSED)
        return Status::Missed;
    if (status == STATUS_CANCELLED)
        return Status::Cancelled;
    // The comparisons are exact, so "Booked" or " booked" ends here together with any status the
    // client does not know.
    return Status::Other;
}

Status status_of(const QJsonObject &slot)
{
    return status_from_text(field(slot, QStringLiteral("status")));
}

bool is_lesson(const QJsonObject &slot)
{
    const Status status = status_of(slot);
    return status == Status::Booked || status == Status::CancelRequested || status == Status::Completed;
}

bool holds_booking(const QJsonObject &slot)
{
    const Status status = status_of(slot);
    return status == Status::Booked || status == Status::CancelRequested;
}

int rating_of(const QJsonObject &slot)
{
    const QJsonValue value = slot.value(QStringLiteral("rating"));
    // A rating is a whole star count; 4.5 is no rating at all rather than 4.
    if (value.isDouble() && std::trunc(value.toDouble()) != value.toDouble())
        return 0;
    // Texts are accepted as well, so "5" rates as 5. The range test comes before the cast to int,
    // which therefore cannot cut anything off.
    const std::optional<qint64> rating = whole_of(value);
    if (!rating || *rating < 1 || *rating > 5)
        return 0;
    return int(*rating);
}

QString teacher_name(const QJsonObject &slot)
{
    const QString name = trimmed_field(slot, QStringLiteral("teacherName"));
    return name.isEmpty() ? DEFAULT_TEACHER_NAME : name;
}

QString student_name(const QJsonObject &slot)
{
    const QString name = trimmed_field(slot, QStringLiteral("studentName"));
    return name.isEmpty() ? DEFAULT_STUDENT_NAME : name;
}

QString moment_key(const QString &date, const QString &time)
{
    // Trimming puts " 09:30" and "09:30" on the same key. Slots with neither date nor time all
    // share the key "|".
    return date.trimmed() + QLatin1Char('|') + time.trimmed();
}

QString moment_key(const QJsonObject &slot)
{
    return moment_key(field(slot, QStringLiteral("date")), field(slot, QStringLiteral("time")));
}

QDateTime starts_at(const QJsonObject &slot)
{
    const QString date_text = trimmed_field(slot, QStringLiteral("date"));
    // A non-empty date decides alone: when it cannot be read the result is invalid and `startsAt`
    // is not tried. A good date with an unreadable time counts as midnight.
    if (!date_text.isEmpty()) {
        const QDate date = QDate::fromString(date_text, Qt::ISODate);
        const QTime time = QTime::fromString(trimmed_field(slot, QStringLiteral("time")), QStringLiteral("HH:mm"));
        if (!date.isValid())
            return {};
        return QDateTime(date, time.isValid() ? time : QTime(0, 0));
    }
    const QDateTime at = QDateTime::fromString(trimmed_field(slot, QStringLiteral("startsAt")), Qt::ISODate);
    // A text with a zone or offset is moved to local time; one without is read by Qt as local
    // already.
    return at.isValid() ? at.toLocalTime() : QDateTime();
}

QString local_id(const QString &date, const QString &time)
{
    // The id depends on the place alone, so opening the same date and time twice gives the same
    // id.
    return LOCAL_ID_PREFIX + date.trimmed() + QLatin1Char(':') + time.trimmed();
}

bool is_local_id(const QString &id)
{
    return id.trimmed().startsWith(LOCAL_ID_PREFIX);
}

QJsonObject without_client_keys(QJsonObject slot)
{
    // Looked for first: a removal copies a record shared with the list it came from.
    for (const QString &key : CLIENT_KEYS) {
        if (slot.contains(key))
            slot.remove(key);
    }
    return slot;
}

QString client_time_text(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QJsonArray records_of(const QJsonValue &value)
{
    QJsonArray out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            out.append(element);
    }
    return out;
}

QJsonArray slots_of(const QJsonValue &data)
{
    if (data.isArray())
        return records_of(data);
    if (!data.isObject())
        return {};
    const QJsonObject object = data.toObject();
    for (const char *key : {"slots", "items", "list", "data"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // The first key holding an array wins, even an empty one, and a key of another type is
        // passed over: with `slots` null and `items` a list, `items` is read.
        if (value.isArray())
            return records_of(value);
    }
    return {};
}

namespace {
// The records of a list; nullopt for a list that holds something, but no record.
std::optional<QJsonArray> records_in(const QJsonArray &list)
{
    const QJsonArray records = records_of(list);
    // An empty list passes as empty, [1, 2] gives nullopt, and a list of 1 and one record gives
    // that record.
    if (records.isEmpty() && !list.isEmpty())
        return std::nullopt;
    return records;
}
} // namespace

std::optional<QJsonArray> read_slot_list(const ApiOutcome &reply)
{
    if (!reply.ok)
        return std::nullopt;
    const QJsonValue &data = reply.data;
    // Null data without null_body is a blank body. A literal `null` body falls through to the
    // isObject test below and gives nullopt.
    if (data.isNull() && !reply.null_body)
        return QJsonArray();
    if (data.isArray())
        return records_in(data.toArray());
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject object = data.toObject();
    for (const char *key : {"slots", "items", "list", "data"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // The first array settles the answer: if it holds values but no record, the result is
        // nullopt and later keys are not tried.
        if (value.isArray())
            return records_in(value.toArray());
    }
    return std::nullopt;
}

bool reopened(const QJsonValue &data, const QString &date, const QString &time)
{
    const QString wanted = moment_key(date, time);
    const QJsonArray list = slots_of(data);
    // Walks from the end because the last entry for a place counts: cancelled then free is
    // reopened, free then cancelled is not.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QJsonObject slot = list.at(i).toObject();
        if (moment_key(slot) == wanted)
            return status_of(slot) != Status::Cancelled;
    }
    return false;
}

QJsonArray students_of(const QJsonValue &data)
{
    if (data.isArray())
        return records_of(data);
    // toObject gives an empty record for anything that is not one, so null or a scalar ends as an
    // empty list.
    return records_of(data.toObject().value(QStringLiteral("students")));
}

QJsonArray bookable_students(const QJsonArray &students)
{
    QJsonArray out;
    for (const QJsonValue &element : students) {
        if (!trimmed_field(element.toObject(), QStringLiteral("id")).isEmpty())
            out.append(element);
    }
    return out;
}

QString student_record_name(const QJsonObject &student)
{
    const QString name = trimmed_field(student, QStringLiteral("fullName"));
    return name.isEmpty() ? DEFAULT_STUDENT_NAME : name;
}

QJsonObject stats_of(const QJsonValue &data)
{
    if (!data.isObject())
        return {};
    const QJsonObject object = data.toObject();
    const QJsonValue inner = object.value(QStringLiteral("stats"));
    return inner.isObject() ? inner.toObject() : object;
}

namespace {
constexpr qint64 MAX_STATS_COUNT = 1'000'000'000'000;
} // namespace

// 5'000'000'000'000 is held to the maximum and -3 becomes 0, but a number past the 64-bit range is
// unreadable to whole_of and also becomes 0.
qint64 stats_count(const QJsonObject &stats, const QString &key)
{
    // Counts never go below 0, and a planted huge figure cannot overflow the sum of two.
    return qBound<qint64>(0, whole_of(stats.value(key)).value_or(0), MAX_STATS_COUNT);
}

qint64 stats_cancellations(const QJsonObject &stats)
{
    return stats_count(stats, QStringLiteral("cancelledByStudent")) +
        stats_count(stats, QStringLiteral("cancelledByTeacher"));
}

} // namespace SlotRecords
