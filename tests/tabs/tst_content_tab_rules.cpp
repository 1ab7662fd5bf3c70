// The content forms' reading of dates and times, their checks, and the words of a refused change.
#include "tabs/content_tab_rules.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

using ContentTabRules::Fields;

// The functions under test take plain values and return plain values, so there is no fixture and
// the tests share no state. Each slot ending in _data fills the table that the slot of the same
// name reads row by row. A form check answers with the field to mark and the message to show, and
// both are empty when the form passes.
class TestContentTabRules : public QObject {
    Q_OBJECT
private slots:
    void reads_dates_data();
    void reads_dates();
    void reads_times_data();
    void reads_times();
    void material_check_data();
    void material_check();
    void lesson_check_data();
    void lesson_check();
    void payloads_leave_out_an_empty_link_or_place();
    void lesson_times_default_to_the_next_hour();
    void dropped_change_text_data();
    void dropped_change_text();
    void openable_links_data();
    void openable_links();
    void peer_and_editing_follow_the_role();
    void ids_from_the_user_record_data();
    void ids_from_the_user_record();
    void long_body_is_cut();
};

void TestContentTabRules::reads_dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: no date
    // clang-format off
    QTest::newRow("day first") << "5.3.2026" << QDate(2026, 3, 5);
    QTest::newRow("year first") << "2026-03-05" << QDate(2026, 3, 5);
    // Spaces are dropped around each part, not just at the ends of the text.
    QTest::newRow("padded, spaces") << "  05 . 03 . 2026 " << QDate(2026, 3, 5);
    // 2024 divides by 4, so the day exists, and 2025 doesn't. 2100 divides by 100 but not by 400,
    // so it is no leap year either, although the year itself is within the accepted range.
    QTest::newRow("leap day") << "29.02.2024" << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << "29.02.2025" << QDate();
    QTest::newRow("century not leap") << "29.02.2100" << QDate();
    QTest::newRow("april 31") << "31.04.2026" << QDate();
    // The nearest day below the accepted years. The next row has the nearest one above, so the
    // range is 2000 to 2100 with both ends included.
    QTest::newRow("before 2000") << "31.12.1999" << QDate();
    QTest::newRow("after 2100") << "01.01.2101" << QDate();
    QTest::newRow("two parts") << "05.03" << QDate();
    QTest::newRow("four parts") << "05.03.2026.1" << QDate();
    QTest::newRow("letters") << "пять.03.2026" << QDate();
    // Split at the dots this gives an empty part and then 5, 3 and 2026. Skipping empty parts
    // would turn it into a valid 5 March.
    QTest::newRow("leading dot") << ".5.3.2026" << QDate();
    // A general integer conversion takes "+5" as 5, so the parts have to be checked for digits.
    QTest::newRow("signed part") << "+5.3.2026" << QDate();
    QTest::newRow("empty") << "  " << QDate();
    // The order is fixed as day first: the text isn't tried again as 13 January.
    QTest::newRow("month 13") << "01.13.2026" << QDate();
    // clang-format on
}

void TestContentTabRules::reads_dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const std::optional<QDate> read = ContentTabRules::parse_date(text);
    // Compared before the value is read, because dereferencing an empty optional is undefined.
    QCOMPARE(read.has_value(), date.isValid());
    if (read)
        QCOMPARE(*read, date);
}

void TestContentTabRules::reads_times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("time"); // empty: no time
    // clang-format off
    QTest::newRow("dot") << "9.30" << "09:30";
    // A third part is allowed and dropped, not rounded: 45 seconds don't make it 10:31.
    QTest::newRow("seconds ignored") << "10:30:45" << "10:30";
    QTest::newRow("midnight") << "0:00" << "00:00";
    // Hours end at 23, so the end of a day can't be written as 24:00.
    QTest::newRow("24 hours") << "24:00" << "";
    QTest::newRow("60 minutes") << "10:60" << "";
    QTest::newRow("hour only") << "10" << "";
    QTest::newRow("letters") << "aa:bb" << "";
    // The empty part after the colon is no number and must not count as zero minutes.
    QTest::newRow("empty minute") << "10:" << "";
    // clang-format on
}

void TestContentTabRules::reads_times()
{
    QFETCH(QString, text);
    QFETCH(QString, time);
    const std::optional<QTime> read = ContentTabRules::parse_time(text);
    // Turns the reading back into form text, so "9.30" is compared as "09:30", and a failed
    // reading becomes the empty string of its row.
    QCOMPARE(read ? ContentTabRules::time_field(*read) : QString(), time);
}

void TestContentTabRules::material_check_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("body_size");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("Перекрёстки");
    // 8 characters of scheme and 493 letters make 501, one over the limit.
    const QString long_url = QStringLiteral("https://") + QString(493, QLatin1Char('a'));
    // Also shows that a host in Cyrillic letters passes the link check.
    QTest::newRow("fine") << ok << "" << 10 << "https://школа.рф/a"
                          << ""
                          << "";
    // The title is trimmed before the check, so spaces alone count as no title.
    QTest::newRow("spaces only") << "   "
                                 << "" << 0 << ""
                                 << "title"
                                 << "Введите название материала";
    QTest::newRow("title 201") << QString(201, QLatin1Char('t')) << "" << 0 << ""
                               << "title"
                               << "Название длиннее 200 символов";
    // 202 characters as typed but 200 after trimming. The limit applies to the trimmed text, and
    // 200 itself is still allowed.
    QTest::newRow("title 200 padded") << QStringLiteral("  ") + QString(200, QLatin1Char('t')) << "" << 0 << ""
                                      << ""
                                      << "";
    QTest::newRow("summary 501") << ok << QString(501, QLatin1Char('s')) << 0 << ""
                                 << "summary"
                                 << "Описание длиннее 500 символов";
    QTest::newRow("body too long") << ok << "" << 20001 << ""
                                   << "body"
                                   << "Текст материала слишком длинный";
    QTest::newRow("url 501") << ok << "" << 0 << long_url << "url"
                             << "Ссылка длиннее 500 символов";
    QTest::newRow("ftp") << ok << "" << 0 << "ftp://host/file"
                         << "url"
                         << "Ссылка должна начинаться с http:// или https://";
    // Two fields are wrong here and just the title is reported: the check stops at the first
    // fault, with the title ahead of the link.
    QTest::newRow("title before url") << ""
                                      << "" << 0 << "ftp://x"
                                      << "title"
                                      << "Введите название материала";
}

void TestContentTabRules::material_check()
{
    QFETCH(QString, title);
    QFETCH(QString, summary);
    QFETCH(int, body_size);
    QFETCH(QString, url);
    QFETCH(QString, field);
    QFETCH(QString, message);
    // The rows give the body as a length, and the text is built here.
    const Fields fields{{"title", title}, {"summary", summary}, {"body", QString(body_size, 'b')}, {"url", url}};
    const ContentTabRules::FormCheck check = ContentTabRules::check_material(fields);
    QCOMPARE(check.field, field);
    QCOMPARE(check.message, message);
}

void TestContentTabRules::lesson_check_data()
{
    QTest::addColumn<QString>("start_date");
    QTest::addColumn<QString>("start_time");
    QTest::addColumn<QString>("end_date");
    QTest::addColumn<QString>("end_time");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("fine") << "05.03.2026" << "10:00" << "2026-03-05" << "11.30" << "Автодром" << "" << "";
    // The day doesn't exist in 2025, and it gets the same message as text in the wrong format.
    QTest::newRow("start date") << "29.02.2025" << "10:00" << "05.03.2026" << "11:30" << "" << "start_date" << "Дата начала в формате дд.мм.гггг";
    QTest::newRow("start time") << "05.03.2026" << "24:00" << "05.03.2026" << "11:30" << "" << "start_time" << "Время начала в формате чч:мм";
    // A slash is not an accepted separator, though dots and dashes are.
    QTest::newRow("end date") << "05.03.2026" << "10:00" << "5/3/2026" << "11:30" << "" << "end_date" << "Дата окончания в формате дд.мм.гггг";
    QTest::newRow("end time") << "05.03.2026" << "10:00" << "05.03.2026" << "x" << "" << "end_time" << "Время окончания в формате чч:мм";
    // The same moment in two spellings. The readings are compared, not the texts, and a lesson of
    // zero length is refused.
    QTest::newRow("end equals start") << "05.03.2026" << "10:00" << "5.3.2026" << "10.00" << "" << "end_time" << "Время окончания должно быть позже начала";
    // 23:00 is the later clock time but falls a day earlier, so date and time have to be compared
    // together. The end time is the field marked, even though the date causes the fault.
    QTest::newRow("end before start") << "05.03.2026" << "10:00" << "04.03.2026" << "23:00" << "" << "end_time" << "Время окончания должно быть позже начала";
    // The times are valid in this row because a fault in them would be reported instead of the
    // place.
    QTest::newRow("place 201") << "05.03.2026" << "10:00" << "05.03.2026" << "11:00" << QString(201, 'p') << "place" << "Место длиннее 200 символов";
    // clang-format on
}

void TestContentTabRules::lesson_check()
{
    QFETCH(QString, start_date);
    QFETCH(QString, start_time);
    QFETCH(QString, end_date);
    QFETCH(QString, end_time);
    QFETCH(QString, place);
    QFETCH(QString, field);
    QFETCH(QString, message);
    const Fields fields{{"title", "Площадка"},  {"start_date", start_date}, {"start_time", start_time},
                        {"end_date", end_date}, {"end_time", end_time},     {"place", place}};
    const ContentTabRules::FormCheck check = ContentTabRules::check_lesson(fields);
    QCOMPARE(check.field, field);
    QCOMPARE(check.message, message);
    // With the dates missing altogether, the blank title must still be the fault reported, so it
    // is checked before them.
    QCOMPARE(ContentTabRules::check_lesson(Fields{{"title", " "}}).message, QStringLiteral("Введите название занятия"));
}

void TestContentTabRules::payloads_leave_out_an_empty_link_or_place()
{
    // Text is trimmed at both ends, line breaks included. The link holds nothing but spaces, so
    // its key is left out instead of being sent empty.
    const QJsonObject material = ContentTabRules::material_payload(
        Fields{{"title", " Знаки "}, {"summary", " кратко "}, {"body", "\nтекст\n"}, {"url", "  "}});
    QCOMPARE(material, (QJsonObject{{"title", "Знаки"}, {"summary", "кратко"}, {"body", "текст"}}));
    // An edit names the emptied link, so the server clears it.
    QCOMPARE(ContentTabRules::edit_payload(material, "url").value("url"), QJsonValue(QString()));
    // 31 February can't be read, so endsAt comes out as an empty string. Building the payload
    // refuses nothing: a bad date has to be caught by check_lesson() before. The start is written
    // without a zone.
    const QJsonObject lesson = ContentTabRules::lesson_payload(Fields{{"title", "Площадка"},
                                                                      {"start_date", "5.3.2026"},
                                                                      {"start_time", "9.05"},
                                                                      {"end_date", "31.02.2026"},
                                                                      {"end_time", "10:00"},
                                                                      {"place", " Автодром "}});
    QCOMPARE(lesson,
             (QJsonObject{
                 {"title", "Площадка"}, {"startsAt", "2026-03-05T09:05:00"}, {"endsAt", ""}, {"place", "Автодром"}}));
}

void TestContentTabRules::lesson_times_default_to_the_next_hour()
{
    // Twenty minutes before midnight, so rounding 23:40:10 up to the full hour also moves the
    // date: the start is 00:00 on the 6th, and the end follows 90 minutes later at 01:30.
    const QDateTime now(QDate(2026, 3, 5), QTime(23, 40, 10));
    ContentTabRules::LessonTimes fresh = ContentTabRules::lesson_times(QString(), QString(), now);
    QCOMPARE(fresh.start_date, QStringLiteral("06.03.2026"));
    QCOMPARE(fresh.start_time, QStringLiteral("00:00"));
    QCOMPARE(fresh.end_date, QStringLiteral("06.03.2026"));
    QCOMPARE(fresh.end_time, QStringLiteral("01:30"));
    // The start keeps the clock time it was written with, 10:15, and the Z causes no shift to
    // local time. The end can't be read, so it is the start plus 90 minutes, 11:45, and not a time
    // taken from now.
    const ContentTabRules::LessonTimes no_end =
        ContentTabRules::lesson_times(QStringLiteral("2026-04-01T10:15:00Z"), QStringLiteral("soon"), now);
    QCOMPARE(no_end.start_time, QStringLiteral("10:15"));
    QCOMPARE(no_end.end_date, QStringLiteral("01.04.2026"));
    QCOMPARE(no_end.end_time, QStringLiteral("11:45"));
}

void TestContentTabRules::dropped_change_text_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("edit lesson 404") << "edit_schedule" << " Площадка " << "NOT_FOUND" << "Не удалось изменить занятие «Площадка»: Запись не найдена на сервере";
    // Without a title the quotation marks are left out as well.
    QTest::newRow("delete material") << "delete_material" << "" << "FORBIDDEN" << "Не удалось удалить материал: Нет прав на это действие";
    // This code has no wording of its own, so the server's message is used.
    QTest::newRow("create material") << "create_material" << "Знаки" << "CONFLICT" << "Не удалось добавить материал «Знаки»: Занято";
    // A kind that isn't known still gives a full sentence, with general words for the action and
    // the record.
    QTest::newRow("unknown kind") << "move_thing" << "" << "VALIDATION_ERROR" << "Не удалось сохранить запись: Занято";
    // clang-format on
}

void TestContentTabRules::dropped_change_text()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(QString, text);
    // The title is read from the payload of the queued change.
    const QJsonObject change{{"kind", kind}, {"payload", QJsonObject{{"title", title}}}};
    // The server's message is the same in all rows, so the rows with other words show that
    // NOT_FOUND and FORBIDDEN replace it.
    QCOMPARE(ContentTabRules::dropped_change_text(change, QJsonObject{{"code", code}, {"message", "Занято"}}), text);
}

void TestContentTabRules::openable_links_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://pdd.example/rules?x=1" << true;
    // The scheme is compared without regard to case.
    QTest::newRow("http upper") << "HTTP://pdd.example" << true;
    // The right scheme isn't enough: a link without a host must not open.
    QTest::newRow("no host") << "https://" << false;
    // This row and the next two have schemes that aren't web links. Just http and https may pass,
    // since other schemes can run script, reach local files or start other programs.
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("intent") << "intent://x#Intent;end" << false;
    QTest::newRow("space in host") << "https://a b/" << false;
}

void TestContentTabRules::openable_links()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    QCOMPARE(ContentTabRules::openable_link(url), opens);
}

void TestContentTabRules::peer_and_editing_follow_the_role()
{
    // One id is padded text and the other a number; both must come out as plain text.
    const QJsonObject user{{"teacherInstructorId", " i1 "}, {"teacherTheoryId", 42}};
    QCOMPARE(ContentTabRules::peer_id(true, "student", user, "teacherInstructorId"), QStringLiteral("i1"));
    QCOMPARE(ContentTabRules::peer_id(true, "student", user, "teacherTheoryId"), QStringLiteral("42"));
    // The record names an instructor, but the role decides: a teacher gets no peer from it.
    QCOMPARE(ContentTabRules::peer_id(true, "teacher", user, "teacherInstructorId"), QString());
    // With the first argument false the answer is empty whatever the role and the record say.
    // can_edit() follows the same rule below.
    QCOMPARE(ContentTabRules::peer_id(false, "student", user, "teacherInstructorId"), QString());
    for (const char *role : {"teacher", "admin", "superadmin"})
        QVERIFY(ContentTabRules::can_edit(true, role));
    QVERIFY(!ContentTabRules::can_edit(true, "student"));
    QVERIFY(!ContentTabRules::can_edit(false, "teacher"));
}

void TestContentTabRules::ids_from_the_user_record_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("id");
    QTest::newRow("text, trimmed") << QJsonValue(" u-7 ") << "u-7";
    QTest::newRow("whole number") << QJsonValue(77) << "77";
    // Cutting this to 42 would give an id that could belong to someone else.
    QTest::newRow("fraction keeps its digits") << QJsonValue(42.5) << "42.5";
    // Far beyond any integer type, so it has to be written as a floating-point number. The text
    // shows 17 significant digits.
    QTest::newRow("huge number") << QJsonValue(1e300) << "1.0000000000000001e+300";
    // A flag must give no id, and not "true" or "1".
    QTest::newRow("flag") << QJsonValue(true) << "";
    QTest::newRow("null") << QJsonValue() << "";
    // This text stands for a missing value, so it must not pass as an id.
    QTest::newRow("server's null text") << QJsonValue("<null>") << "";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"id", 1}}) << "";
}

void TestContentTabRules::ids_from_the_user_record()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, id);
    QCOMPARE(
        ContentTabRules::peer_id(true, "student", QJsonObject{{"teacherInstructorId", value}}, "teacherInstructorId"),
        id);
    // The same table serves both functions, so a value is read alike as the user's own id and as a
    // peer's.
    QCOMPARE(ContentTabRules::owner_id(QJsonObject{{"id", value}}), id);
}

void TestContentTabRules::long_body_is_cut()
{
    // The limit is 600 characters, and the mark comes on top: 601 go in, and 600 plus the ellipsis
    // come out.
    QCOMPARE(ContentTabRules::body_preview(QString(601, 'x')), QString(600, 'x') + QStringLiteral("…"));
    // Trimmed before counting: 603 characters come down to 600, so nothing is cut and no mark is
    // added.
    QCOMPARE(ContentTabRules::body_preview(QStringLiteral("  ") + QString(600, 'x') + QStringLiteral(" ")),
             QString(600, 'x'));
    // A character outside the basic plane counts once and is never cut in half.
    const QString car = QStringLiteral("\U0001F697");
    // A QString stores the car as two units, so the text has a size of 601 but counts as 600
    // characters and stays whole.
    QCOMPARE(ContentTabRules::body_preview(QString(599, 'x') + car), QString(599, 'x') + car);
    // One character more, 601 in all. The cut falls behind the car and keeps both of its units;
    // cutting at unit 600 would leave half of it.
    QCOMPARE(ContentTabRules::body_preview(QString(599, 'x') + car + QStringLiteral("y")),
             QString(599, 'x') + car + QStringLiteral("…"));
    // 598 letters and two cars make 600 characters in 602 units, still within the limit.
    QCOMPARE(ContentTabRules::body_preview(QString(598, 'x') + car + car), QString(598, 'x') + car + car);
}

// Runs without an application object, so the rules tested here must not come to need an event
// loop.
QTEST_APPLESS_MAIN(TestContentTabRules)
#include "tst_content_tab_rules.moc"
