/*
 * Builds the top-level window and gives its safe-area frame the window's whole rectangle on
 * construction, on each screen change and on each resize. The frame is resized before resized() is
 * emitted, so listeners meet the new geometry.
 */
#include "app/main_window.h"

#include "services/app_services.h"
#include "services/config.h"
#include "settings/settings_store.h"
#include "ui/layer_host.h"
#include "ui/safe_area.h"

#include <QResizeEvent>

namespace {

KitPlatform::VibrationSwitch vibration_of(SettingsStore *settings)
{
    // Both lambdas hold the bare settings pointer, so the settings have to outlive the KitPlatform
    // that receives them.
    return {[settings] { return settings->vibration_enabled(); },
            [settings](bool on) { return settings->save_vibration(on); }};
}

} // namespace

MainWindow::MainWindow(AppServices &services, QWidget *parent)
    : QWidget(parent),
      services_(services),
      kit_platform_(services.system(), services.clock(), vibration_of(&services.settings())),
      frame_(new SafeAreaFrame(this)),
      layers_(new LayerHost(this))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Config::APP_NAME);
    resize(400, 800);
    frame_->setGeometry(rect());
}

void MainWindow::set_screen(QWidget *screen)
{
    screen_ = screen;
    frame_->setGeometry(rect());
    frame_->set_content(screen);
    // The background follows a theme that the new screen may have switched.
    frame_->update();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    frame_->setGeometry(rect());
    emit resized(event->size());
}
