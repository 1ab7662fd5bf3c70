/*
 * Checks the decisions and sums behind the PIN lock without opening a window: when a lock must
 * stand, how long wrong PINs make the user wait, and what text that wait is shown as. Six of the
 * tests are tables, where a slot ending in _data fills the rows and the slot it is named after
 * runs once for each row against LockRules. The last two work on a real settings file in a
 * temporary folder, through SettingsStore and LockGate. Every test builds what it needs itself, so
 * none depends on another having run first.
 */
#include "lock/lock_gate.h"
#include "lock/lock_rules.h"
#include "services/config.h"
#include "settings/settings_store.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QDir>
#include <QTest>

#include <limits>

class TestLockRules : public QObject {
    Q_OBJECT
private slots:
    void lock_route_data();
    void lock_route();
    void delay_after_wrong_pins_data();
    void delay_after_wrong_pins();
    void remaining_wait_data();
    void remaining_wait();
    void wait_at_start_data();
    void wait_at_start();
    void countdown_text_data();
    void countdown_text();
    void first_digit_data();
    void first_digit();
    void unreadable_settings_keep_the_lock();
    void failures_are_kept_in_the_settings_file();
};

// The first three columns are the input and the last two the expected answers. The lock stands
// with a PIN or an unreadable file, and the route to it needs a signed-in user as well. An
// unreadable file counts like a PIN because it cannot show that none was set.
void TestLockRules::lock_route_data()
{
    QTest::addColumn<bool>("pin");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<bool>("stands");
    QTest::addColumn<bool>("route");
    QTest::newRow("PIN and a user") << true << false << true << true << true;
    QTest::newRow("PIN, nobody signed in") << true << false << false << true << false;
    QTest::newRow("no PIN") << false << false << true << false << false;
    QTest::newRow("nothing") << false << false << false << false << false;
    QTest::newRow("unreadable file and a user") << false << true << true << true << true;
    QTest::newRow("unreadable file, nobody signed in") << false << true << false << true << false;
}

void TestLockRules::lock_route()
{
    QFETCH(bool, pin);
    QFETCH(bool, unreadable);
    QFETCH(bool, logged_in);
    QFETCH(bool, stands);
    QFETCH(bool, route);
    QCOMPARE(LockRules::lock_stands(pin, unreadable), stands);
    QCOMPARE(LockRules::requires_pin_unlock(pin, unreadable, logged_in), route);
}

// Four wrong PINs cost nothing, the fifth costs 30 s and each further one doubles that: 8 wrong
// give 30 * 2 * 2 * 2 = 240 s. The tenth would give 960 s and is held at 900. The row with the
// largest int catches a doubling that follows the count without a bound and overflows before the
// cap is applied.
void TestLockRules::delay_after_wrong_pins_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("none") << 0 << qint64(0);
    QTest::newRow("planted negative count") << -3 << qint64(0);
    QTest::newRow("4 wrong") << 4 << qint64(0);
    QTest::newRow("5 wrong") << 5 << qint64(30);
    QTest::newRow("6 wrong") << 6 << qint64(60);
    QTest::newRow("7 wrong") << 7 << qint64(120);
    QTest::newRow("8 wrong") << 8 << qint64(240);
    QTest::newRow("9 wrong") << 9 << qint64(480);
    QTest::newRow("10 wrong, capped") << 10 << qint64(900);
    QTest::newRow("100 wrong") << 100 << qint64(900);
    QTest::newRow("largest count") << std::numeric_limits<int>::max() << qint64(900);
}

void TestLockRules::delay_after_wrong_pins()
{
    QFETCH(int, failures);
    QFETCH(qint64, seconds);
    // The table is written in seconds and delay_after answers in milliseconds, so the row with 30
    // expects 30000.
    QCOMPARE(LockRules::delay_after(failures), seconds * 1000);
}

// The wait left is the delay for the count less the time since failed_at, held between zero and
// the full delay. With 12500 ms gone of 30000, 17500 are left. A clock set back an hour would make
// it 3630000, and the upper bound brings that down to 30000.
void TestLockRules::remaining_wait_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("failed_at");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("left");
    const qint64 t = 1'700'000'000'000;
    QTest::newRow("no wait below the limit") << 4 << t << t << qint64(0);
    QTest::newRow("just failed") << 5 << t << t << qint64(30'000);
    QTest::newRow("part gone") << 5 << t << t + 12'500 << qint64(17'500);
    QTest::newRow("over") << 5 << t << t + 30'000 << qint64(0);
    QTest::newRow("long over") << 6 << t << t + 86'400'000 << qint64(0);
    QTest::newRow("clock set back") << 5 << t << t - 3'600'000 << qint64(30'000);
    QTest::newRow("planted far future") << 9 << std::numeric_limits<qint64>::max() << t << qint64(480'000);
    // The distance from the smallest qint64 to now does not fit into a qint64, so a plain
    // subtraction would overflow. The row must still read as long over.
    QTest::newRow("planted far past") << 9 << std::numeric_limits<qint64>::min() << t << qint64(0);
}

void TestLockRules::remaining_wait()
{
    QFETCH(int, failures);
    QFETCH(qint64, failed_at);
    QFETCH(qint64, now);
    QFETCH(qint64, left);
    QCOMPARE(LockRules::remaining_ms(failures, failed_at, now), left);
}

// A kept wait of zero or more beats the wall clock, but never exceeds the delay for the count:
// 10000000 ms kept after 5 failures become 30000, and after 4 failures nothing. With -1 there is
// no kept wait, and failed_at and now decide as in remaining_ms.
void TestLockRules::wait_at_start_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<qint64>("failed_at");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("left");
    const qint64 t = 1'700'000'000'000;
    QTest::newRow("kept wait, clock set a day forward") << 5 << qint64(20'000) << t << t + 86'400'000 << qint64(20'000);
    QTest::newRow("kept wait, clock set back") << 6 << qint64(45'000) << t << t - 3'600'000 << qint64(45'000);
    QTest::newRow("kept wait over") << 5 << qint64(0) << t << t << qint64(0);
    QTest::newRow("kept longer than the wait") << 5 << qint64(10'000'000) << t << t << qint64(30'000);
    QTest::newRow("kept, but below the limit") << 4 << qint64(30'000) << t << t << qint64(0);
    QTest::newRow("older file: from the wall clock") << 5 << qint64(-1) << t << t + 12'500 << qint64(17'500);
}

void TestLockRules::wait_at_start()
{
    QFETCH(int, failures);
    QFETCH(qint64, kept);
    QFETCH(qint64, failed_at);
    QFETCH(qint64, now);
    QFETCH(qint64, left);
    QCOMPARE(LockRules::wait_at_start(failures, kept, failed_at, now), left);
}

// Part seconds round up, so the text reaches 0:00 only when nothing is left: 1 ms still shows
// 0:01. Seconds are padded to two digits and minutes are not, so 125000 ms read 2:05.
void TestLockRules::countdown_text_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("full first wait") << qint64(30'000) << "0:30";
    QTest::newRow("rounded up") << qint64(29'001) << "0:30";
    QTest::newRow("last moment") << qint64(1) << "0:01";
    QTest::newRow("over") << qint64(0) << "0:00";
    QTest::newRow("negative") << qint64(-5) << "0:00";
    QTest::newRow("minutes") << qint64(125'000) << "2:05";
    QTest::newRow("longest") << qint64(900'000) << "15:00";
}

void TestLockRules::countdown_text()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(LockRules::countdown(ms), text);
    QCOMPARE(LockRules::delay_text(ms), QStringLiteral("Слишком много попыток.\nПовторите через ") + text);
}

void TestLockRules::first_digit_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digit");
    QTest::newRow("digit") << "7" << "7";
    QTest::newRow("letter") << "a" << "";
    QTest::newRow("letter then digits") << "x42" << "4";
    QTest::newRow("pasted PIN") << "2580" << "2";
    // This is a decimal digit to Unicode, and QChar::isDigit accepts it, so the rule has to
    // compare with 0 to 9 itself.
    QTest::newRow("other script digit") << QStringLiteral("\u0663") << "";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestLockRules::first_digit()
{
    QFETCH(QString, text);
    QFETCH(QString, digit);
    QCOMPARE(LockRules::first_digit(text), digit);
}

void TestLockRules::unreadable_settings_keep_the_lock()
{
    TempDataFolder dir;
    TestClock clock;
    const QString path = dir.path(Config::SETTINGS_FILE);
    SettingsStore settings(path, clock, 10);
    // A first run: no file, no PIN, nothing to guard.
    QVERIFY(!LockGate::settings_unreadable(settings));
    QVERIFY(!LockGate::lock_stands(settings));
    QVERIFY(settings.set_pin(QStringLiteral("2580")));
    QVERIFY(!LockGate::settings_unreadable(settings));
    QVERIFY(LockGate::lock_stands(settings));

    // A file that is there but will not open must not read as "no PIN".
    QVERIFY(QFile::remove(path));
    // A folder under the file's name exists but cannot be opened as a file. That gives the
    // unreadable state without file permissions, which some accounts running the tests would
    // bypass.
    QVERIFY(QDir().mkdir(path));
    // The store answers false here just as it does with no PIN set, so this answer alone must not
    // decide whether to lock.
    QVERIFY(!settings.pin_enabled());
    QVERIFY(LockGate::settings_unreadable(settings));
    QVERIFY(LockGate::lock_stands(settings));
}

void TestLockRules::failures_are_kept_in_the_settings_file()
{
    TempDataFolder dir;
    TestClock clock;
    const QString path = dir.path(Config::SETTINGS_FILE);
    {
        // The inner scope destroys this store before the next one opens, so the count read below
        // can only have come from the file.
        SettingsStore settings(path, clock, 10);
        QVERIFY(settings.set_pin(QStringLiteral("2580")));
        QCOMPARE(settings.record_pin_failure(1000), 1);
        QCOMPARE(settings.record_pin_failure(2000), 2);
    }
    SettingsStore again(path, clock, 10);
    QCOMPARE(again.pin_failures(), 2);
    QCOMPARE(again.pin_failed_at_ms(), qint64(2000));
    QVERIFY(again.pin_enabled());
    again.reset_pin_failures();
    QCOMPARE(again.pin_failures(), 0);
    QCOMPARE(again.pin_failed_at_ms(), qint64(0));

    // A new PIN starts without the old PIN's wrong guesses.
    again.record_pin_failure(3000);
    QVERIFY(again.set_pin(QStringLiteral("1397")));
    QCOMPARE(again.pin_failures(), 0);

    // A planted count below zero reads as none.
    dir.write(Config::SETTINGS_FILE, "[security]\npin_failures=-40\npin_failed_at_ms=\"soon\"\n");
    // The file was rewritten behind an open store, and the same object has to answer from the new
    // text. A time that is not a number reads as 0.
    QCOMPARE(again.pin_failures(), 0);
    QCOMPARE(again.pin_failed_at_ms(), qint64(0));
    // Counting goes on from the corrected zero, so the answer is 1 and not -39.
    QCOMPARE(again.record_pin_failure(10), 1);
}

// A core application is enough, as nothing here creates a widget.
QTEST_GUILESS_MAIN(TestLockRules)
#include "tst_lock_rules.moc"
