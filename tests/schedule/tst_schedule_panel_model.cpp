/*
 * Runs SchedulePanelModel without a widget against a fake HTTP school and a slot store on disk,
 * and checks what it shows, saves, sends and reports. A test signs a user in, fills the school or
 * the cache, makes the model and starts a load, a replay or a change; settle() then waits until
 * the model is idle before the results are read. The model reaches the user, the role and the
 * cache through callbacks into the test object, so a test can change them while a request is under
 * way. Some tests do so inside a server route, at the moment the model awaits that reply. Others
 * hold the store's file read at a gate, which fixes the order in which disk and network answer.
 */
#include "api_fixture.h"
#include "recording_toasts.h"
#include "schedule/schedule_panel_model.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_cache.h"
#include "schedule/slot_records.h"
#include "schedule/slot_replay_rules.h"
#include "school_slot_routes.h"
#include "slot_read_gate.h"
#include "file_size_limit.h"
#include "schedule/panel_rules.h"
#include "services/api_outcome.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

// One change a teacher makes on a slot, or on its day.
using SlotChange = std::function<QCoro::Task<>(SchedulePanelModel *, const QJsonObject &, const QString &)>;
// Test tables move their values by meta-type, so addColumn and QFETCH accept a std::function once
// it is declared here.
Q_DECLARE_METATYPE(SlotChange)

// The schedule panel's model on its own, with no widget: the fake school on loopback, one slot
// store over the data folder and the signed-in user it reads.
class TestSchedulePanelModel : public QObject, protected ApiFixture {
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row as well as before each plain test, so a row starts
    // with a new store object and no toasts. user_ and role_ keep their old values until
    // sign_in_as() sets them.
    void init();
    void cleanup();

    void a_teacher_load_shows_the_cache_then_the_server();
    void gone_while_waiting_touches_nothing_data();
    void gone_while_waiting_touches_nothing();
    void moved_on_while_waiting_loads_again_data();
    void moved_on_while_waiting_loads_again();
    void busy_and_toasts_are_signals_data();
    void busy_and_toasts_are_signals();
    void a_change_on_an_unusable_id_is_dropped();
    void a_run_ends_when_the_panel_leaves_the_screen();
    void a_reply_without_a_slot_list_keeps_the_saved_slots_data();
    void a_reply_without_a_slot_list_keeps_the_saved_slots();
    void an_offline_change_not_written_is_taken_back_data();
    void an_offline_change_not_written_is_taken_back();
    void the_saved_slots_are_parsed_off_the_gui_thread_then_replaced();
    void a_server_list_before_the_parse_ends_wins();
    void a_panel_gone_during_the_parse_leaves_the_file_whole();

private:
    // The pointer is borrowed: model_ owns the model, and a second call or a reset of model_ frees
    // it.
    SchedulePanelModel *make_model();
    void sign_in_as(const QString &role, const QJsonObject &extra = {});
    void set_online(bool on);
    // Runs the event loop until load, replay and action are idle at the same moment. Checking one
    // flag would not do, since a replay can follow a load, as the restart test shows.
    void settle(SchedulePanelModel *model)
    {
        QTRY_VERIFY(!model->is_loading() && !model->is_syncing() && !model->is_action_busy());
    }
    // Counts from the fixture's clock, not the machine's: with the clock on 2026-03-10 local time,
    // day(1) is "2026-03-11".
    QString day(int offset) const { return clock_->local_now().date().addDays(offset).toString(Qt::ISODate); }
    // Puts the slot in the fake school only. The cache learns of it from a load or from an
    // explicit save_snapshot().
    QJsonObject add_slot(int offset, const QString &time, const QString &status, const QString &teacher = SELF);
    // Makes a new SlotCache over whatever store_ points to now, so after a restart the checks go
    // through the new store and not the one before it.
    SlotCache cache() const { return SlotCache(store_); }
    // Two saved slots and a queued close of the second in the file, the server answering with
    // one slot of its own, and a restart: a fresh store over the file, its read held at the gate.
    void restart_over_saved_slots(SlotReadGate &gate, const FakeReply &slots_reply, const QString &role);
    static QStringList ids_of(const QJsonArray &list);

    // Shared with the SlotCache objects made over it; replacing this pointer is how a restart is
    // played.
    std::shared_ptr<SlotStore> store_;
    std::unique_ptr<SchedulePanelModel> model_;
    // The model gets the address of this member, so cleanup() frees the model while the recorder
    // is still alive.
    RecordingToasts toasts_;
    // Read through a callback, so assigning a new record while a request is out looks to the model
    // like another account signing in.
    QJsonObject user_;
    QString role_;
};

void TestSchedulePanelModel::init()
{
    // A failure here makes Qt Test skip the test body, so the tests may use api_, server_ and
    // school_ without checking them.
    QVERIFY(start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1"), true));
    // A fixed moment keeps the date offsets the same on each run, whatever day the tests are
    // started.
    clock_->set_utc(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
    // restart_over_saved_slots() opens this same path again, which is how saved slots and queued
    // changes outlive the store object.
    store_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    toasts_.shown.clear();
    school_->model().add_user(QJsonObject{{"id", "i1"}, {"fullName", "Инструктор"}, {"role", "teacher"}});
    // A teacher's load is expected to select this student and then ask for /students/st1/stats, so
    // the id is repeated in the tests below.
    school_->model().add_user(QJsonObject{{"id", "st1"}, {"fullName", "Петров Пётр"}, {"role", "student"}});
}

void TestSchedulePanelModel::cleanup()
{
    // The model goes first because it holds a plain pointer to the API client and reads the store
    // through a callback; freeing either before it would leave it pointing at nothing.
    model_.reset();
    store_.reset();
    stop_api();
}

SchedulePanelModel *TestSchedulePanelModel::make_model()
{
    // The members are filled by position, so their order must match SchedulePanelContext. User,
    // role and cache are passed as functions and not as values: the model sees a changed account
    // or a replaced store at its next call.
    model_ = std::make_unique<SchedulePanelModel>(SchedulePanelContext{*clock_,
                                                                       api_.get(),
                                                                       [this] { return user_; },
                                                                       [this] { return role_; },
                                                                       [this] { return SlotCache(store_); },
                                                                       &toasts_,
                                                                       {}});
    return model_.get();
}

void TestSchedulePanelModel::sign_in_as(const QString &role, const QJsonObject &extra)
{
    user_ = QJsonObject{{"id", SELF}, {"fullName", "Я"}, {"role", role}};
    // Extra fields go in after the basic ones, so an extra "role" or "fullName" replaces the basic
    // value in the record, while role_ still takes the argument.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        user_.insert(it.key(), it.value());
    role_ = role;
    school_->model().add_user(user_);
    // Bound before a test saves slots or queues changes, so that they already belong to this user
    // when the model opens. A change of owner would show as a different owner_id(), which the
    // account test checks.
    cache().bind_owner(SELF);
}

// Changes the /health answer and then runs one check, because the client learns of the new state
// only by asking. The comparison at the end makes sure that later steps start from the state they
// name.
void TestSchedulePanelModel::set_online(bool on)
{
    if (on)
        server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    else
        server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    // waitFor() runs an event loop until the coroutine ends, so replies and queued signals are
    // handled inside this call.
    QCoro::waitFor(api_->check_health());
    QCOMPARE(api_->health_online(), on);
}

QJsonObject TestSchedulePanelModel::add_slot(int offset, const QString &time, const QString &status,
                                             const QString &teacher)
{
    return SchoolSlots::add_slot(
        school_->model(),
        SchoolSlots::make_slot(school_->model(), teacher, clock_->local_now().date().addDays(offset), time, status));
}

void TestSchedulePanelModel::restart_over_saved_slots(SlotReadGate &gate, const FakeReply &slots_reply,
                                                      const QString &role)
{
    // The order matters: sign in, save, queue, set the route, go online, and replace the store
    // last. What was saved through the old store must be on disk before the new one opens the
    // file.
    sign_in_as(role);
    const auto saved = [this](const char *id, int offset, const char *time) {
        return QJsonObject{{"id", id}, {"teacherId", SELF}, {"date", day(offset)}, {"time", time}, {"status", "free"}};
    };
    cache().save_snapshot(QJsonArray{saved("c1", 1, "10:00"), saved("c2", 2, "08:00")}, SELF);
    // An empty result from enqueue() would mean the change was not kept, and the tests built on
    // this queue would then prove nothing.
    QVERIFY(!cache()
                 .enqueue(QJsonObject{{"kind", SlotCacheRules::KIND_CLOSE},
                                      {"slotId", "c2"},
                                      {"date", day(2)},
                                      {"times", QJsonArray{"08:00"}}})
                 .isEmpty());
    server_->route("GET", "/slots", slots_reply);
    set_online(true);
    // The new store opens the file while the old one still exists; the assignment then drops this
    // test's hold on the old one. From here on cache() and the model's callback reach the new
    // store.
    store_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    // Held before a model exists, so no read can slip past the gate; the file's content arrives
    // after the test calls gate.release().
    gate.hold(*store_);
}

QStringList TestSchedulePanelModel::ids_of(const QJsonArray &list)
{
    QStringList ids;
    for (const QJsonValue &slot : list)
        ids << SlotRecords::field(slot.toObject(), "id");
    return ids;
}

namespace {
// The server's one slot, of the signed-in teacher.
QJsonObject server_list(const QString &teacher, const QString &date)
{
    // The id "srv1" differs from the saved "c1" and "c2", so the ids on screen tell at once
    // whether a list came from the file or from the server.
    const QJsonObject slot{
        {"id", "srv1"}, {"teacherId", teacher}, {"date", date}, {"time", "09:30"}, {"status", "free"}};
    return QJsonObject{{"slots", QJsonArray{slot}}};
}
} // namespace

void TestSchedulePanelModel::the_saved_slots_are_parsed_off_the_gui_thread_then_replaced()
{
    SlotReadGate gate;
    // The server's list comes late enough for the file's to be shown first.
    restart_over_saved_slots(gate, FakeReply::json(200, server_list(SELF, day(3))).after_ms(400), "teacher");
    SchedulePanelModel *model = make_model();
    // The spy is attached before the panel opens, since the placeholder signal is sent inside the
    // opening call and would be missed afterwards.
    QSignalSpy placeholder(model, &SchedulePanelModel::loading_shown);
    model->open_for_teacher();
    // The tap's own turn reads nothing: the frame and the loading state are all there is.
    QVERIFY(!store_->is_read());
    QVERIFY(model->slots_shown().isEmpty());
    QCOMPARE(placeholder.count(), 1);
    QVERIFY(model->is_loading());
    gate.release();
    // The file's slots appear once the gate opens. The load flag checked next is still up, which
    // shows that they came from the disk and not from the delayed reply.
    QTRY_COMPARE(ids_of(model->slots_shown()), (QStringList{"c1", "c2"}));
    QVERIFY(model->is_loading());
    // The queued close is laid over the saved list: "c2" was saved as free, yet it is shown with a
    // pending close.
    QCOMPARE(SlotRecords::field(model->slots_shown().at(1).toObject(), "pending_kind"), SlotCacheRules::KIND_CLOSE);
    QCOMPARE(model->pending_count(), 1);
    settle(model);
    // The server's slots, and the close queued before the restart sent by the replay after them.
    QCOMPARE(ids_of(model->slots_shown()), QStringList{"srv1"});
    // The snapshot on disk is replaced as well as the list on screen, so the next start would show
    // "srv1".
    QCOMPARE(ids_of(cache().load_snapshot()), QStringList{"srv1"});
    // Waited for separately, because the replay follows the load and its request may still be on
    // the way when the list is already right.
    QTRY_COMPARE(server_->requests_to("/slots/c2/close").size(), 1);
}

void TestSchedulePanelModel::a_server_list_before_the_parse_ends_wins()
{
    SlotReadGate gate;
    // An administrator's load asks for nothing but the slots, so its reply can beat the read.
    restart_over_saved_slots(gate, FakeReply::json(200, server_list(SELF, day(3))), "admin");
    SchedulePanelModel *model = make_model();
    // A latch, set on each change signal: the saved slots might show for one turn and be replaced,
    // which a single look at the end would miss.
    bool saved_shown = false;
    connect(model, &SchedulePanelModel::changed, this,
            [&] { saved_shown = saved_shown || ids_of(model->slots_shown()).contains("c1"); });
    QSignalSpy replies(api_.get(), &ApiClient::request_finished);
    model->open_for_admin();
    // The spy records other replies too, so the one wanted is found by its content: the third
    // signal argument is turned back to JSON text and searched for "srv1".
    const auto slots_arrived = [&] {
        for (const QList<QVariant> &reply : std::as_const(replies)) {
            if (QJsonDocument(reply.at(2).toJsonValue().toObject()).toJson().contains("srv1"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(slots_arrived());
    // The reply waits for the file's queue; nothing is laid over a list without it.
    QVERIFY(!store_->is_read());
    QVERIFY(model->is_loading());
    QVERIFY(model->slots_shown().isEmpty());
    gate.release();
    settle(model);
    QCOMPARE(ids_of(model->slots_shown()), QStringList{"srv1"});
    // One more turn of the event loop gives a late result of the file read the chance to overwrite
    // the server's list, which must not happen.
    QCoreApplication::processEvents();
    QCOMPARE(ids_of(model->slots_shown()), QStringList{"srv1"});
    QVERIFY(!saved_shown);
    // The file's queue was read before the reply was laid over it, and is replayed after it.
    QTRY_COMPARE(server_->requests_to("/slots/c2/close").size(), 1);
}

void TestSchedulePanelModel::a_panel_gone_during_the_parse_leaves_the_file_whole()
{
    SlotReadGate gate;
    restart_over_saved_slots(gate, FakeReply::json(200, server_list(SELF, day(3))), "teacher");
    QSignalSpy replies(api_.get(), &ApiClient::request_finished);
    make_model()->open_for_teacher();
    // The test keeps its own handle on the read, so it can still see it finish after the model
    // that started it is gone.
    SlotStore::Reading reading = store_->reading();
    // Freed while the gate is closed, so the read is sure to end with no model waiting for it.
    // With the two lines swapped, the read could end first and the case would go untested.
    model_.reset();
    gate.release();
    QTRY_VERIFY(reading.isFinished());
    // The load that waited on a reply resumes over the freed model and stops.
    QTRY_VERIFY(replies.count() > 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The queued close and both saved slots must survive: neither the finished read nor the
    // server's "srv1" may be written over the file on behalf of a freed model.
    QCOMPARE(cache().pending_count(), 1);
    QCOMPARE(ids_of(cache().load_snapshot()), (QStringList{"c1", "c2"}));
}

void TestSchedulePanelModel::a_teacher_load_shows_the_cache_then_the_server()
{
    sign_in_as("teacher");
    // The school does not know "c1", so the two sources differ in number too: one slot from the
    // cache, two from the server.
    const QJsonObject cached{
        {"id", "c1"}, {"teacherId", SELF}, {"date", day(1)}, {"time", "10:00"}, {"status", "free"}};
    cache().save_snapshot(QJsonArray{cached}, SELF);
    add_slot(2, "08:00", "free");
    add_slot(3, "09:30", "free");
    set_online(true);
    SchedulePanelModel *model = make_model();
    // All spies are in place before the load starts, because the first status and the first
    // refresh signal are sent early and are compared below.
    QSignalSpy status(model, &SchedulePanelModel::status_changed);
    QSignalSpy refresh(model, &SchedulePanelModel::refresh_allowed);
    QSignalSpy students(model, &SchedulePanelModel::students_changed);
    QSignalSpy busy(model, &SchedulePanelModel::busy_changed);

    model->open_for_teacher();
    // The cached slot is shown before any reply.
    QCOMPARE(model->slots_shown().size(), 1);
    // The client already knows the server is up, yet the model stays marked offline until its own
    // load has succeeded, as what it shows is still the cache.
    QVERIFY(model->is_offline());
    settle(model);
    QCOMPARE(model->slots_shown().size(), 2);
    QVERIFY(!model->is_offline());
    QCOMPARE(model->selected_student_id(), QStringLiteral("st1"));
    QCOMPARE(cache().load_snapshot().size(), 2);
    QCOMPARE(server_->requests_to("/students/st1/stats").size(), 1);
    QCOMPARE(status.first().at(0).toString(), SchedulePanelRules::LOADING_TEXT);
    QVERIFY(status.first().at(2).toBool());
    QCOMPARE(status.last().at(0).toString(), QString());
    // Refreshing is barred when the load begins and allowed again when it has ended.
    QCOMPARE(refresh.first().at(0).toBool(), false);
    QCOMPARE(refresh.last().at(0).toBool(), true);
    QVERIFY(students.count() >= 1);
    // A load does not count as an action: it reports through the status text and leaves the busy
    // signal alone.
    QCOMPARE(busy.count(), 0);

    // The students are asked for once in the model's life.
    QCoro::waitFor(model->load());
    QCOMPARE(server_->requests_to("/students").size(), 1);
    QCOMPARE(model->load_count(), 2);
}

void TestSchedulePanelModel::gone_while_waiting_touches_nothing_data()
{
    QTest::addColumn<QString>("path");
    // Each path is a request that a teacher's load waits on, so a row frees the model at a
    // different point of the same coroutine.
    for (const char *path : {"/health", "/students", "/students/st1/stats", "/slots"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestSchedulePanelModel::gone_while_waiting_touches_nothing()
{
    QFETCH(QString, path);
    sign_in_as("teacher");
    // A health check is reported by health_changed and the other requests by request_finished, so
    // the row decides which spy shows that its reply has arrived.
    QSignalSpy checks(api_.get(), &ApiClient::health_changed);
    QSignalSpy replies(api_.get(), &ApiClient::request_finished);
    // Minus one means the route has not been called yet; zero is a valid count of earlier replies.
    int answered_at = -1;
    qsizetype sent = 0;
    // The model goes while its request is on the server; the reply still arrives.
    server_->route("GET", path, [&, this](const RecordedRequest &) {
        model_.reset();
        answered_at = int(path == QLatin1String("/health") ? checks.count() : replies.count());
        sent = server_->requests().size();
        return FakeReply::json(200, QJsonObject{{"slots", QJsonArray()}, {"students", QJsonArray()}});
    });
    make_model()->open_for_teacher();
    QTRY_VERIFY(answered_at >= 0);
    // The awaiting load resumes over the freed model once the reply is in, and stops there.
    QSignalSpy &resumed = path == QLatin1String("/health") ? checks : replies;
    // The count must pass the one noted in the route: with two replies before it, the third proves
    // that the awaited reply came through and the coroutine had its chance to resume.
    QTRY_VERIFY(resumed.count() > answered_at);
    QCoreApplication::processEvents();
    // A load that carried on after the model was freed would send its next request and raise this
    // number.
    QCOMPARE(server_->requests().size(), sent);
    QVERIFY(toasts_.shown.isEmpty());
}

void TestSchedulePanelModel::moved_on_while_waiting_loads_again_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("account"); // true: another account signs in; false: the mode changes
    // Three requests with two kinds of change each make six rows.
    for (const char *path : {"/students", "/students/st1/stats", "/slots"}) {
        QTest::addRow("another account during %s", path) << QString::fromLatin1(path) << true;
        QTest::addRow("another mode during %s", path) << QString::fromLatin1(path) << false;
    }
}

void TestSchedulePanelModel::moved_on_while_waiting_loads_again()
{
    QFETCH(QString, path);
    QFETCH(bool, account);
    sign_in_as("teacher");
    add_slot(2, "08:00", "free");
    set_online(true);
    SchedulePanelModel *model = make_model();
    // Makes the switch happen once. The second load goes through the same route, and another
    // switch there would start a third load and break the count of two.
    bool switched = false;
    server_->route("GET", path, [&, this](const RecordedRequest &request) {
        if (!switched) {
            switched = true;
            if (account) {
                // Replaces the record that the user callback returns, so the model meets a new id
                // when it resumes. The school gets the user as well, as the repeated load runs in
                // that user's name.
                user_ = QJsonObject{{"id", "u-next"}, {"fullName", "Другой"}, {"role", "teacher"}};
                school_->model().add_user(user_);
            } else {
                model->show_cached_data(PanelRules::MODE_STUDENT);
            }
        }
        Q_UNUSED(request);
        // One body serves all three paths, as it carries the slots, the students and a figure for
        // the statistics. "st1" must be in it, or the stats request of the next load would have no
        // student.
        return FakeReply::json(200,
                               QJsonObject{{"slots", QJsonArray{}},
                                           {"students", QJsonArray{QJsonObject{{"id", "st1"}}}},
                                           {"completed", 1}});
    });
    model->open_for_teacher();
    QTRY_VERIFY(switched);
    settle(model);
    // The reply that came back for the state before was dropped and the load began again.
    QCOMPARE(model->load_count(), 2);
    QCOMPARE(cache().owner_id(), account ? QStringLiteral("u-next") : QString(SELF));
    QCOMPARE(model->mode(), account ? PanelRules::MODE_TEACHER : PanelRules::MODE_STUDENT);
}

void TestSchedulePanelModel::busy_and_toasts_are_signals_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("busy_text");
    QTest::addColumn<QStringList>("toasts");

    QTest::newRow("replay") << true << SlotReplayRules::SYNCING_TEXT << QStringList{"Отправлено изменений: 1"};
    // Without a connection the run stops at the check, so the busy text names the check and the
    // toast speaks of a later send.
    QTest::newRow("still offline") << false << SchedulePanelRules::CHECKING_TEXT
                                   << QStringList{SchedulePanelRules::SYNC_LATER_TEXT};
}

void TestSchedulePanelModel::busy_and_toasts_are_signals()
{
    QFETCH(bool, online);
    QFETCH(QString, busy_text);
    QFETCH(QStringList, toasts);
    sign_in_as("teacher");
    const QJsonObject slot = add_slot(3, "12:30", "free");
    cache().save_snapshot(QJsonArray{slot}, SELF);
    // The close names a slot the school really has, so in the online row the server can accept it
    // and the queue empties.
    cache().enqueue(QJsonObject{
        {"kind", "close"}, {"slotId", slot.value("id")}, {"date", slot.value("date")}, {"times", QJsonArray{"12:30"}}});
    set_online(online);
    SchedulePanelModel *model = make_model();
    QSignalSpy busy(model, &SchedulePanelModel::busy_changed);
    QCoro::waitFor(model->sync_now());
    settle(model);
    // Exactly one signal for the start and one for the end. An extra one between them, for example
    // at a change of text, would fail here.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(0).at(1).toString(), busy_text);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QCOMPARE(toasts_.texts(), toasts);
    QCOMPARE(cache().pending_count(), online ? 0 : 1);
}

// An id that cannot stand in a path is answered 404 "NOT_FOUND" without a request, so the replay
// drops the change with its warning instead of keeping it for a retry that cannot succeed.
void TestSchedulePanelModel::a_change_on_an_unusable_id_is_dropped()
{
    sign_in_as("teacher");
    const QJsonObject slot = add_slot(3, "12:30", "free");
    // Queued ahead of a valid change, so the test also shows that a dropped entry does not block
    // the one behind it.
    cache().enqueue(QJsonObject{{"kind", "close"}, {"slotId", ".."}, {"date", day(3)}, {"times", QJsonArray{"12:30"}}});
    cache().enqueue(QJsonObject{
        {"kind", "close"}, {"slotId", slot.value("id")}, {"date", slot.value("date")}, {"times", QJsonArray{"12:30"}}});
    set_online(true);
    SchedulePanelModel *model = make_model();
    // Forgets the health probe sent by set_online(), so the requests checked below belong to the
    // replay.
    server_->clear_requests();
    QCoro::waitFor(model->sync_now());
    settle(model);
    QCOMPARE(cache().pending_count(), 0);
    // One warning for the dropped change and one summary. The summary says 1, not 2, because the
    // dropped change was not sent.
    QCOMPARE(toasts_.texts().size(), 2);
    QVERIFY(toasts_.texts().first().startsWith(QStringLiteral("Слот ")));
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Warning);
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Отправлено изменений: 1"));
    for (const RecordedRequest &request : server_->requests())
        QVERIFY(!request.target.contains("/slots/../"));
    QCOMPARE(server_->requests_to("/slots/" + slot.value("id").toString() + "/close").size(), 1);
}

void TestSchedulePanelModel::a_run_ends_when_the_panel_leaves_the_screen()
{
    sign_in_as("teacher");
    // Two changes are queued in order, and these records keep their ids so that the test can tell
    // the first request from the second.
    QJsonArray made;
    for (const QString &time : {QStringLiteral("08:00"), QStringLiteral("09:30")}) {
        const QJsonObject slot = add_slot(3, time, "free");
        made.append(slot);
        cache().enqueue(QJsonObject{{"kind", "close"},
                                    {"slotId", slot.value("id")},
                                    {"date", slot.value("date")},
                                    {"times", QJsonArray{time}}});
    }
    set_online(true);
    SchedulePanelModel *model = make_model();
    bool present = true;
    // Both callbacks read the same flag by reference, so the route below can take the panel off
    // the screen in the middle of the run.
    model->set_presence([&present] { return present; }, [&present] { return present; });
    // The first answer arrives after the panel has left the screen.
    const QString first = made.at(0).toObject().value("id").toString();
    // Takes the place of the school's own answer for the first close. The flag falls before the
    // reply is sent, so the model finds the panel gone as soon as it resumes.
    server_->route("POST", "/slots/" + first + "/close", [&present](const RecordedRequest &) {
        present = false;
        return FakeReply::json(200, QJsonObject{{"ok", true}});
    });
    QSignalSpy busy(model, &SchedulePanelModel::busy_changed);
    QCoro::waitFor(model->sync_now());
    settle(model);
    // The change the server took leaves the queue; the next stays for the next run.
    QCOMPARE(cache().pending_count(), 1);
    QCOMPARE(server_->requests_to("/slots/" + made.at(1).toObject().value("id").toString() + "/close").size(), 0);
    // The busy state is taken back even off screen, or the panel would come back locked; the
    // summary toast is left out.
    QCOMPARE(busy.last().at(0).toBool(), false);
    QVERIFY(toasts_.shown.isEmpty());
}

void TestSchedulePanelModel::a_reply_without_a_slot_list_keeps_the_saved_slots_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("replay");
    const QByteArray json = "application/json";
    // The first three bodies are valid JSON with no slot list in them, the fourth breaks off in
    // the middle of a record, and the last is not JSON at all.
    const QList<std::pair<const char *, std::pair<QByteArray, QByteArray>>> bodies{
        {"null", {"null", json}},
        {"a list of numbers", {"[1,2,3]", json}},
        {"a record without a list", {R"({"x":1})", json}},
        {"truncated JSON", {R"({"slots":[{"id":"s-1"},{"id")", json}},
        {"a sign-in page", {"<html><body>Войдите в сеть</body></html>", "text/html"}},
    };
    // Five bodies, each tried in a load and in a replay, make ten rows.
    for (const auto &[name, body] : bodies) {
        QTest::addRow("load, %s", name) << body.first << body.second << false;
        QTest::addRow("replay, %s", name) << body.first << body.second << true;
    }
}

// A 2xx reply that holds no slot list, in the load and in the replay's fresh look at the slots:
// the saved slots stay as they were, on screen and on disk, and the load error shows.
void TestSchedulePanelModel::a_reply_without_a_slot_list_keeps_the_saved_slots()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(bool, replay);
    sign_in_as("teacher");
    add_slot(1, "10:00", "free");
    add_slot(2, "11:00", "booked");
    set_online(true);
    SchedulePanelModel *model = make_model();
    // A good load comes first, so there is something to lose: two slots on screen and in the file.
    model->open_for_teacher();
    settle(model);
    const QJsonArray saved = cache().load_snapshot();
    QCOMPARE(saved.size(), 2);
    QCOMPARE(model->slots_shown().size(), 2);

    // Replaced only after that load; set earlier, the bad reply would leave nothing saved to
    // compare with.
    server_->route("GET", "/slots", FakeReply::raw(200, body, type));
    if (replay) {
        // The change carries a local id instead of one given by the server, so the replay looks at
        // the server's slots, and that look meets the bad reply.
        cache().enqueue(QJsonObject{{"kind", "close"},
                                    {"slotId", SlotRecords::local_id(day(4), "14:00")},
                                    {"date", day(4)},
                                    {"times", QJsonArray{"14:00"}}});
        QCoro::waitFor(model->sync_now());
        QCOMPARE(cache().pending_count(), 1);
    } else {
        QCoro::waitFor(model->load());
    }
    settle(model);
    QCOMPARE(cache().load_snapshot(), saved);
    QCOMPARE(model->slots_shown().size(), 2);
    // A body that is no JSON fails the call itself: the replay stops there and says so.
    if (!replay || outcome_from_reply(200, body).ok)
        QCOMPARE(model->slots_error(), PanelRules::error_text(record_missing(outcome_from_reply(200, "null"))));
    else
        QCOMPARE(toasts_.texts().last(), SlotReplayRules::PARTLY_TEXT);
}

void TestSchedulePanelModel::an_offline_change_not_written_is_taken_back_data()
{
    QTest::addColumn<SlotChange>("change");
    // The rows share one signature, so a parameter that a change does not need stays unnamed. The
    // slot serves the changes to a lesson, the date serves the opening of new times.
    QTest::newRow("close") << SlotChange(
        [](SchedulePanelModel *m, const QJsonObject &slot, const QString &) { return m->close_slot(slot); });
    QTest::newRow("attendance") << SlotChange(
        [](SchedulePanelModel *m, const QJsonObject &slot, const QString &) { return m->mark_attendance(slot, true); });
    QTest::newRow("book a student") << SlotChange([](SchedulePanelModel *m, const QJsonObject &slot, const QString &) {
        return m->book_on_behalf(slot, "st1", "Петров Пётр");
    });
    // Two times opened together are one entry in the queue: the test expects a pending count of 1
    // for this row as well.
    QTest::newRow("open two times") << SlotChange([](SchedulePanelModel *m, const QJsonObject &, const QString &day) {
        return m->open_slots(day, {"14:00", "15:30"});
    });
    QTest::newRow("note") << SlotChange([](SchedulePanelModel *m, const QJsonObject &slot, const QString &) {
        return m->save_note(slot, "Повторить парковку");
    });
}

// A change made without connection whose queue write fails is neither queued nor shown, and
// the toast says it was not kept instead of promising a later send.
void TestSchedulePanelModel::an_offline_change_not_written_is_taken_back()
{
    QFETCH(SlotChange, change);
    sign_in_as("teacher");
    const QJsonObject slot{{"id", "c1"}, {"teacherId", SELF}, {"date", day(1)}, {"time", "10:00"}, {"status", "free"}};
    cache().save_snapshot(QJsonArray{slot}, SELF);
    set_online(false);
    SchedulePanelModel *model = make_model();
    model->open_for_teacher();
    settle(model);
    // Kept as the measure for both halves: equal after the failed write, different after the one
    // that succeeds.
    const QJsonArray before = model->slots_shown();
    QCOMPARE(before.size(), 1);
    toasts_.shown.clear();
    {
        // The limit lasts as long as this block. The change has to be awaited inside it, and the
        // second attempt has to come after it, when writing works again.
        FileSizeLimit limit(16);
        QCoro::waitFor(change(model, slot, day(1)));
    }
    QCOMPARE(cache().pending_count(), 0);
    QCOMPARE(model->slots_shown(), before);
    QCOMPARE(toasts_.texts(), QStringList{SlotLocalChanges::NOT_KEPT_TEXT});
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Error);

    // With room on the disk the same change is queued and shown.
    toasts_.shown.clear();
    QCoro::waitFor(change(model, slot, day(1)));
    // The same slot record is passed again, so the failed attempt must have left nothing behind: a
    // leftover entry would make this 2.
    QCOMPARE(cache().pending_count(), 1);
    QVERIFY(model->slots_shown() != before);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Info);
}

// The .moc include has to follow, because the class with Q_OBJECT is declared in this .cpp file
// and its meta-object code is compiled from there.
QTEST_MAIN(TestSchedulePanelModel)
#include "tst_schedule_panel_model.moc"
