#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "auth/login.h"
#include "main/main_shell_screen.h"
#include "services/app_services.h"
#include "services/config.h"
#include "platform/system_services.h"
#include "ui/kit_platform.h"

#include <QApplication>
#include <QCoroTask>

#include <memory>

namespace {

struct App {
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Navigator> navigator;
};

ScreenRegistry app_screens()
{
    ScreenRegistry registry;
    LoginScreen::register_screen(registry);
    MainShellScreens::register_screens(registry);
    return registry;
}

// The services start in order (the stored sign-in is read from the credential store, which
// may take a moment) before the first window appears.
QCoro::Task<> start(App *app)
{
    app->services = co_await AppServices::create(AppServices::Options{});
    KitPlatform::set(&app->services->system(), &app->services->clock());
    app->window = std::make_unique<MainWindow>(*app->services);
    app->navigator = std::make_unique<Navigator>(*app->services, *app->window, app_screens());
    app->navigator->change_screen(Screens::LOGIN);
    app->window->show();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication qt_app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvel"));
    QApplication::setOrganizationName(QStringLiteral("zorvel"));
    QApplication::setApplicationDisplayName(Config::APP_NAME);

    App app;
    start(&app);
    const int code = QApplication::exec();
    app.navigator.reset();
    app.window.reset();
    app.services.reset();
    return code;
}
