#include "ui/kit_platform.h"

#include "platform/clock.h"
#include "platform/system_services.h"

#include <QPointer>

namespace {

// Answers like a desktop: no dark-mode query, no vibrator.
class SilentSystemServices final : public SystemServices {
public:
    QString platform_name() const override { return QStringLiteral("Linux"); }
    QString os_name() const override { return {}; }
};

QPointer<SystemServices> g_system;
QPointer<Clock> g_clock;

} // namespace

void KitPlatform::set(SystemServices *system, Clock *clock)
{
    g_system = system;
    g_clock = clock;
}

SystemServices &KitPlatform::system()
{
    static SilentSystemServices fallback;
    return g_system ? *g_system : fallback;
}

Clock &KitPlatform::clock()
{
    static SystemClock fallback;
    return g_clock ? *g_clock : fallback;
}
