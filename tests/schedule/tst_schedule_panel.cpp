/*
 * Drives a schedule panel against a scripted HTTP server, a settable clock and a local slot cache,
 * then compares recorded requests with the panel's model and widgets. A typical test signs in,
 * puts routes and cached data in place, builds the panel, opens it and waits until loading ends.
 * That order matters because opening starts the load, which reads the cache and the health route
 * straight away. The cases cover request ranges per role, overlapping loads, offline behaviour,
 * queued changes, deletion of the panel in the middle of a load, and layout.
 */
#include "panel_fixture.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_grid.h"
#include "school_slot_routes.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Counts from the test clock's local date at the moment of the call, so expected values follow
// when a test moves the clock. With a local date of 2026-03-10, offset -7 gives "2026-03-03" and
// 59 gives "2026-05-08".
QString day(const Clock &clock, int offset)
{
    return clock.local_now().date().addDays(offset).toString(Qt::ISODate);
}

} // namespace

class TestSchedulePanel : public QObject, public PanelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slot_request_per_role_data();
    void slot_request_per_role();
    void loads_asked_for_meanwhile_collapse_into_one();
    void empty_server_list_keeps_the_cached_queue_offline();
    void unreachable_server_shows_the_cache();
    void health_report_reloads_or_replays_data();
    void health_report_reloads_or_replays();
    void sync_now_offline_warns_once();
    void refresh_offline_checks_then_loads();
    void freed_mid_load_data();
    void freed_mid_load();
    void frame_follows_the_layout();
    void pull_to_refresh_is_left_to_the_host();
    void embedded_days_move_on_past_midnight();

private:
    SchedulePanel *make_panel();
    // Blocks in a nested event loop until the check completes, so the caller continues with the
    // health reply already in.
    void check_health_now() { QCoro::waitFor(api_->check_health()); }
    // Calls the opening method by its name at run time, which lets data rows carry it as a string.
    // The method must be known to Qt's meta-object system; otherwise invokeMethod returns false
    // and the check fails.
    void open(const QString &how) { QVERIFY(QMetaObject::invokeMethod(panel_, how.toLatin1().constData())); }
    // Can directly follow an opening call, because the panel already reports loading when that
    // call returns.
    void wait_idle() { QTRY_VERIFY(!panel_->model()->is_loading()); }
    QJsonObject cached_slot() const;
    // The cast gives QCOMPARE a plain int to set against int literals and data columns.
    int slot_requests() const { return int(server_->requests_to(QStringLiteral("/slots")).size()); }

    // Does not own the panel. It turns null when the panel is destroyed, which freed_mid_load
    // relies on.
    QPointer<SchedulePanel> panel_;
};

// Qt Test runs init() before, and cleanup() after, each test function and each data row, so the
// start time and the people are set up anew for every row.
void TestSchedulePanel::init()
{
    QVERIFY(start_panels(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)));
    add_school_people();
    // The theory teacher that the student rows of slot_request_per_role refer to as "t2".
    school_->model().add_user(QJsonObject{{"id", "t2"}, {"fullName", "Теоретик"}, {"role", "teacher"}});
}

void TestSchedulePanel::cleanup()
{
    stop_panels();
}

// Call it after signing in and preparing the cache and routes.
SchedulePanel *TestSchedulePanel::make_panel()
{
    panel_ = new SchedulePanel(panel_context(), host_.get());
    panel_->resize(host_->size());
    // A child widget is visible only while its ancestors are shown, so isVisible() checks on the
    // panel need the host on screen.
    host_->show();
    return panel_;
}

// A free slot tomorrow at 10:00 with the instructor "i1". The tests using it add no slot to the
// school model, so finding "c1" on screen shows that it came from the cache.
QJsonObject TestSchedulePanel::cached_slot() const
{
    return QJsonObject{
        {"id", "c1"}, {"teacherId", "i1"}, {"date", day(*clock_, 1)}, {"time", "10:00"}, {"status", "free"}};
}

void TestSchedulePanel::slot_request_per_role_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("open");
    // First requested day relative to today; the last one is always today plus 59. An empty
    // teacher in the next column means the request goes out without a teacherId.
    QTest::addColumn<int>("from_offset");
    QTest::addColumn<QString>("teacher"); // "-": no slot request at all

    // clang-format off
    QTest::newRow("student with an instructor") << "student" << QJsonObject{{"teacherInstructorId", "i1"}, {"teacherTheoryId", "t2"}} << "open_for_student" << 0 << "i1";
    QTest::newRow("student with a theory teacher only") << "student" << QJsonObject{{"teacherTheoryId", "t2"}} << "open_for_student" << 0 << "t2";
    QTest::newRow("student without a teacher") << "student" << QJsonObject{} << "open_for_student" << 0 << "-";
    QTest::newRow("teacher") << "teacher" << QJsonObject{} << "open_for_teacher" << -7 << SELF;
    QTest::newRow("admin") << "admin" << QJsonObject{} << "open_for_admin" << 0 << "";
    QTest::newRow("superadmin") << "superadmin" << QJsonObject{} << "open_for_admin" << 0 << "";
    // Separates mode from role: the range starts a week back as for a teacher, yet there is no
    // teacherId, as for an admin.
    QTest::newRow("admin in teacher mode") << "admin" << QJsonObject{} << "open_for_teacher" << -7 << "";
    // clang-format on
}

void TestSchedulePanel::slot_request_per_role()
{
    QFETCH(QString, role);
    QFETCH(QJsonObject, extra);
    QFETCH(QString, open);
    QFETCH(int, from_offset);
    QFETCH(QString, teacher);
    sign_in_as(role, extra);
    make_panel();
    // The local variable from QFETCH hides the member function of the same name, hence the
    // explicit this.
    this->open(open);
    QVERIFY(panel_->isVisible());
    wait_idle();

    const QList<RecordedRequest> requests = server_->requests_to(QStringLiteral("/slots"));
    if (teacher == QLatin1String("-")) {
        QCOMPARE(requests.size(), 0);
        // Having nobody to ask about is a normal finished load and must not look like a lost
        // connection.
        QVERIFY(!panel_->model()->is_offline());
        return;
    }
    QCOMPARE(requests.size(), 1);
    // The whole query string is compared, so parameter order counts. For a local date of
    // 2026-03-10 the teacher row expects from=2026-03-03&to=2026-05-08 followed by the teacherId.
    QString expected = QStringLiteral("from=%1&to=%2").arg(day(*clock_, from_offset), day(*clock_, 59));
    if (!teacher.isEmpty())
        expected += QStringLiteral("&teacherId=") + teacher;
    QCOMPARE(requests.first().query_text(), expected);
    QVERIFY(!panel_->model()->is_offline());
    // Read-only depends on how the panel was opened, not on the role: an admin in teacher mode can
    // edit.
    QCOMPARE(panel_->is_read_only(), open == QLatin1String("open_for_admin"));
    // Statistics: a teacher's target is the chosen student, everyone else's their own.
    const QList<RecordedRequest> students = server_->requests_to(QStringLiteral("/students"));
    if (open == QLatin1String("open_for_teacher")) {
        QCOMPARE(students.size(), 1);
        QCOMPARE(students.first().query_text(), QStringLiteral("limit=100"));
        // The test picks no student, so the panel must have selected "st1" itself before asking
        // for statistics.
        QCOMPARE(panel_->model()->selected_student_id(), QStringLiteral("st1"));
        QCOMPARE(server_->requests_to(QStringLiteral("/students/st1/stats")).size(), 1);
    } else {
        QCOMPARE(students.size(), 0);
        QCOMPARE(server_->requests_to(QStringLiteral("/students/%1/stats").arg(SELF)).size(), 1);
    }
}

void TestSchedulePanel::loads_asked_for_meanwhile_collapse_into_one()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    SchoolSlots::add_slot(
        school_->model(),
        SchoolSlots::make_slot(school_->model(), "i1", clock_->local_now().date().addDays(2), "10:00", "free"));
    // The 50 ms delay keeps the first load running while the test asks for more.
    server_->route("GET", "/slots", [this](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{{"slots", school_->model().lesson_slots}}).after_ms(50);
    });
    check_health_now();
    make_panel();
    panel_->open_for_student();
    QVERIFY(panel_->model()->is_loading());
    // Two requests arrive during the first load, one direct and one by name. Both fold into a
    // single queued reload, so the total is two loads, not three.
    panel_->sync_now();
    QVERIFY(QMetaObject::invokeMethod(panel_, "sync_now"));
    QVERIFY(panel_->model()->reload_queued());
    // Waiting for the second load before waiting for idle avoids stopping between the two. The
    // count is compared again afterwards to catch a third.
    QTRY_COMPARE(panel_->model()->load_count(), 2);
    wait_idle();
    QCOMPARE(slot_requests(), 2);
    QCOMPARE(panel_->model()->load_count(), 2);
    QVERIFY(!panel_->model()->reload_queued());
    QCOMPARE(panel_->model()->slots_shown().size(), 1);
    // The one slot shown is free, so it does not count as a lesson.
    QCOMPARE(panel_->upcoming_lessons_count(), 0);
}

void TestSchedulePanel::empty_server_list_keeps_the_cached_queue_offline()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    SlotCache cache(store_);
    // The owner is bound before anything is stored, with the same id that the signed-in student
    // has.
    cache.bind_owner(SELF);
    cache.save_snapshot(QJsonArray{cached_slot()}, SELF);
    cache.enqueue(
        QJsonObject{{"kind", "book"}, {"slotId", "c1"}, {"date", day(*clock_, 1)}, {"times", QJsonArray{"10:00"}}});
    // The replay after the load stops on the booking, so the queue stays as it was.
    server_->route("POST", "/slots/c1/book", FakeReply::error(503, "SERVER_ERROR", "сбой"));
    make_panel();
    // Attached before opening so that the state changes made during the opening call are counted
    // too.
    QSignalSpy state(panel_.data(), &SchedulePanel::state_changed);
    panel_->open_for_student();
    // The cache is on screen before any reply.
    QCOMPARE(panel_->model()->slots_shown().size(), 1);
    wait_idle();
    QCOMPARE(slot_requests(), 1);
    // The slots request was answered, but with an empty list while a booking is still queued. The
    // panel must then keep the cached slot, both on screen and in the snapshot, and report itself
    // offline.
    QVERIFY(panel_->model()->is_offline());
    QCOMPARE(panel_->model()->slots_shown().size(), 1);
    QCOMPARE(panel_->model()->slots_shown().first().toObject().value("id").toString(), QStringLiteral("c1"));
    QCOMPARE(cache.load_snapshot().size(), 1);
    QVERIFY(panel_->net_state().value("offline").toBool());
    // The booking refused with 503 stays pending instead of being dropped.
    QCOMPARE(panel_->net_state().value("pending").toInt(), 1);
    QCOMPARE(panel_->frame().status->text(), SchedulePanelRules::OFFLINE_HINT_TEXT);
    // A lower bound, so extra notifications do not break the test.
    QVERIFY(state.count() >= 2);
}

void TestSchedulePanel::unreachable_server_shows_the_cache()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    SlotCache(store_).bind_owner(SELF);
    SlotCache(store_).save_snapshot(QJsonArray{cached_slot()}, SELF);
    // With the health check failing, the load stops short of the server: no slots request is made
    // and the cached slot is shown.
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    make_panel();
    panel_->open_for_student();
    wait_idle();
    QCOMPARE(slot_requests(), 0);
    QVERIFY(panel_->model()->is_offline());
    QCOMPARE(panel_->model()->slots_shown().size(), 1);
    QVERIFY(panel_->model()->stats().isEmpty());
    // isVisibleTo() tells whether the pill would show if the panel did, so the result does not
    // depend on the window itself.
    QVERIFY(panel_->frame().offline_pill->isVisibleTo(panel_));
    QCOMPARE(panel_->frame().status->text(), SchedulePanelRules::OFFLINE_HINT_TEXT);
}

void TestSchedulePanel::health_report_reloads_or_replays_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<bool>("visible");
    // Total load count after the health report, including the first, offline load. A value of 1
    // therefore means that the report started nothing.
    QTest::addColumn<int>("loads");
    QTest::addColumn<int>("replays");

    QTest::newRow("nothing queued: load") << 0 << true << 2 << 0;
    // Both queued changes are of a kind no version sends: dropped, and a load follows.
    QTest::newRow("two queued: replay") << 2 << true << 2 << 1;
    QTest::newRow("hidden: nothing") << 2 << false << 1 << 0;
}

void TestSchedulePanel::health_report_reloads_or_replays()
{
    QFETCH(int, queued);
    QFETCH(bool, visible);
    QFETCH(int, loads);
    QFETCH(int, replays);
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    SlotCache cache(store_);
    cache.bind_owner(SELF);
    // Gives the queued changes different times: 10:00 for the first and 11:00 for the second.
    for (int i = 0; i < queued; ++i)
        cache.enqueue(
            QJsonObject{{"kind", "open"}, {"date", day(*clock_, 3)}, {"time", QStringLiteral("1%1:00").arg(i)}});
    // The first reply puts the opening load offline; the second answers the later explicit check
    // and brings the connection back.
    server_->route_sequence(
        "GET", "/health", {FakeReply::error(503, "DOWN", "down"), FakeReply::json(200, QJsonObject{{"status", "ok"}})});
    make_panel();
    panel_->open_for_student();
    wait_idle();
    QVERIFY(panel_->model()->is_offline());
    QCOMPARE(panel_->model()->load_count(), 1);
    if (!visible)
        panel_->close_panel();

    check_health_now();
    wait_idle();
    // An empty queue leads straight to a load, a filled one to a replay and then a load. A closed
    // panel does neither, so its queue is left for later.
    QCOMPARE(panel_->model()->load_count(), loads);
    QCOMPARE(panel_->model()->replay_count(), replays);
    // The first load was offline and sent no slots request, hence one less than the loads: 2 loads
    // give 1 request, and the hidden row gives 0.
    QCOMPARE(slot_requests(), loads - 1);
    // Holds for the closed panel as well.
    QVERIFY(!panel_->frame().offline_pill->isVisibleTo(panel_));
}

void TestSchedulePanel::sync_now_offline_warns_once()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    make_panel();
    panel_->open_for_student();
    wait_idle();
    // Baselines taken after the opening load, so the checks below measure just what sync_now()
    // adds.
    const int loads = panel_->model()->load_count();
    const int checks = int(server_->requests_to(QStringLiteral("/health")).size());
    panel_->sync_now();
    QTRY_COMPARE(toasts_.shown.size(), 1);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Warning);
    QCOMPARE(toasts_.shown.first().text, SchedulePanelRules::SYNC_LATER_TEXT);
    // Exactly one new health check is made. As it fails too, the user gets a single warning, and
    // neither a load nor a replay starts.
    QCOMPARE(server_->requests_to(QStringLiteral("/health")).size(), checks + 1);
    QCOMPARE(panel_->model()->load_count(), loads);
    QCOMPARE(panel_->model()->replay_count(), 0);
    // The busy overlay must not remain once the attempt has failed.
    QVERIFY(!panel_->findChild<QWidget *>(UIKit::BUSY_OVERLAY_NAME));
}

void TestSchedulePanel::refresh_offline_checks_then_loads()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    SlotCache(store_).bind_owner(SELF);
    SlotCache(store_).save_snapshot(QJsonArray{cached_slot()}, SELF);
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    make_panel();
    panel_->open_for_student();
    wait_idle();
    const int checks = int(server_->requests_to(QStringLiteral("/health")).size());
    QVERIFY(panel_->frame().refresh_button->isEnabled());
    QTest::mouseClick(panel_->frame().refresh_button, Qt::LeftButton);
    // Unlike sync_now(), the refresh button loads even if the new health check fails. The load
    // count goes from 1 to 2 while slot requests stay at 0, because the data comes from the cache
    // again.
    QTRY_COMPARE(panel_->model()->load_count(), 2);
    wait_idle();
    QCOMPARE(server_->requests_to(QStringLiteral("/health")).size(), checks + 1);
    QCOMPARE(slot_requests(), 0);
    QCOMPARE(panel_->model()->slots_shown().size(), 1);
    QVERIFY(panel_->model()->is_offline());
    QVERIFY(panel_->frame().refresh_button->isEnabled());
}

// Each path names the request during which the panel is deleted, so the rows cover the different
// points where a load can be waiting.
void TestSchedulePanel::freed_mid_load_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("path");

    // clang-format off
    QTest::newRow("during the health check") << "student" << "/health";
    QTest::newRow("during the statistics") << "teacher" << "/students/st1/stats";
    QTest::newRow("during the slots") << "student" << "/slots";
    QTest::newRow("during the students") << "teacher" << "/students";
    // clang-format on
}

void TestSchedulePanel::freed_mid_load()
{
    QFETCH(QString, role);
    QFETCH(QString, path);
    sign_in_as(role, QJsonObject{{"teacherInstructorId", "i1"}});
    // The handler below captures these locals by reference, so they must exist before the route is
    // set and stay alive until its reply has been processed.
    QSignalSpy checks(api_.get(), &ApiClient::health_changed);
    QSignalSpy replies(api_.get(), &ApiClient::request_finished);
    int answered_at = -1;
    // The panel goes while its request is on the server; the reply still arrives.
    server_->route("GET", path, [&](const RecordedRequest &) {
        // If the handler ran again, data() would be null and deleting null does nothing.
        delete panel_.data();
        // Remembers how many signals had been seen when the panel went. With 3 counted here, the
        // wait below ends at the 4th, which belongs to this reply or a later one.
        answered_at = int(path == QLatin1String("/health") ? checks.count() : replies.count());
        return FakeReply::json(200, QJsonObject{{"slots", QJsonArray()}, {"students", QJsonArray()}});
    });
    make_panel();
    panel_->open_for_teacher();
    QTRY_VERIFY(answered_at >= 0);
    QVERIFY(panel_.isNull());
    // The awaiting sequence resumes over the freed panel once the reply is in.
    QSignalSpy &resumed = path == QLatin1String("/health") ? checks : replies;
    QTRY_VERIFY(resumed.count() > answered_at);
    // Gives events queued by the resumed sequence a chance to run before requests are counted.
    QCoreApplication::processEvents();
    // A load cut off at an earlier stage must not go on to ask for slots; only the row deleted
    // during that very request has one.
    QCOMPARE(slot_requests(), path == QLatin1String("/slots") ? 1 : 0);
}

void TestSchedulePanel::frame_follows_the_layout()
{
    sign_in_as("teacher");
    make_panel();
    const SchedulePanelView::Frame &frame = panel_->frame();
    QCOMPARE(frame.close_button->text(), QStringLiteral("✕"));
    // Switches the panel to teacher mode without contacting the slots route, as the zero count at
    // the end confirms. The student choice still shows its loading placeholder.
    panel_->show_cached_data("teacher");
    QCOMPARE(panel_->mode(), QStringLiteral("teacher"));
    QVERIFY(frame.header->isVisibleTo(panel_));
    QVERIFY(frame.teacher_bar->isVisibleTo(panel_));
    QVERIFY(frame.open_slots_button->isVisibleTo(panel_));
    QCOMPARE(frame.subtitle->text(), SchedulePanelRules::TEACHER_SUBTITLE);
    QCOMPARE(frame.student_choice->itemText(0), QStringLiteral("Загрузка…"));
    // The student choice goes below the button rather than squeeze a name on a phone.
    const auto top_of = [this](QWidget *w) { return w->mapTo(panel_, QPoint(0, 0)).y(); };
    for (const int width : {360, 900}) {
        panel_->resize(width, 860);
        QTRY_COMPARE(frame.teacher_bar->width() > 0, true);
        QCoreApplication::processEvents();
        // Stacked means that the choice starts at or below the button's bottom edge: with the
        // button at y 100 and 40 high, the choice must start at 140 or lower. This is expected at
        // width 360 but not at 900.
        const bool stacked =
            top_of(frame.student_choice) >= top_of(frame.open_slots_button) + frame.open_slots_button->height();
        QCOMPARE(stacked, width == 360);
        QVERIFY(frame.open_slots_button->width() >= frame.open_slots_button->sizeHint().width());
    }
    panel_->resize(host_->size());

    // Left in collapsed mode a day opens only when asked; leaving the mode forgets the choice.
    const QString date = day(*clock_, 1);
    QVERIFY(!panel_->is_day_expanded(date));
    panel_->toggle_day(date);
    QVERIFY(panel_->is_day_expanded(date));
    QCOMPARE(panel_->expanded_days(), QStringList{date});
    panel_->set_collapsed_mode(false);
    panel_->set_collapsed_mode(true);
    QVERIFY(!panel_->is_day_expanded(date));

    // Embedding ends collapsed mode, so the day counts as expanded although its choice was
    // forgotten just above. The header and teacher bar go, while the scroll area stays.
    panel_->set_embedded(true);
    QVERIFY(!panel_->is_collapsed_mode());
    QVERIFY(panel_->is_day_expanded(date));
    QVERIFY(!frame.header->isVisibleTo(panel_));
    QVERIFY(!frame.teacher_bar->isVisibleTo(panel_));
    QVERIFY(frame.scroll->isVisibleTo(panel_));

    QSignalSpy closed(panel_.data(), &SchedulePanel::closed);
    panel_->show();
    // Closing must both hide the panel and emit closed exactly once.
    panel_->close_panel();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!panel_->isVisible());
    QCOMPARE(slot_requests(), 0);
}

void TestSchedulePanel::pull_to_refresh_is_left_to_the_host()
{
    // The slots section lays its pull over the panel; the journal and the overlay have none.
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    make_panel();
    panel_->open_for_student();
    wait_idle();
    QVERIFY(!panel_->pull_refresh());
}

void TestSchedulePanel::embedded_days_move_on_past_midnight()
{
    sign_in_as("teacher");
    make_panel();
    panel_->set_embedded(true);
    panel_->open_for_teacher();
    wait_idle();
    QCOMPARE(panel_->slot_grid()->dates().first(), day(*clock_, 0));
    // The app stays open into the next day.
    clock_->set_utc(clock_->utc_now().addDays(1));
    panel_->open_for_teacher();
    wait_idle();
    const QStringList dates = panel_->slot_grid()->dates();
    // Today through today plus 59 makes 60 dates, the same end day as in the slots request. From
    // 2026-03-11 the last one is 2026-05-09.
    QCOMPARE(dates.size(), 60);
    QCOMPARE(dates.first(), day(*clock_, 0));
    QCOMPARE(dates.last(), day(*clock_, 59));
}

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestSchedulePanel)
#include "tst_schedule_panel.moc"
