/*
 * Checks that AndroidImmersive puts the window into exclusive full screen, takes it back on a
 * timed recheck and gives it up on restore(). The fake system services list the mode changes, so a
 * needless repeat shows up as a longer list. Time moves through clock.advance() alone, which makes
 * the recheck exact to the millisecond.
 */
#include "fake_system_services.h"
#include "main/android_immersive.h"
#include "platform/clock.h"
#include "test_clock.h"

#include <QTest>

using Mode = SystemServices::WindowMode;

class TstAndroidImmersive : public QObject {
    Q_OBJECT

private slots:
    void android_takes_exclusive_full_screen_again_after_losing_it()
    {
        FakeSystemServices system;
        system.set_android(true);
        TestClock clock;
        AndroidImmersive keeper(system, clock);
        keeper.start();
        QCOMPARE(system.window_mode_changes, QList<Mode>({Mode::ExclusiveFullScreen}));
        QVERIFY(keeper.is_immersive());
        QCOMPARE(keeper.timer()->objectName(), QStringLiteral("ImmersiveRecheck"));

        // Nothing to do while the mode holds.
        clock.advance(4'000);
        QCOMPARE(system.window_mode_changes.size(), 1);

        // The bars came back (a dialog, the shade): the next recheck hides them again.
        system.set_current_window_mode(Mode::FullScreen);
        QVERIFY(!keeper.is_immersive());
        // With the 4'000 ms before, the recheck is due 6'000 ms after the start: no change yet at
        // 5'999, the second change at 6'000.
        clock.advance(1'999);
        QCOMPARE(system.window_mode_changes.size(), 1);
        clock.advance(1);
        QCOMPARE(system.window_mode_changes.size(), 2);
        QVERIFY(keeper.is_immersive());

        keeper.restore();
        QCOMPARE(system.window_mode_changes.last(), Mode::FullScreen);
        QVERIFY(!keeper.is_immersive());
    }

    void off_android_or_without_a_window_the_mode_is_never_changed_data()
    {
        QTest::addColumn<bool>("android");
        QTest::addColumn<bool>("window");
        QTest::newRow("desktop") << false << true;
        QTest::newRow("android without a window") << true << false;
    }
    void off_android_or_without_a_window_the_mode_is_never_changed()
    {
        QFETCH(bool, android);
        QFETCH(bool, window);
        FakeSystemServices system;
        system.set_android(android);
        system.set_has_window(window);
        TestClock clock;
        AndroidImmersive keeper(system, clock);
        keeper.start();
        keeper.apply();
        clock.advance(10'000);
        // By now start(), the direct apply() and the rechecks within 10'000 ms have run, so an
        // empty list covers all three ways to a mode change.
        QVERIFY(system.window_mode_changes.isEmpty());
        // The timer runs on every platform; its work is what is empty.
        QVERIFY(keeper.timer()->is_active());
    }
};

QTEST_GUILESS_MAIN(TstAndroidImmersive)
#include "tst_android_immersive.moc"
