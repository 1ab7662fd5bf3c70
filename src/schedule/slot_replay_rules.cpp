/*
 * Holds the decisions of the replay as functions of their arguments, while SlotReplay does the
 * waiting and the queue work. For the change at the head of the queue, op_call builds the request
 * once the slot id is resolved, and is_drop_status then tells a final refusal from a failure that
 * stops the run. If a refused change had been sent before, already_applied compares it with
 * freshly loaded slots, and only when that finds no match does drop_warning word the toast.
 */
#include "schedule/slot_replay_rules.h"

#include "schedule/panel_rules.h"
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"
#include "services/api_request.h"

#include <QHash>

using SlotRecords::trimmed_field;

namespace SlotReplayRules {

namespace {

const QString kStatus = QStringLiteral("status");

// Shapes the change like a slot so that slot_when can word it. Only the first time is passed on,
// so a change opening 09:30 and 11:00 is named by 09:30.
QString when_of(const QJsonObject &op)
{
    QJsonObject place{{QStringLiteral("date"), trimmed_field(op, QStringLiteral("date"))},
                      {QStringLiteral("time"), first_time(op)}};
    return PanelRules::slot_when(place);
}

// The non-blank times of the change, in their order.
QStringList times_of(const QJsonObject &op)
{
    // A missing or non-array `times` gives an empty list. Blank entries vanish but duplicates
    // stay: " 09:30 ", "" and "09:30" give 09:30 twice.
    QStringList times;
    for (const QJsonValue &value : op.value(QStringLiteral("times")).toArray()) {
        const QString time = SlotRecords::text_of(value).trimmed();
        if (!time.isEmpty())
            times << time;
    }
    return times;
}

// A mark of attendance without its flag says the lesson was held.
bool attended_of(const QJsonObject &op)
{
    // Only a JSON bool is believed, so the text "false" still counts as held. Both the request and
    // already_applied read the flag here, which keeps what is sent and what is compared the same.
    const QJsonValue attended = op.value(QStringLiteral("attended"));
    return attended.isBool() ? attended.toBool() : true;
}

QJsonObject server_slot_for(const QJsonObject &op, const QJsonArray &slot_list)
{
    const QString slot_id = trimmed_field(op, QStringLiteral("slotId"));
    const QString date = trimmed_field(op, QStringLiteral("date"));
    const QString time = first_time(op);
    for (const QJsonValue &value : slot_list) {
        const QJsonObject slot = value.toObject();
        const QString id = trimmed_field(slot, QStringLiteral("id"));
        // Slots that exist only on this device prove nothing about the server.
        if (id.isEmpty() || is_local_id(id))
            continue;
        // A server id in the change is matched by id alone, with no fallback to the place. Date
        // and time are used only when the id is blank or local, and then both must be present, so
        // that a change without a place cannot match a slot without one.
        if (!slot_id.isEmpty() && !is_local_id(slot_id)
                ? id == slot_id
                : (!date.isEmpty() && !time.isEmpty() && trimmed_field(slot, QStringLiteral("date")) == date &&
                   trimmed_field(slot, QStringLiteral("time")) == time))
            return slot;
    }
    return {};
}

} // namespace

bool is_local_id(const QString &id)
{
    return id.trimmed().startsWith(LOCAL_PREFIX);
}

bool is_drop_status(const ApiOutcome &outcome)
{
    // FORBIDDEN is a refusal for good as well: kept, it would stand at the head of the queue for
    // ever and hold back every later change.
    static const QList<int> statuses{400, 403, 404, 409, 422};
    static const QStringList codes{QStringLiteral("CONFLICT"), QStringLiteral("VALIDATION_ERROR"),
                                   QStringLiteral("NOT_FOUND"), QStringLiteral("FORBIDDEN")};
    // Either the status or the error code is enough. A 500 without one of these codes is no drop
    // status, so the change stays at the head of the queue and the run stops, which keeps later
    // changes from overtaking it.
    return !outcome.ok && (statuses.contains(outcome.status) || codes.contains(outcome.error.code.toUpper()));
}

QString op_error_text(const QJsonObject &op, const QString &server_message)
{
    using namespace SlotCacheRules;
    // Each text needs its %1, which is filled with the date and first time of the change. For the
    // kinds listed here the server's own message is not shown.
    static const QHash<QString, QString> texts{
        {KIND_BOOK, QStringLiteral("Не удалось записаться на %1 — слот уже занят или прошёл")},
        {KIND_BOOK_ON_BEHALF,
         QStringLiteral("Не удалось записать ученика на %1 — слот занят, прошёл или ученик уже записан")},
        {KIND_UNBOOK_ON_BEHALF, QStringLiteral("Не удалось снять запись на %1 — её уже изменили")},
        {KIND_CANCEL_REQUEST, QStringLiteral("Запрос отмены на %1 отклонён сервером")},
        {KIND_CLOSE, QStringLiteral("Слот %1 уже занят или закрыт")},
        {KIND_ATTENDANCE, QStringLiteral("Отметка посещения для %1 отклонена сервером")},
        {KIND_CANCEL_APPROVE, QStringLiteral("Решение по отмене %1 не применилось")},
        {KIND_CANCEL_DECLINE, QStringLiteral("Решение по отмене %1 не применилось")},
        {KIND_NOTE, QStringLiteral("Заметка к занятию %1 не сохранилась")},
        {KIND_OPEN, QStringLiteral("Не удалось открыть слоты на %1")},
    };
    const QString kind = trimmed_field(op, QStringLiteral("kind"));
    const auto found = texts.constFind(kind);
    if (found != texts.constEnd())
        return found.value().arg(when_of(op));
    // Reached only for a kind missing from the table, where the server's message is the best
    // explanation left.
    const QString message = server_message.trimmed();
    return message.isEmpty() ? QStringLiteral("Изменение не отправлено — пропущено")
                             : QStringLiteral("Изменение пропущено: %1").arg(message);
}

QString drop_warning(const QJsonObject &op, const ApiOutcome &outcome)
{
    // Status 403 or the code FORBIDDEN alone leads to the wording below; other refusals get the
    // text for their kind. The server's message is not used for a forbidden change.
    if (outcome.status != 403 && outcome.error.code.toUpper() != QLatin1String("FORBIDDEN"))
        return op_error_text(op, outcome.error.message);
    using namespace SlotCacheRules;
    static const QHash<QString, QString> changes{
        {KIND_BOOK, QStringLiteral("Запись на %1 не отправлена.")},
        {KIND_BOOK_ON_BEHALF, QStringLiteral("Запись ученика на %1 не отправлена.")},
        {KIND_UNBOOK_ON_BEHALF, QStringLiteral("Снятие записи на %1 не отправлено.")},
        {KIND_CANCEL_REQUEST, QStringLiteral("Запрос отмены на %1 не отправлен.")},
        {KIND_CLOSE, QStringLiteral("Закрытие слота %1 не отправлено.")},
        {KIND_ATTENDANCE, QStringLiteral("Отметка посещения для %1 не отправлена.")},
        {KIND_CANCEL_APPROVE, QStringLiteral("Решение по отмене %1 не отправлено.")},
        {KIND_CANCEL_DECLINE, QStringLiteral("Решение по отмене %1 не отправлено.")},
        {KIND_NOTE, QStringLiteral("Заметка к занятию %1 не сохранилась.")},
        {KIND_OPEN, QStringLiteral("Открытие слотов на %1 не отправлено.")},
    };
    const auto found = changes.constFind(trimmed_field(op, QStringLiteral("kind")));
    const QString change =
        found != changes.constEnd() ? found.value().arg(when_of(op)) : QStringLiteral("Изменение не отправлено.");
    return change + QLatin1Char(' ') + FORBIDDEN_TEXT;
}

QString first_time(const QJsonObject &op)
{
    // value(0) gives an empty text for an empty list, where first() would be out of range. Callers
    // take the empty text as "no place given".
    return times_of(op).value(0);
}

QString find_server_slot_id(const QJsonArray &slot_list, const QString &date, const QString &time)
{
    // The panel's own list may be passed in, and it can hold slots opened without connection, so
    // local ids are skipped. The given date and time are compared as they stand: callers trim them
    // and rule out empty ones first, as an empty pair would match a slot lacking both.
    for (const QJsonValue &value : slot_list) {
        const QJsonObject slot = value.toObject();
        const QString id = trimmed_field(slot, QStringLiteral("id"));
        if (!id.isEmpty() && !is_local_id(id) && trimmed_field(slot, QStringLiteral("date")) == date &&
            trimmed_field(slot, QStringLiteral("time")) == time)
            return id;
    }
    return {};
}

namespace {
// Declared ahead because op_call uses it before its definition further down.
std::optional<ApiCall> call_of(const QJsonObject &op, const QString &slot_id, const QString &teacher_kind);
} // namespace

std::optional<ApiCall> op_call(const QJsonObject &op, const QString &slot_id, const QString &teacher_kind)
{
    std::optional<ApiCall> call = call_of(op, slot_id, teacher_kind);
    // The id of the queued change serves as the idempotency key, so a second sending of the same
    // change carries the same key as the first. A change without an id goes out without the
    // header.
    const QString key = trimmed_field(op, QStringLiteral("id"));
    if (call && !key.isEmpty())
        call->headers.append({ApiRequests::IDEMPOTENCY_HEADER, key.toUtf8()});
    return call;
}

namespace {
std::optional<ApiCall> call_of(const QJsonObject &op, const QString &slot_id, const QString &teacher_kind)
{
    using namespace SlotCacheRules;
    // The slot id comes from the caller and not from the change, whose own `slotId` may be blank
    // or local. Opening is the one kind that needs no slot id, and the one that uses the teacher
    // kind.
    const QString kind = trimmed_field(op, QStringLiteral("kind"));
    if (kind == KIND_OPEN)
        return SlotsApi::open_call(trimmed_field(op, QStringLiteral("date")), times_of(op), teacher_kind.trimmed());
    if (kind == KIND_BOOK)
        return SlotsApi::book_call(slot_id);
    if (kind == KIND_BOOK_ON_BEHALF)
        return SlotsApi::book_on_behalf_call(slot_id, trimmed_field(op, QStringLiteral("studentId")));
    if (kind == KIND_UNBOOK_ON_BEHALF)
        return SlotsApi::unbook_on_behalf_call(slot_id, trimmed_field(op, QStringLiteral("studentId")));
    if (kind == KIND_CANCEL_REQUEST)
        return SlotsApi::cancel_request_call(slot_id, trimmed_field(op, QStringLiteral("reason")));
    if (kind == KIND_CLOSE)
        return SlotsApi::close_call(slot_id);
    if (kind == KIND_ATTENDANCE)
        return SlotsApi::attendance_call(slot_id, attended_of(op));
    if (kind == KIND_CANCEL_APPROVE)
        return SlotsApi::cancel_approve_call(slot_id);
    if (kind == KIND_CANCEL_DECLINE)
        return SlotsApi::cancel_decline_call(slot_id);
    // The note goes out untrimmed, so its leading spaces and line breaks survive, unlike the
    // cancel reason above.
    if (kind == KIND_NOTE)
        return SlotsApi::note_call(slot_id, SlotRecords::text_of(op.value(QStringLiteral("note"))));
    // post_op turns this into a 400 failure, which is a drop status, so an unknown kind leaves the
    // queue instead of blocking it.
    return std::nullopt;
}
} // namespace

// Example: a booking was sent but its answer was lost, and the second sending is refused with 409.
// If the fresh list shows the slot booked by this user, the run counts the change as sent and
// shows no warning.
bool already_applied(const QJsonObject &op, const QJsonArray &server_slots, const QString &self_id)
{
    using namespace SlotCacheRules;
    const QJsonObject slot = server_slot_for(op, server_slots);
    if (slot.isEmpty())
        return false;
    const QString kind = trimmed_field(op, QStringLiteral("kind"));
    const QString status = trimmed_field(slot, kStatus);
    const QString student = trimmed_field(slot, QStringLiteral("studentId"));
    // Without the check for an empty self_id, a booked slot lacking a `studentId` would pass as
    // the user's own.
    if (kind == KIND_BOOK)
        return status == QLatin1String("booked") && !self_id.isEmpty() && student == self_id;
    if (kind == KIND_BOOK_ON_BEHALF)
        return status == QLatin1String("booked") && student == trimmed_field(op, QStringLiteral("studentId"));
    if (kind == KIND_UNBOOK_ON_BEHALF)
        return status == QLatin1String("free");
    if (kind == KIND_CANCEL_REQUEST)
        return status == QLatin1String("cancel_requested");
    // Closing a slot and approving a cancellation are both recognised by the same end state, while
    // a declined cancellation puts the slot back to booked.
    if (kind == KIND_CLOSE || kind == KIND_CANCEL_APPROVE)
        return status == QLatin1String("cancelled");
    if (kind == KIND_CANCEL_DECLINE)
        return status == QLatin1String("booked");
    if (kind == KIND_ATTENDANCE)
        return status == (attended_of(op) ? QLatin1String("completed") : QLatin1String("missed"));
    // Opening slots and notes are not compared with the server's list, so a refusal of either is
    // dropped with its warning even when it had been sent before.
    return false;
}

QString now_text(const QDateTime &utc_now)
{
    // The text carries no zone mark, so a reader has to know it is UTC: 12:00 at UTC+3 is written
    // as 09:00.
    return utc_now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace SlotReplayRules
