#include "app_screens.h"
#include "app/boot.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "ads/ads_service.h"
#include "services/app_services.h"
#include "services/config.h"
#include "main/shot_runner.h"
#include "services/notifier.h"
#include "ui/kit_file_picker.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace {

struct App {
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Navigator> navigator;
};

// The window appears with the splash in it first; then the services start in order (the
// stored sign-in is read from the credential store, which may take seconds), and the splash
// routes once they are ready.
QCoro::Task<> start(App *app)
{
    app->services = AppServices::make(AppServices::Options{});
    AppServices &services = *app->services;
    services.system().set_file_picker(KitFilePicker::make());
    // The window hands the kit the services' platform, clock and vibration switch, which exist
    // before the sign-in is read.
    app->window = std::make_unique<MainWindow>(services);
    app->navigator = std::make_unique<Navigator>(services, *app->window, app_screens());
    ScreenContext context{services, *app->navigator, *app->window, app->window->toasts()};
    app->navigator->show_screen(new Boot(context));
    app->window->show();

    QPointer<QWidget> window = app->window.get();
    co_await services.start();
    if (!window)
        co_return;
    services.ads().set_view_width_source([window] { return window ? double(window->width()) : 0.0; });
    services.notifier().set_toasts(&app->window->toasts());
    Navigator *navigator = app->navigator.get();
    services.shot_runner().set_screen_source([navigator] { return navigator->current_screen(); });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication qt_app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvel"));
    QApplication::setOrganizationName(QStringLiteral("zorvel"));
    QApplication::setApplicationDisplayName(Config::APP_NAME);
    QApplication::setApplicationVersion(QStringLiteral(ZORVEL_APP_VERSION));

    App app;
    start(&app);
    const int code = QApplication::exec();
    if (app.services && app.services->ready())
        app.services->notifier().set_toasts(nullptr);
    app.navigator.reset();
    app.window.reset();
    app.services.reset();
    return code;
}
