#pragma once

#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "ui/ui_kit.h"

#include <QTest>

// Pictures of screens for a reader to look at, written only when ZORVEL_SHOTS_DIR names a
// folder: one row per theme and per end of the UI scale's range.
namespace PictureRows {

inline void add()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<double>("scale");
    for (const char *theme : {"dark", "light"}) {
        for (double scale : {1.0, SettingsStore::SCALE_MAX})
            QTest::addRow("%s %g", theme, scale) << QString::fromLatin1(theme) << scale;
    }
}

inline QString folder()
{
    return qEnvironmentVariable("ZORVEL_SHOTS_DIR");
}

// The row's theme and scale, in force for the kit from here on.
inline void apply(const QString &theme, double scale)
{
    UIKit::set_theme_mode(theme);
    UiScale::set_factor(scale);
}

} // namespace PictureRows
