#pragma once

#include "services/api_outcome.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// How the schedule reads its records: slots, students and a student's statistics. A slot is
// kept as the server's object, keys the app does not know included; these readers only look.
// A missing key, null and an empty text are all "empty".
namespace SlotRecords {

inline constexpr int SLOT_DURATION_MINUTES = 90;
// The start times the grid draws and a teacher opens.
extern const QStringList TIMES;

extern const QString STATUS_FREE;
extern const QString STATUS_BOOKED;
extern const QString STATUS_CANCEL_REQUESTED;
extern const QString STATUS_COMPLETED;
extern const QString STATUS_MISSED;
extern const QString STATUS_CANCELLED;

// Keys only the client sets; never sent, and stripped from server data before queued changes
// are laid over it.
extern const QString KEY_PENDING;
extern const QString KEY_PENDING_KIND;
extern const QString KEY_LOCAL;
extern const QStringList CLIENT_KEYS;

extern const QString LOCAL_ID_PREFIX; // "local:"
extern const QString DEFAULT_TEACHER_NAME;
extern const QString DEFAULT_STUDENT_NAME;

enum class Status { Empty, Free, Booked, CancelRequested, Completed, Missed, Cancelled, Other };

// A text as it stands, a number as its digits, a bool as "true"/"false"; null, missing, records
// and lists are empty.
QString text_of(const QJsonValue &value);
QString field(const QJsonObject &record, const QString &key);
QString trimmed_field(const QJsonObject &record, const QString &key);
// A whole number given as a number (a fraction cut off) or a text of one; nullopt otherwise.
std::optional<qint64> whole_of(const QJsonValue &value);
// A flag: true only for JSON true.
bool flag(const QJsonObject &record, const QString &key);

Status status_of(const QJsonObject &slot);
Status status_from_text(const QString &status);
// "booked", "cancel_requested", "completed": the slot is a lesson of its student.
bool is_lesson(const QJsonObject &slot);
// Booked or cancel requested: a lesson still ahead when the slot has not begun.
bool holds_booking(const QJsonObject &slot);

// The rating 1 to 5, or 0 when the slot is not rated (null, 0, negative, past 5, not a number).
int rating_of(const QJsonObject &slot);
QString teacher_name(const QJsonObject &slot);
QString student_name(const QJsonObject &slot);
// `date` and `time` trimmed and joined by "|": the slot's place in the grid.
QString moment_key(const QJsonObject &slot);
QString moment_key(const QString &date, const QString &time);
// The local start of the slot: `date` and `time`, or `startsAt` when `date` is empty. Invalid
// when neither can be read.
QDateTime starts_at(const QJsonObject &slot);

// The id of a slot opened without connection: "local:" and its date, ":" and its time.
QString local_id(const QString &date, const QString &time);
bool is_local_id(const QString &id);
// A copy without the client-only keys.
QJsonObject without_client_keys(QJsonObject slot);
// The current UTC time as the client writes it into slots: YYYY-MM-DDTHH:MM:SS, no zone mark.
QString client_time_text(const QDateTime &utc);

// The elements of a value that are records; anything else gives an empty list.
QJsonArray records_of(const QJsonValue &value);
// The slot list of a GET /slots or POST /slots/open reply: a bare array, or the first array
// under `slots`, `items`, `list` or `data`; any other reply is an empty list. Elements that are
// not records are dropped.
QJsonArray slots_of(const QJsonValue &data);
// The slot list of a successful reply, read as slots_of does; nullopt when the reply holds no
// slot list: a failure, a body of `null`, a scalar, a record without a list under those keys, or
// a non-empty list without a single record. A blank body is the empty list. Nothing saved may
// be replaced by what a nullopt stands for.
std::optional<QJsonArray> read_slot_list(const ApiOutcome &reply);
// Whether a reopening took: the last entry with that date and time, in any status but
// "cancelled".
bool reopened(const QJsonValue &data, const QString &date, const QString &time);

// The student list of GET /students (`students`, or the list itself), records only.
QJsonArray students_of(const QJsonValue &data);
// Students that can be booked: those with an id.
QJsonArray bookable_students(const QJsonArray &students);
QString student_record_name(const QJsonObject &student);

// The statistics record of GET /students/{id}/stats: the record under `stats`, else the reply
// itself; a reply that is no record is empty.
QJsonObject stats_of(const QJsonValue &data);
// A whole-number figure of the statistics, 0 when absent or unreadable.
qint64 stats_count(const QJsonObject &stats, const QString &key);
// Cancellations of both sides together.
qint64 stats_cancellations(const QJsonObject &stats);

} // namespace SlotRecords
