/*
 * Reads chat records out of loosely typed JSON and makes the chat's REST calls. A ChatApi method
 * checks the ids that go into its path, builds path and body, and hands back ApiClient's task; the
 * caller awaits the ApiOutcome and passes it, or its data, to the matching ChatReplies reader.
 * Those readers rest on the ChatRecords helpers, which turn a missing or wrongly typed member into
 * an empty value, so a malformed reply gives empty results rather than an error. ChatApi keeps no
 * state beyond the client reference, so its calls need no particular order.
 */
#include "services/chat_api.h"

#include "services/api_call.h"

#include "platform/json_text.h"
#include "services/api_client.h"
#include "services/api_request.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace ChatRecords {

QString text_of(const QJsonValue &value, const QString &fallback)
{
    return json_text(value, JsonText::PRECISE, fallback);
}

QString trimmed_text_of(const QJsonValue &value, const QString &fallback)
{
    return json_text(value, JsonText::PRECISE_TRIMMED, fallback);
}

// The {} for a wrong type lets lookups chain: with data null, object_of(data).value("message") is
// undefined, and a second object_of gives {} again.
QJsonObject object_of(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

bool is_deleted(const QJsonObject &message)
{
    // Only a real JSON true counts here: a 1 or the text "true" falls through, and deletedAt then
    // decides.
    const QJsonValue deleted = message.value(QStringLiteral("deleted"));
    if (deleted.isBool() && deleted.toBool())
        return true;
    const QJsonValue at = message.value(QStringLiteral("deletedAt"));
    return at.isString() && !at.toString().trimmed().isEmpty();
}

QString message_key(const QJsonObject &message)
{
    const QString id = text_of(message.value(QStringLiteral("id")));
    if (!id.isEmpty())
        return id;
    // Without an id, the key looks like "u7|<createdAt>|<64 hex digits>". Hashing keeps it short
    // however long the text is. Two such messages with equal sender, time and text share one key,
    // while a changed text gives a new one.
    const QByteArray digest =
        QCryptographicHash::hash(text_of(message.value(QStringLiteral("text"))).toUtf8(), QCryptographicHash::Sha256);
    return text_of(message.value(QStringLiteral("senderId"))) + QLatin1Char('|') +
        text_of(message.value(QStringLiteral("createdAt"))) + QLatin1Char('|') + QString::fromLatin1(digest.toHex());
}

} // namespace ChatRecords

namespace ChatReplies {

using ChatRecords::object_of;

// Elements that are not records are skipped, so every reader gets objects only.
QJsonArray chats(const QJsonValue &data)
{
    return json_objects(object_of(data).value(QStringLiteral("chats")));
}

QJsonArray peers(const QJsonValue &data)
{
    return json_objects(object_of(data).value(QStringLiteral("peers")));
}

// Takes the whole outcome rather than its data, because ok needs both a successful call and a chat
// id. The id is trimmed first, so a blank one counts as missing.
DirectChat direct_chat(const ApiOutcome &outcome)
{
    DirectChat out;
    const QJsonObject data = object_of(outcome.data);
    out.chat_id = ChatRecords::trimmed_text_of(data.value(QStringLiteral("chatId")));
    out.peer = object_of(data.value(QStringLiteral("peer")));
    out.ok = outcome.ok && !out.chat_id.isEmpty();
    return out;
}

MessagePage messages_page(const QJsonValue &data)
{
    const QJsonObject object = object_of(data);
    MessagePage page;
    page.messages = json_objects(object.value(QStringLiteral("messages")));
    // A missing or non-boolean hasMore reads as false, so such a reply presents its page as the
    // last.
    const QJsonValue more = object.value(QStringLiteral("hasMore"));
    page.has_more = more.isBool() && more.toBool();
    return page;
}

QJsonObject sent_message(const QJsonValue &data)
{
    return object_of(data);
}

// Here the record sits one level down, under "message"; in the reply to a send, data is itself the
// record.
QJsonObject deleted_message(const QJsonValue &data)
{
    return object_of(object_of(data).value(QStringLiteral("message")));
}

namespace {
// Keeps order and duplicates but drops elements with no text: [12, "a", null, ""] gives "12" and
// "a".
QStringList ids_of(const QJsonValue &value)
{
    QStringList ids;
    if (!value.isArray())
        return ids;
    for (const QJsonValue &element : value.toArray()) {
        const QString id = ChatRecords::text_of(element);
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}
} // namespace

BulkResult bulk_delete(const QJsonValue &data)
{
    const QJsonObject object = object_of(data);
    // Filled by position, so the two lists must stay in the order of BulkResult's fields.
    return {ids_of(object.value(QStringLiteral("deleted"))), ids_of(object.value(QStringLiteral("skipped")))};
}

QString attachment_url(const QJsonValue &data)
{
    return ChatRecords::trimmed_text_of(object_of(data).value(QStringLiteral("url")));
}

// The status is tested first, and the code matters only for other failures: a 400 with code
// "not_implemented" still counts as a missing call.
bool lacks_call(const ApiOutcome &outcome)
{
    if (outcome.ok)
        return false;
    if (outcome.status == 404 || outcome.status == 405 || outcome.status == 501)
        return true;
    // Servers spell their codes in either case, as every other code reader here allows.
    const QString code = outcome.error.code.toUpper();
    return code == QLatin1String("METHOD_NOT_ALLOWED") || code == QLatin1String("NOT_IMPLEMENTED");
}

} // namespace ChatReplies

namespace {

// "." and ".." cannot be carried in a path: URLs decode "%2E" back to a dot, and the dot
// segment would then climb out of its place and aim the request at another endpoint. No chat
// or message has such an id, so a call with one is answered here and sends nothing.
bool unusable_id(const QString &id)
{
    return !ApiRequests::usable_path_id(id);
}

// A coroutine only so that the local answer comes as the same task type as a real call, and
// callers await both alike.
QCoro::Task<ApiOutcome> unknown_id()
{
    co_return ApiLocal::unusable_id();
}

} // namespace

QString ChatApi::encode_id(const QString &id)
{
    return ApiRequests::path_segment(id);
}

QString ChatApi::chat_path(const QString &chat_id, const QString &tail)
{
    return QStringLiteral("/chats/") + encode_id(chat_id) + tail;
}

// The message part is passed to chat_path as its tail, so each id is encoded once. The tail itself
// goes in unencoded and must be ready path text: chat "a/b", message "7" and "/delivered" give
// "/chats/a%2Fb/messages/7/delivered".
QString ChatApi::message_path(const QString &chat_id, const QString &message_id, const QString &tail)
{
    return chat_path(chat_id, QStringLiteral("/messages/") + encode_id(message_id) + tail);
}

QString ChatApi::attachment_filename(const QString &picked_name)
{
    // Folders and only the last extension are removed: "trip.day1.png" becomes "trip.day1.jpg". A
    // name such as ".png" has nothing before its dot and becomes "photo.jpg".
    const QString base = QFileInfo(picked_name.trimmed()).completeBaseName();
    return base.isEmpty() ? QStringLiteral("photo.jpg") : base + QStringLiteral(".jpg");
}

QCoro::Task<ApiOutcome> ChatApi::list_chats()
{
    return api_.get_json(QStringLiteral("/chats"));
}

QCoro::Task<ApiOutcome> ChatApi::list_peers()
{
    return api_.get_json(QStringLiteral("/chats/peers"));
}

// The peer id travels in the JSON body, not the path, so it needs no path check.
QCoro::Task<ApiOutcome> ChatApi::open_direct(QString peer_id)
{
    return api_.post_json(QStringLiteral("/chats/direct"), QJsonObject{{QStringLiteral("peerId"), peer_id}});
}

QCoro::Task<ApiOutcome> ChatApi::messages(QString chat_id, QString before_id)
{
    if (unusable_id(chat_id))
        return unknown_id();
    // The limit is sent on every request, and before_id goes into the query, so only chat_id is
    // checked.
    ApiQuery query{{QStringLiteral("limit"), PAGE_SIZE}};
    if (!before_id.isEmpty())
        query.append({QStringLiteral("before"), before_id});
    return api_.get_json(chat_path(chat_id, QStringLiteral("/messages")), query);
}

QCoro::Task<ApiOutcome> ChatApi::send_message(QString chat_id, QString text, QString reply_to_id, QString image_url)
{
    if (unusable_id(chat_id))
        return unknown_id();
    QJsonObject body;
    // The two kinds exclude each other: when image_url is set, text is not sent at all.
    if (!image_url.isEmpty())
        body.insert(QStringLiteral("imageUrl"), image_url);
    else
        body.insert(QStringLiteral("text"), text);
    if (!reply_to_id.isEmpty())
        body.insert(QStringLiteral("replyToId"), reply_to_id);
    return api_.post_json(chat_path(chat_id, QStringLiteral("/messages")), body);
}

QCoro::Task<ApiOutcome> ChatApi::delete_message(QString chat_id, QString message_id)
{
    // Both ids become path segments, so both must pass before anything is sent.
    if (unusable_id(chat_id) || unusable_id(message_id))
        return unknown_id();
    return api_.delete_json(message_path(chat_id, message_id), QJsonObject());
}

QCoro::Task<ApiOutcome> ChatApi::clear_messages(QString chat_id)
{
    if (unusable_id(chat_id))
        return unknown_id();
    return api_.delete_json(chat_path(chat_id, QStringLiteral("/messages")), QJsonObject());
}

QCoro::Task<ApiOutcome> ChatApi::bulk_delete(QString chat_id, QStringList ids)
{
    if (unusable_id(chat_id))
        return unknown_id();
    // The ids go into the body unchecked, and an empty list is still sent, as [].
    return api_.post_json(chat_path(chat_id, QStringLiteral("/messages/bulk-delete")),
                          QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
}

QCoro::Task<ApiOutcome> ChatApi::upload_attachment(QString chat_id, QString picked_name, QByteArray jpeg)
{
    if (unusable_id(chat_id))
        return unknown_id();
    // Base64 turns every 3 bytes into 4 characters, so a 300,000-byte picture makes a
    // 400,000-character body member.
    QJsonObject body{{QStringLiteral("filename"), attachment_filename(picked_name)},
                     {QStringLiteral("mime"), QStringLiteral("image/jpeg")},
                     {QStringLiteral("contentBase64"), QString::fromLatin1(jpeg.toBase64())}};
    return api_.post_json(chat_path(chat_id, QStringLiteral("/attachments")), body);
}

QCoro::Task<ApiOutcome> ChatApi::mark_read(QString chat_id, QString message_id)
{
    if (unusable_id(chat_id))
        return unknown_id();
    // An empty message_id is sent as it is, whereas ChatClient::mark_read leaves the member out.
    return api_.post_json(chat_path(chat_id, QStringLiteral("/read")),
                          QJsonObject{{QStringLiteral("messageId"), message_id}});
}

QCoro::Task<ApiOutcome> ChatApi::mark_delivered(QString chat_id, QString message_id)
{
    if (unusable_id(chat_id) || unusable_id(message_id))
        return unknown_id();
    return api_.post_json(message_path(chat_id, message_id, QStringLiteral("/delivered")), QJsonObject());
}
