/*
 * Checks the full-screen maintenance overlay together with its clock face and gears. The overlay
 * takes the time from a hook, or from the clock when the hook gives none, and turns it into the
 * clock text, the countdown and the face; refresh() does this and tells whether the window is
 * open. show_window() also picks the button for the sign-in state and starts the motion, and works
 * only after the overlay has been added to a layer host. Hook time and clock time are separate
 * here: changing the hooked time moves the texts, while running the clock moves the gears and the
 * face.
 */
#include "layer_fixture.h"
#include "maintenance/maintenance_clock.h"
#include "maintenance/maintenance_overlay.h"
#include "maintenance/maintenance_window.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimeZone>

namespace {

// The unix_time time at which Moscow's clock reads the given time on 10 March 2024.
double moscow(int hour, int minute, int second = 0)
{
    const QDateTime at(QDate(2024, 3, 10), QTime(hour, minute, second), QTimeZone(3 * 3600));
    // Every value is on the same date, so moscow(1, 0) is a smaller number than moscow(23, 30).
    // Only the time of day matters to the window.
    return double(at.toSecsSinceEpoch());
}

// An overlay on the fixture's window, its hook reading a time the test sets.
struct OverlayFixture {
    LayerWindow w;
    // The overlay reads this and the hooked time through lambdas that capture the fixture, so a
    // test changes them by assignment and the overlay sees the new value at its next read.
    bool signed_in = false;
    // Inside the window, so a test that does not care about the time starts with maintenance open
    // and no window_ended.
    double hooked = moscow(23, 30);
    MaintenanceOverlay *overlay = nullptr;

    explicit OverlayFixture(bool attach = true)
    {
        overlay = new MaintenanceOverlay({w.clock, [this] { return signed_in; }});
        overlay->set_time_hook([this] { return hooked; });
        if (attach) {
            w.host->add_layer(overlay);
            w.settle();
        }
    }
    ~OverlayFixture()
    {
        // Once added to the host the overlay has a parent, which deletes it. One that was not
        // attached is deleted here.
        if (!overlay->parent())
            delete overlay;
    }
    template <typename W>
    W *find(const char *name) const
    {
        return overlay->findChild<W *>(QString::fromLatin1(name));
    }
};

} // namespace

class TestMaintenanceOverlay : public QObject {
    Q_OBJECT
private slots:
    void built_hidden_and_shown_only_by_show_window();
    void show_window_outside_the_tree_does_nothing();
    void texts_at_hooked_times_data();
    void texts_at_hooked_times();
    void one_button_for_the_sign_in_state();
    void buttons_announce_their_requests();
    void window_ended_once_per_show();
    void setting_a_hook_outside_the_window_ends_it();
    void hook_without_a_finite_time_falls_back_to_the_clock();
    void blocks_every_tap_while_shown();
    void gears_turn_and_pulse_on_the_clock();
    void fixed_palette_in_both_themes();
    void clock_face_runs_only_while_shown();
    void clock_face_wraps_the_day();
    void gear_setup_clamps_teeth();
    void too_small_widgets_draw_nothing();
};

void TestMaintenanceOverlay::built_hidden_and_shown_only_by_show_window()
{
    OverlayFixture f;
    // The host shows what it attaches; the overlay stays hidden until asked.
    QVERIFY(f.overlay->isHidden());
    QCOMPARE(f.overlay->order(), 200);
    QCOMPARE(f.overlay->objectName(), QStringLiteral("MaintenanceOverlay"));
    QVERIFY(f.find<QWidget>("MaintenanceRoot"));
    // The motion starts at the first show, not at construction or when the overlay is attached.
    QVERIFY(!f.overlay->animations_started());
    f.overlay->show_window();
    QVERIFY(f.overlay->isVisible());
    QVERIFY(f.overlay->animations_started());
    // The layers above the screen are restacked on the overlay's side.
    QCOMPARE(f.w.host->layers().last(), f.overlay);
    f.overlay->hide_window();
    QVERIFY(f.overlay->isHidden());
    // The host restacking and showing layers again must not bring it back.
    f.overlay->setVisible(true);
    QVERIFY(f.overlay->isHidden());
}

void TestMaintenanceOverlay::show_window_outside_the_tree_does_nothing()
{
    OverlayFixture f(false);
    QSignalSpy ended(f.overlay, &MaintenanceOverlay::window_ended);
    // 02:00 is outside the window, so a show that took effect would emit window_ended. The zero
    // count below therefore proves that nothing ran.
    f.hooked = moscow(2, 0);
    f.overlay->show_window();
    QVERIFY(f.overlay->isHidden());
    QVERIFY(!f.overlay->animations_started());
    // The fixture had also set the time hook while the overlay was outside the tree, and that left
    // no text either.
    QCOMPARE(f.overlay->countdown_text(), QString());
    QCOMPARE(ended.count(), 0);
}

void TestMaintenanceOverlay::texts_at_hooked_times_data()
{
    QTest::addColumn<double>("unix_time");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("countdown");
    QTest::addColumn<int>("seconds");
    const QString prefix = QStringLiteral("До открытия в 01:00 · ");
    // Before the window opens the countdown is 00:00 and not the time to the end, so a closed
    // window reads the same on both sides.
    QTest::newRow("22:59:59") << moscow(22, 59, 59) << false << QStringLiteral("22:59:59")
                              << prefix + QStringLiteral("00:00") << 0;
    // The opening second belongs to the window and gives the full 7200 s, written as 120 minutes.
    // In the last row 01:00 itself is already closed.
    QTest::newRow("23:00") << moscow(23, 0) << true << QStringLiteral("23:00:00") << prefix + QStringLiteral("120:00")
                           << 7200;
    QTest::newRow("23:30") << moscow(23, 30) << true << QStringLiteral("23:30:00") << prefix + QStringLiteral("90:00")
                           << 5400;
    QTest::newRow("00:59") << moscow(0, 59) << true << QStringLiteral("00:59:00") << prefix + QStringLiteral("01:00")
                           << 60;
    QTest::newRow("00:59:59") << moscow(0, 59, 59) << true << QStringLiteral("00:59:59")
                              << prefix + QStringLiteral("00:01") << 1;
    QTest::newRow("01:00") << moscow(1, 0) << false << QStringLiteral("01:00:00") << prefix + QStringLiteral("00:00")
                           << 0;
}

void TestMaintenanceOverlay::texts_at_hooked_times()
{
    QFETCH(double, unix_time);
    QFETCH(bool, open);
    QFETCH(QString, clock);
    QFETCH(QString, countdown);
    QFETCH(int, seconds);
    OverlayFixture f;
    f.hooked = unix_time;
    f.overlay->show_window();
    // refresh() returns the open state, which has to agree with is_open_now() at the same hooked
    // time.
    QCOMPARE(f.overlay->refresh(), open);
    QCOMPARE(f.overlay->is_open_now(), open);
    QCOMPARE(f.overlay->countdown_seconds(), seconds);
    QCOMPARE(f.overlay->clock_text_value(), clock);
    QCOMPARE(f.overlay->countdown_text(), countdown);
    // The getters are compared with the labels as well, so a text that is computed but not put on
    // screen would fail.
    QCOMPARE(f.find<QLabel>("MaintenanceClockValue")->text(), clock);
    QCOMPARE(f.find<QLabel>("MaintenanceCountdown")->text(), countdown);
    // The face gets the seconds since Moscow midnight, for 23:30 that is 84600. The clock does not
    // move between the show and this check, so the face has not run on.
    QCOMPARE(f.find<MaintenanceClockFace>("MaintenanceClockFace")->day_seconds(),
             double(MaintenanceWindow::moscow_seconds(unix_time)));
    QCOMPARE(f.find<QLabel>("MaintenanceTitle")->text(), QStringLiteral("Технические работы"));
    QCOMPARE(f.find<QLabel>("MaintenanceSubtitle")->text(),
             QStringLiteral("С 23:00 до 01:00 по Москве мы обновляем сервис"));
}

void TestMaintenanceOverlay::one_button_for_the_sign_in_state()
{
    OverlayFixture f;
    auto *plan = f.find<QPushButton>("MaintenancePlanButton");
    auto *login = f.find<QPushButton>("MaintenanceLoginButton");
    QCOMPARE(plan->text(), QStringLiteral("Показать план занятий"));
    QCOMPARE(login->text(), QStringLiteral("Войти"));
    f.overlay->show_window();
    QVERIFY(!plan->isVisible());
    QVERIFY(login->isVisible());
    // A sign-in shows at the next show_window, not before.
    f.signed_in = true;
    // refresh() updates the time and leaves the buttons alone, so the login button stays although
    // the user is now signed in.
    f.overlay->refresh();
    QVERIFY(login->isVisible());
    // Calling show_window() on an overlay that is already visible is allowed and makes the choice
    // again.
    f.overlay->show_window();
    QVERIFY(plan->isVisible());
    QVERIFY(!login->isVisible());
    for (QPushButton *button : {plan, login}) {
        QCOMPARE(button->focusPolicy(), Qt::TabFocus); // reached by Tab, never by a tap
        QVERIFY(button->minimumHeight() >= UIKit::px(50));
    }
}

void TestMaintenanceOverlay::buttons_announce_their_requests()
{
    OverlayFixture f;
    QSignalSpy plan(f.overlay, &MaintenanceOverlay::plan_requested);
    QSignalSpy login(f.overlay, &MaintenanceOverlay::login_requested);
    f.overlay->show_window();
    f.w.settle();
    f.w.tap(f.w.centre_of(f.find<QPushButton>("MaintenanceLoginButton")));
    QCOMPARE(login.count(), 1);
    QCOMPARE(plan.count(), 0);
    f.signed_in = true;
    f.overlay->show_window();
    f.w.settle();
    f.w.tap(f.w.centre_of(f.find<QPushButton>("MaintenancePlanButton")));
    QCOMPARE(plan.count(), 1);
    // Still one: the second tap reached the plan button alone, although both buttons exist in the
    // overlay throughout.
    QCOMPARE(login.count(), 1);
}

void TestMaintenanceOverlay::window_ended_once_per_show()
{
    OverlayFixture f;
    QSignalSpy ended(f.overlay, &MaintenanceOverlay::window_ended);
    f.overlay->show_window();
    QCOMPARE(ended.count(), 0);
    f.hooked = moscow(1, 0);
    // Repeated calls stand for the ticks after the end. Each returns false, but the signal goes
    // out on the first alone, so the owner reacts once.
    QVERIFY(!f.overlay->refresh());
    QVERIFY(!f.overlay->refresh());
    QVERIFY(!f.overlay->refresh());
    QCOMPARE(ended.count(), 1);
    // The overlay never hides itself: that is its owner's call.
    QVERIFY(f.overlay->isVisible());
    // A new show arms the signal again and refreshes at once. The window is still closed, so the
    // second signal comes from show_window() itself and the later refresh() adds none.
    f.overlay->show_window();
    QCOMPARE(ended.count(), 2);
    f.overlay->refresh();
    QCOMPARE(ended.count(), 2);
}

void TestMaintenanceOverlay::setting_a_hook_outside_the_window_ends_it()
{
    OverlayFixture f;
    QSignalSpy ended(f.overlay, &MaintenanceOverlay::window_ended);
    // Setting a hook on an attached overlay refreshes it immediately, even while it is hidden.
    // Noon is outside the window, so the signal and the new clock text come without a show.
    f.overlay->set_time_hook([] { return moscow(12, 0); });
    QCOMPARE(ended.count(), 1);
    QCOMPARE(f.overlay->clock_text_value(), QStringLiteral("12:00:00"));
}

void TestMaintenanceOverlay::hook_without_a_finite_time_falls_back_to_the_clock()
{
    OverlayFixture f;
    // Puts the clock at 00:30 in Moscow, which is 21:30 UTC on the day before, while the hooked
    // time is still 23:30. The two give different countdowns, so the result tells which one was
    // used.
    f.w.clock.set_utc(QDateTime::fromSecsSinceEpoch(qint64(moscow(0, 30)), QTimeZone::utc()));
    f.hooked = std::nan("");
    // -1 means that the hook has no time to offer. The countdown then comes from the clock: 30
    // minutes to 01:00 are 1800 s.
    QCOMPARE(f.overlay->now_unix(), -1.0);
    QCOMPARE(f.overlay->countdown_seconds(), 1800);
    // An empty function removes the hook, with the same result as one that returns NaN.
    f.overlay->set_time_hook({});
    QCOMPARE(f.overlay->now_unix(), -1.0);
    QVERIFY(f.overlay->refresh());
    QCOMPARE(f.overlay->clock_text_value(), QStringLiteral("00:30:00"));
    // One minute on the clock shows up as 00:31:00, so the fallback is read anew and not kept from
    // the first time.
    f.w.clock.advance(60 * 1000);
    f.overlay->show_window();
    QCOMPARE(f.overlay->clock_text_value(), QStringLiteral("00:31:00"));
}

void TestMaintenanceOverlay::blocks_every_tap_while_shown()
{
    OverlayFixture f;
    QSignalSpy low(f.w.low_button, &QPushButton::clicked);
    QSignalSpy high(f.w.high_button, &QPushButton::clicked);
    f.overlay->show_window();
    f.w.settle();
    f.w.tap(f.w.centre_of(f.w.low_button));
    // The high button takes the tap after the overlay is hidden below, so the silence here is due
    // to the overlay and not to a missed position.
    f.w.tap(f.w.centre_of(f.w.high_button));
    QCOMPARE(low.count() + high.count(), 0);
    f.overlay->hide_window();
    f.w.settle();
    f.w.tap(f.w.centre_of(f.w.high_button));
    QCOMPARE(high.count(), 1);
}

void TestMaintenanceOverlay::gears_turn_and_pulse_on_the_clock()
{
    OverlayFixture f;
    auto *gears = f.find<MaintenanceGears>("MaintenanceGears");
    auto *big = f.find<MaintenanceGear>("MaintenanceGearBig");
    auto *small = f.find<MaintenanceGear>("MaintenanceGearSmall");
    QCOMPARE(big->teeth(), 8);
    QCOMPARE(small->teeth(), 7);
    QCOMPARE(big->gear_color(), MaintenanceOverlay::ACCENT_COLOR);
    QCOMPARE(small->gear_color(), MaintenanceOverlay::INFO_COLOR);
    QCOMPARE(big->hub_color(), MaintenanceOverlay::CARD_COLOR);
    // Nothing moves before the first show.
    f.w.run_ms(500);
    // The half second before the first show must not count later either: the angles below are
    // measured from the show.
    QCOMPARE(big->rotation(), 0.0);
    QCOMPARE(gears->scale(), 1.0);

    f.overlay->show_window();
    f.w.run_ms(496); // whole frames of 16 ms
    // The gears turn in opposite directions, as meshed wheels do, so the small one has a negative
    // angle.
    QVERIFY(big->rotation() > 0.0);
    QVERIFY(small->rotation() < 0.0);
    QVERIFY(gears->scale() > 1.0);
    // A full turn of the big gear takes 7 s, of the small one 5 s; the pulse peaks after 0.9 s.
    QVERIFY(qAbs(big->rotation() - 496.0 / 7000.0 * 360.0) < 1e-6);
    QVERIFY(qAbs(small->rotation() + 496.0 / 5000.0 * 360.0) < 1e-6);
    f.w.run_ms(900 - 496);
    // 900 ms is not a whole number of 16 ms frames, so the last frame can come slightly before the
    // peak; hence the wider tolerance than for the angles.
    QVERIFY(qAbs(gears->scale() - 1.06) < 1e-3);
    f.w.run_ms(900);
    // At 1800 ms the pulse is back at its start, so one full beat lasts twice the 0.9 s to its
    // peak.
    QVERIFY(qAbs(gears->scale() - 1.0) < 1e-3);
    // Hidden, the overlay draws no frames; shown again, the motion goes on from the clock.
    f.overlay->hide_window();
    const double before = big->rotation();
    f.w.run_ms(1008);
    QCOMPARE(big->rotation(), before);
    f.overlay->show_window();
    f.w.run_ms(16);
    // The 1008 ms spent hidden are counted, because the angle follows from the time since the
    // first show and not from the number of frames drawn: 2824 ms of 7000 make about 145.2
    // degrees.
    QVERIFY(qAbs(big->rotation() - (1800.0 + 1008.0 + 16.0) / 7000.0 * 360.0) < 1e-6);
    QVERIFY(big->rotation() < 360.0);
}

void TestMaintenanceOverlay::fixed_palette_in_both_themes()
{
    for (const QString &mode : {UIKit::MODE_LIGHT, UIKit::MODE_DARK}) {
        // The mode is global and is set before the fixture builds the overlay, so each pass
        // creates its widgets under the theme being tested.
        UIKit::set_theme_mode(mode);
        OverlayFixture f;
        f.overlay->show_window();
        f.w.settle();
        const QImage picture = f.overlay->grab().toImage();
        // The corner is the overlay's own background, whatever the theme's.
        QCOMPARE(picture.pixelColor(2, 2), MaintenanceOverlay::BG_COLOR);
        QCOMPARE(f.find<QLabel>("MaintenanceTitle")->palette().color(QPalette::WindowText),
                 MaintenanceOverlay::TEXT_COLOR);
        QCOMPARE(f.find<QLabel>("MaintenanceCountdown")->palette().color(QPalette::WindowText),
                 MaintenanceOverlay::INFO_COLOR);
    }
}

void TestMaintenanceOverlay::clock_face_runs_only_while_shown()
{
    LayerWindow w;
    auto *face = new MaintenanceClockFace(&w.clock, w.screen);
    face->resize(124, 124);
    face->set_day_seconds(10.0);
    // Not shown yet, so a second on the clock leaves the set value untouched.
    w.run_ms(1000);
    QCOMPARE(face->day_seconds(), 10.0);
    face->show();
    // 992 ms are 62 frames of 16 ms, so the last frame falls on the end of the run and the face
    // gains exactly 0.992 s.
    w.run_ms(992);
    QVERIFY(qAbs(face->day_seconds() - 10.992) < 1e-9);
    face->hide();
    w.run_ms(5000);
    // Unlike the gears, the face does not catch up on hidden time: it stops at its last value and
    // goes on from the value it holds when shown.
    QVERIFY(qAbs(face->day_seconds() - 10.992) < 1e-9);
    // Running past midnight wraps to the new day.
    face->set_day_seconds(86399.5);
    face->show();
    w.run_ms(800);
    // 86399.5 + 0.8 is 86400.3, and taking off the 86400 seconds of a day leaves 0.3.
    QVERIFY(qAbs(face->day_seconds() - 0.3) < 1e-6);
}

void TestMaintenanceOverlay::clock_face_wraps_the_day()
{
    // A face without a clock can still hold and wrap a time; it just does not run.
    MaintenanceClockFace face(nullptr);
    QCOMPARE(face.day_seconds(), 0.0);
    // A value below zero counts back from midnight, so -1 is the last second of the day. Values
    // past the end lose whole days: 90000 - 86400 = 3600.
    face.set_day_seconds(-1);
    QCOMPARE(face.day_seconds(), 86399.0);
    face.set_day_seconds(90000);
    QCOMPARE(face.day_seconds(), 3600.0);
    face.set_day_seconds(86400.0 * 3);
    QCOMPARE(face.day_seconds(), 0.0);
    // NaN cannot be wrapped into a day, and the face stands at 0 after it.
    face.set_day_seconds(std::nan(""));
    QCOMPARE(face.day_seconds(), 0.0);
    QVERIFY(!face.is_running());
}

void TestMaintenanceOverlay::gear_setup_clamps_teeth()
{
    MaintenanceGear gear;
    QCOMPARE(gear.teeth(), 8);
    QCOMPARE(gear.hub_color(), MaintenanceGear::DEFAULT_HUB_COLOR);
    // The number of teeth is held between 4 and 16: 2 is raised to 4, and 40 below is cut to 16.
    // Leaving out the third colour gives the default hub.
    gear.setup(2, Qt::red);
    QCOMPARE(gear.teeth(), 4);
    QCOMPARE(gear.gear_color(), QColor(Qt::red));
    QCOMPARE(gear.hub_color(), MaintenanceGear::DEFAULT_HUB_COLOR);
    gear.setup(40, Qt::blue, Qt::green);
    QCOMPARE(gear.teeth(), 16);
    QCOMPARE(gear.hub_color(), QColor(Qt::green));
}

void TestMaintenanceOverlay::too_small_widgets_draw_nothing()
{
    // Renders the widget onto a transparent image and reports whether any pixel was touched.
    const auto drawn = [](QWidget &widget, int side) {
        widget.resize(UIKit::px(side), UIKit::px(side));
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // image, so a pixel with alpha can come only from what is painted on purpose.
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() != 0)
                    return true;
        return false;
    };
    MaintenanceClockFace face(nullptr);
    // The sides are in scaled units. The face stays blank at 20 and draws at 24, the gear stays
    // blank at 16 and draws at 20; the exact limits between those sizes are left open.
    QVERIFY(!drawn(face, 20));
    QVERIFY(drawn(face, 24));
    MaintenanceGear gear;
    QVERIFY(!drawn(gear, 16));
    QVERIFY(drawn(gear, 20));
}

// QTEST_MAIN creates the QApplication that widgets need.
QTEST_MAIN(TestMaintenanceOverlay)
#include "tst_maintenance_overlay.moc"
