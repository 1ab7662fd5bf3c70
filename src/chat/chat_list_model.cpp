/*
 * Keeps the chat list's state and turns replies and socket events into rows, statuses and signals.
 * A reload runs from refresh through _render, which fills the rows and the presence store, to
 * _apply_filter, which picks the rows to show. The peers layer has its own state, status and
 * request number beside those of the list. Each request remembers its number and checks it after
 * the wait, so an answer that has been overtaken changes nothing. State is written before the
 * signal that announces it, because listeners read it back at once.
 */
#include "chat/chat_list_model.h"

#include "chat/chat_format.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/chat_api.h"

#include <QPointer>

namespace {

const QString LOADING_CHATS = QStringLiteral("Загрузка чатов…");
const QString LOADING_PEERS = QStringLiteral("Загрузка контактов…");
const QString OPENING = QStringLiteral("Открываем чат…");
const QString NO_PEERS = QStringLiteral("Нет доступных собеседников.");
const QString CHAT_GONE = QStringLiteral("Диалог обновился, откройте его из списка");
const QString NO_CHAT_ID = QStringLiteral("Не удалось открыть чат. Обновите список и повторите.");
const QString CHAT_ERROR = QStringLiteral("Ошибка чата.");

} // namespace

// The timer is made from context_, not from the parameter, which has been moved from by then; this
// relies on context_ being declared before reload_timer_.
ChatListModel::ChatListModel(ChatListContext context, QObject *parent)
    : QObject(parent), context_(std::move(context)), reload_timer_(context_.clock.create_timer(this))
{
    reload_timer_->set_single_shot(true);
    connect(reload_timer_, &ClockTimer::timeout, this, [this] { refresh(); });
}

ChatListModel::~ChatListModel() = default;

bool ChatListModel::reload_pending() const
{
    return reload_timer_->is_active();
}

QString ChatListModel::presence_of(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    const ChatRow &chat = rows_.at(row);
    return ChatFormat::presence_text(chat.online, chat.last_seen, double(context_.clock.unix_seconds()));
}

int ChatListModel::row_of_chat(const QString &chat_id) const
{
    return row_by_chat_.value(chat_id, -1);
}

void ChatListModel::_set_status(Status status)
{
    if (status == status_)
        return;
    status_ = std::move(status);
    emit status_changed();
}

// Unlike _set_status this emits even for an equal status, because peers_changed also announces the
// state and the peers. Callers therefore set those first and get one signal for all of it.
void ChatListModel::_set_peers_status(Status status)
{
    peers_status_ = std::move(status);
    emit peers_changed();
}

void ChatListModel::_show_guest()
{
    ++generation_; // a reply still on its way belongs to the signed-in list of before
    // The reply that is now ignored will not clear loading_, so it is cleared here; otherwise each
    // later refresh would return early.
    if (loading_) {
        loading_ = false;
        emit loading_changed(false);
    }
    reload_timer_->stop();
    rows_.clear();
    shown_.clear();
    row_by_chat_.clear();
    state_ = State::Guest;
    peers_state_ = PeersState::Hidden;
    peers_.clear();
    _set_status({});
    emit peers_changed();
    emit rows_reset();
}

QCoro::Task<> ChatListModel::refresh()
{
    if (!context_.can_chat()) {
        _show_guest();
        co_return;
    }
    // The dropped call finishes at once and does not wait for the reload already under way.
    if (loading_)
        co_return;
    loading_ = true;
    const int generation = ++generation_;
    emit loading_changed(true);
    _set_status({LOADING_CHATS, Tone::Plain, true});
    state_ = State::Loading;
    emit rows_reset();

    QPointer<ChatListModel> self(this);
    ApiCall call = ApiCall::get(QStringLiteral("/chats"));
    const ApiOutcome outcome = co_await context_.route.send(std::move(call));
    // The model is checked first, since its members are gone with it. The number then catches a
    // change of session: a request sent as 5 is ignored once _show_guest has made it 6.
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    emit loading_changed(false);
    // A failed reload leaves no old rows behind, but the search text and the presence store stay.
    if (!outcome.ok) {
        rows_.clear();
        shown_.clear();
        row_by_chat_.clear();
        state_ = State::Error;
        _set_status({ChatListRules::error_text(outcome), Tone::Danger, false});
        emit rows_reset();
        co_return;
    }
    // Only the object form: a bare list or a missing `chats` shows no chats.
    const QJsonArray chats = outcome.data.isObject() ? ChatReplies::chats(outcome.data) : QJsonArray();
    _render(chats);
    _set_status({});
}

void ChatListModel::_render(const QJsonArray &chats)
{
    rows_.clear();
    row_by_chat_.clear();
    rows_.reserve(chats.size());
    for (const QJsonValue &value : chats) {
        if (!value.isObject())
            continue;
        ChatRow row = ChatListRules::chat_row(value.toObject());
        if (!row.chat_id.isEmpty()) {
            // The store outlives reloads and rows: each reply writes what it knows.
            presence_.insert(row.chat_id, Presence{row.peer_id, row.online, row.last_seen});
            // The size before the append is the index the row is about to get; entries that are
            // not objects take no index. A row without an id is listed but cannot be found by
            // chat, and for a repeated id the last row wins.
            row_by_chat_.insert(row.chat_id, int(rows_.size()));
        }
        rows_.append(std::move(row));
    }
    // Judged by all rows, not by those shown: a search that matches nothing leaves the state at
    // List.
    state_ = rows_.isEmpty() ? State::Empty : State::List;
    _apply_filter();
    emit rows_reset();
}

void ChatListModel::set_filter(const QString &text)
{
    filter_ = text;
    _apply_filter();
    emit filter_applied();
}

// shown_ holds indexes into rows_, so it has to be rebuilt whenever the rows change. If only the
// second and the fifth row match, it is 1, 4.
void ChatListModel::_apply_filter()
{
    const QString query = ChatListRules::query_of(filter_);
    shown_.clear();
    shown_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) {
        if (ChatListRules::matches(rows_.at(i), query))
            shown_.append(i);
    }
}

void ChatListModel::select(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    // A copy, because a listener may start something that clears rows_ while the signal is still
    // being handled.
    const QString id = rows_.at(row).chat_id;
    if (!id.isEmpty())
        emit chat_selected(id);
}

// --- the peers layer ---------------------------------------------------------------------

QCoro::Task<> ChatListModel::open_peers()
{
    if (!context_.can_chat()) {
        _show_guest();
        co_return;
    }
    // A new call is not dropped as in refresh; it takes over, and the answer to the earlier one is
    // ignored.
    const int generation = ++peers_generation_;
    opening_direct_ = false;
    peers_.clear();
    peers_state_ = PeersState::Loading;
    _set_peers_status({LOADING_PEERS, Tone::Plain, true});

    QPointer<ChatListModel> self(this);
    ApiCall call = ApiCall::get(QStringLiteral("/chats/peers"));
    const ApiOutcome outcome = co_await context_.route.send(std::move(call));
    // The test for Hidden is needed beside the number, because _show_guest hides the layer without
    // raising peers_generation_.
    if (!self || generation != peers_generation_ || peers_state_ == PeersState::Hidden)
        co_return;
    if (!outcome.ok) {
        peers_state_ = PeersState::Error;
        _set_peers_status({ChatListRules::error_text(outcome), Tone::Danger, false});
        co_return;
    }
    const QJsonValue list = outcome.data.toObject().value(QStringLiteral("peers"));
    for (const QJsonValue &value : list.toArray()) {
        if (value.isObject())
            peers_.append(ChatListRules::peer_row(value.toObject()));
    }
    if (peers_.isEmpty()) {
        peers_state_ = PeersState::Empty;
        _set_peers_status({NO_PEERS, Tone::Muted, false});
        co_return;
    }
    peers_state_ = PeersState::List;
    _set_peers_status({});
}

// Raising the number makes answers still on their way count for nothing, so a chat requested
// before the layer was closed does not open afterwards. The flag is cleared here because such an
// answer returns before clearing it.
void ChatListModel::close_peers()
{
    if (peers_state_ == PeersState::Hidden)
        return;
    ++peers_generation_;
    opening_direct_ = false;
    peers_state_ = PeersState::Hidden;
    emit peers_changed();
}

QCoro::Task<> ChatListModel::open_peer(int index)
{
    if (index < 0 || index >= peers_.size() || peers_state_ != PeersState::List)
        co_return;
    // A copy, since peers_ may be emptied or filled anew during the wait below.
    const PeerRow peer = peers_.at(index);
    if (!peer.chat_id.isEmpty()) {
        close_peers();
        emit chat_selected(peer.chat_id);
        co_return;
    }
    // A second tap while the first one's chat is being made would make or open it twice.
    if (peer.peer_id.isEmpty() || opening_direct_)
        co_return;
    opening_direct_ = true;
    // Takes the current number without raising it: the request belongs to this showing of the
    // layer and lapses when it is closed or loaded again.
    const int generation = peers_generation_;
    _set_peers_status({OPENING, Tone::Plain, true});

    QPointer<ChatListModel> self(this);
    ApiCall call =
        ApiCall::post(QStringLiteral("/chats/direct"), QJsonObject{{QStringLiteral("peerId"), peer.peer_id}});
    const ApiOutcome outcome = co_await context_.route.send(std::move(call));
    if (!self || generation != peers_generation_)
        co_return;
    opening_direct_ = false;
    if (!outcome.ok && ChatListRules::is_not_found(outcome)) {
        _set_peers_status({CHAT_GONE, Tone::Muted, false});
        close_peers();
        co_await refresh();
        if (!self)
            co_return;
        // Set only after the reload, because refresh writes its own loading status and clears it
        // on success, which would wipe this message.
        _set_status({CHAT_GONE, Tone::Muted, false});
        co_return;
    }
    if (!outcome.ok) {
        _set_peers_status({ChatListRules::error_text(outcome), Tone::Danger, false});
        co_return;
    }
    const QString chat_id = ChatListRules::id_of(outcome.data.toObject().value(QStringLiteral("chatId")));
    if (chat_id.isEmpty()) {
        _set_peers_status({NO_CHAT_ID, Tone::Danger, false});
        co_return;
    }
    _set_peers_status({});
    // Closed before the signal, so whoever opens the chat already finds the layer hidden.
    close_peers();
    emit chat_selected(chat_id);
}

// --- the chat socket ---------------------------------------------------------------------

void ChatListModel::on_message_received()
{
    if (context_.visible())
        reload_timer_->start(ChatListRules::RELOAD_DELAY_MS);
}

// An error that does not lead to a reload changes only the status line; the rows stay. A message
// of nothing but spaces gives the general text.
void ChatListModel::on_chat_error(const QString &code, const QString &message)
{
    if (!context_.visible())
        return;
    if (ChatListRules::reloads_on_error(code)) {
        reload_timer_->start(ChatListRules::RELOAD_DELAY_MS);
        return;
    }
    const QString text = message.trimmed();
    _set_status({text.isEmpty() ? CHAT_ERROR : text, Tone::Danger, false});
}

// Counts only for a chat some reply has listed, and only when the user is that chat's stored peer.
// A blank last_seen keeps the earlier time. The store is updated even when the chat has no row at
// the moment, as after a failed reload.
void ChatListModel::on_presence_changed(const QString &chat_id, const QString &user_id, bool online,
                                        const QString &last_seen)
{
    if (chat_id.isEmpty() || user_id.isEmpty())
        return;
    const auto it = presence_.find(chat_id);
    if (it == presence_.end())
        return;
    const QString stored_peer = it->peer_id.trimmed();
    if (stored_peer.isEmpty() || stored_peer != user_id)
        return;
    it->online = online;
    if (!last_seen.trimmed().isEmpty())
        it->last_seen = last_seen.trimmed();
    const int row = row_of_chat(chat_id);
    if (row >= 0)
        _apply_presence(row);
}

void ChatListModel::_apply_presence(int row)
{
    ChatRow &chat = rows_[row];
    // value returns a copy, which this reference keeps alive to the end of the function. The row
    // must be valid, as one from row_of_chat is: its index is cleared together with the rows.
    const Presence &presence = presence_.value(chat.chat_id);
    chat.online = presence.online;
    chat.last_seen = presence.last_seen;
    emit row_changed(row);
}
