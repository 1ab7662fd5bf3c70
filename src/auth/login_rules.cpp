/*
 * Maps error codes to the Russian texts shown to the user, and tests or normalises typed codes and
 * addresses. The second-factor lookup tries its own table first and then falls back to the general
 * one, which in turn falls back to the error's own message and last to a fixed sentence. Nothing
 * here keeps state apart from the lookup tables, which are built on first use and only read
 * afterwards.
 */
#include "auth/login_rules.h"

#include <QHash>
#include <QUrl>

namespace LoginRules {

namespace {

const QHash<QString, QString> &error_texts()
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("INVALID_CREDENTIALS"), QStringLiteral("Неверный логин или пароль")},
        {QStringLiteral("OTP_INVALID"), QStringLiteral("Неверный код, проверьте цифры")},
        {QStringLiteral("OTP_EXPIRED"), QStringLiteral("Код истёк — попросите выдать новый")},
        {QStringLiteral("TOTP_REQUIRED"),
         QStringLiteral("У аккаунта включена 2FA: войдите по логину и паролю и введите код")},
        {QStringLiteral("TOTP_INVALID"), QStringLiteral("Неверный код — проверьте цифры и время на телефоне")},
        {QStringLiteral("TOTP_ALREADY_ENABLED"), QStringLiteral("Двухфакторная аутентификация уже включена")},
        {QStringLiteral("QR_INVALID"), QStringLiteral("QR-код недействителен или истёк")},
        {QStringLiteral("RATE_LIMITED"), QStringLiteral("Слишком много попыток, подождите минуту")},
        {QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Проверьте введённые данные")},
        {QStringLiteral("NETWORK_ERROR"), QStringLiteral("Сервер недоступен: проверьте адрес и подсказку ниже")},
        {QStringLiteral("TIMEOUT"), QStringLiteral("Сервер не ответил вовремя")},
        {QStringLiteral("FORBIDDEN"), QStringLiteral("Доступ запрещён, обратитесь к администратору")},
    };
    return texts;
}

// Holds just the codes whose wording differs or matters while a code is being entered.
// TOTP_REQUIRED, for example, asks for the code here, while the general table sends the user back
// to login and password.
const QHash<QString, QString> &totp_error_texts()
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("TOTP_INVALID"), QStringLiteral("Неверный код — проверьте цифры и время на телефоне")},
        {QStringLiteral("TOTP_REQUIRED"), QStringLiteral("Введите код из приложения-аутентификатора")},
        {QStringLiteral("RATE_LIMITED"), QStringLiteral("Слишком много попыток ввода кода, подождите минуту")},
        {QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Проверьте код: 6 цифр или код восстановления")},
    };
    return texts;
}

} // namespace

QString error_text(const ApiError &error)
{
    const auto it = error_texts().constFind(error.code);
    if (it != error_texts().constEnd())
        return *it;
    // An unknown code still gives the user some text: the error's own message, or the fixed
    // sentence when that is empty.
    return error.message.isEmpty() ? QStringLiteral("Не удалось войти") : error.message;
}

QString totp_error_text(const ApiError &error)
{
    const auto it = totp_error_texts().constFind(error.code);
    return it != totp_error_texts().constEnd() ? *it : error_text(error);
}

QString normalize_recovery_code(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    // "abcde-fghij" becomes "ABCDEFGHIJ". The length is not checked here, so text without a Latin
    // letter or digit gives an empty result.
    for (const QChar c : text.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            cleaned.append(c);
    }
    return cleaned;
}

bool is_app_code(const QString &text)
{
    if (text.size() != TOTP_LENGTH)
        return false;
    // The explicit range is narrower than QChar::isDigit(), which also accepts digits of other
    // scripts.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString normalize_address(const QString &text)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return {};
    static const QString schemes[] = {QStringLiteral("http://"), QStringLiteral("https://")};
    bool has_scheme = false;
    for (const QString &scheme : schemes) {
        if (address.startsWith(scheme, Qt::CaseInsensitive)) {
            address.replace(0, scheme.size(), scheme);
            has_scheme = true;
            break;
        }
    }
    if (!has_scheme)
        address.prepend(QStringLiteral("http://"));
    const qsizetype host_start = address.indexOf(QLatin1String("://")) + 3;
    QString rest = address.mid(host_start);
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // "http:///" would otherwise lose its slashes and leave a bare scheme.
    if (rest.trimmed().isEmpty())
        return {};
    const QString base = address.left(host_start) + rest;
    // "::::" or "http://:8000" would be saved and kept across restarts with nothing to reach.
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return base;
}

} // namespace LoginRules
