#pragma once

#include <functional>
#include <memory>

class Clock;
class FocusKeeper;
class SystemServices;

// The platform pieces the kit reads (the system services, the clock under every animation and
// timer, the store of the user's vibration switch), installed for the lifetime of one object:
// the main window holds one built from the app's services, a test holds one with its fakes.
// The newest installation still alive is in force; with none the kit uses a system clock, a
// platform that reports nothing and a vibration switch kept in memory. While one is installed,
// the focus of a freed widget goes to its screen (FocusKeeper).
class KitPlatform final {
public:
    // The settings store's vibration switch: read gives the stored value (true when none is
    // stored), save stores one and returns what was stored. Empty: on, kept in memory only.
    struct VibrationSwitch {
        std::function<bool()> read;
        std::function<bool(bool)> save;
    };

    KitPlatform(SystemServices &system, Clock &clock, VibrationSwitch vibration = {});
    ~KitPlatform();
    KitPlatform(const KitPlatform &) = delete;
    KitPlatform &operator=(const KitPlatform &) = delete;

    static SystemServices &system();
    static Clock &clock();
    static const VibrationSwitch &vibration();

private:
    SystemServices &system_;
    Clock &clock_;
    VibrationSwitch vibration_;
    std::unique_ptr<FocusKeeper> focus_keeper_;
};
