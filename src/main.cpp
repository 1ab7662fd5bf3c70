#include "app/main_window.h"
#include "services/app_services.h"
#include "services/config.h"
#include "platform/system_services.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvel"));
    QApplication::setOrganizationName(QStringLiteral("zorvel"));
    QApplication::setApplicationDisplayName(Config::APP_NAME);

    AppServices services(AppServices::Options{});
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &services.system(),
                     [&services, was_active = true](Qt::ApplicationState state) mutable {
                         const bool active = state == Qt::ApplicationActive;
                         if (active && !was_active)
                             emit services.system().returned_to_foreground();
                         was_active = active;
                     });
    MainWindow window(services);
    window.show();
    return QApplication::exec();
}
