#pragma once

// Vibration feedback: a tap when a kit button goes down, a pulse with a success message and a
// double pulse with an error. One user switch (the settings store's vibration setting, which
// reaches the kit through KitPlatform) turns all of it on or off; it is cached so that a press
// never reads the settings file.
class Haptics {
public:
    Haptics() = delete;

    static constexpr int TAP_MS = 12;
    static constexpr int SUCCESS_MS = 28;
    static constexpr int ERROR_MS = 55;
    static constexpr int ERROR_SECOND_MS = 40;
    static constexpr int ERROR_GAP_MS = 90;

    static void tap();
    static void success();
    static void error();
    static bool enabled();
    static bool set_enabled(bool value);
    static void refresh();
    static bool is_available();
    static bool platform_supports();
    static int tap_count();
    static void reset_count();

private:
    static bool pulse(int ms);
};
