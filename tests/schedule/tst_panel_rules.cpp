/*
 * Checks the PanelRules functions, which turn JSON records of users, slots and statistics, and
 * failed API outcomes, into ids, numbers, labels and messages. Rows hold JSON as text, which the
 * helpers below parse just before the call, so a test controls the exact JSON type a rule
 * receives. Rules that depend on the current time get it from a TestClock set inside the test, so
 * results do not change with the day of the run. The tests share no state, and their order does
 * not matter.
 */
#include "schedule/panel_rules.h"
#include "test_clock.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

namespace {

// Parses a JSON object. Broken text or another JSON type yields an empty object without an error,
// so a typo in a row behaves like a record with no fields.
QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Returns one JSON value of whatever type the text holds. If the text does not parse, the array is
// empty and at(0) gives an undefined value, not a failure.
QJsonValue value_of(const char *json)
{
    // Wrapped so that bare scalars parse too.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// Builds an outcome directly from its three parts, skipping the reply parsing that the
// outcome_from_reply rows go through.
ApiOutcome failure(int status, const QString &code, const QString &message)
{
    return ApiOutcome::failure(status, code, message);
}

} // namespace

// Lets failures_data keep an ApiOutcome in a table column, since Qt Test handles cells by meta
// type. The macro has to stand at global scope and before that column is declared.
Q_DECLARE_METATYPE(ApiOutcome)

using namespace PanelRules;

// Qt Test runs these private slots and, for a slot such as identity, first calls identity_data to
// fill its table, then runs identity once per row. The pairing is by name alone, so both slots
// must be renamed together; column names are matched as strings at run time.
class TestPanelRules : public QObject {
    Q_OBJECT
private slots:
    void identity_data();
    void identity();
    void own_slots_and_loading_data();
    void own_slots_and_loading();
    void statistics_card_texts_data();
    void statistics_card_texts();
    void names_and_students();
    void to_int_data();
    void to_int();
    void slot_when_data();
    void slot_when();
    void past_on_the_clock_data();
    void past_on_the_clock();
    void slots_sort_by_date_then_time();
    void stat_figures_data();
    void stat_figures();
    void attendance_data();
    void attendance();
    void upcoming_data();
    void upcoming();
    void iso_short_data();
    void iso_short();
    void dates_from_the_clock();
    void date_labels_data();
    void date_labels();
    void shorten_data();
    void shorten();
    void reply_readers();
    void failures_data();
    void failures();
};

// The teacher id comes from the instructor field, then from the theory field. Blank and null both
// count as missing, and ids are trimmed: " t1 " gives "t1".
void TestPanelRules::identity_data()
{
    // clang-format off
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("self");
    QTest::addColumn<QString>("teacher");
    QTest::newRow("instructor first") << R"({"id":" s1 ","teacherInstructorId":" t1 ","teacherTheoryId":"t2"})"
                                      << "student" << "s1" << "t1";
    QTest::newRow("theory when no instructor") << R"({"id":"s1","teacherInstructorId":"  ","teacherTheoryId":"t2"})"
                                               << "student" << "s1" << "t2";
    QTest::newRow("null instructor") << R"({"id":"s1","teacherInstructorId":null,"teacherTheoryId":"t2"})"
                                     << "student" << "s1" << "t2";
    QTest::newRow("no teacher at all") << R"({"id":"s1","teacherTheoryId":null})" << "student" << "s1" << "";
    // Numeric ids become text, so 42 can be compared with ids that arrive as strings.
    QTest::newRow("numeric id") << R"({"id":42,"teacherInstructorId":7})" << "student" << "42" << "7";
    // The role decides: a teacher gets no teacher id even when the record carries one.
    QTest::newRow("teachers have none") << R"({"id":"t1","teacherInstructorId":"t9"})" << "teacher" << "t1" << "";
    QTest::newRow("no id") << R"({})" << "admin" << "" << "";
    // clang-format on
}

void TestPanelRules::identity()
{
    QFETCH(QString, user);
    QFETCH(QString, role);
    // Parsing happens here, not in the table, so the row keeps readable JSON and the rule sees a
    // real QJsonObject.
    const Identity identity = resolve_identity(record(user.toUtf8()), role);
    QTEST(identity.self_id, "self");
    QTEST(identity.teacher_id, "teacher");
}

// Covers two independent rules with one table: ownership looks at the mode, the own id and the
// slot's student, while loading looks at the mode and the teacher id.
void TestPanelRules::own_slots_and_loading_data()
{
    // clang-format off
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("self");
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QString>("slot_student");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("loads");
    QTest::newRow("student's own") << "student" << "s1" << "t1" << "s1" << true << true;
    QTest::newRow("another student's") << "student" << "s1" << "t1" << "s2" << false << true;
    // The slot's studentId is not trimmed before the comparison, so " s1" belongs to someone else.
    QTest::newRow("compared exactly") << "student" << "s1" << "t1" << " s1" << false << true;
    // The slot is still owned, but a student's panel has no schedule to ask for without a teacher
    // id.
    QTest::newRow("student without teacher") << "student" << "s1" << "" << "s1" << true << false;
    // Two empty ids are equal as strings, so an empty own id has to be ruled out first. Otherwise
    // a slot with no student would count as the user's own.
    QTest::newRow("no self id") << "student" << "" << "t1" << "" << false << true;
    // Outside student mode a matching id does not make a slot one's own, and an empty teacher id
    // does not stop loading.
    QTest::newRow("teacher never owns") << "teacher" << "u1" << "" << "u1" << false << true;
    QTest::newRow("admin never owns") << "admin" << "u1" << "" << "u1" << false << true;
    // clang-format on
}

void TestPanelRules::own_slots_and_loading()
{
    QFETCH(QString, mode);
    QFETCH(QString, slot_student);
    PanelView view;
    view.mode = mode;
    QFETCH(QString, self);
    QFETCH(QString, teacher);
    view.self_id = self;
    view.teacher_id = teacher;
    QTEST(is_my_slot(view, QJsonObject{{"studentId", slot_student}}), "own");
    QTEST(can_load_slots(view), "loads");
}

// Each row fixes a whole view state and expects three results from it: whose statistics to ask
// for, the card's title and the line under it.
void TestPanelRules::statistics_card_texts_data()
{
    // clang-format off
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("full_name");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("with_students");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("journal, chosen student") << "teacher" << true << "teacher" << "Пётр" << "s2" << true << "s2"
                                             << "Статистика ученика" << "Вера Лебедева";
    // A teacher without a chosen student gets an empty target, not their own id, and the subtitle
    // explains that the list is empty.
    QTest::newRow("teacher overlay, no students") << "teacher" << false << "teacher" << "Пётр" << "" << false << ""
                                                  << "Статистика" << "Ученики не найдены";
    QTest::newRow("student with name") << "student" << false << "student" << " Анна " << "" << false << "me"
                                       << "Статистика" << "Анна";
    // Embedding does not change the title for a student. With an empty full name the subtitle
    // falls back to the general description.
    QTest::newRow("student embedded") << "student" << true << "student" << "" << "" << false << "me"
                                      << "Статистика" << "Посещаемость и занятия";
    // An admin's target is their own id even though students are present in the view.
    QTest::newRow("admin asks for own id") << "admin" << false << "admin" << "" << "" << true << "me"
                                           << "Статистика" << "Посещаемость и занятия";
    // The target still is "s3". Its name in the list is only spaces, so the subtitle uses the
    // general word for a student.
    QTest::newRow("chosen student without name") << "teacher" << true << "teacher" << "Пётр" << "s3" << true
                                                 << "s3" << "Статистика ученика" << "Ученик";
    // clang-format on
}

void TestPanelRules::statistics_card_texts()
{
    PanelView view;
    QFETCH(QString, mode);
    QFETCH(bool, embedded);
    QFETCH(QString, role);
    QFETCH(QString, full_name);
    QFETCH(QString, selected);
    QFETCH(bool, with_students);
    view.mode = mode;
    view.embedded = embedded;
    view.role = role;
    view.self_id = QStringLiteral("me");
    view.user = QJsonObject{{"id", "me"}, {"fullName", full_name}};
    view.selected_student_id = selected;
    // The padded name of s2 shows that the subtitle is trimmed, and the blank name of s3 leads to
    // the fallback. Without this branch the view keeps its default student list.
    if (with_students)
        view.students = QJsonArray{QJsonObject{{"id", "s2"}, {"fullName", " Вера Лебедева "}},
                                   QJsonObject{{"id", "s3"}, {"fullName", "  "}}};
    QTEST(stats_target_id(view), "target");
    QTEST(stats_block_title(view), "title");
    QTEST(stats_subtitle(view), "subtitle");
}

void TestPanelRules::names_and_students()
{
    // These lines cover the small readers: ids and names are trimmed, and a blank or null name
    // gives way to a fixed word.
    QCOMPARE(slot_id(record(R"({"id":" 12 "})")), QStringLiteral("12"));
    QCOMPARE(student_name(record(R"({"studentName":"  "})")), QStringLiteral("Ученик"));
    QCOMPARE(student_name(record(R"({"studentName":" Вера "})")), QStringLiteral("Вера"));
    QCOMPARE(teacher_label(record(R"({"teacherName":null})")), QStringLiteral("Инструктор"));

    // One usable student, one with a blank id and one value that is no record; just the first
    // should survive.
    const QJsonArray cached = QJsonDocument::fromJson(R"([{"id":"c1","fullName":"Кэш"},{"id":" "},7])").array();
    const QJsonArray panel =
        QJsonDocument::fromJson(R"([{"id":"p1","fullName":""},{"id":"p1","fullName":"Павел"}])").array();
    // With no students from the panel the cached ones are used, after entries without a usable id
    // are dropped.
    QCOMPARE(available_students({}, cached), QJsonArray{cached.at(0)});
    // A filled panel list wins over the cache, and its repeated id is kept as it came.
    QCOMPARE(available_students(panel, cached), panel);
    // The first "p1" has an empty name, so the search goes on to the second entry instead of
    // stopping at the first matching id.
    QCOMPARE(student_name_by_id(panel, QStringLiteral("p1")), QStringLiteral("Павел"));
    QCOMPARE(student_name_by_id(panel, QStringLiteral("nobody")), QStringLiteral("Ученик"));

    QCOMPARE(slot_date_time(record(R"({"date":" 2026-05-07 ","time":"08:00"})")), (QStringList{"2026-05-07", "08:00"}));
    // Date and time come as a pair or not at all: a date without a time gives an empty list, never
    // a half-filled one.
    QVERIFY(slot_date_time(record(R"({"date":"2026-05-07"})")).isEmpty());
}

// The fallback passed by the test is -1. No readable value in the table equals it, so a row
// expecting -1 proves that the value was refused.
void TestPanelRules::to_int_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("integer") << "4" << qint64(4);
    // Real numbers lose their fraction instead of being rounded, so 4.7 gives 4 and -4.7 gives -4.
    QTest::newRow("real toward zero") << "4.7" << qint64(4);
    QTest::newRow("negative real") << "-4.7" << qint64(-4);
    QTest::newRow("text") << R"(" 4 ")" << qint64(4);
    QTest::newRow("signed text") << R"("+3")" << qint64(3);
    // Text is stricter than a JSON number: it must be a whole integer after trimming. "4.5" is
    // refused, while the number 4.5 would be cut to 4.
    QTest::newRow("text with fraction") << R"("4.5")" << qint64(-1);
    QTest::newRow("text with letters") << R"("4a")" << qint64(-1);
    QTest::newRow("null") << "null" << qint64(-1);
    QTest::newRow("bool") << "true" << qint64(-1);
    // 1e300 does not fit in qint64, and converting it directly would be undefined behaviour in
    // C++, so it has to be refused before the cast.
    QTest::newRow("huge real") << "1e300" << qint64(-1);
    QTest::newRow("record") << "{}" << qint64(-1);
}

void TestPanelRules::to_int()
{
    QFETCH(QString, json);
    // The namespace must be spelled out here: inside the class the plain name finds the test slot
    // and hides the function that the using directive brings in. The same holds for slot_when and
    // shorten.
    QTEST(PanelRules::to_int(value_of(json.toUtf8().constData()), -1), "expected");
}

// The label takes its form from the fields present: a date is written with the month in words,
// whereas startsAt gives the numeric short form.
void TestPanelRules::slot_when_data()
{
    // clang-format off
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date and time") << R"({"date":"2026-05-07","time":"08:00"})" << "7 мая, 08:00";
    // Without a single time, the first entry of times is used and trimmed; 11:00 does not appear.
    QTest::newRow("queued time") << R"({"date":"2026-05-07","times":[" 09:30 ","11:00"]})" << "7 мая, 09:30";
    // With no time to show, the comma is left out too.
    QTest::newRow("date alone") << R"({"date":"2026-12-31"})" << "31 декабря";
    QTest::newRow("startsAt") << R"({"startsAt":"2026-05-07T08:00:00"})" << "07.05 08:00";
    QTest::newRow("nothing") << R"({})" << "";
    // clang-format on
}

void TestPanelRules::slot_when()
{
    QFETCH(QString, slot);
    QTEST(PanelRules::slot_when(record(slot.toUtf8())), "expected");
}

// The comparison works in whole minutes. A 10:00 slot is not past at 10:00:59, and becomes past at
// 10:01:00.
void TestPanelRules::past_on_the_clock_data()
{
    // clang-format off
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("past");
    const QString ten = R"({"date":"2026-05-07","time":"10:00","status":"booked"})";
    QTest::newRow("a minute before") << ten << "2026-05-07T09:59:59" << false;
    QTest::newRow("the start minute") << ten << "2026-05-07T10:00:59" << false;
    QTest::newRow("a minute after") << ten << "2026-05-07T10:01:00" << true;
    // A missing time is read as 00:00, so such a slot is past from the first minute after midnight
    // of its day.
    QTest::newRow("no time counts from midnight") << R"({"date":"2026-05-07"})" << "2026-05-07T00:01:00" << true;
    // Without a date there is nothing to compare, so even a far-off clock leaves the slot as not
    // past.
    QTest::newRow("no date is never past") << R"({"time":"08:00"})" << "2099-01-01T00:00:00" << false;
    // clang-format on
}

void TestPanelRules::past_on_the_clock()
{
    // The row's text carries no offset, so Qt reads it as local time. Converting it to UTC for the
    // clock keeps the rows valid whatever time zone the machine uses.
    QFETCH(QString, slot);
    QFETCH(QString, now);
    TestClock clock;
    // The clock's local time is what the rule reads.
    clock.set_utc(QDateTime::fromString(now, Qt::ISODate).toUTC());
    QTEST(is_past(record(slot.toUtf8()), clock.local_now()), "past");
}

// The input is in reverse of the wanted order. Sorting by time alone would put 08:00 of the 8th
// first; the date has to be compared before the time.
void TestPanelRules::slots_sort_by_date_then_time()
{
    QList<QJsonObject> list{record(R"({"date":"2026-05-08","time":"08:00"})"),
                            record(R"({"date":"2026-05-07","time":"11:00"})"),
                            record(R"({"date":"2026-05-07","time":"09:30"})")};
    // std::sort requires a strict ordering, so compare_slots must return false for two slots with
    // equal keys.
    std::sort(list.begin(), list.end(), compare_slots);
    QCOMPARE(list.at(0).value("time").toString(), QStringLiteral("09:30"));
    QCOMPARE(list.at(1).value("time").toString(), QStringLiteral("11:00"));
    QCOMPARE(list.at(2).value("date").toString(), QStringLiteral("2026-05-08"));
}

// Both figures go through the same reading of numbers and texts, but cancels adds the student's
// and the teacher's cancellations.
void TestPanelRules::stat_figures_data()
{
    QTest::addColumn<QString>("stats");
    QTest::addColumn<qint64>("completed");
    QTest::addColumn<qint64>("cancels");
    // The fraction is cut before adding: 2 plus 1 from 1.9 makes 3.
    QTest::newRow("numbers") << R"({"completed":5,"cancelledByStudent":2,"cancelledByTeacher":1.9})" << qint64(5)
                             << qint64(3);
    // The first integer inside a text counts: "7.9" gives 7, "x2y" gives 2 and "-1" gives -1, so
    // the cancellations add up to 2 - 1 = 1.
    QTest::newRow("texts") << R"({"completed":"7.9","cancelledByStudent":"x2y","cancelledByTeacher":"-1"})" << qint64(7)
                           << qint64(1);
    QTest::newRow("no digits") << R"({"completed":"нет","cancelledByStudent":null})" << qint64(0) << qint64(0);
    QTest::newRow("missing") << R"({})" << qint64(0) << qint64(0);
    // Text beyond qint64 is held at its maximum. Adding 9.2e18 to that would overflow, so the sum
    // stays at the maximum as well.
    QTest::newRow("past the range")
        << R"({"completed":"99999999999999999999","cancelledByStudent":"99999999999999999999",
                                          "cancelledByTeacher":9.2e18})"
        << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max();
    // The same at the lower end: the sum of two large negative figures stops at the minimum
    // instead of wrapping round to a positive number.
    QTest::newRow("below the range") << R"({"cancelledByStudent":"-99999999999999999999","cancelledByTeacher":-9.2e18})"
                                     << qint64(0) << std::numeric_limits<qint64>::min();
}

void TestPanelRules::stat_figures()
{
    QFETCH(QString, stats);
    const QJsonObject object = record(stats.toUtf8());
    QTEST(stat_int(object, QStringLiteral("completed")), "completed");
    QTEST(cancels_total(object), "cancels");
}

// The rate may be a fraction or a percentage, as number or text. A fraction is multiplied by 100,
// so 0.85 and 85 both mean 85 per cent, and the result is kept within 0 to 100.
void TestPanelRules::attendance_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<double>("percent");
    QTest::newRow("fraction") << "0.85" << 85.0;
    QTest::newRow("percentage") << "85" << 85.0;
    QTest::newRow("fraction text") << R"("0.85")" << 85.0;
    // In text the decimal point decides at the value one: "1" is one per cent, while "1.0" in the
    // next row is a fraction and means 100.
    QTest::newRow("whole text is a percentage") << R"("1")" << 1.0;
    QTest::newRow("text 1.0 is everything") << R"("1.0")" << 100.0;
    // Qt's reader keeps 1.0 as the integer 1: a server's 1.0 counts as one per cent.
    QTest::newRow("number 1.0 reads as 1") << "1.0" << 1.0;
    // The leading number is taken and the rest of the text ignored.
    QTest::newRow("text with a tail") << R"("72.5%")" << 72.5;
    QTest::newRow("text without a number") << R"("abc")" << 0.0;
    QTest::newRow("above the range") << "150" << 100.0;
    QTest::newRow("below the range") << "-3" << 0.0;
    QTest::newRow("null") << "null" << 0.0;
}

void TestPanelRules::attendance()
{
    QFETCH(QString, rate);
    // The null row swaps the record for an empty one, so what it exercises is an absent
    // attendanceRate.
    QJsonObject stats{{"attendanceRate", value_of(rate.toUtf8().constData())}};
    if (rate == QLatin1String("null"))
        stats = QJsonObject();
    QFETCH(double, percent);
    // Multiplying a binary fraction such as 0.85 by 100 may not land exactly on 85, hence the
    // tolerance. The message prints the value obtained.
    QVERIFY2(qAbs(attendance_percent(stats) - percent) < 1e-9, qPrintable(QString::number(attendance_percent(stats))));
}

// A nextLessonAt that is not blank decides the text. Otherwise upcoming does, and its JSON type
// selects the wording: a record or text names a moment, a number gives a count.
void TestPanelRules::upcoming_data()
{
    // clang-format off
    QTest::addColumn<QString>("stats");
    QTest::addColumn<QString>("expected");
    // The count 3 is ignored because the exact time of the next lesson is known.
    QTest::newRow("next lesson first") << R"({"nextLessonAt":"2026-05-07T08:00:00Z","upcoming":3})"
                                       << "Ближайшее занятие: 07.05 08:00";
    QTest::newRow("record") << R"({"upcoming":{"date":"2026-05-07","time":"08:00"}})"
                            << "Ближайшее занятие: 7 мая, 08:00";
    // An empty record gives no line at all, unlike the number 0 below, which is a definite answer
    // and gets its own sentence.
    QTest::newRow("empty record") << R"({"upcoming":{}})" << "";
    QTest::newRow("text") << R"({"upcoming":"2026-05-07 08:00:00"})" << "Ближайшее занятие: 07.05 08:00";
    QTest::newRow("count") << R"({"nextLessonAt":null,"upcoming":2})" << "Ближайших занятий: 2";
    QTest::newRow("zero") << R"({"nextLessonAt":null,"upcoming":0})" << "Ближайших занятий нет";
    // Spaces do not count as a time, so the count is used and the heading never appears with
    // nothing after it.
    QTest::newRow("blank next lesson") << R"({"nextLessonAt":"  ","upcoming":3})" << "Ближайших занятий: 3";
    QTest::newRow("neither") << R"({})" << "";
    // clang-format on
}

void TestPanelRules::upcoming()
{
    QFETCH(QString, stats);
    QTEST(upcoming_text(record(stats.toUtf8())), "expected");
}

// The function rearranges the digits of the text and does no date arithmetic. Thus 23:30 with
// +03:00 stays 23:30 on the same day.
void TestPanelRules::iso_short_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date-time with zone, no conversion") << "2026-05-07T23:30:00+03:00" << "07.05 23:30";
    QTest::newRow("blank separator and fraction") << "2026-05-07 08:05:09.123" << "07.05 08:05";
    // A date without a time is shown as midnight.
    QTest::newRow("date alone") << "2026-05-07" << "07.05 00:00";
    // A time without seconds is not a recognised form, so the text is returned as it is;
    // unrecognised text is merely trimmed.
    QTest::newRow("no seconds unchanged") << "2026-05-07T08:00" << "2026-05-07T08:00";
    QTest::newRow("other text unchanged") << " завтра " << "завтра";
    QTest::newRow("blank") << "   " << "";
    // clang-format on
}

void TestPanelRules::iso_short()
{
    QFETCH(QString, text);
    QTEST(format_iso_short(text), "expected");
}

// Fixes the clock at noon on 7 May 2026 and checks day offsets across month ends, then feeds the
// resulting dates to the headers.
void TestPanelRules::dates_from_the_clock()
{
    TestClock clock;
    clock.set_utc(QDateTime(QDate(2026, 5, 7), QTime(12, 0)).toUTC());
    const Dates dates = refresh_dates(clock);
    QCOMPARE(dates.today, QStringLiteral("2026-05-07"));
    QCOMPARE(dates.tomorrow, QStringLiteral("2026-05-08"));
    // Seven days before 7 May is 30 April.
    QCOMPARE(date_string(clock, -7), QStringLiteral("2026-04-30"));
    // 24 days lead to 31 May, 30 more to 30 June and the last 5 to 5 July, 59 in total.
    QCOMPARE(date_string(clock, 59), QStringLiteral("2026-07-05"));
    const QString week = date_string(clock, 7);
    // A date that is neither today nor tomorrow gets its weekday after the month; the two special
    // days get a word in front instead.
    QCOMPARE(date_header(week, dates), QStringLiteral("14 мая, четверг"));
    QCOMPARE(date_header(dates.today, dates), QStringLiteral("Сегодня, 7 мая"));
    QCOMPARE(date_header(dates.tomorrow, dates), QStringLiteral("Завтра, 8 мая"));
}

void TestPanelRules::date_labels_data()
{
    // clang-format off
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("short_text");
    QTest::addColumn<QString>("header");
    QTest::newRow("saturday") << "2026-05-09" << "9 мая" << "9 мая, суббота";
    QTest::newRow("sunday") << "2026-11-15" << "15 ноября" << "15 ноября, воскресенье";
    QTest::newRow("january") << "2027-01-01" << "1 января" << "1 января, пятница";
    // An unknown month leaves its name empty but keeps the day and the blank. The weekday is the
    // one of 1 January 2027, where month 13 of 2026 would fall.
    QTest::newRow("month out of range") << "2026-13-01" << "1 " << "1 , пятница";
    // Text without three numeric parts is returned unchanged by both functions, as the next row
    // shows for letters.
    QTest::newRow("two parts") << "2026-05" << "2026-05" << "2026-05";
    QTest::newRow("not numbers") << "a-b-c" << "a-b-c" << "a-b-c";
    // clang-format on
}

void TestPanelRules::date_labels()
{
    QFETCH(QString, date);
    QTEST(date_short(date), "short_text");
    // Today and tomorrow are set to days in 2000, so no row can turn into the special wording for
    // them.
    QTEST(date_header(date, Dates{QStringLiteral("2000-01-01"), QStringLiteral("2000-01-02")}), "header");
}

// The limit includes the ellipsis: 13 characters with a limit of 12 become 11 letters and the
// ellipsis, while exactly 12 stay whole.
void TestPanelRules::shorten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("13 characters") << "Александрова1" << 12 << "Александров…";
    QTest::newRow("12 characters") << "Александрова" << 12 << "Александрова";
    // Trimming comes before measuring: eight characters with the blanks, four without, so nothing
    // is cut.
    QTest::newRow("trimmed first") << "  Вера  " << 4 << "Вера";
}

void TestPanelRules::shorten()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QTEST(PanelRules::shorten(text, limit), "expected");
}

// Checks how replies are unwrapped. Slots are found under items and entries that are no records
// are dropped; statistics may be wrapped in stats or stand alone. A value of the wrong type gives
// an empty result.
void TestPanelRules::reply_readers()
{
    QCOMPARE(extract_slots(value_of(R"({"items":[{"id":"1"},3]})")).size(), 1);
    QVERIFY(extract_slots(value_of(R"("nope")")).isEmpty());
    QCOMPARE(extract_stats(value_of(R"({"stats":{"completed":2}})")), record(R"({"completed":2})"));
    QCOMPARE(extract_stats(value_of(R"({"completed":2})")), record(R"({"completed":2})"));
    QVERIFY(extract_stats(value_of("[1]")).isEmpty());
}

// The network flag and the text are judged separately, so an outcome can count as a network error
// and still show the server's own words.
void TestPanelRules::failures_data()
{
    QTest::addColumn<ApiOutcome>("outcome");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("text");
    // Status 0 means that no reply arrived. The text is then fixed, and the message "x" is not
    // shown.
    QTest::newRow("no reply") << failure(0, "NETWORK_ERROR", "x") << true << "Сервер недоступен, проверьте соединение";
    QTest::newRow("timeout") << failure(0, "TIMEOUT", "") << true << "Сервер недоступен, проверьте соединение";
    // The code is matched without regard to case and marks a network error even with a status that
    // is none. The text stays general, because a status did arrive.
    QTest::newRow("lower-case network code")
        << failure(418, "connection_error", "") << true << "Не удалось выполнить запрос";
    QTest::newRow("server error shows its message")
        << failure(503, "SERVER_ERROR", " Сервер перегружен ") << true << "Сервер перегружен";
    // For 401, 403 and 404 the fixed wording wins over the server's message "m".
    QTest::newRow("expired session") << failure(401, "UNAUTHORIZED", "m") << false << "Сессия истекла — войдите снова";
    QTest::newRow("token expired") << failure(401, "TOKEN_EXPIRED", "") << false << "Сессия истекла — войдите снова";
    QTest::newRow("forbidden") << failure(403, "FORBIDDEN", "m") << false << "Нет доступа к этому действию";
    QTest::newRow("not found") << failure(404, "NOT_FOUND", "m") << false << "Слот не найден — обновите список";
    // For a conflict the server's message is preferred, since it can say what is in the way; a
    // blank one falls back to the fixed wording in the next row.
    QTest::newRow("conflict with message")
        << failure(409, "CONFLICT", "Слот занят Верой") << false << "Слот занят Верой";
    QTest::newRow("conflict without message")
        << failure(409, "CONFLICT", "  ") << false << "Слот уже занят или действие недоступно";
    QTest::newRow("validation message") << failure(422, "VALIDATION_ERROR", "Неверная дата") << false
                                        << "Неверная дата";
    QTest::newRow("nothing at all") << failure(400, "", "") << false << "Не удалось выполнить запрос";
    // As the client reads a reply without the server's words: its own text for the status
    // gives way to the section's, but for the two codes whose status text is meant to show.
    QTest::newRow("409 without a body") << outcome_from_reply(409, "") << false
                                        << "Слот уже занят или действие недоступно";
    QTest::newRow("409 with a code alone") << outcome_from_reply(409, R"({"error":{"code":"CONFLICT"}})") << false
                                           << "Слот уже занят или действие недоступно";
    QTest::newRow("409 with the server's words")
        << outcome_from_reply(409, R"({"error":{"code":"CONFLICT","message":"Слот уже занят"}})") << false
        << "Слот уже занят";
    QTest::newRow("418 without a body") << outcome_from_reply(418, "") << false << "Не удалось выполнить запрос";
    // The conflict wording does not follow from status 409 alone: with a code of the server's own
    // and no message, the general text is used.
    QTest::newRow("own code without words")
        << outcome_from_reply(409, R"({"error":{"code":"SLOT_TAKEN"}})") << false << "Не удалось выполнить запрос";
    QTest::newRow("400 without a body") << outcome_from_reply(400, "") << false << "Проверьте введённые данные";
    QTest::newRow("503 without a body") << outcome_from_reply(503, "") << true << "Сервер недоступен";
    // A reply with status 200 that is not JSON becomes a failure with its own text, yet not a
    // network error, because the server was reached.
    QTest::newRow("sign-in page") << outcome_from_reply(200, "<html>") << false << "Некорректный ответ сервера";
}

void TestPanelRules::failures()
{
    QFETCH(ApiOutcome, outcome);
    QTEST(is_network_error(outcome), "network");
    QTEST(error_text(outcome), "text");
}

// Creates a QCoreApplication, which needs no display, and runs the class. The .moc include has to
// come after the class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code
// that way.
QTEST_GUILESS_MAIN(TestPanelRules)
#include "tst_panel_rules.moc"
