/*
 * Asks the server about app updates and keeps the answer as a text and a link. check() sends the
 * request and lets ShellRules choose between keeping, hiding and showing the notice;
 * notice_changed() follows only the last two. open_link() works later from the stored link.
 */
#include "main/shell_update.h"

#include "main/main_shell_rules.h"
#include "platform/system_services.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QUrl>

// The macro must expand to a string literal, as QStringLiteral accepts nothing else.
const QString ShellUpdate::DEFAULT_UPDATE_URL = QStringLiteral(ZORVEL_UPDATE_URL);
const QString ShellUpdate::UPDATE_PATH = QStringLiteral("/app/version");

ShellUpdate::ShellUpdate(ApiClient *api, SystemServices *system, QObject *parent)
    : QObject(parent), api_(api), system_(system)
{
}

QString ShellUpdate::app_version()
{
    const QString version = QCoreApplication::applicationVersion().trimmed();
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

QCoro::Task<> ShellUpdate::check()
{
    if (checked_ || !api_)
        co_return;
    // Set before the wait, so a call made during the request returns at once. A failed request
    // uses up the one attempt too, while a missing client does not.
    checked_ = true;
    QPointer<ShellUpdate> self(this);
    const ApiOutcome outcome = co_await api_->get_json(UPDATE_PATH);
    if (!self || !outcome.ok)
        co_return;
    const ShellRules::UpdateNotice notice = ShellRules::update_notice_for(outcome.data, app_version());
    switch (notice.action) {
    // Text and link stay as they were, and no signal is sent.
    case ShellRules::UpdateNotice::Action::Keep:
        co_return;
    case ShellRules::UpdateNotice::Action::Hide:
        text_.clear();
        link_.clear();
        break;
    case ShellRules::UpdateNotice::Action::Show:
        text_ = notice.text;
        link_ = notice.url;
        break;
    }
    emit notice_changed();
}

// A link from the server that is not a web address (file:, intent:, javascript: …) is never
// handed to the system; the default page is opened instead.
bool ShellUpdate::open_link() const
{
    const QString link = ShellRules::update_link_to_open(link_, DEFAULT_UPDATE_URL);
    return system_ && system_->open_url(QUrl(link));
}
