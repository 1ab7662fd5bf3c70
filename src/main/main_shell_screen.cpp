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

// The shell together with the adapters it talks through; they live as long as it does.
class MainShellScreen : public MainShell {
public:
    MainShellScreen(ShellContext context, std::unique_ptr<SessionShellLink> session,
                    std::unique_ptr<KitShellToasts> toasts)
        : MainShell(std::move(context)), session_(std::move(session)), toasts_(std::move(toasts))
    {
    }

private:
    std::unique_ptr<SessionShellLink> session_;
    std::unique_ptr<KitShellToasts> toasts_;
};

QWidget *make_shell(ScreenContext &screen)
{
    AppServices &services = screen.services;
    Navigator *navigator = &screen.navigator;
    MainWindow *window = &screen.window;

    auto session = std::make_unique<SessionShellLink>(services.session());
    // Toasts hang on the window's layers, which outlive the shell.
    auto toasts = std::make_unique<KitShellToasts>(window);

    ShellContext context;
    context.session = session.get();
    context.toasts = toasts.get();
    context.create_screen = [&services, navigator, window](const QString &layout) -> QWidget * {
        ScreenContext inner{services, *navigator, *window};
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
    return new MainShellScreen(std::move(context), std::move(session), std::move(toasts));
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
