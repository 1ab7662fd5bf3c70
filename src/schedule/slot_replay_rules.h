#pragma once

#include "schedule/slots_api.h"
#include "services/api_outcome.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The replay's decisions over plain values: which answer throws a queued change away, what the
// user is told about it, which request a change sends, and whether a refused repeat means the
// server already holds the change.
namespace SlotReplayRules {

constexpr int SYNC_MAX_STEPS = 40;

inline const QString LOCAL_PREFIX = QStringLiteral("local:");
// Set on a queued change just before it is sent: the answer to that send may never have been
// seen, so a refusal of the next send may mean the first one went through.
inline const QString SENT_MARK = QStringLiteral("sent_once");

inline const QString SYNCING_TEXT = QStringLiteral("Отправляем изменения…");
inline const QString SENT_TEXT = QStringLiteral("Отправлено изменений: %1");
inline const QString PARTLY_TEXT = QStringLiteral("Часть изменений не отправилась — повторим позже");
inline const QString SLOT_MISSING_TEXT = QStringLiteral("Слот не найден на сервере");
inline const QString UNKNOWN_KIND_TEXT = QStringLiteral("Неизвестное изменение");

bool is_local_id(const QString &id);
// A refusal for good: the change leaves the queue with its warning. A denied right
// ("FORBIDDEN") is one too, or it would hold back every later change for ever.
bool is_drop_status(const ApiOutcome &outcome);
// The warning for a dropped change; `server_message` is used only by kinds without a text.
QString op_error_text(const QJsonObject &op, const QString &server_message);

// The warning for a change dropped on `outcome`: a denied right names the change and says so,
// any other refusal says what became of the slot.
QString drop_warning(const QJsonObject &op, const ApiOutcome &outcome);
inline const QString FORBIDDEN_TEXT = QStringLiteral("Нет доступа к этому действию");

// The first non-blank time of the change's `times`.
QString first_time(const QJsonObject &op);
// Id of the first slot at that date and time that the server knows.
QString find_server_slot_id(const QJsonArray &slot_list, const QString &date, const QString &time);
// The request that sends the change to the slot `slot_id` (ignored by an opening); nullopt for a
// kind this version does not know. It carries the change's id as its Idempotency-Key, on every
// try alike, so that a server that acted on a try whose answer was lost does not act twice.
std::optional<ApiCall> op_call(const QJsonObject &op, const QString &slot_id, const QString &teacher_kind);
// The slot at the change's date and time already shows what the change makes of it, so a
// repeated send that the server refuses has nothing left to do.
bool already_applied(const QJsonObject &op, const QJsonArray &server_slots, const QString &self_id);

// The current UTC time as YYYY-MM-DDTHH:MM:SS.
QString now_text(const QDateTime &utc_now);

} // namespace SlotReplayRules
