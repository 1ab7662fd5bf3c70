#include "ui/haptics.h"

#include "platform/clock.h"
#include "platform/system_services.h"
#include "ui/kit_platform.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace {

std::function<bool()> g_read;
std::function<bool(bool)> g_save;
std::optional<bool> g_cached;
int g_count = 0;

bool device_can_vibrate()
{
    return Haptics::is_available() && Haptics::platform_supports();
}

} // namespace

void Haptics::set_switch_store(std::function<bool()> read, std::function<bool(bool)> save)
{
    g_read = std::move(read);
    g_save = std::move(save);
    g_cached.reset();
}

bool Haptics::enabled()
{
    if (!g_cached.has_value())
        g_cached = g_read ? g_read() : true;
    return *g_cached;
}

bool Haptics::set_enabled(bool value)
{
    g_cached = value;
    return g_save ? g_save(value) : value;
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
