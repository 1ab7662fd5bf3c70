// The update prompt: the one question per shell about the current app version, and the
// launcher's update card (UpdateCard, built hidden by MainShellView) that it fills. The version
// comparison and the card's text are pure and go with the shell's rules.
#include "main/main_shell.h"

#include "main/main_shell_rules.h"
#include "main/main_shell_view.h"
#include "platform/system_services.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QUrl>

const QString MainShell::DEFAULT_UPDATE_URL = QStringLiteral(ZORVEL_UPDATE_URL);
const QString MainShell::UPDATE_PATH = QStringLiteral("/app/version");

QString MainShell::app_version()
{
    const QString version = QCoreApplication::applicationVersion().trimmed();
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

QCoro::Task<> MainShell::_check_for_update()
{
    if (update_checked_ || !context_.api)
        co_return;
    update_checked_ = true;
    QPointer<MainShell> self(this);
    const ApiOutcome outcome = co_await context_.api->get_json(UPDATE_PATH);
    if (!self || !outcome.ok)
        co_return;
    const ShellRules::UpdateNotice notice = ShellRules::update_notice_for(outcome.data, app_version());
    switch (notice.action) {
    case ShellRules::UpdateNotice::Action::Keep:
        co_return;
    case ShellRules::UpdateNotice::Action::Hide:
        update_text_.clear();
        update_link_.clear();
        break;
    case ShellRules::UpdateNotice::Action::Show:
        update_text_ = notice.text;
        update_link_ = notice.url;
        break;
    }
    _show_update_notice();
}

void MainShell::_show_update_notice()
{
    view_->update_text->setText(update_text_);
    view_->update_card->setVisible(!update_text_.isEmpty());
}

// A link from the server that is not a web address (file:, intent:, javascript: …) is never
// handed to the system; the default page is opened instead.
void MainShell::_on_update_pressed()
{
    const QString link = ShellRules::update_link_to_open(update_link_, DEFAULT_UPDATE_URL);
    const bool opened = context_.system && context_.system->open_url(QUrl(link));
    if (!opened)
        _toast(QStringLiteral("Не удалось открыть ссылку на обновление"));
}
