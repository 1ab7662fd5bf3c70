/*
 * Serves each search twice: first from the lists already held, then again once fresh students and
 * chats have come. Typing goes through text_changed() and its timer to run(), which hides the
 * results or calls _draw() and then _fetch_lists(). The fetch is a coroutine that can outlive the
 * query, the signed-in user or the object itself, so it checks for these after its waits. round_
 * tells it that forget() has emptied the search, and owner_ lets follow_sign_in() tell another
 * user from a reload.
 */
#include "main/shell_search.h"

#include "chat/chat_unread.h"
#include "main/shell_links.h"
#include "platform/clock.h"
#include "platform/json_text.h"
#include "services/api_call.h"
#include "services/api_client.h"
#include "tickets/ticket_store.h"

#include <QPointer>

namespace {

bool sees_students(const QString &role)
{
    return role == QLatin1String("teacher") || role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

// Takes both reply shapes, a bare array or an object with a "students" array. Any other value
// gives an empty list, since toObject() on a non-object is an empty object.
QJsonArray students_of(const QJsonValue &data)
{
    if (data.isArray())
        return data.toArray();
    const QJsonValue list = data.toObject().value(QStringLiteral("students"));
    return list.isArray() ? list.toArray() : QJsonArray();
}

} // namespace

ShellSearch::ShellSearch(const ShellContext &context, std::function<QStringList()> section_keys, QObject *parent)
    : QObject(parent), context_(context), section_keys_(std::move(section_keys)), owner_(_owner())
{
}

ShellSearch::~ShellSearch() = default;

void ShellSearch::text_changed(const QString &text)
{
    query_ = text;
    // The timer is made on the first keystroke; without a clock nothing is debounced and only a
    // direct run() searches.
    if (!timer_ && context_.clock) {
        timer_ = context_.clock->create_timer(this);
        timer_->setObjectName(QStringLiteral("SearchDebounce"));
        timer_->set_single_shot(true);
        connect(timer_, &ClockTimer::timeout, this, &ShellSearch::run);
    }
    if (timer_)
        timer_->start(qint64(SEARCH_DEBOUNCE * 1000));
    if (!AppSearch::is_searchable(text))
        _hide();
}

void ShellSearch::run()
{
    // A submit can come before the debounce ends; the pending timeout would run the same search
    // again.
    if (timer_)
        timer_->stop();
    const QString query = query_.trimmed();
    if (!AppSearch::is_searchable(query)) {
        _hide();
        return;
    }
    _draw();
    _fetch_lists(query);
}

TicketStore *ShellSearch::ticket_store()
{
    if (!ticket_store_ && context_.make_ticket_store) {
        // The catalog is loaded once, when the store is made. A factory that gives null is asked
        // again on the next call.
        ticket_store_ = context_.make_ticket_store();
        if (ticket_store_)
            ticket_store_->load_catalog();
    }
    return ticket_store_.get();
}

void ShellSearch::_hide()
{
    items_.clear();
    emit results_hidden();
}

void ShellSearch::_draw()
{
    items_ = AppSearch::all(query_.trimmed(), section_keys_(), students_, chats_, ticket_store());
    emit results_shown(items_);
}

QCoro::Task<> ShellSearch::_fetch_lists(QString query)
{
    // One fetch at a time; what is typed meanwhile is looked at when it ends.
    if (fetch_running_)
        co_return;
    fetch_running_ = true;
    QPointer<ShellSearch> self(this);
    const int round = round_;
    // Lists fetched for an earlier round (another user, say) are dropped; the current text is
    // searched again, with a fetch of its own.
    auto moved_on = [&] {
        if (round_ == round)
            return false;
        // The flag has to drop before run(), whose own _fetch_lists() would otherwise return at
        // once.
        fetch_running_ = false;
        run();
        return true;
    };
    ShellSession *session = context_.session;
    const ApiRoute route(context_.api);
    QJsonArray students;
    QJsonArray chats;
    if (route.client() && session->is_logged_in()) {
        if (sees_students(session->role())) {
            const ApiQuery students_query{{QStringLiteral("q"), query},
                                          {QStringLiteral("limit"), SEARCH_STUDENTS_LIMIT}};
            const ApiOutcome outcome = co_await route.send(ApiCall::get(QStringLiteral("/students"), students_query));
            // self is tested first because moved_on() touches members, which are gone if the
            // object died during the wait.
            if (!self || moved_on())
                co_return;
            if (outcome.ok)
                students = students_of(outcome.data);
        }
        if (session->is_logged_in() && session->can_chat()) {
            const ApiOutcome outcome = co_await route.send(ApiCall::get(QStringLiteral("/chats")));
            if (!self || moved_on())
                co_return;
            if (outcome.ok)
                chats = ChatUnread::chats_of(outcome.data);
        }
    }
    fetch_running_ = false;
    // Lists for a query the user has moved on from are not shown: the search runs again.
    if (query_.trimmed() != query) {
        // A fetch for "iva" that ends when the field says "ivan" lands here, and run() fetches for
        // "ivan".
        run();
        co_return;
    }
    // Both lists are replaced together, so a draw during the fetch uses the earlier pair. A failed
    // request leaves its list empty here.
    students_ = students;
    chats_ = chats;
    _draw();
}

void ShellSearch::clear()
{
    forget();
    emit cleared();
    _hide();
}

void ShellSearch::follow_sign_in()
{
    const QString owner = _owner();
    if (owner == owner_)
        return;
    clear();
    owner_ = owner;
}

QString ShellSearch::_owner() const
{
    const ShellSession *session = context_.session;
    if (!session->is_logged_in())
        return {};
    // Gives for example "teacher\n17". The separator also keeps a signed-in key from equalling the
    // empty one used when signed out.
    return session->role() + QLatin1Char('\n') +
        json_text(session->user().value(QStringLiteral("id")), JsonText::PRECISE);
}

void ShellSearch::forget()
{
    // A running fetch is not cancelled and fetch_running_ stays set; the fetch sees the new round
    // when it resumes and frees the slot itself.
    ++round_;
    query_.clear();
    students_ = {};
    chats_ = {};
    items_.clear();
    if (timer_)
        timer_->stop();
}
