/*
 * Checks the slot cache against a real file in a temporary folder. Tests change state through
 * SlotCache handles, then build a new store over the same file and compare what a restart would
 * read. Handles made from one store share its state, while a new store knows only what reached the
 * disk. The tests of background reads and writes hold the worker at a gate, act on the main
 * thread, then open the gate, so the order of events is fixed. Failed writes are forced with a
 * file size limit, and time comes from a test clock.
 */
#include "file_size_limit.h"
#include "schedule/slot_cache.h"
#include "schedule/slot_records.h"
#include "slot_read_gate.h"
#include "services/app_services.h"
#include "temp_data_folder.h"
#include "warning_count.h"
#include "test_app.h"
#include "test_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <thread>

namespace {

// The order of ids is kept and the hour grows by one per slot without padding: {"s1", "s2"} gives
// "8:00" and "9:00". Equal id lists give equal arrays, so a test can compare a whole snapshot with
// a second call.
QJsonArray slots_of_ids(const QStringList &ids)
{
    QJsonArray list;
    int hour = 8;
    for (const QString &id : ids)
        list.append(QJsonObject{
            {"id", id}, {"date", "2030-01-02"}, {"time", QStringLiteral("%1:00").arg(hour++)}, {"status", "free"}});
    return list;
}

// The date and the single time are the same for every kind, so two changes differ only by kind and
// slotId. No id is set: the cache has to give one, and enqueue() returns it.
QJsonObject op(const QString &kind, const QString &slot_id = QString())
{
    return QJsonObject{{"kind", kind}, {"slotId", slot_id}, {"date", "2030-01-02"}, {"times", QJsonArray{"08:00"}}};
}

// Gives one entry per element, in order. An element that is no object becomes an empty one through
// toObject(), so positions stay aligned with the list and a slot without a pending change shows up
// as "" in its own place.
QStringList field_of(const QJsonArray &list, const char *key)
{
    QStringList out;
    for (const QJsonValue &value : list)
        out.append(SlotRecords::field(value.toObject(), key));
    return out;
}

// Passed to QTest::ignoreMessage, which silences one matching message per call and fails the test
// if that message never comes. So each use also demands the warning, and two failing writes need
// two calls.
const char kWarning[] = "^SlotCache: не удалось сохранить .*slots_cache\\.cfg \\(код \\d+\\)$";

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data fills the table for the slot of the same name. Nothing
// carries over from one test to the next, as the three members are rebuilt every time.
class TestSlotCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void binding_keeps_or_throws_away_data();
    void blank_owner_leaves_data_foreign();
    void queue_keeps_the_newest_two_hundred();
    void every_change_is_on_disk_at_once();
    void lists_read_from_the_file_are_written_back_whole();
    void queue_operations();
    void file_is_read_tolerantly_data();
    void file_is_read_tolerantly();
    // Shares the table with the direct read: the same bytes must give the same state whether the
    // file is read on first use or on a worker.
    void file_is_read_tolerantly_in_the_background_data() { file_is_read_tolerantly_data(); }
    void file_is_read_tolerantly_in_the_background();
    void a_change_during_a_background_read_keeps_the_queue();
    void an_owner_bound_during_a_background_read_is_bound_at_its_end();
    void a_reset_during_a_background_read_drops_it();
    void the_list_merged_beside_the_read_is_given_once();
    void an_oversized_file_is_neither_read_nor_written_over();
    void a_prepared_snapshot_is_written_on_a_worker_data();
    void a_prepared_snapshot_is_written_on_a_worker();
    void a_damaged_queue_is_set_aside_once_data();
    void a_damaged_queue_is_set_aside_once();
    void unknown_keys_survive_a_rewrite();
    void handles_share_one_store();
    void a_reset_cannot_be_written_back();
    void app_services_hand_out_one_store();
    void one_replay_at_a_time();
    void op_ids_stay_unique_across_restarts();
    void changes_read_without_an_id_are_given_one();
    void failed_write_keeps_the_old_file_and_the_changes();

private:
    SlotCache open_cache();
    // Takes its input from the current data row through QFETCH, so it can only be called from a
    // test whose table has those columns.
    void check_tolerant_read(bool background);
    // A's slots of those ids and a queued booking of s1 in the file, then a restart whose
    // background read waits at the gate.
    SlotCache restart_with_read_held(SlotReadGate &gate, const QStringList &ids);

    std::unique_ptr<TempDataFolder> dir_;
    // The store follows this clock while it lives: a time set after open_cache() is the one that
    // later changes are stamped with.
    std::unique_ptr<TestClock> clock_;
    // The store made last by open_cache(). Handles made earlier keep their own store, so after a
    // second open_cache() this pointer no longer speaks for them.
    std::shared_ptr<SlotStore> store_;
};

void TestSlotCache::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
}

void TestSlotCache::cleanup()
{
    // The store goes first: it may still write a due snapshot as it is let go, which needs the
    // folder, and it takes its time from the clock.
    store_.reset();
    clock_.reset();
    dir_.reset();
}

// A fresh store over the folder's file: what a restart of the app reads.
SlotCache TestSlotCache::open_cache()
{
    // Only this reference to the previous store is dropped. If a handle still holds that store, it
    // lives on with its own state beside the new one, over the same file.
    store_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    return SlotCache(store_);
}

SlotCache TestSlotCache::restart_with_read_held(SlotReadGate &gate, const QStringList &ids)
{
    {
        // The block ends this handle, so that store_ holds the last reference to the first store
        // and the open_cache() below lets it go before the restarted one begins to read.
        SlotCache before = open_cache();
        before.save_snapshot(slots_of_ids(ids), "A");
        before.enqueue(op("book", "s1"));
    }
    SlotCache cache = open_cache();
    // The gate has to be closed before the read starts, or the worker could finish before the test
    // acts. The caller must release it before any call that waits for the read, since that call
    // would otherwise block the thread meant to open the gate.
    gate.hold(*store_);
    store_->read_in_background();
    return cache;
}

void TestSlotCache::binding_keeps_or_throws_away_data()
{
    SlotCache cache = open_cache();
    // bind_owner() returns true when it threw away data that was not the new owner's. A first
    // owner on an empty cache gives false, and so does a blank one, which leaves "A" bound.
    QVERIFY(!cache.bind_owner("A"));
    QVERIFY(!cache.bind_owner("  "));
    cache.save_snapshot(slots_of_ids({"s1"}), "A");
    // The 5 is no record and is dropped on saving, so one student is left of two entries.
    cache.save_students(QJsonArray{QJsonObject{{"id", "u1"}}, 5});
    cache.enqueue(op("book", "s1"));
    // Owners are compared without surrounding spaces: " A " is still "A", and the snapshot, the
    // queue and the students stay.
    QVERIFY(!cache.bind_owner(" A "));
    QVERIFY(cache.has_snapshot());
    QCOMPARE(cache.pending_count(), 1);
    QCOMPARE(cache.load_students().size(), 1);

    QVERIFY(cache.bind_owner("B"));
    QVERIFY(!cache.has_snapshot());
    QVERIFY(!cache.has_students());
    QCOMPARE(cache.pending_count(), 0);
    QCOMPARE(cache.owner_id(), QString("B"));
    // This change belongs to B. Going back to A must drop it rather than bring it into A's queue,
    // and the restart below shows that the drop reached the disk too.
    cache.enqueue(op("close", "s2"));
    QVERIFY(cache.bind_owner("A"));
    QCOMPARE(cache.pending_count(), 0);

    SlotCache again = open_cache();
    QCOMPARE(again.owner_id(), QString("A"));
    QCOMPARE(again.pending_count(), 0);
}

void TestSlotCache::blank_owner_leaves_data_foreign()
{
    SlotCache cache = open_cache();
    clock_->set_utc(QDateTime::fromSecsSinceEpoch(1'900'000'000, Qt::UTC));
    // A blank owner is stored as an empty one. Nobody can tell whose slots these are, so binding
    // "A" later counts as a switch and drops them, unlike the first bind on an empty cache.
    cache.save_snapshot(slots_of_ids({"s1", "s2"}), "  ");
    QCOMPARE(cache.load_snapshot().size(), 2);
    QCOMPARE(cache.owner_id(), QString());
    QCOMPARE(cache.save_snapshot_at(), qint64(1'900'000'000));
    QVERIFY(cache.bind_owner("A"));
    QVERIFY(!cache.has_snapshot());
}

void TestSlotCache::queue_keeps_the_newest_two_hundred()
{
    SlotCache cache = open_cache();
    // One more than the limit of 200: adding s201 pushes out the oldest, s1, so the queue runs
    // from s2 to s201, and the file holds the same 200.
    for (int i = 1; i <= 201; ++i)
        cache.enqueue(op("book", QStringLiteral("s%1").arg(i)));
    QCOMPARE(cache.pending_count(), SlotCacheRules::MAX_PENDING);
    const QStringList ids = field_of(cache.pending(), "slotId");
    QCOMPARE(ids.first(), QString("s2"));
    QCOMPARE(ids.last(), QString("s201"));
    QCOMPARE(open_cache().pending_count(), 200);
}

void TestSlotCache::every_change_is_on_disk_at_once()
{
    SlotCache cache = open_cache();
    cache.save_snapshot(slots_of_ids({"s1"}), "A");
    // The change says nothing of "attended"; the cache adds it as true for this kind, which is
    // checked below on what was read back.
    const QString id = cache.enqueue(op("attendance", "s1"));
    cache.save_students(QJsonArray{QJsonObject{{"id", "u1"}, {"fullName", "Иван"}, {"extra", 1}}});

    SlotCache reread = open_cache();
    QCOMPARE(reread.owner_id(), QString("A"));
    QCOMPARE(reread.load_snapshot(), slots_of_ids({"s1"}));
    QCOMPARE(reread.pending().at(0).toObject().value("id").toString(), id);
    QCOMPARE(reread.pending().at(0).toObject().value("attended"), QJsonValue(true));
    QCOMPARE(reread.load_students().at(0).toObject().value("extra"), QJsonValue(1));
    // Looks at the raw bytes as well, because reading back would not show which keys were used.
    // The owner must also stand under teacher_id, the only owner key in the earlier format.
    const QByteArray bytes = dir_->read(SlotStore::FILE_NAME);
    QVERIFY(bytes.contains("version=2"));
    QVERIFY(bytes.contains("teacher_id=\"A\""));
}

// The store keeps the lists parsed and only those: a write after a restart, and a second one,
// still put every list on disk in full.
void TestSlotCache::lists_read_from_the_file_are_written_back_whole()
{
    const QJsonArray students{QJsonObject{{"id", "u1"}, {"fullName", "Иван"}}};
    {
        SlotCache first = open_cache();
        first.save_snapshot(slots_of_ids({"s1", "s2"}), "A");
        first.save_students(students);
        first.enqueue(op("attendance", "s1"));
    }
    SlotCache restarted = open_cache();
    QCOMPARE(restarted.pending_count(), 1);
    // This run never touches the snapshot, yet each write replaces the whole file. A list read but
    // not kept would be lost here, or at the second write that save_students() makes.
    restarted.enqueue(op("close", "s2"));
    restarted.bind_owner("A");
    restarted.save_students(students);

    SlotCache reread = open_cache();
    QCOMPARE(reread.load_snapshot(), slots_of_ids({"s1", "s2"}));
    QCOMPARE(reread.load_students(), students);
    QCOMPARE(reread.pending_count(), 2);
}

void TestSlotCache::queue_operations()
{
    SlotCache cache = open_cache();
    clock_->set_utc(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    const QString first = cache.enqueue(op("book", "s1"));
    cache.enqueue(QJsonObject{{"kind", "open_slots"}, {"date", "2030-01-02"}, {"times", QJsonArray{"08:00", "09:30"}}});
    cache.enqueue(op("close", "s3"));
    // Positions count from zero. The queue is book s1, open_slots with 08:00 and 09:30, close s3,
    // so the search by date and time finds 1 and the search by slot finds 2.
    QCOMPARE(cache.find_op("open_slots", "", "2030-01-02", "09:30"), 1);
    QCOMPARE(cache.find_op("close", "s3"), 2);
    // A blank id must match nothing, while a real one is found despite spaces around it, as the
    // third call shows.
    QVERIFY(!cache.remove_op("   "));
    QVERIFY(!cache.remove_op("no-such-op"));
    QVERIFY(cache.remove_op(" " + first + " "));
    // Takes one time out of the open_slots change and returns how many were taken. The change
    // stays queued with 09:30, and asking again finds nothing, so 0.
    QCOMPARE(cache.remove_open_time("2030-01-02", "08:00"), 1);
    QCOMPARE(cache.remove_open_time("2030-01-02", "08:00"), 0);
    // The queue now holds two changes. 7 and -1 lie outside it and must alter nothing; 1 must
    // leave the open_slots change at the head, with only 09:30 in it.
    cache.clear_pending(7);
    cache.clear_pending(-1);
    QCOMPARE(cache.pending_count(), 2);
    cache.clear_pending(1);
    QCOMPARE(open_cache().pending().at(0).toObject().value("times").toArray(), QJsonArray{"09:30"});

    // The clock moves in milliseconds and the stamp is in whole seconds: 5000 on top of
    // 1'800'000'000 gives 1'800'000'005. Marking as synced also empties the queue.
    clock_->advance(5000);
    SlotCache synced = open_cache();
    synced.mark_synced();
    QCOMPARE(open_cache().pending_count(), 0);
    QCOMPARE(open_cache().last_sync_at(), qint64(1'800'000'005));
}

void TestSlotCache::file_is_read_tolerantly_data()
{
    // Each row gives the bytes of a file and the state they must yield. The snapshot is compared
    // by ids, the queue and the students by count.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<qint64>("saved_at");
    QTest::addColumn<qint64>("synced_at");
    QTest::addColumn<QStringList>("snapshot");
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("students");
    // In the file each list is JSON text inside a quoted value, so its quotes are escaped once
    // there and once more in this source.
    const QByteArray good_lists = "[slots]\njson=\"[{\\\"id\\\":\\\"s1\\\"}]\"\n"
                                  "[pending]\njson=\"[{\\\"id\\\":\\\"op-1\\\",\\\"kind\\\":\\\"book\\\"}]\"\n"
                                  "[students]\njson=\"[{\\\"id\\\":\\\"u1\\\"}]\"\n";
    QTest::newRow("whole file") << QByteArray("[meta]\nversion=2\nowner_id=\" A \"\nsaved_at=100\nlast_sync_at=200\n") +
            good_lists << "A" << qint64(100)
                                << qint64(200) << QStringList{"s1"} << 1 << 1;
    // Without owner_id the owner comes from teacher_id, and missing times read as 0. The next row
    // shows that an owner_id of spaces counts as missing too.
    QTest::newRow("earlier format: teacher_id only") << QByteArray("[meta]\nteacher_id=\"T\"\n") + good_lists << "T"
                                                     << qint64(0) << qint64(0) << QStringList{"s1"} << 1 << 1;
    QTest::newRow("blank owner_id falls back") << QByteArray("[meta]\nowner_id=\" \"\nteacher_id=\"T\"\n") << "T"
                                               << qint64(0) << qint64(0) << QStringList{} << 0 << 0;
    QTest::newRow("owner as a number") << QByteArray("[meta]\nowner_id=42\n") << "42" << qint64(0) << qint64(0)
                                       << QStringList{} << 0 << 0;
    // A fraction is cut off, so 100.7 gives 100, and a number written as text is accepted.
    QTest::newRow("times as real and text") << QByteArray("[meta]\nsaved_at=100.7\nlast_sync_at=\"300\"\n") << ""
                                            << qint64(100) << qint64(300) << QStringList{} << 0 << 0;
    QTest::newRow("times of other types") << QByteArray("[meta]\nsaved_at=true\nlast_sync_at=[1]\n") << "" << qint64(0)
                                          << qint64(0) << QStringList{} << 0 << 0;
    // Text that is no number and a value beyond the range of qint64 both give 0, not the nearest
    // value that fits.
    QTest::newRow("times as broken text and huge") << QByteArray("[meta]\nsaved_at=\"вчера\"\nlast_sync_at=1e300\n")
                                                   << "" << qint64(0) << qint64(0) << QStringList{} << 0 << 0;
    // A list that cannot be parsed empties only itself. The queue beside it still loads, and its
    // empty object counts as one record.
    QTest::newRow("broken slots json") << QByteArray("[slots]\njson=\"[{\\\"id\\\":\"\n[pending]\njson=\"[{}]\"\n")
                                       << "" << qint64(0) << qint64(0) << QStringList{} << 1 << 0;
    QTest::newRow("broken pending json") << QByteArray("[slots]\njson=\"[{\\\"id\\\":\\\"s1\\\"}]\"\n"
                                                       "[pending]\njson=\"[{\"\n[students]\njson=\"[{}]\"\n")
                                         << "" << qint64(0) << qint64(0) << QStringList{"s1"} << 0 << 1;
    QTest::newRow("broken students json") << QByteArray("[students]\njson=\"{]\"\n[pending]\njson=\"[{}]\"\n") << ""
                                          << qint64(0) << qint64(0) << QStringList{} << 1 << 0;
    QTest::newRow("lists that are no arrays")
        << QByteArray("[slots]\njson=\"{\\\"id\\\":\\\"s1\\\"}\"\n[pending]\njson=\"7\"\n[students]\njson=\"\"\n") << ""
        << qint64(0) << qint64(0) << QStringList{} << 0 << 0;
    // The value must be text that holds JSON. A bare array is not taken as a list, even though it
    // would parse.
    QTest::newRow("lists stored as JSON, not as text")
        << QByteArray("[slots]\njson=[{\"id\":\"s1\"}]\n[pending]\njson=null\n") << "" << qint64(0) << qint64(0)
        << QStringList{} << 0 << 0;
    // Only objects are kept: of the five slot entries s2 remains, true falls out of the queue, and
    // the student entry is an array, so none is left.
    QTest::newRow("entries that are not records")
        << QByteArray("[slots]\njson=\"[1,\\\"s\\\",null,[],{\\\"id\\\":\\\"s2\\\"}]\"\n"
                      "[pending]\njson=\"[true,{\\\"id\\\":\\\"op\\\"}]\"\n[students]\njson=\"[[{}]]\"\n")
        << "" << qint64(0) << qint64(0) << QStringList{"s2"} << 1 << 0;
    QTest::newRow("garbage lines") << QByteArray("\xff\xfe garbage\n=\n[meta\nowner_id=unquoted\n") << "" << qint64(0)
                                   << qint64(0) << QStringList{} << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << "" << qint64(0) << qint64(0) << QStringList{} << 0 << 0;
}

void TestSlotCache::file_is_read_tolerantly()
{
    check_tolerant_read(false);
}

void TestSlotCache::file_is_read_tolerantly_in_the_background()
{
    check_tolerant_read(true);
}

void TestSlotCache::check_tolerant_read(bool background)
{
    QFETCH(QByteArray, file);
    QFETCH(QString, owner);
    QFETCH(qint64, saved_at);
    QFETCH(qint64, synced_at);
    QFETCH(QStringList, snapshot);
    QFETCH(int, pending);
    QFETCH(int, students);
    dir_->write(SlotStore::FILE_NAME, file);
    SlotCache cache = open_cache();
    if (background) {
        store_->read_in_background();
        // These checks only look at the worker. Asking the cache for anything here would take the
        // result in, and the is_read() check below would fail.
        QVERIFY(store_->is_reading());
        QTRY_VERIFY(store_->reading().isFinished());
        QVERIFY(!store_->is_read()); // taken in on the GUI thread, by the first look
    }
    QCOMPARE(cache.owner_id(), owner);
    QCOMPARE(cache.save_snapshot_at(), saved_at);
    QCOMPARE(cache.last_sync_at(), synced_at);
    QCOMPARE(field_of(cache.load_snapshot(), "id"), snapshot);
    QCOMPARE(cache.pending_count(), pending);
    QCOMPARE(cache.load_students().size(), students);
    // What was read is written back whole on the next change.
    cache.save_students(QJsonArray{QJsonObject{{"id", "u9"}}});
    // The save above replaced the whole file, so this compares what was written, not the bytes of
    // the row.
    SlotCache reread = open_cache();
    QCOMPARE(field_of(reread.load_snapshot(), "id"), snapshot);
    QCOMPARE(reread.pending_count(), pending);
}

void TestSlotCache::a_change_during_a_background_read_keeps_the_queue()
{
    SlotReadGate gate;
    SlotCache cache = restart_with_read_held(gate, {"s1", "s2"});
    // Binding the same owner does not wait for the worker.
    QVERIFY(!cache.bind_owner("A"));
    // The gate is still closed, so a bind that waited would have blocked on the line above. The
    // name is only noted, and the state is still unread.
    QVERIFY(!store_->is_read());
    gate.release();
    // A change waits for the read, so the queue it joins is the file's.
    QVERIFY(!cache.enqueue(op("close", "s2")).isEmpty());
    // The file's change comes first and the new one after it. Had enqueue() started from an empty
    // queue, its write would have wiped out the booking of s1.
    QCOMPARE(field_of(cache.pending(), "kind"), (QStringList{"book", "close"}));
    QCOMPARE(cache.owner_id(), QStringLiteral("A"));
    QCOMPARE(field_of(open_cache().pending(), "kind"), (QStringList{"book", "close"}));
    QCOMPARE(field_of(open_cache().load_snapshot(), "id"), (QStringList{"s1", "s2"}));
}

void TestSlotCache::an_owner_bound_during_a_background_read_is_bound_at_its_end()
{
    SlotReadGate gate;
    SlotCache cache = restart_with_read_held(gate, {"s1"});
    // False here does not mean that the owner matches: the file's owner is not known yet. The
    // switch away from A takes place when the read is taken in, and of the two names asked for the
    // later one counts, without its spaces.
    QVERIFY(!cache.bind_owner("B"));
    QVERIFY(!cache.bind_owner(" C "));
    gate.release();
    QTRY_VERIFY(store_->reading().isFinished());
    // The last account asked for gets the file; A's data is not shown to it.
    QCOMPARE(cache.owner_id(), QStringLiteral("C"));
    QVERIFY(!cache.has_snapshot());
    QCOMPARE(cache.pending_count(), 0);
    QCOMPARE(open_cache().owner_id(), QStringLiteral("C"));
}

void TestSlotCache::a_reset_during_a_background_read_drops_it()
{
    SlotReadGate gate;
    SlotCache cache = restart_with_read_held(gate, {"s1"});
    // Kept from before the reset so that there is still something to wait on: the checks below
    // mean something only once the worker has really ended.
    SlotStore::Reading reading = store_->reading();
    cache.clear();
    gate.release();
    reading.waitForFinished();
    // A reset settles the state by itself, so the store counts as read, and the late result must
    // neither fill it nor bring the file back.
    QVERIFY(store_->is_read());
    QCOMPARE(cache.owner_id(), QString());
    QVERIFY(!cache.has_snapshot());
    QCOMPARE(cache.pending_count(), 0);
    QVERIFY(!QFile::exists(store_->path()));
}

void TestSlotCache::the_list_merged_beside_the_read_is_given_once()
{
    {
        SlotCache before = open_cache();
        before.save_snapshot(slots_of_ids({"s1", "s2"}), "A");
        before.enqueue(op("close", "s2"));
    }
    SlotCache cache = open_cache();
    store_->read_in_background();
    QTRY_VERIFY(store_->reading().isFinished());
    // Lays the queue over the snapshot on this thread, to compare with the list the worker
    // prepared. s1 has no change waiting and gets no mark, s2 gets "close".
    const QJsonArray expected = cache.merge_local(cache.load_snapshot());
    QCOMPARE(field_of(expected, "pending_kind"), (QStringList{"", "close"}));
    const std::optional<QJsonArray> taken = store_->take_merged_as_read();
    QVERIFY(taken.has_value());
    QCOMPARE(*taken, expected);
    // Taking the list hands it over, so a second call has nothing left to give.
    QVERIFY(!store_->take_merged_as_read().has_value());

    // Once anything has changed, the list laid over at the read is out of date.
    SlotCache again = open_cache();
    store_->read_in_background();
    QTRY_VERIFY(store_->reading().isFinished());
    // The prepared list knows nothing of this booking of s1, so showing it would hide the change.
    again.enqueue(op("book", "s1"));
    QVERIFY(!store_->take_merged_as_read().has_value());
}

void TestSlotCache::an_oversized_file_is_neither_read_nor_written_over()
{
    {
        QFile file(dir_->path(SlotStore::FILE_NAME));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that is refused. The block closes the file
        // before the store looks at it.
        QVERIFY(file.resize(SlotStore::MAX_FILE_BYTES + 1));
    }
    SlotCache cache = open_cache();
    store_->read_in_background();
    QTRY_VERIFY(store_->reading().isFinished());
    // The cache looks empty although the file is not. That is why the change below must be
    // refused: writing this state would destroy content that was never read.
    QVERIFY(!cache.has_snapshot());
    QCOMPARE(cache.pending_count(), 0);
    // A change is refused rather than kept in memory only, and the file stays as it is.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString::fromUtf8(kWarning)));
    QVERIFY(cache.enqueue(op("book", "s1")).isEmpty());
    QCOMPARE(QFileInfo(store_->path()).size(), SlotStore::MAX_FILE_BYTES + 1);
}

void TestSlotCache::a_prepared_snapshot_is_written_on_a_worker_data()
{
    // What happens before the write starts on the next turn, or while it runs on its worker.
    QTest::addColumn<bool>("during");
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("nothing") << false << "";
    QTest::newRow("a change queued first") << false << "enqueue";
    QTest::newRow("the store goes first") << false << "gone";
    QTest::newRow("a reset first") << false << "reset";
    QTest::newRow("reads while it is written") << true << "";
    QTest::newRow("a change queued while it is written") << true << "enqueue";
    QTest::newRow("the store goes while it is written") << true << "gone";
    QTest::newRow("a reset while it is written") << true << "reset";
    QTest::newRow("the write fails") << true << "fail";
}

void TestSlotCache::a_prepared_snapshot_is_written_on_a_worker()
{
    QFETCH(bool, during);
    QFETCH(QString, meanwhile);
    SlotCache cache = open_cache();
    cache.save_snapshot(slots_of_ids({"s1"}), "A");
    cache.enqueue(op("close", "s2"));
    const QByteArray before = dir_->read(SlotStore::FILE_NAME);
    // Works on the values it is given and not on a cache: it takes the new slots and the current
    // queue. s2 has a close waiting and is marked, s3 is not.
    const SlotCache::Prepared prepared = SlotCache::prepare_snapshot(slots_of_ids({"s2", "s3"}), cache.pending());
    QCOMPARE(field_of(prepared.merged, "pending_kind"), (QStringList{"close", ""}));
    SlotReadGate gate;
    // Closed before the save, so that a write which starts cannot finish before the checks on the
    // old file are done.
    gate.hold_write(*store_);
    cache.save_prepared(prepared, "A");
    // The state is the new one at once; the file follows on the next turn.
    QCOMPARE(field_of(cache.load_snapshot(), "id"), (QStringList{"s2", "s3"}));
    QCOMPARE(dir_->read(SlotStore::FILE_NAME), before);
    std::optional<FileSizeLimit> limit;
    std::thread opener;
    if (during) {
        // The limit is the size of the old file. The new content holds two slots instead of one
        // and the same queue, so it does not fit and the write must fail.
        if (meanwhile == QLatin1String("fail"))
            limit.emplace(rlim_t(before.size()));
        // Runs the turn of the event loop on which the write starts. In the rows that act earlier
        // this is left out, so the write is still only due.
        QCoreApplication::processEvents();
        QVERIFY(store_->is_writing());
        // Held on its worker: the disk has the old file, every read the new state.
        QCOMPARE(dir_->read(SlotStore::FILE_NAME), before);
        QCOMPARE(field_of(cache.load_snapshot(), "id"), (QStringList{"s2", "s3"}));
        // Let go a little later, while what follows waits for it.
        opener = std::thread([&gate] {
            QThread::msleep(50);
            gate.release();
        });
    } else {
        // Nothing is running yet. The gate is opened now so that the write, whenever it starts, is
        // not held on its worker.
        gate.release();
    }
    QStringList expected{"s2", "s3"};
    // The close of s2 from the setup; a new snapshot must not touch the queue.
    int queued = 1;
    if (meanwhile == QLatin1String("enqueue")) {
        QVERIFY(!cache.enqueue(op("book", "s3")).isEmpty());
        queued = 2;
    } else if (meanwhile == QLatin1String("gone")) {
        // The last handle lets it go: what was due is written as it goes, what runs is finished.
        store_.reset();
        // The store_ reference is already gone, so cache holds the last one. The old store goes
        // when this assignment replaces it, and that is where its write is made or finished.
        cache = open_cache();
    } else if (meanwhile == QLatin1String("reset")) {
        // The slots still due, or already on their way to the disk, must not reappear after the
        // reset, so the reread has to be empty.
        cache.clear();
        expected.clear();
        queued = 0;
    } else if (meanwhile == QLatin1String("fail")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString::fromUtf8(kWarning)));
        // Waits for the worker to end. The limit may be lifted only after that, or the write could
        // still succeed.
        store_->finish_write();
        limit.reset();
        QVERIFY(cache.last_write_error() != QFileDevice::NoError);
        // The old file is whole and the state is kept; the next change writes everything again.
        QCOMPARE(dir_->read(SlotStore::FILE_NAME), before);
        QCOMPARE(field_of(cache.load_snapshot(), "id"), (QStringList{"s2", "s3"}));
        QVERIFY(!cache.enqueue(op("book", "s3")).isEmpty());
        queued = 2;
    }
    // The thread uses the gate, so it must end while the gate exists, and a std::thread destroyed
    // without a join ends the program.
    if (opener.joinable())
        opener.join();
    // Starts a write that is still due, as in the row where nothing happens in between;
    // finish_write() then waits for it, so that the file is final before it is read.
    QCoreApplication::processEvents();
    store_->finish_write();
    QVERIFY(!store_->is_writing());
    // Made without open_cache(), so store_ stays in place and the state comes from the disk alone.
    SlotCache reread(SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_));
    QCOMPARE(field_of(reread.load_snapshot(), "id"), expected);
    QCOMPARE(reread.pending_count(), queued);
}

void TestSlotCache::a_damaged_queue_is_set_aside_once_data()
{
    // The raw line that goes under [pending]. The rows break it at different levels: the JSON
    // inside the text, its type, the line itself, and a sound array that is not stored as text.
    QTest::addColumn<QByteArray>("pending");
    QTest::newRow("cut-off text") << QByteArray("json=\"[{\\\"id\\\":\\\"op-1\\\",\"");
    QTest::newRow("text that is no list") << QByteArray("json=\"{\\\"id\\\":\\\"op-1\\\"}\"");
    QTest::newRow("line that is no literal") << QByteArray("json=[{\"id\":\"op-1\",\"kind\"");
    QTest::newRow("list stored as JSON, not as text") << QByteArray("json=[{\"id\":\"op-1\"}]");
}

void TestSlotCache::a_damaged_queue_is_set_aside_once()
{
    QFETCH(QByteArray, pending);
    const QByteArray bytes = "[meta]\nowner_id=\"A\"\n[pending]\n" + pending + "\n";
    dir_->write(SlotStore::FILE_NAME, bytes);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^SlotCache: очередь изменений в .*slots_cache\\.cfg "
                                            "не читается; файл сохранён как .*slots_cache\\.cfg\\.bad-"));
    // Set up before the first read. ignoreMessage asks for one warning but does not rule out more;
    // this count does, across the later writes and restarts.
    const WarningCount warnings{QRegularExpression("очередь изменений")};
    SlotCache cache = open_cache();
    QCOMPARE(cache.pending_count(), 0);
    QCOMPARE(cache.owner_id(), QStringLiteral("A"));
    // Two rewrites follow the damage. Only the bytes found at first may be set aside, so there
    // must be one copy, equal to the original file.
    cache.enqueue(op("book", "s1"));
    cache.enqueue(op("close", "s2"));

    const QStringList aside = QDir(dir_->folder().root()).entryList({"slots_cache.cfg.bad-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(dir_->read(aside.first()), bytes);
    // The file is whole again by now, so this restart reads both changes and must not add another
    // copy.
    QCOMPARE(open_cache().pending_count(), 2);
    QCOMPARE(QDir(dir_->folder().root()).entryList({"slots_cache.cfg.bad-*"}, QDir::Files), aside);
    QCOMPARE(warnings.count(), 1);
}

void TestSlotCache::unknown_keys_survive_a_rewrite()
{
    dir_->write(SlotStore::FILE_NAME, "[meta]\nowner_id=\"A\"\nfuture=\"kept\"\n[elsewhere]\nkey=1\n");
    SlotCache cache = open_cache();
    // Queuing a change rewrites the file. Both the strange key inside a known section and the
    // wholly unknown section have to be carried along.
    cache.enqueue(op("book", "s1"));
    const QByteArray bytes = dir_->read(SlotStore::FILE_NAME);
    QVERIFY(bytes.contains("future=\"kept\""));
    QVERIFY(bytes.contains("[elsewhere]\nkey=1"));
}

void TestSlotCache::handles_share_one_store()
{
    std::shared_ptr<SlotStore> store = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    SlotCache panel(store);
    SlotCache plan(store);
    QVERIFY(!panel.bind_owner("A"));
    plan.save_snapshot(slots_of_ids({"s1", "s2"}), "A");
    const QString id = panel.enqueue(op("close", "s1"));
    // Each sees the other's change at once, and neither writes an older copy over it.
    QCOMPARE(plan.pending_count(), 1);
    QCOMPARE(panel.load_snapshot().size(), 2);
    // This write comes from the other handle and must still hold the close that panel queued,
    // which the reread from disk shows.
    plan.save_students(QJsonArray{QJsonObject{{"id", "u1"}}});
    QCOMPARE(open_cache().pending().at(0).toObject().value("id").toString(), id);
    QCOMPARE(plan.merge_local(slots_of_ids({"s1"})).at(0).toObject().value("pending_kind").toString(),
             QString("close"));
    // An owner switch through one handle reaches the other.
    QVERIFY(plan.bind_owner("B"));
    QCOMPARE(panel.owner_id(), QString("B"));
    QCOMPARE(panel.pending_count(), 0);
    // The switch made through plan already counts for this handle, so binding B again throws
    // nothing away.
    QVERIFY(!panel.bind_owner("B"));
}

void TestSlotCache::a_reset_cannot_be_written_back()
{
    std::shared_ptr<SlotStore> store = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    SlotCache panel(store);
    SlotCache settings(store);
    panel.save_snapshot(slots_of_ids({"s1"}), "A");
    panel.enqueue(op("book", "s1"));
    const quint64 before = store->revision();
    settings.clear();
    QVERIFY(!QFile::exists(store->path()));
    // The number grows on a reset, so a holder of another handle can tell that its view is out of
    // date.
    QVERIFY(store->revision() > before);
    // The panel keeps working on the emptied store: its next change writes only itself.
    panel.enqueue(op("close", "s9"));
    SlotCache reread = open_cache();
    QCOMPARE(reread.owner_id(), QString());
    QVERIFY(!reread.has_snapshot());
    // Neither the owner nor the booking of s1 that panel queued earlier may come back with this
    // write.
    QCOMPARE(field_of(reread.pending(), "slotId"), QStringList{"s9"});
    // The sequence starts again after a reset.
    QVERIFY(reread.pending().at(0).toObject().value("id").toString().endsWith("-0001"));
}

void TestSlotCache::app_services_hand_out_one_store()
{
    // The application has a data folder of its own, so dir_ and store_ play no part in this test.
    TestApp app;
    AppServices &services = app.start();
    SlotCache one = services.slot_cache();
    SlotCache two = services.slot_cache();
    QCOMPARE(&one.store(), &two.store());
    QCOMPARE(&one.store(), &services.slot_store());
    QCOMPARE(services.slot_store().path(), app.dir.path(SlotStore::FILE_NAME));
    one.enqueue(op("book", "s1"));
    QCOMPARE(two.pending_count(), 1);
    // A restart reads what the previous run queued.
    QCOMPARE(app.start().slot_cache().pending_count(), 1);
}

void TestSlotCache::one_replay_at_a_time()
{
    std::shared_ptr<SlotStore> store = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
    SlotCache panel(store);
    SlotCache journal(store);
    {
        // The lock belongs to the store, not to the handle: journal sees it as taken although
        // panel asked for it.
        std::optional<SlotStore::ReplayLock> first = panel.store().try_lock_replay();
        QVERIFY(first.has_value());
        QVERIFY(journal.store().replay_running());
        QVERIFY(!journal.store().try_lock_replay().has_value());
        // Moving the lock keeps it held.
        std::optional<SlotStore::ReplayLock> moved = std::move(first);
        // After the move the optional still holds a value, an emptied lock. Destroying it must not
        // free the store, since moved now holds the lock until the block ends.
        first.reset();
        QVERIFY(store->replay_running());
    }
    QVERIFY(!store->replay_running());
    // The lock is a temporary here and is gone at the end of the statement, so the store is free
    // again on the next line.
    QVERIFY(journal.store().try_lock_replay().has_value());
    QVERIFY(!store->replay_running());
}

void TestSlotCache::op_ids_stay_unique_across_restarts()
{
    // Two groups of digits, the second at least four long and allowed to grow.
    const QRegularExpression shape(QStringLiteral("^op-\\d+-\\d{4,}$"));
    QSet<QString> ids;
    // The test clock stands still, so every run starts at the same instant with sequence 0.
    for (int run = 0; run < 3; ++run) {
        SlotCache cache = open_cache();
        // Three runs of 40 make 120 changes, under the limit of 200, so none drops out and every
        // id can be compared with the file. An id made from time and sequence alone would repeat
        // in the second run.
        for (int i = 0; i < 40; ++i) {
            const QString id = cache.enqueue(op("book", QStringLiteral("s%1-%2").arg(run).arg(i)));
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            ids.insert(id);
        }
    }
    QCOMPARE(ids.size(), 120);
    const QStringList stored = field_of(open_cache().pending(), "id");
    QCOMPARE(stored.size(), 120);
    QCOMPARE(QSet<QString>(stored.begin(), stored.end()), ids);
    // A caller's own id is kept as given.
    QCOMPARE(open_cache().enqueue(QJsonObject{{"id", " own "}, {"kind", "book"}}), QString("own"));
}

void TestSlotCache::changes_read_without_an_id_are_given_one()
{
    // The replay takes a change out by its id: without one it would stay at the head.
    dir_->write(SlotStore::FILE_NAME,
                "[pending]\njson=\"[{\\\"kind\\\":\\\"book\\\"},"
                "{\\\"id\\\":\\\" \\\",\\\"kind\\\":\\\"close\\\"},"
                "{\\\"id\\\":\\\"op-1\\\",\\\"kind\\\":\\\"book\\\"}]\"\n");
    // The three entries have no id, an id of one space, and a real one. The first two must get ids
    // that differ, the third keeps its own.
    SlotCache cache = open_cache();
    const QStringList ids = field_of(cache.pending(), "id");
    QCOMPARE(ids.size(), 3);
    QVERIFY(!ids.at(0).trimmed().isEmpty());
    QVERIFY(!ids.at(1).trimmed().isEmpty());
    QVERIFY(ids.at(0) != ids.at(1));
    QCOMPARE(ids.at(2), QStringLiteral("op-1"));
    // The ids given on reading must work for removal. With both taken out, the change with the id
    // op-1 is all that the disk holds.
    QVERIFY(cache.remove_op(ids.at(0)));
    QVERIFY(cache.remove_op(ids.at(1)));
    QCOMPARE(field_of(open_cache().pending(), "kind"), QStringList{"book"});
}

void TestSlotCache::failed_write_keeps_the_old_file_and_the_changes()
{
    SlotCache cache = open_cache();
    cache.save_snapshot(slots_of_ids({"s1"}), "A");
    cache.enqueue(op("book", "s1"));
    const QByteArray before = dir_->read(SlotStore::FILE_NAME);
    {
        // Limits a file to its present size: one more change makes the content longer, so the
        // writes in this block fail.
        FileSizeLimit limit(rlim_t(before.size()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString::fromUtf8(kWarning)));
        // A change that did not reach the disk is not queued, and the caller is told.
        QCOMPARE(cache.enqueue(op("close", "s2")), QString());
        QVERIFY(cache.last_write_error() != QFileDevice::NoError);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString::fromUtf8(kWarning)));
        cache.save_students(QJsonArray{QJsonObject{{"id", "u1"}}});
    }
    QCOMPARE(dir_->read(SlotStore::FILE_NAME), before);
    // The two failures end differently. The refused change is taken back out of the queue, while
    // the students stay in memory and reach the disk with the next write that succeeds.
    QCOMPARE(field_of(cache.pending(), "slotId"), QStringList{"s1"});
    // The next change writes everything again, the lists that failed to reach the disk included.
    QVERIFY(!cache.enqueue(op("note", "s3")).isEmpty());
    QCOMPARE(cache.last_write_error(), QFileDevice::NoError);
    QCOMPARE(field_of(open_cache().pending(), "slotId"), (QStringList{"s1", "s3"}));
    QCOMPARE(open_cache().load_students().size(), 1);
}

// Gives the tests a QCoreApplication without a GUI; its event loop is what processEvents() and
// QTRY_VERIFY turn.
QTEST_GUILESS_MAIN(TestSlotCache)
#include "tst_slot_cache.moc"
