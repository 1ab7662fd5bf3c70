/*
 * Runs the message search around a private list: the conversation's messages are put into it on
 * opening, a query is matched against them locally, and older pages are fetched when nothing
 * matches or when more are asked for. Results and status form a rendered snapshot that listeners
 * read after the change signals. Two counters guard the coroutines across their awaits:
 * generation_ ends a run whose query has changed, and serial_ drops work begun before an opening
 * or closing. Jumping to a message closes the search first and then pages the conversation itself.
 */
#include "chat/chat_search_model.h"

#include "chat/chat_search_rules.h"
#include "chat/chat_window_model.h"
#include "chat/conversation_rules.h"
#include "platform/clock.h"
#include "services/api_request.h"
#include "services/chat_api.h"
#include "services/toast_sink.h"

#include <QPointer>

#include <algorithm>

using ChatRecords::text_of;
namespace Rules = ChatSearchRules;

namespace {
const QString kId = QStringLiteral("id");
} // namespace

// The clock must be set, since the delay timer is created from it right here; context_ is declared
// before debounce_ so that it is ready by then.
ChatSearchModel::ChatSearchModel(ChatWindowModel &window, ChatSearchContext context, QObject *parent)
    : QObject(parent), window_(window), context_(context), debounce_(context_.clock->create_timer(this))
{
    debounce_->set_single_shot(true);
    connect(debounce_, &ClockTimer::timeout, this, [this] {
        // The returned task can be dropped: a QCoro task starts at once and runs on without its
        // handle.
        if (is_open() && waiting_ == generation_)
            _load_until_found(waiting_);
    });
    // Every reset of the conversation's message state ends the search, and so does leaving
    // the conversation for the list.
    connect(&window_, &ChatWindowModel::message_state_reset, this, &ChatSearchModel::close);
    connect(&window_, &ChatWindowModel::changed, this, [this] {
        if (is_open() && window_.layer() != ChatWindowModel::Layer::Conversation)
            close();
    });
}

ChatSearchModel::~ChatSearchModel() = default;

QString ChatSearchModel::my_id() const
{
    return window_.conversation().my_id();
}

void ChatSearchModel::_toast(const QString &text, bool error)
{
    // The toast sink is optional; without one the message is skipped.
    if (context_.toasts)
        context_.toasts->show(error ? ToastKind::Error : ToastKind::Info, text);
}

// --- opening and closing -------------------------------------------------------------------

void ChatSearchModel::open()
{
    const QString chat_id = window_.chat_id();
    if (chat_id.isEmpty())
        return;
    ++generation_;
    ++serial_;
    debounce_->stop();
    chat_id_ = chat_id;
    messages_.clear();
    ids_.clear();
    // No list has this size, so the next _matches() call searches afresh. Without it, a reopened
    // search with the same query and the same number of messages would show the earlier list's
    // matches.
    matches_size_ = -1;
    for (const QJsonObject &message : window_.conversation().messages())
        _add(message);
    _sort();
    has_more_ = window_.conversation().has_more();
    // A page still on its way for an earlier search no longer blocks paging; its reply is dropped
    // by the serial check in _load_page.
    page_request_ = 0;
    pages_ = 0;
    query_.clear();
    more_enabled_ = true;
    _render();
    _set_status(Rules::PROMPT_STATUS);
    emit opened();
}

void ChatSearchModel::close()
{
    // The counters move even when no search is open, because jump_to_message relies on a later
    // close() to end it.
    ++generation_;
    ++serial_;
    debounce_->stop();
    // Read before chat_id_ is cleared, as is_open() depends on it.
    const bool was_open = is_open();
    chat_id_.clear();
    messages_.clear();
    ids_.clear();
    matches_.clear();
    matches_size_ = -1;
    query_.clear();
    has_more_ = false;
    page_request_ = 0;
    pages_ = 0;
    status_.clear();
    status_loading_ = false;
    view_ = View::Prompt;
    results_.clear();
    results_query_.clear();
    more_visible_ = false;
    more_enabled_ = true;
    if (was_open) {
        emit results_changed();
        emit changed();
    }
}

void ChatSearchModel::_add(const QJsonObject &message)
{
    const QString id = text_of(message.value(kId));
    // Messages without an id, hidden ones and duplicates stay out, so a page that overlaps the
    // list adds only its new messages.
    if (id.isEmpty() || window_.conversation().is_hidden(id) || ids_.contains(id))
        return;
    ids_.insert(id);
    messages_.append(message);
}

void ChatSearchModel::_sort()
{
    std::stable_sort(messages_.begin(), messages_.end(), ConversationRules::comes_before);
}

// --- the query -----------------------------------------------------------------------------

void ChatSearchModel::set_query(const QString &text)
{
    if (!is_open())
        return;
    query_ = text.trimmed();
    const quint64 generation = ++generation_;
    debounce_->stop();
    _render();
    if (query_.isEmpty()) {
        _set_status(Rules::PROMPT_STATUS);
        return;
    }
    // A match among the messages at hand needs no request, so no delay is started.
    if (_has_match()) {
        _set_status(_summary());
        return;
    }
    _set_status(Rules::SEARCHING_STATUS, true);
    waiting_ = generation;
    debounce_->start(Rules::DEBOUNCE_MS);
}

QCoro::Task<> ChatSearchModel::submit()
{
    if (!is_open() || query_.isEmpty() || page_in_flight())
        co_return;
    debounce_->stop();
    co_await _load_until_found(++generation_);
}

// --- pages ---------------------------------------------------------------------------------

QCoro::Task<> ChatSearchModel::_load_until_found(quint64 generation)
{
    QPointer<ChatSearchModel> self(this);
    int loaded = 0;
    bool refused = false;
    // The match test comes after the load, so Enter fetches a page even when the list already has
    // matches, provided older ones remain.
    while (generation == generation_ && !query_.isEmpty() && has_more_ && loaded < Rules::AUTO_PAGES) {
        const Page page = co_await _load_page();
        if (!self)
            co_return;
        if (page != Page::Added) {
            refused = page == Page::Refused;
            break;
        }
        ++loaded;
        if (generation != generation_)
            break;
        _render();
        if (_has_match())
            break;
    }
    // A refused page leaves the limit status set by _load_page in place, and a run for an earlier
    // query leaves the newer query's status alone.
    if (generation == generation_ && !refused) {
        if (_has_match())
            _set_status(_summary());
        else if (has_more_)
            _set_status(Rules::NOTHING_LOADED_STATUS);
        else
            _set_status(Rules::NO_MATCHES_STATUS);
    }
    emit run_finished();
}

QCoro::Task<ChatSearchModel::Page> ChatSearchModel::_load_page()
{
    if (page_in_flight() || !has_more_ || !is_open())
        co_return Page::None;
    if (pages_ >= Rules::MAX_PAGES) {
        _set_status(Rules::limit_status(int(messages_.size())));
        co_return Page::Refused;
    }
    const quint64 request = ++next_page_request_;
    page_request_ = request;
    const quint64 serial = serial_;
    const QString chat_id = chat_id_;
    ApiQuery query{{QStringLiteral("limit"), ConversationRules::HISTORY_LIMIT}};
    // The list is sorted oldest first, so its first message is the cursor for the next older page.
    if (!messages_.isEmpty())
        query.append({QStringLiteral("before"), text_of(messages_.first().value(kId))});
    const ApiCall call = ApiRequests::usable_path_id(chat_id)
        ? ApiCall::get(ChatApi::chat_path(chat_id, QStringLiteral("/messages")), query)
        : ApiCall::unsendable();
    QPointer<ChatSearchModel> self(this);
    const ApiOutcome outcome = co_await window_.send(call);
    if (!self)
        co_return Page::None;
    // Only the request that still holds the slot frees it. If request 7 is pending while the
    // search is reopened and request 8 starts, the reply to 7 finds 8 here and leaves it.
    if (page_request_ == request)
        page_request_ = 0;
    // The serial also catches a search closed and reopened on the same chat. A failed reply
    // changes neither has_more_ nor pages_, so the same page can be asked for again.
    if (serial != serial_ || chat_id != chat_id_ || !outcome.ok)
        co_return Page::None;
    const ChatReplies::MessagePage page = ChatReplies::messages_page(outcome.data);
    has_more_ = page.has_more;
    for (const QJsonValue &value : page.messages)
        _add(value.toObject());
    ++pages_;
    _sort();
    co_return Page::Added;
}

QCoro::Task<> ChatSearchModel::load_more()
{
    if (!is_open() || query_.isEmpty() || page_in_flight())
        co_return;
    const quint64 serial = serial_;
    more_enabled_ = false;
    _set_status(Rules::LOADING_MORE_STATUS, true);
    QPointer<ChatSearchModel> self(this);
    const Page page = co_await _load_page();
    // A page for a search that was closed meanwhile was dropped; nothing is left to show it in.
    if (!self || serial != serial_)
        co_return;
    _render();
    more_enabled_ = true;
    emit changed();
    if (page == Page::Refused)
        co_return;
    // The run counts its pages from zero, so up to AUTO_PAGES more can follow the one just loaded.
    if (!_has_match() && has_more_)
        co_await _load_until_found(generation_);
    else
        _set_status(_summary());
}

// --- what shows ----------------------------------------------------------------------------

// The matches of the query in the list, found once for each query and list: a letter typed
// looks through the list once, not once for the rows, once for the status and once for the count.
const QList<QJsonObject> &ChatSearchModel::_matches() const
{
    // Within one search the list only grows, so its size tells whether it changed: going from 50
    // to 100 messages searches again, while a page of nothing but duplicates keeps the matches.
    if (matches_query_ != query_ || matches_size_ != messages_.size()) {
        const auto hidden = [this](const QString &id) { return window_.conversation().is_hidden(id); };
        matches_ = Rules::matches(messages_, query_, hidden);
        matches_query_ = query_;
        matches_size_ = messages_.size();
    }
    return matches_;
}

bool ChatSearchModel::_has_match() const
{
    return !_matches().isEmpty();
}

QString ChatSearchModel::_summary() const
{
    return Rules::summary(int(_matches().size()), int(messages_.size()), has_more_);
}

void ChatSearchModel::_set_status(const QString &text, bool loading)
{
    status_ = text;
    status_loading_ = loading;
    emit changed();
}

void ChatSearchModel::_render()
{
    results_ = _matches();
    results_query_ = query_;
    // An empty query is tested first, so it gives the prompt whatever the matches are.
    view_ = query_.isEmpty() ? View::Prompt : results_.isEmpty() ? View::NoMatch : View::Rows;
    more_visible_ = has_more_ && !query_.isEmpty();
    emit results_changed();
    emit changed();
}

// --- the jump ------------------------------------------------------------------------------

QCoro::Task<> ChatSearchModel::jump_to_message(QString message_id)
{
    const QString id = message_id.trimmed();
    const QString chat_id = window_.chat_id();
    if (id.isEmpty() || chat_id.isEmpty())
        co_return;
    // This moves serial_, so it has to run before the serial is taken below; otherwise the jump
    // would end itself after its first page.
    close();
    // Any reset of the conversation from here on (another chat, the window closed, the search
    // opened again) ends the jump without a word.
    const quint64 serial = serial_;
    const Conversation &conversation = window_.conversation();
    QPointer<ChatSearchModel> self(this);
    int loaded = 0;
    while (!conversation.holds(id) && conversation.has_more() && loaded < Rules::MAX_PAGES) {
        // Without an oldest id there is no point to page back from.
        if (conversation.is_empty() || conversation.oldest_id().isEmpty())
            break;
        const int before = conversation.size();
        co_await window_.load_older();
        if (!self || serial != serial_ || window_.chat_id() != chat_id)
            co_return;
        // An unchanged size means the load brought nothing, and trying again could repeat that up
        // to the page limit.
        if (conversation.size() == before)
            break;
        ++loaded;
    }
    if (!conversation.holds(id)) {
        _toast(Rules::NOT_FOUND_TOAST, true);
        co_return;
    }
    emit reveal_requested(id, loaded > 0);
    _toast(Rules::FOUND_TOAST, false);
}
