/*
 * A send puts a local echo into the conversation first, then tries the socket and falls back to a
 * REST post when that yields no client id. Socket sends wait in pending_, which both
 * on_ack_received and on_ws_message search, so whichever copy comes first takes the echo's place
 * and its entry leaves the list. A REST send skips pending_ and swaps its echo when the post is
 * answered, provided the same opening of the chat is still on screen. Resets of the model drop the
 * pending sends and the reply, and a jump to the newest page triggers mark_read.
 */
#include "chat/chat_sender.h"

#include "chat/conversation_rules.h"
#include "platform/clock.h"
#include "services/api_request.h"
#include "services/chat_api.h"
#include "services/chat_client.h"

#include <QDateTime>

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace {

// Echoes and server messages use the same field names, which lets _consume_pending compare the two
// directly.
const QString kId = QStringLiteral("id");
const QString kText = QStringLiteral("text");
const QString kImage = QStringLiteral("imageUrl");
const QString kChatId = QStringLiteral("chatId");

} // namespace

// The model is held by reference and must outlive this object, while the context is moved in and
// owned here.
ChatSender::ChatSender(ChatWindowModel &model, ChatWindowContext context, QObject *parent)
    : QObject(parent), model_(model), context_(std::move(context))
{
    connect(&model_, &ChatWindowModel::message_state_reset, this, &ChatSender::_reset);
    // The newest page is in: the conversation is read up to its newest message.
    connect(&model_, &ChatWindowModel::scroll_to_bottom_requested, this, [this] { mark_read(); });
    // Without a client nothing is connected, and _socket_open() stays false, so texts go by REST.
    if (ChatClient *chat = context_.chat) {
        connect(chat, &ChatClient::message_received, this, &ChatSender::on_ws_message);
        connect(chat, &ChatClient::ack_received, this, &ChatSender::on_ack_received);
    }
}

QString ChatSender::too_long_hint()
{
    return QStringLiteral("Слишком длинное сообщение: максимум %1 символов.").arg(MAX_TEXT_LENGTH);
}

QString ChatSender::_my_id() const
{
    // With no user callback the id is empty.
    return context_.user ? trimmed_text_of(context_.user().value(kId)) : QString();
}

bool ChatSender::_can_chat() const
{
    return context_.can_chat && context_.can_chat();
}

bool ChatSender::_socket_open() const
{
    return context_.chat && context_.chat->is_connected_ws();
}

void ChatSender::_reset()
{
    // An acknowledgement that comes after this finds no local id and is handled as an unknown
    // send. sending_ is left alone, because a REST send still in flight clears it when send_text
    // resumes.
    pending_.clear();
    reply_to_id_.clear();
    reply_quote_ = {};
    emit reply_changed();
}

// --- replies -------------------------------------------------------------------------------

bool ChatSender::begin_reply(const QString &message_id)
{
    const Conversation &conversation = model_.conversation();
    const int at = conversation.index_of(message_id);
    if (at < 0 || ConversationRules::is_deleted(conversation.messages().at(at)))
        return false;
    begin_reply_with(message_id, ConversationRules::quote_snapshot(conversation.messages().at(at)));
    return true;
}

void ChatSender::begin_reply_with(const QString &message_id, const QJsonObject &quote)
{
    // replying() needs both parts, so a half-filled reply is refused and the one being composed
    // before stays.
    if (message_id.isEmpty() || quote.isEmpty())
        return;
    reply_to_id_ = message_id;
    reply_quote_ = quote;
    emit reply_changed();
}

void ChatSender::clear_reply()
{
    reply_to_id_.clear();
    reply_quote_ = {};
    emit reply_changed();
}

// --- sending -------------------------------------------------------------------------------

QJsonObject ChatSender::_new_local_message(const QString &text)
{
    // Needs context_.clock to be set. The counter keeps two echoes of one millisecond apart: at
    // 5000 ms with local_seq_ at 2 the id is "local-5000-3". The time format writes no zone, hence
    // the conversion to UTC and the "Z" added by hand.
    Clock &clock = *context_.clock;
    const QJsonObject user = context_.user ? context_.user() : QJsonObject();
    QJsonObject echo{
        {kId, QStringLiteral("local-%1-%2").arg(clock.monotonic_ms()).arg(++local_seq_)},
        {kChatId, model_.chat_id()},
        {QStringLiteral("senderId"), _my_id()},
        {QStringLiteral("senderName"), text_of(user.value(QStringLiteral("fullName")))},
        {kText, text},
        {QStringLiteral("createdAt"),
         clock.utc_now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z')},
        {QStringLiteral("readBy"), QJsonArray()},
    };
    if (replying()) {
        echo.insert(QStringLiteral("replyToId"), reply_to_id_);
        echo.insert(QStringLiteral("replyTo"), reply_quote_);
    }
    return echo;
}

// The text is taken by value because the coroutine can be suspended after the caller's string is
// gone. Every refusal comes before text_taken, so a refused text is still in the field.
QCoro::Task<> ChatSender::send_text(QString field_text)
{
    if (sending_ || !_can_chat())
        co_return;
    if (model_.vanished()) {
        model_.set_hint(GONE_HINT, true);
        co_return;
    }
    const QString chat_id = model_.chat_id();
    if (chat_id.isEmpty()) {
        model_.set_hint(NO_CHAT_HINT, true);
        co_return;
    }
    const QString text = field_text.trimmed();
    if (text.isEmpty())
        co_return;
    // Counted after trimming: 4000 characters pass, 4001 are refused with the hint.
    if (ConversationRules::char_count(text) > MAX_TEXT_LENGTH) {
        model_.set_hint(too_long_hint(), true);
        co_return;
    }
    emit text_taken();
    sending_ = true;
    model_.set_hint(QString());
    // The reply id is copied and the echo built before clear_reply(), which empties the members
    // both of them read.
    const QString reply_to = replying() ? reply_to_id_ : QString();
    const QJsonObject echo = _new_local_message(text);
    const QString local_id = text_of(echo.value(kId));
    clear_reply();
    Conversation &conversation = model_.conversation();
    conversation.append(echo);
    emit scroll_to_bottom_requested();

    QString client_id;
    // An empty client id, from a closed socket or from send_message itself, leads on to REST.
    if (_socket_open())
        client_id = context_.chat->send_message(chat_id, text, QString(), reply_to);
    if (!client_id.isEmpty()) {
        // Stored before any acknowledgement can come: events arrive later on this thread.
        pending_.append({client_id, local_id});
        conversation.add_echo({local_id, text, QString()});
        model_.send_watch().watch(local_id, client_id);
        // Released at once, without waiting for the acknowledgement, so several socket sends can
        // be pending together.
        sending_ = false;
        co_return;
    }
    // This object may be destroyed during the wait, so the flag is touched only if it still
    // exists.
    QPointer<ChatSender> self(this);
    co_await _send_via_rest(chat_id, text, local_id, reply_to);
    if (self)
        sending_ = false;
}

QCoro::Task<> ChatSender::_send_via_rest(QString chat_id, QString text, QString local_id, QString reply_to_id)
{
    QJsonObject body{{kText, text}};
    if (!reply_to_id.isEmpty())
        body.insert(QStringLiteral("replyToId"), reply_to_id);
    // An id that cannot stand in a path is never put into one. The unsendable call is awaited like
    // a post, so its outcome meets the same checks below.
    const ApiCall call = ApiRequests::usable_path_id(chat_id)
        ? ApiCall::post(ChatApi::chat_path(chat_id, QStringLiteral("/messages")), body)
        : ApiCall::unsendable();
    // Taken before the wait and compared after it: the chat id alone would not show that the same
    // chat was opened anew meanwhile.
    const quint64 serial = model_.opening_serial();
    QPointer<ChatSender> self(this);
    QPointer<ChatWindowModel> model(&model_);
    const ApiOutcome outcome = co_await model_.route().send(call);
    // The user has moved on to another chat (or closed the window): nothing of this one shows.
    if (!self || !model || serial != model_.opening_serial() || chat_id != model_.chat_id())
        co_return;
    Conversation &conversation = model_.conversation();
    // The echo stays in the conversation, marked as failed, so the text is not lost from view.
    if (!outcome.ok) {
        conversation.mark_failed(local_id);
        model_.set_hint(QStringLiteral("Не удалось отправить: %1").arg(ConversationRules::error_text(outcome)), true);
        co_return;
    }
    const QJsonObject stored = ChatReplies::sent_message(outcome.data);
    // A success without a message id counts as a failure too, since the echo would otherwise be
    // replaced by a message that nothing could find by id.
    if (stored.isEmpty() || text_of(stored.value(kId)).isEmpty()) {
        conversation.mark_failed(local_id);
        model_.set_hint(EMPTY_REPLY_HINT, true);
        co_return;
    }
    conversation.replace_local(local_id, stored);
    emit scroll_to_bottom_requested();
}

// --- the server's copies -------------------------------------------------------------------

// The first socket send whose echo holds the same text and photo; sends whose echo has gone
// are forgotten on the way.
QString ChatSender::_consume_pending(const QJsonObject &message)
{
    const Conversation &conversation = model_.conversation();
    const QString text = text_of(message.value(kText));
    const QString image = text_of(message.value(kImage));
    for (int i = 0; i < pending_.size(); ++i) {
        const int at = conversation.index_of(pending_.at(i).local_id);
        if (at < 0) {
            // The step back makes the loop visit the entry that slides into the gap: removing
            // index 1 leaves i at 0, and ++i returns it to 1. At index 0 it passes through -1, so
            // i must be signed.
            pending_.removeAt(i--);
            continue;
        }
        const QJsonObject &echo = conversation.messages().at(at);
        if (text_of(echo.value(kText)) != text || text_of(echo.value(kImage)) != image)
            continue;
        // The list is in sending order, so of two equal texts the earlier send is matched first.
        return pending_.takeAt(i).local_id;
    }
    return {};
}

void ChatSender::on_ack_received(const QString &client_id, const QJsonObject &message)
{
    const QString open = model_.chat_id();
    if (open.isEmpty())
        return;
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const Pending &pending) { return pending.client_id == client_id; });
    // Copied before the erase, which invalidates the iterator. The entry goes even when the
    // message turns out to belong to another chat.
    const QString local_id = it == pending_.end() ? QString() : it->local_id;
    if (it != pending_.end())
        pending_.erase(it);
    // A message that names no chat is still accepted here, and a known client id is then enough to
    // replace the echo.
    const QString chat_id = text_of(message.value(kChatId));
    if (!chat_id.isEmpty() && chat_id != open)
        return;
    Conversation &conversation = model_.conversation();
    if (!local_id.isEmpty()) {
        conversation.forget_echo(local_id);
        conversation.replace_local(local_id, message);
        emit scroll_to_bottom_requested();
        return;
    }
    // A send this window does not know of is shown only when it says it is for this chat.
    if (chat_id == open && conversation.append(message))
        emit scroll_to_bottom_requested();
}

void ChatSender::on_ws_message(const QString &chat_id, const QJsonObject &message)
{
    const QString open = model_.chat_id();
    // A message that comes while the window is hidden is dropped here, not queued.
    if (open.isEmpty() || chat_id != open || !visible_)
        return;
    Conversation &conversation = model_.conversation();
    const QString id = text_of(message.value(kId));
    // The acknowledgement may have brought this message already, and a second copy must not join
    // the conversation.
    if (id.isEmpty() || conversation.holds(id))
        return;
    const bool own = ConversationRules::is_own(message, _my_id());
    // An own message that matches no pending send, such as one written on another device, is
    // appended like the rest but does not trigger mark_read.
    if (own) {
        const QString local_id = _consume_pending(message);
        if (!local_id.isEmpty()) {
            conversation.forget_echo(local_id);
            conversation.replace_local(local_id, message);
            emit scroll_to_bottom_requested();
            return;
        }
    }
    conversation.append(message);
    emit scroll_to_bottom_requested();
    if (!own)
        mark_read();
}

// --- read marks and typing -----------------------------------------------------------------

QCoro::Task<> ChatSender::mark_read()
{
    const QString chat_id = model_.chat_id();
    if (chat_id.isEmpty() || !_can_chat() || model_.vanished())
        co_return;
    const QList<QJsonObject> &messages = model_.conversation().messages();
    QString newest;
    // Echo ids mean nothing to the server, so the walk from the end skips them: with "m1", "m2"
    // and then an echo, "m2" is marked.
    for (auto it = messages.crbegin(); it != messages.crend() && newest.isEmpty(); ++it) {
        const QString id = text_of(it->value(kId));
        if (!id.isEmpty() && !ConversationRules::is_local(id))
            newest = id;
    }
    if (newest.isEmpty())
        co_return;
    if (_socket_open()) {
        context_.chat->mark_read(chat_id, newest);
        co_return;
    }
    // Done before the path check, so the client is told even when the REST call is not made.
    if (context_.chat)
        context_.chat->mark_delivered(chat_id, newest);
    if (!ApiRequests::usable_path_id(chat_id))
        co_return;
    const ApiCall call =
        ApiCall::post(ChatApi::chat_path(chat_id, QStringLiteral("/read")), QJsonObject{{"messageId", newest}});
    // Only static data is used after this wait, which is why no QPointer is held. Code added below
    // that reads a member would need one, as in send_text.
    const ApiOutcome outcome = co_await model_.route().send(call);
    if (!outcome.ok)
        qCWarning(lcChat).noquote() << READ_FAILED_LOG;
}

void ChatSender::on_input_changed()
{
    const QString chat_id = model_.chat_id();
    if (chat_id.isEmpty() || !_can_chat() || !_socket_open())
        return;
    const qint64 now = context_.clock->monotonic_ms();
    // With a notice sent at 10000 ms, an edit at 11999 is passed over and one at 12000 is
    // announced. The time is stored only when a notice goes out, so steady typing keeps announcing
    // itself. The first edit finds no stored time and goes straight through.
    if (last_typing_sent_ && now - *last_typing_sent_ < TYPING_THROTTLE_MS)
        return;
    last_typing_sent_ = now;
    context_.chat->notify_typing(chat_id);
}
