// The shell's side of the section contract: what it does for the shell signals, redirects,
// the chat window, the tour and help overlays, logout and the switch to the sign-in screen.
#include "main/main_shell.h"

#include "main/shell_contract.h"
#include "services/api_client.h"
#include "settings/settings_store.h"
#include "ui/kit_dialog.h"
#include "ui/ui_kit.h"

#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>

namespace {

const QString CHAT_UNAVAILABLE = QStringLiteral("Модуль чата недоступен");

} // namespace

// --- the shell signals ---------------------------------------------------------------------

void MainShell::_on_chat_requested(const QString &peer_id)
{
    _open_chat_with(peer_id);
}

void MainShell::_on_chat_open_requested(const QString &chat_id)
{
    _open_chat_by_id(chat_id);
}

void MainShell::_on_slots_requested()
{
    _open_section(QStringLiteral("slots"));
}

void MainShell::_on_open_login_requested()
{
    _go(LOGIN_LAYOUT);
}

void MainShell::_on_open_tickets_requested()
{
    _open_section(QStringLiteral("tickets"));
}

void MainShell::_on_open_tab_requested(const QString &key)
{
    const QString wanted = key.trimmed();
    if (wanted.isEmpty())
        return;
    if (wanted == QLatin1String("chat")) {
        _open_chat_list();
        return;
    }
    _open_section(wanted);
}

void MainShell::_on_logout_requested()
{
    _confirm_logout();
}

void MainShell::_on_pin_changed(bool enabled)
{
    pin_set_ = enabled;
}

void MainShell::_on_appearance_changed(const QString &mode)
{
    UIKit::set_theme_mode(mode);
    rebuild_for_theme();
}

void MainShell::_on_onboarding_requested()
{
    if (context_.settings)
        context_.settings->reset_onboarding();
    if (onboarding_) {
        QWidget *old = onboarding_;
        onboarding_ = nullptr;
        old->hide();
        old->deleteLater();
    }
    _show_onboarding();
}

void MainShell::_on_help_requested()
{
    _show_help();
}

void MainShell::_on_maintenance_changed(bool)
{
    emit maintenance_check_wanted();
}

// --- redirects -----------------------------------------------------------------------------

void MainShell::open_explicit_redirect(const QJsonObject &redirect)
{
    context_.session->set_redirect(redirect, true);
    _apply_redirect();
}

void MainShell::_apply_redirect()
{
    if (!context_.session->is_logged_in())
        return;
    const QJsonObject redirect = context_.session->take_redirect(true);
    if (redirect.isEmpty())
        return;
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

// --- the chat window -----------------------------------------------------------------------

QWidget *MainShell::_ensure_chat_window()
{
    if (chat_window_)
        return chat_window_;
    if (!context_.create_screen)
        return nullptr;
    QWidget *window = context_.create_screen(CHAT_WINDOW_LAYOUT);
    if (!window)
        return nullptr;
    window->setObjectName(QStringLiteral("ChatWindow"));
    window->setParent(this);
    window->setGeometry(rect());
    // Above the shell's own widgets, below a logout question that may be up.
    window->raise();
    if (logout_dialog_)
        logout_dialog_->raise();
    window->hide();
    // Its plain direct children keep clear of the display's unsafe edges.
    for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->metaObject() == &QWidget::staticMetaObject)
            UIKit::watch_safe_area(child);
    }
    ShellContract::connect_if_declared(window, "open_login_requested()", this, "_on_open_login_requested()");
    ShellContract::connect_if_declared(window, "closed()", this, "_on_chat_window_closed()");
    chat_window_ = window;
    return window;
}

void MainShell::_on_chat_window_closed()
{
    if (chat_window_)
        chat_window_->hide();
    emit unread_refresh_wanted();
}

QWidget *MainShell::_raise_chat_window()
{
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
    emit unread_refresh_wanted();
}

void MainShell::_open_chat_with(const QString &peer_id)
{
    const QString id = ShellContract::clean_id(peer_id);
    if (id.isEmpty()) {
        if (!peer_id.trimmed().isEmpty())
            _toast(QStringLiteral("Собеседник не найден — выберите чат из списка"));
        _open_chat_list();
        return;
    }
    QWidget *window = _raise_chat_window();
    if (!window)
        return;
    if (ShellContract::offers(window, "open_with_peer(QJsonObject)")) {
        const QJsonObject peer{{QStringLiteral("id"), id}};
        QMetaObject::invokeMethod(window, "open_with_peer", Q_ARG(QJsonObject, peer));
    } else {
        _show_list_in(window);
    }
    emit unread_refresh_wanted();
}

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
    emit unread_refresh_wanted();
}

// --- tickets -------------------------------------------------------------------------------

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

// --- tour and help -------------------------------------------------------------------------

void MainShell::_show_onboarding_when_due()
{
    if (!context_.session->is_logged_in() || !context_.settings || context_.settings->onboarding_done())
        return;
    _show_onboarding();
}

void MainShell::_show_onboarding()
{
    if (onboarding_ || !context_.create_screen)
        return;
    QWidget *overlay = context_.create_screen(ONBOARDING_LAYOUT);
    if (!overlay)
        return;
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
    ShellContract::connect_if_declared(overlay, "finished()", this, "_on_onboarding_finished()");
    onboarding_ = overlay;
    if (!section_open_)
        launcher_->hide();
}

void MainShell::_on_onboarding_finished()
{
    // Only the tour in force counts; a replaced one that still reports is ignored.
    if (onboarding_ && sender() != onboarding_)
        return;
    if (context_.settings)
        context_.settings->set_onboarding_done(true);
    onboarding_ = nullptr;
    if (!section_open_)
        _show_launcher(true);
}

void MainShell::_show_help()
{
    if (findChild<QWidget *>(QStringLiteral("HelpScreen"), Qt::FindDirectChildrenOnly))
        return;
    if (!context_.create_screen)
        return;
    QWidget *help = context_.create_screen(HELP_LAYOUT);
    if (!help)
        return;
    help->setObjectName(QStringLiteral("HelpScreen"));
    help->setParent(this);
    help->setGeometry(rect());
    help->show();
    help->raise();
}

// --- logout and sign-in changes ------------------------------------------------------------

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
    QPointer<MainShell> self(this);
    co_await context_.session->logout();
    if (!self)
        co_return;
    logging_out_ = false;
    _go(LOGIN_LAYOUT);
}

void MainShell::_on_logged_out()
{
    // The unread poll stops and the counts drop to zero.
    emit unread_cleared();
    if (!leaving_) {
        leaving_ = true;
        _go(LOGIN_LAYOUT);
    }
}

void MainShell::_on_login_changed()
{
    _refresh_header();
    _build_tabs();
    emit unread_refresh_wanted();
    _show_onboarding_when_due();
    emit maintenance_check_wanted();
}

void MainShell::_on_permissions_changed()
{
    _refresh_header();
    _build_tabs();
    emit unread_refresh_wanted();
}

void MainShell::_go(const QString &layout)
{
    if (leaving_ && layout != LOGIN_LAYOUT)
        return;
    leaving_ = true;
    if (!context_.has_screen || !context_.change_screen || !context_.has_screen(layout)) {
        _toast(QStringLiteral("Экран недоступен"));
        return;
    }
    // The shell leaves the screen now; the next one may start the monitor again.
    _stop_health_monitor();
    const int code = context_.change_screen(layout);
    if (code != 0) {
        // The shell stays, and with it the watch on the server.
        health_stopped_ = false;
        if (context_.api)
            context_.api->start_health_monitor();
        _toast(QStringLiteral("Не удалось открыть экран (код %1)").arg(code));
    }
}

// --- app events ----------------------------------------------------------------------------

void MainShell::on_app_resumed()
{
    if (context_.reapply_immersive)
        context_.reapply_immersive();
    _show_offline_state();
    emit unread_refresh_wanted();
    emit maintenance_check_wanted();
}

bool MainShell::handle_back_request()
{
    if (section_open_) {
        _show_launcher();
        return true;
    }
    return false;
}
