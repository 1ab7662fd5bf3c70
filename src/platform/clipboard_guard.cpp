/*
 * Clears a copied text after a delay, but only if the clipboard still holds exactly that text.
 */
#include "platform/clipboard_guard.h"

#include "platform/clock.h"
#include "platform/system_services.h"

namespace ClipboardGuard {

void copy_secret(Clock &clock, SystemServices &system, const QString &text, qint64 after_ms)
{
    system.set_clipboard_text(text);
    clear_later(clock, system, text, after_ms);
}

void clear_later(Clock &clock, SystemServices &system, const QString &copied, qint64 after_ms)
{
    ClockTimer *timer = clock.create_timer(&system);
    timer->set_single_shot(true);
    QObject::connect(timer, &ClockTimer::timeout, &system, [timer, &system, copied] {
        if (system.clipboard_text() == copied)
            system.set_clipboard_text(QString());
        // Each call makes its own timer, which must free itself; deferred because its own signal
        // is still being emitted.
        timer->deleteLater();
    });
    timer->start(after_ms);
}

} // namespace ClipboardGuard
