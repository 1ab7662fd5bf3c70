#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The slot cache's rules over plain values: how a queued change is put into shape, how the
// file's values are read, and how queued changes are laid over a slot list.
namespace SlotCacheRules {

inline constexpr int MAX_PENDING = 200;
inline constexpr int NOTE_MAX_CHARS = 2000;

extern const QString KIND_OPEN;
extern const QString KIND_BOOK;
extern const QString KIND_CANCEL_REQUEST;
extern const QString KIND_CLOSE;
extern const QString KIND_ATTENDANCE;
extern const QString KIND_CANCEL_APPROVE;
extern const QString KIND_CANCEL_DECLINE;
extern const QString KIND_BOOK_ON_BEHALF;
extern const QString KIND_UNBOOK_ON_BEHALF;
extern const QString KIND_NOTE;
extern const QStringList KINDS;

// A queued change in the shape the queue keeps. `new_id` is asked for an id only when the
// caller gave none; `now` is the Unix time used when the caller gave no `created_at`.
QJsonObject normalize_op(const QJsonObject &op, qint64 now, const QString &new_id);
// "op-", a number, "-" and the sequence as at least four digits.
QString op_id(qint64 number, qint64 sequence);

// A time of the file's `meta`: a whole number, a real cut to a whole number, or a text of a
// whole number; anything else is 0.
qint64 read_time(const QJsonValue &value);
// A `json` value of the file: the records of the array its text holds; a blank text, broken
// JSON, JSON that is not an array and anything that is not a text give an empty list.
QJsonArray read_list(const QJsonValue &value);
// A value that read_list turns into an empty list although it holds something: broken JSON,
// JSON that is no array, a value that is no text. Absent, null and blank are not damaged.
bool list_is_damaged(const QJsonValue &value);
QString list_text(const QJsonArray &list);

// Place of the first op that matches every non-empty argument, or -1; the time matches when
// the op's `times` holds it.
int find_op(const QJsonArray &queue, const QString &kind, const QString &slot_id = QString(),
            const QString &date = QString(), const QString &time = QString());
// Takes a time out of every opening of that date that holds it; an opening left without times
// leaves the queue. Returns the number of openings touched.
int remove_open_time(QJsonArray &queue, const QString &date, const QString &time);
// Drops the oldest ops until at most MAX_PENDING remain.
void trim_queue(QJsonArray &queue);

// The given list with the snapshot's records that queued changes touch laid over it and marked
// `pending` with the touching op's kind; see SlotCache::merge_local.
QJsonArray merge_local(const QJsonValue &list, const QJsonArray &snapshot, const QJsonArray &queue);

} // namespace SlotCacheRules
