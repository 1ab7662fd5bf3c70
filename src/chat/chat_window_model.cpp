/*
 * Holds the state of the chat window: which layer is shown, which chat is open, its messages,
 * title, hint and existence. Opening a chat resets the per-chat state, subscribes on the socket
 * and loads the title and the newest page side by side; the views follow through signals. Requests
 * are coroutines, so the user may have moved on by the time a reply comes: opening or closing a
 * chat raises serial_, and a reply whose serial no longer matches is dropped. A separate page
 * number lets one history page load at a time. A chat found to be gone stays open in a vanished
 * state until it is checked again, re-created or left.
 */
#include "chat/chat_window_model.h"

#include "chat/chat_local_store.h"
#include "chat/conversation_rules.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/api_request.h"
#include "services/chat_api.h"
#include "services/chat_client.h"
#include "services/toast_sink.h"

using ChatRecords::object_of;
using ChatRecords::text_of;
using ChatRecords::trimmed_text_of;

namespace {

const QString kId = QStringLiteral("id");
const QString kFullName = QStringLiteral("fullName");

// Used both for the first opening of a direct chat and for re-creating one, so the two send the
// same request.
ApiCall direct_call(const QString &peer_id)
{
    return ApiCall::post(QStringLiteral("/chats/direct"), QJsonObject{{QStringLiteral("peerId"), peer_id}});
}

QString name_of(const QJsonObject &peer)
{
    return trimmed_text_of(peer.value(kFullName));
}

} // namespace

// The later initializers read context_, so it has to be initialized before them. The clock is
// required, as it is dereferenced here; the chat client is optional, and without it no socket
// signal is connected.
ChatWindowModel::ChatWindowModel(ChatWindowContext context, QObject *parent)
    : QObject(parent),
      context_(std::move(context)),
      route_(context_.api),
      send_watch_(*context_.clock),
      hint_timer_(context_.clock->create_timer(this))
{
    hint_timer_->set_single_shot(true);
    connect(hint_timer_, &ClockTimer::timeout, this, [this] {
        hint_ = {};
        emit changed();
    });
    // A send that the watch gives up on is marked as failed in the conversation, without any
    // further step here.
    connect(&send_watch_, &SendWatch::failed, &conversation_, &Conversation::mark_failed);
    if (ChatClient *chat = context_.chat) {
        connect(chat, &ChatClient::connected, this, [this] { on_connected(); });
        connect(chat, &ChatClient::disconnected, this, &ChatWindowModel::on_disconnected);
        connect(chat, &ChatClient::chat_error, this,
                [this](const QString &code, const QString &message) { on_chat_error(code, message); });
        connect(chat, &ChatClient::send_dropped, &send_watch_, &SendWatch::dropped);
        // An acknowledgement is passed to the watch by the client id, the name the message had
        // before the server answered.
        connect(chat, &ChatClient::ack_received, &send_watch_,
                [this](const QString &client_id) { send_watch_.acknowledged(client_id); });
    }
}

ChatWindowModel::~ChatWindowModel() = default;

void ChatWindowModel::set_api_hook(ApiHook hook)
{
    route_.set_hook(std::move(hook));
}

QCoro::Task<ApiOutcome> ChatWindowModel::_send(ApiCall call)
{
    return route_.send(std::move(call));
}

QString ChatWindowModel::_my_id() const
{
    return context_.user ? trimmed_text_of(context_.user().value(kId)) : QString();
}

bool ChatWindowModel::_can_chat() const
{
    return context_.can_chat && context_.can_chat();
}

// --- the ways in and out -------------------------------------------------------------------

void ChatWindowModel::open_list()
{
    _set_layer(Layer::List);
    // Asked for even when the list layer is already shown, so opening the list again refreshes it.
    emit list_reload_requested();
}

// Opens a chat from a person's record. The record's name and ids are shown at once; the server is
// asked for a chat id only if the record has none, and open_chat does the rest.
QCoro::Task<> ChatWindowModel::open_with_peer(QJsonObject peer)
{
    // The number this opening will be recognised by. If another chat is opened during the request,
    // serial_ moves past it and the reply is ignored.
    const quint64 serial = ++serial_;
    _set_layer(Layer::Conversation);
    came_from_list_ = false;
    peer_ = peer;
    const QString peer_id = trimmed_text_of(peer.value(kId));
    conversation_.set_peer_record_id(peer_id);
    conversation_.set_noted_peer_id(peer_id);
    const QString name = name_of(peer);
    title_ = name.isEmpty() ? DEFAULT_TITLE : name;
    emit changed();
    // A guest gets the guest state and no request is made.
    if (!_can_chat()) {
        _show_guest_state();
        co_return;
    }
    _show_signed_in_state();
    QString chat_id = trimmed_text_of(peer.value(QStringLiteral("chatId")));
    if (chat_id.isEmpty()) {
        if (peer_id.isEmpty()) {
            set_hint(QStringLiteral("Не удалось определить собеседника."), true);
            co_return;
        }
        set_hint(QStringLiteral("Открываем чат…"));
        // The window may be destroyed while the request is out. The pointer turns null then, and
        // it must be tested before any member is read.
        QPointer<ChatWindowModel> self(this);
        const ApiCall call = direct_call(peer_id);
        const ApiOutcome outcome = co_await _send(call);
        // A reply that comes after the window was closed, or after another chat was opened,
        // would pull the user back into this one: it is dropped.
        if (!self || serial != serial_)
            co_return;
        if (!outcome.ok) {
            // A missing dialog is told by a toast and the hint is removed; other failures stay in
            // the window as an error hint.
            if (ConversationRules::is_not_found(outcome)) {
                set_hint(QString());
                if (context_.toasts)
                    context_.toasts->show(
                        ToastKind::Error,
                        QStringLiteral("Диалог больше не существует. Обновите список чатов и попробуйте снова."));
            } else {
                set_hint(ConversationRules::error_text(outcome), true);
            }
            co_return;
        }
        const ChatReplies::DirectChat direct = ChatReplies::direct_chat(outcome);
        chat_id = direct.chat_id;
        // The server's record replaces the one passed in, but an empty id or name in it does not
        // wipe out the noted id or the title already known.
        if (!direct.peer.isEmpty()) {
            peer_ = direct.peer;
            const QString id = trimmed_text_of(direct.peer.value(kId));
            conversation_.set_peer_record_id(id);
            if (!id.isEmpty())
                conversation_.set_noted_peer_id(id);
            if (!name_of(direct.peer).isEmpty())
                title_ = name_of(direct.peer);
        }
    }
    if (chat_id.isEmpty()) {
        set_hint(QStringLiteral("Не удалось открыть чат. Обновите список и повторите."), true);
        co_return;
    }
    // Tells open_chat that peer_ already belongs to the chat about to open. Without it the
    // differing chat id would make open_chat throw the peer away.
    peer_given_ = true;
    co_await open_chat(chat_id);
}

// The common end of each way into a chat. It resets what belonged to the previous one before
// anything is requested, so late replies and old messages cannot mix with the new chat.
QCoro::Task<> ChatWindowModel::open_chat(QString chat_id)
{
    const QString id = chat_id.trimmed();
    if (id.isEmpty()) {
        set_hint(QStringLiteral("Чат не найден. Выберите диалог из списка чатов."), true);
        co_return;
    }
    _set_layer(Layer::Conversation);
    // The peer of the chat shown before is not this chat's: its name would title it and its
    // marks would be read for the wrong person.
    if (!peer_given_ && id != chat_id_) {
        peer_ = {};
        conversation_.set_peer_record_id(QString());
        conversation_.set_noted_peer_id(QString());
    }
    // The flag serves one opening only; left set, it would carry this peer over to the next chat.
    peer_given_ = false;
    // Raised even when the same chat is opened again, so replies to its earlier requests are
    // dropped too.
    ++serial_;
    chat_id_ = id;
    vanished_ = false;
    conversation_.set_my_id(_my_id());
    // The hidden ids are put in place before any page is merged. Without a store nothing is
    // hidden.
    conversation_.set_hidden(context_.hidden ? context_.hidden->hidden_ids(id) : QSet<QString>());
    conversation_.clear();
    send_watch_.clear();
    // Frees the page slot held by a request of the previous chat; otherwise _load_history below
    // would return at once and the new chat would stay empty.
    page_request_ = 0;
    _reset_message_state();
    hint_ = {};
    _set_list_state(ListState::Rows);
    // A guest keeps the chat id and a title, but nothing is subscribed or loaded.
    if (!_can_chat()) {
        _show_guest_state();
        title_ = _known_title();
        emit changed();
        co_return;
    }
    _show_signed_in_state();
    title_ = _known_title();
    status_.clear();
    emit changed();
    if (ChatClient *chat = context_.chat) {
        // The connection is tested again after connect_ws because it may not be up yet. In that
        // case on_connected subscribes later.
        if (!chat->is_connected_ws())
            chat->connect_ws();
        if (chat->is_connected_ws())
            chat->subscribe(id);
    }
    // Both go out at once; each drops its reply by itself if another chat is open by then.
    QCoro::Task<> title = _resolve_title();
    // Both tasks run from the moment they are created and take the serial raised above; the awaits
    // below only wait for their ends.
    QCoro::Task<> page = _load_history(id, QString());
    co_await title;
    co_await page;
}

// Marks the chat as reached from the list, so back() returns there. Only the id is known here, so
// the peer is emptied and the title comes from the cache or from the server.
QCoro::Task<> ChatWindowModel::pick_from_list(QString chat_id)
{
    came_from_list_ = true;
    peer_ = {};
    conversation_.set_peer_record_id(QString());
    conversation_.set_noted_peer_id(QString());
    co_await open_chat(chat_id);
}

void ChatWindowModel::back()
{
    if (came_from_list_)
        open_list();
    else
        close();
}

void ChatWindowModel::close()
{
    // Must come before chat_id_ is cleared, since _unsubscribe reads it.
    if (!chat_id_.isEmpty() && _can_chat())
        _unsubscribe();
    // Replies still on their way no longer match and cannot bring the closed chat back.
    ++serial_;
    page_request_ = 0;
    chat_id_.clear();
    peer_ = {};
    conversation_.set_peer_record_id(QString());
    conversation_.set_noted_peer_id(QString());
    conversation_.clear();
    conversation_.set_hidden({});
    send_watch_.clear();
    came_from_list_ = false;
    vanished_ = false;
    hint_ = {};
    hint_timer_->stop();
    _reset_message_state();
    _set_list_state(ListState::Rows);
    // With no layer left, the next window_shown starts from the list.
    layer_ = Layer::None;
    emit changed();
    emit closed();
}

void ChatWindowModel::window_shown()
{
    if (layer_ == Layer::None) {
        open_list();
        return;
    }
    // There is no live traffic to restore for a guest, a vanished chat or a window without an open
    // chat.
    if (chat_id_.isEmpty() || vanished_ || !_can_chat() || !context_.chat)
        return;
    // Hiding let go of the chat's live traffic; it comes back with the window.
    if (!context_.chat->subscriptions().contains(chat_id_))
        context_.chat->subscribe(chat_id_);
}

// Only the subscription is given up. The chat id and the messages stay, so window_shown can go on
// with the same chat.
void ChatWindowModel::window_hidden()
{
    if (!chat_id_.isEmpty() && _can_chat())
        _unsubscribe();
}

// Does nothing while the socket is down; on_connected calls it once the connection is back.
void ChatWindowModel::_subscribe()
{
    if (context_.chat && !chat_id_.isEmpty() && context_.chat->is_connected_ws())
        context_.chat->subscribe(chat_id_);
}

void ChatWindowModel::_unsubscribe()
{
    if (context_.chat && !chat_id_.isEmpty())
        context_.chat->unsubscribe(chat_id_);
}

// --- states --------------------------------------------------------------------------------

void ChatWindowModel::_set_layer(Layer layer)
{
    if (layer_ == layer)
        return;
    layer_ = layer;
    emit changed();
}

// Announced even if the state is the same, unlike _set_layer, which keeps quiet when nothing
// changes.
void ChatWindowModel::_set_list_state(ListState state)
{
    list_state_ = state;
    emit list_state_changed();
}

void ChatWindowModel::_set_status(const QString &text)
{
    status_ = text;
    emit changed();
}

// The model keeps none of this state itself: the signal tells listeners to let go of what is tied
// to single messages, such as an open sheet.
void ChatWindowModel::_reset_message_state()
{
    emit message_state_reset();
}

void ChatWindowModel::_show_guest_state()
{
    mode_ = Mode::Guest;
    status_ = GUEST_STATUS;
    hint_ = {};
    _reset_message_state();
    _set_list_state(ListState::Guest);
    emit changed();
}

void ChatWindowModel::_show_signed_in_state()
{
    mode_ = Mode::SignedIn;
    emit changed();
}

// Runs once per disappearance: the flag turns repeated reports away and also stops _load_history.
// The chat id is kept, so reload() can still ask whether the chat exists.
void ChatWindowModel::_show_chat_gone_state()
{
    if (vanished_)
        return;
    vanished_ = true;
    conversation_.clear();
    send_watch_.clear();
    _reset_message_state();
    _unsubscribe();
    hint_ = {};
    mode_ = Mode::Vanished;
    status_ = GONE_STATUS;
    _set_list_state(ListState::Gone);
    emit changed();
}

void ChatWindowModel::set_hint(const QString &text, bool is_error, bool loading)
{
    // An empty text is neither an error nor loading, and an error wins over loading. So ("", true,
    // false) gives a plain empty hint, and ("x", true, true) gives an error without the loading
    // mark.
    hint_ = {text, is_error && !text.isEmpty(), loading && !is_error && !text.isEmpty()};
    // Only an error starts the hiding timer; a loading hint stays until its request ends and sets
    // another.
    if (hint_.error)
        hint_timer_->start(HINT_HIDE_MS);
    emit changed();
}

// --- title and existence -------------------------------------------------------------------

QString ChatWindowModel::_known_title() const
{
    // The open peer's name comes first, then a title cached from an earlier chat list, then the
    // default.
    const QString name = name_of(peer_);
    if (!name.isEmpty())
        return name;
    const QString cached = title_cache_.value(chat_id_);
    return cached.isEmpty() ? DEFAULT_TITLE : cached;
}

void ChatWindowModel::_note_peer_from_chat(const QJsonObject &chat)
{
    const QJsonObject peer = object_of(chat.value(QStringLiteral("peer")));
    const QString peer_id = trimmed_text_of(peer.value(kId));
    if (peer_id.isEmpty())
        return;
    // Only gaps are filled: a peer id or record already set is kept. The cached title, however, is
    // replaced by the newer name.
    if (conversation_.noted_peer_id().isEmpty())
        conversation_.set_noted_peer_id(peer_id);
    if (peer_.isEmpty()) {
        peer_ = peer;
        conversation_.set_peer_record_id(peer_id);
    }
    const QString chat_id = trimmed_text_of(chat.value(kId));
    if (!name_of(peer).isEmpty() && !chat_id.isEmpty())
        title_cache_.insert(chat_id, name_of(peer));
}

QCoro::Task<> ChatWindowModel::_resolve_title()
{
    // No request is needed when the peer's name is known or the title was cached before.
    if (!name_of(peer_).isEmpty() || title_cache_.contains(chat_id_))
        co_return;
    const quint64 serial = serial_;
    const QString chat_id = chat_id_;
    QPointer<ChatWindowModel> self(this);
    const ApiCall call = ApiCall::get(QStringLiteral("/chats"));
    const ApiOutcome outcome = co_await _send(call);
    if (!self || !_still(serial, chat_id) || !outcome.ok)
        co_return;
    for (const QJsonValue &value : ChatReplies::chats(outcome.data)) {
        const QJsonObject chat = value.toObject();
        const QString id = trimmed_text_of(chat.value(kId));
        const QString name = name_of(object_of(chat.value(QStringLiteral("peer"))));
        // The reply lists other chats as well, and their names are cached too, so opening one of
        // those later needs no title request.
        if (!id.isEmpty() && !name.isEmpty())
            title_cache_.insert(id, name);
        if (id == chat_id_)
            _note_peer_from_chat(chat);
    }
    if (title_cache_.contains(chat_id_)) {
        title_ = title_cache_.value(chat_id_);
        emit changed();
    }
}

// False means the chat was declared gone. True also covers "not known": a guest, no open chat, a
// reply that came too late, or a failed request with assume_gone off. A caller must therefore
// check its own serial after a true.
QCoro::Task<bool> ChatWindowModel::verify_chat_exists(bool assume_gone)
{
    if (chat_id_.isEmpty() || !_can_chat())
        co_return true;
    const quint64 serial = serial_;
    const QString chat_id = chat_id_;
    QPointer<ChatWindowModel> self(this);
    const ApiCall call = ApiCall::get(QStringLiteral("/chats"));
    const ApiOutcome outcome = co_await _send(call);
    if (!self || !_still(serial, chat_id))
        co_return true;
    if (!outcome.ok) {
        // A failed list proves nothing by itself. With assume_gone the caller already has a sign
        // that the chat is missing, and the failure is taken as confirming it.
        if (!assume_gone)
            co_return true;
        _show_chat_gone_state();
        co_return false;
    }
    for (const QJsonValue &value : ChatReplies::chats(outcome.data)) {
        const QJsonObject chat = value.toObject();
        if (text_of(chat.value(kId)) == chat_id_) {
            _note_peer_from_chat(chat);
            vanished_ = false;
            co_return true;
        }
    }
    // The list arrived and this chat is not in it.
    _show_chat_gone_state();
    co_return false;
}

// --- pages ---------------------------------------------------------------------------------

QCoro::Task<> ChatWindowModel::reload()
{
    if (chat_id_.isEmpty())
        co_return;
    // For a vanished chat only its existence is checked, because _load_history would refuse to
    // load it.
    if (vanished_) {
        co_await verify_chat_exists(false);
        co_return;
    }
    _set_status(QString());
    co_await _load_history(chat_id_, QString());
}

QCoro::Task<> ChatWindowModel::load_older()
{
    // An older page needs a loaded message to start from and a free page slot, so repeated
    // scrolling to the top during a load asks for nothing more.
    if (page_request_ != 0 || chat_id_.isEmpty() || conversation_.is_empty())
        co_return;
    const QString before = conversation_.oldest_id();
    if (before.isEmpty())
        co_return;
    // Sent while the list is still unchanged; prepend_merged follows after the older messages are
    // in.
    emit prepend_started();
    co_await _load_history(chat_id_, before);
}

// Loads one page: the newest if `before` is empty, otherwise the one preceding that message. A
// call made while another page is loading is dropped, not queued.
QCoro::Task<> ChatWindowModel::_load_history(QString chat_id, QString before)
{
    if (page_request_ != 0 || vanished_)
        co_return;
    // Numbers are not reused, so a late reply cannot free another request's slot. Say page 3 is
    // out when a new chat zeroes the slot and page 4 takes it: reply 3 finds 4 there and leaves
    // it.
    const quint64 request = ++next_page_request_;
    page_request_ = request;
    const quint64 serial = serial_;
    const bool newest = before.isEmpty();
    if (newest) {
        set_hint(LOADING_HINT, false, true);
        // The skeleton is for an empty list only; on a reload the messages already shown stay
        // visible.
        if (conversation_.is_empty())
            _set_list_state(ListState::Skeleton);
    }
    ApiQuery query{{QStringLiteral("limit"), ConversationRules::HISTORY_LIMIT}};
    if (!newest)
        query.append({QStringLiteral("before"), before});
    // An id that cannot stand in a path becomes an unsendable call, so it goes through the same
    // outcome handling as any other request.
    const ApiCall call = ApiRequests::usable_path_id(chat_id)
        ? ApiCall::get(ChatApi::chat_path(chat_id, QStringLiteral("/messages")), query)
        : ApiCall::unsendable();
    QPointer<ChatWindowModel> self(this);
    const ApiOutcome outcome = co_await _send(call);
    if (!self)
        co_return;
    // Must come before the stale check: open_with_peer raises the serial without freeing the slot,
    // and returning first would leave paging blocked.
    if (page_request_ == request)
        page_request_ = 0;
    if (!_still(serial, chat_id))
        co_return;
    if (!outcome.ok) {
        // Takes the skeleton away after a failed newest page. If the chat turns out to be missing,
        // the gone state replaces this one just below.
        if (newest)
            _set_list_state(ListState::Blank);
        if (ConversationRules::is_not_found(outcome))
            _show_chat_gone_state();
        else
            set_hint(ConversationRules::error_text(outcome), true);
        co_return;
    }
    const ChatReplies::MessagePage page = ChatReplies::messages_page(outcome.data);
    conversation_.set_has_more(page.has_more);
    // Set before the merge but announced after it, so whoever reacts to the merge already finds
    // the list in its rows state.
    list_state_ = ListState::Rows;
    conversation_.merge(page.messages);
    emit list_state_changed();
    // The newest page moves the view to the bottom; an older one must not, as the user is reading
    // further up.
    if (newest) {
        set_hint(QString());
        emit scroll_to_bottom_requested();
    } else {
        emit prepend_merged();
    }
}

// --- the socket ----------------------------------------------------------------------------

QCoro::Task<> ChatWindowModel::on_connected()
{
    _set_status(QString());
    if (chat_id_.isEmpty() || !_can_chat())
        co_return;
    const quint64 serial = serial_;
    const QString chat_id = chat_id_;
    QPointer<ChatWindowModel> self(this);
    // The chat may have been removed while the socket was down, so it is checked before
    // subscribing to it again.
    const bool exists = co_await verify_chat_exists(false);
    // Everything is tested anew because the wait may have changed it, and because a true result
    // can also mean that the reply was stale.
    if (!self || !exists || !_still(serial, chat_id) || vanished_ || !_can_chat())
        co_return;
    _subscribe();
    // Fetches what was written while the connection was down. The conversation is not cleared
    // first, so the page is merged into the messages already there.
    co_await _load_history(chat_id, QString());
}

void ChatWindowModel::on_disconnected()
{
    _set_status(QString());
}

QCoro::Task<> ChatWindowModel::on_chat_error(QString code, QString message)
{
    if (ConversationRules::is_not_found_code(code)) {
        // The error code already says that something was not found, so the check runs with
        // assume_gone: a chat missing from the list, or a list that cannot be fetched, ends in the
        // gone state.
        if (!vanished_)
            co_await verify_chat_exists(true);
        co_return;
    }
    // Errors of this kind are left without a hint.
    if (ConversationRules::is_frame_code(code))
        co_return;
    set_hint(ConversationRules::chat_error_text(code, message), true);
}

// --- re-creating a direct chat ---------------------------------------------------------------

QCoro::Task<> ChatWindowModel::recreate()
{
    // A second press while the request is out is ignored, so one call at a time asks for a new
    // chat.
    if (recreating_)
        co_return;
    const auto toast = [this](const QString &text, ToastKind kind = ToastKind::Error) {
        if (context_.toasts)
            context_.toasts->show(kind, text);
    };
    const QString peer_id = conversation_.peer_id();
    if (peer_id.isEmpty()) {
        toast(QStringLiteral("Не удалось определить собеседника — откройте диалог из списка чатов."));
        co_return;
    }
    const quint64 serial = serial_;
    recreating_ = true;
    set_hint(QStringLiteral("Создаём чат заново…"), false, true);
    QPointer<ChatWindowModel> self(this);
    const ApiCall call = direct_call(peer_id);
    const ApiOutcome outcome = co_await _send(call);
    if (!self)
        co_return;
    // Reset before the serial is compared; otherwise leaving the chat during the request would
    // block any later re-creation.
    recreating_ = false;
    // Closed or moved on meanwhile: the new chat is not forced on the user.
    if (serial != serial_)
        co_return;
    if (!outcome.ok) {
        set_hint(QString());
        toast(ConversationRules::is_not_found(outcome)
                  ? QStringLiteral("Собеседник больше недоступен. Обновите список чатов.")
                  : ConversationRules::error_text(outcome));
        co_return;
    }
    const ChatReplies::DirectChat direct = ChatReplies::direct_chat(outcome);
    if (direct.chat_id.isEmpty()) {
        set_hint(QString());
        toast(QStringLiteral("Не удалось создать чат заново. Попробуйте из списка чатов."));
        co_return;
    }
    if (!direct.peer.isEmpty()) {
        peer_ = direct.peer;
        const QString id = trimmed_text_of(direct.peer.value(kId));
        conversation_.set_peer_record_id(id);
        if (!id.isEmpty())
            conversation_.set_noted_peer_id(id);
    }
    set_hint(QString());
    vanished_ = false;
    toast(QStringLiteral("Чат создан заново"), ToastKind::Info);
    // The new chat has a different id, and without this flag open_chat would drop the peer and
    // with it the title.
    peer_given_ = true;
    co_await open_chat(direct.chat_id);
}
