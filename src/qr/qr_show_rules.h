#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The sign-in data of one user as the login data screen shows it; empty texts for missing
// fields and nulls.
struct Credentials {
    // A non-empty fullName of the nested form's user record.
    QString full_name;
    QString login;
    QString password;
    QString otp;
    QString otp_expires_at;
    QString payload;
    QString png_base64;
};

namespace QrShowRules {

// Reads a credentials record, flat or nested under "credentials" beside a "user" record.
Credentials read(const QJsonObject &data);

// "dd.MM.yyyy hh:mm" of an ISO 8601 date and time. A value with a time-zone suffix ("Z",
// "+03:00") is shown in the device's zone by the rules in force at that moment (an expiry in
// summer seen in winter keeps its summer offset), so a Moscow user sees Moscow time; one
// without a suffix is shown as written. Empty for a blank value; a value that is no date and
// time comes back trimmed and otherwise unchanged.
QString expiry_text(const QString &value);

// The lines "Логин: %s", "Пароль: %s", "Код: %s", "QR: %s" of the non-empty values.
QString copy_text(const Credentials &credentials);

// The Base64 text of a PNG with a data URL's header up to "base64," and all blanks dropped.
QString png_text(const QString &base64);
// The PNG bytes of a Base64 text, with a data URL's header up to "base64," dropped; empty
// when there is no text or it is not Base64.
QByteArray png_bytes(const QString &base64);

} // namespace QrShowRules
