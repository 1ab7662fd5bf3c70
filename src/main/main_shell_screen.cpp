// The shell as a screen of the app: its entry in the screen registry, wired to the app-wide
// services, and the placeholder sections of the subsystems this build does not have yet.
#include "main/main_shell_screen.h"

#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "main/main_shell.h"
#include "main/session_shell_link.h"
#include "main/tab_keys.h"
#include "services/app_services.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "services/notifier.h"
#include "ui/haptics.h"
#include "ui/ui_kit.h"

#include <memory>

namespace {

// The shell together with the adapter it talks through; it lives as long as the shell does.
class MainShellScreen : public MainShell {
public:
    MainShellScreen(ShellContext context, std::unique_ptr<SessionShellLink> session)
        : MainShell(std::move(context)), session_(std::move(session))
    {
    }

private:
    std::unique_ptr<SessionShellLink> session_;
};

QWidget *make_shell(ScreenContext &screen)
{
    AppServices &services = screen.services;
    Navigator *navigator = &screen.navigator;
    MainWindow *window = &screen.window;

    auto session = std::make_unique<SessionShellLink>(services.session());
    // Toasts hang on the window's layers, which outlive the shell.
    ToastSink *toasts = &screen.toasts;

    ShellContext context;
    context.session = session.get();
    context.toasts = toasts;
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
    context.visible_width = [window] { return window->width() / UIKit::scale_factor(); };
    return new MainShellScreen(std::move(context), std::move(session));
}

} // namespace

void MainShellScreens::register_screens(ScreenRegistry &registry)
{
    registry.add(Screens::MAIN, make_shell);
    // A section of a subsystem this build lacks shows its title until that subsystem lands.
    for (const QString &key : Config::TABS) {
        const QString layout = Config::scene_for_tab(key);
        if (layout.isEmpty() || registry.contains(layout))
            continue;
        const QString title = TabKeys::title_of(key);
        registry.add(layout, [title](ScreenContext &) -> QWidget * { return new PlaceholderScreen(title); });
    }
}
