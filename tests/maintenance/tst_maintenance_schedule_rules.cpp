// The lesson plan's pure rules: its days, which lessons pass, the date headers and row texts.
#include "maintenance/maintenance_schedule_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace Rules = MaintenanceScheduleRules;

namespace {

// Text that is not a JSON object gives an empty object, not an error, so a typo in a literal shows
// up as missing fields in the test using it.
QJsonObject object_of(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Each slot whose name ends in _data fills a table, and Qt Test runs the slot of the same name
// once for every row in it.
class TestMaintenanceScheduleRules : public QObject {
    Q_OBJECT
private slots:
    void days_count_from_the_local_date();
    void lessons_of_every_reply_shape_data();
    void lessons_of_every_reply_shape();
    void filter_data();
    void filter();
    void lessons_are_ordered_by_date_and_time();
    void date_headers_data();
    void date_headers();
    void row_texts_data();
    void row_texts();
};

void TestMaintenanceScheduleRules::days_count_from_the_local_date()
{
    QCOMPARE(Rules::day_text(QDate(2026, 12, 31), 0), QStringLiteral("2026-12-31"));
    // Adding a day rolls over month and year: 31 December 2026 plus 1 is 1 January 2027.
    QCOMPARE(Rules::day_text(QDate(2026, 12, 31), 1), QStringLiteral("2027-01-01"));
    // February 2024 has 29 days, so reaching 1 March from 1 February fixes DAYS_AHEAD at 29.
    QCOMPARE(Rules::day_text(QDate(2024, 2, 1), Rules::DAYS_AHEAD), QStringLiteral("2024-03-01"));
    // The year is padded to four digits, which keeps the text in the same yyyy-MM-dd shape as the
    // lessons' dates.
    QCOMPARE(Rules::day_text(QDate(999, 1, 1), 0), QStringLiteral("0999-01-01"));
}

void TestMaintenanceScheduleRules::lessons_of_every_reply_shape_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("count");
    QTest::newRow("bare list") << QByteArray(R"([{"id":1},{"id":2}])") << 2;
    // When several keys hold lists the first in the fixed order wins and they are not joined:
    // "slots" gives 1 here, not 3 together with "items".
    QTest::newRow("slots") << QByteArray(R"({"slots":[{}],"items":[{},{}]})") << 1;
    // A key with the wrong type is passed over and the search goes on, so the text under "slots"
    // does not hide the two entries in "items".
    QTest::newRow("items") << QByteArray(R"({"slots":"x","items":[{},{}]})") << 2;
    QTest::newRow("list") << QByteArray(R"({"list":[{},{},{}]})") << 3;
    QTest::newRow("data last") << QByteArray(R"({"data":[{}],"list":{}})") << 1;
    // The search goes one level deep: "data" holds an object here, and the list inside it is not
    // looked for.
    QTest::newRow("nothing usable") << QByteArray(R"({"data":{"slots":[{}]}})") << 0;
    QTest::newRow("a number") << QByteArray("42") << 0;
    QTest::newRow("not json") << QByteArray("<html>") << 0;
}

void TestMaintenanceScheduleRules::lessons_of_every_reply_shape()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, count);
    // The brackets let a bare value such as 42 be parsed as the element of an array. For "<html>"
    // parsing fails, the array is empty, and at(0) yields an undefined value, which must count as
    // no lessons.
    const QJsonValue data = QJsonDocument::fromJson("[" + reply + "]").array().at(0);
    QCOMPARE(Rules::lessons_of(data).size(), count);
}

void TestMaintenanceScheduleRules::filter_data()
{
    QTest::addColumn<QByteArray>("lesson");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("booked") << QByteArray(R"({"date":"2030-01-01","status":"booked"})") << "teacher" << true;
    // Spaces around the status are ignored. An admin, like a teacher, sees lessons without any
    // check of whose they are.
    QTest::newRow("status trimmed") << QByteArray(R"({"date":"2030-01-01","status":" completed "})") << "admin" << true;
    QTest::newRow("free") << QByteArray(R"({"date":"2030-01-01","status":"free"})") << "teacher" << false;
    QTest::newRow("missed") << QByteArray(R"({"date":"2030-01-01","status":"missed"})") << "teacher" << false;
    QTest::newRow("cancelled") << QByteArray(R"({"date":"2030-01-01","status":"cancelled"})") << "teacher" << false;
    // The status is matched by exact case, so "BOOKED" is as unknown as any other word.
    QTest::newRow("unknown status") << QByteArray(R"({"date":"2030-01-01","status":"BOOKED"})") << "teacher" << false;
    // The range given to is_shown() runs from 2030-01-01 to 2030-01-30 with both ends included, so
    // the 30th passes and the 31st does not.
    QTest::newRow("last day") << QByteArray(R"({"date":"2030-01-30","status":"booked"})") << "teacher" << true;
    QTest::newRow("past the last day") << QByteArray(R"({"date":"2030-01-31","status":"booked"})") << "teacher"
                                       << false;
    QTest::newRow("yesterday") << QByteArray(R"({"date":"2029-12-31","status":"booked"})") << "teacher" << false;
    QTest::newRow("no date") << QByteArray(R"({"status":"booked"})") << "teacher" << false;
    // For a student the lesson's studentId must equal the viewer's id "u1" once surrounding spaces
    // are removed.
    QTest::newRow("own lesson") << QByteArray(R"({"date":"2030-01-01","status":"booked","studentId":" u1 "})")
                                << "student" << true;
    QTest::newRow("numeric id") << QByteArray(R"({"date":"2030-01-01","status":"booked","studentId":1})") << "student"
                                << false;
    QTest::newRow("someone else's") << QByteArray(R"({"date":"2030-01-01","status":"booked","studentId":"u2"})")
                                    << "student" << false;
    QTest::newRow("not a record") << QByteArray(R"("booked")") << "teacher" << false;
}

void TestMaintenanceScheduleRules::filter()
{
    QFETCH(QByteArray, lesson);
    QFETCH(QString, role);
    QFETCH(bool, shown);
    const QJsonValue value = QJsonDocument::fromJson("[" + lesson + "]").array().at(0);
    // The last argument is the viewer as role and id. The id "u1" matters in the student rows
    // only.
    QCOMPARE(Rules::is_shown(value, "2030-01-01", "2030-01-30", {role, "u1"}), shown);
    // A student without an id sees nothing.
    if (role == QLatin1String("student"))
        QVERIFY(!Rules::is_shown(value, "2030-01-01", "2030-01-30", {role, QString()}));
}

void TestMaintenanceScheduleRules::lessons_are_ordered_by_date_and_time()
{
    // The input is out of order on purpose: c is a day later, b and a share a date so the time has
    // to decide, and x would come first at 07:00 if its free status did not remove it.
    const QJsonArray held{object_of(R"({"id":"c","date":"2030-01-02","time":"08:00","status":"booked"})"),
                          object_of(R"({"id":"b","date":"2030-01-01","time":"11:00","status":"booked"})"),
                          object_of(R"({"id":"a","date":"2030-01-01","time":"08:00","status":"completed"})"),
                          object_of(R"({"id":"x","date":"2030-01-01","time":"07:00","status":"free"})")};
    QStringList ids;
    for (const QJsonObject &lesson : Rules::visible_lessons(held, "2030-01-01", "2030-01-30", {"teacher", "t"}))
        ids << lesson.value("id").toString();
    QCOMPARE(ids, QStringList({"a", "b", "c"}));
}

void TestMaintenanceScheduleRules::date_headers_data()
{
    // clang-format off
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("header");
    QTest::newRow("today") << "2026-01-05" << "Сегодня · 5 января, понедельник";
    QTest::newRow("tomorrow") << "2026-01-06" << "Завтра · 6 января, вторник";
    QTest::newRow("later") << "2026-03-01" << "1 марта, воскресенье";
    QTest::newRow("december saturday") << "2026-12-12" << "12 декабря, суббота";
    // A date that can't be read as a calendar day comes back unchanged, so the user sees the raw
    // text instead of an empty or wrong header.
    QTest::newRow("month out of range") << "2026-13-01" << "2026-13-01";
    QTest::newRow("day zero") << "2026-01-00" << "2026-01-00";
    QTest::newRow("not a date") << "завтра" << "завтра";
    // clang-format on
}

void TestMaintenanceScheduleRules::date_headers()
{
    QFETCH(QString, date);
    QFETCH(QString, header);
    // The second and third arguments are today and tomorrow as text. A date equal to one of them
    // gets the word in front, any other gets just the day, month and weekday.
    QCOMPARE(Rules::date_header(date, "2026-01-05", "2026-01-06"), header);
}

void TestMaintenanceScheduleRules::row_texts_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("lesson");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Spaces around the time and the name are removed before they are joined, giving "08:00:
    // Сергей".
    QTest::newRow("student, named teacher")
        << QByteArray(R"({"time":" 08:00 ","teacherName":" Сергей ","teacherKind":"instructor"})") << "student"
        << "08:00: Сергей" << "инструктор";
    QTest::newRow("student, theory unnamed") << QByteArray(R"({"time":"10:00","teacherKind":"theory"})")
                                             << "student" << "10:00: Преподаватель теории" << "теория";
    // A null time gives "--:--", and an empty name counts as missing. With no kind either, the row
    // falls back to "Инструктор" and the caption to the neutral "занятие".
    QTest::newRow("student, kind unknown") << QByteArray(R"({"time":null,"teacherName":""})") << "student"
                                           << "--:--: Инструктор" << "занятие";
    QTest::newRow("teacher, named student") << QByteArray(R"({"time":"11:00","studentName":"Иван"})") << "teacher"
                                            << "11:00: Иван" << "";
    // A name made only of spaces is treated as missing too. Staff rows name the student and have
    // an empty caption.
    QTest::newRow("admin, unnamed student") << QByteArray(R"({"time":"","studentName":"  "})") << "admin"
                                            << "--:--: Ученик" << "";
    // clang-format on
}

void TestMaintenanceScheduleRules::row_texts()
{
    QFETCH(QByteArray, lesson);
    QFETCH(QString, role);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    const QJsonObject record = QJsonDocument::fromJson(lesson).object();
    // The same record is read from the viewer's side: a student gets the teacher's name and a
    // caption, other roles get the student's name.
    QCOMPARE(Rules::row_text(record, {role, "u1"}), text);
    QCOMPARE(Rules::row_caption(record, {role, "u1"}), caption);
}

// The rules work on plain values, so the tests run without an application object or event loop.
QTEST_APPLESS_MAIN(TestMaintenanceScheduleRules)
#include "tst_maintenance_schedule_rules.moc"
