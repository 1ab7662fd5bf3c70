// The maintenance lesson plan over the real API client against the fake school: what it asks,
// what it shows for a teacher, a student and a guest, the slot cache when the server cannot be
// reached, and a late reply that must not overwrite a newer one.
#include "api_fixture.h"
#include "layer_fixture.h"
#include "maintenance/maintenance_schedule.h"
#include "maintenance/maintenance_schedule_rules.h"
#include "school_slot_routes.h"
#include "schedule/slot_cache.h"

#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QUrlQuery>

#include <memory>

namespace {

// These ids tie the test data together: init() registers a school user under each one, add() names
// slots by them, and sign_in() puts one into the session record the plan reads.
constexpr const char *TEACHER = "u-teach";
constexpr const char *STUDENT = "u-stud";
constexpr const char *OTHER = "u-other";
// init() admits this token for STUDENT, and sign_in() hands it to the client for the student role.
// The other role used here goes with the token "teacher-access".
constexpr const char *STUDENT_TOKEN = "student-access";

} // namespace

// Most tests follow one order: sign_in() sets the session, add() or a cache seed supplies lessons,
// make_plan() builds the layer, and show_screen() starts the load. Loads run on the event loop, so
// results are awaited with QTRY macros before rows are compared.
class TestMaintenanceSchedule : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void teacher_sees_occupied_lessons_of_the_month();
    void student_asks_for_own_lessons_and_sees_the_teacher();
    void guest_gets_the_sign_in_card_and_no_request();
    void failed_request_keeps_the_cached_lessons();
    void known_offline_server_is_not_asked();
    void late_reply_of_an_older_load_is_dropped();
    void plan_freed_while_waiting_drops_the_reply();

private:
    void make_plan();
    void sign_in(const QString &id, const QString &role);
    QDate today() const { return window_->clock.local_now().date(); }
    // Slot dates and expected query dates both come from the window's clock, so an offset such as
    // 29 means the same day on both sides of a comparison.
    QString day(int n) const { return MaintenanceScheduleRules::day_text(today(), n); }
    void add(const QString &teacher, int days, const QString &time, const QString &status,
             const QString &student = QString());
    SchoolModel &school() { return school_->model(); }

    std::unique_ptr<LayerWindow> window_;
    std::shared_ptr<SlotStore> store_;
    // A bare pointer to the layer handed to the window's host. cleanup() does not delete it but
    // clears it once the window is gone, so a test that deletes the plan itself must also null it.
    MaintenanceSchedule *plan_ = nullptr;
    // signed_in_, user_ and role_ are the session as the plan sees it through its callbacks. With
    // none of them set, the plan is looking at a guest.
    bool signed_in_ = false;
    QJsonObject user_;
    QString role_;
};

void TestMaintenanceSchedule::init()
{
    QVERIFY(start_api(QStringLiteral("teacher-access"), QStringLiteral("refresh"), true));
    school().add_user(QJsonObject{
        {"id", TEACHER}, {"role", "teacher"}, {"fullName", "Сергей Волков"}, {"teacherKind", "instructor"}});
    // The second teacher differs in teacherKind, which is what the student's row captions are
    // chosen by: "instructor" reads "инструктор" and "theory" reads "теория".
    school().add_user(QJsonObject{
        {"id", "u-theory"}, {"role", "teacher"}, {"fullName", "Ольга Смирнова"}, {"teacherKind", "theory"}});
    school().add_user(QJsonObject{{"id", STUDENT}, {"role", "student"}, {"fullName", "Иван Петров"}});
    school().add_user(QJsonObject{{"id", OTHER}, {"role", "student"}, {"fullName", "Мария Орлова"}});
    // The school has to know which user a token stands for, because the client sends only the
    // token. This is the same token that start_api() was given above.
    school().admit_token(QStringLiteral("teacher-access"), TEACHER);
    school().admit_token(STUDENT_TOKEN, STUDENT);
    window_ = std::make_unique<LayerWindow>();
    // The store lives in the fixture's directory and runs on the fixture's clock, so this has to
    // come after start_api().
    store_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    signed_in_ = false;
    user_ = {};
    role_.clear();
}

void TestMaintenanceSchedule::cleanup()
{
    // The window goes first because the plan was built on its clock and holds the raw client
    // pointer and callbacks into this object. The store and the client are torn down only after
    // that.
    window_.reset();
    plan_ = nullptr;
    store_.reset();
    stop_api();
}

void TestMaintenanceSchedule::make_plan()
{
    // The session callbacks read the members when called, not when the plan is built, so a test
    // may change them later. The last callback makes a fresh SlotCache over the shared store each
    // time, which is how lessons seeded by a test reach the plan.
    plan_ =
        new MaintenanceSchedule({window_->clock, api_.get(), [this] { return signed_in_; }, [this] { return user_; },
                                 [this] { return role_; }, [this] { return SlotCache(store_); }});
    window_->host->add_layer(plan_);
    window_->settle();
}

void TestMaintenanceSchedule::sign_in(const QString &id, const QString &role)
{
    signed_in_ = true;
    user_ = {{"id", id}, {"role", role}};
    role_ = role;
    // The token has to change along with the id and role, otherwise the server would answer for a
    // different user than the one the plan believes is signed in.
    api_->set_token(role == QLatin1String("student") ? STUDENT_TOKEN : "teacher-access");
}

void TestMaintenanceSchedule::add(const QString &teacher, int days, const QString &time, const QString &status,
                                  const QString &student)
{
    SchoolSlots::add_slot(school(),
                          SchoolSlots::make_slot(school(), teacher, today().addDays(days), time, status, student));
}

void TestMaintenanceSchedule::teacher_sees_occupied_lessons_of_the_month()
{
    sign_in(TEACHER, "teacher");
    // Nine slots go in and five should come out. The free, missed and cancelled ones drop out by
    // status. Day 29 is the last of the thirty days counted from today, so the lesson on day 30
    // drops out by date.
    add(TEACHER, 1, "08:00", "booked", STUDENT);
    add(TEACHER, 1, "09:30", "free");
    add(TEACHER, 1, "10:00", "cancel_requested", OTHER);
    add(TEACHER, 1, "11:00", "completed", STUDENT);
    add(TEACHER, 1, "12:00", "missed", STUDENT);
    add(TEACHER, 1, "14:00", "cancelled", OTHER);
    add(TEACHER, 2, "08:00", "booked", OTHER);
    add(TEACHER, 29, "08:00", "booked", STUDENT);
    add(TEACHER, 30, "08:00", "booked", STUDENT);
    make_plan();
    QVERIFY(plan_->isHidden());
    plan_->show_screen();
    QVERIFY(!plan_->isHidden());
    // The reply can't arrive before the event loop runs, so the loading state is certain to be
    // seen here.
    QVERIFY(plan_->is_loading());
    QTRY_VERIFY(!plan_->is_loading());

    // Rows come in date order and then time order: three from tomorrow, one from the day after,
    // one from day 29. The last two 08:00 rows belong to different days.
    QCOMPARE(plan_->row_texts(),
             QStringList({"08:00: Иван Петров", "10:00: Мария Орлова", "11:00: Иван Петров", "08:00: Мария Орлова",
                          "08:00: Иван Петров"}));
    QCOMPARE(plan_->status_texts(), QStringList({"записан", "ждёт подтверждения", "завершено", "записан", "записан"}));
    QCOMPARE(plan_->visible_lessons_count(), 5);
    // The back button alone confirms the view is read-only: no lesson row brings a button of its
    // own.
    QCOMPARE(plan_->button_texts(), QStringList({"Назад"}));
    QVERIFY(!plan_->offline_chip_visible());
    QCOMPARE(plan_->title_text(), QStringLiteral("Расписание занятий · только просмотр"));
    QCOMPARE(plan_->offline_text(), QStringLiteral("офлайн-данные"));
    QCOMPARE(plan_->range_days(), 30);
    // Teachers get no caption line; the first date is tomorrow's.
    QVERIFY(!plan_->findChild<QLabel *>(QStringLiteral("MaintenanceScheduleRowCaption")));
    // Date headers are found by object name, which ends in the date without its dashes: 2030-01-02
    // would give MaintenanceScheduleDate_20300102.
    auto *first = plan_->findChild<QLabel *>(QStringLiteral("MaintenanceScheduleDate_") + day(1).remove('-'));
    QVERIFY(first);
    QVERIFY(first->text().startsWith(QStringLiteral("Завтра · ")));
    QVERIFY(plan_->findChild<QWidget *>(QStringLiteral("MaintenanceScheduleDate_") + day(2).remove('-')));

    const QList<RecordedRequest> asked = server_->requests_to("/slots");
    QCOMPARE(asked.size(), 1);
    // Both ends of the range are included, so thirty days run from day 0 to day 29.
    QCOMPARE(asked.first().query_text(), QStringLiteral("from=%1&to=%2").arg(day(0), day(29)));
    // Shown again while shown: no second load.
    plan_->show_screen();
    QCOMPARE(server_->requests_to("/slots").size(), 1);
    // The server's lessons never reach the cache.
    QVERIFY(!SlotCache(store_).has_snapshot());
}

void TestMaintenanceSchedule::student_asks_for_own_lessons_and_sees_the_teacher()
{
    sign_in(STUDENT, "student");
    // Of the three lessons two belong to this student. The second has an empty time, which must
    // show as "--:--" instead of leaving a gap, and the third belongs to another student and must
    // not appear.
    add(TEACHER, 0, "08:00", "booked", STUDENT);
    add("u-theory", 3, "", "completed", STUDENT);
    add(TEACHER, 3, "09:30", "booked", OTHER);
    make_plan();
    plan_->show_screen();
    QTRY_VERIFY(!plan_->is_loading());
    const QList<RecordedRequest> asked = server_->requests_to("/slots");
    QCOMPARE(asked.size(), 1);
    // The student's query carries an extra mine=true after the dates. The teacher's query,
    // compared whole in the test above, has no such part.
    QVERIFY(asked.first().query_text().endsWith(QStringLiteral("&mine=true")));
    QCOMPARE(plan_->row_texts(), QStringList({"08:00: Сергей Волков", "--:--: Ольга Смирнова"}));
    QStringList captions;
    for (const QLabel *label : plan_->findChildren<QLabel *>(QStringLiteral("MaintenanceScheduleRowCaption")))
        captions << label->text();
    QCOMPARE(captions, QStringList({"инструктор", "теория"}));
    auto *header = plan_->findChild<QLabel *>(QStringLiteral("MaintenanceScheduleDate_") + day(0).remove('-'));
    QVERIFY(header && header->text().startsWith(QStringLiteral("Сегодня · ")));
}

void TestMaintenanceSchedule::guest_gets_the_sign_in_card_and_no_request()
{
    // There is no sign_in() here, so the callbacks report a signed-out user with an empty record
    // and role.
    make_plan();
    QSignalSpy login(plan_, &MaintenanceSchedule::login_requested);
    plan_->show_screen();
    QVERIFY(!plan_->is_loading());
    QVERIFY(plan_->findChild<QWidget *>(QStringLiteral("MaintenanceScheduleGuest")));
    QCOMPARE(plan_->button_texts(), QStringList({"Назад", "Войти"}));
    QVERIFY(!plan_->offline_chip_visible());
    // The new card is given time to lay out before the tap, since the tap point is worked out from
    // the button's position on screen.
    window_->settle();
    window_->tap(window_->centre_of(plan_->findChild<QWidget *>(QStringLiteral("MaintenanceScheduleLogin"))));
    QCOMPARE(login.size(), 1);
    QVERIFY(server_->requests_to("/slots").isEmpty());
}

void TestMaintenanceSchedule::failed_request_keeps_the_cached_lessons()
{
    sign_in(STUDENT, "student");
    // The seed writes through the same store the plan reads. It is bound to and saved under the id
    // that is signed in, so the snapshot counts as this user's own.
    SlotCache seed(store_);
    seed.bind_owner(STUDENT);
    seed.save_snapshot(QJsonArray{SchoolSlots::make_slot(school(), TEACHER, today().addDays(2), "11:00", "booked",
                                                         STUDENT, "s-cached")},
                       STUDENT);
    server_->route("GET", "/slots", FakeReply::error(500, "SERVER", "Сбой"));
    make_plan();
    plan_->show_screen();
    // The saved lesson is there at once, marked as offline data, while the request runs.
    QCOMPARE(plan_->row_texts(), QStringList({"11:00: Сергей Волков"}));
    QVERIFY(plan_->offline_chip_visible());
    QTRY_VERIFY(!plan_->is_loading());
    // One request in total: a 500 reply is not followed by a second try.
    QCOMPARE(server_->requests_to("/slots").size(), 1);
    QCOMPARE(plan_->row_texts(), QStringList({"11:00: Сергей Волков"}));
    QVERIFY(plan_->offline_chip_visible());
    QVERIFY(plan_->is_offline());

    // Without a cache a failure shows the empty card with the chip.
    plan_->hide_screen();
    // The cache is emptied while the screen is hidden, so the next show_screen() starts a load
    // with nothing saved to fall back on. The route still answers 500.
    SlotCache(store_).clear();
    plan_->show_screen();
    QTRY_VERIFY(!plan_->is_loading());
    QVERIFY(plan_->findChild<QWidget *>(QStringLiteral("MaintenanceScheduleEmpty")));
    QVERIFY(plan_->offline_chip_visible());
}

void TestMaintenanceSchedule::known_offline_server_is_not_asked()
{
    sign_in(TEACHER, "teacher");
    SlotCache seed(store_);
    seed.bind_owner(TEACHER);
    seed.save_snapshot(
        QJsonArray{SchoolSlots::make_slot(school(), TEACHER, today().addDays(1), "08:00", "booked", STUDENT, "s-1")},
        TEACHER);
    // A health probe that never gets a reply can end only by its timeout, which the test triggers
    // by moving the clock.
    FakeReply silent;
    silent.never = true;
    server_->route("GET", "/health", silent);
    bool probing = false;
    connect(api_.get(), &ApiClient::health_check_started, this, [&probing] { probing = true; });
    connect(api_.get(), &ApiClient::health_changed, this, [&probing] { probing = false; });
    api_->start_health_monitor();
    // The probe must be under way before the clock moves, or the jump would pass before there was
    // a timeout to expire.
    QTRY_VERIFY(probing);
    // HEALTH_TIMEOUT is in seconds and advance() takes milliseconds.
    clock_->advance(qint64(ApiClient::HEALTH_TIMEOUT * 1000));
    // Both flags are needed: a server that has not been checked yet is not the same as one known
    // to be offline.
    QTRY_VERIFY(api_->health_checked() && !api_->health_online());
    api_->stop_health_monitor();
    QTRY_VERIFY(!probing);

    make_plan();
    plan_->show_screen();
    // With the server known to be down there is nothing to wait for, so the cached row is there as
    // soon as show_screen() returns and no QTRY is needed.
    QVERIFY(!plan_->is_loading());
    QCOMPARE(plan_->row_texts(), QStringList({"08:00: Иван Петров"}));
    QVERIFY(plan_->offline_chip_visible());
    QVERIFY(server_->requests_to("/slots").isEmpty());
}

void TestMaintenanceSchedule::late_reply_of_an_older_load_is_dropped()
{
    sign_in(TEACHER, "teacher");
    const QJsonObject older =
        SchoolSlots::make_slot(school(), TEACHER, today().addDays(1), "08:00", "booked", STUDENT, "s-old");
    const QJsonObject newer =
        SchoolSlots::make_slot(school(), TEACHER, today().addDays(1), "10:00", "booked", OTHER, "s-new");
    // The first request is answered late, after the second one's prompt reply.
    server_->route_sequence(
        "GET", "/slots",
        {FakeReply::json(200, QJsonArray{older}).after_ms(300), FakeReply::json(200, QJsonArray{newer})});
    int replies = 0;
    make_plan();
    // The hook is the real client underneath; it only counts the replies that came back.
    plan_->set_api_hook(
        [this, &replies](QString method, QString path, ApiQuery query, QJsonValue body) -> QCoro::Task<ApiOutcome> {
            ApiClient *api = api_.get();
            ApiOutcome outcome = co_await api->request_async(method, path, body, query);
            ++replies;
            co_return outcome;
        });
    plan_->show_screen();
    // The first request has to reach the server before the screen is hidden, so that it takes the
    // slow reply and the second load takes the prompt one.
    QTRY_COMPARE(server_->requests_to("/slots").size(), 1);
    plan_->hide_screen();
    // Hiding ends the loading state at once, although the first request is still open.
    QVERIFY(!plan_->is_loading());
    plan_->show_screen();
    // Waiting for both replies makes sure the 300 ms one has come back too. Comparing rows after
    // the first reply would pass even if the late one replaced them afterwards.
    QTRY_COMPARE(replies, 2);
    window_->settle();
    QCOMPARE(plan_->row_texts(), QStringList({"10:00: Мария Орлова"}));
    QVERIFY(!plan_->is_loading());
}

void TestMaintenanceSchedule::plan_freed_while_waiting_drops_the_reply()
{
    sign_in(TEACHER, "teacher");
    // The delay leaves time to delete the plan while its request is still open.
    server_->route("GET", "/slots", FakeReply::json(200, QJsonArray()).after_ms(50));
    int replies = 0;
    make_plan();
    plan_->set_api_hook(
        [this, &replies](QString method, QString path, ApiQuery query, QJsonValue body) -> QCoro::Task<ApiOutcome> {
            ApiClient *api = api_.get();
            ApiOutcome outcome = co_await api->request_async(method, path, body, query);
            ++replies;
            co_return outcome;
        });
    plan_->show_screen();
    QTRY_COMPARE(server_->requests_to("/slots").size(), 1);
    delete plan_;
    plan_ = nullptr;
    // The client outlives the plan, so the reply still comes back with nobody to show it to. There
    // is nothing left to compare: the test passes if handling that reply touches no freed plan.
    QTRY_COMPARE(replies, 1);
    window_->settle();
}

// The tests create widgets, so they need the full QApplication this macro sets up. The moc include
// after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMaintenanceSchedule)
#include "tst_maintenance_schedule.moc"
