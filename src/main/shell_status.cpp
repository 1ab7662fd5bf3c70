/*
 * Works out each status answer on request from the services in the context, and stores only the
 * PIN flag. The constructor relays the services' change signals as its own; they carry no values,
 * so a listener asks again through the getters. Settings, push status, API client and banner may
 * each be null, but the session is used without a check and must exist.
 */
#include "main/shell_status.h"

#include "main/shell_links.h"
#include "services/api_client.h"
#include "settings/settings_store.h"

namespace {

const QString STUDENT_ROLE = QStringLiteral("student");

} // namespace

ShellStatus::ShellStatus(const ShellContext &context, QObject *parent) : QObject(parent), context_(context)
{
    if (context_.settings)
        pin_set_ = context_.settings->pin_enabled();
    if (ShellPushStatus *push = context_.push_status)
        connect(push, &ShellPushStatus::push_state_changed, this, &ShellStatus::notifications_changed);
    if (context_.api) {
        // Health feeds both signals because the notifications line depends on known_offline() as
        // well as on the push state.
        connect(context_.api, &ApiClient::health_changed, this, &ShellStatus::notifications_changed);
        connect(context_.api, &ApiClient::health_changed, this, &ShellStatus::offline_changed);
    }
    if (ShellBanner *banner = context_.banner) {
        if (context_.session->is_logged_in() && context_.session->role() == STUDENT_ROLE)
            banner->init_sdk();
        connect(banner, &ShellBanner::banner_changed, this, &ShellStatus::banner_space_changed);
    }
}

ShellRules::HeaderTexts ShellStatus::header_texts() const
{
    const bool signed_in = context_.session->is_logged_in();
    return ShellRules::header_texts(signed_in, signed_in ? context_.session->user() : QJsonObject());
}

QString ShellStatus::settings_tooltip() const
{
    return ShellRules::settings_tooltip(pin_set_);
}

bool ShellStatus::known_offline() const
{
    // Before the first health result this is false, so notifications_status_text() passes on
    // "online".
    return context_.api && context_.api->health_checked() && !context_.api->health_online();
}

QString ShellStatus::notifications_status_text() const
{
    const QJsonObject status = context_.push_status ? context_.push_status->describe() : QJsonObject();
    return ShellRules::notifications_status_for(status, context_.session->is_logged_in(), !known_offline());
}

int ShellStatus::sync_banner(bool launcher_visible)
{
    if (ShellBanner *banner = context_.banner) {
        if (launcher_visible)
            banner->show_banner();
        else
            banner->hide_banner();
    }
    // Read after the show or hide above, so the result reflects the visibility just asked for.
    return banner_space();
}

int ShellStatus::banner_space() const
{
    const ShellBanner *banner = context_.banner;
    // The reserve is measured from the window's own width, so it is in window pixels already.
    const double reserve = banner && banner->is_banner_visible() ? banner->banner_reserve() : 0.0;
    // Rounds to the nearest pixel and never goes below zero: 49.6 gives 50, -3.0 gives 0, and a
    // missing or hidden banner gives 0.
    return qMax(0, qRound(reserve));
}
