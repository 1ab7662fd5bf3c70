// The cache reset against the app's live stores of the slot cache and the content cache: what
// it deletes, what it counts, and that no store writes the old data back afterwards.
#include "schedule/slot_cache.h"
#include "settings/cache_reset.h"
#include "tabs/content_cache.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <memory>

// Qt Test runs each private slot as a test, apart from init() and cleanup(), which wrap every test
// and every data row. Each run therefore gets its own folder, clock and stores, and no test
// depends on what another left behind.
class TestCacheReset : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deletes_what_is_there_data();
    void deletes_what_is_there();
    void queued_changes_are_counted_and_not_written_back();
    void other_files_stay();
    void a_file_that_will_not_go_is_not_counted();

private:
    // Both helpers build a short-lived handle over the fixture's stores. The data outlives the
    // handle: what fill_slots() queues through its local cache is still counted by reset_
    // afterwards.
    ContentCache content() { return ContentCache(*snapshots_, *queue_, *clock_); }
    SlotCache slot_cache() { return SlotCache(slot_store_); }
    void fill_slots(bool with_change);
    void fill_content(bool with_change);

    // Declared in dependency order: the stores are built from the folder and clock, and reset_
    // from the stores.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::shared_ptr<SlotStore> slot_store_;
    std::unique_ptr<ContentSnapshotFile> snapshots_;
    std::unique_ptr<ContentQueueFile> queue_;
    std::unique_ptr<CacheReset> reset_;
};

void TestCacheReset::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    slot_store_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    snapshots_ = std::make_unique<ContentSnapshotFile>(dir_->folder());
    queue_ = std::make_unique<ContentQueueFile>(dir_->folder(), *clock_);
    reset_ = std::make_unique<CacheReset>(dir_->folder(), *slot_store_, *snapshots_, *queue_);
}

void TestCacheReset::cleanup()
{
    // Reverse order of init(), so nothing is destroyed while an object built from it still exists.
    reset_.reset();
    queue_.reset();
    snapshots_.reset();
    slot_store_.reset();
    clock_.reset();
    dir_.reset();
}

// Leaves one free slot owned by "u1" and, with with_change, exactly one queued booking for it. The
// tests rely on that count.
void TestCacheReset::fill_slots(bool with_change)
{
    SlotCache cache = slot_cache();
    cache.bind_owner("u1");
    cache.save_snapshot(QJsonArray{QJsonObject{{"id", "s1"}, {"status", "free"}}}, "u1");
    if (with_change)
        cache.enqueue(QJsonObject{{"kind", "book"}, {"slot_id", "s1"}});
}

// The content counterpart: one saved list and at most one queued deletion, so filling both caches
// with changes gives 1 + 1 = 2 unsent changes.
void TestCacheReset::fill_content(bool with_change)
{
    ContentCache cache = content();
    cache.bind_owner("u1");
    cache.save_snapshot("instructor", "materials", QJsonArray{QJsonObject{{"id", "m1"}, {"title", "Билеты"}}});
    if (with_change)
        cache.enqueue(QJsonObject{{"kind", "delete_material"}, {"tab", "instructor"}, {"targetId", "m1"}});
}

// Qt Test pairs this with deletes_what_is_there() by the _data suffix. Column names and types must
// match the QFETCH lines there.
void TestCacheReset::deletes_what_is_there_data()
{
    QTest::addColumn<bool>("with_slots");
    QTest::addColumn<bool>("with_content");
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("nothing") << false << false << QStringList();
    QTest::newRow("slots only") << true << false << QStringList{"slots_cache.cfg"};
    // Saving the lists writes both content files.
    QTest::newRow("content only") << false << true << QStringList{"content_cache.cfg", "content_queue.cfg"};
    // The order of names matters, because QCOMPARE on string lists compares them position by
    // position: slots, then content, then queue.
    QTest::newRow("all three") << true << true
                               << QStringList{"slots_cache.cfg", "content_cache.cfg", "content_queue.cfg"};
}

void TestCacheReset::deletes_what_is_there()
{
    QFETCH(bool, with_slots);
    QFETCH(bool, with_content);
    QFETCH(QStringList, removed);
    if (with_slots)
        fill_slots(false);
    if (with_content)
        fill_content(false);
    // Saved snapshots alone are not unsent changes, so this is 0 in every row, even where files
    // exist.
    QCOMPARE(reset_->unsent_changes(), 0);
    QCOMPARE(reset_->reset(), removed);
    for (const QString &name : CacheReset::cache_files())
        QVERIFY2(!QFile::exists(dir_->path(name)), qPrintable(name));
    // A second reset at once finds nothing.
    QCOMPARE(reset_->reset(), QStringList());
}

void TestCacheReset::queued_changes_are_counted_and_not_written_back()
{
    fill_slots(true);
    fill_content(true);
    QCOMPARE(reset_->unsent_changes(), 2);
    QCOMPARE(reset_->reset().size(), 3);
    QCOMPARE(reset_->unsent_changes(), 0);

    // The handles that screens hold see empty caches at once...
    SlotCache slot_handle = slot_cache();
    QCOMPARE(slot_handle.pending_count(), 0);
    QVERIFY(!slot_handle.has_snapshot());
    QCOMPARE(slot_handle.owner_id(), QString());
    ContentCache content_handle = content();
    QCOMPARE(content_handle.pending_count(), 0);
    QVERIFY(!content_handle.has_snapshot("instructor", "materials"));

    // ...and their next change writes a file without the old data.
    slot_handle.save_students(QJsonArray{QJsonObject{{"id", "st1"}}});
    QVERIFY(QFile::exists(dir_->path(SlotStore::FILE_NAME)));
    content_handle.save_snapshot("theory", "materials", QJsonArray{});
    // Separate store objects opened on the same files, so these checks look at what was written
    // and not at the state of the fixture's stores.
    const auto fresh_slots = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    QCOMPARE(SlotCache(fresh_slots).pending_count(), 0);
    QVERIFY(!SlotCache(fresh_slots).has_snapshot());
    ContentSnapshotFile fresh_snapshots(dir_->folder());
    ContentQueueFile fresh_queue(dir_->folder(), *clock_);
    ContentCache fresh_content(fresh_snapshots, fresh_queue, *clock_);
    QCOMPARE(fresh_content.pending_count(), 0);
    QVERIFY(!fresh_content.has_snapshot("instructor", "materials"));
}

void TestCacheReset::other_files_stay()
{
    const QStringList others{"settings.cfg",         "session.cfg",    "chat_hidden.cfg",
                             "tickets_progress.cfg", "ads_config.cfg", "ads_state.cfg"};
    for (const QString &name : others)
        dir_->write(name, "[x]\ny=1\n");
    fill_slots(true);
    fill_content(true);
    QCOMPARE(reset_->reset().size(), 3);
    // Listing the whole folder checks both directions: six other files plus three cache files,
    // minus the three removed, must leave exactly the six. A missing file or a leftover cache file
    // fails alike.
    QDir folder(dir_->folder().root());
    QStringList left = folder.entryList(QDir::Files);
    left.sort();
    QStringList expected = others;
    expected.sort();
    QCOMPARE(left, expected);
}

void TestCacheReset::a_file_that_will_not_go_is_not_counted()
{
    // A folder under the file's name cannot be removed as a file.
    fill_slots(false);
    // fill_content() is not called here, since its snapshot file would already occupy the name and
    // mkdir() would fail.
    QVERIFY(QDir(dir_->folder().root()).mkdir(ContentSnapshotFile::FILE_NAME));
    // Only the slot file is reported: the folder stays in place, and no queue file was ever
    // written.
    QCOMPARE(reset_->reset(), QStringList{"slots_cache.cfg"});
    QVERIFY(QFileInfo(dir_->path(ContentSnapshotFile::FILE_NAME)).isDir());
}

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCacheReset)
#include "tst_cache_reset.moc"
