/*
 * Checks the content section's client code at two levels. The pure helpers, ContentRecords and
 * ContentReplies, get tables of input and expected text or class; ContentApi runs against the fake
 * school server, and the tests compare the recorded request and the school model with what was
 * meant. The last group adds a ContentCache on a temporary folder and replays queued changes
 * through it, to show that a change sent twice under one id takes effect once. Coroutines are run
 * to their end with QCoro::waitFor, so each test reads as a plain sequence.
 */
#include "api_fixture.h"
#include "fake_school.h"
#include "fake_school_server.h"
#include "services/api_client.h"
#include "services/api_request.h"
#include "tabs/content_api.h"
#include "tabs/content_cache.h"
#include "temp_data_folder.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTest>

namespace {
// Malformed text, or text that is not an object, gives an empty object without any error, so a
// slip in a literal shows up as missing fields.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

// The members api_, school_, server_ and clock_ come from ApiFixture. QObject has to stay the
// first base, as moc requires.
class TestContentApi : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void date_times_data();
    void date_times();
    void spans_data();
    void spans();
    void typed_date_time_is_sent_without_zone();
    void status_chips_data();
    void status_chips();
    void titles_fall_back();
    void list_replies_data();
    void list_replies();
    void replies_without_their_list_replace_nothing_data();
    void replies_without_their_list_replace_nothing();
    void failure_classes_data();
    void failure_classes();
    void failure_wording_data();
    void failure_wording();
    void failure_wording_of_replies_data();
    void failure_wording_of_replies();

    void lists_are_asked_per_section();
    void writes_carry_the_form_fields();
    void ids_reach_the_server_as_one_segment();
    void unusable_ids_are_never_sent_data();
    void unusable_ids_are_never_sent();
    void queued_changes_replay_as_queued_data();
    void queued_changes_replay_as_queued();
    void students_may_read_but_not_write();
    void a_change_whose_answer_was_lost_is_made_once_data();
    void a_change_whose_answer_was_lost_is_made_once();
    void a_change_answered_but_still_queued_is_made_once_data();
    void a_change_answered_but_still_queued_is_made_once();
    void a_delete_tried_before_and_now_not_found_is_done_data();
    void a_delete_tried_before_and_now_not_found_is_done();

private:
    // Each call makes a temporary, which lives until the full expression ends. Awaiting within
    // that same expression keeps it alive for the coroutine; a task stored for later would outlive
    // the object it was called on.
    ContentApi content() { return ContentApi(*api_); }
};

void TestContentApi::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    // The signed-in user is a teacher because the write tests need that role;
    // students_may_read_but_not_write adds the same id again as a student.
    school_->model().add_user(QJsonObject{{"id", SELF}, {"role", "teacher"}, {"fullName", "Я"}});
}

void TestContentApi::cleanup()
{
    stop_api();
}

// A real date with a time is shown as day.month.year hours:minutes; whatever cannot be read that
// way comes back trimmed but otherwise unchanged, so the user still sees what the server holds.
void TestContentApi::date_times_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zulu") << "2026-03-05T10:00:00Z" << "05.03.2026 10:00";
    // The offset is cut off, not applied: turning 10:00+03:00 into UTC would show 07:00.
    QTest::newRow("plus offset kept as digits") << "2026-03-05T10:00:00+03:00" << "05.03.2026 10:00";
    QTest::newRow("fraction and minus offset") << "2026-03-05T10:00:00.000-05:00" << "05.03.2026 10:00";
    QTest::newRow("space, no seconds") << "2026-03-05 10:00" << "05.03.2026 10:00";
    // Seconds are dropped without rounding, so 23:59:59 stays on the same day and minute.
    QTest::newRow("blanks around") << "  2026-12-31T23:59:59  " << "31.12.2026 23:59";
    // Without a time the text is not reformatted, not even the order of day and year.
    QTest::newRow("date only") << "2026-03-05" << "2026-03-05";
    QTest::newRow("leading Z is not cut") << "Z2026-03-05T10:00" << "Z2026-03-05T10:00";
    // The shape is right but February has no 30th day, so the text is returned as it came rather
    // than moved to a neighbouring date.
    QTest::newRow("no such day") << "2026-02-30T10:00:00" << "2026-02-30T10:00:00";
    QTest::newRow("no such hour") << "2026-03-05T25:00:00" << "2026-03-05T25:00:00";
    QTest::newRow("other words") << " завтра " << "завтра";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestContentApi::date_times()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ContentRecords::format_iso(text), shown);
}

// The start decides: without an end it stands alone, while a blank start gives an empty text even
// when the end is known.
void TestContentApi::spans_data()
{
    // clang-format off
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("ends");
    QTest::addColumn<QString>("shown");
    QTest::newRow("both") << "2026-03-05T10:00:00" << "2026-03-05T11:30:00" << "05.03.2026 10:00 — 05.03.2026 11:30";
    QTest::newRow("start alone") << "2026-03-05T10:00:00" << "" << "05.03.2026 10:00";
    QTest::newRow("no start") << " " << "2026-03-05T11:30:00" << "";
    // clang-format on
}

void TestContentApi::spans()
{
    QFETCH(QString, starts);
    QFETCH(QString, ends);
    QFETCH(QString, shown);
    QCOMPARE(ContentRecords::format_when(starts, ends), shown);
}

// The seconds of the typed time are replaced by zeros, 09:07:41 becoming 09:07:00, and neither Z
// nor an offset is added. That matches format_iso, which shows the digits without converting them.
void TestContentApi::typed_date_time_is_sent_without_zone()
{
    QCOMPARE(ContentRecords::iso_text(QDate(2026, 3, 5), QTime(9, 7, 41)), QStringLiteral("2026-03-05T09:07:00"));
}

void TestContentApi::status_chips_data()
{
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tone");
    using T = ContentRecords::ChipTone;
    QTest::newRow("planned") << QJsonValue("planned") << true << "Запланировано" << int(T::Muted);
    QTest::newRow("active") << QJsonValue("active") << true << "Идёт" << int(T::Accent);
    QTest::newRow("done") << QJsonValue("done") << true << "Проведено" << int(T::Success);
    QTest::newRow("cancelled") << QJsonValue("cancelled") << true << "Отменено" << int(T::Danger);
    // A status the client has no wording for is still shown, in the server's own word and the
    // muted tone.
    QTest::newRow("other value as it is") << QJsonValue("moved") << true << "moved" << int(T::Muted);
    // A blank status counts as a missing one and hides the chip.
    QTest::newRow("empty") << QJsonValue("  ") << false << "" << int(T::Muted);
    QTest::newRow("missing") << QJsonValue() << false << "" << int(T::Muted);
}

void TestContentApi::status_chips()
{
    QFETCH(QJsonValue, status);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(int, tone);
    const ContentRecords::StatusChip chip = ContentRecords::status_chip(status);
    QCOMPARE(chip.shown, shown);
    QCOMPARE(chip.text, text);
    QCOMPARE(int(chip.tone), tone);
}

// A title made of blanks is treated like an absent one, and materials and lessons each have their
// own substitute.
void TestContentApi::titles_fall_back()
{
    QCOMPARE(ContentRecords::material_title(parse(R"({"title":"  "})")), QStringLiteral("Материал"));
    QCOMPARE(ContentRecords::lesson_title(parse(R"({})")), QStringLiteral("Занятие"));
    QCOMPARE(ContentRecords::lesson_title(parse(R"({"title":"Город"})")), QStringLiteral("Город"));
}

// extract_items gives an empty list for every shape but an object with an array under the key, so
// its callers cannot tell a bad reply from an empty one; read_items, tested next, can.
void TestContentApi::list_replies_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("count");
    QTest::newRow("list") << QByteArray(R"({"materials":[{"id":"1"},{"id":"2"}]})") << 2;
    QTest::newRow("no such key") << QByteArray(R"({"items":[{"id":"1"}]})") << 0;
    QTest::newRow("not a list") << QByteArray(R"({"materials":{"id":"1"}})") << 0;
    QTest::newRow("bare list") << QByteArray(R"([{"id":"1"}])") << 0;
    QTest::newRow("null") << QByteArray("null") << 0;
}

void TestContentApi::list_replies()
{
    QFETCH(QByteArray, data);
    QFETCH(int, count);
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // A QJsonDocument holds an object or an array at its top, so the text "null" ends up in the
    // last branch as a null value.
    const QJsonValue value = doc.isObject() ? QJsonValue(doc.object())
        : doc.isArray()                     ? QJsonValue(doc.array())
                                            : QJsonValue();
    QCOMPARE(ContentReplies::extract_items(value, QStringLiteral("materials")).size(), count);
}

// A reply that lacks its list must stay distinct from one whose list is empty: the first gives no
// value, so saved records are kept, and the second gives zero records, which may replace them. The
// same eleven rows run for each of the three keys.
void TestContentApi::replies_without_their_list_replace_nothing_data()
{
    // Every list the sections keep or show: materials, lessons and the home section's slots.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: no list, nothing may be replaced
    for (const char *key : {"materials", "items", "slots"}) {
        const QByteArray k(key);
        const QString name_of_list = QString::fromLatin1(key);
        // The return type is spelled out because plain deduction would try to copy the QTestData,
        // which cannot be copied; the reference also lets the row's values be streamed in. The key
        // goes into the name to keep the rows of the three keys apart.
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", key, name); };
        // The 3 at the end is not a record and is left out, so three elements count as two.
        row("two records") << name_of_list << 200 << QByteArray(R"({")" + k + R"(":[{"id":"1"},{"id":"2"},3]})") << 2;
        row("empty list") << name_of_list << 200 << QByteArray(R"({")" + k + R"(":[]})") << 0;
        // A successful reply with no body at all passes for an empty list, unlike the body null in
        // the next row.
        row("blank body") << name_of_list << 200 << QByteArray() << 0;
        row("body null") << name_of_list << 200 << QByteArray("null") << -1;
        row("bare list") << name_of_list << 200 << QByteArray(R"([{"id":"1"}])") << -1;
        // A list with elements but no record among them is refused as a whole. Compare [], which
        // is a valid empty list, and the first row, where the stray number is merely skipped.
        row("numbers") << name_of_list << 200 << QByteArray(R"({")" + k + R"(":[1,2,3]})") << -1;
        row("record without the list") << name_of_list << 200 << QByteArray(R"({"other":[]})") << -1;
        row("list is null") << name_of_list << 200 << QByteArray(R"({")" + k + R"(":null})") << -1;
        row("cut off") << name_of_list << 200 << QByteArray(R"({")" + k + R"(":[{"id":"1"},{"i)") << -1;
        row("sign-in page") << name_of_list << 200 << QByteArray("<html>Wi-Fi</html>") << -1;
        row("failure") << name_of_list << 503 << QByteArray() << -1;
    }
}

void TestContentApi::replies_without_their_list_replace_nothing()
{
    QFETCH(QString, key);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    const ApiOutcome reply = outcome_from_reply(status, body);
    const std::optional<QJsonArray> list = ContentReplies::read_items(reply, key);
    QCOMPARE(list ? int(list->size()) : -1, count);
    // Applies when the reply itself counted as a success and just the list was missing;
    // record_missing turns it into a failure that can be shown. The 503 row keeps its own error
    // and is not checked here.
    if (!list && reply.ok)
        QCOMPARE(ContentReplies::error_text(record_missing(reply).error), QStringLiteral("Некорректный ответ сервера"));
}

// Two separate questions are asked of an outcome: is_drop, whether a queued change should be given
// up, and is_retryable, whether a later try may succeed. They are not opposites: a success and a
// 401 answer no to both, and some rows answer yes to both, so a caller has to mind which one it
// asks first.
void TestContentApi::failure_classes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("retryable");
    QTest::newRow("success") << 200 << "" << false << false;
    QTest::newRow("created") << 201 << "" << false << false;
    QTest::newRow("no connection") << 0 << "NETWORK_ERROR" << false << true;
    QTest::newRow("timeout") << 0 << "TIMEOUT" << false << true;
    QTest::newRow("validation") << 400 << "VALIDATION_ERROR" << true << false;
    QTest::newRow("unprocessable") << 422 << "VALIDATION_ERROR" << true << false;
    QTest::newRow("forbidden") << 403 << "FORBIDDEN" << true << false;
    QTest::newRow("gone") << 404 << "NOT_FOUND" << true << false;
    // Dropped because of the status; the 418 row below carries the same code and is kept for
    // another try.
    QTest::newRow("method") << 405 << "HTTP_ERROR" << true << false;
    QTest::newRow("conflict") << 409 << "CONFLICT" << true << false;
    QTest::newRow("rate limited after retries") << 429 << "RATE_LIMITED" << false << true;
    // Signing in again can cure a 401, so the change is not given up, but repeating it as it
    // stands would not help either.
    QTest::newRow("signed out") << 401 << "UNAUTHORIZED" << false << false;
    QTest::newRow("expired") << 401 << "TOKEN_EXPIRED" << false << false;
    QTest::newRow("server down") << 503 << "SERVER_ERROR" << false << true;
    // The code alone is enough to drop a change, while the retry question goes by the status, so
    // here both are true. The 410 row works the same way.
    QTest::newRow("503 saying validation") << 503 << "VALIDATION_ERROR" << true << true;
    QTest::newRow("teapot") << 418 << "HTTP_ERROR" << false << true;
    QTest::newRow("gone code on another status") << 410 << "NOT_FOUND" << true << true;
}

void TestContentApi::failure_classes()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(bool, drop);
    QFETCH(bool, retryable);
    ApiOutcome outcome = ApiOutcome::failure(status, code, QStringLiteral("x"));
    // The flag is set from the status again because the success rows are built with failure() too.
    outcome.ok = status >= 200 && status < 300;
    QCOMPARE(ContentReplies::is_drop(outcome), drop);
    QCOMPARE(ContentReplies::is_retryable(outcome), retryable);
}

// Known codes such as NETWORK_ERROR, FORBIDDEN and NOT_FOUND have fixed wording that wins over the
// server's message. For the others the message is shown, and a blank or missing one gives way to
// the general sentence.
void TestContentApi::failure_wording_data()
{
    QTest::addColumn<QJsonValue>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("not a record") << QJsonValue("boom") << "Не удалось выполнить действие";
    QTest::newRow("network") << QJsonValue(parse(R"({"code":"NETWORK_ERROR","message":"Сеть недоступна"})"))
                             << "Сервер недоступен, проверьте соединение";
    QTest::newRow("timeout") << QJsonValue(parse(R"({"code":"TIMEOUT"})")) << "Сервер недоступен, проверьте соединение";
    QTest::newRow("unauthorized") << QJsonValue(parse(R"({"code":"UNAUTHORIZED"})"))
                                  << "Сессия истекла — войдите снова";
    QTest::newRow("expired") << QJsonValue(parse(R"({"code":"TOKEN_EXPIRED"})")) << "Сессия истекла — войдите снова";
    QTest::newRow("forbidden whatever the message")
        << QJsonValue(parse(R"({"code":"FORBIDDEN","message":"Только для преподавателей"})"))
        << "Нет прав на это действие";
    QTest::newRow("not found") << QJsonValue(parse(R"({"code":"NOT_FOUND","message":"x"})"))
                               << "Запись не найдена на сервере";
    // The server knows which field is wrong, so its message is passed on.
    QTest::newRow("validation keeps the server's words")
        << QJsonValue(parse(R"({"code":"VALIDATION_ERROR","message":"Укажите название"})")) << "Укажите название";
    QTest::newRow("other code without words")
        << QJsonValue(parse(R"({"code":"CONFLICT","message":" "})")) << "Не удалось выполнить действие";
    QTest::newRow("empty record") << QJsonValue(QJsonObject()) << "Не удалось выполнить действие";
}

void TestContentApi::failure_wording()
{
    QFETCH(QJsonValue, error);
    QFETCH(QString, text);
    QCOMPARE(ContentReplies::error_text(error), text);
}

// Here the error record is made by outcome_from_reply, often from a status alone, so the rows
// cover both steps together: what is filled in when the body says nothing, and how that is then
// worded.
void TestContentApi::failure_wording_of_replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("409 without a body") << 409 << QByteArray() << "Не удалось выполнить действие";
    // With no body the status still picks a hint about the input, where the 409 above gets the
    // general sentence.
    QTest::newRow("400 without a body") << 400 << QByteArray() << "Проверьте введённые данные";
    QTest::newRow("418 without a body") << 418 << QByteArray() << "Не удалось выполнить действие";
    QTest::newRow("500 page") << 500 << QByteArray("<html>") << "Сервер недоступен";
    QTest::newRow("code without words") << 409 << QByteArray(R"({"error":{"code":"CONFLICT"}})")
                                        << "Не удалось выполнить действие";
    // The code X is unknown to the client, so the message decides.
    QTest::newRow("the server's words") << 422 << QByteArray(R"({"error":{"code":"X","message":"Укажите дату"}})")
                                        << "Укажите дату";
    // A 200 does not make a success by itself: a body that is not JSON still yields an error to
    // show.
    QTest::newRow("sign-in page") << 200 << QByteArray("<html>") << "Некорректный ответ сервера";
    QTest::newRow("404 without a body") << 404 << QByteArray() << "Запись не найдена на сервере";
}

void TestContentApi::failure_wording_of_replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(ContentReplies::error_text(outcome_from_reply(status, body).error), text);
}

void TestContentApi::lists_are_asked_per_section()
{
    SchoolModel &model = school_->model();
    // One material for each of two tabs, so a reply that ignored the tab would return two records
    // instead of one.
    model.materials = QJsonArray{parse(R"({"id":"m1","tab":"instructor","title":"А"})"),
                                 parse(R"({"id":"m2","tab":"theory","title":"Б"})")};
    model.schedule_items = QJsonArray{parse(R"({"id":"l1","tab":"theory","title":"В"})")};

    // The blanks around the tab must not reach the query, as the recorded target below shows.
    const ApiOutcome materials = QCoro::waitFor(content().list_materials(QStringLiteral(" instructor ")));
    QVERIFY(materials.ok);
    const QJsonArray items = ContentReplies::extract_items(materials.data, QStringLiteral("materials"));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).toObject().value("id").toString(), QStringLiteral("m1"));
    QCOMPARE(server_->requests().last().target, QByteArray("/materials?tab=instructor"));

    const ApiOutcome lessons = QCoro::waitFor(content().list_schedule(QStringLiteral("theory")));
    QCOMPARE(ContentReplies::extract_items(lessons.data, QStringLiteral("items")).size(), 1);
    QCOMPARE(server_->requests().last().method, QByteArray("GET"));
    QCOMPARE(server_->requests().last().target, QByteArray("/schedule?tab=theory"));
}

void TestContentApi::writes_carry_the_form_fields()
{
    // The blanks are there to be trimmed, and the link made of blanks shows how creating and
    // editing differ.
    const QJsonObject form = parse(R"({"title":" Парковка ","summary":" кратко ","body":"текст","url":"  "})");
    const ApiOutcome created = QCoro::waitFor(content().create_material(QStringLiteral("instructor"), form));
    QVERIFY(created.ok);
    // A new material leaves the empty link out altogether and gains the tab of its section.
    QCOMPARE(server_->requests().last().json(),
             parse(R"({"title":"Парковка","summary":"кратко","body":"текст","tab":"instructor"})"));
    // The server chooses the id, so it is read back from the school model before the edit.
    const QString id = school_->model().materials.at(0).toObject().value("id").toString();

    QVERIFY(QCoro::waitFor(content().edit_material(id, form)).ok);
    const RecordedRequest edit = server_->requests().last();
    QCOMPARE(edit.method, QByteArray("PATCH"));
    QCOMPARE(edit.path(), QStringLiteral("/materials/") + id);
    // An edit made online always carries the link, so an emptied field reaches the server.
    QCOMPARE(edit.json(), parse(R"({"title":"Парковка","summary":"кратко","body":"текст","url":""})"));

    const QJsonObject lesson = parse(R"({"title":"Город","startsAt":"2026-03-05T10:00:00",)"
                                     R"("endsAt":"2026-03-05T11:30:00","place":" Офис "})");
    QVERIFY(QCoro::waitFor(content().create_lesson(QStringLiteral("theory"), lesson)).ok);
    QCOMPARE(server_->requests().last().json(),
             parse(R"({"title":"Город","startsAt":"2026-03-05T10:00:00","endsAt":"2026-03-05T11:30:00",)"
                   R"("place":"Офис","tab":"theory"})"));
    const QString lesson_id = school_->model().schedule_items.at(0).toObject().value("id").toString();
    QVERIFY(QCoro::waitFor(content().delete_lesson(lesson_id)).ok);
    QCOMPARE(server_->requests().last().method, QByteArray("DELETE"));
    // A deletion carries no fields of the record.
    QCOMPARE(server_->requests().last().json(), QJsonObject());
    QVERIFY(school_->model().schedule_items.isEmpty());

    // The server's refusal arrives as its own words.
    const ApiOutcome refused = QCoro::waitFor(content().create_material(QStringLiteral("instructor"), QJsonObject()));
    QCOMPARE(refused.status, 400);
    QCOMPARE(ContentReplies::error_text(refused.error), QStringLiteral("Укажите название"));
}

// An id is data, not a path. Left unescaped, a/b?c would address /materials/a/b with the query c;
// escaped, it stays one segment which the server decodes back to the id it holds.
void TestContentApi::ids_reach_the_server_as_one_segment()
{
    school_->model().materials = QJsonArray{parse(R"({"id":"a/b?c","tab":"theory","title":"А"})"),
                                            parse(R"({"id":"local:1-0001","tab":"theory","title":"Б"})")};
    QCOMPARE(ContentApi::material_item_path(QStringLiteral("a/b?c")), QStringLiteral("/materials/a%2Fb%3Fc"));
    QVERIFY(QCoro::waitFor(content().delete_material(QStringLiteral("a/b?c"))).ok);
    QCOMPARE(server_->requests().last().target, QByteArray("/materials/a%2Fb%3Fc"));
    QVERIFY(QCoro::waitFor(content().edit_material(QStringLiteral("local:1-0001"), parse(R"({"title":"В"})"))).ok);
    QCOMPARE(server_->requests().last().target, QByteArray("/materials/local%3A1-0001"));
    // One of the two records is left, so the deletion found its target by the decoded id.
    QCOMPARE(school_->model().materials.size(), 1);
}

// Escaping cannot help with these. An empty id names no record, and dots are ordinary characters
// that a URL parser resolves as path steps, so /materials/.. would point above the materials.
void TestContentApi::unusable_ids_are_never_sent_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
}

void TestContentApi::unusable_ids_are_never_sent()
{
    QFETCH(QString, id);
    // Cleared so that the emptiness check below speaks for these five calls alone.
    server_->clear_requests();
    // The elements of a braced list are evaluated from left to right, so the calls run one after
    // another. The last goes through send_change, to show that a queued change meets the same
    // refusal as a direct edit or deletion.
    const QList<ApiOutcome> outcomes{
        QCoro::waitFor(content().edit_material(id, QJsonObject())),
        QCoro::waitFor(content().delete_material(id)),
        QCoro::waitFor(content().edit_lesson(id, QJsonObject())),
        QCoro::waitFor(content().delete_lesson(id)),
        QCoro::waitFor(content().send_change(QJsonObject{{"kind", "edit_schedule"}, {"targetId", id}}, "theory")),
    };
    QVERIFY(server_->requests().isEmpty());
    for (const ApiOutcome &outcome : outcomes) {
        QVERIFY(!outcome.ok);
        // The refusal is made locally but uses the code of a missing record, so the queue treats
        // it like a 404 from the server.
        QCOMPARE(outcome.error.code, QStringLiteral("NOT_FOUND"));
        // Neither queued by a form nor kept by a replay.
        QVERIFY(ContentReplies::is_drop(outcome));
        QVERIFY(!ContentReplies::is_retryable(outcome));
    }
}

// The section passed to send_change is instructor in all rows. It serves as a fallback: the first
// row's own tab, theory, wins over it, and the second row, which has no tab, takes it.
void TestContentApi::queued_changes_replay_as_queued_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("create with the change's tab")
        << QByteArray(R"({"kind":"create_material","tab":"theory","payload":{"title":"А"}})") << QByteArray("POST")
        << QByteArray("/materials") << QByteArray(R"({"title":"А","tab":"theory"})");
    QTest::newRow("create with the section's tab")
        << QByteArray(R"({"kind":"create_schedule","payload":{"title":"Б","startsAt":"2026-03-05T10:00:00",)"
                      R"("endsAt":"2026-03-05T11:00:00"}})")
        << QByteArray("POST") << QByteArray("/schedule")
        << QByteArray(
               R"({"title":"Б","startsAt":"2026-03-05T10:00:00","endsAt":"2026-03-05T11:00:00","tab":"instructor"})");
    // The id is trimmed before it goes into the path, but the payload is sent just as it was
    // queued. An edit made through edit_material would add an empty url here and so wipe a link
    // the user never touched.
    QTest::newRow("edit as queued, no empty link added")
        << QByteArray(R"({"kind":"edit_material","tab":"instructor","targetId":" m1 ","payload":{"title":"В"}})")
        << QByteArray("PATCH") << QByteArray("/materials/m1") << QByteArray(R"({"title":"В"})");
    // The payload queued with a deletion is ignored.
    QTest::newRow("delete with an empty body")
        << QByteArray(R"({"kind":"delete_schedule","tab":"instructor","targetId":"l1","payload":{"title":"x"}})")
        << QByteArray("DELETE") << QByteArray("/schedule/l1") << QByteArray("{}");
}

void TestContentApi::queued_changes_replay_as_queued()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    // Gives the edit and the deletion a record to act on; without it the server would have nothing
    // to change.
    school_->model().materials = QJsonArray{parse(R"({"id":"m1","tab":"instructor","title":"А"})")};
    school_->model().schedule_items = QJsonArray{parse(R"({"id":"l1","tab":"instructor","title":"Б"})")};
    const ApiOutcome outcome =
        QCoro::waitFor(content().send_change(QJsonDocument::fromJson(change).object(), QStringLiteral("instructor")));
    QVERIFY2(outcome.ok, qPrintable(outcome.error.message));
    const RecordedRequest sent = server_->requests().last();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.target, target);
    QCOMPARE(sent.json(), QJsonDocument::fromJson(body).object());
}

// The expected titles expose a second run: a creation made twice would leave "Новый" in the list
// two times.
void TestContentApi::a_change_whose_answer_was_lost_is_made_once_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("titles"); // the materials on the server afterwards
    QTest::newRow("creation") << QByteArray(R"({"kind":"create_material","tab":"theory","payload":{"title":"Новый"}})")
                              << QByteArray("POST") << "/materials" << QStringList{"А", "Новый"};
    QTest::newRow("edit") << QByteArray(R"({"kind":"edit_material","targetId":"m1","payload":{"title":"Б"}})")
                          << QByteArray("PATCH") << "/materials/m1" << QStringList{"Б"};
    QTest::newRow("delete") << QByteArray(R"({"kind":"delete_material","targetId":"m1"})") << QByteArray("DELETE")
                            << "/materials/m1" << QStringList{};
}

// The id given by enqueue is what ties the tries together: it goes out as the idempotency header
// each time, and the server answers a known id with the reply it kept instead of acting again.
void TestContentApi::a_change_whose_answer_was_lost_is_made_once()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QStringList, titles);
    school_->model().materials = QJsonArray{parse(R"({"id":"m1","tab":"theory","title":"А"})")};
    // Declared before the files that live in it, so it is destroyed after them.
    TempDataFolder data;
    ContentSnapshotFile lists(data.folder());
    ContentQueueFile queue(data.folder(), *clock_);
    ContentCache cache(lists, queue, *clock_);
    const ContentWritten<QString> queued = cache.enqueue(QJsonDocument::fromJson(change).object());
    QVERIFY(queued.saved.ok());
    // A copy from before the first try, so it does not carry the sent mark yet.
    const QJsonObject op = cache.pending().first().toObject();

    // The server acts on the first try, and the connection breaks before its answer is read.
    server_->cut_next_reply(method, path);
    const ApiOutcome lost = QCoro::waitFor(content().replay_change(cache, op, QStringLiteral("theory")));
    QVERIFY(!lost.ok);
    // The mark is in the queue although the try failed. From then on the client knows that the
    // server may already have acted.
    QCOMPARE(cache.pending().first().toObject().value(ContentApi::SENT_MARK), QJsonValue(true));
    // The next run sends the change again as the queue holds it, and gets the first answer.
    const ApiOutcome again =
        QCoro::waitFor(content().replay_change(cache, cache.pending().first().toObject(), QStringLiteral("theory")));
    QVERIFY2(again.ok, qPrintable(again.error.message));

    QStringList on_server;
    // as_const keeps the loop from detaching the shared array, which a range-for over a non-const
    // Qt container may do.
    for (const QJsonValue &material : std::as_const(school_->model().materials))
        on_server << material.toObject().value("title").toString();
    QCOMPARE(on_server, titles);
    const QList<RecordedRequest> tries = server_->requests_to(path);
    // No exact number is asked for, as one call may send its request more than once. The last
    // check follows from the same count: with n tries, the first one acted and the other n - 1 got
    // the kept answer.
    QVERIFY(tries.size() >= 2);
    for (const RecordedRequest &sent : tries)
        QCOMPARE(sent.header(ApiRequests::IDEMPOTENCY_HEADER), queued.value.toUtf8());
    QCOMPARE(server_->replayed_answers(), int(tries.size()) - 1);
}

void TestContentApi::a_change_answered_but_still_queued_is_made_once_data()
{
    a_change_whose_answer_was_lost_is_made_once_data();
}

// The sibling of the lost-answer test: here the first answer does arrive, and what is lost is the
// removal from the queue.
void TestContentApi::a_change_answered_but_still_queued_is_made_once()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QStringList, titles);
    school_->model().materials = QJsonArray{parse(R"({"id":"m1","tab":"theory","title":"А"})")};
    TempDataFolder data;
    // Kept outside the block because the second half compares the header with the id from the
    // first.
    QString queued;
    {
        // The end of this block stands for the app stopping: the cache and both files are
        // destroyed, and only what is on disk in the folder carries over.
        ContentSnapshotFile lists(data.folder());
        ContentQueueFile queue(data.folder(), *clock_);
        ContentCache cache(lists, queue, *clock_);
        const ContentWritten<QString> written = cache.enqueue(QJsonDocument::fromJson(change).object());
        QVERIFY(written.saved.ok());
        queued = written.value;
        // The server's answer arrives; the app stops before the change leaves the queue.
        const ApiOutcome first = QCoro::waitFor(
            content().replay_change(cache, cache.pending().first().toObject(), QStringLiteral("theory")));
        QVERIFY2(first.ok, qPrintable(first.error.message));
    }
    // The next start finds the change still queued and sends it again with its id.
    ContentSnapshotFile lists(data.folder());
    ContentQueueFile queue(data.folder(), *clock_);
    ContentCache cache(lists, queue, *clock_);
    // replay_change does not take a change off the queue, even after a success; that is a separate
    // step, which this test leaves out.
    QCOMPARE(cache.pending_count(), 1);
    const ApiOutcome again =
        QCoro::waitFor(content().replay_change(cache, cache.pending().first().toObject(), QStringLiteral("theory")));
    QVERIFY2(again.ok, qPrintable(again.error.message));

    QStringList on_server;
    for (const QJsonValue &material : std::as_const(school_->model().materials))
        on_server << material.toObject().value("title").toString();
    QCOMPARE(on_server, titles);
    const QList<RecordedRequest> tries = server_->requests_to(path);
    // No connection is cut here, so the number is exact: one try before the restart and one after
    // it.
    QCOMPARE(tries.size(), 2);
    for (const RecordedRequest &sent : tries)
        QCOMPARE(sent.header(ApiRequests::IDEMPOTENCY_HEADER), queued.toUtf8());
    QCOMPARE(server_->replayed_answers(), 1);
}

void TestContentApi::a_delete_tried_before_and_now_not_found_is_done_data()
{
    QTest::addColumn<bool>("tried_before");
    QTest::addColumn<bool>("done");
    QTest::newRow("first try: the record was never there") << false << false;
    QTest::newRow("after a try whose answer was lost") << true << true;
}

// The meaning of a 404 depends on the history of the change. With the sent mark, the earlier try
// most likely removed the record and the goal is reached; without it, the user tried to delete
// something unknown and has to be told.
void TestContentApi::a_delete_tried_before_and_now_not_found_is_done()
{
    QFETCH(bool, tried_before);
    QFETCH(bool, done);
    // A server that keeps no answers: the earlier try deleted it, this one finds nothing.
    server_->route("DELETE", "/materials/m9", FakeReply::raw(404, ""));
    TempDataFolder data;
    ContentSnapshotFile lists(data.folder());
    ContentQueueFile queue(data.folder(), *clock_);
    ContentCache cache(lists, queue, *clock_);
    QJsonObject change{{"kind", "delete_material"}, {"targetId", "m9"}};
    // Sets by hand what an earlier replay would have left in the queue.
    if (tried_before)
        change.insert(ContentApi::SENT_MARK, true);
    cache.enqueue(change);
    // The 404 is judged by the mark the change carried when it was handed over. A replay leaves a
    // mark of its own too, and going by that one would turn the first row into a success.
    const ApiOutcome outcome =
        QCoro::waitFor(content().replay_change(cache, cache.pending().first().toObject(), QStringLiteral("theory")));
    QCOMPARE(outcome.ok, done);
    if (!done)
        QCOMPARE(ContentReplies::error_text(outcome.error), QStringLiteral("Запись не найдена на сервере"));
}

void TestContentApi::students_may_read_but_not_write()
{
    school_->model().add_user(QJsonObject{{"id", SELF}, {"role", "student"}});
    QVERIFY(QCoro::waitFor(content().list_materials(QStringLiteral("theory"))).ok);
    // The form is empty as well, yet the answer is 403 and not 400, so the server looks at the
    // role before the fields.
    const ApiOutcome refused = QCoro::waitFor(content().create_lesson(QStringLiteral("theory"), QJsonObject()));
    QCOMPARE(refused.status, 403);
    QCOMPARE(ContentReplies::error_text(refused.error), QStringLiteral("Нет прав на это действие"));

    server_->clear_requests();
    // A kind the client does not know is refused without a request. It also counts as a drop, so
    // such an entry is given up instead of being tried again at each replay.
    const ApiOutcome unknown = QCoro::waitFor(content().send_change(parse(R"({"kind":"rename_material"})"), "theory"));
    QVERIFY(server_->requests().isEmpty());
    QCOMPARE(unknown.status, 400);
    QCOMPARE(unknown.error.message, QStringLiteral("Неизвестное изменение"));
    QVERIFY(ContentReplies::is_drop(unknown));
}

// No window is needed, so a core application is enough; its event loop is what lets QCoro::waitFor
// make progress.
QTEST_GUILESS_MAIN(TestContentApi)
#include "tst_content_api.moc"
