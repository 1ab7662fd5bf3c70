#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// How a JSON value from a server or a plugin is read as text. Every reader goes through
// json_text; the readers differ only in the named choices below, and each kind of reader
// has one of the option sets of JsonText.
struct JsonTextOptions {
    // Whether a whole number is written as plain digits before the number format is asked.
    enum class Whole {
        AsNumber, // no rule of its own: the number format writes it
        DigitsBelow9e15, // plain digits below 9e15 in size
        DigitsWhileExact, // plain digits below 2^53, where a double still holds every neighbour
        DigitsInInt64, // plain digits across the 64-bit range
        DigitsAsStored, // plain digits, exactly, when Qt holds the number as an integer
    };
    // How every other number is written, whole numbers past their digit rule included (so
    // 1e300 comes out in the form of the format, never through a cast to an integer).
    enum class Number {
        Precise, // 'g' with 17 significant digits: reads back as the same double, and
        // writes whole numbers below 1e17 as plain digits
        Brief, // 'g' with 6 significant digits
        Shortest, // the shortest text that reads back as the same double
    };

    Whole whole = Whole::AsNumber;
    Number number = Number::Precise;
    bool bools = true; // true and false as "true" and "false"; else the fallback
    bool containers = false; // arrays and objects as compact JSON; else the fallback
    bool trimmed = false; // blanks around the text removed (the fallback is left as given)
    bool null_text = false; // the text "<null>" (once trimmed) counts as null
};

// Null and a missing value always give the fallback.
QString json_text(const QJsonValue &value, const JsonTextOptions &options, const QString &fallback = {});
// One field of a record as text, read as json_text reads it.
QString json_field(const QJsonObject &record, const char *key, const JsonTextOptions &options,
                   const QString &fallback = {});
QString json_field(const QJsonObject &record, const QString &key, const JsonTextOptions &options,
                   const QString &fallback = {});
// The records of a list, in order: what is not an object is left out, and a value that is not an
// array gives none.
QJsonArray json_objects(const QJsonValue &value);

namespace JsonText {
using Whole = JsonTextOptions::Whole;
using Number = JsonTextOptions::Number;

// Texts, numbers and flags inside records: ids, names, the health body, the session's user.
inline constexpr JsonTextOptions PRECISE{};
// The same, trimmed: names and ids inside chat records.
inline constexpr JsonTextOptions PRECISE_TRIMMED{.trimmed = true};
// A query value: arrays and objects travel as their JSON.
inline constexpr JsonTextOptions QUERY{.containers = true};
// Notification fields: a fraction in six digits is enough for a line of text.
inline constexpr JsonTextOptions BRIEF{.whole = Whole::DigitsBelow9e15, .number = Number::Brief};
// What the kit shows: anything has a text, and the server's "<null>" is nothing.
inline constexpr JsonTextOptions DISPLAY{
    .whole = Whole::DigitsWhileExact, .number = Number::Shortest, .containers = true, .null_text = true};
// An id from outside data (a redirect, a push): a flag is no id, blanks and "<null>" are none.
inline constexpr JsonTextOptions ID{.whole = Whole::DigitsInInt64, .bools = false, .trimmed = true, .null_text = true};
// Numbers as Qt holds them, as QVariant writes them: what plugins and error replies hand over.
inline constexpr JsonTextOptions AS_STORED{.whole = Whole::DigitsAsStored, .number = Number::Shortest};
} // namespace JsonText
