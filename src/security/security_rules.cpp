/*
 * Decides access, sorts typed codes and words the journal without keeping any state of its own.
 * For a typed code, `looks_like_recovery` picks the kind and `disable_value` then cleans it
 * accordingly, while `is_app_code` checks the very text that `app_code_to_send` would give. The
 * journal texts fall back to the server's own wording when a value is unknown. The paging
 * functions work on plain numbers, so the caller supplies the offset, limit, total and rows shown.
 */
#include "security/security_rules.h"

#include "platform/local_time.h"
#include "services/api_outcome.h"

#include <QHash>

namespace SecurityRules {

namespace {

// Compared with '0' to '9' directly, as QChar::isDigit would also accept the digits of other
// scripts. Empty text is not a number here.
bool ascii_digits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString without_spaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

} // namespace

bool allowed(const QString &role)
{
    // The match is exact and case-sensitive, so an empty role is refused.
    return role == ADMIN || role == SUPERADMIN;
}

bool is_app_code(const QString &typed)
{
    // Checked after cleaning: "123 456" becomes "123456" and passes, "12345" and "+12345" do not.
    const QString code = app_code_to_send(typed);
    return code.size() == 6 && ascii_digits(code);
}

QString app_code_to_send(const QString &typed)
{
    return without_spaces(typed.trimmed());
}

bool looks_like_recovery(const QString &typed)
{
    QString rest = without_spaces(typed.trimmed());
    rest.remove(QLatin1Char('-'));
    // Counted before the plus is dropped: "ABCD-1234" leaves eight characters and is a recovery
    // code, and so is "+123456" with seven.
    if (rest.size() > 6)
        return true;
    if (rest.startsWith(QLatin1Char('+')))
        rest.remove(0, 1);
    // "+12345" leaves only digits and is taken for an authenticator code. Empty text has no digits
    // and so answers true.
    return !ascii_digits(rest);
}

QString disable_value(const QString &typed)
{
    // The two kinds are cleaned differently: spaces inside a recovery code are kept, those inside
    // an authenticator code are removed.
    return looks_like_recovery(typed) ? typed.trimmed() : app_code_to_send(typed);
}

QString error_text(const ApiOutcome &outcome, const QString &fallback)
{
    // Built once, on the first call. A code listed here wins over any message the server sent with
    // it.
    static const QHash<QString, QString> fixed{
        {QStringLiteral("FORBIDDEN"), QStringLiteral("Недостаточно прав: раздел доступен администраторам")},
        {QStringLiteral("UNAUTHORIZED"), QStringLiteral("Сессия истекла — войдите снова")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("Сессия истекла — войдите снова")},
        {QStringLiteral("NETWORK_ERROR"), QStringLiteral("Сервер недоступен: проверьте адрес и сеть")},
        {QStringLiteral("TIMEOUT"), QStringLiteral("Сервер не ответил вовремя")},
        {QStringLiteral("RATE_LIMITED"), QStringLiteral("Слишком много попыток, подождите минуту")},
        {QStringLiteral("TOTP_INVALID"), QStringLiteral("Неверный код — проверьте цифры и время на телефоне")},
        {QStringLiteral("TOTP_ALREADY_ENABLED"), QStringLiteral("2FA уже включена")},
        {QStringLiteral("TOTP_NOT_ENABLED"), QStringLiteral("2FA не включена")},
        {QStringLiteral("TOTP_SETUP_REQUIRED"), QStringLiteral("Сначала начните настройку 2FA")},
        {QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Проверьте введённые данные")},
    };
    const auto known = fixed.constFind(outcome.error.code);
    if (known != fixed.constEnd())
        return *known;
    const QString message = outcome.error.message.trimmed();
    return message.isEmpty() ? fallback : message;
}

Chip result_chip(const QString &result)
{
    if (result == QLatin1String("success"))
        return {QStringLiteral("Успешно"), Tone::Success};
    if (result == QLatin1String("failure"))
        return {QStringLiteral("Ошибка"), Tone::Danger};
    if (result == QLatin1String("denied"))
        return {QStringLiteral("Запрещено"), Tone::Warning};
    // An unknown result keeps its own text in the neutral tone, so a new server value still shows.
    return {result, Tone::Muted};
}

QString action_title(const QString &action)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("login"), QStringLiteral("Вход")},
        {QStringLiteral("logout"), QStringLiteral("Выход")},
        {QStringLiteral("2fa.setup"), QStringLiteral("Настройка 2FA")},
        {QStringLiteral("2fa.enable"), QStringLiteral("2FA включена")},
        {QStringLiteral("2fa.disable"), QStringLiteral("2FA отключена")},
        {QStringLiteral("2fa.recovery"), QStringLiteral("Вход по коду восстановления")},
        {QStringLiteral("password.change"), QStringLiteral("Смена пароля")},
    };
    return titles.value(action, action);
}

QString format_time(const QString &created_at)
{
    const QString text = created_at.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Время неизвестно");
    const QDateTime moment = LocalTime::parse_iso(text);
    // A moment at or before the start of 1970 is treated like an unreadable one, and the server's
    // text is shown instead.
    if (!moment.isValid() || moment.toSecsSinceEpoch() <= 0)
        return text;
    return LocalTime::of(moment).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString device_text(const QString &user_agent)
{
    const QString agent = user_agent.trimmed();
    if (agent.isEmpty())
        return QStringLiteral("Неизвестное устройство");
    // The order matters: Android agents also contain "Linux", and iPhone and iPad agents also
    // contain "Mac OS", so the narrower words are tested first.
    QString platform;
    if (agent.contains(QLatin1String("Android")))
        platform = QStringLiteral("Android");
    else if (agent.contains(QLatin1String("iPhone")))
        platform = QStringLiteral("iPhone");
    else if (agent.contains(QLatin1String("iPad")))
        platform = QStringLiteral("iPad");
    else if (agent.contains(QLatin1String("Windows")))
        platform = QStringLiteral("Windows");
    else if (agent.contains(QLatin1String("Mac OS")) || agent.contains(QLatin1String("Macintosh")))
        platform = QStringLiteral("macOS");
    else if (agent.contains(QLatin1String("Linux")))
        platform = QStringLiteral("Linux");

    // Edge agents also carry "Chrome/" and "Safari/", and Chrome's carry "Safari/", so Safari is
    // tested after both.
    QString client;
    if (agent.contains(QLatin1String("Edg/")))
        client = QStringLiteral("Edge");
    else if (agent.contains(QLatin1String("Chrome/")))
        client = QStringLiteral("Chrome");
    else if (agent.contains(QLatin1String("Firefox/")))
        client = QStringLiteral("Firefox");
    else if (agent.contains(QLatin1String("Safari/")))
        client = QStringLiteral("Safari");
    else if (agent.contains(APP_AGENT_WORD))
        client = QStringLiteral("приложение");

    if (platform.isEmpty() && client.isEmpty())
        return short_text(agent, 48);
    // At least one of the two is empty here, so joining them gives the known one without a
    // separator.
    if (platform.isEmpty() || client.isEmpty())
        return platform + client;
    return platform + QStringLiteral(" · ") + client;
}

QString short_text(const QString &text, int limit)
{
    // Cut by code points, so an emoji held as two UTF-16 units is not split. With a limit of 5,
    // "абвгдеж" becomes "абвг…", five characters with the ellipsis.
    const QList<uint> points = text.toUcs4();
    if (points.size() <= limit)
        return text;
    // Keeps `limit - 1` from going negative below; a negative size would make fromUcs4 look for a
    // terminating zero.
    if (limit <= 0)
        return QString();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), limit - 1) + QStringLiteral("…");
}

QString page_caption(int offset, int shown, int total, int limit)
{
    if (total <= 0)
        return QStringLiteral("Записей нет");
    // With offset 20, 20 rows shown, a total of 45 and a limit of 20 this gives "21–40 из 45 ·
    // стр. 2". Both ends are capped by the total.
    const int first = qMin(offset + 1, total);
    int last = qMin(offset + shown, total);
    // A page without rows would end before it begins: offset 20 with none shown gives 21 and 20,
    // so the end is raised to 21.
    if (last < first)
        last = first;
    // Integer division counts the full pages before this one; the bound avoids dividing by zero.
    const int page = offset / qMax(1, limit) + 1;
    return QStringLiteral("%1–%2 из %3 · стр. %4").arg(first).arg(last).arg(total).arg(page);
}

int newer_offset(int offset, int limit)
{
    // An offset that is no multiple of the limit lands on the first page: 10 - 20 gives 0.
    return qMax(0, offset - limit);
}

int older_offset(int offset, int limit)
{
    // Not capped by the total; whether an older page exists is answered by `can_go_older`.
    return offset + limit;
}

bool can_go_newer(int offset)
{
    return offset > 0;
}

bool can_go_older(int offset, int shown, int total)
{
    // Uses the rows actually shown, not the limit: 20 + 20 < 45 allows a step, 40 + 5 < 45 does
    // not.
    return offset + shown < total;
}

} // namespace SecurityRules
