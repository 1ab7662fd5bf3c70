#include "settings/pin_settings.h"

#include "lock/lock_rules.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

bool PinSettings::pin_enabled() const
{
    return store_.pin_enabled();
}

qint64 PinSettings::_wall_ms() const
{
    return clock_.utc_now().toMSecsSinceEpoch();
}

qint64 PinSettings::wait_left_ms() const
{
    return LockRules::remaining_ms(store_.pin_failures(), store_.pin_failed_at_ms(), _wall_ms());
}

QString PinSettings::wait_text(qint64 ms)
{
    return QStringLiteral("Слишком много попыток. Повторите через %1").arg(LockRules::countdown(ms));
}

std::optional<PinSettings::Result> PinSettings::_check_current(const QString &current)
{
    // During the wait the guess is not even derived: it neither counts nor could pass.
    if (const qint64 left = wait_left_ms(); left > 0)
        return Result::failure(wait_text(left), Field::Current);
    if (!store_.verify_pin(current)) {
        store_.record_pin_failure(_wall_ms());
        return Result::failure(ERROR_WRONG, Field::Current);
    }
    store_.reset_pin_failures();
    return std::nullopt;
}

PinSettings::Result PinSettings::apply_pin(const QString &current, const QString &pin, const QString &repeat_pin)
{
    if (store_.pin_enabled()) {
        if (auto refused = _check_current(current))
            return *refused;
    }
    if (!SettingsStore::is_valid_pin(pin))
        return Result::failure(ERROR_INVALID, Field::New);
    if (pin.trimmed() != repeat_pin.trimmed())
        return Result::failure(ERROR_MISMATCH, Field::Repeat);
    if (!store_.set_pin(pin))
        return Result::failure(ERROR_NOT_SAVED, Field::New);
    return Result::success(true, SAVED);
}

PinSettings::Result PinSettings::apply_pin_disable(const QString &current)
{
    if (!store_.pin_enabled())
        return {};
    if (auto refused = _check_current(current))
        return *refused;
    store_.disable_pin();
    return Result::success(false, DISABLED);
}
