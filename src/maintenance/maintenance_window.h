#pragma once

#include <QString>
#include <QtGlobal>

class Clock;

// The nightly maintenance window: every day from 23:00:00 to 00:59:59 Moscow time, where
// Moscow time is UTC plus a fixed three hours (no daylight saving). The rule is fixed in the
// app; nothing of it comes from the server. The device's own time zone never enters it: only
// the clock's UTC instant does.
class MaintenanceWindow {
public:
    MaintenanceWindow() = delete;

    static constexpr int MOSCOW_OFFSET_SECONDS = 10800;
    static constexpr int DAY_SECONDS = 86400;
    // First second inside the window, and first second after it.
    static constexpr int WINDOW_START_SECONDS = 82800;
    static constexpr int WINDOW_END_SECONDS = 3600;
    // From the opening at 23:00 to the end at 01:00.
    static constexpr int WINDOW_LENGTH_SECONDS = DAY_SECONDS - WINDOW_START_SECONDS + WINDOW_END_SECONDS;

    // A unix time in seconds (fractions dropped) to the second of the Moscow day, 0..86399.
    // Times that are not finite count as the epoch.
    static int moscow_seconds(double unix_seconds);
    static int moscow_minutes(double unix_seconds) { return moscow_seconds(unix_seconds) / 60; }
    // The unix time the clock reads now, with its milliseconds.
    static double now_unix(const Clock &clock);

    // Whether a second of the day (taken modulo a day) lies in the window.
    static bool is_window_seconds(int seconds_of_day);
    static bool is_window_open(double unix_seconds);
    static bool is_window_open(const Clock &clock) { return is_window_open(now_unix(clock)); }

    // Seconds left until 01:00; 0 outside the window. The second is clamped to the day, not
    // wrapped, so a value past the day's end counts as its last second.
    static int seconds_until_end(int seconds_of_day);

    // The window now open, or the next one to open when none is: its first second and the first
    // second after it, as unix times.
    struct Bounds {
        qint64 start_unix = 0;
        qint64 end_unix = 0;
    };
    static Bounds current_or_next(double unix_seconds);
    // When the service next opens to users: the end of the window now open, or the given time
    // itself outside the window.
    static qint64 next_opening_unix(double unix_seconds);

    // Minutes and seconds, two digits each at least, minutes never carried into hours
    // (7200 gives "120:00"); negative values give "00:00".
    static QString format_countdown(int total_seconds);
    // "hh:mm:ss" of a second of the day, clamped to the day.
    static QString clock_text(int seconds_of_day);

    // The unix time of hour:minute on the clock's current Moscow date (even when already past).
    static double unix_for_moscow(const Clock &clock, int hour, int minute = 0);
};
