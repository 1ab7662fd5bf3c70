/*
 * Turns the lock's stored facts into decisions by pure calculation: no clock is read and nothing
 * is kept between calls. The waiting functions all rest on delay_after, which fixes the full wait
 * for a failure count; remaining_ms and wait_at_start then work out how much of it is left.
 */
#include "lock/lock_rules.h"

#include <algorithm>

namespace LockRules {

bool lock_stands(bool pin_enabled, bool settings_unreadable)
{
    return pin_enabled || settings_unreadable;
}

bool requires_pin_unlock(bool pin_enabled, bool settings_unreadable, bool logged_in)
{
    return logged_in && lock_stands(pin_enabled, settings_unreadable);
}

qint64 delay_after(int failures)
{
    if (failures < FREE_ATTEMPTS)
        return 0;
    // Six doublings already pass the ceiling; a planted count of millions must not shift further.
    const int doublings = std::min(failures - FREE_ATTEMPTS, 16);
    // The fifth failure gives 30 s, the sixth 60 s, the ninth 480 s; the tenth would give 960 s
    // and is cut to 900 s.
    return std::min(FIRST_DELAY_MS << doublings, MAX_DELAY_MS);
}

qint64 wait_at_start(int failures, qint64 kept_left_ms, qint64 failed_at_ms, qint64 now_ms)
{
    if (kept_left_ms < 0)
        return remaining_ms(failures, failed_at_ms, now_ms);
    // A kept 0 is a wait already served, so it stays 0 and does not fall back to the wall clock.
    return std::clamp<qint64>(kept_left_ms, 0, delay_after(failures));
}

qint64 remaining_ms(int failures, qint64 failed_at_ms, qint64 now_ms)
{
    const qint64 delay = delay_after(failures);
    if (delay == 0)
        return 0;
    // Compared before subtracting: a planted time near the ends of the range must not overflow.
    if (failed_at_ms >= now_ms)
        return delay;
    if (failed_at_ms <= now_ms - delay)
        return 0;
    return delay - (now_ms - failed_at_ms);
}

QString countdown(qint64 ms)
{
    // 61,001 ms becomes 62 s and reads "1:02"; negative input reads "0:00".
    const qint64 seconds = (std::max<qint64>(ms, 0) + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString delay_text(qint64 ms)
{
    return QStringLiteral("Слишком много попыток.\nПовторите через %1").arg(countdown(ms));
}

QString first_digit(const QString &text)
{
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return QString(c);
    }
    return {};
}

} // namespace LockRules
