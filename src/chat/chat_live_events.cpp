/*
 * Events from the chat socket, and direct calls, become changes to the open conversation, the
 * typing line and the peer's presence. The socket handlers drop events for a chat that is not
 * open; marks, typing and presence also drop those of the user's own id. Edits, deletions and
 * marks are written into the model's Conversation, while typing and presence are held here and
 * announced by signals. When the model resets its message state, both are cleared, and a newly
 * opened chat gets its presence from the peer's record first and from a request for the chats list
 * after that.
 */
#include "chat/chat_live_events.h"

#include "chat/chat_format.h"
#include "chat/conversation_rules.h"
#include "platform/clock.h"
#include "services/chat_api.h"
#include "services/chat_client.h"

#include <QDateTime>

using ChatRecords::object_of;
using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace {
const QString kId = QStringLiteral("id");
const QString kOnline = QStringLiteral("online");
const QString kLastSeen = QStringLiteral("lastSeen");
} // namespace

ChatLiveEvents::ChatLiveEvents(ChatWindowModel &model, ChatWindowContext context, QObject *parent)
    : QObject(parent), model_(model), context_(std::move(context)), typing_timer_(context_.clock->create_timer(this))
{
    // One start gives one timeout, so the typing line is cleared once and stays empty until the
    // next typing event.
    typing_timer_->set_single_shot(true);
    connect(typing_timer_, &ClockTimer::timeout, this, [this] { _set_typing(QString()); });
    connect(&model_, &ChatWindowModel::message_state_reset, this, &ChatLiveEvents::_reset);
    // Without a chat client no socket events arrive, but the public methods still work when called
    // directly.
    if (ChatClient *chat = context_.chat) {
        connect(chat, &ChatClient::message_edited, this, &ChatLiveEvents::on_message_edited);
        connect(chat, &ChatClient::message_deleted, this, &ChatLiveEvents::on_message_deleted);
        connect(chat, &ChatClient::delivered_received, this, &ChatLiveEvents::on_delivered_received);
        connect(chat, &ChatClient::read_received, this, &ChatLiveEvents::on_read_received);
        connect(chat, &ChatClient::typing_received, this, &ChatLiveEvents::on_typing_received);
        connect(chat, &ChatClient::presence_changed, this, &ChatLiveEvents::on_presence_changed);
    }
}

QString ChatLiveEvents::_my_id() const
{
    // An unset user callback reads as an empty id. The mark and presence handlers reject an empty
    // sender before comparing, so "nobody signed in" never matches a sender there.
    return context_.user ? trimmed_text_of(context_.user().value(kId)) : QString();
}

bool ChatLiveEvents::_can_chat() const
{
    // An unset callback counts as "may not chat", which hides the presence line and stops the
    // lookup.
    return context_.can_chat && context_.can_chat();
}

bool ChatLiveEvents::_for_open_chat(const QString &chat_id) const
{
    // With no chat open the model's id is empty, so an event with an empty chat id would match it
    // without the first test.
    return !chat_id.isEmpty() && chat_id == model_.chat_id();
}

// Another chat, the window closed, the guest or the gone state: the line and the presence of
// the chat before go with it.
void ChatLiveEvents::_reset()
{
    typing_timer_->stop();
    _set_typing(QString());
    online_ = false;
    last_seen_.clear();
    // Sent before the new peer's record is tried: that record may hold no presence fields, and
    // apply_presence would then stay silent with the former peer still on screen.
    emit presence_changed();
    // A chat is being opened: the peer's record may know its presence, the chats list does.
    if (!model_.chat_id().isEmpty() && _can_chat() && !model_.vanished()) {
        // The record's presence shows at once; the answer from the chats list replaces it later.
        // The returned task is not awaited here, and the coroutine runs on by itself.
        apply_presence(model_.peer());
        refresh_peer_presence();
    }
}

void ChatLiveEvents::window_hidden()
{
    // Unlike _reset, this leaves the presence as it was, since the same chat stays open.
    typing_timer_->stop();
    _set_typing(QString());
}

// --- edits and deletions -------------------------------------------------------------------

void ChatLiveEvents::on_message_edited(const QString &chat_id, const QJsonObject &message)
{
    if (!_for_open_chat(chat_id))
        return;
    const QString id = text_of(message.value(kId));
    if (!id.isEmpty())
        apply_edited(id, message);
}

void ChatLiveEvents::apply_edited(const QString &message_id, const QJsonObject &payload)
{
    if (message_id.isEmpty())
        return;
    Conversation &conversation = model_.conversation();
    const int at = conversation.index_of(message_id);
    if (at < 0) {
        // An edit of a message not held is added as a message of its own; an empty payload has
        // nothing to add.
        if (!payload.isEmpty())
            conversation.append(payload);
        return;
    }
    // The merge goes field by field over a copy, so what the payload leaves out survives: a held
    // text "a" with an imageUrl, edited by {text: "b"}, becomes "b" with the same imageUrl.
    QJsonObject merged = conversation.messages().at(at);
    for (auto it = payload.begin(); it != payload.end(); ++it)
        merged.insert(it.key(), it.value());
    // The copy keeps its place in the conversation whatever id the payload carries.
    merged.insert(kId, message_id);
    conversation.update(merged);
}

void ChatLiveEvents::on_message_deleted(const QString &chat_id, const QString &message_id)
{
    // The socket reports only the id, so the deleted message is built from the held copy alone.
    if (_for_open_chat(chat_id))
        apply_deleted(message_id, {});
}

bool ChatLiveEvents::apply_deleted(const QString &message_id, const QJsonObject &payload)
{
    Conversation &conversation = model_.conversation();
    const int at = conversation.index_of(message_id);
    if (at < 0)
        return false;
    QJsonObject merged = conversation.messages().at(at);
    for (auto it = payload.begin(); it != payload.end(); ++it)
        merged.insert(it.key(), it.value());
    // These fields go in after the payload, so neither an old text nor another id in the server's
    // record can survive the merge.
    merged.insert(kId, message_id);
    merged.insert(QStringLiteral("text"), QString());
    merged.insert(QStringLiteral("deleted"), true);
    // A time given by the payload or already held is kept. Otherwise the clock's UTC time is used,
    // in whole seconds with a trailing Z.
    if (text_of(merged.value(QStringLiteral("deletedAt"))).trimmed().isEmpty())
        merged.insert(QStringLiteral("deletedAt"),
                      context_.clock->utc_now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                          QLatin1Char('Z'));
    conversation.update(merged);
    return true;
}

// --- marks ---------------------------------------------------------------------------------

void ChatLiveEvents::on_delivered_received(const QString &chat_id, const QString &message_id, const QString &user_id)
{
    const QString user = user_id.trimmed();
    // The user's own mark says nothing about what the peer has received or read.
    if (!_for_open_chat(chat_id) || user.isEmpty() || user == _my_id())
        return;
    Conversation &conversation = model_.conversation();
    conversation.note_peer(user);
    conversation.mark_delivered_to(user, message_id);
}

void ChatLiveEvents::on_read_received(const QString &chat_id, const QString &message_id, const QString &user_id)
{
    const QString user = user_id.trimmed();
    if (!_for_open_chat(chat_id) || user.isEmpty() || user == _my_id())
        return;
    Conversation &conversation = model_.conversation();
    conversation.note_peer(user);
    conversation.mark_read_by_peer(user, message_id);
}

// --- typing --------------------------------------------------------------------------------

void ChatLiveEvents::_set_typing(const QString &text)
{
    // A run of typing events sets the same text again and again; only the first one emits, while
    // each still restarts the timer in on_typing_received.
    if (typing_ == text)
        return;
    typing_ = text;
    emit typing_changed();
}

void ChatLiveEvents::on_typing_received(const QString &chat_id, const QString &user_id)
{
    if (!_for_open_chat(chat_id) || user_id.trimmed() == _my_id())
        return;
    _set_typing(TYPING_TEXT);
    typing_timer_->start(TYPING_HIDE_MS);
}

// --- presence ------------------------------------------------------------------------------

QString ChatLiveEvents::presence_text() const
{
    if (model_.chat_id().isEmpty() || !_can_chat())
        return {};
    // The text is worked out against the clock on every call, so it can change with time even when
    // no presence event came.
    return ChatFormat::presence_text(online_, last_seen_, double(context_.clock->unix_seconds()));
}

void ChatLiveEvents::apply_presence(const QJsonObject &peer)
{
    // A record with neither field tells nothing about presence, so the known state stays and no
    // signal goes out.
    if (!peer.contains(kOnline) && !peer.contains(kLastSeen))
        return;
    // A record with only lastSeen reads as offline, because a missing value converts to false. A
    // blank lastSeen keeps the time known before.
    online_ = peer.value(kOnline).toBool();
    const QString seen = trimmed_text_of(peer.value(kLastSeen));
    if (!seen.isEmpty())
        last_seen_ = seen;
    emit presence_changed();
}

QCoro::Task<> ChatLiveEvents::refresh_peer_presence()
{
    const QString chat_id = model_.chat_id();
    if (chat_id.isEmpty() || !_can_chat() || model_.vanished())
        co_return;
    const quint64 serial = model_.opening_serial();
    // The object or the model may be destroyed while the request is under way. Both pointers are
    // tested first after the wait, before model_ is touched again.
    QPointer<ChatLiveEvents> self(this);
    QPointer<ChatWindowModel> model(&model_);
    const ApiCall call = ApiCall::get(QStringLiteral("/chats"));
    const ApiOutcome outcome = co_await model_.route().send(call);
    // The serial is compared besides the id: a chat closed and opened again has the same id, and a
    // changed serial marks this answer as belonging to the earlier opening.
    if (!self || !model || serial != model_.opening_serial() || chat_id != model_.chat_id() || !outcome.ok)
        co_return;
    for (const QJsonValue &value : ChatReplies::chats(outcome.data)) {
        const QJsonObject chat = value.toObject();
        if (text_of(chat.value(kId)) != chat_id)
            continue;
        const QJsonObject peer = object_of(chat.value(QStringLiteral("peer")));
        model_.conversation().note_peer(trimmed_text_of(peer.value(kId)));
        apply_presence(peer);
        // The first entry with the chat's id ends the search; if none matches, the presence stays
        // as it was.
        co_return;
    }
}

void ChatLiveEvents::on_presence_changed(const QString &chat_id, const QString &user_id, bool online,
                                         const QString &last_seen)
{
    const QString user = user_id.trimmed();
    if (!_for_open_chat(chat_id) || user.isEmpty() || user == _my_id())
        return;
    Conversation &conversation = model_.conversation();
    const QString peer = conversation.peer_id();
    // Once the peer is known, another user's presence is ignored. While it is unknown, the first
    // sender other than the user is noted as the peer.
    if (!peer.isEmpty() && peer != user)
        return;
    if (peer.isEmpty())
        conversation.note_peer(user);
    online_ = online;
    if (!last_seen.trimmed().isEmpty())
        last_seen_ = last_seen.trimmed();
    emit presence_changed();
}
