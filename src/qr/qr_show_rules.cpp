/*
 * Turns a credentials record into the strings that the login data screen shows, copies and
 * decodes. read collects the fields, and the other functions each work on those values without
 * keeping state between calls. Bad input raises no error: it comes out empty, or, for an expiry,
 * as the trimmed original.
 */
#include "qr/qr_show_rules.h"

#include "platform/json_text.h"
#include "platform/local_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString field(const QJsonObject &object, const char *key)
{
    return json_field(object, key, JsonText::DISPLAY);
}

} // namespace

namespace QrShowRules {

Credentials read(const QJsonObject &data)
{
    Credentials result;
    QJsonObject source = data;
    const QJsonValue nested = data.value(QLatin1String("credentials"));
    // An empty "credentials" object, or a value that is not an object, leaves the outer record as
    // the source. The user's name is looked up in data, not source, because "user" lies beside the
    // nested record.
    if (nested.isObject() && !nested.toObject().isEmpty()) {
        source = nested.toObject();
        const QJsonValue user = data.value(QLatin1String("user"));
        if (user.isObject())
            result.full_name = field(user.toObject(), "fullName").trimmed();
    }
    result.login = field(source, "login");
    result.password = field(source, "password");
    result.otp = field(source, "otp");
    result.otp_expires_at = field(source, "otpExpiresAt");
    // payload stands in only when the record has no qrPayload at all: a null qrPayload is
    // an empty one.
    result.payload =
        source.contains(QLatin1String("qrPayload")) ? field(source, "qrPayload") : field(source, "payload");
    result.png_base64 = field(source, "pngBase64");
    return result;
}

QString expiry_text(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
    // The pattern checks digits only, so a value such as 2024-02-30 10:00 gets this far and is
    // returned as text.
    if (!date.isValid() || !time.isValid())
        return text;
    // UTC is only a carrier here: without a zone suffix the same digits are formatted straight
    // back, with no shift.
    QDateTime shown(date, time, Qt::UTC);
    const QString zone = match.captured(7);
    if (!zone.isEmpty()) {
        int offset = 0;
        if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
            const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
            const int hours = digits.left(2).toInt();
            const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
            if (hours > 23 || minutes > 59)
                return text;
            // Seconds east of UTC. "+05:30" becomes the digits 0530 and then 19800; "-03" gives
            // -10800. Subtracting the offset below turns the written time into UTC: 12:00+05:30 is
            // 06:30 UTC, which LocalTime::of then converts.
            offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        }
        shown = LocalTime::of(shown.addSecs(-offset));
    }
    return shown.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString copy_text(const Credentials &credentials)
{
    QStringList lines;
    const auto add = [&lines](const char *format, const QString &value) {
        if (!value.isEmpty())
            lines << QString::fromUtf8(format).arg(value);
    };
    add("Логин: %1", credentials.login);
    add("Пароль: %1", credentials.password);
    add("Код: %1", credentials.otp);
    add("QR: %1", credentials.payload);
    return lines.join(QLatin1Char('\n'));
}

QString png_text(const QString &base64)
{
    QString text = base64.trimmed();
    // In "data:image/png;base64,AAAA" the marker is at 15, and skipping its 7 characters leaves
    // "AAAA". Text without the marker is kept whole.
    const qsizetype marker = text.indexOf(QLatin1String("base64,"));
    if (marker >= 0)
        text = text.mid(marker + 7);
    // Servers wrap long Base64 into lines.
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

QByteArray png_bytes(const QString &base64)
{
    const QString text = png_text(base64);
    if (text.isEmpty())
        return {};
    // The strict option matters: by default Qt skips characters outside the alphabet and would
    // return damaged bytes instead of a failure.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return *decoded;
}

} // namespace QrShowRules
