#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class DataFolder;

// The advertising log; its lines carry the "[ADS]" prefix.
Q_DECLARE_LOGGING_CATEGORY(lcAds)

// The ad unit settings of ads_config.cfg, which the app only reads. Until the file is first read
// every unit is empty, so that no banner counts as available before then.
struct AdsUnits {
    static inline const QString CONFIG_FILE = QStringLiteral("ads_config.cfg");

    QString analytics_key; // empty selects the ads-only initialisation
    QString interstitial;
    QString rewarded;
    QString banner;
    // None of the three units is configured: the built-in ones are all in use.
    bool demo_mode = false;
    // The plugin's debug mode.
    bool debug = debug_build();
    // Keys of the units' section whose line was dropped because its value is no JSON literal
    // (text without its quotes): those keys fall back to their defaults.
    QStringList unreadable_keys;

    static bool debug_build();
    // A missing or unreadable file gives the defaults; text values are trimmed and an empty
    // one counts as missing.
    static AdsUnits read(const DataFolder &data);
};
