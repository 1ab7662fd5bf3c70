// The shell as a screen of the app: its entry in the screen registry, wired to the app-wide
// services, and the placeholder sections of the subsystems this build does not have yet.
#include "main/main_shell_screen.h"

#include "ads/ads_service.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "main/android_immersive.h"
#include "main/main_shell.h"
#include "main/session_shell_link.h"
#include "main/tab_keys.h"
#include "services/app_services.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "services/notifier.h"
#include "tickets/ticket_store.h"
#include "ui/haptics.h"
#include "ui/ui_kit.h"

#include <memory>

namespace {

// Notifier's push state, as the notifications card reads it.
class NotifierPushStatus : public ShellPushStatus {
public:
    explicit NotifierPushStatus(Notifier &notifier) : notifier_(notifier)
    {
        // The signal is chained to a signal with this adapter as the receiver, so Qt drops the
        // connection when the adapter goes with its shell.
        connect(&notifier, &Notifier::push_state_changed, this, &ShellPushStatus::push_state_changed);
    }
    QJsonObject describe() const override { return notifier_.describe(); }

private:
    // Not owned: the notifier has to outlive the adapter, since describe() reads it afresh at each
    // call.
    Notifier &notifier_;
};

// The shared advertising service's banner; with no shared service nothing is asked of it.
class AdsShellBanner : public ShellBanner {
public:
    AdsShellBanner()
    {
        // The banner's changes are connected here alone, so the service has to exist before the
        // adapter is made for them to reach the shell. The methods below look it up again at each
        // call, and a null instance turns them into no-ops.
        if (AdsService *ads = AdsService::get_instance())
            connect(ads, &AdsService::banner_changed, this, &ShellBanner::banner_changed);
    }
    void init_sdk() override
    {
        if (AdsService *ads = AdsService::get_instance())
            ads->init_sdk();
    }
    void show_banner() override
    {
        if (AdsService *ads = AdsService::get_instance())
            ads->show_banner();
    }
    void hide_banner() override
    {
        if (AdsService *ads = AdsService::get_instance())
            ads->hide_banner();
    }
    bool is_banner_visible() const override
    {
        const AdsService *ads = AdsService::get_instance();
        return ads && ads->is_banner_visible();
    }
    double banner_reserve() const override
    {
        const AdsService *ads = AdsService::get_instance();
        // Without a service the banner counts as hidden with a reserve of 0, so the launcher keeps
        // no room for it.
        return ads ? ads->banner_reserve() : 0.0;
    }
};

// The adapters the shell talks through; they live as long as the shell does.
struct ShellAdapters {
    // session and push_status start empty because they need the app's services; make_shell() fills
    // them before it takes their pointers for the context.
    std::unique_ptr<SessionShellLink> session;
    std::unique_ptr<ShellChatEvents> chat_events = std::make_unique<ShellChatEvents>();
    std::unique_ptr<ShellPushStatus> push_status;
    std::unique_ptr<ShellBanner> banner = std::make_unique<AdsShellBanner>();
};

// A MainShell that owns the adapters its context points to with raw pointers. The base is
// constructed while the adapters are already alive, but as a member of the derived class adapters_
// is destroyed before the base destructor runs: code there must not reach the session, push
// status, banner or chat events through the context.
class MainShellScreen : public MainShell {
public:
    MainShellScreen(ShellContext context, std::unique_ptr<ShellAdapters> adapters)
        : MainShell(std::move(context)), adapters_(std::move(adapters))
    {
    }

private:
    std::unique_ptr<ShellAdapters> adapters_;
};

QWidget *make_shell(ScreenContext &screen)
{
    AppServices &services = screen.services;
    Navigator *navigator = &screen.navigator;
    MainWindow *window = &screen.window;

    auto adapters = std::make_unique<ShellAdapters>();
    adapters->session = std::make_unique<SessionShellLink>(services.session());
    adapters->push_status = std::make_unique<NotifierPushStatus>(services.notifier());
    // Raw pointers into the adapters may be taken before the final std::move: moving the
    // unique_ptr passes on ownership and leaves the ShellAdapters object at its address.
    ShellChatEvents *chat_events = adapters->chat_events.get();
    // The chat client's signals go through the relay object, so the shell listens to
    // ShellChatEvents alone and answers both with an unread recount.
    QObject::connect(&services.chat(), &ChatClient::message_received, chat_events, &ShellChatEvents::message_received);
    QObject::connect(&services.chat(), &ChatClient::read_received, chat_events, &ShellChatEvents::read_received);
    // Toasts hang on the window's layers, which outlive the shell.
    ToastSink *toasts = &screen.toasts;

    ShellContext context;
    context.session = adapters->session.get();
    context.toasts = toasts;
    // A section is created long after this function has returned, so the lambda builds a new
    // ScreenContext from what it captured instead of holding on to screen. services is itself a
    // reference, so capturing it by reference binds to the AppServices object, not to a local.
    context.create_screen = [&services, navigator, window, toasts](const QString &layout) -> QWidget * {
        ScreenContext inner{services, *navigator, *window, *toasts};
        return navigator->registry().create(layout, inner);
    };
    context.has_screen = [navigator](const QString &layout) { return navigator->has_screen(layout); };
    context.change_screen = [navigator](const QString &layout) { return navigator->change_screen(layout); };
    context.chat = &services.chat();
    context.api = &services.api();
    context.settings = &services.settings();
    context.lifecycle = &services.lifecycle();
    Notifier *notifier = &services.notifier();
    context.fetch_inbox = [notifier] { notifier->fetch_inbox(); };
    context.haptic_tap = [] { Haptics::tap(); };
    context.refresh_haptics = [] { Haptics::refresh(); };
    // Window pixels become layout units here: 1350 pixels at a scale of 1.5 give 900, the unit
    // LAUNCHER_TABLET_WIDTH is written in.
    context.visible_width = [window] { return window->width() / UIKit::scale_factor(); };
    context.clock = &services.clock();
    context.chat_events = chat_events;
    context.push_status = adapters->push_status.get();
    context.banner = adapters->banner.get();
    context.system = &services.system();
    context.slot_cache = [&services] { return services.slot_cache(); };
    context.reapply_immersive = [&services] { services.immersive().apply(); };
    // Called on demand: the search makes the store when it first draws results and keeps it from
    // then on.
    context.make_ticket_store = [&services] { return std::make_unique<TicketStore>(services.ticket_progress()); };
    return new MainShellScreen(std::move(context), std::move(adapters));
}

} // namespace

void MainShellScreens::register_screens(ScreenRegistry &registry)
{
    registry.add(Screens::MAIN, make_shell);
    // A section of a subsystem this build lacks shows its title until that subsystem lands.
    for (const QString &key : Config::TABS) {
        const QString layout = Config::scene_for_tab(key);
        // A layout counts as taken also when an earlier key of this loop added it, so two keys
        // that share a layout get one placeholder, with the first key's title.
        if (layout.isEmpty() || registry.contains(layout))
            continue;
        const QString title = TabKeys::title_of(key);
        // The title is captured by value because the factory runs after the loop's variables are
        // gone.
        registry.add(layout, [title](ScreenContext &) -> QWidget * { return new PlaceholderScreen(title); });
    }
}
