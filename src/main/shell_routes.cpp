/*
 * Settles where the shell may go and hands back the outcome, leaving the pages to the caller; only
 * tile handlers and the screen switch run callbacks from here. leaving_ is the latch for
 * departures: begin_logout, leave_on_logged_out and go set it, and a failed go clears it.
 * health_stopped_ goes with it, so that one departure stops the server watch once and a failed
 * switch starts it again.
 */
#include "main/shell_routes.h"

#include "main/shell_contract.h"
#include "main/shell_links.h"
#include "main/tab_keys.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/toast_sink.h"

const QString ShellRoutes::EXIT_TAB_KEY = QStringLiteral("exit");
const QStringList ShellRoutes::ACTION_TILES = {QStringLiteral("exit")};
const QString ShellRoutes::LOGIN_LAYOUT = QStringLiteral("scenes/auth/login");

ShellRoutes::ShellRoutes(const ShellContext &context, QObject *parent) : QObject(parent), context_(context)
{
    // Both are used below without a test, while api and the screen callbacks may be empty and are
    // tested where they are needed.
    Q_ASSERT(context_.session && context_.toasts);
}

QStringList ShellRoutes::resolve_tab_keys() const
{
    const ShellSession &session = *context_.session;
    TabKeys::Who who;
    who.permitted = session.tab_keys();
    who.role = session.is_logged_in() ? session.role() : QString();
    who.can_chat = session.is_logged_in() && session.can_chat();
    // The table in Config stands in only when the context holds no order at all.
    return TabKeys::resolve(who, context_.tab_order.value_or(Config::TABS));
}

void ShellRoutes::set_action_handler(const QString &key, std::function<void()> handler)
{
    if (handler)
        action_handlers_.insert(key, std::move(handler));
    else
        action_handlers_.remove(key);
}

ShellRoutes::Opening ShellRoutes::open(const QString &key, bool quiet, const QString &page_name)
{
    // Tested before the page name, so a tile's key runs its action even if a page was found, and
    // the open section stays as it was.
    if (ACTION_TILES.contains(key)) {
        // Held as a copy, so a handler may replace or remove its own entry while it runs.
        const auto handler = action_handlers_.value(key);
        if (handler)
            handler();
        else
            _toast(QStringLiteral("Действие недоступно"));
        return Opening::Action;
    }
    if (page_name.isEmpty()) {
        if (!quiet)
            _toast(QStringLiteral("Раздел «%1» недоступен").arg(Config::tab_title(key)));
        return Opening::Missing;
    }
    // The page's name is stored, not the key asked for. Neither Action nor Missing touches these
    // two fields.
    current_key_ = page_name;
    section_open_ = true;
    return Opening::Page;
}

void ShellRoutes::show_launcher()
{
    section_open_ = false;
    current_key_.clear();
}

// --- redirects -----------------------------------------------------------------------------

void ShellRoutes::set_explicit_redirect(const QJsonObject &redirect)
{
    context_.session->set_redirect(redirect, true);
}

ShellRoutes::Target ShellRoutes::take_redirect()
{
    // Tested before the session gives up its redirect, so one that arrives ahead of sign-in is not
    // taken here.
    if (!context_.session->is_logged_in())
        return {};
    return target_of(context_.session->take_redirect(true));
}

ShellRoutes::Target ShellRoutes::target_of(const QJsonObject &redirect)
{
    // A value that cleans to nothing passes the choice on: with chatId empty and peerId "7" the
    // result is Peer "7", and tab is not read.
    const QString chat_id = ShellContract::clean_id(redirect.value(QStringLiteral("chatId")));
    if (!chat_id.isEmpty())
        return {Target::Kind::Chat, chat_id};
    const QString peer_id = ShellContract::clean_id(redirect.value(QStringLiteral("peerId")));
    if (!peer_id.isEmpty())
        return {Target::Kind::Peer, peer_id};
    const QString tab = ShellContract::clean_id(redirect.value(QStringLiteral("tab")));
    if (!tab.isEmpty())
        return {Target::Kind::Section, tab};
    return {};
}

// --- chats ---------------------------------------------------------------------------------

namespace {

// Three outcomes: a usable id comes back without a toast; blank text such as "  " gives neither id
// nor toast; other text that clean_id empties gives the toast alone.
ShellRoutes::ChatOpening chat_opening_of(const QString &raw, const QString &not_found)
{
    const QString id = ShellContract::clean_id(raw);
    if (!id.isEmpty())
        return {id, {}};
    // Blank asks for the list; the text form of a missing value was a link that went wrong.
    return {{}, raw.trimmed().isEmpty() ? QString() : not_found};
}

} // namespace

ShellRoutes::ChatOpening ShellRoutes::peer_opening(const QString &peer_id)
{
    return chat_opening_of(peer_id, QStringLiteral("Собеседник не найден — выберите чат из списка"));
}

ShellRoutes::ChatOpening ShellRoutes::chat_opening(const QString &chat_id)
{
    return chat_opening_of(chat_id, QStringLiteral("Диалог не найден — выберите его в списке чатов"));
}

// --- leaving -------------------------------------------------------------------------------

void ShellRoutes::begin_logout()
{
    // Set first, so the logged_out that arrives during the sign-out does not switch as well.
    leaving_ = true;
    logging_out_ = true;
}

void ShellRoutes::end_logout()
{
    // leaving_ stays set, so after the sign-out go still accepts nothing but LOGIN_LAYOUT.
    logging_out_ = false;
}

bool ShellRoutes::leave_on_logged_out()
{
    if (leaving_)
        return false;
    leaving_ = true;
    return true;
}

bool ShellRoutes::go(const QString &layout)
{
    if (leaving_ && layout != LOGIN_LAYOUT)
        return false;
    // Set before the callbacks run, so a logged_out that arrives during the switch gets false from
    // leave_on_logged_out and starts no second one.
    leaving_ = true;
    if (!context_.has_screen || !context_.change_screen || !context_.has_screen(layout)) {
        // The shell stays: its maintenance checks and later switches go on.
        leaving_ = false;
        _toast(QStringLiteral("Экран недоступен"));
        return false;
    }
    // Stopped ahead of the change, since the next screen may start the monitor itself and a later
    // stop would undo that.
    stop_health_monitor();
    const int code = context_.change_screen(layout);
    if (code == 0)
        return true;
    // The shell stays, and with it the watch on the server.
    leaving_ = false;
    // Cleared so that the next go stops the monitor again; left set, stop_health_monitor would
    // return at once.
    health_stopped_ = false;
    if (context_.api)
        context_.api->start_health_monitor();
    _toast(QStringLiteral("Не удалось открыть экран (код %1)").arg(code));
    return false;
}

void ShellRoutes::stop_health_monitor()
{
    if (health_stopped_)
        return;
    health_stopped_ = true;
    if (context_.api)
        context_.api->stop_health_monitor();
}

void ShellRoutes::_toast(const QString &text) const
{
    context_.toasts->show(ToastKind::Error, text);
}
