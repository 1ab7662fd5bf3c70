/*
 * Puts queued changes into one shape, converts lists to and from the text they are stored as, and
 * lays the queue over a slot list. The functions hold no state, so a result depends on the
 * arguments alone. normalize_op trims an op's fields, yet the functions that search a queue trim
 * them again, so an op read from a file in a looser shape still matches. A queue runs oldest
 * first: trim_queue cuts from the front, and merge_local lets later ops overrule earlier ones.
 */
#include "schedule/slot_cache_rules.h"

#include "schedule/slot_records.h"

#include <QHash>
#include <QJsonDocument>

using SlotRecords::trimmed_field;

namespace SlotCacheRules {

const QString KIND_OPEN = QStringLiteral("open_slots");
const QString KIND_BOOK = QStringLiteral("book");
const QString KIND_CANCEL_REQUEST = QStringLiteral("cancel_request");
const QString KIND_CLOSE = QStringLiteral("close");
const QString KIND_ATTENDANCE = QStringLiteral("attendance");
const QString KIND_CANCEL_APPROVE = QStringLiteral("cancel_approve");
const QString KIND_CANCEL_DECLINE = QStringLiteral("cancel_decline");
const QString KIND_BOOK_ON_BEHALF = QStringLiteral("book_on_behalf");
const QString KIND_UNBOOK_ON_BEHALF = QStringLiteral("unbook_on_behalf");
const QString KIND_NOTE = QStringLiteral("note");
// Must stay below the constants it copies: within one source file these objects are initialized in
// the order they are written, so an earlier list would copy strings not yet constructed.
const QStringList KINDS{
    KIND_OPEN,           KIND_BOOK,           KIND_CANCEL_REQUEST,   KIND_CLOSE, KIND_ATTENDANCE, KIND_CANCEL_APPROVE,
    KIND_CANCEL_DECLINE, KIND_BOOK_ON_BEHALF, KIND_UNBOOK_ON_BEHALF, KIND_NOTE};

namespace {

// These keys are part of the saved queue; after a rename, ops already on disk would read as if the
// field were missing.
const QString kId = QStringLiteral("id");
const QString kKind = QStringLiteral("kind");
const QString kDate = QStringLiteral("date");
const QString kTimes = QStringLiteral("times");
const QString kSlotId = QStringLiteral("slotId");
const QString kStudentId = QStringLiteral("studentId");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kAttended = QStringLiteral("attended");
const QString kReason = QStringLiteral("reason");
const QString kStudentName = QStringLiteral("studentName");
const QString kNote = QStringLiteral("note");

// Keeps the first of equal times and the given order: [" 09:00", "", "09:00"] becomes ["09:00"].
// remove_open_time relies on there being no duplicates.
QStringList clean_times(const QJsonValue &value)
{
    QStringList times;
    if (!value.isArray())
        return times;
    for (const QJsonValue &element : value.toArray()) {
        const QString time = SlotRecords::text_of(element).trimmed();
        if (!time.isEmpty() && !times.contains(time))
            times.append(time);
    }
    return times;
}

QStringList times_of(const QJsonObject &op)
{
    return clean_times(op.value(kTimes));
}

// A blank text leaves no key at all, so a key that is present holds a non-empty text.
void set_trimmed_or_remove(QJsonObject &op, const QString &key)
{
    const QString text = trimmed_field(op, key);
    if (text.isEmpty())
        op.remove(key);
    else
        op.insert(key, text);
}

} // namespace

QString op_id(qint64 number, qint64 sequence)
{
    // The width is a minimum: 17 and 42 give "op-17-0042", while a sequence of 12345 keeps its
    // five digits.
    return QStringLiteral("op-%1-%2").arg(number).arg(sequence, 4, 10, QLatin1Char('0'));
}

QJsonObject normalize_op(const QJsonObject &given, qint64 now, const QString &new_id)
{
    // Works on a copy, so keys not handled below stay in the op as given.
    QJsonObject op = given;
    const QString id = trimmed_field(op, kId);
    op.insert(kId, id.isEmpty() ? new_id : id);
    const QString kind = trimmed_field(op, kKind);
    op.insert(kKind, kind);
    op.insert(kDate, trimmed_field(op, kDate));
    op.insert(kTimes, QJsonArray::fromStringList(times_of(op)));
    op.insert(kSlotId, trimmed_field(op, kSlotId));
    op.insert(kStudentId, trimmed_field(op, kStudentId));
    op.insert(kCreatedAt, SlotRecords::whole_of(op.value(kCreatedAt)).value_or(now));
    if (kind == KIND_ATTENDANCE) {
        const QJsonValue attended = op.value(kAttended);
        // A missing or non-boolean value counts as attended; only a real false is kept as false.
        op.insert(kAttended, attended.isBool() ? attended.toBool() : true);
    } else if (kind == KIND_CANCEL_REQUEST) {
        set_trimmed_or_remove(op, kReason);
    } else if (kind == KIND_BOOK_ON_BEHALF) {
        set_trimmed_or_remove(op, kStudentName);
    } else if (kind == KIND_NOTE) {
        // Trimmed before the cut, so outer blanks do not use up the limit. Unlike a reason, a
        // blank note keeps its key with an empty text.
        op.insert(kNote, trimmed_field(op, kNote).left(NOTE_MAX_CHARS));
    }
    return op;
}

qint64 read_time(const QJsonValue &value)
{
    return SlotRecords::whole_of(value).value_or(0);
}

QJsonArray read_list(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    const QByteArray text = value.toString().toUtf8();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    return SlotRecords::records_of(document.array());
}

bool list_is_damaged(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return false;
    if (!value.isString())
        return true;
    const QByteArray text = value.toString().toUtf8();
    // Tested before parsing, because the parser reports an error for empty text and a blank list
    // would then count as damaged.
    if (text.trimmed().isEmpty())
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    return error.error != QJsonParseError::NoError || !document.isArray();
}

QString list_text(const QJsonArray &list)
{
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// With every filter blank the first op matches, so 0 comes back for any queue that is not empty.
// Times are compared as text: "9:00" does not find "09:00".
int find_op(const QJsonArray &queue, const QString &kind, const QString &slot_id, const QString &date,
            const QString &time)
{
    const QString want_kind = kind.trimmed();
    const QString want_slot = slot_id.trimmed();
    const QString want_date = date.trimmed();
    const QString want_time = time.trimmed();
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const QJsonObject op = queue.at(i).toObject();
        if (!want_kind.isEmpty() && trimmed_field(op, kKind) != want_kind)
            continue;
        if (!want_slot.isEmpty() && trimmed_field(op, kSlotId) != want_slot)
            continue;
        if (!want_date.isEmpty() && trimmed_field(op, kDate) != want_date)
            continue;
        if (!want_time.isEmpty() && !times_of(op).contains(want_time))
            continue;
        return int(i);
    }
    return -1;
}

int remove_open_time(QJsonArray &queue, const QString &date, const QString &time)
{
    const QString want_date = date.trimmed();
    const QString want_time = time.trimmed();
    int touched = 0;
    // Runs from the end, since removeAt shifts only the ops behind i, which have been visited
    // already.
    for (qsizetype i = queue.size() - 1; i >= 0; --i) {
        QJsonObject op = queue.at(i).toObject();
        if (trimmed_field(op, kKind) != KIND_OPEN || trimmed_field(op, kDate) != want_date)
            continue;
        QStringList times = times_of(op);
        // One removal is enough because times_of drops duplicates. It drops blanks too, so a blank
        // time touches no opening.
        if (!times.removeOne(want_time))
            continue;
        ++touched;
        if (times.isEmpty()) {
            queue.removeAt(i);
        } else {
            // The op is a copy, so it has to be put back. Taking "09:00" from ["09:00", "10:00"]
            // leaves ["10:00"] at the same place in the queue.
            op.insert(kTimes, QJsonArray::fromStringList(times));
            queue.replace(i, op);
        }
    }
    return touched;
}

void trim_queue(QJsonArray &queue)
{
    while (queue.size() > MAX_PENDING)
        queue.removeFirst();
}

QJsonArray merge_local(const QJsonValue &list, const QJsonArray &snapshot, const QJsonArray &queue)
{
    QList<QJsonObject> result;
    QHash<QString, qsizetype> by_id;
    QHash<QString, qsizetype> by_moment;
    for (const QJsonValue &element : SlotRecords::records_of(list)) {
        const QJsonObject slot = SlotRecords::without_client_keys(element.toObject());
        const QString id = trimmed_field(slot, kId);
        // Records without an id are left out, or they would all share the blank key; they can be
        // found by moment only.
        if (!id.isEmpty())
            by_id.insert(id, result.size());
        by_moment.insert(SlotRecords::moment_key(slot), result.size());
        result.append(slot);
    }

    // Oldest first, so that the newest change to a slot names its kind.
    QHash<QString, QString> touched_by;
    for (const QJsonValue &element : queue) {
        const QJsonObject op = element.toObject();
        const QString kind = trimmed_field(op, kKind);
        const QString slot_id = trimmed_field(op, kSlotId);
        // The prefixes keep ids and moments apart in the one map.
        if (!slot_id.isEmpty())
            touched_by.insert(QStringLiteral("id:") + slot_id, kind);
        const QString date = trimmed_field(op, kDate);
        if (date.isEmpty())
            continue;
        for (const QString &time : times_of(op))
            touched_by.insert(QStringLiteral("at:") + SlotRecords::moment_key(date, time), kind);
    }

    QList<QJsonObject> appended;
    for (const QJsonValue &element : snapshot) {
        if (!element.isObject())
            continue;
        const QJsonObject local = element.toObject();
        const QString id = trimmed_field(local, kId);
        const QString moment = SlotRecords::moment_key(local);
        // The id is tried before the moment, so an op naming the slot by id decides the kind even
        // if a newer op names only its time. Optional, because an op with a blank kind still
        // touches its slot.
        std::optional<QString> kind;
        if (!id.isEmpty() && touched_by.contains(QStringLiteral("id:") + id))
            kind = touched_by.value(QStringLiteral("id:") + id);
        else if (touched_by.contains(QStringLiteral("at:") + moment))
            kind = touched_by.value(QStringLiteral("at:") + moment);
        else if (SlotRecords::flag(local, SlotRecords::KEY_LOCAL))
            kind = KIND_OPEN;
        // An untouched snapshot record is dropped: the given list's version stands, and a slot
        // missing from that list does not come back.
        if (!kind)
            continue;

        qsizetype at = -1;
        if (!id.isEmpty() && by_id.contains(id))
            at = by_id.value(id);
        else if (by_moment.contains(moment))
            at = by_moment.value(moment);

        QJsonObject merged;
        if (at >= 0) {
            merged = result.at(at);
            // Read before the loop, which overwrites the id with the local one.
            const QString own_id = trimmed_field(merged, kId);
            for (auto it = local.constBegin(); it != local.constEnd(); ++it)
                merged.insert(it.key(), it.value());
            // The server's id outlives the one the slot had while it existed only here.
            if (!own_id.isEmpty() && SlotRecords::is_local_id(id))
                merged.insert(kId, own_id);
        } else {
            merged = local;
        }
        // Set after the copy, so that marks carried in the snapshot record cannot replace the
        // current ones.
        merged.insert(SlotRecords::KEY_PENDING, true);
        merged.insert(SlotRecords::KEY_PENDING_KIND, *kind);
        if (at >= 0)
            result[at] = merged;
        else
            appended.append(merged);
    }

    // Matched slots keep their place in the given list; the unmatched follow in snapshot order,
    // with no sorting by date.
    QJsonArray out;
    for (const QJsonObject &slot : std::as_const(result))
        out.append(slot);
    for (const QJsonObject &slot : std::as_const(appended))
        out.append(slot);
    return out;
}

} // namespace SlotCacheRules
