/*
 * Checks the calendar file made for one lesson, from the event text to the saved file and the
 * attempt to open it. build_event() is compared with a literal text, then taken apart by escaping,
 * by line folding and by libical as an independent reader. The later tests run save() and
 * export_lesson() on a temporary data folder with a fake system that stands for desktop or
 * Android. init() renews the folder, the system and the clock before each test function and each
 * data row, so settings made in one do not reach the next.
 */
#include "fake_system_services.h"
#include "schedule/ics_export.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <libical/ical.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// Lets unique_ptr release a parsed calendar through libical's own function. Freeing the root also
// frees the components and properties inside it, so pointers taken from it are borrowed and must
// not outlive it.
struct IcalDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Ical = std::unique_ptr<icalcomponent, IcalDeleter>;

// Splits at CRLF without unfolding, so a continuation stays a line of its own with its leading
// space, as the length limit counts it. The CRLF that ends the text adds an empty last entry.
QStringList physical_lines(const QByteArray &text)
{
    return QString::fromUtf8(text).split(QStringLiteral("\r\n"));
}

// Undoes folding by removing each CRLF together with the one space after it. The argument is a
// copy because replace() changes it in place.
QByteArray unfold(QByteArray text)
{
    return text.replace("\r\n ", "");
}

} // namespace

using namespace IcsExport;

class TestIcsExport : public QObject {
    Q_OBJECT
private slots:
    void init();

    void a_plain_lesson();
    void times_data();
    void times();
    void texts_are_escaped();
    void folding_data();
    void folding();
    void libical_reads_the_file_back();
    void file_names_are_safe_data();
    void file_names_are_safe();
    void saves_with_a_copy_in_downloads();
    void opening_the_saved_file();

private:
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    // Lends raw pointers to the members. The result is valid until init() replaces them, so it is
    // built at the point of use.
    ExportTarget target() const { return {&dir_->folder(), system_.get(), clock_.get()}; }
};

void TestIcsExport::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    // The one-digit hour, minute and second show that the stamp is padded: 9:05:07 becomes 090507.
    clock_->set_utc(QDateTime(QDate(2026, 11, 1), QTime(9, 5, 7), QTimeZone::utc()));
}

void TestIcsExport::a_plain_lesson()
{
    const QString text =
        build_event(lesson_fields(QStringLiteral("2026-11-15"), QStringLiteral("08:00")), clock_->utc_now());
    // With date and time alone the UID is derived from them, the title falls back to a default and
    // no LOCATION line is written. DTSTART and DTEND carry no Z and so are floating local times,
    // 08:00 plus 90 minutes giving 09:30, while DTSTAMP is UTC. Every line, the last included,
    // ends with CRLF.
    const QString expected = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Zorvel//Lessons//RU\r\n"
                                            "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nBEGIN:VEVENT\r\n"
                                            "UID:20261115-0800@zorvel\r\nDTSTAMP:20261101T090507Z\r\n"
                                            "DTSTART:20261115T080000\r\nDTEND:20261115T093000\r\n"
                                            "SUMMARY:Занятие\r\nSTATUS:CONFIRMED\r\nSEQUENCE:0\r\n"
                                            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT120M\r\n"
                                            "DESCRIPTION:Занятие\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    QCOMPARE(text, expected);
    // A clock that gives nothing usable still stamps the event.
    QVERIFY(build_event(lesson_fields("2026-11-15", "08:00"), QDateTime()).contains("DTSTAMP:19700101T000000Z\r\n"));
}

// Empty start and end columns mean that no event can be built from the row.
void TestIcsExport::times_data()
{
    // clang-format off
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // A duration of 10 is raised to the minimum of 15, so the end is 08:15.
    QTest::newRow("at least 15 minutes") << "2026-11-15" << "08:00" << 10 << "20261115T080000" << "20261115T081500";
    QTest::newRow("over midnight") << "2026-11-15" << "23:30" << 90 << "20261115T233000" << "20261116T010000";
    QTest::newRow("over the year") << "2026-12-31" << "23:00" << 120 << "20261231T230000" << "20270101T010000";
    QTest::newRow("seconds cut") << "2026-11-15" << "08:00:00" << 90 << "20261115T080000" << "20261115T093000";
    // The hour needs two digits; 8:00 is refused rather than padded.
    QTest::newRow("one-digit hour") << "2026-11-15" << "8:00" << 90 << "" << "";
    QTest::newRow("no date") << " " << "08:00" << 90 << "" << "";
    QTest::newRow("not a date") << "2026-02-30" << "08:00" << 90 << "" << "";
    // A start at the epoch is refused like an unreadable date, although it is a valid one.
    QTest::newRow("the epoch itself") << "1970-01-01" << "00:00" << 90 << "" << "";
    // clang-format on
}

void TestIcsExport::times()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(int, duration);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const QString text = build_event(lesson_fields(date, time, {}, {}, {}, {}, duration), clock_->utc_now());
    if (start.isEmpty()) {
        QVERIFY(text.isEmpty());
        return;
    }
    // The line breaks on both sides pin the whole line, so a trailing Z or extra digits would fail
    // the check.
    QVERIFY(text.contains(QStringLiteral("\r\nDTSTART:") + start + QStringLiteral("\r\n")));
    QVERIFY(text.contains(QStringLiteral("\r\nDTEND:") + end + QStringLiteral("\r\n")));
}

void TestIcsExport::texts_are_escaped()
{
    // A CRLF pair becomes one escaped newline, and a lone CR or LF becomes one each. The
    // backslashes put before the semicolon and the comma are not escaped again.
    QCOMPARE(escape_text(QStringLiteral("a\\b;c,d\r\ne\rf\ng")), QStringLiteral("a\\\\b\\;c\\,d\\ne\\nf\\ng"));
    const QString text = build_event(lesson_fields("2026-11-15", "08:00", "Вождение", "Класс 3, этаж 2; вход со двора",
                                                   "Первая строка\nвторая", "slot.42"),
                                     clock_->utc_now());
    // These lines are short enough to stay unfolded; a fold inside one would break the plain
    // search for it.
    QVERIFY(text.contains(QStringLiteral("\r\nLOCATION:Класс 3\\, этаж 2\\; вход со двора\r\n")));
    QVERIFY(text.contains(QStringLiteral("\r\nDESCRIPTION:Первая строка\\nвторая\r\n")));
    QVERIFY(text.contains(QStringLiteral("\r\nUID:slot.42\r\n")));
}

// The first two rows stand on either side of the 75-octet limit of iCalendar. The others count
// bytes against characters: 100 Cyrillic letters take 200 bytes, and the mixed row joins one-,
// three- and four-byte characters so that cuts meet characters of different widths.
void TestIcsExport::folding_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("75 octets") << QString(75, QLatin1Char('a'));
    QTest::newRow("76 octets") << QString(76, QLatin1Char('a'));
    QTest::newRow("a hundred Cyrillic letters") << QStringLiteral("SUMMARY:") + QString(100, QChar(0x0416));
    QTest::newRow("mixed widths") << QStringLiteral("DESCRIPTION:a") + QString(40, QChar(0x20AC)) +
            QString::fromUtf8("\xF0\x9F\x9A\x97").repeated(30);
}

void TestIcsExport::folding()
{
    QFETCH(QString, line);
    const QByteArray folded = fold_line(line);
    QVERIFY(folded.endsWith("\r\n"));
    const QByteArray body = folded.chopped(2);
    // Splitting at LF leaves a CR at the end of each piece but the last; it is taken off before
    // measuring, because the limit does not count the line break.
    const QList<QByteArray> pieces = body.split('\n');
    for (int i = 0; i < pieces.size(); ++i) {
        QByteArray piece = pieces.at(i);
        if (piece.endsWith('\r'))
            piece.chop(1);
        // The space that opens a continuation counts towards the limit, so such a piece has one
        // byte less for text.
        QVERIFY2(piece.size() <= MAX_LINE_BYTES, piece.constData());
        if (i > 0)
            QVERIFY(piece.startsWith(' '));
        // A piece that is valid UTF-8 on its own split no character.
        QCOMPARE(QString::fromUtf8(piece).toUtf8(), piece);
        QVERIFY(!QString::fromUtf8(piece).contains(QChar::ReplacementCharacter));
    }
    // Folding happens exactly when it is needed: a line at the limit stays whole and one byte more
    // splits it.
    QCOMPARE(pieces.size() > 1, line.toUtf8().size() > MAX_LINE_BYTES);
    // Joining the pieces must give back the same bytes, so folding neither loses nor adds
    // anything.
    QCOMPARE(unfold(body), line.toUtf8());
}

void TestIcsExport::libical_reads_the_file_back()
{
    // Long enough in UTF-8 to be folded, with a semicolon and a comma to escape, so reading it
    // back exercises both together.
    const QString summary = QStringLiteral("Вождение по городу с инструктором; маршрут, развороты и парковка у "
                                           "торгового центра, затем площадка");
    const QString text = build_event(
        lesson_fields("2026-11-15", "08:00", summary, "Класс 3, этаж 2", "Взять права\nи очки"), clock_->utc_now());
    for (const QString &line : physical_lines(text.toUtf8()))
        QVERIFY(line.toUtf8().size() <= MAX_LINE_BYTES);
    // Proves that a fold is really present; otherwise the comparison of the summary would say
    // nothing about unfolding.
    QVERIFY(text.toUtf8().contains("\r\n "));

    const Ical calendar(icalparser_parse_string(text.toUtf8().constData()));
    QVERIFY(calendar);
    QCOMPARE(icalcomponent_isa(calendar.get()), ICAL_VCALENDAR_COMPONENT);
    icalcomponent *event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    QVERIFY(event);
    QCOMPARE(QString::fromUtf8(icalcomponent_get_summary(event)), summary);
    QCOMPARE(QString::fromUtf8(icalcomponent_get_location(event)), QStringLiteral("Класс 3, этаж 2"));
    QCOMPARE(QString::fromUtf8(icalcomponent_get_description(event)), QStringLiteral("Взять права\nи очки"));
    QCOMPARE(QString::fromUtf8(icalcomponent_get_uid(event)), QStringLiteral("20261115-0800@zorvel"));
    const icaltimetype start = icalcomponent_get_dtstart(event);
    QCOMPARE(start.year, 2026);
    QCOMPARE(start.month, 11);
    QCOMPARE(start.day, 15);
    QCOMPARE(start.hour, 8);
    QCOMPARE(start.minute, 0);
    // A start that is not UTC keeps 08:00 as the clock time wherever the calendar is opened.
    QVERIFY(!icaltime_is_utc(start));
    const icaltimetype stamp = icalcomponent_get_dtstamp(event);
    QVERIFY(icaltime_is_utc(stamp));
    icalcomponent *alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    QVERIFY(alarm);
    icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    QVERIFY(trigger);
    const icaltriggertype when = icalproperty_get_trigger(trigger);
    // libical gives the trigger in seconds, negative before the start: 120 minutes ahead is -7200.
    QCOMPARE(icaldurationtype_as_int(when.duration), -REMINDER_MINUTES * 60);
    icalproperty *action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
    QVERIFY(action);
    QCOMPARE(icalproperty_get_action(action), ICAL_ACTION_DISPLAY);
}

void TestIcsExport::file_names_are_safe_data()
{
    // clang-format off
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("name");
    QTest::newRow("from date and time") << "" << "lesson_20261115_0800.ics";
    QTest::newRow("point") << "slot.42" << "lesson_slot_42.ics";
    QTest::newRow("at sign") << "20261115-0800@zorvel" << "lesson_20261115-0800_zorvel.ics";
    // Dots turn into underscores and slashes vanish: four dots leave four underscores, and the
    // fifth is the one after lesson. No path separator is left to lead out of the folder.
    QTest::newRow("no path out") << "../../etc/passwd" << "lesson_____etcpasswd.ics";
    // Cyrillic letters, spaces, the slash and the number sign are dropped, which leaves the digit
    // 1. When nothing remains, as in the next row, the word lesson takes its place.
    QTest::newRow("nothing usable") << "Урок / №1"
                                    << "lesson_1.ics";
    QTest::newRow("nothing at all") << "Урок" << "lesson_lesson.ics";
    // clang-format on
}

void TestIcsExport::file_names_are_safe()
{
    QFETCH(QString, uid);
    QTEST(file_name(lesson_fields("2026-11-15", "08:00", {}, {}, {}, uid)), "name");
}

void TestIcsExport::saves_with_a_copy_in_downloads()
{
    const LessonFields fields = lesson_fields("2026-11-15", "08:00");
    ExportTarget partial = target();
    // Without a data folder save() reports a failure through its message.
    partial.data = nullptr;
    QCOMPARE(save(fields, partial).message, QStringLiteral("Не удалось сохранить файл календаря"));
    const SaveResult desktop = save(fields, target());
    QVERIFY(desktop.ok);
    QCOMPARE(desktop.path, QDir(dir_->folder().root()).filePath("calendar/lesson_20261115_0800.ics"));
    // With no copy in Downloads, absolute is simply the path in the data folder.
    QCOMPARE(desktop.absolute, desktop.path);
    QVERIFY(desktop.downloads.isEmpty());
    QFile saved(desktop.path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file holds the same bytes as content, so its CRLF breaks are not translated on writing.
    QCOMPARE(saved.readAll(), desktop.content.toUtf8());

    QTemporaryDir downloads;
    system_->set_android(true);
    // The trailing slash checks that the folder and the file name are joined with a single
    // separator.
    system_->set_downloads_dir(downloads.path() + QLatin1Char('/'));
    const SaveResult android = save(fields, target());
    QCOMPARE(android.downloads, downloads.path() + QStringLiteral("/lesson_20261115_0800.ics"));
    // Once a copy exists, absolute points at the copy instead of the file in the data folder.
    QCOMPARE(android.absolute, android.downloads);
    QVERIFY(QFile::exists(android.downloads));

    // A copy that cannot be made is not a failure.
    system_->set_downloads_dir(downloads.path() + QStringLiteral("/gone"));
    const SaveResult no_copy = save(fields, target());
    QVERIFY(no_copy.ok);
    QVERIFY(no_copy.downloads.isEmpty());
    QCOMPARE(no_copy.absolute, no_copy.path);

    const SaveResult broken = save(lesson_fields("2026-11-15", "8:00"), target());
    QVERIFY(!broken.ok);
    QCOMPARE(broken.message, QStringLiteral("Не удалось собрать событие календаря"));

    // A file where the folder should be.
    TempDataFolder other;
    // A plain file named calendar takes the name that the folder needs, so the folder cannot be
    // made.
    other.write(QStringLiteral("calendar"), "x");
    const SaveResult no_dir = save(fields, ExportTarget{&other.folder(), system_.get(), clock_.get()});
    QCOMPARE(no_dir.message, QStringLiteral("Не удалось создать каталог для календаря"));
}

void TestIcsExport::opening_the_saved_file()
{
    const LessonFields fields = lesson_fields("2026-11-15", "08:00");
    SaveResult result = export_lesson(fields, target(), *system_);
    QVERIFY(result.opened);
    QCOMPARE(result.message, QStringLiteral("Открываем календарь…"));
    QCOMPARE(system_->opened_urls, QStringList{QUrl::fromLocalFile(result.absolute).toString()});

    // The system now refuses to open the file; the message then names where it was saved.
    system_->open_result = false;
    result = export_lesson(fields, target(), *system_);
    QVERIFY(!result.opened);
    QCOMPARE(result.message, QStringLiteral("Календарь сохранён: ") + result.absolute);

    QTemporaryDir downloads;
    system_->set_android(true);
    system_->set_downloads_dir(downloads.path());
    // Forgets the URLs of the desktop calls, so the last check sees what the Android call alone
    // did.
    system_->opened_urls.clear();
    result = export_lesson(fields, target(), *system_);
    QVERIFY(!result.opened);
    QCOMPARE(result.message, QStringLiteral("Календарь сохранён: ") + downloads.path() + "/lesson_20261115_0800.ics");
    // On Android nothing is handed to the system to open; the user is told the path of the copy in
    // Downloads.
    QVERIFY(system_->opened_urls.isEmpty());

    // A default SaveResult is not ok, which is told apart from one that is ok but has no path.
    QCOMPARE(open_saved(SaveResult{}, *system_).message, QStringLiteral("Файл не сохранён"));
    SaveResult no_path;
    no_path.ok = true;
    QCOMPARE(open_saved(no_path, *system_).message, QStringLiteral("Файл календаря сохранён, но путь неизвестен"));
}

QTEST_GUILESS_MAIN(TestIcsExport)
#include "tst_ics_export.moc"
