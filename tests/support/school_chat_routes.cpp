/*
 * Serves chats over REST and WebSocket frames on top of one shared model. A write from either side
 * changes the model first and is then sent as frames to the sockets of the users concerned, which
 * socket_users_ finds by the user each socket's token named. REST calls pass through
 * _serve_signed_in or _serve_chat, which settle the user and the chat before the handler runs;
 * photo downloads are registered without them. Handlers capture `this`, so the object must live as
 * long as the server can call them.
 */
#include "school_chat_routes.h"

#include "fake_chat_server.h"
#include "fake_school_server.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

namespace {

// Matches one path segment and captures it. In a chat pattern the first capture is the chat id and
// the second, if there is one, the message id.
const QString kSegment = QStringLiteral("([^/]+)");

// Anchored at both ends, so the tail "/messages" matches "/chats/c1/messages" but not
// "/chats/c1/messages/m1/delivered". The tail is regular expression text and isn't escaped.
QRegularExpression chat_pattern(const QString &tail)
{
    return QRegularExpression(QStringLiteral("^/chats/") + kSegment + tail + QLatin1Char('$'));
}

QJsonObject error_frame(const QString &code, const QString &message)
{
    return QJsonObject{{"op", "error"}, {"code", code}, {"message", message}};
}

QString chat_error_text(const QString &code)
{
    if (code == QLatin1String("CHAT_NOT_FOUND"))
        return QStringLiteral("Чат не найден");
    if (code == QLatin1String("CHAT_FORBIDDEN"))
        return QStringLiteral("Нет доступа к чату");
    return QStringLiteral("Ошибка чата");
}

FakeReply chat_not_found()
{
    return FakeReply::error(404, QStringLiteral("CHAT_NOT_FOUND"), chat_error_text(QStringLiteral("CHAT_NOT_FOUND")));
}

FakeReply message_not_found()
{
    return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Сообщение не найдено"));
}

// What a server without the clear and bulk-delete calls answers.
FakeReply lacking_call(int status)
{
    const QString code = status == 404 ? QStringLiteral("NOT_FOUND")
        : status == 501                ? QStringLiteral("NOT_IMPLEMENTED")
                                       : QStringLiteral("METHOD_NOT_ALLOWED");
    return FakeReply::error(status, code, QStringLiteral("Метод не поддерживается"));
}

// The client asks for 50 messages and relies only on `hasMore`; a missing or unreadable limit
// gets the same page, an excessive one the most a page holds.
int page_size(const QUrlQuery &query)
{
    bool ok = false;
    const int asked = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
    // limit=0 gives 1, limit=500 gives 100 and limit=abc gives 50.
    return ok ? qBound(1, asked, SchoolChatRoutes::MAX_PAGE) : SchoolChatRoutes::DEFAULT_PAGE;
}

} // namespace

SchoolChatRoutes::SchoolChatRoutes(FakeSchoolServer &server, SchoolModel &model, bool serve_socket, QObject *parent)
    : QObject(parent), server_(server), model_(model)
{
    _install_rest();
    // Without the socket side socket_users_ stays empty, so the frames that REST calls trigger
    // reach nobody while the calls themselves work as usual.
    if (serve_socket)
        _install_socket();
}

QString SchoolChatRoutes::_user_of(const RecordedRequest &request) const
{
    return model_.user_of_bearer(request.header("Authorization"));
}

// `from` is the socket that sent the message and already has its ack, so it is skipped; the
// sender's other sockets do get the frame. The message goes to all members before any delivered
// mark, so no socket hears of a delivery before the message itself.
void SchoolChatRoutes::_announce(SchoolModel::Chat &chat, const QJsonObject &message, QWebSocket *from)
{
    const QJsonObject frame{{"op", "message"}, {"chatId", chat.id}, {"message", message}};
    for (const QString &member : std::as_const(chat.members))
        _send_to_user(member, frame, from);
    // A recipient with a socket open has the message on its device.
    const QString sender = message.value("senderId").toString();
    for (const QString &member : std::as_const(chat.members)) {
        if (member != sender && model_.online(member))
            _mark_delivered(chat, member, message.value("id").toString());
    }
}

// The frame carries the id the model returns, which needn't be the one asked for. The reader is a
// member too, so the reader's other sockets learn of the mark; when the model finds nothing, no
// frame is sent.
void SchoolChatRoutes::_mark_read(SchoolModel::Chat &chat, const QString &reader, const QString &message_id,
                                  QWebSocket *from)
{
    const auto [found, last] = model_.mark_read(chat, reader, message_id);
    if (!found)
        return;
    const QJsonObject frame{{"op", "read"}, {"chatId", chat.id}, {"messageId", last}, {"userId", reader}};
    for (const QString &member : std::as_const(chat.members))
        _send_to_user(member, frame, from);
}

// Only the author is told, and the author is known only from the stored message, hence the search
// by id. If the model turns the mark down, nobody is notified.
void SchoolChatRoutes::_mark_delivered(SchoolModel::Chat &chat, const QString &user_id, const QString &message_id)
{
    if (!model_.mark_delivered(chat, user_id, message_id))
        return;
    for (const QJsonObject &message : std::as_const(chat.messages)) {
        if (message.value("id").toString() == message_id) {
            _send_to_user(
                message.value("senderId").toString(),
                QJsonObject{{"op", "delivered"}, {"chatId", chat.id}, {"messageId", message_id}, {"userId", user_id}});
            return;
        }
    }
}

// The map is keyed by socket because one user may have several open, so the whole map is walked. A
// user with no socket simply gets nothing.
void SchoolChatRoutes::_send_to_user(const QString &user_id, const QJsonObject &frame, QWebSocket *except)
{
    for (auto it = socket_users_.cbegin(); it != socket_users_.cend(); ++it) {
        if (it.value() == user_id && it.key() != except)
            server_.chat().send_to(it.key(), frame);
    }
}

void SchoolChatRoutes::_install_socket()
{
    FakeChatServer &chat = server_.chat();
    // The token comes in the socket URL's query. _on_joined reads it again with the same decoding,
    // so both steps look up the same text.
    chat.set_admission([this](const QUrl &url) {
        return !model_.user_of_token(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded)).isEmpty();
    });
    chat.set_frame_handler([this](QWebSocket *socket, const QJsonObject &frame) { _on_frame(socket, frame); });
    connect(&chat, &FakeChatServer::client_joined, this, &SchoolChatRoutes::_on_joined);
    connect(&chat, &FakeChatServer::client_left, this, &SchoolChatRoutes::_on_left);
}

void SchoolChatRoutes::_on_frame(QWebSocket *socket, const QJsonObject &frame)
{
    const QString user = socket_users_.value(socket);
    const QString op = frame.value("op").toString();
    // Answered before the user and chat checks, so a keep-alive needs neither.
    if (op == QLatin1String("ping")) {
        server_.chat().send_to(socket, QJsonObject{{"op", "pong"}});
        return;
    }
    if (user.isEmpty() || op.isEmpty()) {
        server_.chat().send_to(socket, error_frame("BAD_FRAME", QStringLiteral("Некорректный кадр")));
        return;
    }
    // Nothing is kept per subscription: frames go to members' sockets whether they subscribed or
    // not, and subscribing only returns the peer's presence. There is therefore nothing to undo.
    if (op == QLatin1String("unsubscribe"))
        return;
    const QString chat_id = frame.value("chatId").toString();
    SchoolModel::Chat *chat = model_.chat_of(chat_id, user);
    if (!chat) {
        // The socket side tells a foreign chat from a missing one, whereas REST answers
        // CHAT_NOT_FOUND for both.
        const QString code =
            model_.has_chat(chat_id) ? QStringLiteral("CHAT_FORBIDDEN") : QStringLiteral("CHAT_NOT_FOUND");
        server_.chat().send_to(socket, error_frame(code, chat_error_text(code)));
        return;
    }
    if (op == QLatin1String("subscribe")) {
        // Picks the other of two members: in [a, b], user a gets index 1 and so b, and user b gets
        // index 0 and so a. value() yields an empty id when that place isn't filled.
        const QString peer = chat->members.value(chat->members.value(0) == user ? 1 : 0);
        server_.chat().send_to(socket,
                               QJsonObject{{"op", "presence"},
                                           {"chatId", chat->id},
                                           {"userId", peer},
                                           {"online", model_.online(peer)},
                                           {"lastSeen", model_.last_seen(peer)}});
    } else if (op == QLatin1String("send")) {
        QString error;
        const QJsonObject message = model_.write_message(*chat, user, frame, &error);
        // An empty object means the message was refused, with the reason in `error`.
        if (message.isEmpty()) {
            server_.chat().send_to(socket, error_frame("VALIDATION_ERROR", error));
            return;
        }
        // The ack goes out before _announce, so the sender can tie its clientId to the stored
        // message before a delivered frame names that message's id.
        server_.chat().send_to(socket,
                               QJsonObject{{"op", "ack"}, {"clientId", frame.value("clientId")}, {"message", message}});
        _announce(*chat, message, socket);
    } else if (op == QLatin1String("read")) {
        _mark_read(*chat, user, frame.value("messageId").toString(), socket);
    } else if (op == QLatin1String("typing")) {
        const QJsonObject typing{{"op", "typing"}, {"chatId", chat->id}, {"userId", user}};
        for (const QString &member : std::as_const(chat->members)) {
            // Typing skips the user altogether, other sockets included, unlike message and read
            // frames, which skip only the originating socket.
            if (member != user)
                _send_to_user(member, typing);
        }
    } else {
        // Reached only when chatId names one of the user's chats; otherwise an unknown op gets the
        // chat error above.
        server_.chat().send_to(socket, error_frame("BAD_FRAME", QStringLiteral("Некорректный кадр")));
    }
}

void SchoolChatRoutes::_on_joined(QWebSocket *socket)
{
    const QString user =
        model_.user_of_token(QUrlQuery(socket->requestUrl()).queryItemValue("token", QUrl::FullyDecoded));
    // Has to be read before socket_opened, which may change the answer. Presence is announced only
    // when the user wasn't online yet, so a second device joins silently.
    const bool was_online = model_.online(user);
    socket_users_.insert(socket, user);
    model_.socket_opened(user);
    if (!was_online)
        _announce_presence(user, true);
}

void SchoolChatRoutes::_on_left(QWebSocket *socket)
{
    const auto it = socket_users_.constFind(socket);
    if (it == socket_users_.constEnd())
        return;
    // Copied before the erase, which invalidates the iterator.
    const QString user = *it;
    socket_users_.erase(it);
    model_.socket_closed(user);
    // Asked after socket_closed, so a user who still has another socket open isn't announced as
    // gone.
    if (!user.isEmpty() && !model_.online(user))
        _announce_presence(user, false);
}

void SchoolChatRoutes::_announce_presence(const QString &user_id, bool online)
{
    // Each frame names one chat, so a member who shares two chats with the user gets two frames.
    for (const SchoolModel::Chat *chat : model_.chats_of_user(user_id)) {
        const QJsonObject frame{{"op", "presence"},
                                {"chatId", chat->id},
                                {"userId", user_id},
                                {"online", online},
                                {"lastSeen", model_.last_seen(user_id)}};
        for (const QString &member : chat->members) {
            if (member != user_id)
                _send_to_user(member, frame);
        }
    }
}

void SchoolChatRoutes::_install_rest()
{
    _serve_signed_in("GET", QStringLiteral("/chats"), [this](const RecordedRequest &, const QString &user) {
        QJsonArray chats;
        for (const SchoolModel::Chat *chat : model_.chats_of_user(user))
            chats.append(model_.chat_record(*chat, user));
        return FakeReply::json(200, QJsonObject{{"chats", chats}});
    });

    _serve_signed_in("GET", QStringLiteral("/chats/peers"), [this](const RecordedRequest &, const QString &user) {
        QJsonArray peers;
        for (const QString &id : model_.user_ids()) {
            if (id == user)
                continue;
            QJsonObject peer = model_.peer_record(id);
            const QString chat_id = model_.direct_chat(user, id);
            // A peer without a direct chat still has the `chatId` key, with an explicit null.
            peer.insert("chatId", chat_id.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(chat_id));
            peers.append(peer);
        }
        return FakeReply::json(200, QJsonObject{{"peers", peers}});
    });

    _serve_signed_in(
        "POST", QStringLiteral("/chats/direct"), [this](const RecordedRequest &request, const QString &user) {
            const QString peer = request.json().value("peerId").toString();
            if (peer == user || !model_.has_user(peer))
                return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Собеседник не найден"));
            const QString chat_id = model_.open_direct(user, peer);
            return FakeReply::json(200, QJsonObject{{"chatId", chat_id}, {"peer", model_.peer_record(peer)}});
        });

    _serve_chat("GET", QStringLiteral("/messages"), [](const ChatCall &call) {
        const QUrlQuery query(call.request.query_text());
        const QString before = query.queryItemValue("before", QUrl::FullyDecoded);
        const QList<QJsonObject> &messages = call.chat.messages;
        // `end` is exclusive: the page stops just before the message named by `before`, and an
        // unknown id leaves it at the newest messages. With 120 messages and a limit of 50, the
        // first page is indexes 70 to 119; `before` set to the id at 70 gives 20 to 69, and then
        // the id at 20 gives 0 to 19 with hasMore false.
        qsizetype end = messages.size();
        for (qsizetype i = 0; !before.isEmpty() && i < messages.size(); ++i) {
            if (messages.at(i).value("id").toString() == before)
                end = i;
        }
        const qsizetype begin = std::max<qsizetype>(0, end - page_size(query));
        QJsonArray page;
        for (qsizetype i = begin; i < end; ++i)
            page.append(messages.at(i));
        return FakeReply::json(200, QJsonObject{{"messages", page}, {"hasMore", begin > 0}});
    });

    _serve_chat("POST", QStringLiteral("/messages"), [this](const ChatCall &call) {
        QString error;
        const QJsonObject message = model_.write_message(call.chat, call.user, call.request.json(), &error);
        if (message.isEmpty())
            return FakeReply::error(422, QStringLiteral("VALIDATION_ERROR"), error);
        // No originating socket here, so the sender's own sockets get the message as well.
        _announce(call.chat, message, nullptr);
        return FakeReply::json(201, message);
    });

    // Clearing a conversation empties it for both members.
    _serve_chat("DELETE", QStringLiteral("/messages"), [this](const ChatCall &call) {
        // 0 means the call is supported; any other value is the status to answer with, before
        // anything is changed.
        if (model_.chat_bulk_status != 0)
            return lacking_call(model_.chat_bulk_status);
        call.chat.messages.clear();
        return FakeReply::json(200, QJsonObject());
    });

    _serve_chat("DELETE", QStringLiteral("/messages/") + kSegment, [this](const ChatCall &call) {
        for (QJsonObject &message : call.chat.messages) {
            if (message.value("id").toString() != call.message_id)
                continue;
            // Authorship is checked first, so someone else's message gets FORBIDDEN even when its
            // id is among the refused deletes.
            if (message.value("senderId").toString() != call.user)
                return FakeReply::error(403, QStringLiteral("FORBIDDEN"),
                                        QStringLiteral("Можно удалить только своё сообщение"));
            if (model_.chat_refused_deletes.contains(call.message_id))
                return FakeReply::error(403, QStringLiteral("EDIT_WINDOW_EXPIRED"),
                                        QStringLiteral("Прошло больше 15 минут"));
            // `message` refers into the stored list, so this edits the model. The record stays as
            // an emptied entry, which keeps its id usable as a `before` mark; bulk delete removes
            // the record itself.
            message.insert("deleted", true);
            message.insert("text", QString());
            message.insert("deletedAt", SchoolModel::now_text());
            const QJsonObject frame{
                {"op", "message_deleted"}, {"chatId", call.chat.id}, {"messageId", call.message_id}};
            for (const QString &member : std::as_const(call.chat.members))
                _send_to_user(member, frame);
            return FakeReply::json(200, QJsonObject{{"message", message}});
        }
        return message_not_found();
    });

    // Only the user's own messages go; the others come back as skipped.
    _serve_chat("POST", QStringLiteral("/messages/bulk-delete"), [this](const ChatCall &call) {
        if (model_.chat_bulk_status != 0)
            return lacking_call(model_.chat_bulk_status);
        QJsonArray deleted;
        QJsonArray skipped;
        QList<QJsonObject> &messages = call.chat.messages;
        // Each id is searched from the start because erase invalidates iterators. A repeated id is
        // deleted once and then skipped: [a, a] gives deleted [a] and skipped [a]. A missing `ids`
        // gives two empty lists.
        for (const QJsonValue &id : call.request.json().value(QStringLiteral("ids")).toArray()) {
            const auto it = std::find_if(messages.begin(), messages.end(), [&](const QJsonObject &m) {
                return m.value("id") == id && m.value("senderId").toString() == call.user;
            });
            if (it == messages.end()) {
                skipped.append(id);
                continue;
            }
            messages.erase(it);
            deleted.append(id);
        }
        return FakeReply::json(200, QJsonObject{{"deleted", deleted}, {"skipped", skipped}});
    });

    _serve_chat("POST", QStringLiteral("/attachments"), [this](const ChatCall &call) {
        const QByteArray content =
            QByteArray::fromBase64(call.request.json().value(QStringLiteral("contentBase64")).toString().toLatin1());
        // The limit applies to the decoded bytes, not the longer base64 text; exactly 2097152
        // bytes still pass.
        if (content.size() > MAX_ATTACHMENT_BYTES)
            return FakeReply::error(413, QStringLiteral("PAYLOAD_TOO_LARGE"), QStringLiteral("Файл слишком большой"));
        // The returned URL is also the key under which a later GET looks the photo up by its path.
        // The number advances only for accepted uploads.
        const QString url = QStringLiteral("/uploads/%1.jpg").arg(next_upload_++);
        uploads_.insert(url, content);
        return FakeReply::json(200, QJsonObject{{"url", url}});
    });

    server_.serve_matching("GET", QRegularExpression(QStringLiteral("^/uploads/[^/]+$")),
                           [this](const RecordedRequest &request) {
                               const auto it = uploads_.constFind(request.path());
                               return it == uploads_.constEnd()
                                   ? FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Нет файла"))
                                   : FakeReply::raw(200, *it, "image/jpeg");
                           });

    _serve_chat("POST", QStringLiteral("/read"), [this](const ChatCall &call) {
        const QString message_id = call.request.json().value("messageId").toString();
        // Logged before the mark is tried, so the list holds each call that reaches this handler,
        // even one whose message isn't found.
        model_.read_marks.append({call.chat.id, message_id});
        _mark_read(call.chat, call.user, message_id, nullptr);
        return FakeReply::json(200, QJsonObject());
    });

    _serve_chat("POST", QStringLiteral("/messages/") + kSegment + QStringLiteral("/delivered"),
                [this](const ChatCall &call) {
                    model_.delivered_marks.append({call.chat.id, call.message_id});
                    _mark_delivered(call.chat, call.user, call.message_id);
                    return FakeReply::json(200, QJsonObject());
                });
}

void SchoolChatRoutes::_serve_signed_in(const QByteArray &method, const QString &path, SignedInHandler handler)
{
    // The token is resolved on each request, not at registration, so a change in the model's
    // tokens takes effect at the next call.
    server_.serve(method, path, [this, handler = std::move(handler)](const RecordedRequest &request) {
        const QString user = _user_of(request);
        return user.isEmpty() ? FakeReply::unauthorized() : handler(request, user);
    });
}

// A missing user is answered before the chat is looked up, so 401 wins over 404. The pattern is
// copied into the handler because the ids are extracted with it again.
void SchoolChatRoutes::_serve_chat(const QByteArray &method, const QString &tail, ChatHandler handler)
{
    const QRegularExpression pattern = chat_pattern(tail);
    server_.serve_matching(method, pattern,
                           [this, pattern, handler = std::move(handler)](const RecordedRequest &request) {
                               const QString user = _user_of(request);
                               if (user.isEmpty())
                                   return FakeReply::unauthorized();
                               const QStringList ids = request.path_captures(pattern);
                               SchoolModel::Chat *chat = model_.chat_of(ids.value(0), user);
                               if (!chat)
                                   return chat_not_found();
                               // ChatCall holds references to the request and the chat, so a
                               // handler mustn't keep it beyond the call. value(1) is empty for
                               // paths with a single id.
                               return handler(ChatCall{request, user, *chat, ids.value(1)});
                           });
}
