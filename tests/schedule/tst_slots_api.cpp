/*
 * Exercises SlotsApi from the shape of one call up to a lesson's whole life against a fake school
 * that runs in the same process. The static builders are compared as plain values, with no
 * traffic; the other tests await the member calls, then look at the ApiOutcome, at the requests
 * the server recorded and at the slots in the school's model. The API's token decides who is
 * acting, so a test switches between teacher and student before the calls that depend on it.
 * Replay of queued changes gets its own test, where a reply is cut and the same operation is sent
 * again under the same key.
 */
#include "api_fixture.h"
#include "demo_school.h"
#include "fake_school.h"
#include "fake_school_server.h"
#include "school_slot_routes.h"
#include "schedule/slot_records.h"
#include "schedule/slot_replay_rules.h"
#include "schedule/slots_api.h"
#include "services/api_client.h"
#include "services/api_request.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

// The lesson and list tests also spell this id out inside their expected bodies and queries, so a
// new value has to be put there too.
constexpr const char *STUDENT = "u-stud";
constexpr const char *STUDENT_TOKEN = "student-access";

// Keeps "no body" apart from "empty object": null or undefined gives an empty byte array, while an
// object without keys gives "{}". QJsonObject holds its keys sorted, so expected texts must name
// them alphabetically, "comment" before "rating". A value that is not an object would also come
// out as "{}".
QByteArray body_text(const QJsonValue &body)
{
    if (body.isNull() || body.isUndefined())
        return {};
    return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
}

// A day that stays ahead of the server's clock whenever the test runs.
QString ahead()
{
    // Gives yyyy-MM-dd, the form the slot calls take, so on 2030-01-02 it yields 2030-01-12. Tests
    // that need the day more than once keep the result in a variable, which also holds it steady
    // over midnight.
    return QDate::currentDate().addDays(10).toString(Qt::ISODate);
}

} // namespace

// Lets an ApiCall sit in a test data column, which stores its values as QVariant. The macro
// specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(ApiCall)

class TestSlotsApi : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each data row, not just around each function, so
    // slots added by one row are gone in the next.
    void init();
    void cleanup();

    void calls_are_shaped_data();
    void calls_are_shaped();
    void unusable_ids_are_never_sent_data();
    void unusable_ids_are_never_sent();
    void ids_reach_the_server_as_one_segment();
    void a_lesson_goes_through_every_request();
    void list_replies_of_every_shape_data();
    void list_replies_of_every_shape();
    void refusals_carry_their_codes_data();
    void refusals_carry_their_codes();
    void students_and_stats_from_the_school();
    void demo_school_has_a_schedule_in_every_status();
    void a_queued_change_whose_answer_was_lost_is_made_once_data();
    void a_queued_change_whose_answer_was_lost_is_made_once();

private:
    // The token stays on the shared API object, so every later request goes out as the student
    // until as_teacher() is called.
    void as_student() { api_->set_token(STUDENT_TOKEN); }
    // The same token that init() starts the API with, which makes the teacher the default actor of
    // each test.
    void as_teacher() { api_->set_token("access"); }
    // Hands out the server's own state by reference: a slot added here is what the next request
    // meets, and a change made by a request can be read back here.
    SchoolModel &school() { return school_->model(); }
};

void TestSlotsApi::init()
{
    // A failed check in init() makes Qt Test skip the test body, so no test runs without a started
    // API.
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    // The teacher is SELF, the owner given to most slots below; the tests open their slots with
    // the same "instructor" kind.
    school().add_user(
        QJsonObject{{"id", SELF}, {"role", "teacher"}, {"fullName", "Сергей Волков"}, {"teacherKind", "instructor"}});
    school().add_user(QJsonObject{{"id", STUDENT}, {"role", "student"}, {"fullName", "Иван Петров"}});
    // Ties the token to the student's id, so that requests made after as_student() are answered as
    // that user.
    school().admit_token(STUDENT_TOKEN, STUDENT);
}

void TestSlotsApi::cleanup()
{
    stop_api();
}

// Each row holds a built call and the request it must turn into. The builders are static, so the
// rows need no server.
void TestSlotsApi::calls_are_shaped_data()
{
    // clang-format off
    QTest::addColumn<ApiCall>("call");
    QTest::addColumn<QString>("method");
    // Path and query only; calls_are_shaped() puts the host in front.
    QTest::addColumn<QString>("url");
    // An empty array means the request has no body, which differs from "{}".
    QTest::addColumn<QByteArray>("body");
    // The space in the teacher id has to become %20 in the query.
    QTest::newRow("list for a teacher") << SlotsApi::list_call("2030-01-01", "2030-01-14", "t 1") << "GET"
                                        << "/slots?from=2030-01-01&to=2030-01-14&teacherId=t%201" << QByteArray();
    // With neither a teacher nor the "mine" flag, both parameters are left out instead of being
    // sent empty.
    QTest::newRow("list of everything") << SlotsApi::list_call("2030-01-01", "2030-01-14") << "GET"
                                        << "/slots?from=2030-01-01&to=2030-01-14" << QByteArray();
    // An empty teacher id drops teacherId, and the flag adds mine=1. Both ends of the range may be
    // the same day.
    QTest::newRow("list of mine") << SlotsApi::list_call("2030-01-01", "2030-01-01", QString(), true) << "GET"
                                  << "/slots?from=2030-01-01&to=2030-01-01&mine=1" << QByteArray();
    // The times keep the order they were given in, while the keys around them are sorted.
    QTest::newRow("open with kind") << SlotsApi::open_call("2030-01-02", {"08:00", "09:30"}, "instructor") << "POST"
                                    << "/slots/open"
                                    << QByteArray(R"({"date":"2030-01-02","teacherKind":"instructor","times":["08:00","09:30"]})");
    // An empty kind leaves the key out of the body altogether.
    QTest::newRow("open without kind") << SlotsApi::open_call("2030-01-02", {"08:00"}, "") << "POST" << "/slots/open"
                                       << QByteArray(R"({"date":"2030-01-02","times":["08:00"]})");
    // A POST without arguments still carries an empty object.
    QTest::newRow("book") << SlotsApi::book_call("s1") << "POST" << "/slots/s1/book" << QByteArray("{}");
    QTest::newRow("book on behalf") << SlotsApi::book_on_behalf_call("s1", "u2") << "POST"
                                    << "/slots/s1/book-on-behalf" << QByteArray(R"({"studentId":"u2"})");
    // The DELETE has no body, so the student travels in the query.
    QTest::newRow("take back, student known") << SlotsApi::unbook_on_behalf_call("s1", "u2") << "DELETE"
                                              << "/slots/s1/book-on-behalf?studentId=u2" << QByteArray();
    // An empty student id removes the whole query, not just the value. An empty slot id is treated
    // differently: it stops the call, as unusable_ids_are_never_sent() shows.
    QTest::newRow("take back, student unknown") << SlotsApi::unbook_on_behalf_call("s1", "") << "DELETE"
                                                << "/slots/s1/book-on-behalf" << QByteArray();
    // The reason is trimmed before it is sent; one that is blank after trimming loses its key, as
    // the next row shows.
    QTest::newRow("cancel request with reason") << SlotsApi::cancel_request_call("s1", "  болею ") << "POST"
                                                << "/slots/s1/cancel-request" << QByteArray(R"({"reason":"болею"})");
    QTest::newRow("cancel request, blank reason") << SlotsApi::cancel_request_call("s1", "   ") << "POST"
                                                  << "/slots/s1/cancel-request" << QByteArray("{}");
    QTest::newRow("approve") << SlotsApi::cancel_approve_call("s1") << "POST" << "/slots/s1/cancel/approve"
                             << QByteArray("{}");
    QTest::newRow("decline") << SlotsApi::cancel_decline_call("s1") << "POST" << "/slots/s1/cancel/decline"
                             << QByteArray("{}");
    QTest::newRow("close") << SlotsApi::close_call("s1") << "POST" << "/slots/s1/close" << QByteArray("{}");
    QTest::newRow("held") << SlotsApi::attendance_call("s1", true) << "POST" << "/slots/s1/attendance"
                          << QByteArray(R"({"attended":true})");
    QTest::newRow("missed") << SlotsApi::attendance_call("s1", false) << "POST" << "/slots/s1/attendance"
                            << QByteArray(R"({"attended":false})");
    // Notes are trimmed as well, and go by PATCH to the slot itself instead of to a path below it.
    QTest::newRow("note trimmed") << SlotsApi::note_call("s1", "  парковка ") << "PATCH" << "/slots/s1"
                                  << QByteArray(R"({"teacherNote":"парковка"})");
    // Unlike a blank reason, a blank note keeps its key with an empty string. Dropping the key
    // would leave the server nothing that says the note is to be cleared.
    QTest::newRow("note cleared") << SlotsApi::note_call("s1", "  ") << "PATCH" << "/slots/s1"
                                  << QByteArray(R"({"teacherNote":""})");
    // 2100 characters go in and exactly 2000 come out: the builder shortens a long note and the
    // call stays sendable.
    QTest::newRow("note cut") << SlotsApi::note_call("s1", QString(2100, 'x')) << "PATCH" << "/slots/s1"
                              << QByteArray("{\"teacherNote\":\"") + QByteArray(2000, 'x') + "\"}";
    QTest::newRow("feedback") << SlotsApi::feedback_call("s1", 5, " отлично ") << "POST" << "/slots/s1/feedback"
                              << QByteArray(R"({"comment":"отлично","rating":5})");
    // A rating of 9 is brought down to 5 instead of being refused, and the empty comment is still
    // sent as a key.
    QTest::newRow("feedback, empty comment, rating bounded") << SlotsApi::feedback_call("s1", 9, "") << "POST"
                                                             << "/slots/s1/feedback"
                                                             << QByteArray(R"({"comment":"","rating":5})");
    QTest::newRow("students") << SlotsApi::students_call() << "GET" << "/students?limit=100" << QByteArray();
    // The slash inside the id becomes %2F; left bare it would split the id into two path segments.
    QTest::newRow("stats, id encoded") << SlotsApi::stats_call("a/b") << "GET" << "/students/a%2Fb/stats"
                                       << QByteArray();
    // Ids made from a date and a time contain colons, which are encoded as %3A in the path.
    QTest::newRow("slot id encoded") << SlotsApi::close_call("local:2030-01-02:08:00") << "POST"
                                     << "/slots/local%3A2030-01-02%3A08%3A00/close" << QByteArray("{}");
    // A bare "?" would start the query and a bare "#" the fragment, and the server would see only
    // "x" of this id.
    QTest::newRow("slot id with query and hash") << SlotsApi::book_call("x?y#z") << "POST"
                                                 << "/slots/x%3Fy%23z/book" << QByteArray("{}");
    // Dots are fine as part of a longer id, since the encoded slash keeps "..%2Fx" a single
    // segment. Only an id that is "." or ".." as a whole is refused.
    QTest::newRow("dots inside an id") << SlotsApi::book_call("../x") << "POST" << "/slots/..%2Fx/book"
                                       << QByteArray("{}");
    // clang-format on
}

void TestSlotsApi::calls_are_shaped()
{
    QFETCH(ApiCall, call);
    QFETCH(QString, method);
    QFETCH(QString, url);
    QFETCH(QByteArray, body);
    QVERIFY(call.sendable);
    QCOMPARE(call.method, method);
    // build_url() joins path and query the way a real request would, so the encoding is checked in
    // the final text. The host is made up and nothing is sent to it.
    QCOMPARE(ApiRequests::build_url("http://h", call.path, call.query), QStringLiteral("http://h") + url);
    QCOMPARE(body_text(call.body), body);
}

// Three ids times five calls give fifteen rows. An empty id would leave a hole in the path, and
// "." or ".." can be resolved away as relative segments, so that the request would land on another
// route.
void TestSlotsApi::unusable_ids_are_never_sent_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("call");
    for (const char *id : {"", ".", ".."}) {
        for (const char *call : {"book", "close", "note", "unbook", "stats"})
            QTest::addRow("%s of '%s'", call, id) << QString(id) << QString(call);
    }
}

void TestSlotsApi::unusable_ids_are_never_sent()
{
    QFETCH(QString, id);
    QFETCH(QString, call);
    SlotsApi calls(*api_);
    // Compared with the count after the call, this shows that the refusal came from the client and
    // no request left it.
    const qsizetype before = server_->requests().size();
    ApiOutcome outcome;
    // The names match the "call" column; the last branch takes "stats", the one call here whose id
    // is a student's.
    if (call == "book")
        outcome = QCoro::waitFor(calls.book(id));
    else if (call == "close")
        outcome = QCoro::waitFor(calls.close(id));
    else if (call == "note")
        outcome = QCoro::waitFor(calls.save_note(id, "x"));
    else if (call == "unbook")
        outcome = QCoro::waitFor(calls.unbook_on_behalf(id, "u1"));
    else
        outcome = QCoro::waitFor(calls.student_stats(id));
    QVERIFY(!outcome.ok);
    // Answered as the server answers an id it does not hold, so a queued change is dropped.
    QCOMPARE(outcome.status, 404);
    // Status and code are both filled in, so a caller can treat this like a real 404 without
    // knowing that nothing was sent.
    QCOMPARE(outcome.error.code, QString("NOT_FOUND"));
    QCOMPARE(server_->requests().size(), before);
}

void TestSlotsApi::ids_reach_the_server_as_one_segment()
{
    // The slot goes straight into the model because its id must hold the characters that matter in
    // a URL, "/" and "?".
    SchoolSlots::add_slot(
        school(),
        SchoolSlots::make_slot(school(), SELF, QDate::currentDate().addDays(3), "08:00", "free", QString(), "a/b?c"));
    SlotsApi calls(*api_);
    const ApiOutcome outcome = QCoro::waitFor(calls.close("a/b?c"));
    QVERIFY2(outcome.ok, qPrintable(outcome.error.message));
    // The recorded target is the raw text from the wire, still encoded.
    QCOMPARE(server_->requests().last().target, QByteArray("/slots/a%2Fb%3Fc/close"));
    // The changed status shows that the server decoded the segment back to "a/b?c" and found this
    // very slot.
    QCOMPARE(school().lesson_slots.at(0).toObject().value("status").toString(), QString("cancelled"));
}

// Every request once, in the order a lesson lives through them, each checked on the wire and in
// the school's state.
void TestSlotsApi::a_lesson_goes_through_every_request()
{
    SlotsApi calls(*api_);
    const QString date = ahead();
    // Still the teacher's token from init(), as no test has switched it yet at this point.
    ApiOutcome opened = QCoro::waitFor(calls.open_slots(date, {"08:00", "09:30"}, "instructor"));
    QVERIFY2(opened.ok, qPrintable(opened.error.message));
    const QByteArray open_body =
        "{\"date\":\"" + date.toLatin1() + "\",\"teacherKind\":\"instructor\",\"times\":[\"08:00\",\"09:30\"]}";
    QCOMPARE(server_->requests().last().body, open_body);
    // The ids come from the reply, since the school assigns them; every later step is built on
    // these two.
    const QJsonArray made = SlotRecords::slots_of(opened.data);
    QCOMPARE(made.size(), 2);
    const QString first = made.at(0).toObject().value("id").toString();
    const QString second = made.at(1).toObject().value("id").toString();

    // One request and what it must leave behind: who sends it, the expected target and body, and
    // the status that the named slot has afterwards.
    struct Step {
        bool student;
        // Held as a function so that the request starts only when the loop reaches the step, after
        // the token has been switched. Tasks stored directly would all have been started while the
        // list was being built.
        std::function<QCoro::Task<ApiOutcome>()> call;
        QByteArray target;
        QByteArray body;
        QString slot;
        QString status;
    };
    // The order is part of the test, as each step needs the status left by the one before. The
    // first slot goes booked, cancel_requested, booked, cancel_requested, cancelled; the second
    // goes booked, free, booked, completed, and then takes a note and feedback without leaving
    // completed. The last step tries to close the first slot, which is cancelled by then.
    const QList<Step> steps{
        {true, [&] { return calls.book(first); }, "/slots/" + first.toLatin1() + "/book", "{}", first, "booked"},
        {true, [&] { return calls.cancel_request(first, " заболел "); },
         "/slots/" + first.toLatin1() + "/cancel-request", R"({"reason":"заболел"})", first, "cancel_requested"},
        {false, [&] { return calls.cancel_decline(first); }, "/slots/" + first.toLatin1() + "/cancel/decline", "{}",
         first, "booked"},
        {true, [&] { return calls.cancel_request(first, ""); }, "/slots/" + first.toLatin1() + "/cancel-request", "{}",
         first, "cancel_requested"},
        {false, [&] { return calls.cancel_approve(first); }, "/slots/" + first.toLatin1() + "/cancel/approve", "{}",
         first, "cancelled"},
        {false, [&] { return calls.book_on_behalf(second, STUDENT); },
         "/slots/" + second.toLatin1() + "/book-on-behalf", R"({"studentId":"u-stud"})", second, "booked"},
        {false, [&] { return calls.unbook_on_behalf(second, STUDENT); },
         "/slots/" + second.toLatin1() + "/book-on-behalf?studentId=u-stud", "", second, "free"},
        {false, [&] { return calls.book_on_behalf(second, STUDENT); },
         "/slots/" + second.toLatin1() + "/book-on-behalf", R"({"studentId":"u-stud"})", second, "booked"},
        {false, [&] { return calls.attendance(second, true); }, "/slots/" + second.toLatin1() + "/attendance",
         R"({"attended":true})", second, "completed"},
        {false, [&] { return calls.save_note(second, " парковка "); }, "/slots/" + second.toLatin1(),
         R"({"teacherNote":"парковка"})", second, "completed"},
        {true, [&] { return calls.feedback(second, 5, " спасибо "); }, "/slots/" + second.toLatin1() + "/feedback",
         R"({"comment":"спасибо","rating":5})", second, "completed"},
        {false, [&] { return calls.close(first); }, "/slots/" + first.toLatin1() + "/close", "{}", first, "cancelled"},
    };
    for (const Step &step : steps) {
        // Set anew on each step, since the steps alternate between the two users.
        if (step.student)
            as_student();
        else
            as_teacher();
        const ApiOutcome outcome = QCoro::waitFor(step.call());
        const RecordedRequest &sent = server_->requests().last();
        QCOMPARE(sent.target, step.target);
        QCOMPARE(sent.body, step.body);
        // Looked up by id in the model, so the check reads the school's state and not what the
        // reply claims.
        const QJsonObject slot = school().lesson_slots.at(SchoolSlots::find_slot(school(), step.slot)).toObject();
        // Closing a cancelled slot is a conflict; every other step is allowed.
        if (step.target.endsWith("/close")) {
            QCOMPARE(outcome.error.code, QString("CONFLICT"));
        } else {
            QVERIFY2(outcome.ok, qPrintable(QString::fromLatin1(step.target) + ": " + outcome.error.message));
        }
        // Checked for the refused close as well: the slot must still be cancelled after the
        // conflict.
        QCOMPARE(slot.value("status").toString(), step.status);
    }
    // Read again after all the steps: the rating and the trimmed note are stored together, and
    // bookedByTeacher is set because the booking that lasted was made on the student's behalf.
    const QJsonObject held = school().lesson_slots.at(SchoolSlots::find_slot(school(), second)).toObject();
    QCOMPARE(SlotRecords::rating_of(held), 5);
    QCOMPARE(held.value("teacherNote").toString(), QString("парковка"));
    QVERIFY(held.value("bookedByTeacher").toBool());

    // The list names each slot once, and the student never reads the teacher's note.
    as_student();
    const ApiOutcome list = QCoro::waitFor(calls.list_slots(date, date, SELF));
    QCOMPARE(server_->requests().last().target,
             "/slots?from=" + date.toLatin1() + "&to=" + date.toLatin1() + "&teacherId=u-self");
    const QJsonArray seen = SlotRecords::slots_of(list.data);
    QCOMPARE(seen.size(), 2);
    for (const QJsonValue &slot : seen)
        QVERIFY(!slot.toObject().contains("teacherNote"));
    // Only the student's own lessons, the cancelled one among them.
    SchoolSlots::add_slot(
        school(),
        SchoolSlots::make_slot(school(), SELF, QDate::fromString(date, Qt::ISODate), "11:00", "booked", "u-other"));
    // The day now holds three slots, one of them booked by "u-other". Two must come back, and the
    // empty teacher id must leave teacherId out of the query.
    const ApiOutcome mine = QCoro::waitFor(calls.list_slots(date, date, QString(), true));
    QCOMPARE(server_->requests().last().target,
             "/slots?from=" + date.toLatin1() + "&to=" + date.toLatin1() + "&mine=1");
    QCOMPARE(SlotRecords::slots_of(mine.data).size(), 2);
}

void TestSlotsApi::list_replies_of_every_shape_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The number of slots to be read from the reply; -1 stands for a call that has to fail as a
    // whole.
    QTest::addColumn<int>("count");
    QTest::newRow("slots") << QByteArray(R"({"slots":[{"id":"a"},{"id":"b"}]})") << 2;
    QTest::newRow("bare") << QByteArray(R"([{"id":"a"}])") << 1;
    QTest::newRow("items") << QByteArray(R"({"items":[{"id":"a"}]})") << 1;
    QTest::newRow("list") << QByteArray(R"({"list":[{"id":"a"}]})") << 1;
    // The bare 7 beside the slot is skipped because it is not an object, so two elements give a
    // count of one.
    QTest::newRow("data") << QByteArray(R"({"data":[{"id":"a"},7]})") << 1;
    // An unknown key counts as an empty list, not as an error.
    QTest::newRow("none of them") << QByteArray(R"({"result":[{"id":"a"}]})") << 0;
    // Status 200 does not save a body that cannot be parsed: the outcome is a failure with the
    // client's own message.
    QTest::newRow("not json fails the call") << QByteArray("<html>ok</html>") << -1;
    // No body at all is still a success, just one without slots.
    QTest::newRow("empty body") << QByteArray() << 0;
    QTest::newRow("text") << QByteArray(R"("slots")") << 0;
    // The string "[]" is not parsed a second time, so it gives no slots.
    QTest::newRow("slots of the wrong type") << QByteArray(R"({"slots":"[]"})") << 0;
}

void TestSlotsApi::list_replies_of_every_shape()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, count);
    // The scripted reply takes the place of the school's own list, so the dates asked for below do
    // not matter.
    server_->route("GET", "/slots", FakeReply::raw(200, reply, "application/json"));
    SlotsApi calls(*api_);
    const ApiOutcome outcome = QCoro::waitFor(calls.list_slots("2030-01-01", "2030-01-02"));
    // One comparison covers both directions: rows from 0 upwards must succeed and the -1 row must
    // not.
    QCOMPARE(outcome.ok, count >= 0);
    if (count < 0)
        QCOMPARE(outcome.error.message, QStringLiteral("Некорректный ответ сервера"));
    else
        QCOMPARE(SlotRecords::slots_of(outcome.data).size(), count);
}

// The "call" column names a branch in the test body; status and code are what must reach the
// caller from the server's refusal.
void TestSlotsApi::refusals_carry_their_codes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("slot gone") << "book missing" << 404 << "NOT_FOUND";
    QTest::newRow("slot taken") << "book taken" << 409 << "CONFLICT";
    QTest::newRow("not the owner") << "close foreign" << 403 << "FORBIDDEN";
    QTest::newRow("bad note") << "note too long" << 400 << "VALIDATION_ERROR";
    // A code that belongs to this one route has to come through unchanged, not be replaced by a
    // general one for status 409.
    QTest::newRow("server's own code") << "scripted" << 409 << "SLOT_PAST";
}

void TestSlotsApi::refusals_carry_their_codes()
{
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QString, code);
    const QDate day = QDate::currentDate().addDays(5);
    // Owned by SELF but booked by someone else: the student cannot book it, while the teacher may
    // write its note, so the long note is refused for its length and not for its owner.
    SchoolSlots::add_slot(school(), SchoolSlots::make_slot(school(), SELF, day, "08:00", "booked", "u-other", "taken"));
    // Belongs to another teacher, which is what makes closing it forbidden for SELF.
    SchoolSlots::add_slot(school(),
                          SchoolSlots::make_slot(school(), "u-else", day, "09:30", "free", QString(), "foreign"));
    // No slot called "scripted" is added to the school; the route alone answers for it.
    server_->route("POST", "/slots/scripted/book", FakeReply::error(409, "SLOT_PAST", "Занятие уже прошло"));
    SlotsApi calls(*api_);
    ApiOutcome outcome;
    if (call == "book missing") {
        as_student();
        outcome = QCoro::waitFor(calls.book("nope"));
    } else if (call == "book taken") {
        as_student();
        outcome = QCoro::waitFor(calls.book("taken"));
    } else if (call == "close foreign") {
        outcome = QCoro::waitFor(calls.close("foreign"));
    } else if (call == "note too long") {
        // Past the client's own cut: sent as it stands to reach the server's check.
        outcome = QCoro::waitFor(api_->patch_json("/slots/taken", QJsonObject{{"teacherNote", QString(2001, 'x')}}));
    } else {
        outcome = QCoro::waitFor(calls.book("scripted"));
    }
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.error.code, code);
    // Whatever the code, the user must be given some text to read.
    QVERIFY(!outcome.error.message.isEmpty());
}

// Gives the student one completed, one missed and one future booked lesson, so every counter has
// to come out as exactly one and a mix-up between them would show.
void TestSlotsApi::students_and_stats_from_the_school()
{
    const QDate past = QDate::currentDate().addDays(-5);
    QJsonObject held = SchoolSlots::make_slot(school(), SELF, past, "08:00", "completed", STUDENT);
    SchoolSlots::add_slot(school(), held);
    SchoolSlots::add_slot(school(), SchoolSlots::make_slot(school(), SELF, past, "09:30", "missed", STUDENT));
    SchoolSlots::add_slot(
        school(), SchoolSlots::make_slot(school(), SELF, QDate::currentDate().addDays(4), "11:00", "booked", STUDENT));
    SlotsApi calls(*api_);
    const ApiOutcome roster = QCoro::waitFor(calls.students());
    QCOMPARE(server_->requests().last().target, QByteArray("/students?limit=100"));
    const QJsonArray students = SlotRecords::bookable_students(SlotRecords::students_of(roster.data));
    // The school also holds the teacher, so a count of one shows that only the student is offered
    // for booking.
    QCOMPARE(students.size(), 1);
    QCOMPARE(SlotRecords::student_record_name(students.at(0).toObject()), QString("Иван Петров"));

    const ApiOutcome stats = QCoro::waitFor(calls.student_stats(STUDENT));
    QVERIFY(stats.ok);
    const QJsonObject record = SlotRecords::stats_of(stats.data);
    QCOMPARE(SlotRecords::stats_count(record, "completed"), qint64(1));
    QCOMPARE(SlotRecords::stats_count(record, "missed"), qint64(1));
    QCOMPARE(SlotRecords::stats_count(record, "booked"), qint64(1));
    // All three lessons are in the history, the one four days ahead included.
    QCOMPARE(record.value("history").toArray().size(), 3);
    QVERIFY(record.value("nextLessonAt").isString());
    // An unknown but well-formed id does go to the server, unlike the ids in
    // unusable_ids_are_never_sent().
    QCOMPARE(QCoro::waitFor(calls.student_stats("nobody")).error.code, QString("NOT_FOUND"));
}

void TestSlotsApi::a_queued_change_whose_answer_was_lost_is_made_once_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("opening") << "open_slots";
    QTest::newRow("booking") << "book";
}

void TestSlotsApi::a_queued_change_whose_answer_was_lost_is_made_once()
{
    QFETCH(QString, kind);
    SlotsApi calls(*api_);
    const QString date = ahead();
    // Stays empty for an opening, which has no slot yet; a booking fills it below.
    QString slot_id;
    if (kind == "book") {
        // A booking needs an existing slot, so the teacher opens one first and only then does the
        // student take over.
        const ApiOutcome opened = QCoro::waitFor(calls.open_slots(date, {"08:00"}, "instructor"));
        slot_id = SlotRecords::slots_of(opened.data).at(0).toObject().value("id").toString();
        as_student();
    }
    // The operation's id doubles as the idempotency key: the loop further down expects this exact
    // text in the header of each try.
    const QJsonObject op{{"id", "op-1767200000000000-0001"},
                         {"kind", kind},
                         {"date", date},
                         {"times", QJsonArray{"08:00"}},
                         {"slotId", slot_id}};
    // Turns the queued operation into a call. The result is optional, so it is checked before
    // being dereferenced.
    const std::optional<ApiCall> call = SlotReplayRules::op_call(op, slot_id, "instructor");
    QVERIFY(call);
    // Taken after the booking's own slot was opened, so a booking must leave the number unchanged
    // and an opening must raise it by exactly one, even though it is sent repeatedly.
    const qsizetype before = school().lesson_slots.size();

    // The client gets no answer to this request and has to report a failure, although the school
    // may already have made the change.
    server_->cut_next_reply(call->method.toLatin1(), QUrl(call->path).path());
    QVERIFY(!QCoro::waitFor(calls.send(*call)).ok);
    // Built again from the same operation, as a queue would do it, which shows that the key
    // depends on the operation and not on the attempt.
    const ApiOutcome again = QCoro::waitFor(calls.send(*SlotReplayRules::op_call(op, slot_id, "instructor")));
    QVERIFY2(again.ok, qPrintable(again.error.message));

    QCOMPARE(school().lesson_slots.size(), kind == "book" ? before : before + 1);
    const QList<RecordedRequest> tries = server_->requests_to(QUrl(call->path).path());
    // A lower bound and not an exact number, so further tries by the client do not break the test.
    QVERIFY(tries.size() >= 2);
    for (const RecordedRequest &sent : tries)
        QCOMPARE(sent.header(ApiRequests::IDEMPOTENCY_HEADER), QByteArray("op-1767200000000000-0001"));
    // One try did the work and the others got the stored answer: two tries mean one replay, three
    // mean two.
    QCOMPARE(server_->replayed_answers(), int(tries.size()) - 1);
}

// Uses a server of its own, filled by DemoSchool, and reads its model directly without sending a
// request.
void TestSlotsApi::demo_school_has_a_schedule_in_every_status()
{
    FakeSchoolServer server;
    DemoSchool demo(server);
    QSet<QString> statuses;
    QSet<QString> teachers;
    // Starts above every real date, while "last" starts empty and so below them. ISO dates sort as
    // text in calendar order, which lets qMin and qMax work on the strings.
    QString first = "9999-12-31";
    QString last;
    // Becomes true once any slot has a time outside SlotRecords::TIMES; the demo data has to
    // include one such time.
    bool off_grid = false;
    // std::as_const keeps the loop on const iterators, so reading the model's array does not
    // detach it.
    for (const QJsonValue &value : std::as_const(demo.model().lesson_slots)) {
        const QJsonObject slot = value.toObject();
        statuses.insert(slot.value("status").toString());
        teachers.insert(slot.value("teacherId").toString());
        first = qMin(first, slot.value("date").toString());
        last = qMax(last, slot.value("date").toString());
        off_grid = off_grid || !SlotRecords::TIMES.contains(slot.value("time").toString());
        QVERIFY(!slot.value("id").toString().isEmpty());
    }
    for (const char *status : {"free", "booked", "cancel_requested", "completed", "missed", "cancelled"})
        QVERIFY2(statuses.contains(status), status);
    QVERIFY(statuses.size() > 6); // and one the app does not know
    QVERIFY(off_grid);
    QCOMPARE(teachers, (QSet<QString>{"u-teacher", "u-theory"}));
    // 59 days between first and last means that the schedule spans at least 60 calendar days.
    QVERIFY(QDate::fromString(first, Qt::ISODate).daysTo(QDate::fromString(last, Qt::ISODate)) >= 59);
}

// Runs under a QCoreApplication without any GUI, which gives QCoro::waitFor an event loop to wait
// in. The moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSlotsApi)
#include "tst_slots_api.moc"
