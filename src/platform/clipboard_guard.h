#pragma once

#include <QString>

class Clock;
class SystemServices;

// Secrets copied for a paste (a password, a one-time code, a second factor's secret or
// recovery codes) leave the clipboard after a while, unless something else was copied since.
namespace ClipboardGuard {

inline constexpr qint64 CLEAR_AFTER_MS = 60000;

// Puts the text on the clipboard and takes it off again after `after_ms`. The timer hangs on
// the system services, so closing the screen that copied does not cancel it.
void copy_secret(Clock &clock, SystemServices &system, const QString &text, qint64 after_ms = CLEAR_AFTER_MS);
void clear_later(Clock &clock, SystemServices &system, const QString &copied, qint64 after_ms = CLEAR_AFTER_MS);

} // namespace ClipboardGuard
