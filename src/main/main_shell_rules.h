#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// The main shell's pure rules: the launcher's column count, the texts of the header, the
// greeting, the notifications card and the chat badge, and the app version comparison. Kept apart from the widgets so that their tables can be tested directly; which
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

// The notifications card's line for a push status record (Notifier's describe()).
QString notifications_status_for(const QJsonObject &status, bool signed_in, bool online);

// The chat badge's text ("" hides it) and the chat tile's tooltip for a count of chats.
QString badge_text(int unread_chats);
QString chat_tooltip(int unread_chats);
QString settings_tooltip(bool pin_set);

// Dotted version numbers: every piece between dots read from its digits, empty pieces dropped.
QList<int> version_parts(const QString &value);
// a is older than b, a missing position counting as 0.
bool version_is_older(const QString &a, const QString &b);

// What a reply of GET "/app/version" asks of the update card.
struct UpdateNotice {
    enum class Action { Keep, Hide, Show };
    Action action = Action::Keep;
    QString text;
    QString url; // trimmed, as the server gave it
};
UpdateNotice update_notice_for(const QJsonValue &data, const QString &installed);
// The address the update button opens: the link when it is an http or https address with a
// host, the default page otherwise (an empty link or any other scheme).
QString update_link_to_open(const QString &link, const QString &default_url);

} // namespace ShellRules
