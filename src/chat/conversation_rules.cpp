/*
 * Decides, from a message's JSON or an error code alone, how the chat orders, marks, quotes and
 * words things; no function here keeps state between calls. Ids from the JSON are trimmed before
 * they meet the caller's ids, which are compared as given. A quote takes two stages:
 * quote_snapshot cuts a message down to a small record, then quote_author and quote_body turn such
 * a record into the lines shown. The cut relies on char_count and first_chars agreeing on what one
 * character is.
 */
#include "chat/conversation_rules.h"

#include "services/chat_api.h"

#include <QJsonArray>
#include <QUrl>

#include <functional>

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace ConversationRules {

namespace {

const QString kCreatedAt = QStringLiteral("createdAt");
const QString kId = QStringLiteral("id");

// The ids of a list member; not a list gives none.
bool list_holds(const QJsonValue &list, const std::function<bool(const QString &)> &match)
{
    if (!list.isArray())
        return false;
    for (const QJsonValue &entry : list.toArray()) {
        if (match(text_of(entry).trimmed()))
            return true;
    }
    return false;
}

} // namespace

// Sorting thousands of messages calls this often: a text, as the fields almost always are, is
// read straight.
static QString key_of(const QJsonObject &message, const QString &key)
{
    const QJsonValue value = message.value(key);
    return value.isString() ? value.toString() : text_of(value);
}

// A strict order, as sorting needs: of two messages with equal time and id, neither comes before
// the other. Ids compare as text too, so at the same time "10" goes before "9".
bool comes_before(const QJsonObject &a, const QJsonObject &b)
{
    const QString at = key_of(a, kCreatedAt);
    const QString bt = key_of(b, kCreatedAt);
    if (at != bt)
        return at < bt;
    return key_of(a, kId) < key_of(b, kId);
}

Delivery delivery_state(const QJsonObject &message, const QString &my_id, const QString &peer_id)
{
    // With no peer known, the user's own id is passed over, since their own reading says nothing
    // about the other side.
    const auto by = [&](const QString &id) { return peer_id.isEmpty() ? !id.isEmpty() && id != my_id : id == peer_id; };
    // Read is tested first, so a message whose reader is missing from `deliveredTo` still shows as
    // read.
    if (list_holds(message.value(QStringLiteral("readBy")), by))
        return Delivery::Read;
    if (list_holds(message.value(QStringLiteral("deliveredTo")), by))
        return Delivery::Delivered;
    return Delivery::Sent;
}

QString mark_text(Delivery state)
{
    return state == Delivery::Sent ? QStringLiteral("✓") : QStringLiteral("✓✓");
}

bool is_own(const QJsonObject &message, const QString &my_id)
{
    // Without the empty test, a message lacking a sender would count as the user's own while my_id
    // is unknown.
    return !my_id.isEmpty() && trimmed_text_of(message.value(QStringLiteral("senderId"))) == my_id;
}

bool is_deleted(const QJsonObject &message)
{
    return ChatRecords::is_deleted(message);
}

QJsonObject quote_snapshot(const QJsonObject &message)
{
    QString text = text_of(message.value(QStringLiteral("text"))).trimmed();
    // The two-unit line end goes first; taken singly, its halves would leave two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The ellipsis counts towards the limit: 250 characters become 199 and the mark, 200 in all,
    // while a text of exactly 200 stays whole.
    if (char_count(text) > REPLY_PREVIEW_CHARS)
        text = first_chars(text, REPLY_PREVIEW_CHARS - 1) + QStringLiteral("…");
    return QJsonObject{{kId, text_of(message.value(kId))},
                       {QStringLiteral("senderId"), text_of(message.value(QStringLiteral("senderId")))},
                       {QStringLiteral("senderName"), text_of(message.value(QStringLiteral("senderName")))},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("imageUrl"), text_of(message.value(QStringLiteral("imageUrl")))},
                       {QStringLiteral("deleted"), is_deleted(message)}};
}

QString quote_author(const QJsonObject &quote, const QString &my_id)
{
    if (!my_id.isEmpty() && text_of(quote.value(QStringLiteral("senderId"))).trimmed() == my_id)
        return QStringLiteral("Вы");
    const QString name = trimmed_text_of(quote.value(QStringLiteral("senderName")));
    return name.isEmpty() ? QStringLiteral("Собеседник") : name;
}

QString quote_body(const QJsonObject &quote)
{
    if (quote.value(QStringLiteral("deleted")).toBool())
        return DELETED_TEXT;
    const QString text = text_of(quote.value(QStringLiteral("text"))).trimmed();
    if (!text.isEmpty())
        return text;
    return trimmed_text_of(quote.value(QStringLiteral("imageUrl"))).isEmpty() ? QStringLiteral("Сообщение")
                                                                              : QStringLiteral("📷 Фото");
}

bool is_failed(const QJsonObject &message)
{
    return message.value(FAILED_KEY).toBool();
}

bool is_local(const QString &id)
{
    return id.startsWith(LOCAL_PREFIX);
}

QString error_text(const ApiOutcome &outcome)
{
    const QString &code = outcome.error.code;
    if (code == QLatin1String("TIMEOUT") || code == QLatin1String("NETWORK_ERROR") ||
        code == QLatin1String("NETWORK") || code == QLatin1String("CONNECTION_ERROR"))
        return QStringLiteral("Нет соединения с сервером. Проверьте интернет и повторите.");
    if (code == QLatin1String("CHAT_FORBIDDEN"))
        return QStringLiteral("Нет доступа к этому чату.");
    if (code == QLatin1String("RATE_LIMITED"))
        return QStringLiteral("Слишком много запросов. Подождите немного.");
    // A code not matched above falls back to the outcome's own message, and to a general line when
    // that is blank.
    const QString message = outcome.error.message.trimmed();
    return message.isEmpty() ? QStringLiteral("Не удалось загрузить чат.") : message;
}

QString chat_error_text(const QString &code, const QString &message)
{
    if (code == QLatin1String("CHAT_FORBIDDEN"))
        return QStringLiteral("Нет доступа к этому чату.");
    if (code == QLatin1String("RATE_LIMITED"))
        return QStringLiteral("Слишком часто. Подождите немного.");
    if (code == QLatin1String("VALIDATION_ERROR"))
        return QStringLiteral("Проверьте текст сообщения.");
    const QString text = message.trimmed();
    return text.isEmpty() ? QStringLiteral("Ошибка чата.") : text;
}

bool is_not_found(const ApiOutcome &outcome)
{
    return outcome.status == 404 || is_not_found_code(outcome.error.code);
}

bool is_not_found_code(const QString &code)
{
    const QString upper = code.toUpper();
    return upper == QLatin1String("NOT_FOUND") || upper == QLatin1String("CHAT_NOT_FOUND");
}

bool is_frame_code(const QString &code)
{
    const QString upper = code.toUpper();
    return upper == QLatin1String("BAD_FRAME") || upper == QLatin1String("FRAME_TOO_LARGE");
}

int char_count(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Counts each UTF-16 unit except a low surrogate that completes a pair, so "a" followed by
        // "😀" is three units but two characters. A lone surrogate counts as one, as it does in
        // first_chars.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

QString first_chars(const QString &text, int count)
{
    qsizetype end = 0;
    // Moves by whole characters until the count or the text runs out: a short text comes back
    // whole, and a count of zero or less gives an empty one.
    for (int taken = 0; end < text.size() && taken < count; ++taken) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

bool may_open_link(const QString &address)
{
    const QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

} // namespace ConversationRules
