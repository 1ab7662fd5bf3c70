// The status surfaces around the launcher and the sections, kept up to date by the shell: the
// header and the greeting, the offline banner, the chat tile's unread badge with its poll
// (counted by ShellUnread), the notifications card, the settings tile's PIN hint and the room
// kept for the advertising banner, so that one file answers "what does the shell show about
// the state".
#include "main/main_shell.h"

#include "main/chat_badge.h"
#include "main/launcher_tile.h"
#include "main/main_shell_rules.h"
#include "main/main_shell_view.h"
#include "main/shell_unread.h"
#include "services/api_client.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace {

const QString CHAT_KEY = QStringLiteral("chat");
const QString SETTINGS_KEY = QStringLiteral("settings");
const QString STUDENT_ROLE = QStringLiteral("student");

} // namespace

// Made before the tree, so that the first tiles already carry the badge's count; the counter
// and its timers are no widgets and stay through every theme rebuild.
void MainShell::_start_status()
{
    unread_ = new ShellUnread(*context_.session, context_.api, context_.clock, this);
    connect(unread_, &ShellUnread::counts_changed, this, [this] { _apply_unread_badge(); });
    connect(this, &MainShell::unread_refresh_wanted, unread_, [this] { unread_->refresh(); });
    connect(this, &MainShell::unread_recount_wanted, unread_, &ShellUnread::schedule);
    connect(this, &MainShell::unread_cleared, unread_, &ShellUnread::clear);
    if (ShellChatEvents *events = context_.chat_events) {
        connect(events, &ShellChatEvents::message_received, this, [this] { _schedule_unread_refresh(); });
        connect(events, &ShellChatEvents::read_received, this, [this] { _schedule_unread_refresh(); });
    }
    if (ShellPushStatus *push = context_.push_status)
        connect(push, &ShellPushStatus::push_state_changed, this, [this] { _refresh_notifications(); });
    if (context_.api)
        connect(context_.api, &ApiClient::health_changed, this, [this] { _refresh_notifications(); });
    if (ShellBanner *banner = context_.banner) {
        if (context_.session->is_logged_in() && context_.session->role() == STUDENT_ROLE)
            banner->init_sdk();
        connect(banner, &ShellBanner::banner_changed, this, [this] { _size_banner_space(); });
    }
}

// --- header, greeting and the settings hint ------------------------------------------------

void MainShell::_refresh_header()
{
    const bool signed_in = context_.session->is_logged_in();
    const ShellRules::HeaderTexts texts =
        ShellRules::header_texts(signed_in, signed_in ? context_.session->user() : QJsonObject());
    view_->header_name->setText(texts.header_name);
    view_->header_caption->setText(texts.caption);
    view_->greeting_name->setText(texts.greeting);
    view_->greeting_caption->setText(texts.caption);
    _refresh_notifications();
    _refresh_settings_hint();
}

void MainShell::_refresh_settings_hint()
{
    if (LauncherTile *tile = view_ ? view_->tiles.value(SETTINGS_KEY) : nullptr)
        tile->setToolTip(ShellRules::settings_tooltip(pin_set_));
}

// --- offline banner and notifications card -------------------------------------------------

bool MainShell::_known_offline() const
{
    return context_.api && context_.api->health_checked() && !context_.api->health_online();
}

void MainShell::_show_offline_state()
{
    view_->offline_banner->setVisible(_known_offline());
}

QString MainShell::notifications_status_text() const
{
    const QJsonObject status = context_.push_status ? context_.push_status->describe() : QJsonObject();
    return ShellRules::notifications_status_for(status, context_.session->is_logged_in(), !_known_offline());
}

void MainShell::_refresh_notifications()
{
    if (view_)
        view_->notifications_status->setText(notifications_status_text());
}

// --- unread chats ----------------------------------------------------------------------------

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

// The badge is made on the chat tile's layer the first time it has something to show; tiles
// built again get it from the stored count.
void MainShell::_apply_unread_badge()
{
    LauncherTile *tile = view_ ? view_->tiles.value(CHAT_KEY) : nullptr;
    if (!tile)
        return;
    const int count = unread_->unread_chat_count();
    tile->setToolTip(ShellRules::chat_tooltip(count));
    auto *badge = tile->findChild<ChatBadge *>();
    const QString text = ShellRules::badge_text(count);
    if (!badge && text.isEmpty())
        return;
    if (!badge) {
        QWidget *layer = tile->findChild<QWidget *>(QStringLiteral("Layer"));
        badge = new ChatBadge(layer ? layer : tile);
    }
    badge->set_text(text);
}

// --- advertising banner ----------------------------------------------------------------------

void MainShell::_sync_banner()
{
    if (ShellBanner *banner = context_.banner) {
        // Only over the launcher: not over a section, the maintenance overlay or the first-run
        // tour, which hides the launcher while it runs.
        if (section_open_ || maintenance_open_ || onboarding_)
            banner->hide_banner();
        else
            banner->show_banner();
    }
    _size_banner_space();
}

void MainShell::_size_banner_space()
{
    if (!view_)
        return;
    ShellBanner *banner = context_.banner;
    // The reserve is measured from the window's own width, so it is in window pixels already.
    const double reserve = banner && banner->is_banner_visible() ? banner->banner_reserve() : 0.0;
    view_->banner_space->setMinimumHeight(qMax(0, qRound(reserve)));
}

// --- pull-to-refresh -------------------------------------------------------------------------

QCoro::Task<> MainShell::_on_pull_refresh()
{
    _refresh_header();
    _show_offline_state();
    // A theme rebuild while the recount runs takes this gesture away with the old tree.
    QPointer<PullToRefresh> pull = UIKit::pull_refresh_of(view_->launcher);
    QPointer<MainShell> self(this);
    co_await _refresh_unread_chats();
    if (!self)
        co_return;
    if (pull)
        pull->finish();
}
