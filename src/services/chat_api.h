#pragma once

#include "services/api_outcome.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class ApiClient;

// Reading rules shared by the chat's records: ids are opaque texts, a member of the wrong
// type counts as empty, and list elements that are not objects are skipped.
namespace ChatRecords {
// A string gives itself, a number its decimal text, a bool "true"/"false"; anything else the fallback.
QString text_of(const QJsonValue &value, const QString &fallback = QString());
// As text_of, trimmed of surrounding blanks: for names and ids inside records.
QString trimmed_text_of(const QJsonValue &value, const QString &fallback = QString());
QJsonObject object_of(const QJsonValue &value);
// Deleted for everyone: `deleted` is true or `deletedAt` is a non-blank text.
bool is_deleted(const QJsonObject &message);
// The key that tells repeated messages apart: the id, else sender, time and the text's digest.
QString message_key(const QJsonObject &message);
} // namespace ChatRecords

// What the chat's REST replies carry, read from an outcome's `data`.
namespace ChatReplies {
QJsonArray chats(const QJsonValue &data);
QJsonArray peers(const QJsonValue &data);

struct DirectChat {
    bool ok = false; // false when the call failed or the reply holds no chat id
    QString chat_id;
    QJsonObject peer; // {} when missing
};
DirectChat direct_chat(const ApiOutcome &outcome);

struct MessagePage {
    QJsonArray messages;
    bool has_more = false;
};
MessagePage messages_page(const QJsonValue &data);
// The stored message of a send; {} when missing (which counts as a failure).
QJsonObject sent_message(const QJsonValue &data);
QJsonObject deleted_message(const QJsonValue &data);

struct BulkResult {
    QStringList deleted;
    QStringList skipped;
};
BulkResult bulk_delete(const QJsonValue &data);
QString attachment_url(const QJsonValue &data);
// The server has no clear or bulk-delete call: 404, 405, 501 or the matching codes.
bool lacks_call(const ApiOutcome &outcome);
} // namespace ChatReplies

// The chat's REST endpoints under "/chats". Chat and message ids are percent-encoded into the
// path, so that an id holding "/", "?" or ".." can never point a request somewhere else.
class ChatApi {
public:
    static constexpr int PAGE_SIZE = 50;

    explicit ChatApi(ApiClient &api) : api_(api) {}

    // "/chats/<chat>" followed by the given tail, each id percent-encoded.
    static QString chat_path(const QString &chat_id, const QString &tail = QString());
    static QString message_path(const QString &chat_id, const QString &message_id, const QString &tail = QString());
    static QString encode_id(const QString &id);
    // The upload's file name: the picked file's own name with ".jpg" as its extension.
    static QString attachment_filename(const QString &picked_name);

    QCoro::Task<ApiOutcome> list_chats();
    QCoro::Task<ApiOutcome> list_peers();
    QCoro::Task<ApiOutcome> open_direct(QString peer_id);
    // The newest page when `before_id` is empty, else the page older than that message.
    QCoro::Task<ApiOutcome> messages(QString chat_id, QString before_id = QString());
    // A text message (with an optional reply), or a photo when `image_url` is given.
    QCoro::Task<ApiOutcome> send_message(QString chat_id, QString text, QString reply_to_id = QString(),
                                         QString image_url = QString());
    QCoro::Task<ApiOutcome> delete_message(QString chat_id, QString message_id);
    QCoro::Task<ApiOutcome> clear_messages(QString chat_id);
    QCoro::Task<ApiOutcome> bulk_delete(QString chat_id, QStringList ids);
    QCoro::Task<ApiOutcome> upload_attachment(QString chat_id, QString picked_name, QByteArray jpeg);
    QCoro::Task<ApiOutcome> mark_read(QString chat_id, QString message_id);
    QCoro::Task<ApiOutcome> mark_delivered(QString chat_id, QString message_id);

private:
    ApiClient &api_;
};
