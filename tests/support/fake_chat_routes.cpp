/*
 * Answers the chat part of the HTTP interface from lists held in memory. A test fills these
 * through the add methods, and install registers one handler per route that reads or changes the
 * same lists, so what one request posts the next one can fetch. Messages are kept per chat id,
 * oldest first, and new ones are appended. Read and delivered reports are only recorded and leave
 * the messages as they are.
 */
#include "fake_chat_routes.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kSegment = QStringLiteral("([^/]+)");

// The anchors and the slash-free segment make a pattern fit one path shape only: the one for
// /messages does not take /messages/r-1. The first capture is the chat id.
QRegularExpression pattern(const QString &tail)
{
    return QRegularExpression(QStringLiteral("^/chats/") + kSegment + tail + QLatin1Char('$'));
}

FakeReply chat_missing()
{
    return FakeReply::error(404, QStringLiteral("CHAT_NOT_FOUND"), QStringLiteral("Чат не найден"));
}

} // namespace

FakeChatRoutes::FakeChatRoutes(FakeSchoolServer &server)
{
    install(server);
}

void FakeChatRoutes::add_chat(const QJsonObject &chat)
{
    chats_.append(chat);
}

void FakeChatRoutes::add_peer(const QJsonObject &peer)
{
    peers_.append(peer);
}

// The chat is not checked here. Messages added for an id that is not in the chat list stay hidden
// from the listing route, which answers 404 until the chat is added.
void FakeChatRoutes::add_message(const QString &chat_id, const QJsonObject &message)
{
    messages_[chat_id].append(message);
}

bool FakeChatRoutes::has_chat(const QString &chat_id) const
{
    for (const QJsonValue &chat : chats_) {
        if (chat.toObject().value(QStringLiteral("id")).toString() == chat_id)
            return true;
    }
    return false;
}

// The handlers capture this object, so it has to live as long as the server may still call them.
void FakeChatRoutes::install(FakeSchoolServer &server)
{
    server.route("GET", QStringLiteral("/chats"), [this](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{{QStringLiteral("chats"), chats_}});
    });
    server.route("GET", QStringLiteral("/chats/peers"), [this](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{{QStringLiteral("peers"), peers_}});
    });
    server.route("POST", QStringLiteral("/chats/direct"), [this](const RecordedRequest &request) {
        const QString peer_id = request.json().value(QStringLiteral("peerId")).toString();
        for (const QJsonValue &value : std::as_const(peers_)) {
            QJsonObject peer = value.toObject();
            if (peer.value(QStringLiteral("id")).toString() != peer_id)
                continue;
            QString chat_id = peer.value(QStringLiteral("chatId")).toString();
            // A peer that already has a chat id gets it back and no chat is added. Otherwise the
            // id is made from the peer's: u-2 gives direct-u-2, and the new chat joins the list,
            // so that has_chat accepts it from then on.
            if (chat_id.isEmpty()) {
                chat_id = QStringLiteral("direct-") + peer_id;
                chats_.append(QJsonObject{{QStringLiteral("id"), chat_id}, {QStringLiteral("peer"), peer}});
            }
            // Works on a copy, so the entry in the peer list keeps its chat id.
            peer.remove(QStringLiteral("chatId"));
            return FakeReply::json(200, QJsonObject{{QStringLiteral("chatId"), chat_id}, {QStringLiteral("peer"), peer}});
        }
        return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Собеседник не найден"));
    });

    const QRegularExpression list = pattern(QStringLiteral("/messages"));
    server.route_matching("GET", list, [this, list](const RecordedRequest &request) {
        const QString chat_id = request.path_captures(list).value(0);
        if (!has_chat(chat_id))
            return chat_missing();
        const QUrlQuery query(request.query_text());
        // A missing or unreadable limit turns into 0 and is raised to 1; anything above 100 is cut
        // to 100.
        const int limit = qBound(1, query.queryItemValue(QStringLiteral("limit")).toInt(), 100);
        const QString before = query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded);
        const QJsonArray all = messages_.value(chat_id);
        // The page ends just before the message named by "before". Without that parameter, or with
        // an unknown id, the end stays at the list's size and the newest messages are returned.
        qsizetype end = all.size();
        if (!before.isEmpty()) {
            for (qsizetype i = 0; i < all.size(); ++i) {
                if (all.at(i).toObject().value(QStringLiteral("id")).toString() == before)
                    end = i;
            }
        }
        // With five messages, "before" naming the fourth and a limit of 2, end is 3 and begin is
        // 1: the page holds the second and third messages, and hasMore is true because the first
        // is still left.
        const qsizetype begin = std::max<qsizetype>(0, end - limit);
        QJsonArray page;
        for (qsizetype i = begin; i < end; ++i)
            page.append(all.at(i));
        return FakeReply::json(200, QJsonObject{{QStringLiteral("messages"), page}, {QStringLiteral("hasMore"), begin > 0}});
    });
    server.route_matching("POST", list, [this, list](const RecordedRequest &request) {
        const QString chat_id = request.path_captures(list).value(0);
        if (!has_chat(chat_id))
            return chat_missing();
        QJsonObject message = request.json();
        // Replaces any id the client sent. The counter is shared with the uploads, so message
        // numbers can have gaps but don't repeat.
        message.insert(QStringLiteral("id"), QStringLiteral("r-%1").arg(next_id_++));
        message.insert(QStringLiteral("chatId"), chat_id);
        messages_[chat_id].append(message);
        return FakeReply::json(201, message);
    });
    server.route_matching("DELETE", list, [this, list](const RecordedRequest &request) {
        const QString chat_id = request.path_captures(list).value(0);
        if (!has_chat(chat_id))
            return chat_missing();
        // Empties the history only; the chat itself stays in the list.
        messages_.remove(chat_id);
        return FakeReply::json(200, QJsonObject());
    });

    const QRegularExpression one = pattern(QStringLiteral("/messages/") + kSegment);
    server.route_matching("DELETE", one, [this, one](const RecordedRequest &request) {
        const QStringList ids = request.path_captures(one);
        // Must be a reference, since the change is written back into the stored array. An unknown
        // chat gets an empty array here and so ends in the same 404 as an unknown message.
        QJsonArray &all = messages_[ids.value(0)];
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject message = all.at(i).toObject();
            if (message.value(QStringLiteral("id")).toString() == ids.value(1)) {
                // The message keeps its place and id and loses only its text, so paging by
                // "before" still finds it.
                message.insert(QStringLiteral("deleted"), true);
                message.insert(QStringLiteral("text"), QString());
                all.replace(i, message);
                return FakeReply::json(200, QJsonObject{{QStringLiteral("message"), message}});
            }
        }
        return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Сообщение не найдено"));
    });

    const QRegularExpression bulk = pattern(QStringLiteral("/messages/bulk-delete"));
    // Unlike the single delete, this takes messages out of the list altogether. An id given twice
    // is reported once as deleted and then as skipped, as the first pass has already removed it.
    server.route_matching("POST", bulk, [this, bulk](const RecordedRequest &request) {
        const QString chat_id = request.path_captures(bulk).value(0);
        QJsonArray &all = messages_[chat_id];
        QJsonArray deleted;
        QJsonArray skipped;
        for (const QJsonValue &id : request.json().value(QStringLiteral("ids")).toArray()) {
            bool found = false;
            for (qsizetype i = 0; i < all.size(); ++i) {
                // Compares JSON values with their type, so a number never matches an id stored as
                // text.
                if (all.at(i).toObject().value(QStringLiteral("id")) == id) {
                    all.removeAt(i);
                    found = true;
                    break;
                }
            }
            (found ? deleted : skipped).append(id);
        }
        return FakeReply::json(200, QJsonObject{{QStringLiteral("deleted"), deleted}, {QStringLiteral("skipped"), skipped}});
    });

    const QRegularExpression upload = pattern(QStringLiteral("/attachments"));
    server.route_matching("POST", upload, [this](const RecordedRequest &request) {
        const QByteArray content = QByteArray::fromBase64(request.json().value(QStringLiteral("contentBase64")).toString().toLatin1());
        // The limit applies to the decoded bytes, not to the longer base64 text, and exactly 2 MiB
        // still passes. The content is then dropped; only a new address is returned.
        if (content.size() > 2 * 1024 * 1024)
            return FakeReply::error(413, QStringLiteral("PAYLOAD_TOO_LARGE"), QStringLiteral("Файл слишком большой"));
        return FakeReply::json(200, QJsonObject{{QStringLiteral("url"), QStringLiteral("/uploads/%1.jpg").arg(next_id_++)}});
    });

    const QRegularExpression read = pattern(QStringLiteral("/read"));
    server.route_matching("POST", read, [this, read](const RecordedRequest &request) {
        // Kept in order of arrival as chat id and message id. The message id comes from the body
        // and is empty if the body lacks it.
        read_.append({request.path_captures(read).value(0), request.json().value(QStringLiteral("messageId")).toString()});
        return FakeReply::json(200, QJsonObject());
    });

    const QRegularExpression delivered = pattern(QStringLiteral("/messages/") + kSegment + QStringLiteral("/delivered"));
    server.route_matching("POST", delivered, [this, delivered](const RecordedRequest &request) {
        const QStringList ids = request.path_captures(delivered);
        // Here both ids come from the path, the chat first.
        delivered_.append({ids.value(0), ids.value(1)});
        return FakeReply::json(200, QJsonObject());
    });
}
