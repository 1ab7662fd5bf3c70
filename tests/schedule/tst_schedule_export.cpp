/*
 * Checks how lessons become a text file: the text itself, the date, time and name rules it rests
 * on, the saving to a folder, and the download that picks its slots from the panel, the cached
 * snapshot or the server. ApiFixture supplies a fake server, clock, system and data folder, which
 * init starts and cleanup stops around a test. The download is a coroutine, so tests run it to its
 * end with QCoro::waitFor before checking the result, the toasts and the number of fetches.
 * Expected texts are compared whole, which covers order, headings, blank lines and the total at
 * once.
 */
#include "api_fixture.h"
#include "file_size_limit.h"
#include "recording_toasts.h"
#include "schedule/schedule_download.h"
#include "schedule/schedule_export.h"
#include "schedule/slot_cache.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text that is not a JSON array yields an empty list without an error, which would look like a
// schedule without lessons.
QJsonArray list_of(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

// A teacher's week: two days, a repeat, two students at one time, a theory lesson, and slots
// that are no lessons.
const char *WEEK = R"([
  {"status":"booked","date":"2026-11-16","time":"09:30","studentName":"Вера"},
  {"status":" Booked ","date":"2026-11-15","time":"08:00:00","studentName":"Борис"},
  {"status":"completed","date":"15.11.2026","time":"08:00","student":{"fullName":"Анна"}},
  {"status":"booked","date":"2026-11-15T08:00:00","time":"08:00","studentName":"Анна"},
  {"status":"cancel_requested","date":"2026-11-15","time":"11:00","place":"Теория, класс 2"},
  {"status":"booked","date":"2026-11-15","time":"12:30"},
  {"status":"free","date":"2026-11-15","time":"14:00","studentName":"Нет"},
  {"status":"missed","date":"2026-11-15","time":"15:30","studentName":"Нет"},
  {"status":"booked","date":"2026-11-15","time":"8:00","studentName":"Нет"},
  {"status":"booked","date":"1969-12-31","time":"08:00","studentName":"Нет"},
  "not a record"
])";

// Анна's two records differ in date format and in where the name stands, yet become one line once
// normalised. At the same time names are sorted, so Анна precedes Борис. The free and missed
// slots, the hour "8:00", the year 1969 and the bare string are left out: four lessons on the 15th
// and one on the 16th make 5.
const char *WEEK_FOR_TEACHER = "=== 15.11.2026, воскресенье ===\n"
                               "08:00: Анна\n"
                               "08:00: Борис\n"
                               "11:00: Теория\n"
                               "12:30: Ученик не указан\n"
                               "\n"
                               "=== 16.11.2026, понедельник ===\n"
                               "09:30: Вера\n"
                               "\n"
                               "Всего занятий: 5";

// The records name the teacher in different places: a teacherName overruled by the kind, a title,
// instructorName and a nested record. "Вождение" names nobody, and the last title already carries
// the prefix, which must not be doubled.
const char *STUDENT_VIEW = R"([
  {"status":"booked","date":"2026-11-15","time":"08:00","teacherName":"Пётр","kind":"Theory"},
  {"status":"booked","date":"2026-11-15","time":"09:30","title":"Занятие с Ильёй"},
  {"status":"booked","date":"2026-11-15","time":"11:00","instructorName":" Олег "},
  {"status":"booked","date":"2026-11-15","time":"12:30","teacher":{"fullName":"Мария"}},
  {"status":"booked","date":"2026-11-15","time":"14:00","title":"Вождение"},
  {"status":"booked","date":"30.02.2026","time":"08:00","title":"Инструктор: Иван"}
])";

// 30 February passes the range checks, sorts before November and has no weekday.
const char *STUDENT_TEXT = "=== 30.02.2026,  ===\n"
                           "08:00: Инструктор: Иван\n"
                           "\n"
                           "=== 15.11.2026, воскресенье ===\n"
                           "08:00: Теория\n"
                           "09:30: Инструктор: Ильёй\n"
                           "11:00: Инструктор: Олег\n"
                           "12:30: Инструктор: Мария\n"
                           "14:00: Инструктор не указан\n"
                           "\n"
                           "Всего занятий: 6";

// A file that cannot be opened reads as empty, so comparing with non-empty text also proves that
// the file exists.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QObject has to stay the first base, because moc requires it. The fixture is inherited as
// protected, so the tests use its members directly.
class TestScheduleExport : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void view_follows_mode_then_role_data();
    void view_follows_mode_then_role();
    void dates_and_times_data();
    void dates_and_times();
    void prefixes_are_made_safe_data();
    void prefixes_are_made_safe();
    void saves_in_the_data_folder_and_overwrites();
    void saves_in_downloads_on_android_and_falls_back();
    void a_failed_write_leaves_no_file();

    void download_uses_the_panel_slots_without_a_request();
    void download_uses_the_snapshot_with_queued_changes();
    void download_offline_without_slots_warns();
    void download_fetches_when_online();
    void download_of_a_panel_gone_shows_nothing();
    void a_student_download_holds_only_their_lessons_data();
    void a_student_download_holds_only_their_lessons();

private:
    // Holds pointers to objects the fixture owns, so a target must not be kept beyond the test
    // that made it.
    ExportTarget target() const { return {&dir_->folder(), system_.get(), clock_.get()}; }
    ScheduleDownloadLinks links(int *fetches);
    // Belongs to the test object and so lives through all tests; init empties it, or toasts of an
    // earlier test would be counted.
    RecordingToasts toasts_;
};

// Qt Test calls this before every test function and every data row, and cleanup after it, so each
// row starts with a freshly started fixture.
void TestScheduleExport::init()
{
    QVERIFY(start_api(QStringLiteral("access")));
    // Noon local time on 15 November 2026, a Sunday. The dates in the expected file names come
    // from this clock.
    clock_->set_utc(QDateTime(QDate(2026, 11, 15), QTime(12, 0)).toUTC());
    toasts_.shown.clear();
}

void TestScheduleExport::cleanup()
{
    stop_api();
}

// The expected text depends on the viewer: a teacher's file names the students, a student's file
// names the teacher.
void TestScheduleExport::texts_data()
{
    // clang-format off
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    // The mode "admin" does not select a view by itself, so the role "teacher" does.
    QTest::newRow("teacher's week") << WEEK << "teacher" << "admin" << WEEK_FOR_TEACHER;
    QTest::newRow("student's labels") << STUDENT_VIEW << "student" << "" << STUDENT_TEXT;
    // No lessons still give a text with the total, not an empty one.
    QTest::newRow("empty list") << "[]" << "teacher" << "" << "Всего занятий: 0";
    QTest::newRow("no lessons") << R"([{"status":"free","date":"2026-11-15","time":"08:00"},
                                      {"status":"closed","date":"2026-11-15","time":"09:30"},
                                      {"status":"cancelled","date":"2026-11-15","time":"11:00"}])"
                                << "teacher" << "" << "Всего занятий: 0";
    // clang-format on
}

void TestScheduleExport::texts()
{
    QFETCH(QString, records);
    QFETCH(QString, role);
    QFETCH(QString, mode);
    // Compares the text before saving, hence without the closing line break that save adds.
    QTEST(ScheduleExport::build_text(list_of(records.toUtf8().constData()), role, mode), "expected");
}

// A mode of teacher or student decides first, trimmed and in any letter case. Any other mode
// leaves it to the role, and a role not known as staff gets the student's view.
void TestScheduleExport::view_follows_mode_then_role_data()
{
    // clang-format off
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("view");
    QTest::newRow("mode teacher") << "student" << " Teacher " << "teacher";
    QTest::newRow("mode student") << "admin" << "student" << "student";
    QTest::newRow("admin mode leaves it to the role") << " Manager " << "admin" << "teacher";
    QTest::newRow("staff") << "staff" << "" << "teacher";
    // Roles are compared as whole words: containing "admin" is not enough.
    QTest::newRow("superadmin is no teacher") << "superadmin" << "" << "student";
    QTest::newRow("guest") << "guest" << "" << "student";
    // clang-format on
}

void TestScheduleExport::view_follows_mode_then_role()
{
    QFETCH(QString, role);
    QFETCH(QString, mode);
    QTEST(ScheduleExport::view_for(role, mode), "view");
}

// A row holds two unrelated cases, one for dates and one for times. Accepted values come out as
// yyyy-MM-dd and HH:mm, refused ones as empty text.
void TestScheduleExport::dates_and_times_data()
{
    // clang-format off
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("normal_date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("normal_time");
    QTest::newRow("iso") << " 2026-11-15 " << "2026-11-15" << "08:00" << "08:00";
    // Single digits are padded in dates with points, and seconds are cut from the time.
    QTest::newRow("points") << "5.1.2026" << "2026-01-05" << "08:00:00" << "08:00";
    QTest::newRow("date-time") << "2026-11-15T23:59:00Z" << "2026-11-15" << " 23:59 " << "23:59";
    // The day is not checked against the length of the month, and the time is checked for its
    // shape of two digits, a colon and two digits, not for its range.
    QTest::newRow("february 30 passes") << "30.02.2026" << "2026-02-30" << "25:99" << "25:99";
    // A one-digit hour does not have that shape and is refused rather than padded, unlike a
    // one-digit day.
    QTest::newRow("1969 rejected") << "1969-12-31" << "" << "8:00" << "";
    QTest::newRow("month 13") << "2026-13-01" << "" << "08-00" << "";
    QTest::newRow("leading point") << ".11.2026" << "" << "ab:cd" << "";
    QTest::newRow("two parts") << "2026-11" << "" << "" << "";
    // clang-format on
}

void TestScheduleExport::dates_and_times()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QTEST(ScheduleExport::normalize_date(date), "normal_date");
    QTEST(ScheduleExport::normalize_time(time), "normal_time");
}

// A prefix is lowered and reduced to the characters allowed in a name. If nothing remains, as with
// Cyrillic text, the default prefix is used.
void TestScheduleExport::prefixes_are_made_safe_data()
{
    // clang-format off
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::newRow("default") << "raspisanie" << "raspisanie_15.11.2026.txt";
    QTest::newRow("empty") << "" << "raspisanie_15.11.2026.txt";
    QTest::newRow("cyrillic only") << " Расписание, моё! " << "raspisanie_15.11.2026.txt";
    QTest::newRow("letters kept") << "Test Features" << "testfeatures_15.11.2026.txt";
    // Points and slashes are dropped, so the result is a bare name and cannot lead to another
    // folder.
    QTest::newRow("no way out of the folder") << "../../etc/x" << "etcx_15.11.2026.txt";
    // clang-format on
}

void TestScheduleExport::prefixes_are_made_safe()
{
    QFETCH(QString, prefix);
    QTEST(ScheduleExport::file_name(prefix, QDate(2026, 11, 15)), "name");
}

void TestScheduleExport::saves_in_the_data_folder_and_overwrites()
{
    // Blank text is replaced by the total of an empty schedule, so the saved file is never blank.
    ScheduleExport::SaveResult first = ScheduleExport::save(QStringLiteral("  "), target());
    QVERIFY(first.ok);
    QVERIFY(!first.downloads);
    QCOMPARE(first.file_name, QStringLiteral("raspisanie_15.11.2026.txt"));
    QCOMPARE(first.absolute, dir_->path(first.file_name));
    QCOMPARE(read_file(first.absolute), QByteArray("Всего занятий: 0\n"));

    // Same prefix and same day give the same name, so the second save replaces the first instead
    // of adding a numbered copy.
    const ScheduleExport::SaveResult second = ScheduleExport::save(QString::fromUtf8(WEEK_FOR_TEACHER), target());
    QCOMPARE(second.absolute, first.absolute);
    // The returned content is what was written, including the line break added at the end.
    QCOMPARE(second.content, QString::fromUtf8(WEEK_FOR_TEACHER) + QLatin1Char('\n'));
    QCOMPARE(read_file(second.absolute), second.content.toUtf8());

    // A target missing a part reports that it could not save.
    ExportTarget partial = target();
    partial.system = nullptr;
    const ScheduleExport::SaveResult none = ScheduleExport::save(QStringLiteral("x"), partial);
    QVERIFY(!none.ok);
    QCOMPARE(none.message, QStringLiteral("Не удалось сохранить файл расписания"));
}

void TestScheduleExport::saves_in_downloads_on_android_and_falls_back()
{
    QTemporaryDir downloads;
    system_->set_android(true);
    // The trailing slash must not be doubled: the path expected below has a single one before the
    // file name.
    system_->set_downloads_dir(downloads.path() + QLatin1Char('/'));
    const ScheduleExport::SaveResult saved =
        ScheduleExport::save(QStringLiteral("x\n"), target(), QStringLiteral("Test"));
    QVERIFY(saved.ok);
    QVERIFY(saved.downloads);
    QCOMPARE(saved.path, downloads.path() + QStringLiteral("/test_15.11.2026.txt"));
    QCOMPARE(saved.absolute, saved.path);
    QCOMPARE(read_file(saved.path), QByteArray("x\n"));

    // This folder does not exist, so the write there fails. The save must then go to the data
    // folder and still succeed, with downloads false to tell where the file went.
    system_->set_downloads_dir(downloads.path() + QStringLiteral("/missing/folder"));
    const ScheduleExport::SaveResult fallback = ScheduleExport::save(QStringLiteral("y"), target());
    QVERIFY(fallback.ok);
    QVERIFY(!fallback.downloads);
    QCOMPARE(read_file(dir_->path(QStringLiteral("raspisanie_15.11.2026.txt"))), QByteArray("y\n"));
}

void TestScheduleExport::a_failed_write_leaves_no_file()
{
    // 64 KiB against a limit of 1024 bytes, so the write cannot complete.
    const QString big = QString(64 * 1024, QLatin1Char('x'));
    ScheduleExport::SaveResult saved;
    {
        // The inner block keeps the limit to the save alone; the result is declared outside it so
        // that it can be checked afterwards.
        FileSizeLimit limit(1024);
        saved = ScheduleExport::save(big, target());
    }
    QVERIFY(!saved.ok);
    QCOMPARE(saved.message, QStringLiteral("Не удалось сохранить файл расписания"));
    QVERIFY(saved.path.isEmpty());
    // A cut-off file would look like a complete schedule, so nothing may remain under the final
    // name.
    QVERIFY(!QFile::exists(dir_->path(QStringLiteral("raspisanie_15.11.2026.txt"))));
}

// Wires a download to the fixture as a teacher, with no panel slots and no cache set; tests add
// the source they need. The counter is written through the pointer, so it must outlive the
// download.
ScheduleDownloadLinks TestScheduleExport::links(int *fetches)
{
    ScheduleDownloadLinks links;
    links.api = api_.get();
    links.toasts = &toasts_;
    links.role = QStringLiteral("teacher");
    links.mode = QStringLiteral("teacher");
    links.target = target();
    ApiClient *api = api_.get();
    // The captures live in the lambda object and not in the coroutine's frame, so that object has
    // to exist until the task ends. The tests keep the links in a local variable across waitFor.
    links.fetch_slots = [api, fetches]() -> QCoro::Task<ApiOutcome> {
        // Counted before the request goes out, so a failed request would count as well.
        ++*fetches;
        const QString path = QStringLiteral("/slots");
        co_return co_await api->get_json(path);
    };
    return links;
}

void TestScheduleExport::download_uses_the_panel_slots_without_a_request()
{
    int fetches = 0;
    ScheduleDownloadLinks with_slots = links(&fetches);
    with_slots.panel_slots = list_of(WEEK);
    // The health check would report the server as down, and the download must still succeed from
    // the panel's slots.
    server_->route("GET", "/health", FakeReply::error(503, "SERVER_ERROR", "down"));
    const ScheduleExport::SaveResult saved = QCoro::waitFor(ScheduleDownload::download_schedule(with_slots));
    QVERIFY(saved.ok);
    QCOMPARE(fetches, 0);
    QCOMPARE(saved.content, QString::fromUtf8(WEEK_FOR_TEACHER) + QLatin1Char('\n'));
    // Exactly one toast appears, and it names the full path so that the user can find the file.
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Сохранено: ") + saved.absolute});
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Success);
}

void TestScheduleExport::download_uses_the_snapshot_with_queued_changes()
{
    // The store's file lies in the fixture's data folder, so the test does not touch a real cache.
    auto store = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    SlotCache cache(store);
    // The snapshot below is saved under this same owner id.
    cache.bind_owner(QStringLiteral("t1"));
    // The offline booking as the panel leaves it: applied to the snapshot and queued.
    cache.save_snapshot(
        list_of(R"([{"id":"s1","status":"booked","date":"2026-11-16","time":"09:30","studentName":"Вера"},
                                    {"id":"s2","status":"free","date":"2026-11-16","time":"11:00"}])"),
        QStringLiteral("t1"));
    // The booking is now both in the snapshot and in the queue. It must appear once in the file,
    // hence the total of 1; the free slot s2 is no lesson.
    cache.enqueue(
        QJsonObject{{"kind", "book"}, {"slotId", "s1"}, {"date", "2026-11-16"}, {"times", QJsonArray{"09:30"}}});
    int fetches = 0;
    ScheduleDownloadLinks from_cache = links(&fetches);
    from_cache.cache = cache;
    const ScheduleExport::SaveResult saved = QCoro::waitFor(ScheduleDownload::download_schedule(from_cache));
    QVERIFY(saved.ok);
    QCOMPARE(fetches, 0);
    QCOMPARE(saved.content, QStringLiteral("=== 16.11.2026, понедельник ===\n09:30: Вера\n\nВсего занятий: 1\n"));
}

// With no panel slots, no snapshot and a failing health check there is no source left. The result
// carries the message, one warning is shown, and neither a request nor a file is made.
void TestScheduleExport::download_offline_without_slots_warns()
{
    int fetches = 0;
    ScheduleDownloadLinks empty = links(&fetches);
    server_->route("GET", "/health", FakeReply::error(503, "SERVER_ERROR", "down"));
    const ScheduleExport::SaveResult saved = QCoro::waitFor(ScheduleDownload::download_schedule(empty));
    QVERIFY(!saved.ok);
    QVERIFY(saved.path.isEmpty());
    QCOMPARE(saved.message, QStringLiteral("Нет данных для расписания"));
    QCOMPARE(fetches, 0);
    QCOMPARE(toasts_.texts(), QStringList{QStringLiteral("Нет данных для расписания")});
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Warning);
    // Looks for any text file, not just the expected name, in the data folder.
    QVERIFY(QDir(dir_->folder().root()).entryList({QStringLiteral("*.txt")}).isEmpty());
}

void TestScheduleExport::download_fetches_when_online()
{
    // A good answer here is what allows the fetch; with a 503 the download stops before it.
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    server_->route(
        "GET", "/slots",
        FakeReply::json(200,
                        QJsonObject{{"slots", list_of(R"([{"status":"free","date":"2026-11-16","time":"08:00"}])")}}));
    int fetches = 0;
    QStringList busy;
    ScheduleDownloadLinks online = links(&fetches);
    // Records the calls in order: the loading text first, then an empty text that clears it. A
    // missing second call would leave the panel busy.
    online.set_busy = [&busy](const QString &text) { busy << text; };
    const ScheduleExport::SaveResult saved = QCoro::waitFor(ScheduleDownload::download_schedule(online));
    // A reply without lessons is still a success and saves a file, in contrast to having no slots
    // to work from at all.
    QVERIFY(saved.ok);
    QCOMPARE(fetches, 1);
    QCOMPARE(busy, (QStringList{QStringLiteral("Загружаем расписание…"), QString()}));
    // Free slots are no lessons: the file holds only the total.
    QCOMPARE(saved.content, QStringLiteral("Всего занятий: 0\n"));
    QCOMPARE(toasts_.shown.size(), 1);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Success);
}

void TestScheduleExport::download_of_a_panel_gone_shows_nothing()
{
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    int fetches = 0;
    ScheduleDownloadLinks gone = links(&fetches);
    // Reports the panel as closed. Although the server is up, the fetch is not made and no toast
    // is shown, yet the caller still gets the message.
    gone.present = [] { return false; };
    const ScheduleExport::SaveResult saved = QCoro::waitFor(ScheduleDownload::download_schedule(gone));
    QVERIFY(!saved.ok);
    QCOMPARE(saved.message, QStringLiteral("Нет данных для расписания"));
    QCOMPARE(fetches, 0);
    QVERIFY(toasts_.shown.isEmpty());
}

// The panel of a student holds the whole schedule of their teacher; the file holds their own.
void TestScheduleExport::a_student_download_holds_only_their_lessons_data()
{
    // The times column lists the lessons that must be in the file; those of the two it does not
    // list must be absent.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("self_id");
    QTest::addColumn<QStringList>("times");

    QTest::newRow("student") << "student"
                             << "st1" << QStringList{"08:00"};
    // A student whose id is unknown gets no lessons. Treating the missing id as "no filter" would
    // put other students' names in the file.
    QTest::newRow("student without an id") << "student"
                                           << "" << QStringList{};
    // A teacher's file is not filtered by student, so it holds both lessons.
    QTest::newRow("teacher") << "teacher"
                             << "t1" << QStringList{"08:00", "09:30"};
}

void TestScheduleExport::a_student_download_holds_only_their_lessons()
{
    QFETCH(QString, mode);
    QFETCH(QString, self_id);
    QFETCH(QStringList, times);
    int fetches = 0;
    ScheduleDownloadLinks download = links(&fetches);
    download.role = mode;
    download.mode = mode;
    download.self_id = self_id;
    // The id " st1 " matches "st1", so here blanks around the id are ignored. The completed lesson
    // belongs to another student, and the free slot is no lesson for anyone.
    download.panel_slots = list_of(R"([
      {"status":"booked","date":"2026-11-16","time":"08:00","studentId":" st1 ","studentName":"Я","teacherName":"Олег"},
      {"status":"completed","date":"2026-11-16","time":"09:30","studentId":"st2","studentName":"Другой","teacherName":"Олег"},
      {"status":"free","date":"2026-11-16","time":"11:00"}
    ])");
    const ScheduleExport::SaveResult saved = QCoro::waitFor(ScheduleDownload::download_schedule(download));
    QVERIFY(saved.ok);
    // Both times are looked up in every row, which checks presence and absence alike. The colon
    // after the time ties the match to the start of a lesson line.
    for (const QString &time : {QStringLiteral("08:00"), QStringLiteral("09:30")})
        QCOMPARE(saved.content.contains(time + QLatin1Char(':')), times.contains(time));
    // The total is checked too, so a lesson that slipped in under another time would be noticed.
    QVERIFY(saved.content.endsWith(QStringLiteral("Всего занятий: %1\n").arg(times.size())));
}

// Provides the QCoreApplication whose event loop the network requests and QCoro::waitFor depend
// on.
QTEST_GUILESS_MAIN(TestScheduleExport)
#include "tst_schedule_export.moc"
