// The shell as a screen: its wiring, the start-up order, the theme rebuild, logout and the
// switch to another screen.
#include "main/main_shell.h"

#include "main/content_area.h"
#include "tickets/ticket_store.h"
#include "main/main_shell_view.h"
#include "main/shell_unread.h"
#include "platform/app_lifecycle.h"
#include "services/api_client.h"
#include "services/session_links.h"
#include "services/toast_sink.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>

const QString MainShell::EXIT_TAB_KEY = QStringLiteral("exit");
const QStringList MainShell::ACTION_TILES = {QStringLiteral("exit")};
const QString MainShell::CHAT_WINDOW_LAYOUT = QStringLiteral("scenes/chat/chat_window");
const QString MainShell::ONBOARDING_LAYOUT = QStringLiteral("scenes/onboarding/onboarding_overlay");
const QString MainShell::HELP_LAYOUT = QStringLiteral("scenes/help/help_screen");
const QString MainShell::LOGIN_LAYOUT = QStringLiteral("scenes/auth/login");
const QString MainShell::LOGOUT_BUSY_TEXT = QStringLiteral("Выход из аккаунта…");

MainShell::MainShell(ShellContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    Q_ASSERT(context_.session && context_.toasts);
    setObjectName(QStringLiteral("Main"));
    setFocusPolicy(Qt::StrongFocus);
    action_handlers_.insert(EXIT_TAB_KEY, [this] { _confirm_logout(); });
    // Queued, so that the first check at start-up finds the shell on its window.
    connect(this, &MainShell::maintenance_check_wanted, this, &MainShell::_check_maintenance, Qt::QueuedConnection);
    _start();
}

MainShell::~MainShell()
{
    // The pages and layers are freed after this body; nothing they send on the way may reach
    // a shell that is no longer whole.
    for (QObject *descendant : findChildren<QObject *>())
        descendant->disconnect(this);
    _release_maintenance_layers();
    _stop_health_monitor();
}

void MainShell::_start()
{
    // The saved theme first, so that everything below is built in it; and whether a PIN is
    // set, for the settings tile's hint.
    if (context_.settings) {
        UIKit::set_theme_mode(context_.settings->load_theme_mode());
        if (context_.refresh_haptics)
            context_.refresh_haptics();
        pin_set_ = context_.settings->pin_enabled();
    }
    _start_status();
    // The tree, header and greeting, pages and tiles (the launcher is shown at once).
    _build_view();
    UIKit::watch_safe_area(this);
    _refresh_header();
    _build_tabs();

    // Sign-in changes and app events.
    ShellSession *session = context_.session;
    search_owner_ = _search_owner();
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
    _show_onboarding_when_due();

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
    if (context_.api) {
        context_.api->start_health_monitor();
        connect(context_.api, &ApiClient::health_changed, this, [this] { _show_offline_state(); });
    }
    _show_offline_state();
    _sync_banner();

    // The maintenance window may already be open.
    emit maintenance_check_wanted();
    _check_for_update();
}

void MainShell::_build_view()
{
    view_ = std::make_unique<MainShellView>(this, [this] { _on_pull_refresh(); });
    connect(view_->update_action, &QAbstractButton::clicked, this, [this] { _on_update_pressed(); });
    connect(view_->back_button, &QAbstractButton::clicked, this, [this] {
        if (!logging_out_)
            _show_launcher();
    });
    connect(view_->offline_details, &QAbstractButton::clicked, this,
            [this] { _open_section(QStringLiteral("settings")); });
    _connect_search();
    columns_ = launcher_columns();
}

void MainShell::rebuild_for_theme()
{
    // Widgets take the palette when they are built: everything of the shell's own is built
    // again. The chat window, the tour and other layers above stay as they are.
    view_->tear_down();
    _forget_search();
    _build_view();
    // (Layers on the window's host keep their own place.)
    for (QWidget *layer : {chat_window_.data(), onboarding_.data()}) {
        if (layer && layer->parentWidget() == this)
            layer->raise();
    }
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
    for (QWidget *layer : {chat_window_.data(), onboarding_.data()}) {
        if (layer && layer->parentWidget() == this)
            layer->setGeometry(rect());
    }
    const int columns = view_->columns_that_fit(launcher_columns(), width());
    if (columns != columns_) {
        columns_ = columns;
        view_->place_tiles(columns_);
    }
}

void MainShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _move_layers_to_host();
}

void MainShell::keyPressEvent(QKeyEvent *event)
{
    // The sign-out's overlay covers the shell: no key acts under it.
    if (logging_out_) {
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
    if (handler)
        action_handlers_.insert(key, std::move(handler));
    else
        action_handlers_.remove(key);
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

// --- sign-in changes ----------------------------------------------------------------------

void MainShell::_on_logged_out()
{
    // What was found for the user who left is not shown to the next one.
    _clear_search();
    // The unread poll stops and the counts drop to zero.
    emit unread_cleared();
    if (!leaving_) {
        leaving_ = true;
        _go(LOGIN_LAYOUT);
    }
}

void MainShell::_on_login_changed()
{
    // A new sign-in (not a reload of the same user's profile) starts an empty search.
    if (_search_owner() != search_owner_) {
        _clear_search();
        search_owner_ = _search_owner();
    }
    _refresh_header();
    _build_tabs();
    emit unread_refresh_wanted();
    unread_->start_poll();
    _show_onboarding_when_due();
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
    if (logout_dialog_ || logging_out_)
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
    // Set first, so the logged_out that arrives during the sign-out does not switch as well.
    leaving_ = true;
    logging_out_ = true;
    // A server that hangs keeps the sign-out going for a while: the shell says so and takes
    // no presses meanwhile.
    UIKit::set_busy(this, true, LOGOUT_BUSY_TEXT);
    QPointer<MainShell> self(this);
    co_await context_.session->logout();
    if (!self)
        co_return;
    logging_out_ = false;
    UIKit::set_busy(this, false);
    _go(LOGIN_LAYOUT);
}

void MainShell::_go(const QString &layout)
{
    if (leaving_ && layout != LOGIN_LAYOUT)
        return;
    leaving_ = true;
    if (!context_.has_screen || !context_.change_screen || !context_.has_screen(layout)) {
        // The shell stays: its maintenance checks and later switches go on.
        leaving_ = false;
        _toast(QStringLiteral("Экран недоступен"));
        return;
    }
    // The shell leaves the screen now; the next one may start the monitor again.
    _stop_health_monitor();
    const int code = context_.change_screen(layout);
    if (code != 0) {
        // The shell stays, and with it the watch on the server.
        leaving_ = false;
        health_stopped_ = false;
        if (context_.api)
            context_.api->start_health_monitor();
        _toast(QStringLiteral("Не удалось открыть экран (код %1)").arg(code));
    }
}

void MainShell::_stop_health_monitor()
{
    if (health_stopped_)
        return;
    health_stopped_ = true;
    if (context_.api)
        context_.api->stop_health_monitor();
}
