#pragma once

#include <QObject>

class Clock;
class ClockTimer;
class SystemServices;

// Keeps the Android window in immersive full screen: the system bars come back after a
// dialog, a notification shade or a return from the background, so the mode is applied again
// every RECHECK_INTERVAL seconds and on every return to the foreground. The timer runs on
// every platform; off Android its work is empty.
class AndroidImmersive : public QObject {
    Q_OBJECT
public:
    static constexpr double RECHECK_INTERVAL = 2.0;

    AndroidImmersive(SystemServices &system, Clock &clock, QObject *parent = nullptr);

    // Applies once and starts the repeating timer.
    void start();
    // On Android, switches a window that is not in exclusive full screen to it.
    void apply();
    // Back to ordinary full screen, on every platform.
    void restore();
    bool is_immersive() const;
    ClockTimer *timer() const { return timer_; }

private:
    SystemServices &system_;
    ClockTimer *timer_;
};
