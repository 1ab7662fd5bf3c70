#pragma once

class Session;
class SettingsStore;

// Where the start-up and the lock read whether the lock stands. Every such decision goes
// through here, so that a new way for the settings file to be unusable is taught once.
namespace LockGate {

// The settings file is there but cannot be read: the PIN switch in it cannot be known.
bool settings_unreadable(const SettingsStore &settings);
bool lock_stands(const SettingsStore &settings);
bool requires_pin_unlock(const SettingsStore &settings, const Session &session);

} // namespace LockGate
