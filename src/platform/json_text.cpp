/*
 * Turns a JSON value into text under a set of options, with a fallback for values that have no
 * text. json_text picks the branch by the value's type, and both json_field overloads look a key
 * up and hand the result to it. A number first goes through the whole-number rule, and only if
 * that yields no digits through the number format. Trimming and the null marker are applied last,
 * to the text of any type. Nothing is kept between calls.
 */
#include "platform/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double TWO_TO_53 = 9007199254740992.0;
constexpr double TWO_TO_63 = 9223372036854775808.0;

// Only a whole number below the limit is cast, so the cast always has a defined result.
std::optional<qint64> whole_below(double number, double limit)
{
    // The limit is strict because 2^63 itself does not fit in qint64. 2.5, NaN and infinities give
    // nullopt and are left to the number format; -0.0 casts to 0 and so loses its sign.
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < limit)
        return qint64(number);
    return std::nullopt;
}

std::optional<qint64> digits_of(const QJsonValue &value, JsonTextOptions::Whole rule)
{
    using Whole = JsonTextOptions::Whole;
    const double number = value.toDouble();
    switch (rule) {
    case Whole::AsNumber:
        return std::nullopt;
    case Whole::DigitsBelow9e15:
        return whole_below(number, 9.0e15);
    case Whole::DigitsWhileExact:
        return whole_below(number, TWO_TO_53);
    case Whole::DigitsInInt64:
        // -2^63 is the one end of the range that a double reaches and the type holds.
        if (number == -TWO_TO_63)
            return std::numeric_limits<qint64>::min();
        return whole_below(number, TWO_TO_63);
    case Whole::DigitsAsStored: {
        // Qt keeps whole numbers it can hold exactly as integers, even past 2^53.
        const QVariant stored = value.toVariant();
        // The stored integer is taken instead of the double above, which would round
        // 9007199254740993 to 9007199254740992.
        if (stored.typeId() == QMetaType::LongLong)
            return stored.toLongLong();
        return std::nullopt;
    }
    }
    return std::nullopt;
}

QString number_text(const QJsonValue &value, const JsonTextOptions &options)
{
    // Digits come first so that a short format cannot round a whole number: under BRIEF 1234567
    // stays "1234567", while 1234567.5 becomes "1.23457e+06".
    if (const std::optional<qint64> digits = digits_of(value, options.whole))
        return QString::number(*digits);
    const double number = value.toDouble();
    switch (options.number) {
    case JsonTextOptions::Number::Precise:
        return QString::number(number, 'g', 17);
    case JsonTextOptions::Number::Brief:
        return QString::number(number, 'g', 6);
    case JsonTextOptions::Number::Shortest:
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return QString::number(number, 'g', 17);
}

QString compact_json(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

QString json_text(const QJsonValue &value, const JsonTextOptions &options, const QString &fallback)
{
    QString text;
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return fallback;
    case QJsonValue::Bool:
        if (!options.bools)
            return fallback;
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QJsonValue::Double:
        text = number_text(value, options);
        break;
    case QJsonValue::String:
        text = value.toString();
        break;
    case QJsonValue::Array:
        if (!options.containers)
            return fallback;
        text = compact_json(QJsonDocument(value.toArray()));
        break;
    case QJsonValue::Object:
        if (!options.containers)
            return fallback;
        text = compact_json(QJsonDocument(value.toObject()));
        break;
    }
    if (options.trimmed)
        text = text.trimmed();
    // Compared after trimming, so " <null> " counts as null only when trimmed is set too. A blank
    // string is no null: it comes back as an empty text, not as the fallback.
    if (options.null_text && text == QLatin1String("<null>"))
        return fallback;
    return text;
}

QString json_field(const QJsonObject &record, const char *key, const JsonTextOptions &options, const QString &fallback)
{
    // A missing key yields Undefined, which json_text turns into the fallback. The key is read as
    // Latin-1, so other names need the QString overload.
    return json_text(record.value(QLatin1String(key)), options, fallback);
}

QString json_field(const QJsonObject &record, const QString &key, const JsonTextOptions &options,
                   const QString &fallback)
{
    return json_text(record.value(key), options, fallback);
}

QJsonArray json_objects(const QJsonValue &value)
{
    QJsonArray out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &entry : value.toArray()) {
        // Skipped entries leave no gap, so positions can differ from the source: [{}, null, {}]
        // gives two records.
        if (entry.isObject())
            out.append(entry);
    }
    return out;
}
