/*
 * Runs an in-memory chat on top of the fake school server, answering both the REST routes and the
 * WebSocket frames from the same stored chats. The constructor hooks up socket admission, the
 * frame handler, the join and leave signals and the routes, so the rest runs as reactions to
 * requests and sockets. Either path first turns an access token into a user id, then looks the
 * chat up by membership before it touches anything. New messages pass through one validating store
 * step and are then fanned out to the members' sockets, with read and delivered marks written back
 * into the stored JSON. Presence is derived from the map of joined sockets, so that map has to be
 * updated at the right moment around each announcement.
 */
#include "demo_chat.h"

#include "fake_chat_server.h"
#include "fake_school_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

// One captured path segment. As it cannot match a slash, the pattern for "/chats/ID/messages" does
// not also take "/chats/ID/messages/ID".
const QString kSegment = QStringLiteral("([^/]+)");

// Anchors the whole path and captures the chat id first. The tail goes in as raw regex text, so a
// caller can put another kSegment in it and get a second capture, which the routes below read as
// the message id.
QRegularExpression chat_pattern(const QString &tail)
{
    return QRegularExpression(QStringLiteral("^/chats/") + kSegment + tail + QLatin1Char('$'));
}

QJsonObject error_frame(const QString &code, const QString &message)
{
    return QJsonObject{{"op", "error"}, {"code", code}, {"message", message}};
}

// One wording per code, used by both the REST 404 reply and the socket error frames, so the two
// channels cannot drift apart. A code not listed here gets the general text.
QString chat_error_text(const QString &code)
{
    if (code == QLatin1String("CHAT_NOT_FOUND"))
        return QStringLiteral("Чат не найден");
    if (code == QLatin1String("CHAT_FORBIDDEN"))
        return QStringLiteral("Нет доступа к чату");
    return QStringLiteral("Ошибка чата");
}

// REST handlers give this reply whenever _chat_of returns null, so a chat that exists but belongs
// to others looks the same as a missing one. The socket path tells the two apart.
FakeReply chat_not_found()
{
    return FakeReply::error(404, QStringLiteral("CHAT_NOT_FOUND"), chat_error_text(QStringLiteral("CHAT_NOT_FOUND")));
}

FakeReply unauthorized()
{
    return FakeReply::error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Требуется вход"));
}

// A missing or non-array value becomes an empty array here, so the answer is then false.
bool contains_id(const QJsonValue &list, const QString &id)
{
    return list.toArray().contains(QJsonValue(id));
}

// QJsonObject hands out arrays by value, so the grown list must be inserted back. The result is a
// changed copy that the caller has to store, and duplicates are not checked here: callers test
// contains_id first.
QJsonObject with_appended(QJsonObject message, const QString &key, const QString &id)
{
    QJsonArray list = message.value(key).toArray();
    list.append(id);
    message.insert(key, list);
    return message;
}

} // namespace

// The handlers and routes set up here capture this object, so it must be alive whenever the server
// calls them. User ids are expected to be distinct: a repeat would replace the record in users_
// but still be listed twice in user_order_.
DemoChat::DemoChat(FakeSchoolServer &server, QList<QJsonObject> users, TokenCheck user_of_token, QObject *parent)
    : QObject(parent), server_(server), user_of_token_(std::move(user_of_token))
{
    for (const QJsonObject &user : users) {
        const QString id = user.value("id").toString();
        users_.insert(id, user);
        user_order_.append(id);
    }
    FakeChatServer &chat = server_.chat();
    // A socket is admitted only when the token in its URL names a user. Full decoding matters
    // because a token may hold characters that are percent-encoded in a query.
    chat.set_admission([this](const QUrl &url) {
        return !user_of_token_(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded)).isEmpty();
    });
    chat.set_frame_handler([this](QWebSocket *socket, const QJsonObject &frame) { _on_frame(socket, frame); });
    connect(&chat, &FakeChatServer::client_joined, this, &DemoChat::_on_joined);
    connect(&chat, &FakeChatServer::client_left, this, &DemoChat::_on_left);
    _install_routes(server);
}

// Builds the chat locally and puts it into chats_ only when complete. Nothing is sent to sockets,
// so seeding is silent. Seed texts must pass the checks in _store, because the last list entry is
// overwritten after each call.
QString DemoChat::add_chat(const QString &first, const QString &second, const QList<std::pair<QString, QString>> &messages)
{
    Chat chat;
    chat.id = QStringLiteral("chat-%1").arg(next_chat_++);
    chat.members = {first, second};
    // Seeded messages are spread over the last hour, a few minutes apart, and read by nobody.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * 5 * qsizetype(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QString error;
        QJsonObject message = _store(chat, messages.at(i).first, QJsonObject{{"text", messages.at(i).second}}, &error);
        // _store stamps the current time, so the seeded time replaces it in the returned copy,
        // which then replaces the stored entry. With three messages the start is 15 minutes ago,
        // giving times 15, 10 and 5 minutes back.
        message.insert("createdAt", start.addSecs(60 * 5 * i).toString("yyyy-MM-ddTHH:mm:ss") + QLatin1Char('Z'));
        chat.messages.last() = message;
    }
    chats_.insert(chat.id, chat);
    chat_order_.append(chat.id);
    return chat.id;
}

// Returns an empty id both for a header without the exact "Bearer " prefix and for a token that
// names nobody; the routes answer either with 401. The prefix is 7 characters long, so "Bearer
// abc" yields "abc".
QString DemoChat::_user_of_request(const RecordedRequest &request) const
{
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer "))
        return {};
    return user_of_token_(QString::fromUtf8(authorization.mid(7)));
}

// Describes a user as others see them, with presence worked out at the moment of the call. The
// optional teacherKind key is left out entirely when the user record has none.
QJsonObject DemoChat::_peer_record(const QString &user_id) const
{
    const QJsonObject user = users_.value(user_id);
    QJsonObject peer{{"id", user_id},
                     {"fullName", user.value("fullName")},
                     {"role", user.value("role")},
                     {"online", _online(user_id)}};
    if (user.contains("teacherKind"))
        peer.insert("teacherKind", user.value("teacherKind"));
    const QString seen = last_seen_.value(user_id);
    // JSON null means the user has not gone offline since this object was created. Presence frames
    // carry an empty string in the same case.
    peer.insert("lastSeen", seen.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(seen));
    return peer;
}

// The same chat looks different to its two members: the peer is whichever member is not the
// viewer, and the unread count is the viewer's own.
QJsonObject DemoChat::_chat_record(const Chat &chat, const QString &viewer) const
{
    const QString peer = chat.members.value(chat.members.value(0) == viewer ? 1 : 0);
    int unread = 0;
    for (const QJsonObject &message : chat.messages) {
        // Unread means written by the other side, not deleted, and without the viewer in readBy.
        // Deleting an unread message therefore lowers the count.
        if (message.value("senderId").toString() != viewer && !message.value("deleted").toBool()
            && !contains_id(message.value("readBy"), viewer))
            ++unread;
    }
    QJsonObject record{{"id", chat.id}, {"peer", _peer_record(peer)}, {"unreadCount", unread}};
    if (!chat.messages.isEmpty()) {
        const QJsonObject last = chat.messages.last();
        record.insert("lastMessage", QJsonObject{{"text", last.value("text")}, {"createdAt", last.value("createdAt")}});
    }
    return record;
}

// Null covers both an unknown chat and one the user is not a member of, which makes this the
// access check for the chat-specific calls. The pointer leads into chats_, so it must not be kept
// across an insertion there.
DemoChat::Chat *DemoChat::_chat_of(const QString &chat_id, const QString &user_id)
{
    const auto it = chats_.find(chat_id);
    if (it == chats_.end() || !it->members.contains(user_id))
        return nullptr;
    return &*it;
}

// The two ids must differ, since a single id would match any chat it belongs to; the callers
// exclude that case beforehand. The earliest created chat wins, and an empty string means there is
// none.
QString DemoChat::_direct_chat(const QString &first, const QString &second) const
{
    for (const QString &id : chat_order_) {
        // On a const QHash operator[] returns a copy, and binding its member to a const reference
        // keeps that copy alive for the loop body.
        const QStringList &members = chats_[id].members;
        if (members.contains(first) && members.contains(second))
            return id;
    }
    return {};
}

// Validates and appends a message but sends nothing; callers announce it themselves. Failure is
// reported by an empty object plus the text in error, which is unambiguous because a stored
// message has at least an id. Ids come from one counter shared by all chats, so "dm-7" occurs once
// across them.
QJsonObject DemoChat::_store(Chat &chat, const QString &sender, const QJsonObject &fields, QString *error)
{
    const QString text = fields.value("text").toString().trimmed();
    const QString image_url = fields.value("imageUrl").toString().trimmed();
    // Both fields are trimmed first, so blanks alone count as empty. An image without text is
    // accepted.
    if (text.isEmpty() && image_url.isEmpty()) {
        *error = QStringLiteral("Пустое сообщение");
        return {};
    }
    // The limit counts Unicode code points, not UTF-16 units: 4000 emoji of two units each still
    // pass, although QString::size() would report 8000.
    if (text.toUcs4().size() > 4000) {
        *error = QStringLiteral("Сообщение длиннее 4000 символов");
        return {};
    }
    QJsonObject message{{"id", QStringLiteral("dm-%1").arg(next_message_++)},
                        {"chatId", chat.id},
                        {"senderId", sender},
                        {"senderName", users_.value(sender).value("fullName")},
                        {"text", text},
                        {"imageUrl", image_url.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(image_url)},
                        {"createdAt", _now()},
                        {"readBy", QJsonArray()},
                        {"deliveredTo", QJsonArray()}};
    // An id not found in this chat is kept as replyToId without a replyTo quote. The quote is a
    // snapshot taken at sending time, cut to 200 UTF-16 units.
    const QString reply_to = fields.value("replyToId").toString().trimmed();
    if (!reply_to.isEmpty()) {
        message.insert("replyToId", reply_to);
        for (const QJsonObject &answered : std::as_const(chat.messages)) {
            if (answered.value("id").toString() != reply_to)
                continue;
            message.insert("replyTo", QJsonObject{{"id", reply_to},
                                                  {"senderId", answered.value("senderId")},
                                                  {"senderName", answered.value("senderName")},
                                                  {"text", answered.value("text").toString().left(200)},
                                                  {"imageUrl", answered.value("imageUrl").toString()},
                                                  {"deleted", answered.value("deleted").toBool()}});
        }
    }
    chat.messages.append(message);
    return message;
}

// The message must already be stored, since the delivered marks are looked up by its id. The from
// socket is skipped because it got an ack instead; the sender's other sockets do get the frame.
// REST passes null, so no socket is skipped.
void DemoChat::_announce(Chat &chat, const QJsonObject &message, QWebSocket *from)
{
    const QJsonObject frame{{"op", "message"}, {"chatId", chat.id}, {"message", message}};
    for (const QString &member : chat.members)
        _send_to_user(member, frame, from);
    // A recipient with a socket open has the message on its device.
    const QString sender = message.value("senderId").toString();
    // Runs after the message frames, so a sender's socket hears of the message before any
    // delivered frame about it. The frame sent above still shows deliveredTo as it was on storing.
    for (const QString &member : chat.members) {
        if (member != sender && _online(member))
            _mark_delivered(chat, member, message.value("id").toString());
    }
}

// An empty message_id means up to the newest message; an unknown id changes nothing and sends
// nothing. Otherwise the read frame goes out even when no new mark was made, and the reader's
// other sockets receive it too, so they can clear their own counters.
void DemoChat::_mark_read(Chat &chat, const QString &reader, const QString &message_id, QWebSocket *from)
{
    // In an empty chat this is -1, so the marking loop does not run and the frame carries an empty
    // messageId.
    qsizetype upto = chat.messages.size() - 1;
    if (!message_id.isEmpty()) {
        upto = -1;
        for (qsizetype i = 0; i < chat.messages.size(); ++i) {
            if (chat.messages.at(i).value("id").toString() == message_id)
                upto = i;
        }
        if (upto < 0)
            return;
    }
    // Reading a message reads everything before it as well.
    for (qsizetype i = 0; i <= upto; ++i) {
        const QJsonObject &message = chat.messages.at(i);
        // The reader's own messages never get the reader's mark, and the check keeps an id from
        // entering readBy twice.
        if (message.value("senderId").toString() != reader && !contains_id(message.value("readBy"), reader))
            chat.messages[i] = with_appended(message, "readBy", reader);
    }
    const QJsonObject frame{{"op", "read"},
                            {"chatId", chat.id},
                            {"messageId", upto >= 0 ? chat.messages.at(upto).value("id").toString() : QString()},
                            {"userId", reader}};
    for (const QString &member : chat.members)
        _send_to_user(member, frame, from);
}

// Tells only the message's sender. Repeating the call adds no second mark but sends the frame
// again. An unknown id, or a message the user wrote, ends the loop with no effect.
void DemoChat::_mark_delivered(Chat &chat, const QString &user_id, const QString &message_id)
{
    for (QJsonObject &message : chat.messages) {
        if (message.value("id").toString() != message_id || message.value("senderId").toString() == user_id)
            continue;
        if (!contains_id(message.value("deliveredTo"), user_id))
            message = with_appended(message, "deliveredTo", user_id);
        const QJsonObject frame{{"op", "delivered"}, {"chatId", chat.id}, {"messageId", message_id}, {"userId", user_id}};
        _send_to_user(message.value("senderId").toString(), frame);
        return;
    }
}

// A user may have several sockets open, and all but the excepted one get the frame. A user with
// none is skipped silently: nothing is queued for later.
void DemoChat::_send_to_user(const QString &user_id, const QJsonObject &frame, QWebSocket *except)
{
    for (auto it = socket_users_.cbegin(); it != socket_users_.cend(); ++it) {
        if (it.value() == user_id && it.key() != except)
            server_.chat().send_to(it.key(), frame);
    }
}

// The order of the checks matters: ping is answered before the user is looked at, and unsubscribe
// is dropped before a chat id is demanded. Everything after that needs a chat the user belongs to.
void DemoChat::_on_frame(QWebSocket *socket, const QJsonObject &frame)
{
    const QString user = socket_users_.value(socket);
    const QString op = frame.value("op").toString();
    if (op == QLatin1String("ping")) {
        server_.chat().send_to(socket, QJsonObject{{"op", "pong"}});
        return;
    }
    if (user.isEmpty() || op.isEmpty()) {
        server_.chat().send_to(socket, error_frame("BAD_FRAME", QStringLiteral("Некорректный кадр")));
        return;
    }
    if (op == QLatin1String("unsubscribe"))
        return;
    const QString chat_id = frame.value("chatId").toString();
    Chat *chat = _chat_of(chat_id, user);
    if (!chat) {
        // _chat_of gives null for both cases, so the id is looked up again to choose between a
        // foreign chat and a missing one.
        const QString code = chats_.contains(chat_id) ? QStringLiteral("CHAT_FORBIDDEN") : QStringLiteral("CHAT_NOT_FOUND");
        server_.chat().send_to(socket, error_frame(code, chat_error_text(code)));
        return;
    }
    // Subscribing only returns a snapshot of the peer's presence; no subscription is recorded.
    // Frames go to the members' sockets whether they subscribed or not.
    if (op == QLatin1String("subscribe")) {
        const QString peer = chat->members.value(chat->members.value(0) == user ? 1 : 0);
        server_.chat().send_to(socket, QJsonObject{{"op", "presence"},
                                                   {"chatId", chat->id},
                                                   {"userId", peer},
                                                   {"online", _online(peer)},
                                                   {"lastSeen", last_seen_.value(peer)}});
    } else if (op == QLatin1String("send")) {
        QString error;
        const QJsonObject message = _store(*chat, user, frame, &error);
        if (message.isEmpty()) {
            server_.chat().send_to(socket, error_frame("VALIDATION_ERROR", error));
            return;
        }
        // The ack goes first and echoes clientId, letting the sending client match its pending
        // message to the stored one with its real id. Other sockets get the message frame without
        // a clientId.
        server_.chat().send_to(socket, QJsonObject{{"op", "ack"}, {"clientId", frame.value("clientId")}, {"message", message}});
        _announce(*chat, message, socket);
    } else if (op == QLatin1String("read")) {
        _mark_read(*chat, user, frame.value("messageId").toString(), socket);
    } else if (op == QLatin1String("typing")) {
        const QJsonObject typing{{"op", "typing"}, {"chatId", chat->id}, {"userId", user}};
        // Goes to the other member only, so the typist's own second device does not show them as
        // typing.
        for (const QString &member : chat->members) {
            if (member != user)
                _send_to_user(member, typing);
        }
    } else {
        server_.chat().send_to(socket, error_frame("BAD_FRAME", QStringLiteral("Некорректный кадр")));
    }
}

// The online state has to be read before the socket is entered in the map, as _online would
// otherwise be true at once. A second socket of the same user is added without a new announcement.
void DemoChat::_on_joined(QWebSocket *socket)
{
    const QString user = user_of_token_(QUrlQuery(socket->requestUrl()).queryItemValue("token", QUrl::FullyDecoded));
    const bool was_online = _online(user);
    socket_users_.insert(socket, user);
    if (!was_online)
        _announce_presence(user, true);
}

void DemoChat::_on_left(QWebSocket *socket)
{
    // Taking the entry out first makes _online report on the remaining sockets. Only the last one
    // to close marks the user as gone; a socket that was never entered yields an empty id and is
    // ignored.
    const QString user = socket_users_.take(socket);
    if (user.isEmpty() || _online(user))
        return;
    // Must come before the announcement, which reads last_seen_ for its frame. The entry stays
    // when the user returns, so an online frame can carry the time of the previous departure.
    last_seen_.insert(user, _now());
    _announce_presence(user, false);
}

// Sends one frame per chat the user is in, as each frame names its chat. A peer sharing two chats
// with the user gets two frames.
void DemoChat::_announce_presence(const QString &user_id, bool online)
{
    for (const QString &id : std::as_const(chat_order_)) {
        const Chat &chat = chats_[id];
        if (!chat.members.contains(user_id))
            continue;
        const QJsonObject frame{{"op", "presence"},
                                {"chatId", chat.id},
                                {"userId", user_id},
                                {"online", online},
                                {"lastSeen", last_seen_.value(user_id)}};
        for (const QString &member : chat.members) {
            if (member != user_id)
                _send_to_user(member, frame);
        }
    }
}

bool DemoChat::_online(const QString &user_id) const
{
    for (auto it = socket_users_.cbegin(); it != socket_users_.cend(); ++it) {
        if (it.value() == user_id)
            return true;
    }
    return false;
}

// UTC to the second in a fixed-width form. Because of that, comparing two such strings as text
// also orders them in time, which the chat list's sorting relies on.
QString DemoChat::_now()
{
    return QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss") + QLatin1Char('Z');
}

// Handlers capture their pattern by value, because the local regex objects are gone once this
// method returns. Each starts by resolving the token, so a request without a known user gets 401
// before any chat is looked up.
void DemoChat::_install_routes(FakeSchoolServer &server)
{
    server.route("GET", "/chats", [this](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        // Newest conversation first, as the school server lists them.
        QList<const Chat *> mine;
        for (const QString &id : std::as_const(chat_order_)) {
            if (chats_[id].members.contains(user))
                mine.append(&chats_[id]);
        }
        // A chat without messages compares as an empty string and so lands at the end. The stable
        // sort keeps creation order for equal times, which are likely as stamps have whole
        // seconds. The pointers stay valid because nothing is inserted into chats_ before the
        // records are built.
        std::stable_sort(mine.begin(), mine.end(), [](const Chat *a, const Chat *b) {
            const QString at = a->messages.isEmpty() ? QString() : a->messages.last().value("createdAt").toString();
            const QString bt = b->messages.isEmpty() ? QString() : b->messages.last().value("createdAt").toString();
            return at > bt;
        });
        QJsonArray chats;
        for (const Chat *chat : std::as_const(mine))
            chats.append(_chat_record(*chat, user));
        return FakeReply::json(200, QJsonObject{{"chats", chats}});
    });

    server.route("GET", "/chats/peers", [this](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        QJsonArray peers;
        for (const QString &id : std::as_const(user_order_)) {
            if (id == user)
                continue;
            QJsonObject peer = _peer_record(id);
            // The chat id is null when the two have not talked yet; the client can then open a
            // chat through "/chats/direct".
            const QString chat_id = _direct_chat(user, id);
            peer.insert("chatId", chat_id.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(chat_id));
            peers.append(peer);
        }
        return FakeReply::json(200, QJsonObject{{"peers", peers}});
    });

    server.route("POST", "/chats/direct", [this](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        const QString peer = request.json().value("peerId").toString();
        if (peer == user || !users_.contains(peer))
            return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Собеседник не найден"));
        // Opening a chat is repeatable: an existing one is reused, and a new empty one is made
        // only if the pair has none.
        QString chat_id = _direct_chat(user, peer);
        if (chat_id.isEmpty())
            chat_id = add_chat(user, peer);
        return FakeReply::json(200, QJsonObject{{"chatId", chat_id}, {"peer", _peer_record(peer)}});
    });

    const QRegularExpression list = chat_pattern(QStringLiteral("/messages"));
    server.route_matching("GET", list, [this, list](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        const Chat *chat = _chat_of(request.path_captures(list).value(0), user);
        if (!chat)
            return chat_not_found();
        const QUrlQuery query(request.query_text());
        // Without a limit the page holds 50. A given one is forced into 1 to 100, so 500 becomes
        // 100, and text that is no number reads as 0 and becomes 1.
        const int limit = query.hasQueryItem("limit") ? qBound(1, query.queryItemValue("limit").toInt(), 100) : 50;
        const QString before = query.queryItemValue("before", QUrl::FullyDecoded);
        // The page ends just before the message named by before; if that is absent or unknown, it
        // ends at the newest message.
        qsizetype end = chat->messages.size();
        for (qsizetype i = 0; !before.isEmpty() && i < chat->messages.size(); ++i) {
            if (chat->messages.at(i).value("id").toString() == before)
                end = i;
        }
        // With 120 messages and limit 50 the page covers indexes 70 to 119 and hasMore is true.
        // Asking before the message at index 30 gives 0 to 29, and hasMore is false. Messages stay
        // oldest first within a page.
        const qsizetype begin = std::max<qsizetype>(0, end - limit);
        QJsonArray page;
        for (qsizetype i = begin; i < end; ++i)
            page.append(chat->messages.at(i));
        return FakeReply::json(200, QJsonObject{{"messages", page}, {"hasMore", begin > 0}});
    });

    server.route_matching("POST", list, [this, list](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        Chat *chat = _chat_of(request.path_captures(list).value(0), user);
        if (!chat)
            return chat_not_found();
        QString error;
        const QJsonObject message = _store(*chat, user, request.json(), &error);
        if (message.isEmpty())
            return FakeReply::error(422, QStringLiteral("VALIDATION_ERROR"), error);
        // A REST call has no socket to leave out, so the sender's open sockets get the message as
        // well. The reply below is the copy made on storing, without delivered marks set by this
        // call.
        _announce(*chat, message, nullptr);
        return FakeReply::json(201, message);
    });

    const QRegularExpression one = chat_pattern(QStringLiteral("/messages/") + kSegment);
    server.route_matching("DELETE", one, [this, one](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        const QStringList ids = request.path_captures(one);
        Chat *chat = _chat_of(ids.value(0), user);
        if (!chat)
            return chat_not_found();
        // The loop needs a mutable reference, as the stored message is changed in place. It stays
        // in the list as a deleted entry, so its id still works as a paging or read position.
        for (QJsonObject &message : chat->messages) {
            if (message.value("id").toString() != ids.value(1))
                continue;
            if (message.value("senderId").toString() != user)
                return FakeReply::error(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Можно удалить только своё сообщение"));
            message.insert("deleted", true);
            message.insert("text", QString());
            message.insert("deletedAt", _now());
            const QJsonObject frame{{"op", "message_deleted"}, {"chatId", chat->id}, {"messageId", ids.value(1)}};
            for (const QString &member : std::as_const(chat->members))
                _send_to_user(member, frame);
            return FakeReply::json(200, QJsonObject{{"message", message}});
        }
        return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Сообщение не найдено"));
    });

    const QRegularExpression read = chat_pattern(QStringLiteral("/read"));
    server.route_matching("POST", read, [this, read](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        Chat *chat = _chat_of(request.path_captures(read).value(0), user);
        if (!chat)
            return chat_not_found();
        _mark_read(*chat, user, request.json().value("messageId").toString(), nullptr);
        return FakeReply::json(200, QJsonObject());
    });

    const QRegularExpression delivered = chat_pattern(QStringLiteral("/messages/") + kSegment + QStringLiteral("/delivered"));
    server.route_matching("POST", delivered, [this, delivered](const RecordedRequest &request) {
        const QString user = _user_of_request(request);
        if (user.isEmpty())
            return unauthorized();
        const QStringList ids = request.path_captures(delivered);
        Chat *chat = _chat_of(ids.value(0), user);
        if (!chat)
            return chat_not_found();
        // Answers 200 whether or not a mark was made, so a client can repeat the call freely.
        _mark_delivered(*chat, user, ids.value(1));
        return FakeReply::json(200, QJsonObject());
    });
}
