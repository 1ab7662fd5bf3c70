/*
 * Drives the static Haptics calls through a real KitPlatform built over fake system services, a
 * hand-advanced clock and an in-memory switch store. Each test starts from init(), which puts the
 * fakes back into the phone state, builds a new KitPlatform and clears the pulse count, and ends
 * in cleanup(), which frees it. Pulses show up as durations in system_.vibrations, and the delayed
 * one runs when clock_ is advanced, so no test waits in real time.
 */
#include "fake_system_services.h"
#include "test_clock.h"
#include "ui/haptics.h"
#include "ui/kit_platform.h"

#include <QTest>

#include <memory>

// The settings store's vibration switch as the composition root wires it: a stored value that
// the test can change behind the cache's back, and a count of reads.
struct SwitchStore {
    // Empty means nothing was ever saved; the read callback in init() turns that into "on".
    std::optional<bool> stored;
    int reads = 0;
    int saves = 0;
};

class TestHaptics : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pulses_count_on_every_platform_data();
    void pulses_count_on_every_platform();
    void switch_off_counts_and_vibrates_nothing();
    void set_enabled_caches_and_stores();
    void refresh_reads_the_store_again();
    void error_second_pulse_after_the_gap();
    void switching_off_within_the_gap_drops_the_second_pulse();
    void platform_queries();

private:
    FakeSystemServices system_;
    TestClock clock_;
    SwitchStore store_;
    std::unique_ptr<KitPlatform> kit_;
};

void TestHaptics::init()
{
    system_.vibrations.clear();
    system_.set_android(true);
    system_.set_can_vibrate(true);
    store_ = {};
    KitPlatform::VibrationSwitch vibration;
    // Both callbacks look at store_ when they are called, not when they are set, so a test can
    // still change the stored value after init() and before the first read.
    vibration.read = [this] {
        ++store_.reads;
        return store_.stored.value_or(true);
    };
    vibration.save = [this](bool value) {
        ++store_.saves;
        store_.stored = value;
        return value;
    };
    kit_ = std::make_unique<KitPlatform>(system_, clock_, std::move(vibration));
    Haptics::reset_count();
}

void TestHaptics::cleanup()
{
    // Freed here because the assignment in init() would build the next KitPlatform while the old
    // one still lived.
    kit_.reset();
}

void TestHaptics::pulses_count_on_every_platform_data()
{
    QTest::addColumn<bool>("phone");
    QTest::newRow("phone") << true;
    QTest::newRow("desktop") << false;
}

void TestHaptics::pulses_count_on_every_platform()
{
    QFETCH(bool, phone);
    system_.set_android(phone);
    system_.set_can_vibrate(phone);
    Haptics::tap();
    QCOMPARE(Haptics::tap_count(), 1);
    Haptics::success();
    QCOMPARE(Haptics::tap_count(), 2);
    Haptics::error();
    QCOMPARE(Haptics::tap_count(), 3);
    clock_.advance(200);
    QCOMPARE(Haptics::tap_count(), 3); // the second error pulse is not counted
    if (phone)
        QCOMPARE(system_.vibrations,
                 (QList<int>{Haptics::TAP_MS, Haptics::SUCCESS_MS, Haptics::ERROR_MS, Haptics::ERROR_SECOND_MS}));
    else
        QVERIFY(system_.vibrations.isEmpty());
    // This holds on the desktop row too: the switch is asked even where nothing can vibrate.
    QCOMPARE(store_.reads, 1); // the switch is read once, then cached
}

void TestHaptics::switch_off_counts_and_vibrates_nothing()
{
    // Has to come before the first Haptics call, since the first value read is cached.
    store_.stored = false;
    Haptics::tap();
    Haptics::error();
    QCOMPARE(clock_.pending_timers(), 0); // no second pulse scheduled
    clock_.advance(200);
    QCOMPARE(Haptics::tap_count(), 0);
    QVERIFY(system_.vibrations.isEmpty());
}

void TestHaptics::set_enabled_caches_and_stores()
{
    QVERIFY(Haptics::enabled());
    const int reads = store_.reads;
    QCOMPARE(Haptics::set_enabled(false), false);
    QVERIFY(!Haptics::enabled());
    QCOMPARE(store_.reads, reads);
    QCOMPARE(store_.stored, std::optional<bool>(false));
    QCOMPARE(Haptics::set_enabled(true), true);
    QVERIFY(Haptics::enabled());
    QCOMPARE(store_.stored, std::optional<bool>(true));
    QCOMPARE(store_.saves, 2);
}

void TestHaptics::refresh_reads_the_store_again()
{
    QVERIFY(Haptics::enabled());
    store_.stored = false; // written by other means
    QVERIFY(Haptics::enabled());
    Haptics::refresh();
    QVERIFY(!Haptics::enabled());
}

void TestHaptics::error_second_pulse_after_the_gap()
{
    Haptics::error();
    QCOMPARE(system_.vibrations, QList<int>{Haptics::ERROR_MS});
    // One millisecond short of the gap there is still one pulse; the second is due exactly at
    // ERROR_GAP_MS.
    clock_.advance(Haptics::ERROR_GAP_MS - 1);
    QCOMPARE(system_.vibrations.size(), 1);
    clock_.advance(1);
    QCOMPARE(system_.vibrations, (QList<int>{Haptics::ERROR_MS, Haptics::ERROR_SECOND_MS}));
}

void TestHaptics::switching_off_within_the_gap_drops_the_second_pulse()
{
    Haptics::error();
    // The gap must be longer than 40 ms and end within the 140 ms total, or this would not show a
    // waiting pulse being dropped.
    clock_.advance(40);
    Haptics::set_enabled(false);
    clock_.advance(100);
    QCOMPARE(system_.vibrations, QList<int>{Haptics::ERROR_MS});
}

void TestHaptics::platform_queries()
{
    system_.set_android(false);
    system_.set_can_vibrate(false);
    QVERIFY(!Haptics::platform_supports());
    QVERIFY(!Haptics::is_available());
    Haptics::error();
    // The switch is on here, as the store is empty, so it is the missing vibrator that keeps the
    // timer from being set.
    QCOMPARE(clock_.pending_timers(), 0);
    system_.set_android(true);
    system_.set_can_vibrate(true);
    QVERIFY(Haptics::platform_supports());
    QVERIFY(Haptics::is_available());
}

QTEST_MAIN(TestHaptics)
#include "tst_haptics.moc"
