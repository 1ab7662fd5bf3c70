#include "maintenance/maintenance_window.h"

#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole seconds of a unix time, fractions dropped towards the past so that the second before
// the epoch is -1. Values out of range or not finite cannot name a day: they count as 0.
qint64 whole_seconds(double unix_seconds)
{
    // About 292 billion years either way: far beyond any clock, and safe to add offsets to.
    constexpr double limit = 9.0e15;
    if (!std::isfinite(unix_seconds) || std::abs(unix_seconds) > limit)
        return 0;
    return qint64(std::floor(unix_seconds));
}

qint64 floor_mod(qint64 value, qint64 modulus)
{
    const qint64 r = value % modulus;
    return r < 0 ? r + modulus : r;
}

} // namespace

int MaintenanceWindow::moscow_seconds(double unix_seconds)
{
    return int(floor_mod(whole_seconds(unix_seconds) + MOSCOW_OFFSET_SECONDS, DAY_SECONDS));
}

double MaintenanceWindow::now_unix(const Clock &clock)
{
    return double(clock.utc_now().toMSecsSinceEpoch()) / 1000.0;
}

bool MaintenanceWindow::is_window_seconds(int seconds_of_day)
{
    const qint64 s = floor_mod(seconds_of_day, DAY_SECONDS);
    return s >= WINDOW_START_SECONDS || s < WINDOW_END_SECONDS;
}

bool MaintenanceWindow::is_window_open(double unix_seconds)
{
    return is_window_seconds(moscow_seconds(unix_seconds));
}

int MaintenanceWindow::seconds_until_end(int seconds_of_day)
{
    const int s = std::clamp(seconds_of_day, 0, DAY_SECONDS - 1);
    if (s >= WINDOW_START_SECONDS)
        return DAY_SECONDS + WINDOW_END_SECONDS - s;
    if (s < WINDOW_END_SECONDS)
        return WINDOW_END_SECONDS - s;
    return 0;
}

MaintenanceWindow::Bounds MaintenanceWindow::current_or_next(double unix_seconds)
{
    const qint64 now = whole_seconds(unix_seconds);
    const qint64 s = moscow_seconds(double(now));
    const qint64 day_start = now - s;
    qint64 start = day_start + WINDOW_START_SECONDS;
    // Before 01:00 the open window began on the previous Moscow day.
    if (s < WINDOW_END_SECONDS)
        start -= DAY_SECONDS;
    return {start, start + WINDOW_LENGTH_SECONDS};
}

qint64 MaintenanceWindow::next_opening_unix(double unix_seconds)
{
    if (!is_window_open(unix_seconds))
        return whole_seconds(unix_seconds);
    return current_or_next(unix_seconds).end_unix;
}

QString MaintenanceWindow::format_countdown(int total_seconds)
{
    const int total = std::max(total_seconds, 0);
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString MaintenanceWindow::clock_text(int seconds_of_day)
{
    const int s = std::clamp(seconds_of_day, 0, DAY_SECONDS - 1);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

double MaintenanceWindow::unix_for_moscow(const Clock &clock, int hour, int minute)
{
    const qint64 now = clock.unix_seconds();
    const qint64 day_start = now - moscow_seconds(double(now));
    return double(day_start + std::clamp(hour, 0, 23) * 3600 + std::clamp(minute, 0, 59) * 60);
}
