// The shell's maintenance coordination without its widgets: which layer covers the shell at
// which time, the tick in and out of the nightly window, the plan and back from it, on layers
// that only record what they are asked.
#include "main/shell_maintenance.h"
#include "platform/clock.h"
#include "test_clock.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace {

// Moscow is UTC+3 all year: 23:30 there is 20:30 UTC.
double moscow(int hour, int minute, int second = 0)
{
    // Both Moscow midnight and the hours before it are offsets from the same UTC day, so moscow(0,
    // 59, 59) is 3599 - 10800 = -7201 seconds, 21:59:59 UTC on 28 February. Going from moscow(23,
    // 30) to moscow(1, 0) therefore moves back in absolute time; what the tests vary is the hour
    // of the day.
    const QDateTime utc(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    return double(utc.toSecsSinceEpoch() + (hour * 3600 + minute * 60 + second) - 3 * 3600);
}

// Stands in for the widget layers. The flags hold the latest state and the counters add up calls,
// so a test can check both what is visible and how often something was asked for.
class RecordingLayers : public MaintenanceLayers {
public:
    // False plays a shell with nowhere to put a layer yet: ensure() then fails and leaves made and
    // hooked untouched.
    bool host = true;
    bool made = false;
    bool overlay = false;
    bool plan = false;
    int banner_hides = 0;
    // Counts hook deliveries by either route, through ensure() when the overlay is first made or
    // through set_time_hook() later.
    int hooked = 0;

    // Repeated calls succeed without counting the hook again, because made stays true once set.
    bool ensure(const std::function<double()> &time_hook) override
    {
        if (!host)
            return false;
        if (!made && time_hook)
            ++hooked;
        made = true;
        return true;
    }
    bool has_overlay() const override { return made; }
    void show_overlay() override { overlay = true; }
    void hide_overlay() override { overlay = false; }
    void show_plan() override { plan = true; }
    void hide_plan() override { plan = false; }
    void hide_banner() override { ++banner_hides; }
    void set_time_hook(const std::function<double()> &) override { ++hooked; }
};

} // namespace

// Two times run side by side here: now_ is the wall time read through the hook, while clock_ fires
// the timers. A test sets now_ first and then advances clock_, so that the tick sees the new hour.
class TstShellMaintenance : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        clock_ = std::make_unique<TestClock>();
        layers_ = std::make_unique<RecordingLayers>();
        signed_in_ = true;
        leaving_ = false;
        now_ = moscow(12, 0);
        // The lambdas read the fixture's flags at call time, so a test can change signed_in_ or
        // leaving_ after this point without building the object again.
        coordination_ = std::make_unique<ShellMaintenance>(ShellMaintenance::Context{
            clock_.get(), nullptr, [this] { return signed_in_; }, [this] { return leaving_; }});
        coordination_->set_layers(layers_.get());
        coordination_->set_time_hook([this] { return now_; });
    }
    void cleanup()
    {
        // The coordination goes first because it was given raw pointers to the clock and the
        // layers.
        coordination_.reset();
        layers_.reset();
        clock_.reset();
    }

    void the_time_decides_what_covers_the_shell_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<int>("tick_ms");
        QTest::newRow("noon") << moscow(12, 0) << false << 30000;
        // The rows pin 23:30 and 00:59:59 as inside the window and 01:00 as outside it, so the end
        // is exclusive. Inside, the tick is 1 second; outside, 30 seconds.
        QTest::newRow("23:30") << moscow(23, 30) << true << 1000;
        QTest::newRow("00:59:59") << moscow(0, 59, 59) << true << 1000;
        QTest::newRow("01:00") << moscow(1, 0) << false << 30000;
    }
    void the_time_decides_what_covers_the_shell()
    {
        QFETCH(double, now);
        QFETCH(bool, overlay);
        QFETCH(int, tick_ms);
        now_ = now;
        QSignalSpy covering(coordination_.get(), &ShellMaintenance::covering_changed);
        coordination_->check();
        QCOMPARE(layers_->overlay, overlay);
        // Outside the window the overlay is not even created, not merely hidden.
        QCOMPARE(layers_->made, overlay);
        QCOMPARE(coordination_->covering(), overlay);
        // A first check that finds nothing to cover is no change, so it emits no signal.
        QCOMPARE(covering.size(), overlay ? 1 : 0);
        QVERIFY(coordination_->timer()->is_active());
        QCOMPARE(coordination_->timer()->interval_ms(), qint64(tick_ms));
    }

    void the_tick_follows_the_window_through_the_night()
    {
        coordination_->check();
        QVERIFY(!layers_->made);
        now_ = moscow(23, 30);
        // The slow tick set by the noon check is due after exactly 30000 ms; it finds 23:30 and
        // switches itself to the quick one.
        clock_->advance(30000);
        QVERIFY(layers_->overlay);
        QCOMPARE(coordination_->timer()->interval_ms(), qint64(1000));
        // The new overlay took the hook along.
        QCOMPARE(layers_->hooked, 1);
        coordination_->on_plan_requested();
        QVERIFY(coordination_->plan_mode());
        QVERIFY(layers_->plan);
        QVERIFY(!layers_->overlay);
        // The plan stays through the ticks, and goes when the window ends.
        clock_->advance(1000);
        QVERIFY(layers_->plan);
        now_ = moscow(1, 0, 1);
        // Attached this late, the spy misses the signals from entering the window and counts just
        // the one from its end.
        QSignalSpy covering(coordination_.get(), &ShellMaintenance::covering_changed);
        clock_->advance(1000);
        QVERIFY(!coordination_->plan_mode());
        QVERIFY(!layers_->plan);
        QVERIFY(!layers_->overlay);
        QCOMPARE(covering.size(), 1);
        QCOMPARE(coordination_->timer()->interval_ms(), qint64(30000));
    }

    void back_from_the_plan_returns_to_the_overlay_while_the_window_is_open()
    {
        now_ = moscow(23, 30);
        coordination_->check();
        coordination_->on_plan_requested();
        coordination_->on_back();
        QVERIFY(!coordination_->plan_mode());
        QVERIFY(!layers_->plan);
        // The three calls above, check, plan and back, account for the three banner hides expected
        // below.
        QVERIFY(layers_->overlay);
        // The banner layer is hidden at every change, never shown.
        QVERIFY(layers_->banner_hides >= 3);
    }

    void a_guest_asking_for_the_plan_is_sent_to_sign_in()
    {
        now_ = moscow(23, 30);
        signed_in_ = false;
        coordination_->check();
        QSignalSpy login(coordination_.get(), &ShellMaintenance::login_wanted);
        coordination_->on_plan_requested();
        QCOMPARE(login.size(), 1);
        QVERIFY(!coordination_->plan_mode());
        // The refused request leaves the overlay up, so a guest is not left with an uncovered
        // shell.
        QVERIFY(layers_->overlay);
    }

    void no_host_yet_retries_on_the_quick_tick()
    {
        now_ = moscow(23, 30);
        layers_->host = false;
        coordination_->check();
        QVERIFY(!layers_->overlay);
        // covering() reports that the window is open even though no layer could be made; the tick
        // is quick for the same reason, and the retry comes after 1 second.
        QVERIFY(coordination_->covering());
        QCOMPARE(coordination_->timer()->interval_ms(), qint64(1000));
        layers_->host = true;
        clock_->advance(1000);
        QVERIFY(layers_->overlay);
    }

    void a_shell_that_is_leaving_checks_nothing()
    {
        now_ = moscow(23, 30);
        leaving_ = true;
        coordination_->check();
        // The check stops before it creates a timer, so nothing would tick later either, although
        // 23:30 is inside the window.
        QVERIFY(!coordination_->timer());
        QVERIFY(!layers_->made);
    }

private:
    // Declared before coordination_, the clock and the layers also outlive it in member
    // destruction, which runs in reverse order.
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<RecordingLayers> layers_;
    std::unique_ptr<ShellMaintenance> coordination_;
    bool signed_in_ = true;
    bool leaving_ = false;
    double now_ = 0.0;
};

// Runs on a core application without a GUI, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstShellMaintenance)
#include "tst_shell_maintenance.moc"
