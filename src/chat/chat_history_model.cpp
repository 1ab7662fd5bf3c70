#include "chat/chat_history_model.h"

#include "chat/chat_local_store.h"
#include "chat/chat_window_model.h"
#include "chat/conversation_rules.h"
#include "services/api_request.h"
#include "services/chat_api.h"

#include <QPointer>

#include <algorithm>

using ChatRecords::text_of;

ChatHistoryModel::ChatHistoryModel(ChatWindowModel &window, QObject *parent) : QObject(parent), window_(window)
{
    // Another chat, the list or a closed window: the viewer goes with the messages it showed.
    connect(&window_, &ChatWindowModel::message_state_reset, this, &ChatHistoryModel::close);
}

QString ChatHistoryModel::summary() const
{
    const int hidden = _hidden_count();
    if (hidden > 0)
        return QStringLiteral("Сообщений: %1 · скрыто у вас: %2").arg(messages_.size()).arg(hidden);
    return QStringLiteral("Сообщений: %1").arg(messages_.size());
}

int ChatHistoryModel::_hidden_count() const
{
    ChatLocalStore *store = window_.context().hidden;
    return store && !chat_id_.isEmpty() ? int(store->hidden_ids(chat_id_).size()) : 0;
}

const QJsonObject *ChatHistoryModel::find(const QString &id) const
{
    const qsizetype at = id.isEmpty() ? -1 : index_.value(id, -1);
    return at < 0 ? nullptr : &messages_.at(at);
}

void ChatHistoryModel::_reindex()
{
    index_.clear();
    index_.reserve(messages_.size());
    for (qsizetype i = 0; i < messages_.size(); ++i)
        index_.insert(text_of(messages_.at(i).value(QStringLiteral("id"))), i);
}

void ChatHistoryModel::_set_status(const QString &text, bool loading)
{
    status_ = text;
    status_loading_ = loading;
    emit status_changed();
}

QCoro::Task<> ChatHistoryModel::open()
{
    const QString chat = window_.chat_id();
    if (chat.isEmpty())
        co_return;
    ++generation_;
    request_ = 0;
    chat_id_ = chat;
    messages_.clear();
    ids_.clear();
    index_.clear();
    has_more_ = false;
    loading_all_ = false;
    skeleton_ = true;
    emit visibility_changed();
    emit rows_changed();
    _set_status(LOADING, true);
    co_await _load(QString(), false);
}

void ChatHistoryModel::close()
{
    if (chat_id_.isEmpty() && request_ == 0)
        return;
    ++generation_;
    request_ = 0;
    loading_all_ = false;
    chat_id_.clear();
    messages_.clear();
    ids_.clear();
    index_.clear();
    has_more_ = false;
    skeleton_ = false;
    status_.clear();
    status_loading_ = false;
    emit visibility_changed();
    emit rows_changed();
    emit status_changed();
}

QCoro::Task<bool> ChatHistoryModel::_load(QString before, bool quiet, int *added)
{
    if (request_ != 0 || chat_id_.isEmpty())
        co_return false;
    const quint64 request = ++next_request_;
    const quint64 generation = generation_;
    const QString chat = chat_id_;
    request_ = request;
    if (!quiet)
        _set_status(LOADING, true);
    else
        emit status_changed();
    ApiQuery query{{QStringLiteral("limit"), ConversationRules::HISTORY_LIMIT}};
    if (!before.isEmpty())
        query.append({QStringLiteral("before"), before});
    const ApiCall call = ApiRequests::usable_path_id(chat)
        ? ApiCall::get(ChatApi::chat_path(chat, QStringLiteral("/messages")), query)
        : ApiCall::unsendable();
    QPointer<ChatHistoryModel> self(this);
    const ApiOutcome outcome = co_await window_.send(call);
    if (!self || request_ != request || generation != generation_ || chat != chat_id_)
        co_return false;
    request_ = 0;
    if (!outcome.ok) {
        if (before.isEmpty()) {
            skeleton_ = false;
            emit rows_changed();
        }
        _set_status(ConversationRules::error_text(outcome), false);
        co_return false;
    }
    const ChatReplies::MessagePage page = ChatReplies::messages_page(outcome.data);
    has_more_ = page.has_more;
    const QSet<QString> hidden = window_.conversation().hidden();
    int count = 0;
    for (const QJsonValue &value : page.messages) {
        const QJsonObject message = value.toObject();
        const QString id = text_of(message.value(QStringLiteral("id")));
        if (id.isEmpty() || ids_.contains(id) || hidden.contains(id))
            continue;
        ids_.insert(id);
        messages_.append(message);
        ++count;
    }
    std::stable_sort(messages_.begin(), messages_.end(), ConversationRules::comes_before);
    _reindex();
    skeleton_ = false;
    if (added)
        *added = count;
    emit rows_changed();
    _set_status(summary(), false);
    if (before.isEmpty())
        emit scroll_to_bottom_requested();
    else
        emit prepend_merged();
    co_return true;
}

QCoro::Task<> ChatHistoryModel::load_older()
{
    if (loading() || loading_all_ || messages_.isEmpty())
        co_return;
    const QString before = text_of(messages_.first().value(QStringLiteral("id")));
    if (before.isEmpty())
        co_return;
    emit prepend_started();
    co_await _load(before, false);
}

QCoro::Task<> ChatHistoryModel::load_all()
{
    if (loading() || loading_all_ || messages_.isEmpty())
        co_return;
    const quint64 generation = generation_;
    QPointer<ChatHistoryModel> self(this);
    loading_all_ = true;
    emit status_changed();
    int pages = 0;
    while (has_more_ && pages < MAX_PAGES) {
        const QString before = messages_.isEmpty() ? QString() : text_of(messages_.first().value(QStringLiteral("id")));
        if (before.isEmpty())
            break;
        emit prepend_started();
        int added = 0;
        const bool taken = co_await _load(before, true, &added);
        if (!self || generation != generation_)
            co_return;
        ++pages;
        if (!taken || added == 0)
            break;
    }
    loading_all_ = false;
    if (has_more_ && pages >= MAX_PAGES)
        _set_status(
            QStringLiteral("Показаны последние %1 сообщений. Раньше — «Загрузить раньше».").arg(messages_.size()),
            false);
    else
        _set_status(summary(), false);
}

void ChatHistoryModel::remove(const QString &id)
{
    if (!ids_.remove(id))
        return;
    messages_.erase(std::remove_if(messages_.begin(), messages_.end(),
                                   [&](const QJsonObject &m) { return text_of(m.value(QStringLiteral("id"))) == id; }),
                    messages_.end());
    _reindex();
    emit rows_changed();
    _set_status(summary(), false);
}

void ChatHistoryModel::apply_deleted(const QString &id, const QJsonObject &payload, const QString &deleted_at)
{
    if (id.isEmpty() || !ids_.contains(id))
        return;
    for (QJsonObject &message : messages_) {
        if (text_of(message.value(QStringLiteral("id"))) != id)
            continue;
        for (auto it = payload.begin(); it != payload.end(); ++it)
            message.insert(it.key(), it.value());
        message.insert(QStringLiteral("id"), id);
        message.insert(QStringLiteral("text"), QString());
        message.insert(QStringLiteral("deleted"), true);
        if (ChatRecords::trimmed_text_of(message.value(QStringLiteral("deletedAt"))).isEmpty())
            message.insert(QStringLiteral("deletedAt"), deleted_at);
    }
    emit rows_changed();
}

void ChatHistoryModel::cleared()
{
    messages_.clear();
    ids_.clear();
    index_.clear();
    has_more_ = false;
    if (chat_id_.isEmpty())
        return;
    emit rows_changed();
    _set_status(EMPTY_STATUS, false);
}
