#pragma once

#include <QJsonObject>
#include <QString>

// The main shell's pure rules: the launcher's column count and the texts of the header and the
// greeting. Kept apart from the widgets so that their tables can be tested directly; which
// section keys a user gets is the same kind of rule and lives in tab_keys.h.
namespace ShellRules {

inline constexpr int TILE_COLUMNS_PHONE = 3;
inline constexpr int TILE_COLUMNS_TABLET = 4;
inline constexpr double LAUNCHER_TABLET_WIDTH = 900.0;

// The launcher's grid columns for a visible width in layout units.
int launcher_columns(double visible_width);

// The role of a user record in words, with the school after a dot when the record names one.
QString role_caption(const QJsonObject &user);

struct HeaderTexts {
    QString header_name;
    QString greeting;
    QString caption;
};
// The header's and the greeting's texts; user is read only when signed_in.
HeaderTexts header_texts(bool signed_in, const QJsonObject &user);

} // namespace ShellRules
