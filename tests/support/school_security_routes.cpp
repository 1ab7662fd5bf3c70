/*
 * Answers the administrator's second-factor calls and the login journal for the fake school
 * server, and can fill that journal with sample events. Every handler first asks admin_of for the
 * caller and returns its refusal as is, so the rest of a handler runs only for administrators. The
 * second factor is kept in the model and moves through three calls: setup stores a pending secret
 * and codes, enable checks a code against that secret and makes both active, disable resets the
 * record. The handlers hold a reference to the model, so it must outlive them.
 */
#include "school_security_routes.h"

#include "fake_school_server.h"
#include "school_model.h"
#include "totp.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

FakeReply forbidden()
{
    return FakeReply::error(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Доступ запрещён"));
}

// The administrator behind the request, or empty when the caller is nobody or no administrator.
QString admin_of(const SchoolModel &model, const RecordedRequest &request, FakeReply *refusal)
{
    // `refusal` is written only on the two empty returns: 401 when the bearer resolves to no user,
    // 403 when the user has another role. Callers must test the returned id before they look at
    // the reply.
    const QString user_id = model.user_of_bearer(request.header("Authorization"));
    if (user_id.isEmpty()) {
        *refusal = FakeReply::unauthorized();
        return {};
    }
    const QString role = model.user(user_id).value(QStringLiteral("role")).toString();
    if (role != QLatin1String("admin") && role != QLatin1String("superadmin")) {
        *refusal = forbidden();
        return {};
    }
    return user_id;
}

// Counts active recovery codes only; codes from a setup that has not been confirmed stay in
// pending_codes and do not show here.
QJsonObject status_of(const SchoolModel::TwoFactor &factor)
{
    return QJsonObject{{QStringLiteral("enabled"), factor.enabled},
                       {QStringLiteral("recoveryCodesLeft"), int(factor.recovery_codes.size())}};
}

// Brings a recovery code to the one form in which codes are stored and compared, so "abcde-fgh23"
// and "ABCDE FGH23" both become "ABCDEFGH23". Enable and disable must both go through it, or a
// correctly typed code would not be found.
QString recovery_form(QString typed)
{
    return typed.remove(QLatin1Char('-')).remove(QLatin1Char(' ')).trimmed().toUpper();
}

QStringList new_recovery_codes()
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QStringList codes;
    for (int i = 0; i < 8; ++i) {
        QString code;
        for (int j = 0; j < 10; ++j) {
            // Puts the hyphen between the two groups of five, giving 11 characters in all. It is
            // for reading only, as recovery_form strips it.
            if (j == 5)
                code.append(QLatin1Char('-'));
            code.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]));
        }
        codes.append(code);
    }
    return codes;
}

bool code_matches(const SchoolModel::TwoFactor &factor, const QString &code)
{
    // A fixed code, when one is set, is accepted beside the time-based ones. The emptiness test
    // matters: without it an empty typed code would equal an unset fixed code.
    if (!factor.fixed_code.isEmpty() && code == factor.fixed_code)
        return true;
    return !factor.secret.isEmpty() && Totp::verify(factor.secret, code, QDateTime::currentSecsSinceEpoch());
}

FakeReply invalid_code()
{
    return FakeReply::error(400, QStringLiteral("TOTP_INVALID"), QStringLiteral("Неверный код"));
}

// A missing or non-numeric value gives the fallback, while a number out of range is passed through
// for the caller to clamp.
int query_number(const QUrlQuery &query, const char *key, int fallback)
{
    bool ok = false;
    const int value = query.queryItemValue(QLatin1String(key)).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

void install_school_security_routes(FakeSchoolServer &server, SchoolModel &model)
{
    server.serve("GET", QStringLiteral("/auth/2fa/status"), [&model](const RecordedRequest &r) {
        FakeReply refusal;
        const QString user = admin_of(model, r, &refusal);
        if (user.isEmpty())
            return refusal;
        return FakeReply::json(200, status_of(model.two_factor_of(user)));
    });

    server.serve("POST", QStringLiteral("/auth/2fa/setup"), [&model](const RecordedRequest &r) {
        FakeReply refusal;
        const QString user = admin_of(model, r, &refusal);
        if (user.isEmpty())
            return refusal;
        SchoolModel::TwoFactor &factor = model.two_factor_of(user);
        if (factor.enabled)
            return FakeReply::error(409, QStringLiteral("TOTP_ALREADY_ENABLED"), QStringLiteral("2FA уже включена"));
        // The new secret stays apart from the active one and `enabled` stays false until enable
        // proves that the authenticator has it. Calling setup again replaces the pending secret
        // and codes, so codes made from the earlier secret stop working.
        factor.pending_secret = Totp::random_secret();
        factor.pending_codes = new_recovery_codes();
        const QString login = model.user(user).value(QStringLiteral("login")).toString();
        return FakeReply::json(
            200,
            QJsonObject{{QStringLiteral("secret"), factor.pending_secret},
                        {QStringLiteral("otpauthUrl"),
                         Totp::otpauth_url(QStringLiteral("Zorvel"), login, factor.pending_secret)},
                        {QStringLiteral("recoveryCodes"), QJsonArray::fromStringList(factor.pending_codes)}});
    });

    server.serve("POST", QStringLiteral("/auth/2fa/enable"), [&model](const RecordedRequest &r) {
        FakeReply refusal;
        const QString user = admin_of(model, r, &refusal);
        if (user.isEmpty())
            return refusal;
        SchoolModel::TwoFactor &factor = model.two_factor_of(user);
        if (factor.enabled)
            return FakeReply::error(409, QStringLiteral("TOTP_ALREADY_ENABLED"), QStringLiteral("2FA уже включена"));
        if (factor.pending_secret.isEmpty())
            return FakeReply::error(409, QStringLiteral("TOTP_SETUP_REQUIRED"), QStringLiteral("Нет настройки"));
        const QString code = r.json().value(QStringLiteral("code")).toString();
        // Checked against the pending secret directly, not through code_matches, so a fixed code
        // cannot turn the factor on. A wrong code leaves the pending setup in place for another
        // try.
        if (!Totp::verify(factor.pending_secret, code, QDateTime::currentSecsSinceEpoch()))
            return invalid_code();
        factor.enabled = true;
        factor.secret = factor.pending_secret;
        factor.fixed_code.clear();
        factor.recovery_codes.clear();
        // Setup showed the codes with hyphens; they are stored here in the stripped form that
        // disable searches for. The copy has to come before the pending list is cleared.
        for (const QString &pending : std::as_const(factor.pending_codes))
            factor.recovery_codes.append(recovery_form(pending));
        factor.pending_secret.clear();
        factor.pending_codes.clear();
        return FakeReply::json(200, status_of(factor));
    });

    server.serve("POST", QStringLiteral("/auth/2fa/disable"), [&model](const RecordedRequest &r) {
        FakeReply refusal;
        const QString user = admin_of(model, r, &refusal);
        if (user.isEmpty())
            return refusal;
        SchoolModel::TwoFactor &factor = model.two_factor_of(user);
        if (!factor.enabled)
            return FakeReply::error(409, QStringLiteral("TOTP_NOT_ENABLED"), QStringLiteral("2FA не включена"));
        const QJsonObject body = r.json();
        const bool by_code = body.contains(QStringLiteral("code"));
        const bool by_recovery = body.contains(QStringLiteral("recoveryCode"));
        // True when both fields are present or neither is; exactly one kind of proof must be sent.
        if (by_code == by_recovery)
            return FakeReply::error(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Нужен один код"));
        if (by_code && !code_matches(factor, body.value(QStringLiteral("code")).toString()))
            return invalid_code();
        // removeOne both looks the code up and takes it out of the list, and returns false when it
        // is not there.
        if (by_recovery &&
            !factor.recovery_codes.removeOne(recovery_form(body.value(QStringLiteral("recoveryCode")).toString())))
            return invalid_code();
        // Resets the whole record, including the secret, any fixed code and the remaining recovery
        // codes, so turning the factor on again starts from setup.
        factor = SchoolModel::TwoFactor();
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    server.serve("GET", QStringLiteral("/audit/logins"), [&model](const RecordedRequest &r) {
        FakeReply refusal;
        if (admin_of(model, r, &refusal).isEmpty())
            return refusal;
        const QUrlQuery query(r.query_text());
        // Out-of-range numbers are clamped, not refused: limit=500 becomes 100, limit=0 becomes 1,
        // and limit=abc falls back to 20. The reply carries the values really used.
        const int limit = qBound(1, query_number(query, "limit", 20), 100);
        const int offset = qMax(0, query_number(query, "offset", 0));
        QJsonArray items;
        // An offset past the end yields an empty page, while `total` still reports the full size
        // of the journal.
        for (int i = offset; i < model.login_audit.size() && items.size() < limit; ++i)
            items.append(model.login_audit.at(i));
        return FakeReply::json(200,
                               QJsonObject{{QStringLiteral("items"), items},
                                           {QStringLiteral("total"), int(model.login_audit.size())},
                                           {QStringLiteral("limit"), limit},
                                           {QStringLiteral("offset"), offset}});
    });
}

// Entries are appended to whatever the journal holds, with ids counted from audit-1 on each call.
// The lists below are cycled by fixed divisors that must match their lengths, so adding an entry
// means changing its divisor too. For i = 4 the event is a denied "2fa.enable" by "super", 148
// minutes before the newest.
void fill_login_audit(SchoolModel &model, int count, const QDateTime &newest)
{
    static const char *const agents[] = {
        "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile "
        "Safari/537.36",
        "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Version/17.5 Mobile/15E148 Safari/604.1",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 "
        "Safari/537.36 Edg/126.0",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:127.0) Gecko/20100101 Firefox/127.0",
        "Zorvel/1.0 (Android)",
        "",
    };
    static const char *const actions[] = {"login",        "login",           "logout", "2fa.setup",  "2fa.enable",
                                          "2fa.recovery", "password.change", "login",  "2fa.disable"};
    static const char *const results[] = {"success", "success", "failure", "success", "denied", "success"};
    static const char *const logins[] = {"admin", "teacher", "student", "theory", "super"};
    for (int i = 0; i < count; ++i) {
        // The cast makes the product 64-bit before it is multiplied up to seconds, so a large
        // count cannot overflow int.
        const QDateTime at = newest.addSecs(-qint64(i) * 37 * 60).toUTC();
        model.login_audit.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("audit-%1").arg(i + 1)},
            {QStringLiteral("createdAt"), at.toString(Qt::ISODate)},
            {QStringLiteral("result"), QString::fromLatin1(results[i % 6])},
            {QStringLiteral("action"), QString::fromLatin1(actions[i % 9])},
            {QStringLiteral("login"), QString::fromLatin1(logins[i % 5])},
            {QStringLiteral("ip"), i % 7 == 3 ? QString() : QStringLiteral("192.0.2.%1").arg(10 + i % 40)},
            {QStringLiteral("userAgent"), QString::fromLatin1(agents[i % 6])},
        });
    }
}
