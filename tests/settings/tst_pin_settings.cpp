// The PIN card's flows over the real settings store, and the wait after wrong PINs that it
// shares with the PIN lock.
#include "lock/lock_rules.h"
#include "settings/pin_settings.h"
#include "settings/settings_store.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QTest>

#include <memory>

namespace {
// Passed to the store as its PIN work factor. These tests hash and check PINs many times over, so
// a small factor keeps each check cheap.
constexpr int kTestWorkFactor = 10;
using Field = PinSettings::Field;
} // namespace

// Field travels through the data columns and QFETCH inside a QVariant, so the type must be known
// to Qt's meta-type system. The macro has to stand at global scope, which is why it is outside the
// unnamed namespace.
Q_DECLARE_METATYPE(PinSettings::Field)

class TestPinSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void setting_a_pin_data();
    void setting_a_pin();
    void changing_needs_the_current_pin_data();
    void changing_needs_the_current_pin();
    void turning_off();
    void wrong_current_pins_wait_as_the_lock_does();
    void a_wait_started_by_the_lock_holds_on_the_card();

private:
    // Declared in the order of need: the store is built on the folder's path and the clock, the
    // card on the store and the clock. Members are destroyed in reverse, so nothing outlives what
    // it refers to.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<PinSettings> pin_;
};

// Qt Test calls this before every test function and every data row, so each starts with an empty
// folder, no PIN and no counted failures.
void TestPinSettings::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    store_ = std::make_unique<SettingsStore>(dir_->path("settings.cfg"), *clock_, kTestWorkFactor);
    pin_ = std::make_unique<PinSettings>(*store_, *clock_);
}

void TestPinSettings::cleanup()
{
    // Taken down in reverse order of building, because the card was given references to the store
    // and the clock.
    pin_.reset();
    store_.reset();
    clock_.reset();
    dir_.reset();
}

void TestPinSettings::setting_a_pin_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Field>("field");
    QTest::newRow("four digits twice") << "2580"
                                       << "2580"
                                       << "" << Field::None;
    // The two texts differ as typed, so this row passes only if both are trimmed before they are
    // compared and checked.
    QTest::newRow("blanks around both") << " 2580 "
                                        << "2580  "
                                        << "" << Field::None;
    QTest::newRow("three digits") << "258"
                                  << "258" << PinSettings::ERROR_INVALID << Field::New;
    QTest::newRow("a letter") << "25a0"
                              << "25a0" << PinSettings::ERROR_INVALID << Field::New;
    QTest::newRow("five digits") << "25801"
                                 << "25801" << PinSettings::ERROR_INVALID << Field::New;
    // Both values are well-formed PINs by themselves, so the error falls on the repeat field and
    // not on the new PIN.
    QTest::newRow("repeat differs") << "2580"
                                    << "2581" << PinSettings::ERROR_MISMATCH << Field::Repeat;
}

void TestPinSettings::setting_a_pin()
{
    QFETCH(QString, pin);
    QFETCH(QString, repeat);
    QFETCH(QString, error);
    QFETCH(Field, field);
    // While no PIN is on, whatever stands in the current-PIN field plays no part.
    const PinSettings::Result result = pin_->apply_pin("0000", pin, repeat);
    // An empty error column means success. The same test then decides below whether a PIN may now
    // stand in the store.
    QCOMPARE(result.ok, error.isEmpty());
    QCOMPARE(result.error, error);
    QCOMPARE(result.field, field);
    QCOMPARE(store_->pin_enabled(), error.isEmpty());
    if (result.ok) {
        QCOMPARE(result.message, PinSettings::SAVED);
        QVERIFY(result.enabled);
        // Both successful rows come down to 2580, so the row with blanks shows that the trimmed
        // PIN was stored.
        QVERIFY(store_->verify_pin("2580"));
    }
}

void TestPinSettings::changing_needs_the_current_pin_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Field>("field");
    QTest::newRow("right") << "1111"
                           << "2222"
                           << "" << Field::None;
    QTest::newRow("wrong") << "1112"
                           << "2222" << PinSettings::ERROR_WRONG << Field::Current;
    // The current PIN is checked first.
    QTest::newRow("wrong, new one invalid too") << "1112"
                                                << "22" << PinSettings::ERROR_WRONG << Field::Current;
    // An empty current PIN is handled as a wrong guess: the test expects it to raise the failure
    // count to 1 like any other.
    QTest::newRow("empty") << ""
                           << "2222" << PinSettings::ERROR_WRONG << Field::Current;
    QTest::newRow("right, new one invalid") << "1111"
                                            << "22x2" << PinSettings::ERROR_INVALID << Field::New;
}

void TestPinSettings::changing_needs_the_current_pin()
{
    QFETCH(QString, current);
    QFETCH(QString, pin);
    QFETCH(QString, error);
    QFETCH(Field, field);
    QVERIFY(store_->set_pin("1111"));
    // The new PIN is passed as its own repeat, so a mismatch can't hide the error the row is
    // about.
    const PinSettings::Result result = pin_->apply_pin(current, pin, pin);
    QCOMPARE(result.error, error);
    QCOMPARE(result.field, field);
    QVERIFY(store_->pin_enabled());
    // After a refused change the old PIN must still open the lock; after a good one the new PIN
    // must.
    QCOMPARE(store_->verify_pin(error.isEmpty() ? "2222" : "1111"), true);
    // A wrong current PIN counts as a wrong guess of the lock; a right one clears the count.
    QCOMPARE(store_->pin_failures(), error == PinSettings::ERROR_WRONG ? 1 : 0);
}

void TestPinSettings::turning_off()
{
    // Nothing to turn off: success without a change.
    PinSettings::Result result = pin_->apply_pin_disable("1234");
    QVERIFY(result.ok);
    QVERIFY(!result.changed);
    QVERIFY(result.message.isEmpty());

    QVERIFY(store_->set_pin("1234"));
    result = pin_->apply_pin_disable("4321");
    QCOMPARE(result.error, PinSettings::ERROR_WRONG);
    QCOMPARE(result.field, Field::Current);
    QVERIFY(store_->pin_enabled());
    QCOMPARE(store_->pin_failures(), 1);

    // The blanks are trimmed here too. The right PIN clears the one failure counted just above, so
    // the count goes from 1 back to 0.
    result = pin_->apply_pin_disable(" 1234 ");
    QVERIFY(result.ok && result.changed);
    QVERIFY(!result.enabled);
    QCOMPARE(result.message, PinSettings::DISABLED);
    QVERIFY(!store_->pin_enabled());
    QCOMPARE(store_->pin_failures(), 0);
}

void TestPinSettings::wrong_current_pins_wait_as_the_lock_does()
{
    QVERIFY(store_->set_pin("1234"));
    for (int i = 0; i < LockRules::FREE_ATTEMPTS; ++i)
        QCOMPARE(pin_->apply_pin_disable("0000").error, PinSettings::ERROR_WRONG);
    // The last free attempt is still answered as a wrong PIN. The wait it starts shows from the
    // next call on.
    QCOMPARE(store_->pin_failures(), LockRules::FREE_ATTEMPTS);

    // Even the right PIN waits now, and a guess in the wait is not counted.
    QCOMPARE(pin_->wait_left_ms(), LockRules::FIRST_DELAY_MS);
    PinSettings::Result result = pin_->apply_pin_disable("1234");
    QCOMPARE(result.error, "Слишком много попыток. Повторите через 0:30");
    QCOMPARE(result.field, Field::Current);
    QCOMPARE(pin_->apply_pin("1234", "5678", "5678").error, result.error);
    QVERIFY(store_->pin_enabled());
    QCOMPARE(store_->pin_failures(), LockRules::FREE_ATTEMPTS);

    // The test clock moves without real waiting. With 1000 ms left the text reads 0:01; after the
    // last second the wait is over and the right PIN is taken at once.
    clock_->advance(LockRules::FIRST_DELAY_MS - 1000);
    QCOMPARE(pin_->apply_pin_disable("1234").error, "Слишком много попыток. Повторите через 0:01");
    clock_->advance(1000);
    result = pin_->apply_pin("1234", "5678", "5678");
    QVERIFY(result.ok);
    QCOMPARE(store_->pin_failures(), 0);
    QVERIFY(store_->verify_pin("5678"));
}

void TestPinSettings::a_wait_started_by_the_lock_holds_on_the_card()
{
    QVERIFY(store_->set_pin("1234"));
    // Wrong PINs typed on the lock screen at start-up, as it records them.
    const qint64 now = clock_->utc_now().toMSecsSinceEpoch();
    for (int i = 0; i < LockRules::FREE_ATTEMPTS + 1; ++i)
        store_->record_pin_failure(now);
    // One failure past the free ones gives the longer wait, shown as 1:00 instead of 0:30. The
    // clock has not moved since the failures were recorded, so the whole delay is left.
    QCOMPARE(pin_->wait_left_ms(), LockRules::delay_after(LockRules::FREE_ATTEMPTS + 1));
    QCOMPARE(pin_->apply_pin_disable("1234").error, "Слишком много попыток. Повторите через 1:00");
    QVERIFY(store_->pin_enabled());
}

// Runs on QCoreApplication, so no display is needed. The moc output is included after it because a
// class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPinSettings)
#include "tst_pin_settings.moc"
