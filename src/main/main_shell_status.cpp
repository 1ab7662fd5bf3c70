// The status surfaces around the launcher and the sections, kept up to date by the shell: the
// header and the greeting, and the offline banner. The chat tile's unread badge with its poll,
// the notifications card, the settings tile's PIN hint and the room kept for the advertising
// banner join them here, so that one file answers "what does the shell show about the state".
#include "main/main_shell.h"

#include "main/main_shell_rules.h"
#include "main/main_shell_view.h"
#include "services/api_client.h"

#include <QLabel>

void MainShell::_refresh_header()
{
    const bool signed_in = context_.session->is_logged_in();
    const ShellRules::HeaderTexts texts =
        ShellRules::header_texts(signed_in, signed_in ? context_.session->user() : QJsonObject());
    view_->header_name->setText(texts.header_name);
    view_->header_caption->setText(texts.caption);
    view_->greeting_name->setText(texts.greeting);
    view_->greeting_caption->setText(texts.caption);
}

void MainShell::_show_offline_state()
{
    const bool offline = context_.api && context_.api->health_checked() && !context_.api->health_online();
    view_->offline_banner->setVisible(offline);
}
