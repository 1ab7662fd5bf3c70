/*
 * Registers the account endpoints on the fake server. Password, one-time code and QR sign-in each
 * resolve their input to a login and pass it to issue_tokens; renewal does the same with the login
 * its refresh token yields. The handlers that use the model hold it by reference, so it must
 * outlive them.
 */
#include "school_auth_routes.h"

#include "fake_school_server.h"
#include "school_model.h"

#include <QDateTime>

void install_school_auth_routes(FakeSchoolServer &server, SchoolModel &model)
{
    server.serve("GET", QStringLiteral("/health"), [](const RecordedRequest &) {
        return FakeReply::json(200,
                               QJsonObject{
                                   {"status", "ok"},
                                   {"mode", "demo"},
                                   {"version", "0.1.0"},
                                   {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                               });
    });

    // Refusals travel as error objects; the second factor rides in the same request.
    server.serve("POST", QStringLiteral("/auth/login"), [&model](const RecordedRequest &r) {
        const QJsonObject body = r.json();
        const QString login = body.value("login").toString();
        const SchoolModel::Account *account = model.account(login);
        // An unknown login and a wrong password get the same reply, so a client can't tell which
        // was wrong.
        if (!account || account->password != body.value("password").toString())
            return FakeReply::error(401, "INVALID_CREDENTIALS", "Неверный логин или пароль");
        // An account with an empty app_code has no second step.
        if (!account->app_code.isEmpty()) {
            const QJsonValue otp = body.value("otp");
            // A missing `otp` asks for the code, while a present one is judged. A JSON null or a
            // number counts as present and is compared as an empty string, because toString()
            // converts neither.
            if (otp.isUndefined())
                return FakeReply::error(401, "TOTP_REQUIRED", "Введите код из приложения-аутентификатора");
            if (otp.toString() != account->app_code && !account->recovery_codes.contains(otp.toString()))
                return FakeReply::error(401, "TOTP_INVALID", "Неверный код подтверждения");
        }
        return FakeReply::json(200, model.issue_tokens(login));
    });

    server.serve("POST", QStringLiteral("/auth/otp/login"), [&model](const RecordedRequest &r) {
        const QString code = r.json().value("code").toString();
        // Asked before the login lookup, so an expired code gets its own error and not the one for
        // a wrong code.
        if (model.code_expired(code))
            return FakeReply::error(401, "OTP_EXPIRED", "Срок действия кода истёк");
        const QString login = model.login_of_code(code);
        if (login.isEmpty())
            return FakeReply::error(401, "OTP_INVALID", "Неверный код");
        return FakeReply::json(200, model.issue_tokens(login));
    });

    server.serve("POST", QStringLiteral("/auth/qr/login"), [&model](const RecordedRequest &r) {
        const QString login = model.login_of_qr(r.json().value("payload").toString());
        if (login.isEmpty())
            return FakeReply::error(401, "QR_INVALID", "QR-код недействителен");
        return FakeReply::json(200, model.issue_tokens(login));
    });

    server.serve("POST", QStringLiteral("/auth/refresh"), [&model](const RecordedRequest &r) {
        const QString login = model.spend_refresh_token(r.json().value("refreshToken").toString());
        if (login.isEmpty())
            return FakeReply::error(401, "UNAUTHORIZED", "Сессия недействительна");
        // Just the two tokens are copied into this reply, while the sign-in calls send the whole
        // issue_tokens object.
        const QJsonObject issued = model.issue_tokens(login);
        return FakeReply::json(
            200,
            QJsonObject{{"accessToken", issued.value("accessToken")}, {"refreshToken", issued.value("refreshToken")}});
    });

    server.serve("GET", QStringLiteral("/auth/me"), [&model](const RecordedRequest &r) {
        const SchoolModel::Account *account = model.account_of_user(model.user_of_bearer(r.header("Authorization")));
        if (!account)
            return FakeReply::unauthorized();
        return FakeReply::json(200, QJsonObject{{"user", account->user}, {"permissions", account->permissions}});
    });

    server.serve("POST", QStringLiteral("/auth/logout"), [&model](const RecordedRequest &r) {
        const QByteArray authorization = r.header("Authorization");
        // 7 is the length of "Bearer ", so "Bearer abc" revokes "abc". Without that prefix nothing
        // is revoked, and the reply is still ok.
        if (authorization.startsWith("Bearer "))
            model.revoke(QString::fromUtf8(authorization.mid(7)));
        return FakeReply::json(200, QJsonObject{{"ok", true}});
    });
}
