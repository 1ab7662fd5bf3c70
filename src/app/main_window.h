#pragma once

#include "ui/kit_platform.h"
#include "ui/window_toasts.h"

#include <QPointer>
#include <QWidget>

class AppServices;
class LayerHost;
class SafeAreaFrame;

// The one top-level window. The current full-screen screen fills the window's safe area, inside
// the kit's safe-area frame; the drawing layers (toasts, overlays) are stacked above it. For as
// long as it lives, the kit reads the app's platform, clock and vibration switch.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppServices &services, QWidget *parent = nullptr);

    AppServices &services() const { return services_; }
    // Puts screen in the window under every layer; the navigator owns the switch.
    void set_screen(QWidget *screen);
    QWidget *screen() const { return screen_; }
    // The drawing layers above the screen (toasts, overlays), in their order.
    LayerHost &layers() const { return *layers_; }
    // Toasts on those layers, for the services and every screen.
    ToastSink &toasts() { return toasts_; }

signals:
    void resized(const QSize &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppServices &services_;
    // Before the layers, so that it is in force when the first kit widget is built.
    KitPlatform kit_platform_;
    QPointer<QWidget> screen_;
    // Before the layers, so that it lies below them.
    SafeAreaFrame *frame_;
    LayerHost *layers_;
    WindowToasts toasts_{this};
};
