#include "ui/kit_platform.h"

#include "platform/clock.h"
#include "platform/system_services.h"
#include "ui/focus_keeper.h"
#include "ui/haptics.h"

#include <QList>

namespace {

// Answers like a desktop: no dark-mode query, no vibrator.
class SilentSystemServices final : public SystemServices {
public:
    QString platform_name() const override { return QStringLiteral("Linux"); }
    QString os_name() const override { return {}; }
};

// The living installations, oldest first. Widgets are built on the GUI thread only, so one list
// serves the process; it holds no piece of its own.
QList<const KitPlatform *> &installed()
{
    static QList<const KitPlatform *> list;
    return list;
}

} // namespace

KitPlatform::KitPlatform(SystemServices &system, Clock &clock, VibrationSwitch vibration)
    : system_(system), clock_(clock), vibration_(std::move(vibration))
{
    installed().append(this);
    focus_keeper_ = std::make_unique<FocusKeeper>();
    // The cached switch belonged to the store in force until now.
    Haptics::refresh();
}

KitPlatform::~KitPlatform()
{
    installed().removeOne(this);
    Haptics::refresh();
}

SystemServices &KitPlatform::system()
{
    static SilentSystemServices fallback;
    return installed().isEmpty() ? fallback : installed().constLast()->system_;
}

Clock &KitPlatform::clock()
{
    static SystemClock fallback;
    return installed().isEmpty() ? fallback : installed().constLast()->clock_;
}

const KitPlatform::VibrationSwitch &KitPlatform::vibration()
{
    static const VibrationSwitch in_memory;
    return installed().isEmpty() ? in_memory : installed().constLast()->vibration_;
}
