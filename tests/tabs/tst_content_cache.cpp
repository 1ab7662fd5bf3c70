/*
 * Runs ContentCache against real files in a temporary folder and checks what its callers get back,
 * what other handles see and what a later start reads from disk. Two files are involved: one holds
 * the last lists per tab and kind, the other the queue of changes waiting to be sent. Handles over
 * one Stores share its state, so a check that must see the disk builds a second Stores over the
 * same folder. Failures are produced for real, with a limit on file size, damaged bytes, a folder
 * in a file's place, and a forked process that exits between two writes.
 */
#include "file_size_limit.h"
#include "platform/ini_store.h"
#include "tabs/content_api.h"
#include "tabs/content_cache.h"
#include "temp_data_folder.h"
#include "warning_count.h"
#include "test_app.h"
#include "test_clock.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

const QString T_INS = QStringLiteral("instructor");
const QString T_THE = QStringLiteral("theory");
const QString &MAT = ContentRecords::KIND_MATERIALS;
const QString &SCH = ContentRecords::KIND_SCHEDULE;

// Malformed text, or text that isn't an object, gives an empty object rather than a failure, so a
// typo in a literal shows up later as a wrong comparison.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Elements are not filtered here, which lets tests pass lists with bare numbers and strings among
// the objects.
QJsonArray parse_list(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// The two stores of one data folder, as a fresh run of the app makes them.
struct Stores {
    // The clock is kept by reference, so it must outlive this object.
    Stores(const DataFolder &data, Clock &clock) : snapshots(data), queue(data, clock), clock_(clock) {}
    // Every call builds a new handle over the same two stores. In fresh().handle().pending_count()
    // the temporary Stores lives until the end of the full expression, long enough for the call.
    ContentCache handle() { return ContentCache(snapshots, queue, clock_); }

    ContentSnapshotFile snapshots;
    ContentQueueFile queue;
    Clock &clock_;
};

// A school's list: long enough to be written on a worker in the app.
QJsonArray long_list(int count, const QString &title)
{
    QJsonArray out;
    // The body alone is 200 characters, so 500 items come to more than 100,000 bytes, far over the
    // 4096-byte limit used in the failed write test.
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{"id", QString::number(i)}, {"title", title}, {"body", QString(200, QLatin1Char('x'))}});
    return out;
}

// An item without the key adds an empty string, so the result has as many entries as the list.
QStringList ids_of(const QJsonArray &list, const QString &key = QStringLiteral("id"))
{
    QStringList out;
    for (const QJsonValue &v : list)
        out.append(v.toObject().value(key).toString());
    return out;
}

} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so rows don't see
// each other's files. A slot ending in _data fills the table for the slot of the same name without
// that ending.
class TestContentCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void binding_keeps_one_account();
    void unowned_lists_are_foreign();
    void owner_read_from_the_queue_when_the_lists_have_none();
    void clear_before_any_read_leaves_files_unbound();
    void the_queue_keeps_the_newest_200();
    void offline_item_edited_and_deleted_leaves_nothing();
    void server_item_edits_and_delete();
    void merge_lays_the_queue_over_server_lists();
    void unknown_kind_is_stored_as_a_creation();
    void snapshots_keep_objects_only_and_stamp_time();
    void handles_share_one_store();
    void file_round_trip();
    void odd_files_read_as_empty_data();
    void odd_files_read_as_empty();
    void a_damaged_queue_is_set_aside_once_data();
    void a_damaged_queue_is_set_aside_once();
    void ids_stay_unique_across_restarts();
    void failed_queue_save_reaches_the_caller();
    void failed_list_save_keeps_the_change();
    void failed_wipe_for_another_account_shows_and_sends_nothing();
    void lists_are_kept_while_the_queue_cannot_be_saved();
    void lists_written_aside_are_read_at_once_and_reach_the_disk();
    void failed_write_aside_leaves_the_old_file_and_reads_it_again();
    void stopped_at_each_write_point_data();
    void stopped_at_each_write_point();

private:
    // Declared in order of dependence: the stores use the folder and the clock, so they must be
    // built last and released first.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<Stores> stores_;
    // Two calls give two handles but one shared state. Use fresh() when the check has to come from
    // the files.
    ContentCache cache() { return stores_->handle(); }
    // Another run of the app over the same folder.
    Stores fresh() { return Stores(dir_->folder(), *clock_); }
};

void TestContentCache::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    // Time moves only when a test advances the clock, so saved stamps can be compared exactly.
    clock_->set_utc(QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC));
    stores_ = std::make_unique<Stores>(dir_->folder(), *clock_);
}

void TestContentCache::cleanup()
{
    // Same order as the members' dependence, reversed: the stores go while the clock and folder
    // they use still exist.
    stores_.reset();
    clock_.reset();
    dir_.reset();
}

void TestContentCache::binding_keeps_one_account()
{
    ContentCache c = cache();
    // The id is trimmed before it is stored. The result tells whether another account's data was
    // dropped, and here there was nothing to drop.
    QCOMPARE(c.bind_owner(QStringLiteral(" u1 ")).value, false);
    QCOMPARE(c.owner_id(), QStringLiteral("u1"));
    QVERIFY(c.save_snapshot(T_INS, MAT, parse_list(R"([{"id":"m1"}])")).ok());
    // No list holds m9, yet the delete is queued. That gives one waiting change which binding the
    // same account again must leave alone.
    c.apply_delete(T_INS, MAT, QStringLiteral("m9"));
    QCOMPARE(c.bind_owner(QStringLiteral("u1")).value, false);
    QCOMPARE(c.snapshot(T_INS, MAT).size(), 1);
    QCOMPARE(c.pending_count(), 1);
    // An empty id is ignored: it neither unbinds the account nor wipes its data.
    QCOMPARE(c.bind_owner(QString()).value, false);
    QCOMPARE(c.owner_id(), QStringLiteral("u1"));

    const ContentWritten<bool> other = c.bind_owner(QStringLiteral("u2"));
    QVERIFY(other.value);
    QVERIFY(other.saved.ok());
    // Reads back through new stores, so the wipe is proved on disk and not just in memory.
    Stores again = fresh();
    ContentCache d = again.handle();
    QCOMPARE(d.owner_id(), QStringLiteral("u2"));
    QCOMPARE(d.snapshot(T_INS, MAT).size(), 0);
    QCOMPARE(d.pending_count(), 0);
    QCOMPARE(d.last_sync_at(), 0);
}

void TestContentCache::unowned_lists_are_foreign()
{
    // The stores already exist, built in init, so this works because files are read on first use
    // and not on construction. The quotes are escaped twice, once for C++ and once for the quoted
    // text inside the file.
    dir_->write(ContentSnapshotFile::FILE_NAME,
                "[meta]\nversion=1\nowner_id=\"\"\n[snapshot]\n"
                "json=\"{\\\"theory|materials\\\":{\\\"items\\\":[{\\\"id\\\":\\\"m1\\\"}],\\\"saved_at\\\":5}}\"\n");
    ContentCache c = cache();
    // Before binding, the ownerless list can be read. Binding u7 must then report a wipe: data
    // with no recorded owner counts as someone else's, unlike an empty store, where the first
    // binding returns false.
    QCOMPARE(c.snapshot(T_THE, MAT).size(), 1);
    QVERIFY(c.bind_owner(QStringLiteral("u7")).value);
    QVERIFY(!c.has_snapshot(T_THE, MAT));
}

void TestContentCache::owner_read_from_the_queue_when_the_lists_have_none()
{
    // There is no list file here, so the owner has to come from the queue file. The padded id is
    // trimmed and the quoted time is still read as a number.
    dir_->write(ContentQueueFile::FILE_NAME, "[meta]\nowner_id=\" u1 \"\nlast_sync_at=\"1700000000\"\n");
    ContentCache c = cache();
    QCOMPARE(c.owner_id(), QStringLiteral("u1"));
    QCOMPARE(c.last_sync_at(), 1700000000);
    QCOMPARE(c.bind_owner(QStringLiteral("u1")).value, false);
}

void TestContentCache::clear_before_any_read_leaves_files_unbound()
{
    ContentCache c = cache();
    c.bind_owner(QStringLiteral("u1"));
    c.apply_create(T_INS, MAT, parse(R"({"title":"А"})"));
    // This handle has done nothing itself, yet its clear() must also remove what the other handle
    // stored, including the owner. Otherwise the next start would still find u1 and the queued
    // creation.
    ContentCache untouched = cache();
    QVERIFY(untouched.clear().ok());
    Stores again = fresh();
    ContentCache reader = again.handle();
    QCOMPARE(reader.owner_id(), QString());
    QCOMPARE(reader.pending_count(), 0);
    QVERIFY(!reader.has_snapshot(T_INS, MAT));
}

void TestContentCache::the_queue_keeps_the_newest_200()
{
    ContentCache c = cache();
    // The oldest entry is the only one on the theory tab, so the count for that tab shows whether
    // it was the one pushed out.
    c.enqueue(QJsonObject{{"kind", "delete_material"}, {"tab", T_THE}, {"targetId", "first"}});
    // Starts at 1 because one entry is already queued: 1 + 199 = 200, exactly full with nothing
    // dropped yet.
    for (int i = 1; i < ContentCache::MAX_PENDING; ++i)
        c.enqueue(QJsonObject{{"kind", "delete_schedule"}, {"tab", T_INS}, {"targetId", QString::number(i)}});
    QCOMPARE(c.pending_count(), 200);
    QCOMPARE(c.pending_count_for(T_THE), 1);
    // Entry 201 pushes out the oldest, "first". The total stays at 200, the front of the queue
    // becomes target "1", and the new entry is last.
    const QString id = c.enqueue(QJsonObject{{"kind", "delete_schedule"}, {"tab", T_INS}, {"targetId", "last"}}).value;
    QCOMPARE(c.pending_count(), 200);
    QCOMPARE(c.pending_count_for(T_THE), 0);
    QCOMPARE(c.pending().last().toObject().value("id").toString(), id);
    QCOMPARE(c.pending().first().toObject().value("targetId").toString(), QStringLiteral("1"));
}

void TestContentCache::offline_item_edited_and_deleted_leaves_nothing()
{
    ContentCache c = cache();
    // The returned item carries an id made on the device, a default status and the flags for
    // display. Later edits and the delete use that id.
    const QJsonObject item = c.apply_create(T_INS, SCH, parse(R"({"title":"Город"})")).value;
    const QString id = item.value("id").toString();
    QVERIFY(id.startsWith(ContentCache::LOCAL_ID_PREFIX));
    QCOMPARE(item.value("status").toString(), QStringLiteral("planned"));
    QCOMPARE(item.value("pendingKind").toString(), ContentRecords::OP_CREATE_SCHEDULE);
    // Edits to an item the server has never seen are folded into its queued creation, so one entry
    // remains instead of three.
    QVERIFY(c.apply_edit(T_INS, SCH, id, parse(R"({"title":"Город 2"})")).value);
    QVERIFY(c.apply_edit(T_INS, SCH, id, parse(R"({"place":"Офис"})")).value);
    QCOMPARE(c.pending_count(), 1);
    // The exact comparison also proves that the id, the status and the display flags don't leak
    // into what is to be sent. The second title replaced the first, and the place was added.
    QCOMPARE(c.pending().at(0).toObject().value("payload").toObject(), parse(R"({"title":"Город 2","place":"Офис"})"));
    QCOMPARE(c.snapshot(T_INS, SCH).at(0).toObject().value("title").toString(), QStringLiteral("Город 2"));
    // Deleting an unsent item cancels its creation: the queue goes from 1 to 0, since the server
    // has nothing to delete.
    QVERIFY(c.apply_delete(T_INS, SCH, id).value);
    QCOMPARE(c.pending_count(), 0);
    QCOMPARE(c.snapshot(T_INS, SCH).size(), 0);
    // Ids that are blank or empty are refused with false and queue nothing.
    QVERIFY(!c.apply_edit(T_INS, SCH, QStringLiteral("  "), QJsonObject()).value);
    QVERIFY(!c.apply_delete(T_INS, SCH, QString()).value);
}

void TestContentCache::server_item_edits_and_delete()
{
    ContentCache c = cache();
    const QJsonArray server = parse_list(R"([{"id":"m1","title":"А","url":"https://a"}])");
    c.save_snapshot(T_INS, MAT, server);
    // Edits of a server item stay separate entries, unlike those of an unsent item, and are
    // applied in queue order when the list is shown.
    c.apply_edit(T_INS, MAT, QStringLiteral("m1"), parse(R"({"title":"Б"})"));
    c.apply_edit(T_INS, MAT, QStringLiteral("m1"), parse(R"({"title":"В","summary":"кратко"})"));
    QCOMPARE(c.pending_count(), 2);
    // The server's copy still says "А". The first edit makes it "Б", the second "В", and the url,
    // which neither edit names, comes through unchanged.
    const QJsonObject shown = c.merge(T_INS, MAT, server).at(0).toObject();
    QCOMPARE(shown.value("title").toString(), QStringLiteral("В"));
    QCOMPARE(shown.value("url").toString(), QStringLiteral("https://a"));
    QCOMPARE(shown.value("pendingKind").toString(), ContentRecords::OP_EDIT_MATERIAL);
    QCOMPARE(c.snapshot(T_INS, MAT).at(0).toObject().value("pending").toBool(), true);

    // The delete takes the place of both waiting edits, so the queue drops from 2 to 1.
    c.apply_delete(T_INS, MAT, QStringLiteral("m1"));
    QCOMPARE(c.pending_count(), 1);
    QCOMPARE(c.pending().at(0).toObject().value("kind").toString(), ContentRecords::OP_DELETE_MATERIAL);
    // The server list passed in still contains m1, so the queued delete is what hides it.
    QCOMPARE(c.merge(T_INS, MAT, server).size(), 0);
    QCOMPARE(c.snapshot(T_INS, MAT).size(), 0);
}

void TestContentCache::merge_lays_the_queue_over_server_lists()
{
    ContentCache c = cache();
    // The item is in no list, but the edit is queued all the same. It must not conjure up an entry
    // in the merged list.
    c.apply_edit(T_THE, MAT, QStringLiteral("gone"), parse(R"({"title":"X"})"));
    const QJsonObject created = c.apply_create(T_THE, MAT, parse(R"({"title":"Новый","body":"т"})")).value;
    // Belongs to another tab, so it must not appear in the theory list below.
    c.apply_create(T_INS, MAT, parse(R"({"title":"Чужой раздел"})"));
    const QJsonArray merged =
        c.merge(T_THE, MAT, parse_list(R"([{"id":"m1","pending":true,"local":true,"pendingKind":"x"},7])"));
    // Of the two server entries the bare 7 is dropped and m1 stays. The item created offline on
    // this tab makes two.
    QCOMPARE(merged.size(), 2);
    // A server item is shown without the app's own flags when nothing waits for it.
    QCOMPARE(merged.at(0).toObject(), parse(R"({"id":"m1"})"));
    // An offline item: its form's fields and the four keys, nothing more.
    QJsonObject expected = parse(R"({"title":"Новый","body":"т","tab":"theory","local":true,"pending":true,)"
                                 R"("pendingKind":"create_material"})");
    // The id is generated at run time, so it is taken from what apply_create returned.
    expected.insert("id", created.value("id"));
    QCOMPARE(merged.at(1).toObject(), expected);
    // The edit of an item the server no longer has shows nothing and stays queued.
    QCOMPARE(c.pending_count_for(T_THE), 2);
    QCOMPARE(c.pending_for(T_THE).at(0).toObject().value("targetId").toString(), QStringLiteral("gone"));
}

void TestContentCache::unknown_kind_is_stored_as_a_creation()
{
    ContentCache c = cache();
    // Every field but the id is odd on purpose: an unknown kind becomes a material creation, the
    // tab is trimmed, a payload that isn't an object becomes an empty one, and 12.9 is cut to 12.
    const QString id =
        c.enqueue(QJsonObject{{"kind", "rename"}, {"tab", " theory "}, {"payload", 5}, {"created_at", 12.9}}).value;
    const QJsonObject op = c.pending().at(0).toObject();
    QCOMPARE(op.value("id").toString(), id);
    QCOMPARE(op.value("kind").toString(), ContentRecords::OP_CREATE_MATERIAL);
    QCOMPARE(op.value("tab").toString(), T_THE);
    QCOMPARE(op.value("payload").toObject(), QJsonObject());
    QCOMPARE(op.value("created_at").toInteger(), 12);
    QCOMPARE(op.value("localId").toString(), QString());
    // Ids are trimmed on removal too. The second call finds nothing and returns false, so removing
    // twice is harmless.
    QVERIFY(c.remove_op(QStringLiteral(" ") + id).value);
    QVERIFY(!c.remove_op(id).value);
    QVERIFY(!c.remove_op(QString()).value);
}

void TestContentCache::snapshots_keep_objects_only_and_stamp_time()
{
    ContentCache c = cache();
    // The string and the number are dropped without an error, and the two objects keep their
    // order.
    c.save_snapshot(T_INS, MAT, parse_list(R"([{"id":"a"},"x",3,{"id":"b"}])"));
    QCOMPARE(ids_of(c.snapshot(T_INS, MAT)), (QStringList{"a", "b"}));
    const qint64 first = c.snapshot_at(T_INS, MAT);
    QCOMPARE(first, clock_->unix_seconds());
    // The step is in milliseconds: 60,000 moves the stamps on by 60 seconds.
    clock_->advance(60'000);
    c.save_snapshot(T_INS, SCH, parse_list("[]"));
    // An empty list still counts as a save for the time, so the tab's latest stamp is the later
    // one, first + 60. It does not count as having a snapshot. A tab with no saves gives 0.
    QCOMPARE(c.latest_snapshot_at(T_INS), first + 60);
    QVERIFY(!c.has_snapshot(T_INS, SCH));
    QCOMPARE(c.latest_snapshot_at(T_THE), 0);
    c.mark_synced();
    QCOMPARE(c.last_sync_at(), first + 60);
}

void TestContentCache::handles_share_one_store()
{
    // Uses an app with its own folder instead of this fixture's stores, to check that its services
    // hand every caller the same two.
    TestApp app;
    AppServices &services = app.start();
    ContentCache instructor(services.content_snapshots(), services.content_queue(), services.clock());
    ContentCache theory(services.content_snapshots(), services.content_queue(), services.clock());
    instructor.bind_owner(QStringLiteral("u1"));
    const QString local = instructor.apply_create(T_INS, MAT, parse(R"({"title":"А"})")).value.value("id").toString();
    QCOMPARE(theory.pending_count(), 1);
    QCOMPARE(theory.snapshot(T_INS, MAT).size(), 1);
    // One sequence for both handles: their ids never meet.
    const QString other = theory.apply_create(T_INS, MAT, parse(R"({"title":"Б"})")).value.value("id").toString();
    QVERIFY(local != other);
    // Binding through one handle wipes the data for both, so the other can't go on showing or
    // sending the first account's changes.
    QVERIFY(theory.bind_owner(QStringLiteral("u2")).value);
    QCOMPARE(instructor.pending_count(), 0);
    QCOMPARE(instructor.owner_id(), QStringLiteral("u2"));
    QCOMPARE(&services.content_queue(), &services.content_queue());
    QCOMPARE(services.content_snapshots().path(), app.dir.path(ContentSnapshotFile::FILE_NAME));
    QCOMPARE(services.content_queue().path(), app.dir.path(ContentQueueFile::FILE_NAME));
}

void TestContentCache::file_round_trip()
{
    ContentCache c = cache();
    c.bind_owner(QStringLiteral("u1"));
    // The field x-extra, with an array nested in it, must survive unchanged: items are kept whole,
    // not cut down to known fields.
    c.save_snapshot(T_THE, SCH, parse_list(R"([{"id":"l1","title":"Знаки","x-extra":{"a":[1,2]}}])"));
    // The quotes and the line break have to pass through two layers of escaping, JSON text inside
    // a quoted value.
    c.apply_edit(T_THE, SCH, QStringLiteral("l1"), parse(R"({"place":"Аудитория \"2\"\nвход со двора"})"));
    c.mark_synced();

    // Opened with IniStore directly, so the layout on disk is checked independently of the cache
    // that wrote it.
    const std::optional<IniFile> queue = IniStore::load(dir_->path(ContentQueueFile::FILE_NAME));
    const std::optional<IniFile> lists = IniStore::load(dir_->path(ContentSnapshotFile::FILE_NAME));
    QVERIFY(queue && lists);
    QCOMPARE(queue->value("meta", "version").toInt(), 1);
    QCOMPARE(queue->value("meta", "owner_id").toString(), QStringLiteral("u1"));
    QCOMPARE(queue->value("meta", "last_sync_at").toInteger(), clock_->unix_seconds());
    QVERIFY(queue->value("queue", "json").isString()); // JSON text, as the format has it
    QCOMPARE(lists->value("meta", "version").toInt(), 1);
    QCOMPARE(lists->value("meta", "owner_id").toString(), QStringLiteral("u1"));
    QVERIFY(lists->value("snapshot", "json").isString());

    Stores again = fresh();
    ContentCache reread = again.handle();
    QCOMPARE(reread.pending(), c.pending());
    QCOMPARE(reread.snapshot(T_THE, SCH), c.snapshot(T_THE, SCH));
    QCOMPARE(reread.snapshot(T_THE, SCH).at(0).toObject().value("x-extra").toObject(), parse(R"({"a":[1,2]})"));
    QCOMPARE(reread.last_sync_at(), c.last_sync_at());
}

void TestContentCache::odd_files_read_as_empty_data()
{
    QTest::addColumn<QByteArray>("queue_file");
    QTest::addColumn<int>("pending");
    QTest::addColumn<qint64>("last_sync");
    // In these rows bad input falls back to an empty queue or a zero time, and reading never
    // fails.
    QTest::newRow("not JSON") << QByteArray("[queue]\njson=\"{oops\"\n") << 0 << qint64(0);
    QTest::newRow("an object, not a list") << QByteArray("[queue]\njson=\"{}\"\n") << 0 << qint64(0);
    // The number and the null are skipped, while the object counts even without a kind or tab,
    // hence 1.
    QTest::newRow("entries of other types")
        << QByteArray("[queue]\njson=\"[1,{\\\"id\\\":\\\"c\\\"},null]\"\n") << 1 << qint64(0);
    QTest::newRow("real time cut") << QByteArray("[meta]\nlast_sync_at=12.9\n") << 0 << qint64(12);
    QTest::newRow("time as text") << QByteArray("[meta]\nlast_sync_at=\" 42 \"\n") << 0 << qint64(42);
    // 1e300 doesn't fit a 64-bit integer, so the time falls back to 0 instead of being converted.
    QTest::newRow("huge time") << QByteArray("[meta]\nlast_sync_at=1e300\n") << 0 << qint64(0);
    QTest::newRow("binary garbage") << QByteArray("\xff\xfe[meta\n=\n") << 0 << qint64(0);
}

void TestContentCache::odd_files_read_as_empty()
{
    QFETCH(QByteArray, queue_file);
    QFETCH(int, pending);
    QFETCH(qint64, last_sync);
    dir_->write(ContentQueueFile::FILE_NAME, queue_file);
    ContentCache c = cache();
    QCOMPARE(c.pending_count(), pending);
    QCOMPARE(c.last_sync_at(), last_sync);
    QCOMPARE(c.snapshot(T_INS, MAT).size(), 0);
}

void TestContentCache::a_damaged_queue_is_set_aside_once_data()
{
    QTest::addColumn<QByteArray>("queue");
    // Four ways for the queue to be unreadable: text that breaks off, valid JSON of the wrong
    // type, a value that isn't quoted, and a plain number.
    QTest::newRow("cut-off text") << QByteArray("json=\"[{\\\"id\\\":\\\"cop-1\\\",\"");
    QTest::newRow("text that is no list") << QByteArray("json=\"{\\\"id\\\":\\\"cop-1\\\"}\"");
    QTest::newRow("line that is no literal") << QByteArray("json=[{\"id\":\"cop-1\",\"kind\"");
    QTest::newRow("a number") << QByteArray("json=7");
}

void TestContentCache::a_damaged_queue_is_set_aside_once()
{
    QFETCH(QByteArray, queue);
    const QByteArray bytes = "[meta]\nversion=1\n[queue]\n" + queue + "\n";
    dir_->write(ContentQueueFile::FILE_NAME, bytes);
    // Has to be registered before the first read, since that read emits the warning. Qt Test also
    // fails the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^ContentCache: очередь изменений в .*content_queue\\.cfg "
                                            "не читается; файл сохранён как .*content_queue\\.cfg\\.bad-"));
    // Counts matching warnings over the whole test, including the later start, so a repeat would
    // make the final count 2.
    const WarningCount warnings{QRegularExpression("очередь изменений")};
    ContentCache c = cache();
    QCOMPARE(c.pending_count(), 0);
    QCOMPARE(c.pending_count(), 0);
    // This writes a new queue under the usual name. The damaged bytes must already be in the copy
    // by then, or this save would destroy them.
    QVERIFY(c.apply_delete(T_INS, MAT, "m1").saved.ok());

    const QStringList aside = QDir(dir_->folder().root()).entryList({"content_queue.cfg.bad-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The copy is compared byte for byte, so nothing of the damaged queue is lost or tidied up.
    QCOMPARE(dir_->read(aside.first()), bytes);
    Stores again = fresh();
    // The next start reads the new, good file: one change waiting, no second copy and no second
    // warning.
    QCOMPARE(again.handle().pending_count(), 1);
    QCOMPARE(QDir(dir_->folder().root()).entryList({"content_queue.cfg.bad-*"}, QDir::Files), aside);
    QCOMPARE(warnings.count(), 1);
}

void TestContentCache::ids_stay_unique_across_restarts()
{
    // The clock stands still, so only the ids' own make-up tells the runs apart.
    const QRegularExpression change_id(QStringLiteral("^cop-\\d+-\\d{4,}$"));
    const QRegularExpression local_id(QStringLiteral("^local:\\d+-\\d{4,}$"));
    // Three starts with 30 creations apiece append to one queue file, giving 90 entries.
    for (int run = 0; run < 3; ++run) {
        Stores stores = fresh();
        ContentCache c = stores.handle();
        for (int i = 0; i < 30; ++i)
            c.apply_create(T_INS, MAT, parse(R"({"title":"А"})"));
    }
    // The fixture's own stores haven't been used until now, so this first read picks up what all
    // three runs wrote.
    const QJsonArray queue = cache().pending();
    QCOMPARE(queue.size(), 90);
    QSet<QString> seen;
    for (const QJsonValue &value : queue) {
        const QJsonObject op = value.toObject();
        QVERIFY2(change_id.match(op.value("id").toString()).hasMatch(), qPrintable(op.value("id").toString()));
        QVERIFY2(local_id.match(op.value("localId").toString()).hasMatch(), qPrintable(op.value("localId").toString()));
        seen.insert(op.value("id").toString());
        seen.insert(op.value("localId").toString());
    }
    // Every entry has a change id and a local id: 90 × 2 = 180. A smaller set would mean a number
    // was used again after a restart.
    QCOMPARE(seen.size(), 180);
}

void TestContentCache::failed_queue_save_reaches_the_caller()
{
    ContentCache c = cache();
    c.bind_owner(QStringLiteral("u1"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("ContentCache: не удалось сохранить .*content_queue\\.cfg \\(код \\d+\\)"));
    ContentWritten<QJsonObject> created;
    {
        // Sixteen bytes is too little for the queue file, so the save fails. The braces lift the
        // limit before the checks start.
        FileSizeLimit limit(16);
        created = c.apply_create(T_INS, MAT, parse(R"({"title":"Не сохранится"})"));
    }
    // change_kept() speaks for the queue, ok() for the whole save. Here the queue itself failed,
    // so both are false and the error code is set.
    QVERIFY(!created.saved.change_kept());
    QVERIFY(!created.saved.ok());
    QVERIFY(created.saved.queue != QFileDevice::NoError);
    // The old files stand whole and agree: no change, and no item showing one.
    Stores again = fresh();
    ContentCache reread = again.handle();
    QCOMPARE(reread.owner_id(), QStringLiteral("u1"));
    QCOMPARE(reread.pending_count(), 0);
    QCOMPARE(reread.snapshot(T_INS, MAT).size(), 0);
    // The change is withdrawn from memory too, so the running app agrees with the disk.
    QCOMPARE(c.pending_count(), 0);
}

void TestContentCache::failed_list_save_keeps_the_change()
{
    ContentCache c = cache();
    QJsonArray many;
    // 100 bodies of 40 characters pass 4000 bytes, so the list can't be saved under the 2048-byte
    // limit below, while a queue of one short edit can.
    for (int i = 0; i < 100; ++i)
        many.append(QJsonObject{{"id", QString::number(i)}, {"body", QString(40, QLatin1Char('x'))}});
    c.save_snapshot(T_INS, MAT, many);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ContentCache: не удалось сохранить .*content_cache\\.cfg"));
    ContentWritten<bool> edited;
    {
        FileSizeLimit limit(2048);
        edited = c.apply_edit(T_INS, MAT, QStringLiteral("5"), parse(R"({"title":"Б"})"));
    }
    // The opposite of a failed queue save: the edit is on disk, so it is kept and will be sent,
    // although the list file is out of date.
    QVERIFY(edited.saved.change_kept());
    QVERIFY(!edited.saved.ok());
    Stores again = fresh();
    ContentCache reread = again.handle();
    QCOMPARE(reread.pending_count(), 1);
    // Item "5" sits at index 5. Its title comes wholly from the queue, as the list passed in has
    // none.
    QCOMPARE(reread.merge(T_INS, MAT, many).at(5).toObject().value("title").toString(), QStringLiteral("Б"));
}

void TestContentCache::failed_wipe_for_another_account_shows_and_sends_nothing()
{
    ContentCache c = cache();
    c.bind_owner(QStringLiteral("u1"));
    c.save_snapshot(T_INS, MAT, parse_list(R"([{"id":"m1","title":"А"}])"));
    c.enqueue(QJsonObject{{"kind", "delete_schedule"}, {"tab", T_INS}, {"targetId", "l9"}});
    // The pattern names no file, so a warning about either one satisfies it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ContentCache: не удалось сохранить"));
    {
        FileSizeLimit limit(16);
        QVERIFY(!c.bind_owner(QStringLiteral("u2")).saved.ok());
    }
    // The first account's files are still on disk, but not for the second to see or send.
    QCOMPARE(fresh().handle().pending_count(), 1);
    // In memory the switch to u2 holds even though saving it failed, so the first account's data
    // is out of reach at once.
    QCOMPARE(c.owner_id(), QStringLiteral("u2"));
    QCOMPARE(c.pending_count(), 0);
    QVERIFY(!c.has_snapshot(T_INS, MAT));
    QVERIFY(c.merge(T_INS, MAT, parse_list(R"([{"id":"m2","title":"Б"}])")).size() == 1);
    // The next save that goes through is the second account's own.
    QVERIFY(c.save_snapshot(T_INS, MAT, parse_list(R"([{"id":"m2","title":"Б"}])")).ok());
    c.enqueue(QJsonObject{{"kind", "delete_schedule"}, {"tab", T_INS}, {"targetId", "l2"}});
    Stores again = fresh();
    ContentCache reread = again.handle();
    QCOMPARE(reread.owner_id(), QStringLiteral("u2"));
    // l9 belonged to u1 and was still on disk after the failed wipe. Seeing l2 alone shows that
    // the later saves replaced the old queue instead of adding to it.
    QCOMPARE(ids_of(reread.pending(), "targetId"), QStringList{"l2"});
    QCOMPARE(ids_of(reread.snapshot(T_INS, MAT)), QStringList{"m2"});
}

void TestContentCache::lists_are_kept_while_the_queue_cannot_be_saved()
{
    // A folder where the queue's file should be: it can be neither read nor replaced.
    QVERIFY(QDir().mkpath(dir_->path(ContentQueueFile::FILE_NAME)));
    ContentCache c = cache();
    // Saving a list must not depend on the queue file being writable, and the second read confirms
    // that the list reached the disk.
    QVERIFY(c.save_snapshot(T_INS, MAT, parse_list(R"([{"id":"m1","title":"А"}])")).ok());
    QCOMPARE(ids_of(fresh().handle().snapshot(T_INS, MAT)), QStringList{"m1"});
}

// Each row: what was there before, the operation, and what must hold after a stop before
// any of its writes, or after each one.
using Operation = std::function<void(ContentCache &)>;
using Check = std::function<void(ContentCache &, bool change_queued)>;
// Declares the function types to Qt's type system so that they can be stored as columns of a test
// table.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Check)

void TestContentCache::stopped_at_each_write_point_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Check>("check");
    // Same content as the list saved at the start of every run. The checks copy it, because they
    // are called after this function has returned.
    const QJsonArray server = parse_list(R"([{"id":"m1","title":"А"}])");

    QTest::newRow("create") << Operation([](ContentCache &c) {
        c.apply_create(T_INS, MAT, parse(R"({"title":"Новый"})"));
    }) << Check([server](ContentCache &c, bool queued) {
        const QJsonArray shown = c.merge(T_INS, MAT, server);
        int created = 0;
        for (const QJsonValue &v : shown)
            created += v.toObject().value("title").toString() == QStringLiteral("Новый");
        QCOMPARE(created, queued ? 1 : 0);
        // One change was waiting before the operation, so the count is 2 if the new one was kept
        // and 1 if not.
        QCOMPARE(c.pending_count(), queued ? 2 : 1);
    });
    QTest::newRow("edit") << Operation([](ContentCache &c) {
        c.apply_edit(T_INS, MAT, "m1", parse(R"({"title":"Б"})"));
    }) << Check([server](ContentCache &c, bool queued) {
        QCOMPARE(c.merge(T_INS, MAT, server).at(0).toObject().value("title").toString(),
                 queued ? QStringLiteral("Б") : QStringLiteral("А"));
        QCOMPARE(c.pending_count(), queued ? 2 : 1);
    });
    QTest::newRow("delete") << Operation([](ContentCache &c) { c.apply_delete(T_INS, MAT, "m1"); })
                            << Check([server](ContentCache &c, bool queued) {
                                   // Before the first write the item is still shown. Afterwards
                                   // the queued delete hides it, even if the list file still holds
                                   // it.
                                   QCOMPARE(c.merge(T_INS, MAT, server).size(), queued ? 0 : 1);
                                   QCOMPARE(c.pending_count(), queued ? 2 : 1);
                               });
    // Here the queue is emptied by the first write, so "queued" means the old account's change is
    // gone. The owner may still be u1 at that point.
    QTest::newRow("bind another account")
        << Operation([](ContentCache &c) { c.bind_owner("u2"); }) << Check([](ContentCache &c, bool queued) {
               // Halfway the first account still owns its lists, and its queue is never
               // left under the new owner.
               QCOMPARE(c.pending_count(), queued ? 0 : 1);
               if (c.owner_id() == QLatin1String("u2"))
                   QVERIFY(!c.has_snapshot(T_INS, MAT) && c.pending_count() == 0);
               else
                   QCOMPARE(c.owner_id(), QStringLiteral("u1"));
           });
    QTest::newRow("remove the earlier change")
        << Operation([](ContentCache &c) { c.remove_op(c.pending().at(0).toObject().value("id").toString()); })
        << Check([](ContentCache &c, bool queued) { QCOMPARE(c.pending_count(), queued ? 0 : 1); });
}

void TestContentCache::stopped_at_each_write_point()
{
    QFETCH(Operation, operation);
    QFETCH(Check, check);
    // Each write point gets a folder of its own with the same start: account u1, a list from
    // the server and one change already waiting.
    for (int stop_before = 0; stop_before <= 2; ++stop_before) {
        TempDataFolder dir;
        {
            // The inner scope ends these stores before the fork, so the child and the later checks
            // start from the files alone.
            Stores start(dir.folder(), *clock_);
            ContentCache c = start.handle();
            c.bind_owner("u1");
            c.save_snapshot(T_INS, MAT, parse_list(R"([{"id":"m1","title":"А"}])"));
            c.enqueue(QJsonObject{{"kind", "delete_schedule"}, {"tab", T_THE}, {"targetId", "l9"}});
        }
        // The queue as it stands on disk before the operation, kept for comparison with a run
        // stopped before its first write.
        const QJsonArray before = Stores(dir.folder(), *clock_).handle().pending();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child is the app stopped dead before its n-th write: no clean-up, no flush.
            Stores stores(dir.folder(), *clock_);
            int writes = 0;
            // Runs before each write of either store, with one counter for both. With stop_before
            // = 1, the first call sees 0 and lets the write go ahead, and the second sees 1 and
            // exits, leaving the first file new and the second old.
            const auto stop = [&writes, stop_before](const QString &) {
                if (writes++ == stop_before)
                    _exit(3);
            };
            stores.snapshots.set_write_hook(stop);
            stores.queue.set_write_hook(stop);
            ContentCache c = stores.handle();
            operation(c);
            // Must not return: the child would otherwise carry on with the rest of the test run as
            // a second process.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // This also pins the number of writes. Stops at 0 and 1 are reached, giving 3, while a
        // stop at 2 never is, giving 0, so each operation makes exactly two writes. An operation
        // with another count would need a different loop bound.
        QCOMPARE(WEXITSTATUS(status), stop_before < 2 ? 3 : 0);

        Stores after(dir.folder(), *clock_);
        ContentCache c = after.handle();
        const QJsonArray queue = c.pending();
        QSet<QString> ids;
        for (const QJsonValue &op : queue)
            ids.insert(op.toObject().value("id").toString());
        QCOMPARE(ids.size(), queue.size()); // nothing twice
        // The queue is written first: from the first write on, the change is kept.
        const bool queued = stop_before >= 1;
        check(c, queued);
        // A failed QCOMPARE inside the check returns from that lambda alone, so the loop has to
        // ask whether it failed and stop by itself.
        if (QTest::currentTestFailed())
            return;
        if (!queued)
            QCOMPARE(queue, before);
    }
}

void TestContentCache::lists_written_aside_are_read_at_once_and_reach_the_disk()
{
    ContentCache c = cache();
    c.bind_owner(QStringLiteral("u1"));
    c.save_snapshot(T_INS, MAT, long_list(3, QStringLiteral("было")));
    // The 500 items replace the 3 in memory straight away, while the file may still be waiting to
    // be written.
    c.save_snapshot_aside(T_INS, MAT, long_list(500, QStringLiteral("стало")));
    // Another handle on the same store sees the new lists whether or not the file is written.
    QCOMPARE(cache().snapshot(T_INS, MAT).size(), 500);
    QCOMPARE(c.owner_id(), QStringLiteral("u1"));
    // A change made meanwhile waits for that write and is written after it, never under it.
    QVERIFY(c.apply_edit(T_INS, MAT, QStringLiteral("7"), parse(R"({"title":"правка"})")).saved.ok());
    Stores again = fresh();
    const QJsonArray reread = again.handle().snapshot(T_INS, MAT);
    // Had the edit been overtaken by the earlier write, row 7 would have lost its title. Had it
    // been saved over the old list, there would be 3 rows. Row 8 shows that the untouched ones
    // carry the new text.
    QCOMPARE(reread.size(), 500);
    QCOMPARE(reread.at(7).toObject().value("title").toString(), QStringLiteral("правка"));
    QCOMPARE(reread.at(8).toObject().value("title").toString(), QStringLiteral("стало"));
    QCOMPARE(again.handle().owner_id(), QStringLiteral("u1"));
}

void TestContentCache::failed_write_aside_leaves_the_old_file_and_reads_it_again()
{
    ContentCache c = cache();
    // Saved before the limit applies, so the disk holds a good list of 3 to fall back on.
    c.save_snapshot(T_INS, MAT, long_list(3, QStringLiteral("было")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ContentCache: не удалось сохранить .*content_cache\\.cfg"));
    {
        // The limit must last until the write has failed, which may be after the call returns, so
        // the wait stays inside these braces. QTRY_COMPARE keeps checking while events are
        // processed.
        FileSizeLimit limit(4096);
        c.save_snapshot_aside(T_INS, MAT, long_list(500, QStringLiteral("стало")));
        // Once the write has failed, the handle reads what the disk still holds.
        QTRY_COMPARE(c.snapshot(T_INS, MAT).size(), 3);
    }
    // The old file is whole: the failed write neither cut it short nor left part of the new list
    // in it.
    QCOMPARE(fresh().handle().snapshot(T_INS, MAT).size(), 3);
    QCOMPARE(c.snapshot(T_INS, MAT).at(0).toObject().value("title").toString(), QStringLiteral("было"));
}

// Starts the tests with a core application and no GUI, so no display is needed. The class is
// declared in a source file, so its moc output has to be included at the end.
QTEST_GUILESS_MAIN(TestContentCache)
#include "tst_content_cache.moc"
