/*
 * Checks the nightly maintenance window, which is open from 23:00 up to but not including 01:00 by
 * Moscow time, a fixed three hours ahead of UTC. Unix times are turned into a Moscow second of the
 * day, and the open test, the time left and the clock text all work from that number. Because the
 * window crosses midnight, the tables crowd around 23:00, 00:00 and 01:00, where an error of one
 * second or one day would show. Other tests cover the start and end of the current or next window,
 * device time zones, and values out of range.
 */
#include "maintenance/maintenance_window.h"
#include "test_clock.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// The unix_time time at which Moscow's clock reads the given time on 10 March 2024.
double moscow(int hour, int minute, int second = 0)
{
    // A fixed offset of 3 hours is used instead of a named zone, so the expected values do not
    // depend on the machine's time zone data. All times fall on one date: moscow(0, 30) is the
    // early morning of the 10th, and the night that follows moscow(23, 0) needs a day added.
    const QDateTime at(QDate(2024, 3, 10), QTime(hour, minute, second), QTimeZone(3 * 3600));
    return double(at.toSecsSinceEpoch());
}

} // namespace

class TestMaintenanceWindow : public QObject {
    Q_OBJECT

private slots:
    void window_boundaries_data();
    void window_boundaries();
    void device_zone_does_not_matter_data();
    void device_zone_does_not_matter();
    void countdown_texts_data();
    void countdown_texts();
    void clock_texts_data();
    void clock_texts();
    void seconds_of_day_wrap_and_clamp();
    void bounds_of_the_current_or_next_window_data();
    void bounds_of_the_current_or_next_window();
    void unix_for_moscow_stays_on_today();
    void times_that_name_no_day();
};

void TestMaintenanceWindow::window_boundaries_data()
{
    QTest::addColumn<double>("unix_time");
    QTest::addColumn<bool>("open");
    // Seconds left until 01:00, or 0 whenever the window is closed.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("moscow_seconds");

    QTest::newRow("22:59:59 closed") << moscow(22, 59, 59) << false << 0 << 82799;
    // Fractions are cut off, not rounded: 82799.999 stays 82799, so the window does not open a
    // millisecond early.
    QTest::newRow("22:59:59.999 closed") << moscow(22, 59, 59) + 0.999 << false << 0 << 82799;
    QTest::newRow("23:00:00 opens") << moscow(23, 0) << true << 7200 << 82800;
    // Half an hour to midnight plus the hour after it: 1800 + 3600 = 5400 seconds left.
    QTest::newRow("23:30") << moscow(23, 30) << true << 5400 << 84600;
    QTest::newRow("23:59") << moscow(23, 59) << true << 3660 << 86340;
    QTest::newRow("23:59:59") << moscow(23, 59, 59) << true << 3601 << 86399;
    // The second of the day drops from 86399 to 0 here while the time left goes on from 3601 to
    // 3600, so the two sides of midnight need separate arithmetic.
    QTest::newRow("midnight") << moscow(0, 0) << true << 3600 << 0;
    QTest::newRow("00:30") << moscow(0, 30) << true << 1800 << 1800;
    QTest::newRow("00:59:59 last second") << moscow(0, 59, 59) << true << 1 << 3599;
    // The end is exclusive: 00:59:59 still has one second left, and 01:00:00 is already closed.
    QTest::newRow("01:00:00 closed") << moscow(1, 0) << false << 0 << 3600;
    QTest::newRow("noon") << moscow(12, 0) << false << 0 << 43200;
    QTest::newRow("UTC 20:30 is 23:30 in Moscow")
        << double(QDateTime(QDate(2024, 3, 10), QTime(20, 30), QTimeZone::utc()).toSecsSinceEpoch()) << true << 5400
        << 84600;
    QTest::newRow("UTC 21:00 is midnight in Moscow")
        << double(QDateTime(QDate(2024, 12, 31), QTime(21, 0), QTimeZone::utc()).toSecsSinceEpoch()) << true << 3600
        << 0;
    QTest::newRow("epoch is 03:00") << 0.0 << false << 0 << 10800;
    QTest::newRow("before the epoch, 02:59:59") << -1.0 << false << 0 << 10799;
    // Times before 1970 are negative but follow the same rule: -9000 + 10800 = 1800, which is
    // 00:30.
    QTest::newRow("before the epoch, 00:30") << -9000.0 << true << 1800 << 1800;
}

void TestMaintenanceWindow::window_boundaries()
{
    QFETCH(double, unix_time);
    QFETCH(bool, open);
    QFETCH(int, left);
    QFETCH(int, moscow_seconds);
    QCOMPARE(MaintenanceWindow::moscow_seconds(unix_time), moscow_seconds);
    QCOMPARE(MaintenanceWindow::moscow_minutes(unix_time), moscow_seconds / 60);
    QCOMPARE(MaintenanceWindow::is_window_seconds(moscow_seconds), open);
    QCOMPARE(MaintenanceWindow::is_window_open(unix_time), open);
    // seconds_until_end() and is_window_seconds() take a second of the day, while is_window_open()
    // takes a unix time. All are numbers, so the compiler would not notice a mix-up.
    QCOMPARE(MaintenanceWindow::seconds_until_end(moscow_seconds), left);
}

// The device's zone and offset never enter the rule: one instant is one Moscow time, whether
// the clock's reading carries Vladivostok's, Lisbon's or New York's offset, and whatever the
// process's own zone is.
void TestMaintenanceWindow::device_zone_does_not_matter_data()
{
    QTest::addColumn<QDateTime>("device_time");
    QTest::addColumn<QByteArray>("process_zone");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("moscow_clock");

    // 06:30 at UTC+10 is 20:30 UTC of the day before, which is 23:30 in Moscow. The device's date
    // and Moscow's date differ here.
    QTest::newRow("UTC+10 morning is 23:30 in Moscow")
        << QDateTime(QDate(2024, 3, 11), QTime(6, 30), QTimeZone(10 * 3600)) << QByteArray("Asia/Vladivostok") << true
        << QStringLiteral("23:30:00");
    QTest::newRow("UTC-5 evening is 01:00 in Moscow")
        << QDateTime(QDate(2024, 3, 10), QTime(17, 0), QTimeZone(-5 * 3600)) << QByteArray("America/New_York") << false
        << QStringLiteral("01:00:00");
    QTest::newRow("UTC-5 at 16:59:59 is 00:59:59 in Moscow")
        << QDateTime(QDate(2024, 3, 10), QTime(16, 59, 59), QTimeZone(-5 * 3600)) << QByteArray("America/New_York")
        << true << QStringLiteral("00:59:59");
    QTest::newRow("UTC+0 at 19:59:59 is 22:59:59 in Moscow")
        << QDateTime(QDate(2024, 7, 1), QTime(19, 59, 59), QTimeZone(0)) << QByteArray("Europe/Lisbon") << false
        << QStringLiteral("22:59:59");
    QTest::newRow("summer time elsewhere moves nothing")
        << QDateTime(QDate(2024, 7, 1), QTime(22, 0), QTimeZone(2 * 3600)) << QByteArray("Europe/Berlin") << true
        << QStringLiteral("23:00:00");
    // 01:30 less 5 h 30 min is 20:00 UTC, exactly 23:00 in Moscow. An offset cut to whole hours
    // would miss the opening.
    QTest::newRow("half-hour offset") << QDateTime(QDate(2024, 3, 11), QTime(1, 30), QTimeZone(5 * 3600 + 1800))
                                      << QByteArray("Asia/Kolkata") << true << QStringLiteral("23:00:00");
}

void TestMaintenanceWindow::device_zone_does_not_matter()
{
    QFETCH(QDateTime, device_time);
    QFETCH(QByteArray, process_zone);
    QFETCH(bool, open);
    QFETCH(QString, moscow_clock);

    // The zone is an environment variable of the whole process, so the old value is kept to be put
    // back for the rows and tests that follow.
    const QByteArray old_zone = qgetenv("TZ");
    qputenv("TZ", process_zone);
    TestClock clock;
    clock.set_utc(device_time);
    const double now = MaintenanceWindow::now_unix(clock);
    const bool seen_open = MaintenanceWindow::is_window_open(clock);
    const QString seen_clock = MaintenanceWindow::clock_text(MaintenanceWindow::moscow_seconds(now));
    // qgetenv() gives a null array when the variable was not set and an empty one when it was set
    // to nothing. Restoring keeps the two cases apart.
    if (old_zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", old_zone);
    // The comparisons wait until the zone is restored, because a failing QCOMPARE returns from the
    // function at once and would leave the changed zone in place.
    QCOMPARE(seen_open, open);
    QCOMPARE(seen_clock, moscow_clock);
}

void TestMaintenanceWindow::countdown_texts_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Minutes are not carried into hours: 7200 seconds read as 120:00, not 2:00:00.
    QTest::newRow("whole window") << 7200 << QStringLiteral("120:00");
    QTest::newRow("half past eleven") << 5400 << QStringLiteral("90:00");
    QTest::newRow("an hour and a minute") << 3660 << QStringLiteral("61:00");
    QTest::newRow("an hour") << 3600 << QStringLiteral("60:00");
    QTest::newRow("a minute") << 60 << QStringLiteral("01:00");
    QTest::newRow("last second") << 1 << QStringLiteral("00:01");
    QTest::newRow("seconds padded") << 65 << QStringLiteral("01:05");
    QTest::newRow("zero") << 0 << QStringLiteral("00:00");
    QTest::newRow("negative") << -5 << QStringLiteral("00:00");
    // The smallest int has no positive counterpart, so this value must be caught as negative
    // without flipping its sign.
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << QStringLiteral("00:00");
    // 6000000 / 60 = 100000. Two digits are the least width for minutes, not a limit.
    QTest::newRow("minutes past a hundred thousand") << 6000000 << QStringLiteral("100000:00");
}

void TestMaintenanceWindow::countdown_texts()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(MaintenanceWindow::format_countdown(seconds), text);
}

void TestMaintenanceWindow::clock_texts_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight") << 0 << QStringLiteral("00:00:00");
    // 84605 = 23 * 3600 + 30 * 60 + 5.
    QTest::newRow("half past eleven and five") << 84605 << QStringLiteral("23:30:05");
    QTest::newRow("last second") << 86399 << QStringLiteral("23:59:59");
    // A value past the day stops at the last second. Wrapping would turn 90000 into 01:00:00.
    QTest::newRow("past the day clamps") << 90000 << QStringLiteral("23:59:59");
    QTest::newRow("negative clamps") << -1 << QStringLiteral("00:00:00");
}

void TestMaintenanceWindow::clock_texts()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(MaintenanceWindow::clock_text(seconds), text);
}

void TestMaintenanceWindow::seconds_of_day_wrap_and_clamp()
{
    // The window test wraps a second of the day; the time left clamps it.
    QVERIFY(MaintenanceWindow::is_window_seconds(-1)); // 23:59:59
    // 90000 wraps to 3600, the first second after the window closes.
    QVERIFY(!MaintenanceWindow::is_window_seconds(86400 + 3600)); // 01:00 the next day
    // Five whole days drop out and leave second 10, which is 00:00:10 and inside the window.
    QVERIFY(MaintenanceWindow::is_window_seconds(86400 * 5 + 10));
    QCOMPARE(MaintenanceWindow::seconds_until_end(-1), 3600); // counts as midnight
    // The clamped 86399 leaves one second to midnight plus the hour after it, so 3601.
    QCOMPARE(MaintenanceWindow::seconds_until_end(90000), 3601); // counts as 23:59:59
}

void TestMaintenanceWindow::bounds_of_the_current_or_next_window_data()
{
    QTest::addColumn<double>("unix_time");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    // The expected result of next_opening_unix(): the end of the window while it is open, and the
    // given time itself while it is closed, since there is nothing to wait for.
    QTest::addColumn<double>("opening");

    const double day = 86400;
    QTest::newRow("morning: tonight's window") << moscow(9, 0) << moscow(23, 0) << moscow(1, 0) + day << moscow(9, 0);
    QTest::newRow("22:59:59: tonight's window")
        << moscow(22, 59, 59) << moscow(23, 0) << moscow(1, 0) + day << moscow(22, 59, 59);
    QTest::newRow("23:00: open until 01:00")
        << moscow(23, 0) << moscow(23, 0) << moscow(1, 0) + day << moscow(1, 0) + day;
    // After midnight the current window began on the previous date, so its start is 23:00 less a
    // day, while the end is 01:00 of the same date.
    QTest::newRow("00:30: opened yesterday") << moscow(0, 30) << moscow(23, 0) - day << moscow(1, 0) << moscow(1, 0);
    QTest::newRow("00:59:59: still yesterday's")
        << moscow(0, 59, 59) << moscow(23, 0) - day << moscow(1, 0) << moscow(1, 0);
    // At 01:00 sharp the old window is over and the answer jumps ahead to the one that starts at
    // 23:00 the same day.
    QTest::newRow("01:00: tonight's window") << moscow(1, 0) << moscow(23, 0) << moscow(1, 0) + day << moscow(1, 0);
}

void TestMaintenanceWindow::bounds_of_the_current_or_next_window()
{
    QFETCH(double, unix_time);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, opening);
    // The start is included and the end is not, so the seconds tested around each bound below must
    // give opposite answers.
    const MaintenanceWindow::Bounds bounds = MaintenanceWindow::current_or_next(unix_time);
    QCOMPARE(double(bounds.start_unix), start);
    QCOMPARE(double(bounds.end_unix), end);
    QCOMPARE(double(MaintenanceWindow::next_opening_unix(unix_time)), opening);
    // Each bound lies on the rule's own edges.
    QVERIFY(MaintenanceWindow::is_window_open(double(bounds.start_unix)));
    QVERIFY(!MaintenanceWindow::is_window_open(double(bounds.start_unix - 1)));
    QVERIFY(MaintenanceWindow::is_window_open(double(bounds.end_unix - 1)));
    QVERIFY(!MaintenanceWindow::is_window_open(double(bounds.end_unix)));
}

void TestMaintenanceWindow::unix_for_moscow_stays_on_today()
{
    TestClock clock;
    // At 00:30 the open window belongs to yesterday's evening, which makes it easy to pick the
    // wrong day. The result must follow the Moscow calendar date, not the window.
    clock.set_utc(QDateTime::fromSecsSinceEpoch(qint64(moscow(0, 30)), QTimeZone::utc()));
    // 23:00 of today's Moscow date lies ahead, 00:10 already behind: both stay on today.
    QCOMPARE(MaintenanceWindow::unix_for_moscow(clock, 23), moscow(23, 0));
    QCOMPARE(MaintenanceWindow::unix_for_moscow(clock, 0, 10), moscow(0, 10));
    // Out-of-range parts are clamped one by one: hour 99 becomes 23 and minute -4 becomes 0.
    QCOMPARE(MaintenanceWindow::unix_for_moscow(clock, 99, -4), moscow(23, 0));
    // Hour -1 becomes 0 and minute 75 becomes 59. The extra minutes are not carried into the next
    // hour, which would have given 01:15.
    QCOMPARE(MaintenanceWindow::unix_for_moscow(clock, -1, 75), moscow(0, 59));
    QCOMPARE(MaintenanceWindow::moscow_minutes(MaintenanceWindow::unix_for_moscow(clock, 0, 30)), 30);
}

void TestMaintenanceWindow::times_that_name_no_day()
{
    // Not a number, infinities and values far past any calendar count as the epoch (03:00).
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300}) {
        // 10800 is 03:00, the Moscow time of unix time 0. Converting such a double to an integer
        // is undefined in C++, so these values have to be caught before any conversion.
        QCOMPARE(MaintenanceWindow::moscow_seconds(bad), 10800);
        QVERIFY(!MaintenanceWindow::is_window_open(bad));
    }
}

// The window rules need no screen, so a core application without GUI is enough.
QTEST_GUILESS_MAIN(TestMaintenanceWindow)
#include "tst_maintenance_window.moc"
