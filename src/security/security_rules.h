#pragma once

#include <QString>
#include <QStringList>

struct ApiOutcome;

// The security screen's pure rules: who may use it, how typed codes are checked and sent, the
// error texts, and the texts of the login journal's rows and caption.
namespace SecurityRules {

inline const QString ADMIN = QStringLiteral("admin");
inline const QString SUPERADMIN = QStringLiteral("superadmin");

// Only the school's administrators and the platform's super-administrator; a guest has no role.
bool allowed(const QString &role);

// An authenticator code as it may be sent: exactly six ASCII digits once the spaces a user
// types between groups are gone. A sign or any other character makes it no code.
bool is_app_code(const QString &typed);
// What goes to the server for a typed authenticator code: trimmed, without spaces.
QString app_code_to_send(const QString &typed);
// Whether the disable field holds a recovery code rather than an authenticator code: after
// removing hyphens and spaces, more than six characters, or anything but digits.
bool looks_like_recovery(const QString &typed);
// The disable call's value: an authenticator code without its spaces, a recovery code
// trimmed and otherwise as typed (the server reads its hyphens and case itself).
QString disable_value(const QString &typed);

// A failure's text: the fixed text of a known code, else the server's own message, else the
// fallback.
QString error_text(const ApiOutcome &outcome, const QString &fallback);

enum class Tone { Muted, Success, Danger, Warning };

struct Chip {
    QString text;
    Tone tone = Tone::Muted;
};
// The result chip of a journal row.
Chip result_chip(const QString &result);
// "Вход", "Смена пароля", …; an unknown action as it came.
QString action_title(const QString &action);
// "dd.MM.yyyy HH:mm" of the moment in local time by the zone rules of that moment, with the
// offset the server wrote; "Время неизвестно" for nothing; an unreadable text as it came.
QString format_time(const QString &created_at);
// The product word of this app's own HTTP client in its user agent.
inline const QString APP_AGENT_WORD = QStringLiteral("Zorvel");
// "Android · Chrome", "Windows", "приложение", …; an unknown agent shortened to 48 characters.
QString device_text(const QString &user_agent);
// At most `limit` characters (code points), the last one "…" when cut.
QString short_text(const QString &text, int limit);

// "%d–%d из %d · стр. %d", or "Записей нет" for an empty journal.
QString page_caption(int offset, int shown, int total, int limit);
int newer_offset(int offset, int limit);
int older_offset(int offset, int limit);
bool can_go_newer(int offset);
bool can_go_older(int offset, int shown, int total);

} // namespace SecurityRules
