#pragma once

#include <QByteArray>
#include <QString>

// Time-based one-time passwords as authenticator apps compute them: HMAC-SHA1 over the
// count of 30-second steps since 1970, six digits, with the secret in Base32.
namespace Totp {

QString random_secret(int bytes = 20);
QByteArray base32_decode(const QString &text); // empty for text that is not Base32
QString base32_encode(const QByteArray &bytes);
QString code(const QString &base32_secret, qint64 unix_seconds);
// Whether the code is the one of this step or of a step next to it (a phone's clock drifts).
bool verify(const QString &base32_secret, const QString &code, qint64 unix_seconds);
QString otpauth_url(const QString &issuer, const QString &account, const QString &base32_secret);

} // namespace Totp
