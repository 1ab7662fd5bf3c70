// The schedule panel's changes made without connection, laid over its copy and queued.
#include "schedule/slot_local_changes.h"

#include "platform/clock.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel_model.h"
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"
#include "schedule/slot_replay_rules.h"
#include "services/toast_sink.h"

#include <QJsonArray>

using SlotRecords::trimmed_field;
namespace Kinds = SlotCacheRules;
namespace Replay = SlotReplayRules;

namespace {

// Carries out schedule edits on the model's own slot list and keeps the matching operations in the
// cache's queue for sending later. Most edits go through finish, which queues the operation first
// and touches the list only once that succeeded, then saves the snapshot, signals the change and
// shows a toast. open_slots works the other way round, changing the list first and putting the old
// one back if queuing fails. Closing a slot that exists only locally, and undoing a close, take
// operations out of the queue instead of adding them.
const QString kId = QStringLiteral("id");
const QString kDate = QStringLiteral("date");
const QString kTime = QStringLiteral("time");
const QString kStatus = QStringLiteral("status");
// These two marks sit on the records in the list; a queue entry names its operation under "kind"
// instead.
const QString kPending = QStringLiteral("pending");
const QString kPendingKind = QStringLiteral("pending_kind");
const QString kStudentId = QStringLiteral("studentId");
const QString kStudentName = QStringLiteral("studentName");

// The keys a slot is found by, in the list and in the queue.
struct Place {
    QString id;
    QString date;
    QString time;
};

Place place_of(const QJsonObject &slot)
{
    return {trimmed_field(slot, kId), trimmed_field(slot, kDate), trimmed_field(slot, kTime)};
}

} // namespace

// Gives the index of the first record that matches by id or by date and time together, or -1. An
// empty id is never compared, so it cannot match records that lack one; open_slots passes an empty
// id on purpose to search by place alone.
int SlotLocalChanges::find_slot(const QString &id, const QString &date, const QString &time) const
{
    for (qsizetype i = 0; i < model_.state_.slot_list.size(); ++i) {
        const QJsonObject slot = model_.state_.slot_list.at(i).toObject();
        if (!id.isEmpty() && trimmed_field(slot, kId) == id)
            return int(i);
        if (!date.isEmpty() && !time.isEmpty() && trimmed_field(slot, kDate) == date &&
            trimmed_field(slot, kTime) == time)
            return int(i);
    }
    return -1;
}

// Merges the fields into the record: keys not named keep their values, and no key can be removed
// this way. False means that no such record is in the list, which is then unchanged.
bool SlotLocalChanges::apply(const QString &id, const QString &date, const QString &time, const QJsonObject &fields)
{
    const int at = find_slot(id, date, time);
    if (at < 0)
        return false;
    QJsonObject slot = model_.state_.slot_list.at(at).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        slot.insert(it.key(), it.value());
    // The object read above is a copy, so without this the edit would never reach the list.
    model_.state_.slot_list.replace(at, slot);
    return true;
}

void SlotLocalChanges::save_snapshot()
{
    if (model_.cache_)
        model_.cache_->save_snapshot(model_.state_.slot_list, model_.state_.self_id);
}

// Marks the day as expanded so that the changed cell is not hidden in a folded day. A blank date
// is ignored and leaves no empty key behind.
void SlotLocalChanges::expand_day(const QString &date)
{
    if (!date.trimmed().isEmpty())
        model_.state_.expanded_dates.insert(date.trimmed(), true);
}

// Call it once the list has its final form: the snapshot is written before the signals, so
// directly connected listeners run when the list has already been handed to the cache.
void SlotLocalChanges::after_change()
{
    save_snapshot();
    emit model_.changed();
    emit model_.net_changed();
    model_._update_status_line();
}

// `fields` go onto the record in the list, `op_fields` only into the queue entry. The entry's kind
// and place are written last and so win over keys of the same name in `op_fields`.
void SlotLocalChanges::finish(const QJsonObject &slot, const QString &kind, QJsonObject fields,
                              const QJsonObject &op_fields, const QString &toast)
{
    const Place place = place_of(slot);
    QJsonObject op = op_fields;
    op.insert(QStringLiteral("kind"), kind);
    op.insert(kDate, place.date);
    // An array even for a single time, the same shape open_slots queues; undo_close searches it.
    op.insert(QStringLiteral("times"), QJsonArray{place.time});
    op.insert(QStringLiteral("slotId"), place.id);
    // Leaving here keeps the list, the snapshot and the expanded days as they were; queue has
    // already told the user.
    if (!queue(op))
        return;
    // The mark that SlotGridRules::is_pending reads for the hourglass.
    fields.insert(kPending, true);
    fields.insert(kPendingKind, kind);
    apply(place.id, place.date, place.time, fields);
    expand_day(place.date);
    after_change();
    model_._toast(ToastKind::Info, toast);
}

// An empty answer from enqueue means failure. With no cache at all the result is true, so the edit
// still goes onto the list though nothing is queued.
bool SlotLocalChanges::queue(const QJsonObject &op)
{
    if (!model_.cache_ || !model_.cache_->enqueue(op).isEmpty())
        return true;
    // Not on the disk, so not to be sent later: the panel keeps showing the slot as it was.
    model_._toast(ToastKind::Error, NOT_KEPT_TEXT);
    return false;
}

void SlotLocalChanges::book(const QJsonObject &slot)
{
    const QString now = Replay::now_text(model_.context_.clock.utc_now());
    const QString name = model_._user_name();
    // Writing the viewer's id as the student is what makes slot_state show the slot as "mine" in
    // student mode. The queue entry gets no student, unlike the one from book_on_behalf.
    finish(slot, Kinds::KIND_BOOK,
           {{kStatus, "booked"}, {kStudentId, model_.state_.self_id}, {kStudentName, name}, {"bookedAt", now}}, {},
           QStringLiteral("Нет связи — бронь отправится позже"));
}

void SlotLocalChanges::book_on_behalf(const QJsonObject &slot, const QString &student_id, const QString &student_name)
{
    const QString id = student_id.trimmed();
    if (id.isEmpty()) {
        model_._toast(ToastKind::Warning, QStringLiteral("Выберите ученика"));
        return;
    }
    // A blank name is looked up by the id, so the teacher's cell has a caption to show.
    const QString name = student_name.trimmed().isEmpty() ? model_._student_name_by_id(id) : student_name.trimmed();
    const QString now = Replay::now_text(model_.context_.clock.utc_now());
    // Who booked and when is noted only on the list's record; the queue entry carries the
    // student's id and name.
    finish(slot, Kinds::KIND_BOOK_ON_BEHALF,
           {{kStatus, "booked"},
            {kStudentId, id},
            {kStudentName, name},
            {"bookedAt", now},
            {"bookedBy", model_.state_.self_id},
            {"bookedByTeacher", true}},
           {{kStudentId, id}, {kStudentName, name}}, QStringLiteral("Нет связи — запись ученика отправится позже"));
}

void SlotLocalChanges::unbook_on_behalf(const QJsonObject &slot)
{
    // The queue entry has to say who is being removed, since the list's record loses that id.
    const QString student = trimmed_field(slot, kStudentId);
    // Written as null because apply can only set keys, not drop them.
    const QJsonValue none(QJsonValue::Null);
    finish(slot, Kinds::KIND_UNBOOK_ON_BEHALF,
           {{kStatus, "free"},
            {kStudentId, none},
            {kStudentName, none},
            {"bookedAt", none},
            {"bookedBy", none},
            {"bookedByTeacher", false}},
           {{kStudentId, student}}, QStringLiteral("Нет связи — снятие записи отправится позже"));
}

void SlotLocalChanges::cancel_request(const QJsonObject &slot, const QString &reason)
{
    QJsonObject op;
    // A reason goes into the queue entry alone, and only when it is not blank. The record keeps
    // its student, so the student still sees the request as their own.
    if (!reason.trimmed().isEmpty())
        op.insert(QStringLiteral("reason"), reason.trimmed());
    finish(slot, Kinds::KIND_CANCEL_REQUEST,
           {{kStatus, "cancel_requested"}, {"cancelRequestedAt", Replay::now_text(model_.context_.clock.utc_now())}},
           op, QStringLiteral("Нет связи — запрос отмены отправится позже"));
}

void SlotLocalChanges::close_slot(const QJsonObject &slot)
{
    const Place place = place_of(slot);
    // Either sign is enough to make a slot local: the flag or the form of its id, both given by
    // open_slots to a record it creates.
    if (!slot.value(QStringLiteral("local")).toBool() && !Replay::is_local_id(place.id)) {
        finish(slot, Kinds::KIND_CLOSE, {{kStatus, "cancelled"}}, {},
               QStringLiteral("Слот закрыт локально — отправим при связи"));
        return;
    }
    // The server has never heard of it: taking it out of the queued opening is the whole close.
    if (model_.cache_)
        model_.cache_->remove_open_time(place.date, place.time);
    const int at = find_slot(place.id, place.date, place.time);
    if (at >= 0)
        model_.state_.slot_list.removeAt(at);
    save_snapshot();
    emit model_.changed();
    emit model_.net_changed();
    model_._toast(ToastKind::Info, QStringLiteral("Слот убран — он ещё не отправлялся на сервер"));
}

void SlotLocalChanges::attendance(const QJsonObject &slot, bool attended)
{
    // The list gets a status and the queue a boolean: attended = false shows "missed" at once and
    // queues attended: false.
    finish(slot, Kinds::KIND_ATTENDANCE, {{kStatus, attended ? "completed" : "missed"}},
           {{QStringLiteral("attended"), attended}},
           QStringLiteral("Отметка сохранена — отправим, когда появится связь"));
}

// The kind alone carries the decision, so the entry needs no further fields. Declining sets the
// status back to "booked"; the student on the record was never touched, so the booking stands as
// before.
void SlotLocalChanges::cancel_decision(const QJsonObject &slot, bool approve)
{
    finish(slot, approve ? Kinds::KIND_CANCEL_APPROVE : Kinds::KIND_CANCEL_DECLINE,
           {{kStatus, approve ? "cancelled" : "booked"}}, {},
           QStringLiteral("Решение сохранено — отправим, когда появится связь"));
}

// Opens several times of one day with a single queue entry that lists just the times that really
// changed. If 08:00 has no record, 09:30 is booked and 11:00 is cancelled, `opened` ends as 08:00
// and 11:00, and the toast says 2.
void SlotLocalChanges::open_slots(const QString &date, const QStringList &times)
{
    const QString day = date.trimmed();
    const QString name = model_._user_name();
    // Kept for the way back if queuing fails. The array is implicitly shared, so the copy costs
    // little until the list is first written to.
    const QJsonArray before = model_.state_.slot_list;
    QStringList opened;
    for (const QString &given : times) {
        const QString time = given.trimmed();
        // Compared after trimming, so "08:00" and " 08:00" open one slot, not two.
        if (time.isEmpty() || opened.contains(time))
            continue;
        const int at = find_slot(QString(), day, time);
        if (at < 0) {
            // The id is built from day and time, so it differs for each place; together with the
            // flag it lets close_slot recognise a slot the server does not know.
            model_.state_.slot_list.append(QJsonObject{{kId, Replay::LOCAL_PREFIX + day + QLatin1Char(':') + time},
                                                       {kDate, day},
                                                       {kTime, time},
                                                       {QStringLiteral("local"), true},
                                                       {kStatus, "free"},
                                                       {QStringLiteral("teacherId"), model_.state_.self_id},
                                                       {QStringLiteral("teacherName"), name},
                                                       {kPending, true},
                                                       {kPendingKind, Kinds::KIND_OPEN}});
        } else {
            QJsonObject slot = model_.state_.slot_list.at(at).toObject();
            // Only a cancelled slot can be opened again, and it keeps its own id. A slot that is
            // free, booked or in any other status is passed over, so a booking is not overwritten.
            if (trimmed_field(slot, kStatus) != QLatin1String("cancelled"))
                continue;
            slot.insert(kStatus, "free");
            slot.insert(kPending, true);
            slot.insert(kPendingKind, Kinds::KIND_OPEN);
            model_.state_.slot_list.replace(at, slot);
        }
        opened << time;
    }
    if (opened.isEmpty()) {
        model_._toast(ToastKind::Info, QStringLiteral("Эти слоты уже открыты"));
        return;
    }
    if (!queue(QJsonObject{{QStringLiteral("kind"), Kinds::KIND_OPEN},
                           {kDate, day},
                           {QStringLiteral("times"), QJsonArray::fromStringList(opened)}})) {
        // The snapshot has not been saved yet, so only the list in memory has to go back.
        model_.state_.slot_list = before;
        emit model_.changed();
        return;
    }
    // Before after_change, so that listeners redrawing on its signals already find the day
    // expanded.
    expand_day(day);
    after_change();
    model_._toast(ToastKind::Info,
                  QStringLiteral("Открыто слотов: %1 — отправим, когда появится связь").arg(opened.size()));
}

// Takes loose keys instead of a record and so builds its entry without finish. The note is kept
// exactly as given, and an empty one is queued as well. The slot's status stays as it is.
void SlotLocalChanges::enqueue_note(const QString &slot_id, const QString &date, const QString &time,
                                    const QString &note)
{
    if (!queue(QJsonObject{{QStringLiteral("kind"), Kinds::KIND_NOTE},
                           {QStringLiteral("slotId"), slot_id.trimmed()},
                           {kDate, date.trimmed()},
                           {QStringLiteral("times"), QJsonArray{time.trimmed()}},
                           {QStringLiteral("note"), note}}))
        return;
    apply(slot_id.trimmed(), date.trimmed(), time.trimmed(),
          {{QStringLiteral("teacherNote"), note}, {kPending, true}, {kPendingKind, Kinds::KIND_NOTE}});
    after_change();
    model_._toast(ToastKind::Info, QStringLiteral("Нет связи — заметка отправится при синхронизации"));
}

void SlotLocalChanges::undo_close(const QJsonObject &slot)
{
    const Place place = place_of(slot);
    int removed = 0;
    if (model_.cache_) {
        // A copy of the queue, so removing operations below does not disturb the loop.
        const QJsonArray queue = model_.cache_->pending();
        for (const QJsonValue &value : queue) {
            const QJsonObject op = value.toObject();
            if (trimmed_field(op, QStringLiteral("kind")) != Kinds::KIND_CLOSE)
                continue;
            // With an id, the id alone decides; date and time are compared only for a slot that
            // has none.
            const bool same = !place.id.isEmpty() ? trimmed_field(op, QStringLiteral("slotId")) == place.id
                                                  : trimmed_field(op, kDate) == place.date &&
                    op.value(QStringLiteral("times")).toArray().contains(place.time);
            // The operation is removed by its own id, not the slot's. The loop goes on after a
            // hit, so repeated closes of one slot all go.
            if (same && model_.cache_->remove_op(trimmed_field(op, kId)))
                ++removed;
        }
    }
    // Done whether or not a queued close was found; `removed` only chooses the toast. The marks
    // are overwritten with false and empty text because apply cannot delete them, and is_pending
    // reads false as not waiting.
    apply(place.id, place.date, place.time, {{kStatus, "free"}, {kPending, false}, {kPendingKind, ""}});
    after_change();
    if (removed > 0)
        model_._toast(ToastKind::Success, QStringLiteral("Слот снова открыт — закрытие отменено"));
    else
        model_._toast(ToastKind::Info, QStringLiteral("Слот снова открыт"));
}
