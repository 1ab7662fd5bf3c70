#include "lock/lock_gate.h"

#include "lock/lock_rules.h"
#include "services/session.h"
#include "settings/settings_store.h"

namespace LockGate {

bool settings_unreadable(const SettingsStore &settings)
{
    // A missing file is a first run with no PIN; one that exists and will not open (or is
    // larger than the settings store reads) is not.
    return settings.file_unreadable();
}

bool lock_stands(const SettingsStore &settings)
{
    return LockRules::lock_stands(settings.pin_enabled(), settings_unreadable(settings));
}

bool requires_pin_unlock(const SettingsStore &settings, const Session &session)
{
    return LockRules::requires_pin_unlock(settings.pin_enabled(), settings_unreadable(settings),
                                          session.is_logged_in());
}

} // namespace LockGate
