/*
 * Sets the window mode only where it differs from the wanted one, once at start and again on each
 * timer tick, so a mode lost between two ticks comes back at the next.
 */
#include "main/android_immersive.h"

#include "platform/clock.h"
#include "platform/system_services.h"

AndroidImmersive::AndroidImmersive(SystemServices &system, Clock &clock, QObject *parent)
    : QObject(parent), system_(system), timer_(clock.create_timer(this))
{
    timer_->setObjectName(QStringLiteral("ImmersiveRecheck"));
    connect(timer_, &ClockTimer::timeout, this, &AndroidImmersive::apply);
}

void AndroidImmersive::start()
{
    apply();
    // The constant is in seconds, so 2.0 becomes 2000 here.
    timer_->start(qint64(RECHECK_INTERVAL * 1000));
}

void AndroidImmersive::apply()
{
    if (!system_.is_android() || !system_.has_window())
        return;
    if (system_.window_mode() != SystemServices::WindowMode::ExclusiveFullScreen)
        system_.set_window_mode(SystemServices::WindowMode::ExclusiveFullScreen);
}

void AndroidImmersive::restore()
{
    if (system_.has_window())
        system_.set_window_mode(SystemServices::WindowMode::FullScreen);
}

bool AndroidImmersive::is_immersive() const
{
    return system_.has_window() && system_.window_mode() == SystemServices::WindowMode::ExclusiveFullScreen;
}
