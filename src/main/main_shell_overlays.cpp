// The layers the shell hosts above its own widgets: the chat window (built on first use, then
// kept), the onboarding tour and the help screen.
#include "main/main_shell.h"

#include "main/main_shell_view.h"
#include "main/shell_contract.h"
#include "settings/settings_store.h"
#include "ui/kit_dialog.h"
#include "ui/ui_kit.h"

#include <QScrollArea>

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
    _schedule_unread_refresh();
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
        view_->launcher->hide();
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
