// The shell as a screen: its wiring, the start-up order, the theme rebuild, the pages and
// tiles, opening a section and coming back, the chat window's entries, the status surfaces'
// widgets, logout and the switch to another screen.
#include "main/main_shell.h"

#include "main/content_area.h"
#include "main/launcher_tile.h"
#include "main/main_shell_view.h"
#include "main/shell_contract.h"
#include "main/shell_maintenance_layers.h"
#include "main/shell_search_view.h"
#include "main/shell_status.h"
#include "main/shell_unread.h"
#include "main/tab_keys.h"
#include "platform/app_lifecycle.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session_links.h"
#include "services/toast_sink.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

const QString MainShell::LOGOUT_BUSY_TEXT = QStringLiteral("Выход из аккаунта…");

namespace {

const QString CHAT_KEY = QStringLiteral("chat");
const QString SETTINGS_KEY = QStringLiteral("settings");
const QString CHAT_UNAVAILABLE = QStringLiteral("Модуль чата недоступен");

} // namespace

MainShell::MainShell(ShellContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    Q_ASSERT(context_.session && context_.toasts);
    setObjectName(QStringLiteral("Main"));
    setFocusPolicy(Qt::StrongFocus);
    routes_ = new ShellRoutes(context_, this);
    routes_->set_action_handler(EXIT_TAB_KEY, [this] { _confirm_logout(); });
    overlays_ = new ShellOverlays(this, context_);
    connect(overlays_, &ShellOverlays::chat_window_closed, this, &MainShell::_schedule_unread_refresh);
    connect(overlays_, &ShellOverlays::onboarding_shown, this, &MainShell::_on_onboarding_shown);
    connect(overlays_, &ShellOverlays::onboarding_finished, this, &MainShell::_on_onboarding_finished);
    update_ = new ShellUpdate(context_.api, context_.system, this);
    connect(update_, &ShellUpdate::notice_changed, this, &MainShell::_show_update_notice);
    ShellSession *session = context_.session;
    maintenance_ =
        new ShellMaintenance({context_.clock, context_.settings, [session] { return session->is_logged_in(); },
                              [this] { return routes_->leaving(); }},
                             this);
    maintenance_layers_ = std::make_unique<ShellMaintenanceLayers>(this, context_, *maintenance_);
    maintenance_->set_layers(maintenance_layers_.get());
    connect(maintenance_, &ShellMaintenance::covering_changed, this, &MainShell::_sync_banner);
    connect(maintenance_, &ShellMaintenance::login_wanted, this, [this] { _go(LOGIN_LAYOUT); });
    // Queued, so that the first check at start-up finds the shell on its window.
    connect(this, &MainShell::maintenance_check_wanted, maintenance_, &ShellMaintenance::check, Qt::QueuedConnection);
    search_ = new ShellSearch(
        context_, [this] { return _resolve_tab_keys(); }, this);
    connect(search_, &ShellSearch::results_shown, this, [this](const AppSearch::Items &items) {
        if (search_view_)
            search_view_->draw(items);
    });
    connect(search_, &ShellSearch::results_hidden, this, [this] {
        if (search_view_)
            search_view_->hide();
    });
    connect(search_, &ShellSearch::cleared, this, [this] {
        if (search_view_)
            search_view_->clear_field();
    });
    _start();
}

MainShell::~MainShell()
{
    // The pages and layers are freed after this body; nothing they send on the way may reach
    // a shell, or an object of it, that is no longer whole.
    const QList<QObject *> parts{this, routes_, overlays_, update_, maintenance_, search_, unread_, status_};
    for (QObject *descendant : findChildren<QObject *>()) {
        for (QObject *part : parts)
            descendant->disconnect(part);
    }
    maintenance_layers_.reset();
    routes_->stop_health_monitor();
}

void MainShell::_start()
{
    // The saved theme first, so that everything below is built in it; and whether a PIN is
    // set, for the settings tile's hint.
    if (context_.settings) {
        UIKit::set_theme_mode(context_.settings->load_theme_mode());
        if (context_.refresh_haptics)
            context_.refresh_haptics();
    }
    status_ = new ShellStatus(context_, this);
    unread_ = new ShellUnread(*context_.session, context_.api, context_.clock, this);
    connect(unread_, &ShellUnread::counts_changed, this, [this] { _apply_unread_badge(); });
    connect(this, &MainShell::unread_refresh_wanted, unread_, [this] { unread_->refresh(); });
    connect(this, &MainShell::unread_recount_wanted, unread_, &ShellUnread::schedule);
    connect(this, &MainShell::unread_cleared, unread_, &ShellUnread::clear);
    if (ShellChatEvents *events = context_.chat_events) {
        connect(events, &ShellChatEvents::message_received, this, [this] { _schedule_unread_refresh(); });
        connect(events, &ShellChatEvents::read_received, this, [this] { _schedule_unread_refresh(); });
    }
    connect(status_, &ShellStatus::notifications_changed, this, [this] { _refresh_notifications(); });
    connect(status_, &ShellStatus::offline_changed, this, [this] { _show_offline_state(); });
    connect(status_, &ShellStatus::banner_space_changed, this, [this] { _size_banner_space(); });

    // The tree, header and greeting, pages and tiles (the launcher is shown at once).
    _build_view();
    UIKit::watch_safe_area(this);
    _refresh_header();
    _build_tabs();

    // Sign-in changes and app events.
    ShellSession *session = context_.session;
    connect(session, &ShellSession::logged_out, this, &MainShell::_on_logged_out);
    connect(session, &ShellSession::login_changed, this, &MainShell::_on_login_changed);
    connect(session, &ShellSession::permissions_changed, this, &MainShell::_on_permissions_changed);
    if (context_.lifecycle)
        connect(context_.lifecycle, &AppLifecycle::resumed, this, &MainShell::on_app_resumed);
    // A new UI scale holds for every widget built from then on: the shell's own widgets and
    // its sections are built again at once, as for a theme, once the handler that set the
    // scale (a section that the rebuild replaces) has returned.
    connect(UiScale::notifier(), &UiScaleNotifier::factor_changed, this, &MainShell::rebuild_for_theme,
            Qt::QueuedConnection);

    // An explicit redirect, then the tour.
    _apply_redirect();
    overlays_->show_onboarding_when_due();

    // The chat socket and the notification inbox, for a signed-in user.
    if (session->is_logged_in()) {
        if (context_.chat)
            context_.chat->connect_ws();
        if (context_.fetch_inbox)
            context_.fetch_inbox();
    }
    emit unread_refresh_wanted();
    unread_->start_poll();

    // The health monitor checks at once; the banner follows it.
    if (context_.api)
        context_.api->start_health_monitor();
    _show_offline_state();
    _sync_banner();

    // The maintenance window may already be open.
    emit maintenance_check_wanted();
    update_->check();
}

void MainShell::_build_view()
{
    view_ = std::make_unique<MainShellView>(this, [this] { _on_pull_refresh(); });
    connect(view_->update_action, &QAbstractButton::clicked, this, [this] { _on_update_pressed(); });
    connect(view_->back_button, &QAbstractButton::clicked, this, [this] {
        if (!routes_->logging_out())
            _show_launcher();
    });
    connect(view_->offline_details, &QAbstractButton::clicked, this,
            [this] { _open_section(QStringLiteral("settings")); });
    search_view_ = std::make_unique<ShellSearchView>(*view_, *search_);
    connect(search_view_.get(), &ShellSearchView::chosen, this, &MainShell::_open_search_result);
    columns_ = launcher_columns();
}

void MainShell::rebuild_for_theme()
{
    // Widgets take the palette when they are built: everything of the shell's own is built
    // again. The chat window, the tour and other layers above stay as they are.
    search_view_.reset();
    view_->tear_down();
    search_->forget();
    _build_view();
    // (Layers on the window's host keep their own place.)
    overlays_->raise_over_shell();
    _refresh_header();
    _build_tabs();
    _refresh_notifications();
    _show_offline_state();
    _show_update_notice();
    _sync_banner();
}

int MainShell::launcher_columns(double width) const
{
    double visible = width;
    if (visible < 0.0) {
        visible = context_.visible_width ? context_.visible_width() : 0.0;
        if (visible <= 0.0)
            visible = this->width();
    }
    return ShellRules::launcher_columns(visible);
}

void MainShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    view_->fit(rect());
    overlays_->fit_to_shell();
    const int columns = view_->columns_that_fit(launcher_columns(), width());
    if (columns != columns_) {
        columns_ = columns;
        view_->place_tiles(columns_);
    }
}

void MainShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    overlays_->move_layers_to_host();
}

void MainShell::keyPressEvent(QKeyEvent *event)
{
    // The sign-out's overlay covers the shell: no key acts under it.
    if (routes_->logging_out()) {
        event->accept();
        return;
    }
    if (UIKit::is_back_key(event) && handle_back_request()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainShell::set_action_handler(const QString &key, std::function<void()> handler)
{
    routes_->set_action_handler(key, std::move(handler));
}

LayerSlide *MainShell::section_slide() const
{
    return view_->section_slide;
}

LayerSlide *MainShell::launcher_slide() const
{
    return view_->launcher_slide;
}

void MainShell::_toast(const QString &text, bool error)
{
    context_.toasts->show(error ? ToastKind::Error : ToastKind::Info, text);
}

// --- pages and tiles -----------------------------------------------------------------------

void MainShell::_build_tabs()
{
    view_->clear_pages();

    const QStringList keys = _resolve_tab_keys();
    QStringList failed_titles;
    if (keys.isEmpty())
        view_->add_page(MainShellView::placeholder_page(MainShellView::NO_SECTIONS), QStringLiteral("empty"));
    for (const QString &key : keys) {
        if (ACTION_TILES.contains(key))
            continue;
        bool failed = false;
        QWidget *page = _create_page(key, &failed);
        if (failed)
            failed_titles << TabKeys::title_of(key);
        view_->add_page(page, key);
        ShellContract::connect_section(page, this);
    }
    _rebuild_tiles(keys);
    if (!failed_titles.isEmpty())
        _toast(QStringLiteral("Модуль недоступен: %1").arg(failed_titles.join(QStringLiteral(", "))));

    const QString current = routes_->current_key();
    if (!current.isEmpty() && _tab_index_of(current) >= 0)
        _open_section(current, true);
    else
        _show_launcher(true);
}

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

void MainShell::_rebuild_tiles(const QStringList &keys)
{
    const QList<LauncherTile *> tiles = view_->set_tiles(keys, EXIT_TAB_KEY);
    for (LauncherTile *tile : tiles) {
        // Under the sign-out's overlay no tile goes through, whatever reaches it.
        connect(tile, &LauncherTile::pressed, this, [this](const QString &k) {
            if (!routes_->logging_out())
                _pulse_tile(k);
        });
        connect(tile, &LauncherTile::released, this, [this](const QString &k) {
            if (!routes_->logging_out())
                _open_section(k);
        });
    }
    if (!tiles.isEmpty()) {
        columns_ = view_->columns_that_fit(launcher_columns(), width());
        view_->place_tiles(columns_);
    }
    _apply_unread_badge();
    _refresh_settings_hint();
}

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
    const int index = ACTION_TILES.contains(key) ? -1 : _tab_index_of(key);
    QWidget *page = index < 0 ? nullptr : view_->tabs->widget(index);
    switch (routes_->open(key, quiet, page ? page->objectName() : QString())) {
    case ShellRoutes::Opening::Action:
        return true;
    case ShellRoutes::Opening::Missing:
        return false;
    case ShellRoutes::Opening::Page:
        break;
    }
    view_->tabs->setCurrentIndex(index);
    view_->tabs->show();
    ShellContract::call_section_shown(page);

    view_->launcher_slide->settle();
    view_->launcher->hide();
    view_->set_section_header(true);
    _sync_banner();

    if (isVisible())
        view_->section_slide->start(SECTION_SLIDE, SECTION_ANIM);
    else
        view_->section_slide->settle();
    _pulse_tile(routes_->current_key());
    return true;
}

void MainShell::_show_launcher(bool immediate)
{
    routes_->show_launcher();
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

bool MainShell::handle_back_request()
{
    // The maintenance layers cover everything, dialogs included. Back from the plan returns
    // to the overlay; under the overlay nothing moves.
    if (maintenance_->plan_mode()) {
        maintenance_->on_back();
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
    if (routes_->logging_out())
        return true;
    if (routes_->section_open()) {
        _show_launcher();
        return true;
    }
    return false;
}

// --- redirects, tickets and the section contract -------------------------------------------

void MainShell::open_explicit_redirect(const QJsonObject &redirect)
{
    routes_->set_explicit_redirect(redirect);
    _apply_redirect();
}

void MainShell::_apply_redirect()
{
    const ShellRoutes::Target target = routes_->take_redirect();
    switch (target.kind) {
    case ShellRoutes::Target::Kind::None:
        break;
    case ShellRoutes::Target::Kind::Chat:
        _open_chat_by_id(target.id);
        break;
    case ShellRoutes::Target::Kind::Peer:
        _open_chat_with(target.id);
        break;
    case ShellRoutes::Target::Kind::Section:
        _open_section(target.id, true);
        break;
    }
}

void MainShell::_open_ticket(const QString &ticket_id, const QString &title)
{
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

void MainShell::_open_search_result(const AppSearch::Item &item)
{
    _clear_search();
    if (item.kind == AppSearch::KIND_SECTION)
        _open_section(item.id);
    else if (item.kind == AppSearch::KIND_STUDENT)
        _open_section(QStringLiteral("students"));
    else if (item.kind == AppSearch::KIND_CHAT)
        _open_chat_by_id(item.id);
    else if (item.kind == AppSearch::KIND_TICKET)
        _open_ticket(item.id, item.title);
    else
        _open_section(item.id);
}

void MainShell::_on_open_tab_requested(const QString &key)
{
    const QString wanted = key.trimmed();
    if (wanted.isEmpty())
        return;
    if (wanted == CHAT_KEY) {
        _open_chat_list();
        return;
    }
    _open_section(wanted);
}

void MainShell::_on_pin_changed(bool enabled)
{
    status_->set_pin_set(enabled);
    _refresh_settings_hint();
}

void MainShell::_on_appearance_changed(const QString &mode)
{
    UIKit::set_theme_mode(mode);
    rebuild_for_theme();
}

// --- chats and the tour ----------------------------------------------------------------------

QWidget *MainShell::_raise_chat_window()
{
    const bool made = overlays_->chat_window();
    QWidget *window = overlays_->ensure_chat_window();
    if (!window) {
        _toast(CHAT_UNAVAILABLE);
        return nullptr;
    }
    // A new window lies below a logout question that may be up.
    if (!made && logout_dialog_)
        logout_dialog_->raise();
    window->show();
    window->raise();
    return window;
}

// A chat window without the operation asked for still shows its list, if it has one.
void MainShell::_show_list_in(QWidget *window)
{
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

void MainShell::_open_chat_with(const QString &peer_id)
{
    const ShellRoutes::ChatOpening opening = ShellRoutes::peer_opening(peer_id);
    if (opening.id.isEmpty()) {
        if (!opening.toast.isEmpty())
            _toast(opening.toast);
        _open_chat_list();
        return;
    }
    QWidget *window = _raise_chat_window();
    if (!window)
        return;
    if (ShellContract::offers(window, "open_with_peer(QJsonObject)")) {
        const QJsonObject peer{{QStringLiteral("id"), opening.id}};
        QMetaObject::invokeMethod(window, "open_with_peer", Q_ARG(QJsonObject, peer));
    } else {
        _show_list_in(window);
    }
    _schedule_unread_refresh();
}

void MainShell::_open_chat_by_id(const QString &chat_id)
{
    const ShellRoutes::ChatOpening opening = ShellRoutes::chat_opening(chat_id);
    if (opening.id.isEmpty()) {
        if (!opening.toast.isEmpty())
            _toast(opening.toast);
        _open_chat_list();
        return;
    }
    QWidget *window = _raise_chat_window();
    if (!window)
        return;
    if (ShellContract::offers(window, "open_chat(QString)"))
        QMetaObject::invokeMethod(window, "open_chat", Q_ARG(QString, opening.id));
    else
        _show_list_in(window);
    _schedule_unread_refresh();
}

void MainShell::_on_onboarding_shown()
{
    if (!routes_->section_open())
        view_->launcher->hide();
    _sync_banner();
}

void MainShell::_on_onboarding_finished()
{
    if (!routes_->section_open())
        _show_launcher(true);
    _sync_banner();
}

// --- status surfaces ---------------------------------------------------------------------------

void MainShell::_refresh_header()
{
    const ShellRules::HeaderTexts texts = status_->header_texts();
    view_->header_name->setText(texts.header_name);
    view_->header_caption->setText(texts.caption);
    view_->greeting_name->setText(texts.greeting);
    view_->greeting_caption->setText(texts.caption);
    _refresh_notifications();
    _refresh_settings_hint();
}

bool MainShell::pin_set() const
{
    return status_->pin_set();
}

void MainShell::_refresh_settings_hint()
{
    if (LauncherTile *tile = view_ ? view_->tiles.value(SETTINGS_KEY) : nullptr)
        tile->setToolTip(status_->settings_tooltip());
}

void MainShell::_show_offline_state()
{
    view_->offline_banner->setVisible(status_->known_offline());
}

QString MainShell::notifications_status_text() const
{
    return status_->notifications_status_text();
}

void MainShell::_refresh_notifications()
{
    if (view_)
        view_->notifications_status->setText(notifications_status_text());
}

int MainShell::unread_chat_count() const
{
    return unread_->unread_chat_count();
}

int MainShell::unread_message_count() const
{
    return unread_->unread_message_count();
}

QCoro::Task<> MainShell::_refresh_unread_chats()
{
    return unread_->refresh();
}

void MainShell::_schedule_unread_refresh()
{
    emit unread_recount_wanted();
}

void MainShell::_apply_unread_badge()
{
    if (view_)
        view_->show_unread(unread_->unread_chat_count());
}

void MainShell::_sync_banner()
{
    // Only over the launcher: not over a section, the maintenance overlay or the first-run
    // tour, which hides the launcher while it runs.
    const bool over_launcher = !routes_->section_open() && !maintenance_->covering() && !overlays_->onboarding();
    const int space = status_->sync_banner(over_launcher);
    if (view_)
        view_->banner_space->setMinimumHeight(space);
}

void MainShell::_size_banner_space()
{
    if (view_)
        view_->banner_space->setMinimumHeight(status_->banner_space());
}

void MainShell::_show_update_notice()
{
    view_->update_text->setText(update_->text());
    view_->update_card->setVisible(!update_->text().isEmpty());
}

void MainShell::_on_update_pressed()
{
    if (!update_->open_link())
        _toast(QStringLiteral("Не удалось открыть ссылку на обновление"));
}

QCoro::Task<> MainShell::_on_pull_refresh()
{
    _refresh_header();
    _show_offline_state();
    // A theme rebuild while the recount runs takes this gesture away with the old tree; and a
    // late end reports its own refresh, so that it never ends one the user started since.
    QPointer<PullToRefresh> pull = UIKit::pull_refresh_of(view_->launcher);
    const int refresh = pull ? pull->refresh_count() : 0;
    QPointer<MainShell> self(this);
    co_await _refresh_unread_chats();
    if (!self)
        co_return;
    if (pull)
        pull->finish(refresh);
}

// --- sign-in changes ----------------------------------------------------------------------

void MainShell::_on_logged_out()
{
    // What was found for the user who left is not shown to the next one.
    _clear_search();
    // The unread poll stops and the counts drop to zero.
    emit unread_cleared();
    if (routes_->leave_on_logged_out())
        routes_->go(LOGIN_LAYOUT);
}

void MainShell::_on_login_changed()
{
    // A new sign-in (not a reload of the same user's profile) starts an empty search.
    search_->follow_sign_in();
    _refresh_header();
    _build_tabs();
    emit unread_refresh_wanted();
    unread_->start_poll();
    overlays_->show_onboarding_when_due();
    emit maintenance_check_wanted();
}

void MainShell::_on_permissions_changed()
{
    _refresh_header();
    _build_tabs();
    emit unread_refresh_wanted();
    unread_->start_poll();
}

void MainShell::on_app_resumed()
{
    if (context_.reapply_immersive)
        context_.reapply_immersive();
    _show_offline_state();
    emit unread_refresh_wanted();
    emit maintenance_check_wanted();
}

// --- logout and leaving -------------------------------------------------------------------

void MainShell::_confirm_logout()
{
    // A sign-out already under way is not asked for again.
    if (logout_dialog_ || routes_->logging_out())
        return;
    auto *dialog = new KitDialog(this, QStringLiteral("Выход"),
                                 context_.session->is_logged_in() ? QStringLiteral("Выйти из аккаунта?")
                                                                  : QStringLiteral("Выйти на экран входа?"));
    dialog->setObjectName(QStringLiteral("LogoutDialog"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("LogoutCancel"));
    const int confirm = 1;
    dialog->add_button(QStringLiteral("Выйти"), true, QStringLiteral("LogoutConfirm"));
    connect(dialog, &KitDialog::chosen, this, [this](int index) {
        if (index == confirm)
            _run_logout();
    });
    logout_dialog_ = dialog;
    dialog->open();
}

QCoro::Task<> MainShell::_run_logout()
{
    routes_->begin_logout();
    // A server that hangs keeps the sign-out going for a while: the shell says so and takes
    // no presses meanwhile.
    UIKit::set_busy(this, true, LOGOUT_BUSY_TEXT);
    QPointer<MainShell> self(this);
    co_await context_.session->logout();
    if (!self)
        co_return;
    routes_->end_logout();
    UIKit::set_busy(this, false);
    _go(LOGIN_LAYOUT);
}

void MainShell::_go(const QString &layout)
{
    routes_->go(layout);
}
