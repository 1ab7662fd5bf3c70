#pragma once

#include <QPointer>
#include <QWidget>

class AppServices;

// The one top-level window. The current full-screen screen fills it; the drawing layers
// (toasts, overlays) are stacked above it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppServices &services, QWidget *parent = nullptr);

    AppServices &services() const { return services_; }
    // Puts screen in the window under every layer; the navigator owns the switch.
    void set_screen(QWidget *screen);
    QWidget *screen() const { return screen_; }

signals:
    void resized(const QSize &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppServices &services_;
    QPointer<QWidget> screen_;
};
