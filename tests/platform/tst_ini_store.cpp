/*
 * Checks how settings files are parsed, written, replaced and protected on disk. IniFile holds
 * sections and keys in memory and turns them into bytes and back; IniStore moves those bytes to
 * and from a path, and a write that fails must leave the old file as it was. Most tests go the
 * full round: build or plant a file, save or load it in a temporary folder, then compare exact
 * bytes as well as values. Failing disks are imitated by a device with a byte budget or by a limit
 * on file size. Folder rights, symbolic links, leftover temporary files and writes done aside are
 * covered too.
 */
#include "platform/data_folder.h"
#include "platform/ini_aside_write.h"
#include "platform/ini_store.h"
#include "file_size_limit.h"
#include "temp_data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>

namespace {

// Passes writes through to the real device until the byte budget is spent, then fails.
class FailingDevice final : public QIODevice {
public:
    // The target is borrowed and must outlive this device. It opens itself, since a QIODevice
    // refuses writes until it is open.
    FailingDevice(QIODevice *target, qint64 budget) : target_(target), budget_(budget) { open(WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A write larger than the budget passes on its first bytes and then reports failure: with 10
    // left, a write of 50 puts 10 bytes on the target and returns -1. The budget is then 0, so
    // later writes of one byte or more fail too.
    qint64 writeData(const char *data, qint64 len) override
    {
        if (len > budget_) {
            target_->write(data, budget_);
            budget_ = 0;
            return -1;
        }
        budget_ -= len;
        return target_->write(data, len);
    }

private:
    QIODevice *target_;
    qint64 budget_;
};

} // namespace

// Qt Test runs a slot once per row when a slot of the same name ending in _data exists, so the two
// have to be renamed together.
class TestIniStore : public QObject {
    Q_OBJECT
private slots:
    void values_read_back_as_written_data();
    void values_read_back_as_written();
    void unknown_sections_and_keys_survive_a_rewrite();
    void many_keys_keep_their_order_through_edits();
    void files_and_folder_are_the_users_alone();
    void names_that_would_not_read_back_are_refused_data();
    void names_that_would_not_read_back_are_refused();
    void damaged_files_load_what_they_can_data();
    void damaged_files_load_what_they_can();
    void missing_file_is_not_a_file();
    void failed_write_keeps_the_old_file();
    void unwritable_path_reports_the_error_code();
    void writes_stopped_before_their_rename_are_cleaned_up();
    void inner_folders_are_the_users_alone();
    void files_past_the_size_cap_are_not_loaded();
    void a_small_file_under_a_far_limit_reads_whole();
    void a_bare_header_adds_no_section();
    void symbolic_links_are_never_written_through_data();
    void symbolic_links_are_never_written_through();
    void disk_refusing_the_last_bytes_keeps_the_old_file();
    void fields_of_another_type_read_as_default();
    void whole_fields_past_the_64_bit_range_read_as_default();
    void an_aside_write_gives_back_what_it_wrote();
};

// Each row gives a value and the exact line it must become, so a change in the written form fails
// even if it still reads back.
void TestIniStore::values_read_back_as_written_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("text") << QJsonValue("http://127.0.0.1:8000") << QByteArray("k=\"http://127.0.0.1:8000\"");
    // Quotes and the line break are escaped, which keeps the value on one line; Cyrillic is
    // written as it is.
    QTest::newRow("text with quotes, newline, Cyrillic")
        << QJsonValue("Сказал \"да\"\nи ушёл") << QByteArray("k=\"Сказал \\\"да\\\"\\nи ушёл\"");
    QTest::newRow("empty text") << QJsonValue("") << QByteArray("k=\"\"");
    QTest::newRow("true") << QJsonValue(true) << QByteArray("k=true");
    QTest::newRow("false") << QJsonValue(false) << QByteArray("k=false");
    QTest::newRow("real") << QJsonValue(1.15) << QByteArray("k=1.15");
    QTest::newRow("negative whole") << QJsonValue(-42) << QByteArray("k=-42");
    // All sixteen digits must come out, neither rounded nor in exponent form.
    QTest::newRow("big whole") << QJsonValue(qint64(9007199254740991)) << QByteArray("k=9007199254740991");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QByteArray("k=null");
    QTest::newRow("array") << QJsonValue(QJsonArray{1, "два", false}) << QByteArray("k=[1,\"два\",false]");
    QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}, {"b", QJsonArray{}}})
                            << QByteArray("k={\"a\":1,\"b\":[]}");
}

void TestIniStore::many_keys_keep_their_order_through_edits()
{
    // A file of many short lines, repeated keys and sections among them, as a damaged or
    // planted file may hold: the last value of a key wins, order is that of first sight.
    QByteArray bytes;
    // Key i goes to section i % 3. Of 40000 keys s0 gets 13334, s1 and s2 get 13333 each, which is
    // what kKeys / 3 gives for s1.
    constexpr int kKeys = 40000;
    // Every key line has its own header, so each section is opened thousands of times and must
    // still be listed once.
    for (int i = 0; i < kKeys; ++i)
        bytes += "[s" + QByteArray::number(i % 3) + "]\nk" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    // Repeats a section and a key from the very start of the file: the value changes, the place
    // does not.
    bytes += "[s0]\nk0=\"again\"\n";
    IniFile file = IniFile::parse(bytes);
    QCOMPARE(file.sections(), QStringList({"s0", "s1", "s2"}));
    QCOMPARE(file.keys("s1").size(), kKeys / 3);
    QCOMPARE(file.value("s0", "k0"), QJsonValue("again"));
    QCOMPARE(file.value("s2", "k5"), QJsonValue(5));
    // 5 % 3 is 2, so k5 belongs to s2 alone.
    QVERIFY(!file.has_key("s1", "k5"));

    // k2 is the first key of s2. Removed and set again it goes to the end, while k5, changed in
    // place, moves up to be the first.
    file.remove_key("s2", "k2");
    QVERIFY(file.set_value("s2", "k5", "five"));
    QVERIFY(file.set_value("s2", "k2", 2));
    QCOMPARE(file.keys("s2").first(), QString("k5"));
    QCOMPARE(file.keys("s2").last(), QString("k2"));
    QCOMPARE(file.value("s2", "k5"), QJsonValue("five"));
    // With the first section gone the others move up; the write to s1 below must still land in s1.
    file.remove_section("s0");
    QCOMPARE(file.sections(), QStringList({"s1", "s2"}));
    QVERIFY(file.set_value("s1", "k1", true));
    QCOMPARE(file.value("s1", "k1"), QJsonValue(true));
    // After all the edits the file must equal what its own bytes parse to, order included.
    QCOMPARE(IniFile::parse(file.to_bytes()), file);
}

void TestIniStore::files_and_folder_are_the_users_alone()
{
    // The rights that nobody but the owner may hold; each check below masks with them and expects
    // nothing left.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QTemporaryDir parent;
    // The folder under test is one that DataFolder makes itself, inside the temporary one, so its
    // rights are not those QTemporaryDir gave.
    const DataFolder data(parent.filePath("data"));
    const QString path = data.file_path("settings.cfg");
    QCOMPARE(QFileInfo(data.root()).permissions() & others, QFileDevice::Permissions());
    // Without the execute right the owner could not enter the folder.
    QVERIFY(QFileInfo(data.root()).permissions() & QFileDevice::ExeOwner);

    IniFile file;
    file.set_value("ui", "theme", "light");
    QCOMPARE(IniStore::save(path, file), QFileDevice::NoError);
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::WriteOwner);

    // A file that was readable by all is narrowed at its next rewrite.
    QVERIFY(QFile::setPermissions(path, QFileInfo(path).permissions() | QFileDevice::ReadOther));
    QCOMPARE(IniStore::save(path, file), QFileDevice::NoError);
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
}

void TestIniStore::values_read_back_as_written()
{
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, line);
    TempDataFolder dir;
    IniFile file;
    file.set_value("s", "k", value);
    QCOMPARE(IniStore::save(dir.path("x.cfg"), file), QFileDevice::NoError);

    // The bytes are compared first: a writer and a reader wrong in the same way would still agree
    // on the value.
    QCOMPARE(dir.read("x.cfg"), QByteArray("[s]\n") + line + '\n');
    const auto loaded = IniStore::load(dir.path("x.cfg"));
    QVERIFY(loaded);
    QCOMPARE(loaded->value("s", "k"), value);
}

void TestIniStore::unknown_sections_and_keys_survive_a_rewrite()
{
    TempDataFolder dir;
    dir.write("x.cfg", "[server]\napi_base_url=\"http://a\"\nfuture_key=[1,2]\n\n[plugin]\nmode=\"x\"\n");
    // The result is taken without a check, as the file was written just above.
    IniFile file = *IniStore::load(dir.path("x.cfg"));
    QVERIFY(file.has_key("server", "future_key"));
    // Both halves have to match: a known section with an unknown key is not there, nor is a known
    // key in an unknown section.
    QVERIFY(!file.has_key("server", "absent"));
    QVERIFY(!file.has_key("absent", "future_key"));
    // An existing key is changed in place, while a new section goes to the end after a blank line.
    // The key and the section this test does not touch must come out as they were.
    file.set_value("server", "api_base_url", "http://b");
    file.set_value("ui", "scale", 1.1);
    QCOMPARE(IniStore::save(dir.path("x.cfg"), file), QFileDevice::NoError);

    QCOMPARE(dir.read("x.cfg"),
             QByteArray("[server]\napi_base_url=\"http://b\"\nfuture_key=[1,2]\n\n[plugin]\nmode=\"x\"\n\n"
                        "[ui]\nscale=1.1\n"));
}

// The last column tells whether set_value accepts the name. A refused name is one that, once
// written, would be read as something else.
void TestIniStore::names_that_would_not_read_back_are_refused_data()
{
    // clang-format off
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("stored");
    QTest::newRow("plain") << "notifications" << "chat_message" << true;
    QTest::newRow("Cyrillic and dots") << "ui" << "тема.v2" << true;
    // An empty section name is allowed: its keys stand above the first header.
    QTest::newRow("top of the file") << "" << "k" << true;
    // Written out, this key would become the lines x, [server] and api_base_url=true, and so
    // replace a setting in another section.
    QTest::newRow("line break starting a section") << "notifications" << "x\n[server]\napi_base_url" << false;
    QTest::newRow("carriage return") << "ui" << "a\rb" << false;
    QTest::newRow("equals sign in the key") << "ui" << "a=b" << false;
    QTest::newRow("key read as a header") << "ui" << "[x" << false;
    QTest::newRow("key read as a comment") << "ui" << ";x" << false;
    QTest::newRow("key with outer spaces") << "ui" << " x" << false;
    QTest::newRow("empty key") << "ui" << "" << false;
    QTest::newRow("bracket in the section") << "a]b" << "k" << false;
    QTest::newRow("line break in the section") << "a\nb" << "k" << false;
    // First in a file it would be read as the byte order mark and dropped.
    QTest::newRow("key after a byte order mark") << "" << QString(QChar(0xFEFF)) + "k" << false;
    // clang-format on
}

void TestIniStore::names_that_would_not_read_back_are_refused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, stored);
    TempDataFolder dir;
    IniFile file;
    file.set_value("server", "api_base_url", "http://a");
    // A refusal is told by the result, and the file stays usable: it is saved and loaded below in
    // either case.
    QCOMPARE(file.set_value(section, key, true), stored);
    QCOMPARE(IniStore::save(dir.path("x.cfg"), file), QFileDevice::NoError);

    const IniFile loaded = *IniStore::load(dir.path("x.cfg"));
    // A key that is not there reads as Undefined, which differs from a stored null.
    QCOMPARE(loaded.value(section, key), stored ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));
    // The server section must be the same in each row, whatever the name tried to bring in.
    QCOMPARE(loaded.value("server", "api_base_url"), QJsonValue("http://a"));
    QCOMPARE(loaded.keys("server"), QStringList{"api_base_url"});
}

// Each row gives the damaged bytes, what a load and a save make of them, and the keys that the
// load must report as dropped.
void TestIniStore::damaged_files_load_what_they_can_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("clean");
    // The dropped key lines whose value is no JSON literal, as "section/key".
    QTest::addColumn<QStringList>("unreadable");
    // The cut falls inside the text of theme, so that line alone is lost and reported; the lines
    // before it stay.
    QTest::newRow("truncated in a value")
        << QByteArray("[server]\napi_base_url=\"http://a\"\n[ui]\nscale=1.1\ntheme=\"li")
        << QByteArray("[server]\napi_base_url=\"http://a\"\n\n[ui]\nscale=1.1\n") << QStringList{"ui/theme"};
    // Only theme and scale are reported, as they have a key but no JSON value. The line without an
    // equals sign, the one without a key and the header without its closing bracket are dropped in
    // silence.
    QTest::newRow("lines that are not key=value")
        << QByteArray("garbage line\n[ui]\n=1\ntheme=light\nscale=1.0 1.1\nvibration=false\n[broken\n")
        << QByteArray("[ui]\nvibration=false\n") << QStringList{"ui/theme", "ui/scale"};
    // The first name is "/top" because a key above the first header has an empty section. Bare
    // words and single quotes are not JSON, so only the last id stays.
    QTest::newRow("text without quotes")
        << QByteArray("top=R-M-1\n[yandex]\nfullscreen_id=R-M-1\nbanner_id='R-M-2'\nrewarded_id=\"R-M-3\"\n")
        << QByteArray("[yandex]\nrewarded_id=\"R-M-3\"\n")
        << QStringList{"/top", "yandex/fullscreen_id", "yandex/banner_id"};
    // A broken header also takes the keys after it: x=1 must not end up in ui, the section before.
    // Lines that are not valid UTF-8 are not reported as unreadable.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("[ui]\ntheme=\"\xff\xfe\"\nscale=1.2\n[\xc3\x28]\nx=1\n")
                                              << QByteArray("[ui]\nscale=1.2\n") << QStringList();
    // The mark, the comment and the carriage returns are accepted when read and are gone after the
    // rewrite.
    QTest::newRow("byte order mark, CRLF and comments")
        << QByteArray("\xEF\xBB\xBF; written by hand\r\n[ui]\r\nscale=0.9\r\n") << QByteArray("[ui]\nscale=0.9\n")
        << QStringList();
    // The mark makes "[b" read as a key, which rewritten would read as a broken header and hide
    // the queue after it.
    QTest::newRow("byte order mark inside the file") << QByteArray("[queue]\n\xEF\xBB\xBF[b=2\njson=\"[]\"\n")
                                                     << QByteArray("[queue]\njson=\"[]\"\n") << QStringList();
    // An empty file loads as a file with nothing in it, unlike a missing one, which gives no file
    // at all.
    QTest::newRow("empty") << QByteArray() << QByteArray() << QStringList();
}

void TestIniStore::damaged_files_load_what_they_can()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, clean);
    QFETCH(QStringList, unreadable);
    TempDataFolder dir;
    dir.write("x.cfg", bytes);
    QList<IniFile::Unreadable> dropped;
    const auto loaded = IniStore::load(dir.path("x.cfg"), &dropped);
    QVERIFY(loaded);
    QStringList dropped_names;
    // Names are gathered in the order of the lines, so the order of the reports is checked too.
    for (const IniFile::Unreadable &line : dropped)
        dropped_names << line.section + "/" + line.key;
    QCOMPARE(dropped_names, unreadable);
    // The loaded file is written back, which shows that no damaged line is kept and carried into
    // the new file.
    QCOMPARE(IniStore::save(dir.path("x.cfg"), *loaded), QFileDevice::NoError);
    QCOMPARE(dir.read("x.cfg"), clean);
}

void TestIniStore::missing_file_is_not_a_file()
{
    TempDataFolder dir;
    // The caller can tell a missing file from an empty one by the empty optional.
    QVERIFY(!IniStore::load(dir.path("absent.cfg")));
}

void TestIniStore::failed_write_keeps_the_old_file()
{
    TempDataFolder dir;
    const QByteArray old_bytes("[server]\napi_base_url=\"http://old\"\n");
    dir.write("x.cfg", old_bytes);
    IniFile file;
    // The value alone has 4096 characters, more than the largest budget below, so each round runs
    // out of bytes.
    file.set_value("server", "api_base_url", QString(4096, QLatin1Char('n')));

    for (const qint64 budget : {qint64(0), qint64(10), qint64(4000)}) {
        // The writer hands over its own device; the wrapper fails on the way to it, and the result
        // of write_to tells the writer that the contents are not complete.
        const auto error = IniStore::write_atomically(dir.path("x.cfg"), [&](QIODevice *device) {
            FailingDevice failing(device, budget);
            return file.write_to(&failing);
        });
        QCOMPARE(error, QFileDevice::WriteError);
        // Checked after each round, since the next one starts from the same old file.
        QCOMPARE(dir.read("x.cfg"), old_bytes);
    }
}

void TestIniStore::disk_refusing_the_last_bytes_keeps_the_old_file()
{
    // The bytes are buffered, so the refusal only comes when they are flushed at the end;
    // the file on disk would otherwise be replaced by its first few bytes.
    TempDataFolder dir;
    const QByteArray old_bytes("[server]\napi_base_url=\"http://old\"\n");
    dir.write("x.cfg", old_bytes);
    IniFile file = IniFile::parse(old_bytes);
    file.set_value("ui", "theme", QStringLiteral("light"));

    QFileDevice::FileError error = QFileDevice::NoError;
    {
        // The limit equals the old file's 35 bytes. The new contents are 20 bytes longer with the
        // ui section, so the start fits and the end does not.
        FileSizeLimit limit(rlim_t(old_bytes.size()));
        error = IniStore::save(dir.path("x.cfg"), file);
    }
    QVERIFY(error != QFileDevice::NoError);
    QCOMPARE(dir.read("x.cfg"), old_bytes);
    // A refused save leaves no temporary file beside the old one.
    QCOMPARE(QDir(dir.folder().root()).entryList(QDir::Files), QStringList({"x.cfg"}));

    // With the limit lifted the same save goes through, so it was the limit that stopped it and
    // not the contents.
    QCOMPARE(IniStore::save(dir.path("x.cfg"), file), QFileDevice::NoError);
    QCOMPARE(*IniStore::load(dir.path("x.cfg")), file);
}

void TestIniStore::unwritable_path_reports_the_error_code()
{
    TempDataFolder dir;
    // A plain file stands where the path needs a folder, so the open fails whatever rights the
    // test runs with.
    dir.write("plain-file", "not a folder");
    IniFile file;
    file.set_value("s", "k", 1);
    const QFileDevice::FileError error = IniStore::save(dir.path("plain-file") + "/x.cfg", file);
    QVERIFY(error != QFileDevice::NoError);
    // The file in the way must not be replaced by a folder to make the save work.
    QCOMPARE(dir.read("plain-file"), QByteArray("not a folder"));
}

void TestIniStore::writes_stopped_before_their_rename_are_cleaned_up()
{
    TempDataFolder dir;
    dir.write("settings.cfg", "[ui]\ntheme=\"dark\"\n");
    // What the atomic writer leaves when the process ends between writing and renaming.
    QSaveFile stopped(dir.path("slots_cache.cfg"));
    QVERIFY(stopped.open(QIODevice::WriteOnly));
    stopped.write("[meta]\nversion=2\n");
    QVERIFY(stopped.flush());
    const QString calendar = dir.folder().folder_path("calendar");
    // Six characters after a .cfg or .ics name: these two are to go, one in the root and one in
    // the inner folder.
    for (const char *name : {"calendar/lesson-1.ics.Ab12Cd", "settings.cfg.x9Y8z7"})
        dir.write(name, "half a file");
    // Not the writer's: kept.
    const QStringList kept{"settings.cfg", "settings.cfg.bad-20261231T200000Z", "notes.cfg.ab", "readme.txt",
                           "photo.jpg.Ab12Cd"};
    // settings.cfg already has its contents from above.
    for (const QString &name : kept)
        if (name != "settings.cfg")
            dir.write(name, "x");

    // Where the system lets it, the writer's file has no name until its rename; else it is one
    // of those to go.
    const int writers_own = int(QDir(dir.folder().root()).entryList({"slots_cache.cfg.*"}, QDir::Files).size());
    // The inner folder is named in the call, and its leftover counts as one of the two.
    QCOMPARE(dir.folder().remove_stale_temporaries({"calendar"}), 2 + writers_own);
    QStringList left = QDir(dir.folder().root()).entryList(QDir::Files);
    QStringList expected = kept;
    // Both lists are sorted because only which files are left matters here.
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    QVERIFY(QDir(calendar).entryList(QDir::Files).isEmpty());
    // Kept open up to here on purpose: a destroyed QSaveFile removes its own temporary file, and
    // there would be nothing to clean up.
    stopped.cancelWriting();
}

void TestIniStore::inner_folders_are_the_users_alone()
{
    QTemporaryDir parent;
    const DataFolder folder(parent.filePath("data"));
    // folder_path both makes the inner folder and returns its path, as the next check needs it to
    // exist.
    const QString calendar = folder.folder_path("calendar");
    QVERIFY(QFileInfo(calendar).isDir());
    const QFileDevice::Permissions owner_only =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The User flags depend on who runs the test, so they are masked out and the owner's are
    // compared exactly: no right missing, none to spare.
    for (const QString &path : {folder.root(), calendar})
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 owner_only);
}

void TestIniStore::files_past_the_size_cap_are_not_loaded()
{
    TempDataFolder dir;
    QByteArray big("[plan]\nsteps=\"");
    // The text alone has as many bytes as the cap, so header and key put the file past it.
    big.append(QByteArray(IniStore::MAX_SETTINGS_BYTES, 'x')).append("\"\n");
    dir.write("shot_plan.cfg", big);
    // A message announced here must also come, or the test fails: the refusal has to be logged
    // with the file's name.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("shot_plan\\.cfg"));
    QVERIFY(!IniStore::load(dir.path("shot_plan.cfg")));
    // The same path loads again once the file is small, so it was the size that was refused.
    dir.write("shot_plan.cfg", "[plan]\nsteps=\"x\"\n");
    QCOMPARE(IniStore::load(dir.path("shot_plan.cfg"))->value("plan", "steps").toString(), QStringLiteral("x"));
}

void TestIniStore::a_bare_header_adds_no_section()
{
    // "[]" names the keys outside any section; read alone it is an empty file, as its rewrite is.
    const IniFile bare = IniFile::parse("[]\n");
    QVERIFY(bare.is_empty());
    // The rewrite of a file with nothing in it must read back as equal, with no empty section
    // added on the way.
    QCOMPARE(IniFile::parse(bare.to_bytes()), bare);
    // A bare header after a section leads back to the keys without one: top belongs to the empty
    // section and not to ui.
    const IniFile keyed = IniFile::parse("[ui]\nscale=1.1\n[]\ntop=1\n");
    QCOMPARE(keyed.sections(), (QStringList{"ui", ""}));
    QCOMPARE(keyed.value("", "top").toInt(), 1);
    // The listing keeps the order of first sight, but the writer puts keys without a section
    // first; below [ui] they would be read as part of it.
    QCOMPARE(keyed.to_bytes(), QByteArray("top=1\n\n[ui]\nscale=1.1\n"));
}

void TestIniStore::a_small_file_under_a_far_limit_reads_whole()
{
    // A read sets aside what the file holds, not the whole limit: under a limit of a terabyte
    // a file of a few bytes reads as it stands (asking the device for the limit at once failed).
    TempDataFolder dir;
    dir.write("slots_cache.cfg", "[meta]\nowner=\"u1\"\n");
    const IniStore::ReadResult read = IniStore::read(dir.path("slots_cache.cfg"), qint64(1) << 40);
    QCOMPARE(read.state, IniStore::State::Read);
    QCOMPARE(read.file.value("meta", "owner").toString(), QStringLiteral("u1"));
    // One byte past the limit is still told apart from a file at it.
    QCOMPARE(IniStore::read(dir.path("slots_cache.cfg"), 18).state, IniStore::State::Read);
    QCOMPARE(IniStore::read(dir.path("slots_cache.cfg"), 17).state, IniStore::State::TooLarge);
}

// The dangling row matters by itself: writing through such a link would create a file outside the
// folder.
void TestIniStore::symbolic_links_are_never_written_through_data()
{
    QTest::addColumn<bool>("target_exists");
    QTest::newRow("link to a file elsewhere") << true;
    QTest::newRow("dangling link") << false;
}

void TestIniStore::symbolic_links_are_never_written_through()
{
    QFETCH(bool, target_exists);
    TempDataFolder dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("victim.txt");
    const QByteArray victim_bytes("not the app's to change\n");
    // Rights wider than the store gives its own files, so a change made through the link would
    // show.
    const QFileDevice::Permissions open_mode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (target_exists) {
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write(victim_bytes);
        victim.close();
        QVERIFY(QFile::setPermissions(target, open_mode));
    }
    // Used only when the target exists; for the dangling link there is nothing to compare.
    const QFileDevice::Permissions victim_mode = QFile::permissions(target);
    const QString link = dir.path("slots_cache.cfg");
    QVERIFY(QFile::link(target, link));

    IniFile file;
    file.set_value("meta", "version", 2);
    // The warning must name the link. Each announcement covers one message, and one that never
    // comes fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(link)));
    QCOMPARE(IniStore::save(link, file), QFileDevice::OpenError);
    IniFileCache cache(link, 1024);
    // The second warning is required only in the row with an existing target.
    if (target_exists)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(link)));
    QVERIFY(cache.save(file) != QFileDevice::NoError);

    // The link must still be a link: neither followed nor replaced by a regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    // For the dangling link this means that the save did not create the target.
    QCOMPARE(QFileInfo::exists(target), target_exists);
    if (target_exists) {
        // Reading goes through the link, so these are the target's bytes.
        QCOMPARE(dir.read("slots_cache.cfg"), victim_bytes);
        QCOMPARE(QFile::permissions(target), victim_mode);
    }
    // QDir::System is needed for the dangling link to be listed. The link being the only entry
    // also shows that no temporary file was left.
    QCOMPARE(QDir(dir.folder().root()).entryList(QDir::Files | QDir::System), QStringList({"slots_cache.cfg"}));
}

void TestIniStore::fields_of_another_type_read_as_default()
{
    // The three parts are the section, the key and the value read when the stored one has another
    // type.
    const IniField<QString> text{"s", "text", "fallback"};
    const IniField<double> real{"s", "real", 1.0};
    const IniField<bool> flag{"s", "flag", true};
    IniFile file = IniFile::parse("[s]\ntext=5\nreal=\"abc\"\nflag=\"false\"\n");
    QCOMPARE(text.read(file), QString("fallback"));
    QCOMPARE(real.read(file), 1.0);
    // The text "false" is not turned into a flag, so the default true comes back.
    QCOMPARE(flag.read(file), true);

    // Writing the field replaces the value of the wrong type, and from then on it reads normally.
    text.write(file, "written");
    QCOMPARE(text.read(file), QString("written"));
}

void TestIniStore::whole_fields_past_the_64_bit_range_read_as_default()
{
    // The largest value would round up to 2^63 as a double and fall out of the range, so it must
    // be read as a whole number.
    const IniFile file = IniFile::parse(
        "[s]\nhuge=1e300\ntiny=-1e300\nlargest=9223372036854775807\nhalf=2.5\nlowest=-9223372036854775808\n");
    // The default 7 differs from each number that should be read, so falling back cannot pass for
    // reading.
    auto read = [&](const char *key) { return IniField<qint64>{"s", key, 7}.read(file); };
    QCOMPARE(read("huge"), qint64(7));
    QCOMPARE(read("tiny"), qint64(7));
    QCOMPARE(read("largest"), std::numeric_limits<qint64>::max());
    QCOMPARE(read("lowest"), std::numeric_limits<qint64>::min());
    // A fraction is not refused: 2.5 loses its part after the point and gives 2.
    QCOMPARE(read("half"), qint64(2));
}

void TestIniStore::an_aside_write_gives_back_what_it_wrote()
{
    TempDataFolder dir;
    const QString path = dir.path(QStringLiteral("big.cfg"));
    IniFile old_file;
    old_file.set_value("big", "json", QStringLiteral("old"));
    QCOMPARE(IniStore::save(path, old_file), QFileDevice::NoError);
    const QByteArray before = dir.read(QStringLiteral("big.cfg"));
    const QString big(64 * 1024, QLatin1Char('x'));
    // Builds the whole contents when called, and holds its own copy of the text, so it does not
    // depend on this function's variables.
    const auto make = [big] {
        IniFile file;
        file.set_value("meta", "owner", QStringLiteral("A"));
        file.set_value("big", "json", big);
        return file;
    };
    // Names the large value that is to be emptied in the file given back.
    const QList<IniAsideWrite::Key> released{{QStringLiteral("big"), QStringLiteral("json")}};
    IniAsideWrite aside;
    {
        // Refused by the disk: the old file stays whole.
        FileSizeLimit limit(rlim_t(before.size()));
        aside.start(path, make, released);
        QVERIFY(aside.is_pending());
        const std::optional<IniAsideWrite::Written> refused = aside.take(true);
        QVERIFY(refused);
        QVERIFY(refused->error != QFileDevice::NoError);
    }
    QCOMPARE(dir.read(QStringLiteral("big.cfg")), before);
    QVERIFY(!aside.is_pending());
    // A result is handed over once; with nothing started there is none to take.
    QVERIFY(!aside.take(true));

    // The same object can be used again after a failed write.
    aside.start(path, make, released);
    const std::optional<IniAsideWrite::Written> written = aside.take(true);
    QVERIFY(written);
    QCOMPARE(written->error, QFileDevice::NoError);
    // The disk has the whole value; what is given back holds the released one as empty text only.
    const std::optional<IniFile> on_disk = IniStore::load(path);
    QVERIFY(on_disk);
    QCOMPARE(on_disk->value("big", "json").toString(), big);
    // Only the released key comes back empty; owner keeps its value in the file given back.
    QCOMPARE(written->file.value("big", "json").toString(), QString());
    QCOMPARE(written->file.value("meta", "owner").toString(), QStringLiteral("A"));
}

// Files and bytes only, so no GUI application is started.
QTEST_GUILESS_MAIN(TestIniStore)
#include "tst_ini_store.moc"
