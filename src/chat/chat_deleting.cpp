/*
 * Carries out single, bulk and whole-conversation deletes for the open chat and keeps the message
 * selection. Each server operation is a coroutine that notes the chat id and the opening serial,
 * sends through window_, and after a wait checks first that this object still exists and then that
 * the same opening is still shown. apply_deleted is the shared path for the user's own deletes and
 * those the server announces; it updates the conversation and, when there is one, the history
 * model. Bulk deleting and clearing fall back to one call per message when the server lacks the
 * combined call.
 */
#include "chat/chat_deleting.h"

#include "chat/chat_delete_rules.h"
#include "chat/chat_history_model.h"
#include "chat/chat_local_store.h"
#include "chat/chat_window_model.h"
#include "chat/conversation_rules.h"
#include "platform/clock.h"
#include "services/api_request.h"
#include "services/chat_api.h"
#include "services/chat_client.h"
#include "services/toast_sink.h"

#include <QPointer>
#include <QSet>

using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace {

// Both ids become parts of the request path, so one that does not fit there yields an unsendable
// call instead of a request to some other path. Callers send it like any other call and handle the
// outcome in the same way.
ApiCall message_call(const QString &chat_id, const QString &message_id)
{
    return ApiRequests::usable_path_id(chat_id) && ApiRequests::usable_path_id(message_id)
        ? ApiCall::del(ChatApi::message_path(chat_id, message_id), QJsonObject())
        : ApiCall::unsendable();
}

// Any method other than "POST" becomes a DELETE.
ApiCall chat_call(const QString &chat_id, const QString &tail, const QString &method, const QJsonObject &body = {})
{
    if (!ApiRequests::usable_path_id(chat_id))
        return ApiCall::unsendable();
    const QString path = ChatApi::chat_path(chat_id, tail);
    return method == QLatin1String("POST") ? ApiCall::post(path, body) : ApiCall::del(path, body);
}

} // namespace

ChatDeleting::ChatDeleting(ChatWindowModel &window, ChatHistoryModel *history, QObject *parent)
    : QObject(parent), window_(window), history_(history)
{
    // The messages the selection and a running delete were for are gone.
    connect(&window_, &ChatWindowModel::message_state_reset, this, [this] {
        // clearing_ is not touched here: a running clear drops it itself once it wakes and _still
        // fails.
        deleting_ = false;
        _clear_selection();
    });
    // A deletion the server announces goes the same way as the user's own; marking a message
    // deleted twice changes nothing, so the socket's other listeners may mark it as well.
    if (ChatClient *chat = window_.context().chat) {
        connect(chat, &ChatClient::message_deleted, this, [this](const QString &chat_id, const QString &message_id) {
            // The empty test matters when no chat is open: an announcement without a chat id would
            // otherwise equal the window's empty id.
            if (!chat_id.isEmpty() && chat_id == window_.chat_id())
                apply_deleted(message_id);
        });
    }
}

QString ChatDeleting::_my_id() const
{
    const ChatWindowContext &context = window_.context();
    return context.user ? trimmed_text_of(context.user().value(QStringLiteral("id"))) : QString();
}

QString ChatDeleting::_role() const
{
    const ChatWindowContext &context = window_.context();
    return context.user ? text_of(context.user().value(QStringLiteral("role"))) : QString();
}

qint64 ChatDeleting::_now() const
{
    return window_.context().clock->utc_now().toSecsSinceEpoch();
}

// The format carries no zone, so the time is turned to UTC and the "Z" is added by hand. Fractions
// of a second are dropped.
QString ChatDeleting::_now_text() const
{
    return window_.context().clock->utc_now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
        QLatin1Char('Z');
}

// The id alone is not enough: a chat left and opened again during a wait has the same id, and only
// the serial tells the two openings apart.
bool ChatDeleting::_still(quint64 serial, const QString &chat_id) const
{
    return serial == window_.opening_serial() && chat_id == window_.chat_id();
}

void ChatDeleting::_toast(const QString &text, bool error)
{
    if (ToastSink *toasts = window_.context().toasts; toasts && !text.isEmpty())
        toasts->show(error ? ToastKind::Error : ToastKind::Info, text);
}

bool ChatDeleting::can_delete_for_all(const QJsonObject &message) const
{
    return ChatDeleteRules::can_delete_for_all(message, _my_id(), _role(), _now());
}

// --- one message -----------------------------------------------------------------------------

QCoro::Task<> ChatDeleting::delete_for_all(QString message_id)
{
    // message_id is taken by value because the coroutine outlives the call that started it; a
    // reference could dangle after the first wait.
    const QString chat = window_.chat_id();
    if (deleting_ || chat.isEmpty() || message_id.isEmpty())
        co_return;
    const quint64 serial = window_.opening_serial();
    // Set before the first wait, so a second single or bulk delete started meanwhile returns at
    // once.
    deleting_ = true;
    window_.set_hint(QStringLiteral("Удаляем сообщение…"), false, true);
    // Turns null if this object is destroyed during the wait. It has to be tested before any
    // member is touched, _still included, since that reads window_.
    QPointer<ChatDeleting> self(this);
    const ApiCall call = message_call(chat, message_id);
    const ApiOutcome outcome = co_await window_.send(call);
    if (!self)
        co_return;
    deleting_ = false;
    // The window now shows another opening, so the late answer must not change its hint or raise a
    // toast there.
    if (!_still(serial, chat))
        co_return;
    window_.set_hint(QString());
    if (!outcome.ok) {
        _toast(ChatDeleteRules::action_error_text(outcome), true);
        co_return;
    }
    apply_deleted(message_id, ChatReplies::deleted_message(outcome.data));
    _toast(ChatDeleteRules::DELETED_FOR_ALL);
}

// Works on this device alone and sends nothing. The id goes to the local store for later openings
// and to the conversation's hidden set for this one; then the message leaves both models.
void ChatDeleting::hide_for_me(const QString &message_id)
{
    const QString chat = window_.chat_id();
    if (chat.isEmpty() || message_id.isEmpty())
        return;
    ChatLocalStore *store = window_.context().hidden;
    // Without a store this is false as well: the message still disappears now, but the toast is
    // shown as an error.
    const bool saved = store && store->hide(chat, message_id);
    Conversation &conversation = window_.conversation();
    // set_hidden receives the whole set, so the ids hidden earlier are copied along with the new
    // one.
    QSet<QString> hidden = conversation.hidden();
    hidden.insert(message_id);
    conversation.set_hidden(hidden);
    conversation.remove(message_id);
    if (history_)
        history_->remove(message_id);
    // removeAll returns how many entries it took out, so listeners hear of a change only if the
    // message was selected.
    if (selected_.removeAll(message_id) > 0)
        emit selection_changed(QString());
    _toast(saved ? ChatDeleteRules::HIDDEN_FOR_ME : ChatDeleteRules::HIDE_NOT_SAVED, !saved);
}

void ChatDeleting::apply_deleted(const QString &message_id, const QJsonObject &payload)
{
    if (message_id.isEmpty())
        return;
    if (selected_.removeAll(message_id) > 0)
        emit selection_changed(QString());
    // Taken once, so that the conversation and the history model get the same deletion time.
    const QString now = _now_text();
    window_.conversation().apply_deleted(message_id, payload, now);
    if (history_)
        history_->apply_deleted(message_id, payload, now);
}

// --- clearing --------------------------------------------------------------------------------

QCoro::Task<> ChatDeleting::clear_conversation()
{
    // Tries the server's own clear first. If the server has no such call, the messages are
    // collected page by page, the user's recent ones are deleted one at a time, and everything
    // collected is hidden locally.
    const QString chat = window_.chat_id();
    if (clearing_ || chat.isEmpty())
        co_return;
    const quint64 serial = window_.opening_serial();
    clearing_ = true;
    window_.set_hint(QStringLiteral("Очищаем переписку…"), false, true);
    QPointer<ChatDeleting> self(this);
    const ApiCall call = chat_call(chat, QStringLiteral("/messages"), QStringLiteral("DELETE"));
    const ApiOutcome outcome = co_await window_.send(call);
    if (!self)
        co_return;
    if (!_still(serial, chat)) {
        clearing_ = false;
        co_return;
    }
    if (outcome.ok) {
        _finish_local_clear(chat, false);
        clearing_ = false;
        window_.set_hint(QString());
        _toast(ChatDeleteRules::CLEARED);
        co_return;
    }
    // Only a missing call leads on to the fallback. Any other failure ends here with the local
    // messages untouched.
    if (!ChatReplies::lacks_call(outcome)) {
        clearing_ = false;
        window_.set_hint(QString());
        _toast(ConversationRules::error_text(outcome), true);
        co_return;
    }

    // Message by message: everything goes for the user; on the server only what its clear
    // would have taken from a user without moderation rights, the user's own recent messages.
    const Collected collected = co_await _all_messages(chat, serial);
    if (!self)
        co_return;
    // Tested before collected.ok, because _all_messages also returns with ok unset when the chat
    // changed; the other order would show a failure toast in the new chat.
    if (!_still(serial, chat)) {
        clearing_ = false;
        co_return;
    }
    if (!collected.ok) {
        clearing_ = false;
        window_.set_hint(QString());
        _toast(ChatDeleteRules::COLLECT_FAILED, true);
        co_return;
    }
    const QString me = _my_id();
    // One moment is used for the whole list. A message that passes the age limit while the loop
    // below runs is still sent, and the server decides.
    const qint64 now = _now();
    QStringList deletable;
    for (const QJsonObject &message : collected.messages) {
        if (!ChatRecords::is_deleted(message) && ChatDeleteRules::may_clear_on_server(message, me, now))
            deletable << text_of(message.value(QStringLiteral("id")));
    }
    QStringList deleted;
    int step = 0;
    // The calls go one after another, so leaving the chat stops the rest. A refused delete does
    // not end the loop; it is just not counted as deleted. With three ids the hint runs 1/3, 2/3,
    // 3/3 either way.
    for (const QString &id : std::as_const(deletable)) {
        window_.set_hint(QStringLiteral("Очищаем переписку… %1/%2").arg(++step).arg(deletable.size()), false, true);
        const ApiCall single = message_call(chat, id);
        const ApiOutcome reply = co_await window_.send(single);
        if (!self)
            co_return;
        if (!_still(serial, chat)) {
            clearing_ = false;
            co_return;
        }
        if (reply.ok)
            deleted << id;
    }
    ChatLocalStore *store = window_.context().hidden;
    // Every collected id is hidden, including those just deleted, since it is settled only below
    // whether the record is still needed.
    const bool saved = store && store->hide_many(chat, collected.ids);
    Conversation &conversation = window_.conversation();
    conversation.set_hidden(conversation.hidden() + QSet<QString>(collected.ids.begin(), collected.ids.end()));
    // With 10 ids collected in a complete run and 10 deleted, nothing can come back and the hidden
    // record may go. With 4 of 10 deleted it has to stay, because it is what keeps the other 6 out
    // of the chat when it is opened again.
    const bool all_gone = collected.complete && deleted.size() == collected.ids.size();
    _finish_local_clear(chat, !all_gone);
    clearing_ = false;
    window_.set_hint(QString());
    // A failed save matters only while messages remain on the server; if all are gone, the record
    // has just been dropped anyway.
    if (!saved && !collected.ids.isEmpty() && !all_gone) {
        _toast(ChatDeleteRules::CLEAR_NOT_SAVED, true);
        co_return;
    }
    _toast(ChatDeleteRules::clear_toast({int(collected.ids.size()), int(deleted.size()), collected.complete}));
}

// Pages from the newest backwards, each asked for before the oldest message received so far:
// the server sends a page in any order, so the first message of a page is no cursor.
QCoro::Task<ChatDeleting::Collected> ChatDeleting::_all_messages(QString chat_id, quint64 serial)
{
    Collected out;
    // Pages may overlap; an id counted twice would make the collected total larger than the number
    // that can be deleted.
    QSet<QString> seen;
    QPointer<ChatDeleting> self(this);
    QString before;
    for (int page_no = 0;; ++page_no) {
        // Rounds 0 to 39 each fetch a page, at most 40 × 50 = 2000 messages. Round 40 is reached
        // only if the last page announced more, so the result is marked incomplete.
        if (page_no >= ChatDeleteRules::CLEAR_MAX_PAGES) {
            out.complete = false;
            break;
        }
        ApiQuery query{{QStringLiteral("limit"), ConversationRules::HISTORY_LIMIT}};
        if (!before.isEmpty())
            query.append({QStringLiteral("before"), before});
        const ApiCall call = ApiRequests::usable_path_id(chat_id)
            ? ApiCall::get(ChatApi::chat_path(chat_id, QStringLiteral("/messages")), query)
            : ApiCall::unsendable();
        const ApiOutcome outcome = co_await window_.send(call);
        // ok is still unset here; the caller repeats both checks and drops what was collected.
        if (!self || !_still(serial, chat_id))
            co_return out;
        if (!outcome.ok) {
            // A later page failing leaves what was read: it is cleared, and said to be partial.
            if (page_no == 0)
                co_return out;
            out.complete = false;
            break;
        }
        const ChatReplies::MessagePage page = ChatReplies::messages_page(outcome.data);
        QJsonObject oldest;
        for (const QJsonValue &value : page.messages) {
            const QJsonObject message = value.toObject();
            const QString id = text_of(message.value(QStringLiteral("id")));
            if (id.isEmpty())
                continue;
            // Done before the duplicate test, so a page of messages already seen still yields a
            // cursor. Should that cursor not move on, the page limit ends the loop.
            if (oldest.isEmpty() || ConversationRules::comes_before(message, oldest))
                oldest = message;
            if (seen.contains(id))
                continue;
            seen.insert(id);
            out.ids << id;
            out.messages << message;
        }
        before = text_of(oldest.value(QStringLiteral("id")));
        // An empty cursor has to stop the loop: the next request would go out without "before" and
        // fetch the newest page again.
        if (page.messages.isEmpty() || !page.has_more || before.isEmpty())
            break;
    }
    out.ok = true;
    co_return out;
}

// keep_hidden is false when the server cleared the chat itself or each collected message was
// deleted there; only then are the stored and the in-memory hidden ids dropped. The models and the
// selection are emptied in both cases.
void ChatDeleting::_finish_local_clear(const QString &chat_id, bool keep_hidden)
{
    Conversation &conversation = window_.conversation();
    if (!keep_hidden) {
        if (ChatLocalStore *store = window_.context().hidden)
            store->clear(chat_id);
        conversation.set_hidden({});
    }
    conversation.clear();
    _clear_selection();
    emit conversation.reset();
    if (history_)
        history_->cleared();
}

// --- selection -------------------------------------------------------------------------------

void ChatDeleting::enter_selection(const QString &message_id)
{
    if (window_.chat_id().isEmpty() || window_.vanished() || !window_.can_chat())
        return;
    selecting_ = true;
    // Entering again starts over: an earlier selection is dropped, and an empty id begins with
    // nothing selected.
    selected_.clear();
    if (!message_id.isEmpty())
        selected_ << message_id;
    emit selection_changed(QString());
}

void ChatDeleting::exit_selection()
{
    if (!selecting_ && selected_.isEmpty())
        return;
    _clear_selection();
}

void ChatDeleting::_clear_selection()
{
    // Resets and clears call this whether or not a selection is active; the test spares listeners
    // a signal without a change.
    if (!selecting_ && selected_.isEmpty())
        return;
    selecting_ = false;
    selected_.clear();
    emit selection_changed(QString());
}

void ChatDeleting::toggle_selection(const QString &message_id)
{
    set_selected(message_id, !selected_.contains(message_id));
}

void ChatDeleting::set_selected(const QString &message_id, bool selected)
{
    // Ignoring a request for the state a message already has also keeps selected_ free of
    // duplicates.
    if (!selecting_ || message_id.isEmpty() || selected_.contains(message_id) == selected)
        return;
    if (selected)
        selected_ << message_id;
    else
        selected_.removeAll(message_id);
    // Only this signal names its message; the other places that change the selection pass an empty
    // id.
    emit selection_changed(message_id);
}

// --- bulk delete -----------------------------------------------------------------------------

QCoro::Task<> ChatDeleting::bulk_delete_selected()
{
    const QString chat = window_.chat_id();
    if (deleting_ || chat.isEmpty() || selected_.isEmpty())
        co_return;
    // A copy, because the selection can change during the waits, for example when the server
    // announces one of these messages as deleted.
    const QStringList ids = selected_;
    const quint64 serial = window_.opening_serial();
    deleting_ = true;
    window_.set_hint(QStringLiteral("Удаляем выбранные сообщения…"), false, true);
    QPointer<ChatDeleting> self(this);
    const ApiCall call = chat_call(chat, QStringLiteral("/messages/bulk-delete"), QStringLiteral("POST"),
                                   QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
    const ApiOutcome outcome = co_await window_.send(call);
    if (!self)
        co_return;
    if (!_still(serial, chat)) {
        deleting_ = false;
        co_return;
    }
    ChatReplies::BulkResult result;
    if (outcome.ok) {
        result = ChatReplies::bulk_delete(outcome.data);
    } else if (ChatReplies::lacks_call(outcome)) {
        // The flag tells a changed chat from a run in which every delete was refused; the returned
        // list may be empty in both.
        bool interrupted = false;
        result.deleted = co_await _delete_each(chat, serial, ids, &interrupted);
        if (!self)
            co_return;
        if (interrupted) {
            deleting_ = false;
            co_return;
        }
        // Whatever was asked for and not deleted counts as skipped: 5 ids with 3 deleted give 2.
        for (const QString &id : ids) {
            if (!id.isEmpty() && !result.deleted.contains(id))
                result.skipped << id;
        }
    } else {
        // The selection stays as it is, so the user can try again with the same messages.
        deleting_ = false;
        window_.set_hint(QString());
        _toast(ChatDeleteRules::action_error_text(outcome), true);
        co_return;
    }
    deleting_ = false;
    window_.set_hint(QString());
    // Goes through the deleted ids only, so skipped messages stay unchanged in the chat. Each call
    // also takes its id out of the selection; _clear_selection afterwards ends the selection mode
    // itself.
    for (const QString &id : std::as_const(result.deleted))
        apply_deleted(id);
    _clear_selection();
    const int deleted = int(result.deleted.size());
    _toast(ChatDeleteRules::bulk_delete_toast(deleted, int(result.skipped.size())),
           ChatDeleteRules::bulk_delete_toast_is_error(deleted));
}

// Sends one delete at a time in the given order and returns the ids the server accepted; a refused
// one is left out without stopping the run. If the chat changes or this object goes away,
// *interrupted is set and the rest is not sent.
QCoro::Task<QStringList> ChatDeleting::_delete_each(QString chat_id, quint64 serial, QStringList ids, bool *interrupted)
{
    QStringList deleted;
    QPointer<ChatDeleting> self(this);
    for (const QString &id : ids) {
        if (id.isEmpty())
            continue;
        const ApiCall call = message_call(chat_id, id);
        const ApiOutcome outcome = co_await window_.send(call);
        if (!self || !_still(serial, chat_id)) {
            *interrupted = true;
            co_return deleted;
        }
        if (outcome.ok)
            deleted << id;
    }
    co_return deleted;
}
