#include "app/main_window.h"

#include "services/app_services.h"
#include "services/config.h"
#include "settings/settings_store.h"
#include "ui/layer_host.h"

#include <QResizeEvent>

namespace {

KitPlatform::VibrationSwitch vibration_of(SettingsStore *settings)
{
    return {[settings] { return settings->vibration_enabled(); },
            [settings](bool on) { return settings->save_vibration(on); }};
}

} // namespace

MainWindow::MainWindow(AppServices &services, QWidget *parent)
    : QWidget(parent), services_(services),
      kit_platform_(services.system(), services.clock(), vibration_of(&services.settings())),
      layers_(new LayerHost(this))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Config::APP_NAME);
    resize(400, 800);
}

void MainWindow::set_screen(QWidget *screen)
{
    screen_ = screen;
    if (!screen)
        return;
    screen->setParent(this);
    screen->setGeometry(rect());
    // Screens lie below every layer.
    screen->lower();
    screen->show();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (screen_)
        screen_->setGeometry(rect());
    emit resized(event->size());
}
