/*
 * Checks how a credentials record is read, turned into text to copy, given a readable expiry and
 * decoded to image bytes. The tests are table driven: Qt Test runs a function that has a _data
 * twin once for each row, and the columns declared there are fetched by QFETCH or compared by
 * QTEST. The rows are independent of each other apart from the TZ variable, which expiry() sets
 * afresh before it formats a date.
 */
#include "qr/qr_show_rules.h"

#include <QJsonDocument>
#include <QTest>

#include <ctime>

class TestQrShowRules : public QObject {
    Q_OBJECT

private slots:
    void reads_the_record_data();
    void reads_the_record();
    void expiry_data();
    void expiry();
    void png_bytes_data();
    void png_bytes();
};

void TestQrShowRules::reads_the_record_data()
{
    // clang-format off
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("copy");

    QTest::newRow("flat login and password")
        << R"({"login":"ivanov","password":"s3cret"})" << "" << "ivanov" << "" << ""
        << "Логин: ivanov\nПароль: s3cret";
    QTest::newRow("flat, fullName of a flat record is no title")
        << R"({"login":"a","fullName":"Анна","otp":"123456","qrPayload":"zorvel://login?t=T1"})" << "" << "a"
        << "123456" << "zorvel://login?t=T1" << "Логин: a\nКод: 123456\nQR: zorvel://login?t=T1";
    QTest::newRow("payload stands in for a missing qrPayload")
        << R"({"payload":"T2"})" << "" << "" << "" << "T2" << "QR: T2";
    // The presence of the key decides, not its value: a null qrPayload gives an empty payload and
    // T3 is not used.
    QTest::newRow("a null qrPayload hides payload")
        << R"({"qrPayload":null,"payload":"T3","login":"b"})" << "" << "b" << "" << "" << "Логин: b";
    // Non-empty credentials win over the user object, so the login is petrov and not outer; user
    // supplies the name.
    QTest::newRow("nested with the user's name")
        << R"({"user":{"fullName":"Пётр Петров","login":"outer"},"credentials":{"login":"petrov","password":"p","qrPayload":"T4"}})"
        << "Пётр Петров" << "petrov" << "" << "T4" << "Логин: petrov\nПароль: p\nQR: T4";
    QTest::newRow("nested without a user")
        << R"({"credentials":{"login":"c"}})" << "" << "c" << "" << "" << "Логин: c";
    // An empty credentials object counts as none, so the record is read as flat and user.fullName
    // is not taken as the name.
    QTest::newRow("empty credentials read the top level")
        << R"({"credentials":{},"login":"top","user":{"fullName":"X"}})" << "" << "top" << "" << "" << "Логин: top";
    // Values that are not strings still become text: numbers as digits, arrays and objects as
    // compact JSON.
    QTest::newRow("numbers and wrong types")
        << R"({"login":42,"otp":123456,"password":["x"],"qrPayload":{"a":1}})" << "" << "42" << "123456"
        << R"({"a":1})" << "Логин: 42\nПароль: [\"x\"]\nКод: 123456\nQR: {\"a\":1}";
    // The word null in angle brackets counts as absent, just as a JSON null does, and with nothing
    // to show the copy text is empty too.
    QTest::newRow("server nulls") << R"({"login":"<null>","otp":null})" << "" << "" << "" << "" << "";
    // clang-format on
}

void TestQrShowRules::reads_the_record()
{
    QFETCH(QString, json);
    const Credentials credentials = QrShowRules::read(QJsonDocument::fromJson(json.toUtf8()).object());
    QTEST(credentials.full_name, "name");
    QTEST(credentials.login, "login");
    QTEST(credentials.otp, "otp");
    QTEST(credentials.payload, "payload");
    // The password has no column of its own; it is checked here, through its line in the copied
    // text.
    QTEST(QrShowRules::copy_text(credentials), "copy");
}

void TestQrShowRules::expiry_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");

    const QByteArray moscow = "Europe/Moscow";
    const QByteArray new_york = "America/New_York";
    QTest::newRow("UTC in Moscow") << "2026-11-27T10:15:00Z" << moscow << "27.11.2026 13:15";
    QTest::newRow("UTC in New York") << "2026-11-27T10:15:00Z" << new_york << "27.11.2026 05:15";
    QTest::newRow("UTC at UTC") << "2026-11-27T10:15:00Z" << QByteArray("UTC") << "27.11.2026 10:15";
    QTest::newRow("Moscow time in Moscow") << "2026-11-27T13:15:00+03:00" << moscow << "27.11.2026 13:15";
    QTest::newRow("Moscow time in New York") << "2026-11-27T13:15:00+03:00" << new_york << "27.11.2026 05:15";
    // 22:30 UTC is 01:30 in Moscow (+3), so day, month and year all roll over, and the fraction of
    // a second is dropped.
    QTest::newRow("over midnight") << "2026-12-31T22:30:00.123Z" << moscow << "01.01.2027 01:30";
    // 10:15 at +05:30 is 04:45 UTC; a space in place of the T, missing seconds and an offset
    // without a colon are accepted.
    QTest::newRow("compact offset") << "2026-11-27 10:15+0530" << QByteArray("UTC") << "27.11.2026 04:45";
    QTest::newRow("negative offset") << "2026-11-27T10:15:00-02:00" << moscow << "27.11.2026 15:15";
    // By the zone rules of the moment shown, whatever season the device is in now.
    QTest::newRow("Berlin summer") << "2027-07-01T10:00:00Z" << QByteArray("Europe/Berlin") << "01.07.2027 12:00";
    QTest::newRow("Berlin winter") << "2027-01-15T10:00:00Z" << QByteArray("Europe/Berlin") << "15.01.2027 11:00";
    QTest::newRow("New York summer") << "2027-07-01T10:00:00Z" << new_york << "01.07.2027 06:00";
    QTest::newRow("the night the clocks go back")
        << "2026-10-25T00:59:00Z" << QByteArray("Europe/Berlin") << "25.10.2026 02:59";
    QTest::newRow("an hour later") << "2026-10-25T01:59:00Z" << QByteArray("Europe/Berlin") << "25.10.2026 02:59";
    QTest::newRow("no suffix is shown as written") << "2026-11-27T10:15:00" << new_york << "27.11.2026 10:15";
    QTest::newRow("blanks around") << "  2026-11-27T10:15  " << moscow << "27.11.2026 10:15";
    QTest::newRow("blank") << "   " << moscow << "";
    // Text that does not parse comes back trimmed rather than being dropped.
    QTest::newRow("not a date") << " завтра " << moscow << "завтра";
    QTest::newRow("no such day") << "2026-02-30T10:15:00Z" << moscow << "2026-02-30T10:15:00Z";
    QTest::newRow("bad offset") << "2026-11-27T10:15:00+25:00" << moscow << "2026-11-27T10:15:00+25:00";
}

void TestQrShowRules::expiry()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, zone);
    qputenv("TZ", zone);
    // TZ belongs to the whole process, and tzset() makes the C library take up the new value;
    // without it a row could be formatted in the zone of the row before.
    tzset();
    QTEST(QrShowRules::expiry_text(value), "text");
}

void TestQrShowRules::png_bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const QString b64 = QString::fromLatin1(png.toBase64());
    QTest::newRow("plain") << b64 << png;
    QTest::newRow("data URL") << "data:image/png;base64," + b64 << png;
    // The line break falls after the first four characters, as in Base64 that was wrapped for
    // transport, and must not end the decoding.
    QTest::newRow("wrapped lines") << b64.left(4) + "\n" + b64.mid(4) << png;
    QTest::newRow("empty") << "  " << QByteArray();
    QTest::newRow("only the header") << "data:image/png;base64," << QByteArray();
    QTest::newRow("not Base64") << "это не картинка" << QByteArray();
}

void TestQrShowRules::png_bytes()
{
    QFETCH(QString, text);
    QTEST(QrShowRules::png_bytes(text), "bytes");
}

QTEST_GUILESS_MAIN(TestQrShowRules)
#include "tst_qr_show_rules.moc"
