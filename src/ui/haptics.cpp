#include "ui/haptics.h"

#include "platform/clock.h"
#include "platform/system_services.h"
#include "ui/kit_platform.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace {

// The switch as last read or set, until the store in force changes or a refresh.
std::optional<bool> g_cached;
// Pulses given since the last reset; the device has one vibrator, so the process has one count.
int g_count = 0;

bool device_can_vibrate()
{
    return Haptics::is_available() && Haptics::platform_supports();
}

} // namespace

bool Haptics::enabled()
{
    if (!g_cached.has_value()) {
        const auto &read = KitPlatform::vibration().read;
        g_cached = read ? read() : true;
    }
    return *g_cached;
}

bool Haptics::set_enabled(bool value)
{
    g_cached = value;
    const auto &save = KitPlatform::vibration().save;
    return save ? save(value) : value;
}

void Haptics::refresh()
{
    g_cached.reset();
}

bool Haptics::is_available()
{
    return KitPlatform::system().can_vibrate();
}

bool Haptics::platform_supports()
{
    return KitPlatform::system().is_mobile();
}

int Haptics::tap_count()
{
    return g_count;
}

void Haptics::reset_count()
{
    g_count = 0;
}

bool Haptics::pulse(int ms)
{
    if (!enabled())
        return false;
    ++g_count;
    if (device_can_vibrate())
        KitPlatform::system().vibrate(std::max(1, ms));
    return true;
}

void Haptics::tap()
{
    pulse(TAP_MS);
}

void Haptics::success()
{
    pulse(SUCCESS_MS);
}

void Haptics::error()
{
    if (!pulse(ERROR_MS))
        return;
    // Without an application (shutting down) there is no main loop to run the second pulse.
    if (!device_can_vibrate() || !QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    ClockTimer *timer = KitPlatform::clock().create_timer(QCoreApplication::instance());
    timer->set_single_shot(true);
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer] {
        timer->deleteLater();
        if (enabled() && device_can_vibrate())
            KitPlatform::system().vibrate(ERROR_SECOND_MS);
    });
    timer->start(ERROR_GAP_MS);
}
