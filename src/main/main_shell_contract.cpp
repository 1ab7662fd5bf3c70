// The shell's side of the section contract: what it does for each of the twelve shell signals
// a section may declare. ShellContract connects them by name when a page is built.
#include "main/main_shell.h"

#include "settings/settings_store.h"
#include "ui/ui_kit.h"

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
    _refresh_settings_hint();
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
        _remove_layer(old);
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
