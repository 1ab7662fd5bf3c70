// Where the shell goes: the pages and tiles of the user's sections, opening a section and
// coming back to the launcher, redirects, tickets, and which chat the chat window opens on.
#include "main/main_shell.h"

#include "main/content_area.h"
#include "main/launcher_tile.h"
#include "main/main_shell_view.h"
#include "main/shell_contract.h"
#include "main/tab_keys.h"
#include "services/config.h"
#include "ui/kit_dialog.h"

#include <QJsonObject>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

const QString CHAT_UNAVAILABLE = QStringLiteral("Модуль чата недоступен");

} // namespace

// --- pages and tiles -----------------------------------------------------------------------

QStringList MainShell::_resolve_tab_keys() const
{
    // A guest passes an empty role and no chat right, whatever the session still holds; the
    // permitted keys are passed on as the session gives them. A tab order in the context replaces
    // Config::TABS.
    const ShellSession &session = *context_.session;
    TabKeys::Who who;
    who.permitted = session.tab_keys();
    who.role = session.is_logged_in() ? session.role() : QString();
    who.can_chat = session.is_logged_in() && session.can_chat();
    return TabKeys::resolve(who, context_.tab_order.value_or(Config::TABS));
}

// Rebuilds everything that depends on the user's sections: pages first, then tiles, then the view
// the user was on. The order matters, as reopening a section looks its page up by key and pulses
// its tile.
void MainShell::_build_tabs()
{
    view_->clear_pages();

    const QStringList keys = _resolve_tab_keys();
    QStringList failed_titles;
    if (keys.isEmpty())
        view_->add_page(MainShellView::placeholder_page(MainShellView::NO_SECTIONS), QStringLiteral("empty"));
    // Action tiles run a handler instead of showing a page, so they are skipped here, yet they
    // stay in keys and get their tile below.
    for (const QString &key : keys) {
        if (ACTION_TILES.contains(key))
            continue;
        bool failed = false;
        QWidget *page = _create_page(key, &failed);
        if (failed)
            failed_titles << TabKeys::title_of(key);
        // A placeholder is added under the same key as the real page would be, so its tile still
        // opens something. The failed titles are gathered for one toast instead of one per page.
        view_->add_page(page, key);
        ShellContract::connect_section(page, this);
    }
    _rebuild_tiles(keys);
    if (!failed_titles.isEmpty())
        _toast(QStringLiteral("Модуль недоступен: %1").arg(failed_titles.join(QStringLiteral(", "))));

    // current_key_ outlives clear_pages, which lets a rebuild return to the open section. If the
    // user no longer has that section, the launcher is shown and the key is cleared there.
    if (!current_key_.isEmpty() && _tab_index_of(current_key_) >= 0)
        _open_section(current_key_, true);
    else
        _show_launcher(true);
}

// No layout for the key, no screen factory and a factory that returns null all end in a
// placeholder. *failed is written on failure alone, so the caller sets it to false beforehand.
QWidget *MainShell::_create_page(const QString &key, bool *failed)
{
    const QString layout = Config::scene_for_tab(key);
    QWidget *page = nullptr;
    if (!layout.isEmpty() && context_.create_screen)
        page = context_.create_screen(layout);
    if (page)
        return page;
    *failed = true;
    return MainShellView::placeholder_page(QStringLiteral("Модуль «%1» недоступен").arg(TabKeys::title_of(key)));
}

int MainShell::_tab_index_of(const QString &key) const
{
    return view_->index_of(key);
}

// Null for a key without a page, which includes the action tiles.
QWidget *MainShell::page_of(const QString &key) const
{
    const int index = _tab_index_of(key);
    return index < 0 ? nullptr : view_->tabs->widget(index);
}

LauncherTile *MainShell::tile_of(const QString &key) const
{
    return view_->tiles.value(key);
}

QStringList MainShell::tile_keys() const
{
    return view_->tile_order;
}

// A press gives the feedback and the release opens the section. The lambdas read logging_out_ when
// the event arrives, so tiles built before the sign-out are blocked too.
void MainShell::_rebuild_tiles(const QStringList &keys)
{
    const QList<LauncherTile *> tiles = view_->set_tiles(keys, EXIT_TAB_KEY);
    for (LauncherTile *tile : tiles) {
        // Under the sign-out's overlay no tile goes through, whatever reaches it.
        connect(tile, &LauncherTile::pressed, this, [this](const QString &k) {
            if (!logging_out_)
                _pulse_tile(k);
        });
        connect(tile, &LauncherTile::released, this, [this](const QString &k) {
            if (!logging_out_)
                _open_section(k);
        });
    }
    // With no tiles there is nothing to place, and columns_ keeps its last value.
    if (!tiles.isEmpty()) {
        columns_ = view_->columns_that_fit(launcher_columns(), width());
        view_->place_tiles(columns_);
    }
    // The badge and the settings hint belong to the tiles just replaced, so both are applied again
    // to the new ones.
    _apply_unread_badge();
    _refresh_settings_hint();
}

// Called on a press and again by _open_section, so a section opened by a redirect or a signal
// pulses its tile as well. A key without a tile is ignored, haptics included.
void MainShell::_pulse_tile(const QString &key)
{
    LauncherTile *tile = view_->tiles.value(key);
    if (!tile || !tile->parentWidget())
        return;
    if (context_.haptic_tap)
        context_.haptic_tap();
    tile->pulse();
}

// --- opening a section and coming back -----------------------------------------------------

bool MainShell::_open_section(const QString &key, bool quiet)
{
    // Action keys are settled before any page lookup. They return true even without a handler,
    // because the toast has already answered the user. quiet has no effect here; it silences just
    // the toast for a missing section.
    if (ACTION_TILES.contains(key)) {
        const auto handler = action_handlers_.value(key);
        if (handler)
            handler();
        else
            _toast(QStringLiteral("Действие недоступно"));
        return true;
    }
    const int index = _tab_index_of(key);
    if (index < 0) {
        if (!quiet)
            _toast(QStringLiteral("Раздел «%1» недоступен").arg(Config::tab_title(key)));
        return false;
    }
    QWidget *page = view_->tabs->widget(index);
    // key may be a reference to current_key_ itself, as when _build_tabs reopens a section, so it
    // is not read after this assignment.
    current_key_ = page->objectName();
    section_open_ = true;
    view_->tabs->setCurrentIndex(index);
    view_->tabs->show();
    // The page is told after it has become the current one and the tabs are shown, so a section
    // that loads on this call is already in place.
    ShellContract::call_section_shown(page);

    // A launcher slide still running is brought to its end before the launcher is hidden.
    view_->launcher_slide->settle();
    view_->launcher->hide();
    view_->set_section_header(true);
    _sync_banner();

    // On a hidden shell there is nothing to watch, so the page goes straight to its resting place.
    if (isVisible())
        view_->section_slide->start(SECTION_SLIDE, SECTION_ANIM);
    else
        view_->section_slide->settle();
    _pulse_tile(current_key_);
    return true;
}

// Clearing current_key_ makes a later _build_tabs stay on the launcher instead of reopening the
// section just left. immediate leaves out the slide; rebuilds and the end of the tour use it.
void MainShell::_show_launcher(bool immediate)
{
    section_open_ = false;
    current_key_.clear();
    view_->set_section_header(false);
    view_->section_slide->settle();
    view_->tabs->hide();
    view_->launcher->show();
    view_->launcher_slide->settle();
    _refresh_notifications();
    _sync_banner();
    if (!immediate && isVisible())
        view_->launcher_slide->start(-LAUNCHER_SLIDE, LAUNCHER_ANIM);
}

// Takes one step per call, from the topmost thing down. With a section open and the logout
// question up, the first back closes the question and the second returns to the launcher. True
// means the request is used up; false, when none of these states holds, leaves it to the caller.
bool MainShell::handle_back_request()
{
    // The maintenance layers cover everything, dialogs included. Back from the plan returns
    // to the overlay; under the overlay nothing moves.
    if (maintenance_plan_mode_) {
        _on_maintenance_back();
        return true;
    }
    if (maintenance_visible())
        return true;
    // The logout question is answered "no"; a running sign-out takes back as well, so that
    // nothing moves under its overlay.
    if (logout_dialog_) {
        logout_dialog_->close_dialog();
        return true;
    }
    if (logging_out_)
        return true;
    if (section_open_) {
        _show_launcher();
        return true;
    }
    return false;
}

// --- redirects -----------------------------------------------------------------------------

void MainShell::open_explicit_redirect(const QJsonObject &redirect)
{
    // For a guest the redirect stays in the session, since _apply_redirect returns before taking
    // it; the next call after a sign-in picks it up.
    context_.session->set_redirect(redirect, true);
    _apply_redirect();
}

void MainShell::_apply_redirect()
{
    if (!context_.session->is_logged_in())
        return;
    // Taken after the sign-in check above, because taking it earlier would use up a redirect that
    // cannot be followed yet.
    const QJsonObject redirect = context_.session->take_redirect(true);
    if (redirect.isEmpty())
        return;
    // The first usable field wins: chatId, then peerId, then tab. A redirect with a valid peerId
    // and the tab "slots" opens the chat and leaves the tab alone. The tab is opened quietly, so a
    // section the user does not have gives no message.
    const QString chat_id = ShellContract::clean_id(redirect.value(QStringLiteral("chatId")));
    if (!chat_id.isEmpty()) {
        _open_chat_by_id(chat_id);
        return;
    }
    const QString peer_id = ShellContract::clean_id(redirect.value(QStringLiteral("peerId")));
    if (!peer_id.isEmpty()) {
        _open_chat_with(peer_id);
        return;
    }
    const QString tab = ShellContract::clean_id(redirect.value(QStringLiteral("tab")));
    if (!tab.isEmpty())
        _open_section(tab, true);
}

// --- tickets -------------------------------------------------------------------------------

void MainShell::_open_ticket(const QString &ticket_id, const QString &title)
{
    // A blank id does nothing at all. Otherwise the section opens first, and the ticket is asked
    // for by name if the page declares open_ticket(QString). A page that does not, such as a
    // placeholder, leaves the user in the section with the ticket's title in a toast, if there is
    // one.
    const QString id = ticket_id.trimmed();
    if (id.isEmpty())
        return;
    _open_section(QStringLiteral("tickets"));
    QWidget *page = page_of(QStringLiteral("tickets"));
    if (!page)
        return;
    if (ShellContract::offers(page, "open_ticket(QString)"))
        QMetaObject::invokeMethod(page, "open_ticket", Q_ARG(QString, id));
    else if (!title.isEmpty())
        _toast(QStringLiteral("Билет: %1").arg(title), false);
}

// --- chats ---------------------------------------------------------------------------------

QWidget *MainShell::_raise_chat_window()
{
    // Null means the user has already been told, so callers just return.
    QWidget *window = _ensure_chat_window();
    if (!window) {
        _toast(CHAT_UNAVAILABLE);
        return nullptr;
    }
    window->show();
    window->raise();
    return window;
}

// A chat window without the operation asked for still shows its list, if it has one.
void MainShell::_show_list_in(QWidget *window)
{
    // The window is known here only as a QWidget, so its methods are called by name. Asking offers
    // first turns a missing method into a toast instead of a call that fails unseen.
    if (ShellContract::offers(window, "open_list()"))
        QMetaObject::invokeMethod(window, "open_list");
    else
        _toast(CHAT_UNAVAILABLE);
}

void MainShell::_open_chat_list()
{
    QWidget *window = _raise_chat_window();
    if (!window)
        return;
    _show_list_in(window);
    _schedule_unread_refresh();
}

// A blank id is a plain wish for the chats and opens the list without a word. Text that clean_id
// rejects opens the list too, but with a toast, since somebody in particular was meant.
void MainShell::_open_chat_with(const QString &peer_id)
{
    const QString id = ShellContract::clean_id(peer_id);
    if (id.isEmpty()) {
        if (!peer_id.trimmed().isEmpty())
            _toast(QStringLiteral("Собеседник не найден — выберите чат из списка"));
        _open_chat_list();
        // _open_chat_list has already scheduled the unread refresh.
        return;
    }
    QWidget *window = _raise_chat_window();
    if (!window)
        return;
    if (ShellContract::offers(window, "open_with_peer(QJsonObject)")) {
        // The peer object carries the id alone; anything else about the peer is for the chat
        // window to find.
        const QJsonObject peer{{QStringLiteral("id"), id}};
        QMetaObject::invokeMethod(window, "open_with_peer", Q_ARG(QJsonObject, peer));
    } else {
        _show_list_in(window);
    }
    _schedule_unread_refresh();
}

// Follows the same three cases as _open_chat_with: blank, rejected and usable id. It passes the id
// as a plain string.
void MainShell::_open_chat_by_id(const QString &chat_id)
{
    const QString id = ShellContract::clean_id(chat_id);
    if (id.isEmpty()) {
        if (!chat_id.trimmed().isEmpty())
            _toast(QStringLiteral("Диалог не найден — выберите его в списке чатов"));
        _open_chat_list();
        return;
    }
    QWidget *window = _raise_chat_window();
    if (!window)
        return;
    if (ShellContract::offers(window, "open_chat(QString)"))
        QMetaObject::invokeMethod(window, "open_chat", Q_ARG(QString, id));
    else
        _show_list_in(window);
    _schedule_unread_refresh();
}
