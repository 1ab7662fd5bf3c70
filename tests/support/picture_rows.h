#pragma once

#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "ui/ui_kit.h"

#include <QDir>
#include <QTest>
#include <QWidget>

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

// The widget's picture as <stem>_<theme>_<scale>.png in the folder.
inline bool save(QWidget *widget, const QString &stem, const QString &theme, double scale)
{
    const QString name = QStringLiteral("%1_%2_%3.png").arg(stem, theme).arg(scale);
    return widget->grab().save(QDir(folder()).filePath(name));
}

} // namespace PictureRows

// Opens a pictures test function over the rows of PictureRows::add(): reads the row into the
// two names given, skips it when no folder is named, and puts its theme and scale in force.
#define PICTURE_ROW(theme, scale)                                                                                      \
    QFETCH(QString, theme);                                                                                            \
    QFETCH(double, scale);                                                                                             \
    if (PictureRows::folder().isEmpty())                                                                               \
        QSKIP("set ZORVEL_SHOTS_DIR to write the pictures");                                                           \
    PictureRows::apply(theme, scale)
