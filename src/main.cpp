#include "app/main_window.h"
#include "services/app_services.h"
#include "services/config.h"
#include "ui/kit_platform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvel"));
    QApplication::setOrganizationName(QStringLiteral("zorvel"));
    QApplication::setApplicationDisplayName(Config::APP_NAME);

    AppServices services(AppServices::Options{});
    KitPlatform::set(&services.system(), &services.clock());
    MainWindow window(services);
    window.show();
    return QApplication::exec();
}
