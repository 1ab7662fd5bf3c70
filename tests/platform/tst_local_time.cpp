// Moments shown in local time by the zone rules of each moment, under zones with daylight saving.
#include "platform/local_time.h"

#include <QTest>

#include <ctime>

namespace {

// TZ belongs to the whole process, so a zone set here stays in force for later rows and tests
// until the next call. tzset() makes the C library take up the changed variable.
void use_zone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TestLocalTime : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after the last test, so the process doesn't finish in the zone of
    // whichever row came last.
    void cleanupTestCase() { use_zone("UTC"); }
    void iso_moments_data();
    void iso_moments();
    void unusable_texts_data();
    void unusable_texts();
    void unix_moments_follow_their_own_season();
};

void TestLocalTime::iso_moments_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("local");
    // clang-format off
    QTest::newRow("berlin summer") << QByteArray("Europe/Berlin") << "2027-07-01T10:00:00Z" << "2027-07-01 12:00";
    QTest::newRow("berlin winter") << QByteArray("Europe/Berlin") << "2027-01-15T10:00:00Z" << "2027-01-15 11:00";
    // Berlin's clocks jump from 02:00 to 03:00 at 01:00 UTC on this day. 00:59 UTC plus one hour
    // is 01:59; a minute later the offset is two hours and the local time is 03:00.
    QTest::newRow("berlin before the change") << QByteArray("Europe/Berlin") << "2027-03-28T00:59:00Z" << "2027-03-28 01:59";
    QTest::newRow("berlin after the change") << QByteArray("Europe/Berlin") << "2027-03-28T01:00:00Z" << "2027-03-28 03:00";
    QTest::newRow("new york summer") << QByteArray("America/New_York") << "2027-07-01T10:00:00Z" << "2027-07-01 06:00";
    QTest::newRow("new york winter") << QByteArray("America/New_York") << "2027-12-01T10:00:00Z" << "2027-12-01 05:00";
    QTest::newRow("offset given") << QByteArray("Europe/Berlin") << "2027-07-01T13:00:00+03:00" << "2027-07-01 12:00";
    QTest::newRow("bare offset") << QByteArray("Europe/Berlin") << "2027-07-01T13:00:00+0300" << "2027-07-01 12:00";
    QTest::newRow("fractions") << QByteArray("Europe/Berlin") << "2027-07-01T10:00:00.123456Z" << "2027-07-01 12:00";
    // A text without a zone is read as UTC, giving 12:00; read as local time it would stay 10:00.
    QTest::newRow("no zone is utc") << QByteArray("Europe/Berlin") << "2027-07-01T10:00:00" << "2027-07-01 12:00";
    QTest::newRow("moscow") << QByteArray("Europe/Moscow") << "2027-07-01T11:07:00Z" << "2027-07-01 14:07";
    // clang-format on
}

void TestLocalTime::iso_moments()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, iso);
    QFETCH(QString, local);
    // The zone has to be set before the conversion, since the local time depends on it.
    use_zone(zone);
    const QDateTime moment = LocalTime::from_iso(iso);
    QVERIFY(moment.isValid());
    QCOMPARE(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm")), local);
    // The last five characters of the expected text are its HH:mm part, so the second route
    // through parse_iso is held to the same row.
    QCOMPARE(LocalTime::hh_mm(LocalTime::parse_iso(iso)), local.right(5));
}

void TestLocalTime::unusable_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    // A date alone is refused rather than taken as midnight.
    QTest::newRow("date only") << "2027-07-01";
    QTest::newRow("time only") << "10:00:00";
    QTest::newRow("words") << "вчера";
    QTest::newRow("bad month") << "2027-13-01T10:00:00Z";
    QTest::newRow("trailing text") << "2027-07-01T10:00:00Z<b>";
}

// No zone is set here because these texts must fail under any zone. The failure shows as an
// invalid moment or an empty time, not as a made-up one.
void TestLocalTime::unusable_texts()
{
    QFETCH(QString, text);
    QVERIFY(!LocalTime::from_iso(text).isValid());
    QVERIFY(LocalTime::hh_mm(LocalTime::parse_iso(text)).isEmpty());
}

void TestLocalTime::unix_moments_follow_their_own_season()
{
    use_zone("Europe/Berlin");
    // The trailing Z makes the number of seconds independent of the zone set above.
    const qint64 summer = QDateTime::fromString("2027-07-01T10:00:00Z", Qt::ISODate).toSecsSinceEpoch();
    const qint64 winter = QDateTime::fromString("2027-01-15T10:00:00Z", Qt::ISODate).toSecsSinceEpoch();
    QCOMPARE(LocalTime::from_unix_seconds(summer).toString("HH:mm"), QStringLiteral("12:00"));
    QCOMPARE(LocalTime::from_unix_seconds(winter).toString("HH:mm"), QStringLiteral("11:00"));
    QCOMPARE(LocalTime::from_unix_ms(winter * 1000).toString("HH:mm"), QStringLiteral("11:00"));
    // Offsets are in seconds east of UTC: 7200 is two hours in summer, 3600 one hour in winter.
    // Both are asked under one zone setting, so the offset must come from the moment itself.
    QCOMPARE(LocalTime::offset_at(LocalTime::from_unix_seconds(summer)), 7200);
    QCOMPARE(LocalTime::offset_at(LocalTime::from_unix_seconds(winter)), 3600);
    QCOMPARE(LocalTime::date_text(LocalTime::from_unix_seconds(winter)), QStringLiteral("15.01.2027"));
}

QTEST_GUILESS_MAIN(TestLocalTime)
#include "tst_local_time.moc"
