/*
 * Holds the rules of the settings section without any widgets. An operation writes through the
 * store or a callback, then emits changed(part) so that the view reads the stored value again, and
 * reports the result by a toast; some also emit a signal for the shell. Reads go back to the store
 * or the callbacks on each call, so no second copy of a preference can grow stale. The settings
 * and the clock are required, while the toasts, the callbacks, the cache and the adverts may be
 * absent and have a fallback.
 */
#include "settings/settings_tab_model.h"

#include "platform/clock.h"
#include "services/toast_sink.h"
#include "settings/cache_reset.h"
#include "settings/settings_ads.h"
#include "settings/settings_store.h"

#include <QJsonObject>

// pin_ is built from the moved context_, not from the parameter, so context_ must stay declared
// before pin_ in the class. The settings and the clock must outlive the model.
SettingsModel::SettingsModel(SettingsContext context, QObject *parent)
    : QObject(parent), context_(std::move(context)), pin_(*context_.settings, *context_.clock)
{
    Q_ASSERT(context_.settings && context_.clock);
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::_toast(const QString &text, bool error) const
{
    // Without a sink the messages are dropped and the operations still take effect.
    if (context_.toasts)
        context_.toasts->show(error ? ToastKind::Error : ToastKind::Info, text);
}

// --- Reads -----------------------------------------------------------------------------------

QString SettingsModel::role() const
{
    // An empty role stands for "unknown" when there is no callback.
    return context_.role ? context_.role() : QString();
}

double SettingsModel::scale() const
{
    return store().load_scale();
}

QString SettingsModel::theme() const
{
    return SettingsStore::theme_of(store().load_theme_mode());
}

QString SettingsModel::theme_caption() const
{
    // Takes both the chosen theme and the mode in force, as the two can differ.
    return SettingsRules::theme_caption(theme(), context_.theme_mode ? context_.theme_mode() : QString());
}

bool SettingsModel::vibration_enabled() const
{
    return store().vibration_enabled();
}

bool SettingsModel::vibration_available() const
{
    return context_.vibration_available && context_.vibration_available();
}

SettingsRules::QuietState SettingsModel::quiet_state() const
{
    return SettingsRules::quiet_state(store().quiet_hours_enabled(), store().quiet_from(), store().quiet_to(),
                                      store().quiet_hours_active());
}

QString SettingsModel::account_caption() const
{
    const bool logged_in = context_.logged_in && context_.logged_in();
    return SettingsRules::account_caption(logged_in, context_.user ? context_.user() : QJsonObject());
}

QString SettingsModel::version_line() const
{
    return SettingsRules::version_line(context_.version);
}

QString SettingsModel::server_line() const
{
    return SettingsRules::server_line(context_.api_base_url ? context_.api_base_url() : QString());
}

QList<SettingsRules::DetailLine> SettingsModel::server_lines() const
{
    // Missing callbacks read as empty addresses, a server that is not online and an empty health
    // report.
    return SettingsRules::server_lines(context_.api_base_url ? context_.api_base_url() : QString(),
                                       context_.ws_url ? context_.ws_url() : QString(),
                                       context_.health_online && context_.health_online(),
                                       context_.last_health ? context_.last_health() : QJsonObject());
}

QString SettingsModel::ads_status_text() const
{
    if (!context_.ads)
        return {};
    return SettingsRules::ads_status_text(context_.ads->describe());
}

bool SettingsModel::ads_check_enabled() const
{
    return SettingsRules::ads_check_allowed(ads_available(), role());
}

bool SettingsModel::ads_hint_visible() const
{
    // An unknown, empty role counts as not a student, so the hint is shown for it.
    return role() != QLatin1String("student");
}

// --- Preferences -----------------------------------------------------------------------------

double SettingsModel::apply_ui_scale(double value)
{
    // The store returns the value it kept, and that one is applied, not the raw argument. Without
    // a callback the stored value is also the result.
    const double stored = store().save_scale(value);
    const double applied = context_.apply_scale ? context_.apply_scale(stored) : stored;
    emit changed(Part::Scale);
    return applied;
}

void SettingsModel::choose_scale(int preset_index)
{
    const QList<QJsonObject> presets = SettingsStore::scale_presets();
    if (preset_index < 0 || preset_index >= presets.size())
        return;
    // The toast names the scale that was applied, which may differ from the preset's own value.
    const double applied = apply_ui_scale(presets[preset_index].value(QLatin1String("value")).toDouble());
    _toast(SettingsRules::scale_toast(applied));
}

void SettingsModel::choose_theme(const QString &value)
{
    // The value is normalised before saving, and the mode the store returns is used from here on.
    const QString mode = store().save_theme_mode(SettingsStore::theme_of(value));
    // Switched before changed() goes out, because the theme caption asks for the mode in force.
    if (context_.set_theme_mode)
        context_.set_theme_mode(mode);
    emit changed(Part::Theme);
    _toast(SettingsRules::theme_toast(mode));
    // Comes last, as the shell rebuilds the section in answer to a theme change and nothing here
    // should still be pending.
    emit appearance_changed(mode);
}

void SettingsModel::set_vibration(bool on)
{
    // With a callback the store is not written here. vibration_enabled() reads the store, so the
    // switch keeps the new position only if the callback saved it.
    if (context_.set_vibration)
        context_.set_vibration(on);
    else
        store().save_vibration(on);
    emit changed(Part::Vibration);
    // A sample tap when switching on, made after the setting has taken effect; switching off gives
    // none.
    if (on && context_.haptic_tap)
        context_.haptic_tap();
    _toast(SettingsRules::vibration_toast(on));
}

void SettingsModel::set_notification(const QString &key, bool on)
{
    // No changed() follows: the pressed switch already shows the choice and nothing else in the
    // section depends on it.
    store().set_notification_enabled(key, on);
    _toast(SettingsRules::notification_toast(key, on));
}

void SettingsModel::set_quiet_enabled(bool on)
{
    store().set_quiet_hours_enabled(on);
    emit changed(Part::Notifications);
    _toast(SettingsRules::quiet_toast(on));
}

void SettingsModel::set_quiet_hours(const QString &from, const QString &to)
{
    store().save_quiet_hours(from, to);
    emit changed(Part::Notifications);
}

void SettingsModel::set_maintenance(bool on)
{
    // The toast and both signals follow what the store kept, not what was asked. If on is true but
    // the store returns false, the view goes back to off and the shell hears false.
    const bool stored = store().set_maintenance_enabled(on);
    emit changed(Part::Maintenance);
    _toast(SettingsRules::maintenance_toast(stored));
    emit maintenance_changed(stored);
}

void SettingsModel::replay_onboarding()
{
    // Reset before the signal, so a receiver that consults the store finds the tour not yet done.
    store().reset_onboarding();
    emit onboarding_requested();
}

void SettingsModel::request_help()
{
    emit help_requested();
}

// --- PIN -------------------------------------------------------------------------------------

PinSettings::Result SettingsModel::apply_pin(const QString &current, const QString &pin, const QString &repeat_pin)
{
    const PinSettings::Result result = pin_.apply_pin(current, pin, repeat_pin);
    // A call that succeeds but changes nothing is returned without signals or a toast. A failure
    // is silent here as well; the caller shows it from the result.
    if (result.ok && result.changed)
        _pin_succeeded(result);
    return result;
}

PinSettings::Result SettingsModel::apply_pin_disable(const QString &current)
{
    const PinSettings::Result result = pin_.apply_pin_disable(current);
    if (result.ok && result.changed)
        _pin_succeeded(result);
    return result;
}

void SettingsModel::_pin_succeeded(const PinSettings::Result &result)
{
    // The view reads the new state and empties its fields first; the shell and the toast follow.
    emit changed(Part::Pin);
    emit pin_changed(result.enabled);
    _toast(result.message);
}

// --- Cache reset -----------------------------------------------------------------------------

int SettingsModel::unsent_changes() const
{
    // Without a cache there is nothing to lose, so the confirmation is given 0.
    return context_.cache ? context_.cache->unsent_changes() : 0;
}

QStringList SettingsModel::reset_cache()
{
    // Returns what was removed, and the toast gives its count. Without a cache the list is empty
    // and the toast reports 0.
    const QStringList removed = context_.cache ? context_.cache->reset() : QStringList();
    _toast(SettingsRules::reset_toast(int(removed.size())));
    return removed;
}

// --- Adverts ---------------------------------------------------------------------------------

void SettingsModel::check_ads()
{
    SettingsAds *ads = context_.ads;
    // Both a missing advert service and one that cannot show an advert on request end here with
    // the same error.
    if (!ads || !ads->offers_show_now()) {
        _toast(SettingsRules::ADS_MISSING, true);
        return;
    }
    // Subscribes once, on the first check that succeeds in it; the flag keeps later checks from
    // connecting twice and doubling each toast. A failed attempt is tried again at the next check.
    // It is done before the request so that the answer to this very request is heard.
    if (!ads_subscribed_ && ads->subscribe()) {
        ads_subscribed_ = true;
        connect(ads, &SettingsAds::ad_unavailable, this, &SettingsModel::_on_ad_unavailable);
        connect(ads, &SettingsAds::interstitial_closed, this, [this] { emit changed(Part::Ads); });
    }
    const QJsonObject status = ads->describe().toObject();
    // Only an explicit false stops the check. {"available": false} ends with the error toast,
    // while an empty object, or a status that is no object at all, falls back to true and the
    // advert is requested.
    if (!status.value(QLatin1String("available")).toBool(true)) {
        _toast(SettingsRules::ADS_DEVICE_UNAVAILABLE, true);
        emit changed(Part::Ads);
        return;
    }
    // This is only a request: a refusal arrives later through ad_unavailable, and closing the
    // advert refreshes the card again.
    ads->show_interstitial_now();
    _toast(SettingsRules::ADS_REQUESTED);
    emit changed(Part::Ads);
}

void SettingsModel::_on_ad_unavailable(const QString &reason)
{
    // The reason goes into the toast, and the card is then refreshed from a new describe().
    _toast(SettingsRules::ads_unavailable_toast(reason), true);
    emit changed(Part::Ads);
}
