#pragma once

#include "services/api_outcome.h"

#include <QJsonObject>
#include <QString>

// The conversation's pure rules: the order of messages, their delivery marks, the time on a
// bubble, the texts of failures and which links may be opened.
namespace ConversationRules {

// Messages per page of history.
constexpr int HISTORY_LIMIT = 50;

inline const QString DELETED_TEXT = QStringLiteral("Сообщение удалено");
inline const QString NOT_SENT_TEXT = QStringLiteral("Не отправлено");
inline const QString LOAD_OLDER_TEXT = QStringLiteral("Загрузить раньше");
// The client's own mark on an echo that will never reach the server.
inline const QString FAILED_KEY = QStringLiteral("_failed");
inline const QString LOCAL_PREFIX = QStringLiteral("local-");

// Older first: `createdAt` compared as plain text (a missing one is empty and comes first),
// then `id`.
bool comes_before(const QJsonObject &a, const QJsonObject &b);

enum class Delivery { Sent, Delivered, Read };

// With a peer id known, its place in `readBy` / `deliveredTo`; without one, any id there but
// the user's own.
Delivery delivery_state(const QJsonObject &message, const QString &my_id, const QString &peer_id);
// "✓" for a message only sent, "✓✓" once delivered or read (the colour tells those apart).
QString mark_text(Delivery state);

bool is_own(const QJsonObject &message, const QString &my_id);
// Deleted for everyone.
bool is_deleted(const QJsonObject &message);

// Quotes: the snapshot of a message that a reply carries, the author line ("Вы" for the
// user's own) and the body line of a quote.
constexpr int REPLY_PREVIEW_CHARS = 200;
QJsonObject quote_snapshot(const QJsonObject &message);
QString quote_author(const QJsonObject &quote, const QString &my_id);
QString quote_body(const QJsonObject &quote);
bool is_failed(const QJsonObject &message);
bool is_local(const QString &id);

// The texts of a failed call and of a socket error.
QString error_text(const ApiOutcome &outcome);
QString chat_error_text(const QString &code, const QString &message);
// The chat is gone: "NOT_FOUND" or "CHAT_NOT_FOUND" in any case, or status 404.
bool is_not_found(const ApiOutcome &outcome);
// Socket error codes that mean the open chat may be gone, and those the window ignores.
bool is_not_found_code(const QString &code);
bool is_frame_code(const QString &code);

// Lengths as the user counts them: in characters (code points), so an emoji is one and a
// cut never splits a surrogate pair.
int char_count(const QString &text);
QString first_chars(const QString &text, int count);

// Only web addresses leave the app from a message: http and https, trimmed; anything else
// (javascript:, file:, intent:, a bare host) is refused.
bool may_open_link(const QString &address);

} // namespace ConversationRules
