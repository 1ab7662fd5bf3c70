// The shell's maintenance coordination on the test clock, with the window rule's time hooked:
// the overlay and the lesson plan shown and hidden on time, the tick's waits, the switch of the
// settings file, back inside the plan, and pictures of the plan over the overlay.
#include "api_fixture.h"
#include "main/launcher_tile.h"
#include "main/main_shell.h"
#include "maintenance/maintenance_overlay.h"
#include "maintenance/maintenance_schedule.h"
#include "platform/clock.h"
#include "school_slot_routes.h"
#include "schedule/slot_cache.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "shell_fixtures.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// These ids tie the school's user records to the admitted tokens and to the profile id that
// sign_in writes, so the same constant has to be used in all three places.
constexpr const char *TEACHER = "u-teach";
constexpr const char *STUDENT = "u-stud";

// The Unix time at which Moscow's clock reads the given time on 10 March 2024.
double moscow(int hour, int minute, int second = 0)
{
    // The zone is a fixed offset of three hours, so the result does not depend on the machine's
    // own zone. The date is fixed too: moscow(0, 30) lies before moscow(23, 30) as a number, and a
    // test that passes midnight moves the hooked time back. Only the time of day matters to these
    // tests.
    const QDateTime at(QDate(2024, 3, 10), QTime(hour, minute, second), QTimeZone(3 * 3600));
    return double(at.toSecsSinceEpoch());
}

} // namespace

// Two times drive these tests and they move apart from each other. The fixture's clock decides
// when the shell's timer fires, while hooked_ is what the window rule reads as the present time. A
// test therefore writes hooked_ first and then ticks by the wait in force, 30000 ms outside the
// window and 1000 ms inside it. Setting hooked_ before make_shell gives a shell that starts inside
// the window; setting it afterwards shows the change arriving with a tick.
class TestMainShellMaintenance : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void idle_at_noon();
    void overlay_opens_at_night_and_closes_at_one();
    void plan_and_back_to_the_overlay_data();
    void plan_and_back_to_the_overlay();
    void plan_open_at_one_closes_by_itself();
    void guest_plan_request_goes_to_sign_in();
    void switch_is_obeyed();
    void keys_stay_with_the_overlay_and_the_plan();
    void banner_goes_every_night();
    void pictures_data();
    void pictures();

private:
    void make_shell();
    // Runs due timers by moving the test clock, then delivers what they queued, so a test can
    // check the shell right after the call. It leaves hooked_ alone.
    void tick(qint64 ms)
    {
        clock_->advance(ms);
        QCoreApplication::processEvents();
    }
    void sign_in(const QString &id, const QString &role);

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<FakeShellSession> session_;
    // Shared, because the context's slot_cache function builds a new SlotCache over this one store
    // on every call.
    std::shared_ptr<SlotStore> store_;
    RecordingToasts toasts_;
    std::unique_ptr<KitPlatform> kit_;
    QStringList switches_;
    // The shell's hook reads this field through a lambda at each call, so a new value counts from
    // the next check on, with nothing to be told.
    double hooked_ = 0.0;
    // True between the start of a health check and its outcome. cleanup waits for it to fall
    // before the api is stopped.
    bool probe_pending_ = false;
    FakeBanner banner_;
    // Declared after the objects whose bare addresses it is given. Members are destroyed in
    // reverse order, so the shell would go first even without the reset in cleanup.
    std::unique_ptr<MainShell> shell_;
};

void TestMainShellMaintenance::init()
{
    QVERIFY(start_api(QStringLiteral("teacher-access"), QStringLiteral("refresh"), true));
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    SchoolModel &school = school_->model();
    school.add_user(QJsonObject{
        {"id", TEACHER}, {"role", "teacher"}, {"fullName", "Сергей Волков"}, {"teacherKind", "instructor"}});
    school.add_user(QJsonObject{{"id", STUDENT}, {"role", "student"}, {"fullName", "Иван Петров"}});
    school.admit_token(QStringLiteral("teacher-access"), TEACHER);
    school.admit_token(QStringLiteral("student-access"), STUDENT);
    // The days of the slots come from the test clock and not from the hooked time, whose date is
    // always 10 March 2024.
    const QDate today = clock_->local_now().date();
    // The plan test expects these four slots in this order, today's 16:00 before tomorrow's 08:00,
    // since the day counts before the hour. Their statuses differ on purpose of the check:
    // completed and cancel_requested slots are listed beside the booked ones.
    SchoolSlots::add_slot(school, SchoolSlots::make_slot(school, TEACHER, today, "16:00", "completed", STUDENT));
    SchoolSlots::add_slot(school,
                          SchoolSlots::make_slot(school, TEACHER, today.addDays(1), "08:00", "booked", STUDENT));
    SchoolSlots::add_slot(
        school, SchoolSlots::make_slot(school, TEACHER, today.addDays(1), "11:00", "cancel_requested", STUDENT));
    SchoolSlots::add_slot(school,
                          SchoolSlots::make_slot(school, TEACHER, today.addDays(4), "09:30", "booked", STUDENT));
    probe_pending_ = false;
    connect(api_.get(), &ApiClient::health_check_started, this, [this] { probe_pending_ = true; });
    connect(api_.get(), &ApiClient::health_changed, this, [this] { probe_pending_ = false; });
    settings_ = std::make_unique<SettingsStore>(config_->settings_path(), *clock_, 1);
    settings_->set_onboarding_done(true);
    session_ = std::make_unique<FakeShellSession>();
    store_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    // One test object serves all test functions and data rows, so the recorders would still hold
    // the calls of the previous run.
    toasts_.shown.clear();
    switches_.clear();
    banner_.calls.clear();
    // Noon lies outside the window, so a test that says nothing else starts with the shell idle.
    hooked_ = moscow(12, 0);
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

void TestMainShellMaintenance::cleanup()
{
    // The shell goes first, as it was given bare pointers to the session, the settings, the api
    // and the clock that are let go below.
    shell_.reset();
    // Objects handed to deleteLater wait for an event loop. They are deleted here by force, while
    // the things they may still use exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // This spins the event loop until a running health check has reported, which it could no
    // longer do once stop_api has run.
    QTRY_VERIFY(!probe_pending_);
    // The factor belongs to the whole process and pictures() changes it; without this the next row
    // would start with the wrong scale.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    kit_.reset();
    store_.reset();
    session_.reset();
    settings_.reset();
    stop_api();
}

// Prepares the fake session and the api token for one user. The tests call it before make_shell,
// so the shell is built with the user already signed in; a test that leaves it out runs as a
// guest.
void TestMainShellMaintenance::sign_in(const QString &id, const QString &role)
{
    session_->sign_in(role, {"home", "slots", "settings"}, false);
    session_->profile.insert(QStringLiteral("id"), id);
    // Only the role "student" picks the student's token, any other role gets the teacher's. The id
    // and the role passed in must therefore belong to the same user.
    api_->set_token(role == QLatin1String("student") ? "student-access" : "teacher-access");
}

void TestMainShellMaintenance::make_shell()
{
    // The context lends the test's own objects as bare pointers, so they have to outlive the
    // shell.
    ShellContext context;
    context.session = session_.get();
    context.toasts = &toasts_;
    context.create_screen = [](const QString &layout) -> QWidget * {
        // The settings tab needs its own stub, because switch_is_obeyed finds it by type and emits
        // its maintenance_changed signal. The other tabs can share a plain one.
        if (layout == Config::scene_for_tab(QStringLiteral("settings")))
            return new SettingsStub;
        return new StubSection;
    };
    context.has_screen = [](const QString &) { return true; };
    // The layout is only noted down and nothing is switched, so the guest test can compare the
    // whole list of requests.
    context.change_screen = [this](const QString &layout) {
        switches_ << layout;
        return 0;
    };
    context.api = api_.get();
    context.settings = settings_.get();
    context.clock = clock_.get();
    context.slot_cache = [this] { return SlotCache(store_); };
    context.banner = &banner_;
    shell_ = std::make_unique<MainShell>(std::move(context));
    // The shell stands for the window here: the layers go onto its own host.
    new LayerHost(shell_.get());
    // The hook has to be in place before the events run below, because the queued start-up check
    // already asks for the time. With hooked_ at 23:30 the overlay is thus open when make_shell
    // returns.
    shell_->set_maintenance_time_hook([this] { return hooked_; });
    shell_->resize(400, 800);
    shell_->show();
    // The start-up check is queued.
    QCoreApplication::processEvents();
}

void TestMainShellMaintenance::idle_at_noon()
{
    make_shell();
    // The pointer itself is null here: outside the window the overlay is not even created.
    QVERIFY(!shell_->maintenance_overlay());
    QVERIFY(!shell_->maintenance_visible());
    ClockTimer *timer = shell_->maintenance_timer();
    QVERIFY(timer);
    QVERIFY(timer->is_active());
    QCOMPARE(timer->interval_ms(), qint64(30000));
    tick(30000);
    QVERIFY(!shell_->maintenance_overlay());
    QCOMPARE(shell_->maintenance_countdown_text(), QString());
}

void TestMainShellMaintenance::overlay_opens_at_night_and_closes_at_one()
{
    sign_in(TEACHER, "teacher");
    make_shell();
    // The time is changed first, and then the full idle wait passes, so the next check of the
    // timer is the one that sees the night.
    hooked_ = moscow(23, 30);
    tick(30000);
    QVERIFY(shell_->maintenance_visible());
    QCOMPARE(shell_->maintenance_overlay()->order(), 200);
    // From 23:30 to 01:00 are 90 minutes, and the text does not turn them into hours. Comparing
    // only the end leaves the words before the digits free to change.
    QVERIFY(shell_->maintenance_countdown_text().endsWith(QStringLiteral("90:00")));
    QCOMPARE(shell_->maintenance_timer()->interval_ms(), qint64(1000));
    QVERIFY(!shell_->maintenance_schedule_visible());
    QVERIFY(!shell_->maintenance_banner_visible());
    // The clock runs on once a second.
    hooked_ = moscow(0, 30);
    // The window runs across midnight: at 00:30 the rule has to count to 01:00 of the same day,
    // which leaves 30:00.
    tick(1000);
    QVERIFY(shell_->maintenance_countdown_text().endsWith(QStringLiteral("30:00")));
    // Under the overlay the back key does nothing.
    QVERIFY(shell_->handle_back_request());
    QVERIFY(shell_->maintenance_visible());

    // The end of the window is exclusive. At 00:59:59 the overlay still stands, and at 01:00:00
    // the very next tick takes it away and returns the timer to its long wait.
    hooked_ = moscow(0, 59, 59);
    tick(1000);
    QVERIFY(shell_->maintenance_visible());
    hooked_ = moscow(1, 0, 0);
    tick(1000);
    QVERIFY(!shell_->maintenance_visible());
    QVERIFY(!shell_->maintenance_schedule_visible());
    QVERIFY(!shell_->maintenance_plan_mode());
    QCOMPARE(shell_->maintenance_timer()->interval_ms(), qint64(30000));
    QVERIFY(shell_->maintenance_timer()->is_active());
    QVERIFY(!shell_->maintenance_banner_visible());
}

void TestMainShellMaintenance::plan_and_back_to_the_overlay_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("button") << "button";
    QTest::newRow("escape") << "escape";
    QTest::newRow("alt+left") << "alt+left";
    QTest::newRow("system back") << "back";
    QTest::newRow("shell back request") << "shell";
}

void TestMainShellMaintenance::plan_and_back_to_the_overlay()
{
    QFETCH(QString, way);
    sign_in(TEACHER, "teacher");
    // Set before the shell is built, so the start-up check opens the overlay and no tick is
    // needed.
    hooked_ = moscow(23, 30);
    make_shell();
    QVERIFY(shell_->maintenance_visible());
    auto *plan_button = shell_->maintenance_overlay()->findChild<QAbstractButton *>("MaintenancePlanButton");
    QVERIFY(plan_button && !plan_button->isHidden());
    plan_button->click();
    QVERIFY(shell_->maintenance_plan_mode());
    QVERIFY(!shell_->maintenance_visible());
    QVERIFY(shell_->maintenance_schedule_visible());
    MaintenanceSchedule *plan = shell_->maintenance_schedule();
    QCOMPARE(plan->order(), 195);
    // The slots come from the test server, so the rows can be compared only after the answer has
    // arrived.
    QTRY_VERIFY(!plan->is_loading());
    QCOMPARE(plan->row_texts(),
             QStringList({"16:00: Иван Петров", "08:00: Иван Петров", "11:00: Иван Петров", "09:30: Иван Петров"}));
    // No section was opened for it, and the tick keeps the plan.
    QVERIFY(!shell_->section_open());
    tick(1000);
    QVERIFY(shell_->maintenance_schedule_visible());
    // One request in total also shows that the tick above did not load the plan again.
    QCOMPARE(server_->requests_to("/slots").size(), 1);

    if (way == QLatin1String("button")) {
        plan->findChild<QAbstractButton *>("MaintenanceScheduleBack")->click();
    } else if (way == QLatin1String("shell")) {
        QVERIFY(shell_->handle_back_request());
    } else {
        // Any way not named here falls through to the left arrow, which only the "alt+left" row
        // reaches, together with its modifier.
        const int key = way == QLatin1String("escape") ? Qt::Key_Escape
            : way == QLatin1String("back")             ? Qt::Key_Back
                                                       : Qt::Key_Left;
        const Qt::KeyboardModifiers mods = way == QLatin1String("alt+left") ? Qt::AltModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods);
        // Sent straight to the plan, so the test needs no active window. The call returns after
        // the key is handled, and an accepted event means that a handler took it.
        QCoreApplication::sendEvent(plan, &press);
        QVERIFY(press.isAccepted());
    }
    QVERIFY(!shell_->maintenance_plan_mode());
    QVERIFY(!shell_->maintenance_schedule_visible());
    QVERIFY(shell_->maintenance_visible());
}

void TestMainShellMaintenance::keys_stay_with_the_overlay_and_the_plan()
{
    sign_in(TEACHER, "teacher");
    make_shell();
    shell_->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(shell_.get()));
    LauncherTile *tile = shell_->tile_of(QStringLiteral("home"));
    // The tile is the place the focus must return to at the end of the test.
    tile->setFocus(Qt::TabFocusReason);
    hooked_ = moscow(23, 30);
    tick(30000);
    MaintenanceOverlay *overlay = shell_->maintenance_overlay();
    QVERIFY(shell_->maintenance_visible());
    // A missing focus counts as outside, so losing the focus altogether fails the test as well.
    const auto inside = [](QWidget *layer) {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == layer || layer->isAncestorOf(focus));
    };
    // No key reaches the launcher under the overlay, as no tap does.
    QVERIFY(inside(overlay));
    // The focus widget is asked for anew at each press, since the last Tab may have moved it.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(inside(overlay));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(shell_->maintenance_visible());
    QVERIFY(!shell_->section_open());

    // Its own buttons are reached by Tab and pressed by Space, as by a tap.
    auto *plan_button = overlay->findChild<QAbstractButton *>("MaintenancePlanButton");
    // The limit of six keeps the loop finite if Tab never gets to the button; the comparison after
    // it then fails.
    for (int i = 0; i < 6 && QApplication::focusWidget() != plan_button; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), plan_button);
    QTest::keyClick(plan_button, Qt::Key_Space);
    MaintenanceSchedule *plan = shell_->maintenance_schedule();
    QVERIFY(shell_->maintenance_schedule_visible());
    QVERIFY(inside(plan));
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(inside(plan));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(shell_->maintenance_visible());
    QVERIFY(inside(overlay));

    // At one the keys come back to where they were.
    hooked_ = moscow(1, 0, 0);
    // One second is enough, as the timer runs at its short wait inside the window.
    tick(1000);
    QVERIFY(!shell_->maintenance_visible());
    // The focus returns to the tile even though it went through both the overlay and the plan in
    // between.
    QCOMPARE(QApplication::focusWidget(), tile);
}

void TestMainShellMaintenance::banner_goes_every_night()
{
    sign_in(TEACHER, "teacher");
    make_shell();
    // Two nights pass over the same shell, because a banner hidden only on the first opening would
    // go unnoticed in a single round. The noon step between them lets a full idle wait go by
    // before the next night.
    for (int night = 0; night < 2; ++night) {
        hooked_ = moscow(23, 30);
        tick(30000);
        QVERIFY(shell_->maintenance_visible());
        QCOMPARE(banner_.calls.last(), QStringLiteral("hide"));
        hooked_ = moscow(1, 0, 0);
        tick(1000);
        QVERIFY(!shell_->maintenance_visible());
        QCOMPARE(banner_.calls.last(), QStringLiteral("show"));
        hooked_ = moscow(12, 0);
        tick(30000);
    }
}

void TestMainShellMaintenance::plan_open_at_one_closes_by_itself()
{
    sign_in(STUDENT, "student");
    // One second before the end, so the overlay is there to ask for the plan and the next tick
    // already ends the window.
    hooked_ = moscow(0, 59, 59);
    make_shell();
    emit shell_->maintenance_overlay()->plan_requested();
    QVERIFY(shell_->maintenance_schedule_visible());
    QTRY_VERIFY(!shell_->maintenance_schedule()->is_loading());
    // A student's plan asks only for the student's own slots.
    QVERIFY(server_->requests_to("/slots").first().query_text().endsWith(QStringLiteral("&mine=true")));
    hooked_ = moscow(1, 0, 0);
    // In plan mode the overlay is hidden already, so this tick has to close the plan and leave the
    // mode too, and the overlay must not come back.
    tick(1000);
    QVERIFY(!shell_->maintenance_schedule_visible());
    QVERIFY(!shell_->maintenance_visible());
    QVERIFY(!shell_->maintenance_plan_mode());
    QCOMPARE(shell_->maintenance_timer()->interval_ms(), qint64(30000));
}

void TestMainShellMaintenance::guest_plan_request_goes_to_sign_in()
{
    hooked_ = moscow(23, 30);
    make_shell();
    QVERIFY(shell_->maintenance_visible());
    auto *overlay = shell_->maintenance_overlay();
    QVERIFY(overlay->findChild<QAbstractButton *>("MaintenancePlanButton")->isHidden());
    QVERIFY(!overlay->findChild<QAbstractButton *>("MaintenanceLoginButton")->isHidden());
    // The signal is emitted past the hidden button, to check that the shell itself turns a guest
    // away: one change to the sign-in layout, no plan mode and no request for slots.
    emit overlay->plan_requested();
    QVERIFY(!shell_->maintenance_plan_mode());
    QCOMPARE(switches_, QStringList({MainShell::LOGIN_LAYOUT}));
    QVERIFY(server_->requests_to("/slots").isEmpty());
}

void TestMainShellMaintenance::switch_is_obeyed()
{
    sign_in(TEACHER, "teacher");
    settings_->set_maintenance_enabled(false);
    hooked_ = moscow(23, 30);
    make_shell();
    // With the switch off the night is ignored from the start-up check on, and the timer keeps its
    // long wait.
    QVERIFY(!shell_->maintenance_overlay());
    QCOMPARE(shell_->maintenance_timer()->interval_ms(), qint64(30000));
    tick(30000);
    QVERIFY(!shell_->maintenance_visible());

    // Switched on in the settings section: shown at once.
    settings_->set_maintenance_enabled(true);
    auto *settings = qobject_cast<SettingsStub *>(shell_->page_of(QStringLiteral("settings")));
    QVERIFY(settings);
    // The clock is not advanced here, so it is the signal, and not a tick, that brings the
    // overlay.
    emit settings->maintenance_changed(true);
    QCoreApplication::processEvents();
    QVERIFY(shell_->maintenance_visible());
    emit shell_->maintenance_overlay()->plan_requested();
    QVERIFY(shell_->maintenance_schedule_visible());

    // And off again: everything goes, plan mode too.
    settings_->set_maintenance_enabled(false);
    // This time the plan is open and not the overlay, so turning the switch off has to end plan
    // mode as well.
    emit settings->maintenance_changed(false);
    QCoreApplication::processEvents();
    QVERIFY(!shell_->maintenance_visible());
    QVERIFY(!shell_->maintenance_schedule_visible());
    QVERIFY(!shell_->maintenance_plan_mode());
    QCOMPARE(shell_->maintenance_timer()->interval_ms(), qint64(30000));
}

// The plan over the overlay for a student and a teacher, for a look by eye; written only when
// ZORVEL_PICTURES_DIR names a folder.
void TestMainShellMaintenance::pictures_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<double>("scale");
    // Gives four rows, each role at the normal and at the largest scale. The first is named
    // "student-1.00".
    for (const char *role : {"student", "teacher"}) {
        for (const double scale : {1.0, SettingsStore::SCALE_MAX})
            QTest::addRow("%s-%.2f", role, scale) << QString::fromLatin1(role) << scale;
    }
}

void TestMainShellMaintenance::pictures()
{
    const QString folder = qEnvironmentVariable("ZORVEL_PICTURES_DIR");
    if (folder.isEmpty())
        QSKIP("ZORVEL_PICTURES_DIR is not set");
    QFETCH(QString, role);
    QFETCH(double, scale);
    // The scale is set before the shell is built, so its widgets are made at this size from the
    // start.
    UiScale::set_factor(scale);
    sign_in(role == QLatin1String("student") ? STUDENT : TEACHER, role);
    hooked_ = moscow(23, 30);
    make_shell();
    shell_->resize(412, 915);
    const QString name = QStringLiteral("%1/maintenance-plan-%2-%3").arg(folder, role).arg(scale, 0, 'f', 2);
    // Pending layout work is done before the grab. For the first row the file is
    // maintenance-plan-student-1.00-overlay.png, and the plan's picture has the same name without
    // "-overlay".
    QCoreApplication::processEvents();
    QVERIFY(shell_->grab().save(name + QStringLiteral("-overlay.png")));
    emit shell_->maintenance_overlay()->plan_requested();
    QTRY_VERIFY(!shell_->maintenance_schedule()->is_loading());
    QCoreApplication::processEvents();
    QVERIFY(shell_->grab().save(name + QStringLiteral(".png")));
}

QTEST_MAIN(TestMainShellMaintenance)
#include "tst_main_shell_maintenance.moc"
