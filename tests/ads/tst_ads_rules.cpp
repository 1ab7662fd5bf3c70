/*
 * Tests the rules that pace adverts, as tables of input and expected result: whether an event may
 * show an advert, how long the cooldown still lasts, and how stored values are cleaned. The
 * current time and date are passed in as fixed values, so neither a clock nor a file is involved.
 */
#include "ads/ads_rules.h"

#include <QTest>

#include <limits>

using AdsRules::Pace;
using AdsRules::Shown;

// Qt Test carries table cells in QVariant, which needs these types declared as metatypes.
Q_DECLARE_METATYPE(Pace)
Q_DECLARE_METATYPE(Shown)

namespace {

// NOW is the first second of TODAY, so a stamp even 30 s older lies on the day before. The tables
// pass the date separately, and it is this date that decides the daily count.
constexpr double NOW = 1798761600.0; // 2027-01-01T00:00:00Z
const QString TODAY = QStringLiteral("2027-01-01");
const QString YESTERDAY = QStringLiteral("2026-12-31");

// A negative number of seconds gives a stamp ahead of the clock: shown_ago(-3600) lies one hour
// after NOW.
Shown shown_ago(double seconds, const QString &date = TODAY, int today = 1)
{
    return Shown{NOW - seconds, date, today};
}

} // namespace

class TestAdsRules : public QObject {
    Q_OBJECT
private slots:
    void pace_data();
    void pace();
    void limiter_left_sec_data();
    void limiter_left_sec();
    void normalised_data();
    void normalised();
    void stored_counts_data();
    void stored_counts();
};

void TestAdsRules::pace_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("count");
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<Pace>("verdict");
    // A default Shown stands for no advert so far, which leaves the cadence alone to decide the
    // rows that use it.
    const Shown never;
    QTest::newRow("1st booking") << AdsRules::REASON_SLOT_BOOKED << 1 << never << Pace::OffCadence;
    QTest::newRow("2nd booking") << AdsRules::REASON_SLOT_BOOKED << 2 << never << Pace::Show;
    QTest::newRow("3rd booking") << AdsRules::REASON_SLOT_BOOKED << 3 << never << Pace::OffCadence;
    QTest::newRow("2nd speed-run") << AdsRules::REASON_TICKET_FINISHED << 2 << never << Pace::OffCadence;
    QTest::newRow("6th speed-run") << AdsRules::REASON_TICKET_FINISHED << 6 << never << Pace::Show;
    QTest::newRow("own reason, every event") << QStringLiteral("lesson_done") << 7 << never << Pace::Show;
    // The third event fits the cadence, so the verdict comes from the cooldown. A booking after
    // the same 30 s is allowed, as its cooldown is shorter.
    QTest::newRow("speed-run 30 s after")
        << AdsRules::REASON_TICKET_FINISHED << 3 << shown_ago(30) << Pace::CoolingDown;
    QTest::newRow("booking 30 s after") << AdsRules::REASON_SLOT_BOOKED << 2 << shown_ago(30) << Pace::Show;
    QTest::newRow("booking 5 s after") << AdsRules::REASON_SLOT_BOOKED << 2 << shown_ago(5) << Pace::CoolingDown;
    QTest::newRow("timer 180 s after") << AdsRules::REASON_SESSION << 1 << shown_ago(180) << Pace::Show;
    QTest::newRow("stamp ahead of the clock") << AdsRules::REASON_SESSION << 1 << shown_ago(-3600) << Pace::CoolingDown;
    // 600 s is well past the cooldown, so the daily count decides: 6 today is the limit, 5 is not,
    // and 6 from yesterday no longer counts.
    QTest::newRow("6 today") << AdsRules::REASON_SESSION << 1 << shown_ago(600, TODAY, 6) << Pace::DailyLimit;
    QTest::newRow("6 yesterday") << AdsRules::REASON_SESSION << 1 << shown_ago(600, YESTERDAY, 6) << Pace::Show;
    QTest::newRow("5 today") << AdsRules::REASON_SESSION << 1 << shown_ago(600, TODAY, 5) << Pace::Show;
}

void TestAdsRules::pace()
{
    QFETCH(QString, reason);
    QFETCH(int, count);
    QFETCH(Shown, shown);
    QFETCH(Pace, verdict);
    QCOMPARE(AdsRules::pace(reason, count, shown, NOW, TODAY), verdict);
}

void TestAdsRules::limiter_left_sec_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<int>("left");
    QTest::newRow("never") << Shown{} << 0;
    QTest::newRow("30 s ago") << shown_ago(30) << 150;
    // The remainder is rounded up: 180 - 179.5 = 0.5 s gives 1, so 0 is reported once the cooldown
    // is really over.
    QTest::newRow("half a second short") << shown_ago(179.5) << 1;
    QTest::newRow("cooldown over") << shown_ago(180) << 0;
    // A stamp ahead of the clock is held to one full cooldown: 180, not 180 + 50.
    QTest::newRow("ahead of the clock") << shown_ago(-50) << 180;
}

void TestAdsRules::limiter_left_sec()
{
    QFETCH(Shown, shown);
    QFETCH(int, left);
    QCOMPARE(AdsRules::limiter_left_sec(shown, NOW), left);
}

void TestAdsRules::normalised_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<double>("last_shown_at");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("today");
    QTest::newRow("clean") << shown_ago(30, YESTERDAY, 4) << NOW - 30 << YESTERDAY << 4;
    // A stamp ahead is pulled back to NOW. A bad date, as in the next rows, instead clears the
    // date together with its count and leaves the stamp alone.
    QTest::newRow("stamp ahead") << shown_ago(-99) << NOW << TODAY << 1;
    QTest::newRow("date ahead") << shown_ago(30, QStringLiteral("2027-01-02"), 6) << NOW - 30 << QString() << 0;
    QTest::newRow("not a date") << shown_ago(30, QStringLiteral("вчера"), 3) << NOW - 30 << QString() << 0;
    QTest::newRow("no date") << Shown{} << 0.0 << QString() << 0;
}

void TestAdsRules::normalised()
{
    QFETCH(Shown, shown);
    QFETCH(double, last_shown_at);
    QFETCH(QString, date);
    QFETCH(int, today);
    const Shown clean = AdsRules::normalised(shown, NOW, TODAY);
    QCOMPARE(clean.last_shown_at, last_shown_at);
    QCOMPARE(clean.shown_date, date);
    QCOMPARE(clean.shown_today, today);
}

void TestAdsRules::stored_counts_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("time");
    QTest::newRow("whole") << 4.0 << 4 << 4.0;
    // A count drops the fraction while a time keeps it. Values that are negative, too large or not
    // finite become 0 in both.
    QTest::newRow("fraction") << 2.7 << 2 << 2.7;
    QTest::newRow("negative") << -3.0 << 0 << 0.0;
    QTest::newRow("huge") << 1e15 << 0 << 0.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0 << 0.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0 << 0.0;
}

void TestAdsRules::stored_counts()
{
    QFETCH(double, stored);
    QFETCH(int, count);
    QFETCH(double, time);
    QCOMPARE(AdsRules::count_of(stored), count);
    QCOMPARE(AdsRules::time_of(stored), time);
}

// The rules need no application object, so none is created.
QTEST_APPLESS_MAIN(TestAdsRules)
#include "tst_ads_rules.moc"
