/*
 * Runs a table of JSON values through json_text under seven option sets and compares each result
 * with a written-out text. Option sets and expected texts are matched by position alone, so SETS
 * and the lists in cases() have to change together. Further tests hold json_field to what
 * json_text gives for the same value, and json_objects to the objects lying directly in an array.
 * FALLBACK is handed in as the text for values that an option set has no text for.
 */
#include "platform/json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// The dash equals no other expected text in the table, so a fallback can't be mistaken for an
// empty or converted value.
const QString FALLBACK = QStringLiteral("—");

struct OptionSet {
    const char *name;
    JsonTextOptions options;
};

// The position here is the index into Case::texts, so adding or moving a set means the same change
// in every row of cases(). The size check in texts_data() notices a missing column but not two
// swapped ones.
const OptionSet SETS[] = {
    {"precise", JsonText::PRECISE},     {"precise trimmed", JsonText::PRECISE_TRIMMED},
    {"query", JsonText::QUERY},         {"brief", JsonText::BRIEF},
    {"display", JsonText::DISPLAY},     {"id", JsonText::ID},
    {"as stored", JsonText::AS_STORED},
};
constexpr int SET_COUNT = int(sizeof(SETS) / sizeof(SETS[0]));

// One value and what each option set, in the order of SETS, makes of it.
struct Case {
    const char *name;
    QJsonValue value;
    QStringList texts;
};

// Trimming comes before the null check: " <null> " gives the fallback under id, which trims, but
// stays as it is under display, which doesn't. An empty string stays empty, while null and
// undefined give the fallback in every set. Arrays and objects become compact JSON under query and
// display only, and id refuses booleans.
QList<Case> cases()
{
    const QString fb = FALLBACK;
    // Seventeen significant digits tell any two doubles apart but also show the binary rounding,
    // hence the final 1 here and 0.10000000000000001 for 0.1. Brief keeps six digits, so
    // 1.23456789 becomes 1.23457.
    const QString g17_1e300 = QStringLiteral("1.0000000000000001e+300");
    const QString neg_g17_1e300 = "-" + g17_1e300;
    // From 2^53 on, doubles can't hold every whole number. 9007199254740993 lies halfway between
    // two doubles and rounds to the even one, 9007199254740992, so a conversion through double
    // loses the last digit.
    const QString two_53 = QStringLiteral("9007199254740992");
    // The id set writes whole numbers in full as long as they fit a signed 64-bit integer. -2^63
    // still fits and comes out exactly; 2^63 is one too large and falls back to this 17-digit
    // form.
    const QString g17_2_63 = QStringLiteral("9.2233720368547758e+18");
    const QString neg_g17_2_63 = "-" + g17_2_63;
    // With 17 digits of precision an exponent of 15 is still written out in full, while 1e17
    // reaches the limit and becomes 1e+17. With six digits the same value is 9.005e+15.
    const QString e_9005 = QStringLiteral("9005000000000000");
    return {
        {"whole", QJsonValue(42), {"42", "42", "42", "42", "42", "42", "42"}},
        {"negative", QJsonValue(-7), {"-7", "-7", "-7", "-7", "-7", "-7", "-7"}},
        {"zero", QJsonValue(0.0), {"0", "0", "0", "0", "0", "0", "0"}},
        {"fraction", QJsonValue(1.5), {"1.5", "1.5", "1.5", "1.5", "1.5", "1.5", "1.5"}},
        {"tenth",
         QJsonValue(0.1),
         {"0.10000000000000001", "0.10000000000000001", "0.10000000000000001", "0.1", "0.1", "0.10000000000000001",
          "0.1"}},
        {"many digits",
         QJsonValue(1.23456789),
         {"1.2345678899999999", "1.2345678899999999", "1.2345678899999999", "1.23457", "1.23456789",
          "1.2345678899999999", "1.23456789"}},
        {"1e300", QJsonValue(1e300), {g17_1e300, g17_1e300, g17_1e300, "1e+300", "1e+300", g17_1e300, "1e+300"}},
        {"-1e300",
         QJsonValue(-1e300),
         {neg_g17_1e300, neg_g17_1e300, neg_g17_1e300, "-1e+300", "-1e+300", neg_g17_1e300, "-1e+300"}},
        {"9.005e15, between 9e15 and 2^53",
         QJsonValue(9.005e15),
         {e_9005, e_9005, e_9005, "9.005e+15", e_9005, e_9005, e_9005}},
        {"2^53", QJsonValue(9007199254740992.0), {two_53, two_53, two_53, "9.0072e+15", two_53, two_53, two_53}},
        // Qt holds it exactly as an integer; only the as-stored rule keeps the last digit.
        {"integer past 2^53",
         QJsonValue(qint64(9007199254740993)),
         {two_53, two_53, two_53, "9.0072e+15", two_53, two_53, "9007199254740993"}},
        {"1e17", QJsonValue(1e17), {"1e+17", "1e+17", "1e+17", "1e+17", "1e+17", "100000000000000000", "1e+17"}},
        {"9.2e18 near the 64-bit limit",
         QJsonValue(9.2e18),
         {"9.2e+18", "9.2e+18", "9.2e+18", "9.2e+18", "9.2e+18", "9200000000000000000", "9.2e+18"}},
        {"-2^63, the last whole number of the range",
         QJsonValue(-9223372036854775808.0),
         {neg_g17_2_63, neg_g17_2_63, neg_g17_2_63, "-9.22337e+18", "-9223372036854776000", "-9223372036854775808",
          "-9223372036854776000"}},
        {"2^63, the first past the range",
         QJsonValue(9223372036854775808.0),
         {g17_2_63, g17_2_63, g17_2_63, "9.22337e+18", "9223372036854776000", g17_2_63, "9223372036854776000"}},
        {"null", QJsonValue(), {fb, fb, fb, fb, fb, fb, fb}},
        {"undefined", QJsonObject().value("absent"), {fb, fb, fb, fb, fb, fb, fb}},
        {"true", QJsonValue(true), {"true", "true", "true", "true", "true", fb, "true"}},
        {"false", QJsonValue(false), {"false", "false", "false", "false", "false", fb, "false"}},
        {"text", QJsonValue("Анна"), {"Анна", "Анна", "Анна", "Анна", "Анна", "Анна", "Анна"}},
        {"empty text", QJsonValue(""), {"", "", "", "", "", "", ""}},
        {"blanks around", QJsonValue(" a "), {" a ", "a", " a ", " a ", " a ", "a", " a "}},
        {"<null> text", QJsonValue("<null>"), {"<null>", "<null>", "<null>", "<null>", fb, fb, "<null>"}},
        {"<null> with blanks",
         QJsonValue(" <null> "),
         {" <null> ", "<null>", " <null> ", " <null> ", " <null> ", fb, " <null> "}},
        {"array", QJsonValue(QJsonArray{1, "a"}), {fb, fb, "[1,\"a\"]", fb, "[1,\"a\"]", fb, fb}},
        {"object", QJsonValue(QJsonObject{{"k", "v"}}), {fb, fb, "{\"k\":\"v\"}", fb, "{\"k\":\"v\"}", fb, fb}},
    };
}

} // namespace

class TestJsonText : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    // A field reads as its value does, and a missing one as the fallback.
    void fields_read_as_their_values();
    void objects_data();
    void objects();
};

void TestJsonText::texts_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    for (const Case &c : cases()) {
        // On a mismatch QCOMPARE returns from here, before at() below could index past the end of
        // a short list.
        QCOMPARE(c.texts.size(), SET_COUNT);
        for (int set = 0; set < SET_COUNT; ++set)
            QTest::addRow("%s: %s", SETS[set].name, c.name) << set << c.value << c.texts.at(set);
    }
}

void TestJsonText::texts()
{
    QFETCH(int, set);
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(json_text(value, SETS[set].options, FALLBACK), text);
}

void TestJsonText::fields_read_as_their_values()
{
    // The blanks around the name separate the trimming sets from the others. "none" is a stored
    // null, whereas "missing" has no entry and reads as undefined.
    const QJsonObject record{{"id", 42}, {"name", " Анна "}, {"none", QJsonValue::Null}};
    for (int set = 0; set < SET_COUNT; ++set) {
        const JsonTextOptions &options = SETS[set].options;
        for (const char *key : {"id", "name", "none", "missing"}) {
            const QString expected = json_text(record.value(QLatin1String(key)), options, FALLBACK);
            QCOMPARE(json_field(record, key, options, FALLBACK), expected);
            // The key can be a C string or a QString, and both forms must agree.
            QCOMPARE(json_field(record, QString::fromLatin1(key), options, FALLBACK), expected);
        }
    }
    // The loop only compares two functions with each other; this line fixes the actual text for an
    // absent field.
    QCOMPARE(json_field(record, "missing", JsonText::DISPLAY, FALLBACK), FALLBACK);
}

void TestJsonText::objects_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QJsonArray>("objects");
    const QJsonObject a{{"id", 1}};
    const QJsonObject b{{"id", 2}};
    QTest::newRow("objects in order") << QJsonValue(QJsonArray{a, b}) << QJsonArray{a, b};
    // Only the top level counts: the b inside the nested array is passed over, so b appears once
    // in the result.
    QTest::newRow("others left out") << QJsonValue(QJsonArray{1, a, "x", QJsonValue::Null, QJsonArray{b}, b})
                                     << QJsonArray{a, b};
    QTest::newRow("empty list") << QJsonValue(QJsonArray()) << QJsonArray();
    QTest::newRow("an object is no list") << QJsonValue(a) << QJsonArray();
    // A string is not parsed, even when its content would be a valid JSON array.
    QTest::newRow("text") << QJsonValue("[{}]") << QJsonArray();
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QJsonArray();
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonArray();
}

void TestJsonText::objects()
{
    QFETCH(QJsonValue, value);
    QFETCH(QJsonArray, objects);
    QCOMPARE(json_objects(value), objects);
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
