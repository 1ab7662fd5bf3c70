/*
 * Reads the ad unit settings and fills the gaps with units fixed at build time. The read goes from
 * the INI file through trimmed text to the fallbacks, and notes along the way which lines of its
 * section could not be parsed. The logging category defined here also serves the state file's
 * warnings.
 */
#include "ads/ads_units.h"

#include "platform/data_folder.h"
#include "platform/ini_store.h"

Q_LOGGING_CATEGORY(lcAds, "zorvel.ads")

// The built-in units belong to the operator's advertising account and come from the build.
#ifndef ZORVEL_ADS_INTERSTITIAL_UNIT
#define ZORVEL_ADS_INTERSTITIAL_UNIT "demo-interstitial-unit"
#endif
#ifndef ZORVEL_ADS_REWARDED_UNIT
#define ZORVEL_ADS_REWARDED_UNIT "demo-rewarded-unit"
#endif
#ifndef ZORVEL_ADS_BANNER_UNIT
#define ZORVEL_ADS_BANNER_UNIT "demo-banner-unit"
#endif

namespace {

constexpr char CONFIG_SECTION[] = "yandex";
const IniField<QString> CFG_ANALYTICS_KEY{CONFIG_SECTION, "metrica_api_key", QString()};
const IniField<QString> CFG_INTERSTITIAL{CONFIG_SECTION, "fullscreen_id", QString()};
const IniField<QString> CFG_REWARDED{CONFIG_SECTION, "rewarded_id", QString()};
const IniField<QString> CFG_BANNER{CONFIG_SECTION, "banner_id", QString()};
// Without a debug key in the file, the build type decides.
const IniField<bool> CFG_DEBUG{CONFIG_SECTION, "debug", AdsUnits::debug_build()};

QString trimmed_text(const IniFile &file, const IniField<QString> &field)
{
    return field.read(file).trimmed();
}

QString or_default(const QString &value, const char *fallback)
{
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

} // namespace

bool AdsUnits::debug_build()
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

AdsUnits AdsUnits::read(const DataFolder &data)
{
    QList<IniFile::Unreadable> unreadable;
    const IniFile file = IniStore::load(data.file_path(CONFIG_FILE), &unreadable).value_or(IniFile());
    AdsUnits units;
    for (const IniFile::Unreadable &line : unreadable) {
        // Dropped lines of other sections do not affect the units and are not reported.
        if (line.section == QLatin1String(CONFIG_SECTION))
            units.unreadable_keys.append(line.key);
    }
    units.analytics_key = trimmed_text(file, CFG_ANALYTICS_KEY);
    const QString interstitial = trimmed_text(file, CFG_INTERSTITIAL);
    const QString rewarded = trimmed_text(file, CFG_REWARDED);
    const QString banner = trimmed_text(file, CFG_BANNER);
    // Must be decided on the raw values, before the fallbacks fill them in. With only banner_id
    // set this is false, although the interstitial and rewarded units are still the built-in ones.
    units.demo_mode = interstitial.isEmpty() && rewarded.isEmpty() && banner.isEmpty();
    units.interstitial = or_default(interstitial, ZORVEL_ADS_INTERSTITIAL_UNIT);
    units.rewarded = or_default(rewarded, ZORVEL_ADS_REWARDED_UNIT);
    units.banner = or_default(banner, ZORVEL_ADS_BANNER_UNIT);
    units.debug = CFG_DEBUG.read(file);
    return units;
}
