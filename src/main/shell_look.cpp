/*
 * Builds the light or dark palette from a mode name and keeps one palette and one mode name for
 * the whole process. Both live in function-local statics made on first use, so a read before
 * apply_mode finds dark. apply_mode writes the two together; current and current_mode read them
 * back.
 */
#include "main/shell_look.h"

namespace {

QString &mode_in_force()
{
    static QString mode = QStringLiteral("dark");
    return mode;
}

ShellLook &look_in_force()
{
    static ShellLook look = ShellLook::for_mode(QStringLiteral("dark"));
    return look;
}

} // namespace

ShellLook ShellLook::for_mode(const QString &mode)
{
    ShellLook look;
    if (mode == QLatin1String("light")) {
        look.bg = QColor(0xf3, 0xf5, 0xf9);
        look.surface = QColor(0xff, 0xff, 0xff);
        look.surface_alt = QColor(0xe8, 0xec, 0xf3);
        look.border = QColor(0xd4, 0xda, 0xe5);
        look.accent = QColor(0x2f, 0x6f, 0xeb);
        look.text = QColor(0x16, 0x1b, 0x26);
        look.muted = QColor(0x5b, 0x66, 0x7a);
        look.danger = QColor(0xc6, 0x28, 0x28);
        look.danger_soft = QColor(0xfd, 0xec, 0xec);
        look.dark = false;
    } else {
        look.bg = QColor(0x10, 0x14, 0x1c);
        look.surface = QColor(0x1a, 0x20, 0x2b);
        look.surface_alt = QColor(0x23, 0x2b, 0x38);
        look.border = QColor(0x2e, 0x37, 0x46);
        look.accent = QColor(0x4c, 0x8d, 0xff);
        look.text = QColor(0xe9, 0xed, 0xf4);
        look.muted = QColor(0x93, 0x9d, 0xae);
        look.danger = QColor(0xff, 0x6b, 0x6b);
        look.danger_soft = QColor(0x3a, 0x1f, 0x25);
        look.dark = true;
    }
    return look;
}

// The reference is to the one shared object, which apply_mode overwrites in place: a holder of it
// sees the new colours, a QColor copied from it does not.
const ShellLook &ShellLook::current()
{
    return look_in_force();
}

QString ShellLook::current_mode()
{
    return mode_in_force();
}

void ShellLook::apply_mode(const QString &mode)
{
    // The match is exact: "Light" is stored as "dark", while "system" keeps its name.
    const QString known = (mode == QLatin1String("light") || mode == QLatin1String("system")) ? mode
                                                                                                : QStringLiteral("dark");
    mode_in_force() = known;
    look_in_force() = for_mode(known);
}
