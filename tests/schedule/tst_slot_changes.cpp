/*
 * Drives schedule panels over a local slot cache against a fake server whose school model holds
 * the slots. A typical test signs in, puts slots into the model and sometimes changes into the
 * queue, then opens a panel, calls its model and waits for it to settle. What happened is then
 * read from four places: the requests the server recorded, the toasts shown, the changes still
 * queued and the count of list loads. Account switches happen inside a server reply handler by
 * replacing `user_`, so an answer arrives for someone who is no longer signed in. Order matters
 * throughout: scripted replies go in before the call they answer, and counters are read only after
 * settling.
 */
#include "panel_fixture.h"
#include "schedule/panel_dialogs.h"
#include "schedule/panel_rules.h"
#include "schedule/slot_replay_rules.h"
#include "services/api_request.h"
#include "school_slot_routes.h"
#include "ui/kit_widgets.h"

#include <QCoroTask>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The count covers changes the server accepted, so three queued closes with one dropped give this
// text, and so do an opening followed by a booking.
const QString kSentTwo = QStringLiteral("Отправлено изменений: 2");

// A request given this reply stays open, which lets a test take the panel down while the booking
// is still unanswered.
FakeReply hanging()
{
    FakeReply reply;
    reply.never = true;
    return reply;
}

} // namespace

// The slot operations and the replay of changes made without connection, against the school
// model of the fake server.
class TestSlotChanges : public QObject, public PanelFixture {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and before each data row, so one row's toasts,
    // adverts and slots do not reach the next.
    void init();
    void cleanup();

    void online_operations_data();
    void online_operations();
    void a_begun_free_slot_is_offered_and_the_server_refuses();
    void second_change_while_one_waits_is_dropped();
    void answer_after_another_sign_in_is_not_used_data();
    void answer_after_another_sign_in_is_not_used();
    void a_load_for_an_account_gone_is_not_used();
    void a_student_list_for_an_account_gone_is_asked_again();
    void another_account_sees_nothing_of_the_one_before();
    void replay_outcomes_data();
    void replay_outcomes();
    void a_run_sends_at_most_forty();
    void local_ids_are_resolved_data();
    void local_ids_are_resolved();
    void reopen_data();
    void reopen();
    void note_routing_data();
    void note_routing();
    void booking_asks_for_an_advert_once_per_booking();
    void two_panels_send_each_change_once();
    void interrupted_replay_loses_nothing_data();
    void interrupted_replay_loses_nothing();
    void offline_changes_mark_the_copy_and_queue();
    void rating_is_checked_sent_and_never_queued();

private:
    // Hides the fixture's function of the same name, so the tests here get the cache binding along
    // with the sign-in.
    void sign_in_as(const QString &role, const QJsonObject &extra = {});
    SchedulePanel *make_panel();
    void open_and_settle(SchedulePanel *panel);
    void settle(SchedulePanel *panel);
    QJsonObject add_slot(int day, const QString &time, const QString &status, const QString &teacher = SELF,
                         const QString &student = QString());
    // Uses the same clock and offset as `add_slot`, so `day(3)` names the date of a slot made with
    // `add_slot(3, ...)`.
    QString day(int offset) const { return clock_->local_now().date().addDays(offset).toString(Qt::ISODate); }
    // The close of `slot` as a change made without connection queues it.
    void queue_close(const QJsonObject &slot);
    QStringList queued_kinds() const;
    int requests(const QByteArray &method, const QString &path) const;

    // Reasons the panels passed to the advert callback, in order. `make_panel` hands that callback
    // to each panel, so two panels in one test would share the list.
    QStringList adverts_;
};

void TestSlotChanges::init()
{
    // A failure here makes Qt Test skip the test function for this row instead of running it
    // without a server.
    QVERIFY(start_panels(QDateTime::currentDateTimeUtc()));
    add_school_people();
    adverts_.clear();
}

void TestSlotChanges::cleanup()
{
    stop_panels();
}

void TestSlotChanges::sign_in_as(const QString &role, const QJsonObject &extra)
{
    PanelFixture::sign_in_as(role, extra);
    // Several tests save a snapshot or queue changes before a panel exists, so the cache has to
    // belong to the signed-in account already.
    cache().bind_owner(SELF);
}

SchedulePanel *TestSlotChanges::make_panel()
{
    // The host is the parent and owns the panel, so tests need not delete it. The callback
    // captures the test object, whose `adverts_` outlives the panel.
    auto *panel = new SchedulePanel(panel_context([this](const QString &reason) { adverts_ << reason; }), host_.get());
    panel->resize(host_->size());
    host_->show();
    return panel;
}

void TestSlotChanges::settle(SchedulePanel *panel)
{
    // One action can set off a replay and then a reload, so all three flags have to be clear at
    // the same moment. QTRY_VERIFY runs the event loop while it waits, which is what lets replies
    // arrive at all.
    QTRY_VERIFY(!panel->model()->is_loading() && !panel->model()->is_syncing() && !panel->model()->is_action_busy());
}

void TestSlotChanges::open_and_settle(SchedulePanel *panel)
{
    // The role comes from the fixture's sign-in, so `sign_in_as` has to run first; any role but
    // teacher opens the student's view.
    if (role_ == QLatin1String("teacher"))
        panel->open_for_teacher();
    else
        panel->open_for_student();
    settle(panel);
}

QJsonObject TestSlotChanges::add_slot(int offset, const QString &time, const QString &status, const QString &teacher,
                                      const QString &student)
{
    // The slot goes straight into the server's model without a request, so it never shows up in
    // request counts. The returned object carries the id the tests build paths from. A negative
    // offset gives a past day.
    return SchoolSlots::add_slot(school_->model(),
                                 SchoolSlots::make_slot(school_->model(), teacher,
                                                        clock_->local_now().date().addDays(offset), time, status,
                                                        student));
}

void TestSlotChanges::queue_close(const QJsonObject &slot)
{
    // Goes to the cache directly and not through a panel, so no toast is shown and no copy of the
    // slot is marked. `times` is a list even for one slot, the same shape an opening of several
    // times uses.
    cache().enqueue(QJsonObject{{"kind", "close"},
                                {"slotId", slot.value("id")},
                                {"date", slot.value("date")},
                                {"times", QJsonArray{slot.value("time")}}});
}

QStringList TestSlotChanges::queued_kinds() const
{
    // Keeps the queue's order, so `last()` is the newest change and a comparison with a list
    // checks order as well as content.
    QStringList kinds;
    for (const QJsonValue &op : cache().pending())
        kinds << op.toObject().value("kind").toString();
    return kinds;
}

int TestSlotChanges::requests(const QByteArray &method, const QString &path) const
{
    int count = 0;
    // The path is compared without its query; the method is checked here because different methods
    // can share one path.
    for (const RecordedRequest &request : server_->requests_to(path))
        count += request.method == method ? 1 : 0;
    return count;
}

// What each operation sends with connection and what it says; %1 in the toast is the slot's day
// and time.
void TestSlotChanges::online_operations_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("status"); // of the slot, on the server and as the sheet shows it
    // Its meaning depends on the action: the student's id for a booking on behalf, the typed
    // reason for a cancel request. For taking a booking back it only tells whether the panel's
    // copy keeps its `studentId`.
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("request"); // method and path after the slot's own
    QTest::addColumn<QString>("query");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("toast");
    // Also stands for success: the checks below expect a success toast and one more load when it
    // is true, an error toast and no load when it is false.
    QTest::addColumn<bool>("reloads");

    // clang-format off
    QTest::newRow("book") << "student" << "book" << "free" << "" << "POST /book" << "" << QJsonObject{} << "Вы записаны на %1" << true;
    // The slot is booked in the model, so the server refuses. The list is not loaded again after a
    // refusal.
    QTest::newRow("book a taken slot") << "student" << "book" << "booked" << "" << "POST /book" << "" << QJsonObject{} << "Слот уже занят или прошёл" << false;
    // The call passes an empty name, so the name in the toast has to be looked up by the id `st1`.
    QTest::newRow("on behalf, name from the students") << "teacher" << "book_on_behalf" << "free" << "st1" << "POST /book-on-behalf" << "" << QJsonObject{{"studentId", "st1"}} << "Петров Пётр записан на %1" << true;
    // The server still knows who is booked; only the copy given to the panel lacks the student, so
    // the request goes out with no query.
    QTest::newRow("take back, no student on the copy") << "teacher" << "unbook_on_behalf" << "booked" << "" << "DELETE /book-on-behalf" << "" << QJsonObject{} << "Запись снята — слот свободен" << true;
    QTest::newRow("take back") << "teacher" << "unbook_on_behalf" << "booked" << "st1" << "DELETE /book-on-behalf" << "studentId=st1" << QJsonObject{} << "Запись снята — слот свободен" << true;
    // A reason of spaces only counts as none: the body is empty and has no `reason` key. The next
    // row shows that a real reason is sent trimmed.
    QTest::newRow("cancel, blank reason") << "student" << "request_cancel" << "booked" << "   " << "POST /cancel-request" << "" << QJsonObject{} << "Запрос отмены отправлен" << true;
    QTest::newRow("cancel with a reason") << "student" << "request_cancel" << "booked" << "  Заболел " << "POST /cancel-request" << "" << QJsonObject{{"reason", "Заболел"}} << "Запрос отмены отправлен" << true;
    QTest::newRow("approve") << "teacher" << "approve_cancel" << "cancel_requested" << "" << "POST /cancel/approve" << "" << QJsonObject{} << "Отмена подтверждена" << true;
    QTest::newRow("decline") << "teacher" << "decline_cancel" << "cancel_requested" << "" << "POST /cancel/decline" << "" << QJsonObject{} << "Отмена отклонена" << true;
    QTest::newRow("close") << "teacher" << "close_slot" << "free" << "" << "POST /close" << "" << QJsonObject{} << "Слот закрыт" << true;
    // Held and missed share one path and differ only in the boolean, so the body is what tells
    // them apart.
    QTest::newRow("held") << "teacher" << "attended" << "booked" << "" << "POST /attendance" << "" << QJsonObject{{"attended", true}} << "Занятие отмечено как проведённое" << true;
    QTest::newRow("missed") << "teacher" << "missed" << "booked" << "" << "POST /attendance" << "" << QJsonObject{{"attended", false}} << "Отмечен пропуск" << true;
    // clang-format on
}

void TestSlotChanges::online_operations()
{
    QFETCH(QString, role);
    QFETCH(QString, action);
    QFETCH(QString, status);
    QFETCH(QString, arg);
    QFETCH(QString, request);
    QFETCH(QString, query);
    QFETCH(QJsonObject, body);
    QFETCH(QString, toast);
    QFETCH(bool, reloads);
    // Decides both sides of the slot. A student sees slots of teacher `i1` and holds the booked
    // ones himself; a teacher owns the slots and `st1` holds the booked ones.
    const bool student = role == QLatin1String("student");
    sign_in_as(role, student ? QJsonObject{{"teacherInstructorId", "i1"}} : QJsonObject{});
    // A free slot gets no student; `booked` and `cancel_requested` both need one.
    const bool held = status != QLatin1String("free");
    QJsonObject slot = add_slot(3, "12:30", status, student ? "i1" : SELF, held ? (student ? SELF : "st1") : QString());
    if (action == QLatin1String("unbook_on_behalf")) {
        slot.insert("bookedByTeacher", true);
        // The model is updated before `studentId` may be removed below, so the server's slot stays
        // complete and only the panel's copy loses the field. In the other order the server would
        // lose the student too.
        school_->model().lesson_slots.replace(SchoolSlots::find_slot(school_->model(), slot.value("id").toString()),
                                              slot);
        if (arg.isEmpty())
            slot.remove("studentId");
    }
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    // Opening has loaded the list already. Taking the count here and clearing the requests leaves
    // only what the operation itself causes.
    const int loads = panel->model()->load_count();
    server_->clear_requests();

    if (action == QLatin1String("book"))
        QCoro::waitFor(panel->model()->book_slot(slot));
    else if (action == QLatin1String("book_on_behalf"))
        QCoro::waitFor(panel->model()->book_on_behalf(slot, arg, QString()));
    else if (action == QLatin1String("unbook_on_behalf"))
        QCoro::waitFor(panel->model()->unbook_on_behalf(slot));
    else if (action == QLatin1String("request_cancel"))
        QCoro::waitFor(panel->model()->request_cancel(slot, arg));
    else if (action == QLatin1String("approve_cancel"))
        QCoro::waitFor(panel->model()->approve_cancel(slot));
    else if (action == QLatin1String("decline_cancel"))
        QCoro::waitFor(panel->model()->decline_cancel(slot));
    else if (action == QLatin1String("close_slot"))
        QCoro::waitFor(panel->model()->close_slot(slot));
    else
        QCoro::waitFor(panel->model()->mark_attendance(slot, action == QLatin1String("attended")));
    settle(panel);

    // For example "POST /close" splits into the method and the tail, which gives the path
    // `/slots/<id>/close`.
    const QStringList method_path = request.split(' ');
    const QString path = "/slots/" + slot.value("id").toString() + method_path.at(1);
    const QList<RecordedRequest> sent = server_->requests_to(path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, method_path.at(0).toLatin1());
    QCOMPARE(sent.first().query_text(), query);
    QCOMPARE(sent.first().json(), body);
    // `arg` fills in the day and time where the text has %1 and leaves the other texts as they
    // are. Comparing the whole list also proves that no second toast appeared.
    QCOMPARE(toasts_.texts(), QStringList{toast.arg(PanelRules::slot_when(slot))});
    QCOMPARE(toasts_.shown.first().kind, reloads ? ToastKind::Success : ToastKind::Error);
    QCOMPARE(panel->model()->load_count(), loads + (reloads ? 1 : 0));
    // With connection a change is never left for later, not even the one the server refused.
    QVERIFY(cache().pending().isEmpty());
    // An advert is asked for only when the student's own booking was accepted; a teacher booking
    // on behalf causes none.
    QCOMPARE(adverts_, action == QLatin1String("book") && reloads ? QStringList{"slot_booked"} : QStringList{});
}

void TestSlotChanges::a_begun_free_slot_is_offered_and_the_server_refuses()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    // Midnight of the current day is never later than now, so this slot has begun although its
    // status is still free.
    const QJsonObject slot = add_slot(0, "00:00", "free", "i1");
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    // The panel goes by the status and still offers booking; turning down a start in the past is
    // left to the server.
    const QList<SlotActions::Action> actions = panel->slot_actions(slot);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first().id, SlotActions::ACTION_BOOK);
    toasts_.shown.clear();
    QCoro::waitFor(panel->model()->book_slot(slot));
    settle(panel);
    QCOMPARE(requests("POST", "/slots/" + slot.value("id").toString() + "/book"), 1);
    QCOMPARE(toasts_.texts(), QStringList{"Слот уже занят или прошёл"});
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Error);
    // The slot stays free in the model, so the refusal came from its time and not from somebody
    // else's booking.
    QCOMPARE(model_slot(slot.value("id").toString()).value("status").toString(), "free");
}

void TestSlotChanges::second_change_while_one_waits_is_dropped()
{
    sign_in_as("teacher");
    const QJsonObject slot = add_slot(3, "12:30", "free");
    const QString path = "/slots/" + slot.value("id").toString() + "/close";
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    // The delay keeps the close on its way while the second change is tried. The refusal gives
    // this first change a toast of its own, so a toast from the dropped one would stand out.
    server_->route("POST", path, FakeReply::error(409, "CONFLICT", "Слот уже закрыт").after_ms(30));
    // Not waited for on purpose. A QCoro task runs at once up to its first suspension, so the busy
    // flag is already set when the call returns.
    panel->model()->close_slot(slot);
    QVERIFY(panel->model()->is_action_busy());
    // Returns without sending or queuing anything and without a toast, because the close still
    // holds the busy flag.
    QCoro::waitFor(panel->model()->open_slots(day(3), {"08:00", "09:30", "11:00"}));
    settle(panel);
    QCOMPARE(server_->requests_to("/slots/open").size(), 0);
    QCOMPARE(toasts_.texts(), QStringList{"Слот уже закрыт"});
    // The next press works again; the toast counts the times asked for.
    QCoro::waitFor(panel->model()->open_slots(day(3), {"08:00", "09:30", "11:00"}));
    settle(panel);
    QCOMPARE(server_->requests_to("/slots/open").size(), 1);
    QCOMPARE(toasts_.texts().last(), "Открыто слотов: 3");
}

// Another account signs in while a change is on its way: its answer, and the rest of the
// queue, belong to the account that asked. Every road that sends with connection says nothing
// and loads nothing for the newcomer, and takes its overlay down.
void TestSlotChanges::answer_after_another_sign_in_is_not_used_data()
{
    QTest::addColumn<QString>("road");
    // The names are keys: they pick the setup, the scripted path and the call in the test below.
    for (const char *road : {"replay", "close", "reopen", "note", "rating"})
        QTest::newRow(road) << QString::fromLatin1(road);
}

void TestSlotChanges::answer_after_another_sign_in_is_not_used()
{
    QFETCH(QString, road);
    sign_in_as("teacher");
    // Reopening needs a closed slot to start from; the other roads start from a free one.
    const QJsonObject first = add_slot(3, "08:00", road == "reopen" ? "cancelled" : "free");
    const QJsonObject second = add_slot(3, "09:30", "free");
    const QString id = first.value("id").toString();
    if (road == "replay") {
        // Only the replay road has queued changes. There are two, so the test can see that the
        // second is not sent once the first has met the switch.
        cache().save_snapshot(QJsonArray{first, second}, SELF);
        for (const QJsonObject &slot : {first, second})
            queue_close(slot);
    }
    // The request during which the account changes. Reopening goes to the shared opening path and
    // not to one of the slot's own.
    const QMap<QString, QPair<QByteArray, QString>> ends{{"replay", {"POST", "/slots/" + id + "/close"}},
                                                         {"close", {"POST", "/slots/" + id + "/close"}},
                                                         {"reopen", {"POST", "/slots/open"}},
                                                         {"note", {"PATCH", "/slots/" + id}},
                                                         {"rating", {"POST", "/slots/" + id + "/feedback"}}};
    const auto [method, path] = ends.value(road);
    server_->route(method, path, [this](const RecordedRequest &) {
        // The switch happens while the server builds its answer, so the request was sent by the
        // first teacher and the successful reply reaches the second.
        user_ = QJsonObject{{"id", "u-next"}, {"fullName", "Другой"}, {"role", "teacher"}};
        return FakeReply::json(200, QJsonObject{{"ok", true}});
    });
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    // The replay road has done its work by now, because opening the panel sends the queue. The
    // other roads act below.
    const int loads = panel->model()->load_count();
    if (road == "close") {
        QCoro::waitFor(panel->model()->close_slot(first));
    } else if (road == "reopen") {
        QCoro::waitFor(panel->model()->reopen_slot(first));
    } else if (road == "note") {
        QCoro::waitFor(panel->model()->save_note(first, "Повторить парковку"));
    } else if (road == "rating") {
        // The stars have to be chosen before sending; `true` means only that the request was
        // started.
        panel->model()->set_rating_draft(4);
        QVERIFY(panel->model()->submit_feedback(id, QString()));
    }
    settle(panel);
    QCOMPARE(requests(method, path), 1);
    // For the replay road this proves that the rest of the queue stopped at the switch and did not
    // go out in the newcomer's name.
    QCOMPARE(requests("POST", "/slots/" + second.value("id").toString() + "/close"), 0);
    QCOMPARE(toasts_.texts(), QStringList{});
    QCOMPARE(panel->model()->load_count(), loads);
    // Polled and not checked once, since the overlay may go a little later than the busy flags.
    QTRY_VERIFY(!panel->findChild<QWidget *>(UIKit::BUSY_OVERLAY_NAME));
}

// The slot list asked for one teacher comes back after another teacher signed in.
void TestSlotChanges::a_load_for_an_account_gone_is_not_used()
{
    sign_in_as("teacher");
    add_slot(2, "08:00", "free");
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    QCOMPARE(panel->model()->slots_shown().size(), 1);
    bool switched = false;
    server_->route("GET", "/slots", [this, &switched](const RecordedRequest &) {
        // Only the first request that reaches this handler switches the account; later ones are
        // answered for the new teacher, so the reload can finish.
        if (!switched) {
            switched = true;
            user_ = QJsonObject{{"id", "u-next"}, {"fullName", "Другой"}, {"role", "teacher"}};
            school_->model().add_user(user_);
        }
        return FakeReply::json(200, QJsonObject{{"slots", QJsonArray{}}});
    });
    panel->open_for_teacher();
    // Waits for the request to reach the server first, so that settling cannot pass before the
    // second load is under way.
    QTRY_VERIFY(switched);
    settle(panel);
    // The reply for the first teacher was dropped and the list asked for again for the second.
    QCOMPARE(requests("GET", "/slots"), 3);
    QCOMPARE(cache().owner_id(), QStringLiteral("u-next"));
}

// The teacher's students come back after another teacher signed in.
void TestSlotChanges::a_student_list_for_an_account_gone_is_asked_again()
{
    sign_in_as("teacher");
    set_online(true);
    int asked = 0;
    server_->route("GET", "/students", [this, &asked](const RecordedRequest &) {
        // The counter is raised before the check, so the first request both switches the account
        // and gets the first teacher's list.
        if (++asked == 1) {
            user_ = QJsonObject{{"id", "u-next"}, {"fullName", "Другой"}, {"role", "teacher"}};
            school_->model().add_user(user_);
        }
        // Each answer carries a student of its own, so the id left at the end tells which reply
        // was used.
        const QString id = asked == 1 ? QStringLiteral("of-the-first") : QStringLiteral("of-the-second");
        return FakeReply::json(200, QJsonObject{{"students", QJsonArray{QJsonObject{{"id", id}, {"fullName", id}}}}});
    });
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    QCOMPARE(asked, 2);
    const auto ids = [](const QJsonArray &list) {
        QStringList out;
        for (const QJsonValue &student : list)
            out << student.toObject().value("id").toString();
        return out;
    };
    QCOMPARE(ids(panel->model()->students()), QStringList{"of-the-second"});
    QCOMPARE(cache().owner_id(), QStringLiteral("u-next"));
    // The saved copy is checked as well as the model: a dropped reply written to the cache would
    // come back at the next start without connection.
    QCOMPARE(ids(cache().load_students()), QStringList{"of-the-second"});
}

// The panel outlives a sign-in of another teacher, who has no connection.
void TestSlotChanges::another_account_sees_nothing_of_the_one_before()
{
    sign_in_as("teacher");
    add_slot(2, "08:00", "free");
    server_->route("GET", "/students",
                   FakeReply::json(200, QJsonObject{{"students", QJsonArray{QJsonObject{{"id", "st1"}}}}}));
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    QCOMPARE(panel->model()->slots_shown().size(), 1);
    // Nobody chose a student here; the panel selected the only one by itself, which gives the next
    // account something that must be cleared.
    QCOMPARE(panel->model()->selected_student_id(), QStringLiteral("st1"));
    user_ = QJsonObject{{"id", "u-next"}, {"fullName", "Другой"}, {"role", "teacher"}};
    // Without connection no fresh list can cover up leftovers, so anything still shown would have
    // come from the first teacher.
    set_online(false);
    panel->open_for_teacher();
    settle(panel);
    QCOMPARE(panel->model()->slots_shown().size(), 0);
    QVERIFY(panel->model()->students().isEmpty());
    QVERIFY(panel->model()->selected_student_id().isEmpty());
}

// Three queued closes; the one at `failing` gets the scripted answer.
void TestSlotChanges::replay_outcomes_data()
{
    // Index of the refused close among the three, from 0 to 2.
    QTest::addColumn<int>("failing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("left"); // ops still queued
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<bool>("reloads");

    // %1 is replaced in the test with the day and time of the refused slot, since the slots do not
    // exist yet when the rows are built.
    const QString dropped = QStringLiteral("Слот %1 уже занят или закрыт");
    const QString partly = SlotReplayRules::PARTLY_TEXT;
    const QString denied = QStringLiteral("Закрытие слота %1 не отправлено. Нет доступа к этому действию");
    // clang-format off
    QTest::newRow("first gets 500: nothing removed, no reload") << 0 << 500 << "SERVER_ERROR" << 3 << QStringList{partly} << false;
    // The refused close leaves the queue with a toast of its own and the run goes on, so slots 0
    // and 2 are sent, which makes two, and nothing is left.
    QTest::newRow("409 is dropped") << 1 << 409 << "CONFLICT" << 0 << QStringList{dropped, kSentTwo} << true;
    QTest::newRow("422 is dropped") << 1 << 422 << "UNPROCESSABLE" << 0 << QStringList{dropped, kSentTwo} << true;
    // The error code outweighs the status here: a 500 would stop the run, but NOT_FOUND means that
    // trying again cannot help.
    QTest::newRow("NOT_FOUND is dropped whatever the status") << 1 << 500 << "NOT_FOUND" << 0 << QStringList{dropped, kSentTwo} << true;
    QTest::newRow("FORBIDDEN is dropped, not kept for ever") << 1 << 403 << "FORBIDDEN" << 0 << QStringList{denied, kSentTwo} << true;
    // The first close was accepted and leaves the queue, the second stays because it may work
    // later, and the third is not tried: one sent, two left. One accepted change is enough for a
    // reload.
    QTest::newRow("500 stops the run") << 1 << 500 << "SERVER_ERROR" << 2 << QStringList{"Отправлено изменений: 1", partly} << true;
    QTest::newRow("expired sign-in stops the run") << 1 << 401 << "UNAUTHORIZED" << 2 << QStringList{"Отправлено изменений: 1", partly} << true;
    // clang-format on
}

void TestSlotChanges::replay_outcomes()
{
    QFETCH(int, failing);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(int, left);
    QFETCH(QStringList, toasts);
    QFETCH(bool, reloads);
    sign_in_as("teacher");
    QJsonArray made;
    for (const QString &time : {QStringLiteral("08:00"), QStringLiteral("09:30"), QStringLiteral("11:00")})
        made.append(add_slot(3, time, "free"));
    // The queued closes speak of slots the panel should know, so the local copy is filled before
    // the queue.
    cache().save_snapshot(made, SELF);
    for (const QJsonValue &slot : made)
        queue_close(slot.toObject());
    const QString refused = made.at(failing).toObject().value("id").toString();
    // Only this slot's path is scripted; the school model answers the closes of the other two.
    server_->route("POST", "/slots/" + refused + "/close", FakeReply::error(status, code, "нет"));
    // Renewing the sign-in has to fail too; if it worked, the close could be sent again and the
    // run would not stop.
    if (status == 401)
        server_->route("POST", "/auth/refresh", FakeReply::error(401, "UNAUTHORIZED", "нет"));

    // Opening the panel starts the replay by itself; the test never asks for a sync.
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    QCOMPARE(cache().pending_count(), left);
    for (QString &text : toasts)
        text = text.arg(PanelRules::slot_when(made.at(failing).toObject()));
    QCOMPARE(toasts_.texts(), toasts);
    for (int i = 0; i < 3; ++i) {
        // Changes before the failing one are always accepted; those after it only if the run went
        // on, which an empty queue shows. With `failing` 1 and `left` 0, slots 0 and 2 are closed;
        // with `left` 2, only slot 0 is.
        const bool closed = i < failing || (i > failing && left == 0);
        QCOMPARE(model_slot(made.at(i).toObject().value("id").toString()).value("status").toString(),
                 closed ? "cancelled" : "free");
    }
    // Opening loads once; the second load comes only when the replay got at least one change
    // through.
    QCOMPARE(panel->model()->load_count(), reloads ? 2 : 1);
    // The sync button is the user's way to send what is left, so it shows exactly while something
    // is queued.
    QCOMPARE(panel->frame().sync_button->isVisibleTo(panel), left > 0);
}

void TestSlotChanges::a_run_sends_at_most_forty()
{
    sign_in_as("teacher");
    const QJsonObject slot = add_slot(2, "08:00", "booked", SELF, "st1");
    cache().save_snapshot(QJsonArray{slot}, SELF);
    // All 45 notes are for one slot and none replaces another in the queue, so the number of PATCH
    // requests equals the number of changes sent.
    for (int i = 1; i <= 45; ++i) {
        cache().enqueue(QJsonObject{{"kind", "note"},
                                    {"slotId", slot.value("id")},
                                    {"date", slot.value("date")},
                                    {"times", QJsonArray{"08:00"}},
                                    {"note", QStringLiteral("заметка %1").arg(i)}});
    }
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    const QString path = "/slots/" + slot.value("id").toString();
    QCOMPARE(requests("PATCH", path), 40);
    QCOMPARE(cache().pending_count(), 5);
    QVERIFY(panel->frame().sync_button->isVisibleTo(panel));
    QCOMPARE(toasts_.texts(), QStringList{"Отправлено изменений: 40"});

    // The first run stops at 40 and does not go on by itself; the remaining five need a new run.
    panel->sync_now();
    QTRY_COMPARE(cache().pending_count(), 0);
    settle(panel);
    QCOMPARE(requests("PATCH", path), 45);
    QCOMPARE(toasts_.texts(), (QStringList{"Отправлено изменений: 40", "Отправлено изменений: 5"}));
    // The last note queued is the one that stays, which shows that the order was kept across both
    // runs.
    QCOMPARE(model_slot(slot.value("id").toString()).value("teacherNote").toString(), "заметка 45");
    QVERIFY(!panel->frame().sync_button->isVisibleTo(panel));
    QVERIFY(cache().last_sync_at() > 0);
}

// A booking on behalf made offline on a time opened offline: after the opening is sent, the
// booking goes to the id the server gave that time.
void TestSlotChanges::local_ids_are_resolved_data()
{
    // Whether the queued opening is still there when the connection returns. Without it the server
    // never gets a slot for the booking.
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("list_fails");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<int>("left");

    const QString lost =
        QStringLiteral("Не удалось записать ученика на %1 — слот занят, прошёл или ученик уже записан");
    // clang-format off
    QTest::newRow("opened first") << true << false << QStringList{kSentTwo} << 0;
    // The list arrives and has no slot at that time, so the booking can never work: it is dropped
    // and the teacher is told.
    QTest::newRow("the server has no slot there") << false << false << QStringList{lost} << 0;
    // Without a list nobody can tell whether the slot exists, so the booking stays queued for
    // another run.
    QTest::newRow("the slot list fails: kept") << false << true << QStringList{SlotReplayRules::PARTLY_TEXT} << 1;
    // clang-format on
}

void TestSlotChanges::local_ids_are_resolved()
{
    QFETCH(bool, opened);
    QFETCH(bool, list_fails);
    QFETCH(QStringList, toasts);
    QFETCH(int, left);
    sign_in_as("teacher");
    set_online(false);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    const QString date = day(4);
    QCoro::waitFor(panel->model()->open_slots(date, {"11:00"}));
    const QJsonObject local = panel->model()->slots_shown().last().toObject();
    // A slot the server has not seen gets an id made of its date and time. That is enough to find
    // the real slot later.
    QCOMPARE(local.value("id").toString(), "local:" + date + ":11:00");
    QCoro::waitFor(panel->model()->book_on_behalf(local, "st1", QString()));
    // Takes the opening out of the queue and leaves the booking, which now points at a time the
    // server does not know.
    if (!opened)
        cache().remove_open_time(date, "11:00");
    QCOMPARE(queued_kinds().last(), QStringLiteral("book_on_behalf"));
    toasts_.shown.clear();

    set_online(true);
    if (list_fails)
        server_->route("GET", "/slots", FakeReply::error(500, "SERVER_ERROR", "сбой"));
    panel->sync_now();
    // Waits for a replay to be counted first; the model could look settled before the run has
    // begun.
    QTRY_VERIFY(panel->model()->replay_count() > 0);
    settle(panel);
    for (QString &text : toasts)
        text = text.arg(PanelRules::slot_when(local));
    QCOMPARE(toasts_.texts(), toasts);
    QCOMPARE(cache().pending_count(), left);
    // The remaining checks need a slot on the server, which only the opened row creates.
    if (!opened)
        return;
    const QJsonArray &model = school_->model().lesson_slots;
    QCOMPARE(model.size(), 1);
    const QJsonObject made = model.first().toObject();
    QCOMPARE(made.value("status").toString(), "booked");
    QCOMPARE(made.value("studentId").toString(), "st1");
    // The booking went to the id the server gave out and not to the local one.
    QCOMPARE(requests("POST", "/slots/" + made.value("id").toString() + "/book-on-behalf"), 1);
}

void TestSlotChanges::reopen_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("status"); // of the slot on the server and in the panel
    QTest::addColumn<bool>("close_queued");
    // The server answers the opening with success but returns the slot still cancelled, so the
    // panel has to read the slot in the reply and not only the status code.
    QTest::addColumn<bool>("server_keeps_closed");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("opens"); // POST /slots/open sent by the operation itself
    QTest::addColumn<QStringList>("queued");

    // clang-format off
    QTest::newRow("online") << true << "cancelled" << false << false << "Слот снова открыт" << 1 << QStringList{};
    QTest::newRow("online, server keeps it closed") << true << "cancelled" << false << true << "Это время уже закрыто на сервере — откройте другое" << 1 << QStringList{};
    QTest::newRow("offline") << false << "cancelled" << false << false << "Открыто слотов: 1 — отправим, когда появится связь" << 0 << QStringList{"open_slots"};
    // The server never heard of the close, so taking it out of the queue is enough. The same holds
    // with connection in the next row: no opening is sent.
    QTest::newRow("queued close taken back") << false << "free" << true << false << "Слот снова открыт — закрытие отменено" << 0 << QStringList{};
    QTest::newRow("queued close taken back online") << true << "free" << true << false << "Слот снова открыт — закрытие отменено" << 0 << QStringList{};
    QTest::newRow("already open") << true << "free" << false << false << "Этот слот уже открыт" << 0 << QStringList{};
    // clang-format on
}

void TestSlotChanges::reopen()
{
    QFETCH(bool, online);
    QFETCH(QString, status);
    QFETCH(bool, close_queued);
    QFETCH(bool, server_keeps_closed);
    QFETCH(QString, toast);
    QFETCH(int, opens);
    QFETCH(QStringList, queued);
    sign_in_as("teacher");
    const QJsonObject slot = add_slot(5, "14:00", status);
    if (server_keeps_closed)
        server_->route("POST", "/slots/open", FakeReply::json(200, QJsonObject{{"slots", QJsonArray{slot}}}));
    // The list is loaded with connection first, so the panel has a copy to work on when the
    // connection goes away.
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    set_online(false);
    if (close_queued) {
        // Made through the panel and not with `queue_close`, so the panel's own copy is marked as
        // closed and can be reopened.
        QCoro::waitFor(panel->model()->close_slot(slot));
        QCOMPARE(queued_kinds(), QStringList{"close"});
        // Back online, the health report's replay must leave the close queued.
        server_->route("POST", "/slots/" + slot.value("id").toString() + "/close",
                       FakeReply::error(503, "SERVER_ERROR", "сбой"));
    }
    if (online) {
        set_online(true);
        settle(panel);
    }
    toasts_.shown.clear();
    const int loads = panel->model()->load_count();
    // Reopening is given the panel's copy, because the local marks of a queued close are there and
    // not in the slot the test made.
    QJsonObject shown;
    for (const QJsonValue &value : panel->model()->slots_shown()) {
        if (value.toObject().value("id") == slot.value("id"))
            shown = value.toObject();
    }
    QCoro::waitFor(panel->model()->reopen_slot(shown));
    settle(panel);
    QCOMPARE(toasts_.texts(), QStringList{toast});
    QCOMPARE(requests("POST", "/slots/open"), opens);
    QCOMPARE(queued_kinds(), queued);
    // Each opening sent brings one reload, also when the server kept the slot closed; taking back
    // a close or queuing an opening brings none.
    QCOMPARE(panel->model()->load_count(), loads + opens);
    for (const QJsonValue &value : panel->model()->slots_shown()) {
        const QJsonObject now = value.toObject();
        // Where nothing was sent, the panel's copy alone has to show the slot as free.
        if (now.value("id") == slot.value("id") && opens == 0)
            QCOMPARE(now.value("status").toString(), QStringLiteral("free"));
    }
    // Only the offline row leaves something queued, so only it goes on to check the replay.
    if (!online && !queued.isEmpty()) {
        // The replay sends the reopening as an opening of that time.
        set_online(true);
        panel->sync_now();
        QTRY_COMPARE(cache().pending_count(), 0);
        settle(panel);
        QCOMPARE(requests("POST", "/slots/open"), 1);
        QCOMPARE(model_slot(slot.value("id").toString()).value("status").toString(), "free");
    }
}

void TestSlotChanges::note_routing_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("local_id");
    QTest::addColumn<int>("status"); // scripted answer to the PATCH; 0: the school model answers
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<int>("patches");

    const QString later = QStringLiteral("Нет связи — заметка отправится при синхронизации");
    // clang-format off
    QTest::newRow("saved") << true << false << 0 << "" << "Заметка сохранена" << false << 1;
    QTest::newRow("offline") << false << false << 0 << "" << later << true << 0;
    QTest::newRow("slot not on the server yet") << true << true << 0 << "" << later << true << 0;
    // Tried once and then queued, because a server error may pass. The forbidden row is not
    // queued: sending the note again would get the same answer.
    QTest::newRow("server error") << true << false << 503 << "SERVER_ERROR" << later << true << 1;
    QTest::newRow("forbidden") << true << false << 403 << "FORBIDDEN" << "Нет доступа к этому действию" << false << 1;
    // clang-format on
}

void TestSlotChanges::note_routing()
{
    QFETCH(bool, online);
    QFETCH(bool, local_id);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, toast);
    QFETCH(bool, queued);
    QFETCH(int, patches);
    sign_in_as("teacher");
    QJsonObject slot = add_slot(1, "09:30", "booked", SELF, "st1");
    const QString path = "/slots/" + slot.value("id").toString();
    // With status 0 nothing is scripted, and the school model saves the note itself.
    if (status != 0)
        server_->route("PATCH", path, FakeReply::error(status, code, "нет"));
    set_online(online);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    // Only the copy given to the panel gets a local id; the server keeps the slot under its real
    // one. `path` was built before the change and so counts requests to the real slot.
    if (local_id)
        slot.insert("id", "local:" + slot.value("date").toString() + ":09:30");
    toasts_.shown.clear();
    panel->dialogs()->show_note_dialog(slot);
    QCoro::waitFor(panel->model()->save_note(slot, "  Повторить парковку  "));
    // The dialog closes in all rows, the refused one included.
    QVERIFY(!panel->dialogs()->is_open());
    QCOMPARE(toasts_.texts(), QStringList{toast});
    QCOMPARE(requests("PATCH", path), patches);
    QCOMPARE(queued_kinds(), queued ? QStringList{"note"} : QStringList{});
    if (queued)
        QCOMPARE(cache().pending().first().toObject().value("note").toString(), "Повторить парковку");
    // The one row where the note reaches the model at once.
    if (status == 0 && online && !local_id)
        QCOMPARE(model_slot(slot.value("id").toString()).value("teacherNote").toString(), "Повторить парковку");
}

void TestSlotChanges::booking_asks_for_an_advert_once_per_booking()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    const QJsonObject first = add_slot(2, "08:00", "free", "i1");
    const QJsonObject second = add_slot(2, "09:30", "free", "i1");
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);

    QCoro::waitFor(panel->model()->book_slot(first));
    settle(panel);
    QCOMPARE(adverts_, QStringList{"slot_booked"});
    QCOMPARE(toasts_.texts().last(), "Вы записаны на " + PanelRules::slot_when(first));
    // Refused: the slot is taken now.
    QCoro::waitFor(panel->model()->book_slot(first));
    settle(panel);
    QCOMPARE(adverts_, QStringList{"slot_booked"});
    QCOMPARE(toasts_.shown.last().kind, ToastKind::Error);

    set_online(false);
    QCoro::waitFor(panel->model()->book_slot(second));
    // Queuing a booking is not yet a booking: the second advert comes only when the replay has got
    // it accepted.
    QCOMPARE(adverts_, QStringList{"slot_booked"});
    QCOMPARE(toasts_.texts().last(), "Нет связи — бронь отправится позже");
    set_online(true);
    panel->sync_now();
    QTRY_COMPARE(cache().pending_count(), 0);
    settle(panel);
    QCOMPARE(adverts_, (QStringList{"slot_booked", "slot_booked"}));
    QCOMPARE(model_slot(second.value("id").toString()).value("studentId").toString(), QString(SELF));
}

void TestSlotChanges::two_panels_send_each_change_once()
{
    sign_in_as("teacher");
    QJsonArray made;
    for (const QString &time : {QStringLiteral("08:00"), QStringLiteral("09:30"), QStringLiteral("11:00")}) {
        const QJsonObject slot = add_slot(3, time, "free");
        made.append(slot);
        queue_close(slot);
    }
    // Slow answers keep the first run going while the second panel asks for its own.
    for (const QJsonValue &slot : made) {
        const QString id = slot.toObject().value("id").toString();
        // Closes the slot as the model would but answers late, so that the two runs can overlap.
        // The id is captured by value because the loop variable is gone when the handler runs.
        server_->route("POST", "/slots/" + id + "/close", [this, id](const RecordedRequest &) {
            QJsonObject closed = model_slot(id);
            closed.insert("status", "cancelled");
            school_->model().lesson_slots.replace(SchoolSlots::find_slot(school_->model(), id), closed);
            return FakeReply::json(200, QJsonObject{{"ok", true}, {"slot", closed}}).after_ms(30);
        });
    }
    set_online(true);
    SchedulePanel *one = make_panel();
    SchedulePanel *two = make_panel();
    // Both calls are made before the event loop gets another turn, so the second panel asks while
    // the first run still waits for its answers.
    one->sync_now();
    two->sync_now();
    QTRY_COMPARE(cache().pending_count(), 0);
    settle(one);
    settle(two);
    // One request for each slot and one toast in all: the second panel neither repeats the run nor
    // reports it again.
    for (const QJsonValue &slot : made)
        QCOMPARE(requests("POST", "/slots/" + slot.toObject().value("id").toString() + "/close"), 1);
    QCOMPARE(toasts_.texts().count("Отправлено изменений: 3"), 1);
}

// The process stops during a booking's replay: either the server took it and the queue was not
// saved since, or the queue was saved with the booking about to go and the server never got it.
void TestSlotChanges::interrupted_replay_loses_nothing_data()
{
    QTest::addColumn<bool>("server_took_it");
    QTest::newRow("accepted, queue not saved") << true;
    QTest::newRow("queue saved, never arrived") << false;
}

void TestSlotChanges::interrupted_replay_loses_nothing()
{
    QFETCH(bool, server_took_it);
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    const QJsonObject slot = add_slot(2, "11:00", "free", "i1");
    const QString id = slot.value("id").toString();
    cache().save_snapshot(QJsonArray{slot}, SELF);
    cache().enqueue(
        QJsonObject{{"kind", "book"}, {"slotId", id}, {"date", slot.value("date")}, {"times", QJsonArray{"11:00"}}});
    const QString file = dir_->path(SlotStore::FILE_NAME);
    QByteArray at_crash;
    bool crashing = true;
    // Books as the school model does; during the first run it also keeps the file as it stood
    // when the booking reached the server.
    server_->route("POST", "/slots/" + id + "/book", [&, this](const RecordedRequest &) {
        // The file is read before the answer is made, so the copy still holds the booking: exactly
        // what a process stopped at this moment would leave behind.
        if (crashing) {
            QFile saved(file);
            if (saved.open(QIODevice::ReadOnly))
                at_crash = saved.readAll();
            // The booking is not made and no answer comes, as if the request had been lost on the
            // way.
            if (!server_took_it)
                return hanging();
        }
        QJsonObject booked = model_slot(id);
        // A second booking that got this far would be refused with 409. The accepted row therefore
        // passes only if the server repeats its first answer for the same key.
        if (booked.value("status").toString() != QLatin1String("free"))
            return FakeReply::error(409, "CONFLICT", "Слот уже занят или прошёл");
        booked.insert("status", "booked");
        booked.insert("studentId", SELF);
        school_->model().lesson_slots.replace(SchoolSlots::find_slot(school_->model(), id), booked);
        return FakeReply::json(200, QJsonObject{{"ok", true}, {"slot", booked}});
    });
    set_online(true);
    QPointer<SchedulePanel> first = make_panel();
    first->sync_now();
    // The copy is filled inside the handler, so this also means that the booking has reached the
    // server.
    QTRY_VERIFY(!at_crash.isEmpty());
    // The first run finishes and empties the live queue. The copy taken earlier still has the
    // booking and takes the queue back to the moment before that.
    if (server_took_it)
        QTRY_COMPARE(cache().pending_count(), 0);
    // Ends the first process's panel, in the second row with its request still unanswered.
    delete first.data();
    crashing = false;

    // A new process over the file as it stood.
    store_.reset();
    {
        // The store has been let go before its file is overwritten, and the inner scope closes the
        // file before a new store reads it.
        QFile restored(file);
        QVERIFY(restored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        restored.write(at_crash);
    }
    store_ = SlotStore::create(file, *clock_);
    QCOMPARE(queued_kinds(), QStringList{"book"});
    toasts_.shown.clear();
    SchedulePanel *second = make_panel();
    open_and_settle(second);
    QCOMPARE(cache().pending_count(), 0);
    // The user sees one change sent in both rows, whether the server books now or repeats its
    // earlier answer.
    QCOMPARE(toasts_.texts(), QStringList{"Отправлено изменений: 1"});
    QCOMPARE(model_slot(id).value("status").toString(), "booked");
    QCOMPARE(model_slot(id).value("studentId").toString(), QString(SELF));
    // The change's id went with both tries: a booking the server had made is answered again as
    // it was the first time, without booking a second time.
    const QList<RecordedRequest> tries = server_->requests_to("/slots/" + id + "/book");
    QCOMPARE(tries.size(), 2);
    // The key has to survive the restart with the queued change; a new one for each try would make
    // the server take the second request for a new booking.
    QCOMPARE(tries.at(1).header(ApiRequests::IDEMPOTENCY_HEADER), tries.at(0).header(ApiRequests::IDEMPOTENCY_HEADER));
    QVERIFY(!tries.at(0).header(ApiRequests::IDEMPOTENCY_HEADER).isEmpty());
    QCOMPARE(server_->replayed_answers(), server_took_it ? 1 : 0);
}

void TestSlotChanges::offline_changes_mark_the_copy_and_queue()
{
    sign_in_as("teacher");
    const QJsonObject free_slot = add_slot(6, "08:00", "free");
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    set_online(false);
    toasts_.shown.clear();
    // 08:00 is open already, " 09:30 " is trimmed and the empty entry is skipped, so of three
    // entries only 09:30 is queued.
    QCoro::waitFor(panel->model()->open_slots(day(6), {"08:00", " 09:30 ", ""}));
    QCOMPARE(queued_kinds(), QStringList{"open_slots"});
    QCOMPARE(cache().pending().first().toObject().value("times").toArray(), QJsonArray{"09:30"});
    QVERIFY(panel->is_day_expanded(day(6)));
    // Nothing is left after the open time is taken out, so no change is queued and the toast says
    // why.
    QCoro::waitFor(panel->model()->open_slots(day(6), {"08:00"}));
    QCOMPARE(toasts_.texts().last(), "Эти слоты уже открыты");
    // Closing the unsent time takes it out of the opening, which then has nothing left.
    QJsonObject local;
    for (const QJsonValue &value : panel->model()->slots_shown()) {
        if (value.toObject().value("time") == "09:30")
            local = value.toObject();
    }
    // The mark of a slot that exists only on this device; closing such a slot needs no request.
    QVERIFY(local.value("local").toBool());
    QCoro::waitFor(panel->model()->close_slot(local));
    QCOMPARE(cache().pending_count(), 0);
    QCOMPARE(toasts_.texts().last(), "Слот убран — он ещё не отправлялся на сервер");
    // The unsent 09:30 is gone from the panel and only the 08:00 slot remains.
    QCOMPARE(panel->model()->slots_shown().size(), 1);
    // A change on a slot the server has is marked on the panel's copy and in the snapshot.
    QCoro::waitFor(panel->model()->close_slot(free_slot));
    const QJsonObject shown = panel->model()->slots_shown().first().toObject();
    QCOMPARE(shown.value("status").toString(), "cancelled");
    QVERIFY(shown.value("pending").toBool());
    QCOMPARE(shown.value("pending_kind").toString(), "close");
    // The mark is saved too, so a restart without connection still shows the slot as closed and
    // waiting.
    QCOMPARE(cache().load_snapshot().first().toObject().value("pending_kind").toString(), "close");
    QCOMPARE(toasts_.texts().last(), "Слот закрыт локально — отправим при связи");
    QCOMPARE(requests("POST", "/slots/" + free_slot.value("id").toString() + "/close"), 0);
}

void TestSlotChanges::rating_is_checked_sent_and_never_queued()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    // A lesson from yesterday that is already completed, held by the signed-in student.
    const QJsonObject slot = add_slot(-1, "08:00", "completed", "i1", SELF);
    const QString id = slot.value("id").toString();
    set_online(true);
    SchedulePanel *panel = make_panel();
    open_and_settle(panel);
    toasts_.shown.clear();
    panel->dialogs()->show_rating_dialog(slot);
    // The slot id is checked before the stars: a blank id gives the first message, a good id
    // without stars the second. Neither call sends anything, and the dialog stays open.
    QVERIFY(!panel->model()->submit_feedback("  ", "x"));
    QVERIFY(!panel->model()->submit_feedback(id, "x"));
    QCOMPARE(toasts_.texts(), (QStringList{"Слот недоступен — обновите список", "Поставьте оценку: от 1 до 5 звёзд"}));
    QVERIFY(panel->dialogs()->is_open());

    server_->route("POST", "/slots/" + id + "/feedback", FakeReply::error(503, "SERVER_ERROR", "сбой"));
    panel->model()->set_rating_draft(4);
    QVERIFY(panel->model()->submit_feedback(id, " Спасибо "));
    // The dialog closes as soon as the rating is on its way, before the answer is known.
    QVERIFY(!panel->dialogs()->is_open());
    settle(panel);
    QCOMPARE(toasts_.shown.last().kind, ToastKind::Error);
    // The chosen stars survive the failure, so the student can send them again. Unlike a note, a
    // rating that met a 503 is not queued.
    QCOMPARE(panel->model()->rating_draft(), 4);
    QVERIFY(cache().pending().isEmpty());
    const QList<RecordedRequest> sent = server_->requests_to("/slots/" + id + "/feedback");
    // One request only, so the failed rating is not repeated automatically either.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().json(), (QJsonObject{{"rating", 4}, {"comment", "Спасибо"}}));
}

// The panels are widgets and need the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSlotChanges)
#include "tst_slot_changes.moc"
