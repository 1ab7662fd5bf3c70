#pragma once

#include <QColor>
#include <QString>

// The colours the shell paints with, for the palette in force. The shell reads them when it
// builds a widget, so a theme switch reaches what is built after it.
struct ShellLook {
    QColor bg;
    QColor surface;
    QColor surface_alt;
    QColor border;
    QColor accent;
    QColor text;
    QColor muted;
    QColor danger;
    QColor danger_soft;
    bool dark = true;

    static ShellLook for_mode(const QString &mode);
    // The palette in force; dark until a mode is applied.
    static const ShellLook &current();
    static QString current_mode();
    // "dark", "light" or "system" (which follows the dark palette here); anything else is dark.
    static void apply_mode(const QString &mode);
};
