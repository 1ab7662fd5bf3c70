/*
 * Checks how slots, students, statistics and queued changes are read from loosely shaped JSON, and
 * how local changes are laid over a server's list. Most rows are written as JSON text, which
 * json() and record() parse, so wrong types and missing keys are as easy to express as good data.
 * The reading tests expect a neutral result for bad input, such as zero, an empty list or a
 * default name. The later tests treat the queue as an ordered array of operations that are
 * normalized, searched, trimmed and finally merged. Rows do not depend on one another.
 */
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Wraps the text in brackets before parsing and takes the first element, so bare values work as
// well as records and lists: "42" is parsed as "[42]" and gives the number 42. Text that does not
// parse yields Undefined, because the resulting array is empty.
QJsonValue json(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    return document.array().at(0);
}

// A value that is not an object becomes an empty object here, so a mistyped row behaves like "{}".
QJsonObject record(const char *text)
{
    return json(text).toObject();
}

// Gives one entry per element, in order and with duplicates kept, so comparing ids also checks the
// order and reveals elements that should have been dropped.
QStringList ids_of(const QJsonArray &list)
{
    QStringList ids;
    for (const QJsonValue &value : list)
        ids.append(SlotRecords::field(value.toObject(), "id"));
    return ids;
}

} // namespace

class TestSlotRecords : public QObject {
    Q_OBJECT
private slots:
    void status_reading_data();
    void status_reading();
    void rating_reading_data();
    void rating_reading();
    void names_fall_back_data();
    void names_fall_back();
    void slot_list_shapes_data();
    void slot_list_shapes();
    void replies_without_a_slot_list_replace_nothing_data();
    void replies_without_a_slot_list_replace_nothing();
    void reopening_reads_the_last_entry_data();
    void reopening_reads_the_last_entry();
    void students_and_stats_data();
    void students_and_stats();
    void start_of_a_slot_data();
    void start_of_a_slot();
    void file_times_data();
    void file_times();
    void file_lists_data();
    void file_lists();
    void ops_are_normalized_data();
    void ops_are_normalized();
    void open_times_leave_openings_data();
    void open_times_leave_openings();
    void find_op_matches_given_fields_data();
    void find_op_matches_given_fields();
    void merge_lays_changes_over_data();
    void merge_lays_changes_over();
};

void TestSlotRecords::status_reading_data()
{
    QTest::addColumn<QJsonObject>("slot");
    // The status travels as int, so neither the column nor the comparison needs the enum to be
    // known to QTest.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("lesson");
    QTest::addColumn<bool>("booking");
    using S = SlotRecords::Status;
    QTest::newRow("free") << record(R"({"status":"free"})") << int(S::Free) << false << false;
    QTest::newRow("booked") << record(R"({"status":"booked"})") << int(S::Booked) << true << true;
    // A slot waiting for cancellation is still a lesson and still holds its booking until the
    // request is settled.
    QTest::newRow("cancel requested") << record(R"({"status":"cancel_requested"})") << int(S::CancelRequested) << true
                                      << true;
    // A completed slot counts as a lesson but no longer holds a booking, so the two predicates
    // cannot replace each other.
    QTest::newRow("completed") << record(R"({"status":"completed"})") << int(S::Completed) << true << false;
    // A missed slot is neither a lesson nor a booking.
    QTest::newRow("missed") << record(R"({"status":"missed"})") << int(S::Missed) << false << false;
    QTest::newRow("cancelled") << record(R"({"status":"cancelled"})") << int(S::Cancelled) << false << false;
    QTest::newRow("missing") << record("{}") << int(S::Empty) << false << false;
    QTest::newRow("null") << record(R"({"status":null})") << int(S::Empty) << false << false;
    QTest::newRow("empty text") << record(R"({"status":""})") << int(S::Empty) << false << false;
    // Empty means that no status was given, while Other means that one was given but not
    // recognized. Callers can tell the two apart.
    QTest::newRow("unknown text") << record(R"({"status":"reserved"})") << int(S::Other) << false << false;
    QTest::newRow("letter case counts") << record(R"({"status":"Booked"})") << int(S::Other) << false << false;
    // A record cannot be read as text and counts as no status, whereas the number in the next row
    // does count as an unknown one.
    QTest::newRow("a record") << record(R"({"status":{"a":1}})") << int(S::Empty) << false << false;
    QTest::newRow("a number") << record(R"({"status":5})") << int(S::Other) << false << false;
}

void TestSlotRecords::status_reading()
{
    QFETCH(QJsonObject, slot);
    QFETCH(int, status);
    QFETCH(bool, lesson);
    QFETCH(bool, booking);
    QCOMPARE(int(SlotRecords::status_of(slot)), status);
    QCOMPARE(SlotRecords::is_lesson(slot), lesson);
    QCOMPARE(SlotRecords::holds_booking(slot), booking);
}

// Whole numbers from 1 to 5 are ratings, given as a number or as text. Other input gives 0, which
// therefore means "no rating".
void TestSlotRecords::rating_reading_data()
{
    QTest::addColumn<QJsonObject>("slot");
    QTest::addColumn<int>("rating");
    QTest::newRow("number") << record(R"({"rating":4})") << 4;
    QTest::newRow("real written whole") << record(R"({"rating":5.0})") << 5;
    QTest::newRow("text") << record(R"({"rating":"4"})") << 4;
    QTest::newRow("text with blanks") << record(R"({"rating":" 3 "})") << 3;
    QTest::newRow("null") << record(R"({"rating":null})") << 0;
    QTest::newRow("missing") << record("{}") << 0;
    QTest::newRow("zero") << record(R"({"rating":0})") << 0;
    QTest::newRow("negative") << record(R"({"rating":-2})") << 0;
    QTest::newRow("above five") << record(R"({"rating":6})") << 0;
    // A fraction is refused and not rounded, so 4.5 becomes neither 4 nor 5.
    QTest::newRow("fraction") << record(R"({"rating":4.5})") << 0;
    QTest::newRow("text fraction") << record(R"({"rating":"4.5"})") << 0;
    QTest::newRow("text no number") << record(R"({"rating":"хорошо"})") << 0;
    // True must not slip through as a rating of 1.
    QTest::newRow("bool") << record(R"({"rating":true})") << 0;
    // The value is far outside int, so the range has to be checked before any narrowing.
    QTest::newRow("huge") << record(R"({"rating":1e300})") << 0;
    QTest::newRow("list") << record(R"({"rating":[4]})") << 0;
}

void TestSlotRecords::rating_reading()
{
    QFETCH(QJsonObject, slot);
    QFETCH(int, rating);
    QCOMPARE(SlotRecords::rating_of(slot), rating);
}

void TestSlotRecords::names_fall_back_data()
{
    // clang-format off
    QTest::addColumn<QJsonObject>("slot");
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QString>("student");
    QTest::newRow("given") << record(R"({"teacherName":"Сергей","studentName":"Иван"})") << "Сергей" << "Иван";
    QTest::newRow("null") << record(R"({"teacherName":null,"studentName":null})") << "Инструктор" << "Ученик";
    // Blank text is treated like a missing name, so the interface has something to show in its
    // place.
    QTest::newRow("blank") << record(R"({"teacherName":"  ","studentName":""})") << "Инструктор" << "Ученик";
    QTest::newRow("missing") << record("{}") << "Инструктор" << "Ученик";
    QTest::newRow("wrong type") << record(R"({"teacherName":{},"studentName":[]})") << "Инструктор" << "Ученик";
    // clang-format on
}

void TestSlotRecords::names_fall_back()
{
    QFETCH(QJsonObject, slot);
    QFETCH(QString, teacher);
    QFETCH(QString, student);
    QCOMPARE(SlotRecords::teacher_name(slot), teacher);
    QCOMPARE(SlotRecords::student_name(slot), student);
}

void TestSlotRecords::slot_list_shapes_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("under slots") << json(R"({"slots":[{"id":"a"},{"id":"b"}]})") << QStringList{"a", "b"};
    QTest::newRow("bare array") << json(R"([{"id":"a"},{"id":"b"}])") << QStringList{"a", "b"};
    QTest::newRow("under items") << json(R"({"items":[{"id":"a"}]})") << QStringList{"a"};
    QTest::newRow("under list") << json(R"({"list":[{"id":"a"}]})") << QStringList{"a"};
    QTest::newRow("under data") << json(R"({"data":[{"id":"a"}]})") << QStringList{"a"};
    // The order of keys in the reply does not matter: "slots" is preferred even when "data" comes
    // first.
    QTest::newRow("slots first") << json(R"({"data":[{"id":"d"}],"slots":[{"id":"s"}]})") << QStringList{"s"};
    // A key that holds something other than a list does not end the search, so "items" is still
    // tried.
    QTest::newRow("slots not a list") << json(R"({"slots":{"id":"x"},"items":[{"id":"i"}]})") << QStringList{"i"};
    // Elements that are not objects are dropped one by one, and the good record among them
    // survives.
    QTest::newRow("non-records dropped") << json(R"({"slots":[1,"a",null,{"id":"a"},[]]})") << QStringList{"a"};
    QTest::newRow("no list") << json(R"({"ok":true})") << QStringList{};
    // The search looks at the top level of the record and does not descend into nested ones.
    QTest::newRow("nested deeper") << json(R"({"result":{"slots":[{"id":"a"}]}})") << QStringList{};
    QTest::newRow("text") << json(R"("slots")") << QStringList{};
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringList{};
    QTest::newRow("number") << json("42") << QStringList{};
}

void TestSlotRecords::slot_list_shapes()
{
    QFETCH(QJsonValue, data);
    QFETCH(QStringList, ids);
    QCOMPARE(ids_of(SlotRecords::slots_of(data)), ids);
}

// Separates "the server has no slots" from "the reply says nothing about slots". The first is an
// empty list, which may replace stored data; the second is no value, which must not.
void TestSlotRecords::replies_without_a_slot_list_replace_nothing_data()
{
    // The body as it came over the wire; "-" for no list at all.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("ids");
    QTest::newRow("bare list") << 200 << QByteArray(R"([{"id":"a"},{"id":"b"}])") << "a,b";
    // One record is enough to accept the list, and the stray number is dropped.
    QTest::newRow("under slots") << 200 << QByteArray(R"({"slots":[{"id":"a"},7]})") << "a";
    QTest::newRow("empty list") << 200 << QByteArray(R"({"slots":[]})") << "";
    // A successful reply with no body counts as an empty list, unlike the body "null" in the next
    // row.
    QTest::newRow("blank body") << 200 << QByteArray() << "";
    QTest::newRow("body null") << 200 << QByteArray("null") << "-";
    // A list with elements but no record among them is refused. Dropping the numbers and returning
    // an empty list would look like a schedule without slots.
    QTest::newRow("numbers where slots are expected") << 200 << QByteArray("[1,2,3]") << "-";
    QTest::newRow("record without a list") << 200 << QByteArray(R"({"slots":null,"total":184})") << "-";
    QTest::newRow("a text") << 200 << QByteArray(R"("ok")") << "-";
    // The first record is complete, but text that ends too early is refused as a whole, so half a
    // schedule cannot pass for a full one.
    QTest::newRow("cut off") << 200 << QByteArray(R"({"slots":[{"id":"a"},{"i)") << "-";
    QTest::newRow("sign-in page") << 200 << QByteArray("<html><body>Wi-Fi</body></html>") << "-";
    // The body alone would be accepted as an empty list; the status code is what rules it out.
    QTest::newRow("server failure") << 500 << QByteArray(R"({"slots":[]})") << "-";
}

void TestSlotRecords::replies_without_a_slot_list_replace_nothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, ids);
    const std::optional<QJsonArray> list = SlotRecords::read_slot_list(outcome_from_reply(status, body));
    // An empty list joins to "", which stays distinct from "-".
    QCOMPARE(list ? ids_of(*list).join(',') : QStringLiteral("-"), ids);
}

void TestSlotRecords::reopening_reads_the_last_entry_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("free") << json(R"({"slots":[{"date":"2030-01-02","time":"08:00","status":"free"}]})") << true;
    // Both entries describe the same moment. The first is free and the second cancelled, so the
    // later one decides and the slot is not open.
    QTest::newRow("last entry wins") << json(R"([{"date":"2030-01-02","time":"08:00","status":"free"},
                    {"date":"2030-01-02","time":"08:00","status":"cancelled"}])")
                                     << false;
    // A slot that someone has already booked must have been opened, so the opening counts as done.
    QTest::newRow("booked counts as open")
        << json(R"({"items":[{"date":"2030-01-02","time":"08:00","status":"booked"}]})") << true;
    // Date and time must both match; a free slot at another time of the same day proves nothing.
    QTest::newRow("another time") << json(R"([{"date":"2030-01-02","time":"09:30","status":"free"}])") << false;
    QTest::newRow("no list") << json(R"({"ok":true})") << false;
}

void TestSlotRecords::reopening_reads_the_last_entry()
{
    QFETCH(QJsonValue, data);
    QFETCH(bool, reopened);
    QCOMPARE(SlotRecords::reopened(data, "2030-01-02", "08:00"), reopened);
}

// The same data goes to the student reader and the statistics reader, so each row also shows that
// one reader finds nothing in the other's shape.
void TestSlotRecords::students_and_stats_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<int>("bookable");
    QTest::addColumn<qint64>("completed");
    QTest::addColumn<qint64>("cancellations");
    // Of the four entries, one has a usable id. A missing id, an empty id and a bare number are
    // not bookable.
    QTest::newRow("students under key") << json(R"({"students":[{"id":"s1"},{"fullName":"без id"},{"id":""},7]})") << 1
                                        << qint64(0) << qint64(0);
    // A numeric id is accepted like a text one.
    QTest::newRow("students bare") << json(R"([{"id":"s1"},{"id":2}])") << 2 << qint64(0) << qint64(0);
    // Cancellations add both sides, and text numbers count: 1 by the student and "2" by the
    // teacher give 3.
    QTest::newRow("stats nested") << json(
                                         R"({"stats":{"completed":3,"cancelledByStudent":1,"cancelledByTeacher":"2"}})")
                                  << 0 << qint64(3) << qint64(3);
    QTest::newRow("stats bare") << json(R"({"completed":"3","cancelledByStudent":1})") << 0 << qint64(3) << qint64(1);
    // Unreadable text and negative counts become 0, so a bad field cannot lower the total.
    QTest::newRow("stats of wrong types")
        << json(R"({"completed":"много","cancelledByStudent":-4})") << 0 << qint64(0) << qint64(0);
    // 1e300 does not fit in qint64 and gives 0. The two values of 9e18 fit singly, but their sum
    // of 1.8e19 would overflow; the expected total of 2e12 amounts to 1e12 from each.
    QTest::newRow("stats huge") << json(R"({"completed":1e300,"cancelledByStudent":9e18,"cancelledByTeacher":9e18})")
                                << 0 << qint64(0) << qint64(2'000'000'000'000);
    QTest::newRow("not a record") << json(R"("stats")") << 0 << qint64(0) << qint64(0);
}

void TestSlotRecords::students_and_stats()
{
    QFETCH(QJsonValue, data);
    QFETCH(int, bookable);
    QFETCH(qint64, completed);
    QFETCH(qint64, cancellations);
    QCOMPARE(SlotRecords::bookable_students(SlotRecords::students_of(data)).size(), bookable);
    const QJsonObject stats = SlotRecords::stats_of(data);
    QCOMPARE(SlotRecords::stats_count(stats, "completed"), completed);
    QCOMPARE(SlotRecords::stats_cancellations(stats), cancellations);
}

void TestSlotRecords::start_of_a_slot_data()
{
    QTest::addColumn<QJsonObject>("slot");
    QTest::addColumn<QDateTime>("start");
    // Built in local time, so the expected moment follows the time zone of the machine, as slot
    // dates and times without a zone do.
    const QDateTime eight(QDate(2030, 1, 2), QTime(8, 0));
    QTest::newRow("date and time") << record(R"({"date":"2030-01-02","time":"08:00"})") << eight;
    // startsAt names a different year here, so the row fails if it is preferred to the date and
    // time.
    QTest::newRow("date wins over startsAt")
        << record(R"({"date":"2030-01-02","time":"08:00","startsAt":"2031-05-05T10:00:00"})") << eight;
    QTest::newRow("startsAt when no date") << record(R"({"startsAt":"2030-01-02T08:00:00"})") << eight;
    // An impossible date gives an invalid QDateTime and is not rolled over into a later month.
    QTest::newRow("broken date") << record(R"({"date":"2030-13-45","time":"08:00"})") << QDateTime();
    QTest::newRow("nothing") << record(R"({"time":"08:00"})") << QDateTime();
}

void TestSlotRecords::start_of_a_slot()
{
    QFETCH(QJsonObject, slot);
    QFETCH(QDateTime, start);
    QCOMPARE(SlotRecords::starts_at(slot), start);
}

void TestSlotRecords::file_times_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("time");
    QTest::newRow("whole") << json("1700000000") << qint64(1700000000);
    // The fraction is cut off and not rounded, which would give 1700000001.
    QTest::newRow("real cut") << json("1700000000.9") << qint64(1700000000);
    QTest::newRow("text") << json(R"("1700000000")") << qint64(1700000000);
    // Text must be a whole number. The same kind of value is accepted as a JSON number but gives 0
    // as text.
    QTest::newRow("text of a real") << json(R"("1700000000.5")") << qint64(0);
    QTest::newRow("text no number") << json(R"("вчера")") << qint64(0);
    QTest::newRow("bool") << json("true") << qint64(0);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
    QTest::newRow("list") << json("[1]") << qint64(0);
    QTest::newRow("record") << json(R"({"t":1})") << qint64(0);
    // Converting a double beyond the range of qint64 is undefined behaviour in C++, so such values
    // must be caught before the cast.
    QTest::newRow("huge") << json("1e300") << qint64(0);
    QTest::newRow("negative huge") << json("-1e300") << qint64(0);
}

void TestSlotRecords::file_times()
{
    QFETCH(QJsonValue, value);
    QFETCH(qint64, time);
    QCOMPARE(SlotCacheRules::read_time(value), time);
}

void TestSlotRecords::file_lists_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QStringList>("ids");
    // The stored list is a text that itself contains a JSON array, so it is parsed a second time
    // when read.
    QTest::newRow("array text") << QJsonValue(R"([{"id":"a"},{"id":"b"}])") << QStringList{"a", "b"};
    QTest::newRow("non-records skipped") << QJsonValue(R"([1,{"id":"a"},"x",null,[{"id":"n"}]])") << QStringList{"a"};
    QTest::newRow("blank") << QJsonValue("   ") << QStringList{};
    // The first record is complete, but the array is not closed, so nothing is salvaged from it.
    QTest::newRow("broken json") << QJsonValue(R"([{"id":"a"},)") << QStringList{};
    QTest::newRow("object json") << QJsonValue(R"({"id":"a"})") << QStringList{};
    // A real JSON array is refused, because the reader expects the list in its text form.
    QTest::newRow("not a text") << json(R"([{"id":"a"}])") << QStringList{};
    QTest::newRow("number") << json("5") << QStringList{};
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringList{};
}

void TestSlotRecords::file_lists()
{
    QFETCH(QJsonValue, value);
    QFETCH(QStringList, ids);
    QCOMPARE(ids_of(SlotCacheRules::read_list(value)), ids);
}

void TestSlotRecords::ops_are_normalized_data()
{
    QTest::addColumn<QJsonObject>("given");
    QTest::addColumn<QJsonObject>("expected");
    const QString note(2500, QLatin1Char('n'));
    QTest::newRow("times cleaned")
        << record(R"({"kind":" book ","date":" 2030-01-02 ","times":["08:00"," 08:00 ",""],"slotId":" s1 "})")
        << record(R"({"id":"new","kind":"book","date":"2030-01-02","times":["08:00"],"slotId":"s1",
                      "studentId":"","created_at":100})");
    // A time list of the wrong type becomes empty, not a list of one. The caller's id and time win
    // over the arguments, with "55" turned into a number, and an unknown key passes through
    // unchanged.
    QTest::newRow("times not a list, caller's id and time kept")
        << record(R"({"id":" mine ","kind":"open_slots","times":"08:00","created_at":"55","extra":[1]})")
        << record(R"({"id":"mine","kind":"open_slots","date":"","times":[],"slotId":"","studentId":"",
                      "created_at":55,"extra":[1]})");
    // A blank reason removes the key altogether. Repeated times keep their first position, so the
    // order stays 08:00, 09:30.
    QTest::newRow("blank reason removed")
        << record(R"({"kind":"cancel_request","reason":"   ","times":["08:00","09:30","08:00"]})")
        << record(R"({"id":"new","kind":"cancel_request","date":"","times":["08:00","09:30"],"slotId":"",
                      "studentId":"","created_at":100})");
    QTest::newRow("reason trimmed")
        << record(R"({"kind":"cancel_request","reason":" болею "})")
        << record(R"({"id":"new","kind":"cancel_request","date":"","times":[],"slotId":"","studentId":"",
                      "created_at":100,"reason":"болею"})");
    // The text "no" is not a boolean, so attendance falls back to true. A real false, as in the
    // next row, is needed to record a missed lesson.
    QTest::newRow("attendance defaults to held")
        << record(R"({"kind":"attendance","attended":"no"})")
        << record(R"({"id":"new","kind":"attendance","date":"","times":[],"slotId":"","studentId":"",
                      "created_at":100,"attended":true})");
    QTest::newRow("attendance missed kept")
        << record(R"({"kind":"attendance","attended":false})")
        << record(R"({"id":"new","kind":"attendance","date":"","times":[],"slotId":"","studentId":"",
                      "created_at":100,"attended":false})");
    // The blank name is dropped while the id is kept and trimmed, so the student can still be
    // identified.
    QTest::newRow("on behalf without a name")
        << record(R"({"kind":"book_on_behalf","studentId":" u1 ","studentName":" "})")
        << record(R"({"id":"new","kind":"book_on_behalf","date":"","times":[],"slotId":"","studentId":"u1",
                      "created_at":100})");
    // The note has 2 blanks and 2500 letters. Trimming comes before the cut, which leaves 2000
    // letters; cutting first would leave 1998.
    QJsonObject long_note{{"kind", "note"}, {"note", QStringLiteral("  ") + note}};
    QJsonObject cut_note = record(R"({"id":"new","kind":"note","date":"","times":[],"slotId":"","studentId":"",
                                      "created_at":100})");
    cut_note.insert("note", note.left(2000));
    QTest::newRow("note cut to 2000") << long_note << cut_note;
    // A missing note becomes an empty text, unlike a blank reason, whose key is removed. The
    // unreadable time falls back to the 100 passed in.
    QTest::newRow("note missing")
        << record(R"({"kind":"note","created_at":"вчера"})")
        << record(R"({"id":"new","kind":"note","date":"","times":[],"slotId":"","studentId":"","created_at":100,
                      "note":""})");
}

void TestSlotRecords::ops_are_normalized()
{
    QFETCH(QJsonObject, given);
    QFETCH(QJsonObject, expected);
    // Whole objects are compared, so an unexpected extra key fails a row just as a missing one
    // does, while key order plays no part.
    QCOMPARE(SlotCacheRules::normalize_op(given, 100, "new"), expected);
}

void TestSlotRecords::open_times_leave_openings_data()
{
    QTest::addColumn<QJsonValue>("queue");
    // Counts the operations changed or removed, not the times taken out.
    QTest::addColumn<int>("touched");
    QTest::addColumn<QJsonValue>("left");
    // An opening left without times is removed from the queue, while the booking for the same date
    // and time stays, because other kinds are not affected.
    QTest::newRow("only time removes the op")
        << json(R"([{"kind":"open_slots","date":"2030-01-02","times":["08:00"]},{"kind":"book","date":"2030-01-02",
                    "times":["08:00"]}])")
        << 1 << json(R"([{"kind":"book","date":"2030-01-02","times":["08:00"]}])");
    QTest::newRow("one of three")
        << json(R"([{"kind":"open_slots","date":"2030-01-02","times":["08:00","09:30","11:00"]}])") << 1
        << json(R"([{"kind":"open_slots","date":"2030-01-02","times":["09:30","11:00"]}])");
    QTest::newRow("other date untouched")
        << json(R"([{"kind":"open_slots","date":"2030-01-03","times":["08:00"]}])") << 0
        << json(R"([{"kind":"open_slots","date":"2030-01-03","times":["08:00"]}])");
    // The search does not stop at the first match. The first opening loses its last time and
    // disappears, the second keeps 20:00, and the count is 2.
    QTest::newRow("two openings") << json(R"([{"kind":"open_slots","date":"2030-01-02","times":["08:00"]},
                    {"kind":"open_slots","date":"2030-01-02","times":["08:00","20:00"]}])")
                                  << 2 << json(R"([{"kind":"open_slots","date":"2030-01-02","times":["20:00"]}])");
}

void TestSlotRecords::open_times_leave_openings()
{
    QFETCH(QJsonValue, queue);
    QFETCH(int, touched);
    QFETCH(QJsonValue, left);
    // The call edits the queue in place, so it works on a local array.
    QJsonArray ops = queue.toArray();
    // The blanks around both arguments show that they are trimmed before matching.
    QCOMPARE(SlotCacheRules::remove_open_time(ops, " 2030-01-02 ", "08:00 "), touched);
    QCOMPARE(ops, left.toArray());
}

void TestSlotRecords::find_op_matches_given_fields_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // Position in the queue, counted from 0, or -1 when nothing matches.
    QTest::addColumn<int>("place");
    // An empty field places no condition on the match, so the kind alone finds the operation here.
    QTest::newRow("kind only") << "close" << "" << "" << "" << 1;
    QTest::newRow("by slot") << "book" << "s2" << "" << "" << 2;
    // 09:30 is the second time of the first operation: a time matches when the list contains it,
    // wherever it stands.
    QTest::newRow("by date and time") << "open_slots" << "" << "2030-01-02" << "09:30" << 0;
    // Kind and date match, but one given field that does not fit is enough to reject the
    // operation.
    QTest::newRow("time not held") << "open_slots" << "" << "2030-01-02" << "11:00" << -1;
    QTest::newRow("kind absent") << "note" << "" << "" << "" << -1;
    QTest::newRow("everything given") << "book" << "s2" << "2030-01-03" << "08:00" << 2;
    // clang-format on
}

void TestSlotRecords::find_op_matches_given_fields()
{
    QFETCH(QString, kind);
    QFETCH(QString, slot);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(int, place);
    const QJsonArray queue = json(R"([{"kind":"open_slots","date":"2030-01-02","times":["08:00","09:30"]},
        {"kind":"close","slotId":"s1","date":"2030-01-02","times":["08:00"]},
        {"kind":"book","slotId":"s2","date":"2030-01-03","times":["08:00"]}])")
                                 .toArray();
    QCOMPARE(SlotCacheRules::find_op(queue, kind, slot, date, time), place);
}

void TestSlotRecords::merge_lays_changes_over_data()
{
    QTest::addColumn<QJsonValue>("list");
    QTest::addColumn<QJsonValue>("snapshot");
    QTest::addColumn<QJsonValue>("queue");
    QTest::addColumn<QJsonValue>("merged");
    // The snapshot's status replaces the server's, while teacherName, which the snapshot lacks,
    // survives. No operation touches s2, so its old pending mark is removed.
    QTest::newRow("queued close over the server's slot")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"free","teacherName":"Сервер"},
                    {"id":"s2","date":"2030-01-02","time":"09:30","status":"free","pending":true}])")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"cancelled"}])")
        << json(R"([{"kind":"close","slotId":"s1","date":"2030-01-02","times":["08:00"]}])")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"cancelled","teacherName":"Сервер",
                     "pending":true,"pending_kind":"close"},
                    {"id":"s2","date":"2030-01-02","time":"09:30","status":"free"}])");
    // The ids differ, so the records are paired by date and time. The server's id must survive,
    // since later requests refer to it, while the local mark is carried over.
    QTest::newRow("server id outlives the local id")
        << json(R"([{"id":"s9","date":"2030-01-02","time":"08:00","status":"free"}])")
        << json(R"([{"id":"local:2030-01-02:08:00","date":"2030-01-02","time":"08:00","status":"free",
                     "local":true}])")
        << json(R"([{"kind":"open_slots","date":"2030-01-02","times":["08:00"]}])")
        << json(R"([{"id":"s9","date":"2030-01-02","time":"08:00","status":"free","local":true,"pending":true,
                     "pending_kind":"open_slots"}])");
    // An empty queue does not hide a slot created locally. It is appended after the server's
    // records and marked as a pending opening.
    QTest::newRow("local slot without an op is still shown, appended")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"09:30","status":"free"}])")
        << json(R"([{"id":"local:2030-01-02:08:00","date":"2030-01-02","time":"08:00","status":"free",
                     "local":true}])")
        << json("[]") << json(R"([{"id":"s1","date":"2030-01-02","time":"09:30","status":"free"},
                    {"id":"local:2030-01-02:08:00","date":"2030-01-02","time":"08:00","status":"free","local":true,
                     "pending":true,"pending_kind":"open_slots"}])");
    // Two operations touch the same slot. The later one, attendance, supplies pending_kind, so the
    // order of the queue matters.
    QTest::newRow("later op names the kind")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"booked"}])")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"completed"}])")
        << json(R"([{"kind":"note","slotId":"s1"},{"kind":"attendance","slotId":"s1"}])")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"completed","pending":true,
                     "pending_kind":"attendance"}])");
    // The snapshot says booked, but no operation touches s1, so the server's free status stands.
    // Without this rule a stale snapshot would hide changes made on the server. The number and the
    // text are dropped from the list.
    QTest::newRow("untouched snapshot records are not laid over")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"free"}, 5, "x"])")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"booked"}])")
        << json(R"([{"kind":"close","slotId":"other"}])")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"free"}])");
    // The snapshot record has no id, so it is paired by trimmed date and time. Trimming serves the
    // comparison alone: the merged record keeps the snapshot's text with its blanks.
    QTest::newRow("matched by moment when ids differ")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"free"}])")
        << json(R"([{"date":" 2030-01-02","time":"08:00 ","status":"booked"}])")
        << json(R"([{"kind":"book","date":"2030-01-02","times":["08:00"]}])")
        << json(R"([{"id":"s1","date":" 2030-01-02","time":"08:00 ","status":"booked","pending":true,
                     "pending_kind":"book"}])");
    // A value that is not an array contributes no records, yet the locally changed slot is still
    // shown.
    QTest::newRow("list that is no list")
        << json(R"({"slots":[]})") << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"booked"}])")
        << json(R"([{"kind":"book","slotId":"s1"}])")
        << json(R"([{"id":"s1","date":"2030-01-02","time":"08:00","status":"booked","pending":true,
                     "pending_kind":"book"}])");
}

void TestSlotRecords::merge_lays_changes_over()
{
    QFETCH(QJsonValue, list);
    QFETCH(QJsonValue, snapshot);
    QFETCH(QJsonValue, queue);
    QFETCH(QJsonValue, merged);
    QCOMPARE(SlotCacheRules::merge_local(list, snapshot.toArray(), queue.toArray()), merged.toArray());
}

// Creates a QCoreApplication but no window system connection, so the tests can run on a machine
// without a display.
QTEST_GUILESS_MAIN(TestSlotRecords)
#include "tst_slot_records.moc"
