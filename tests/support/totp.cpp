/*
 * Computes and checks time-based codes from a Base32 secret, and builds the address that hands the
 * secret to an authenticator app. Secrets travel as text and are decoded again for each code, so
 * the encoder and the decoder must agree on one alphabet.
 */
#include "totp.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace Totp {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

} // namespace

QString base32_encode(const QByteArray &bytes)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // Old bits may run off the top, as only the lowest `bits` bits are read, and there are
        // never more than 12.
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            out.append(QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    // Leftover bits are filled up with zeros on the right and no "=" is added: the byte 0xFF gives
    // 11111 and 11100, which is "74".
    if (bits > 0)
        out.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]));
    return out;
}

QByteArray base32_decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text.toUpper()) {
        if (c == QLatin1Char('=') || c == QLatin1Char(' '))
            continue;
        const char *at = c.unicode() < 128 ? strchr(kAlphabet, char(c.unicode())) : nullptr;
        // strchr also finds the closing zero of the alphabet, so a zero character has to be turned
        // away by the second test.
        if (!at || !*at)
            return {};
        buffer = (buffer << 5) | quint32(at - kAlphabet);
        bits += 5;
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    // Fewer than eight remaining bits are the encoder's filling and are dropped, so "74" gives
    // back the one byte 0xFF.
    return out;
}

QString random_secret(int bytes)
{
    QByteArray key(bytes, Qt::Uninitialized);
    for (char &byte : key)
        byte = char(QRandomGenerator::global()->bounded(256));
    return base32_encode(key);
}

QString code(const QString &base32_secret, qint64 unix_seconds)
{
    const QByteArray key = base32_decode(base32_secret);
    if (key.isEmpty())
        return {};
    quint64 step = quint64(unix_seconds / 30);
    QByteArray counter(8, 0);
    // The counter is written with its highest byte first: second 59 is step 1, so only the last
    // byte is 1.
    for (int i = 7; i >= 0; --i) {
        counter[i] = char(step & 0xFF);
        step >>= 8;
    }
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    // The offset is at most 15 and a SHA-1 code has 20 bytes, so the four bytes read below always
    // exist.
    const int offset = mac.at(mac.size() - 1) & 0x0F;
    const quint32 binary = (quint32(quint8(mac[offset]) & 0x7F) << 24) | (quint32(quint8(mac[offset + 1])) << 16) |
        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(binary % 1000000, 6, 10, QLatin1Char('0'));
}

bool verify(const QString &base32_secret, const QString &typed, qint64 unix_seconds)
{
    // This also stops empty input from matching the empty code that an undecodable secret
    // produces.
    if (typed.size() != 6)
        return false;
    // At second 65, which is step 2, the codes of steps 1, 2 and 3 are accepted.
    for (int step = -1; step <= 1; ++step) {
        if (code(base32_secret, unix_seconds + step * 30) == typed)
            return true;
    }
    return false;
}

QString otpauth_url(const QString &issuer, const QString &account, const QString &base32_secret)
{
    QUrl url;
    url.setScheme(QStringLiteral("otpauth"));
    url.setHost(QStringLiteral("totp"));
    url.setPath(QLatin1Char('/') + issuer + QLatin1Char(':') + account);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("secret"), base32_secret);
    query.addQueryItem(QStringLiteral("issuer"), issuer);
    query.addQueryItem(QStringLiteral("algorithm"), QStringLiteral("SHA1"));
    query.addQueryItem(QStringLiteral("digits"), QStringLiteral("6"));
    query.addQueryItem(QStringLiteral("period"), QStringLiteral("30"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace Totp
