#pragma once

#include <QObject>

// The app's one view of its own lifecycle: the operating system moves it between the
// foreground and the background, and every service that must refresh itself on return
// listens to resumed() here instead of watching the application object on its own.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    // Follows the running GUI application's state, when there is one (a console process,
    // such as a test, feeds notify_state itself).
    void watch_application();

    Qt::ApplicationState state() const { return state_; }
    // A state change as the platform reports it.
    void notify_state(Qt::ApplicationState state);

signals:
    void state_changed(Qt::ApplicationState state);
    // Active again after the app was hidden or suspended. Losing and regaining focus
    // (inactive, then active) is not a return from the background and does not count.
    void resumed();
    // Hidden or suspended: the app went to the background.
    void backgrounded();

private:
    Qt::ApplicationState state_ = Qt::ApplicationActive;
    bool in_background_ = false;
};
