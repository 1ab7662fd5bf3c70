#include "app/main_window.h"

#include "services/app_services.h"
#include "services/config.h"

MainWindow::MainWindow(AppServices &services, QWidget *parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Config::APP_NAME);
    resize(400, 800);
}
