// Every store's file stopped at each byte of a rewrite (a file-size limit fails the write after
// N bytes, as a full disk or a killed writer would): after a reload the file is whole, either
// the old state or the new one, nothing queued before is lost, and a change is in the queue
// exactly when the store said it was kept.
#include "chat/chat_local_store.h"
#include "platform/ini_store.h"
#include "schedule/slot_cache.h"
#include "settings/settings_store.h"
#include "tabs/content_cache.h"
#include "tickets/ticket_progress.h"

#include "file_size_limit.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// A message handler that drops whatever it is given.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Swallows the stores' warnings about the failed writes: under the limit the log is a file
// that could not take them either.
class QuietLog {
public:
    // The handler is one for the whole process; the old one is kept and put back at the end of the
    // scope, also when a failed check returns early.
    QuietLog() : old_(qInstallMessageHandler(quiet)) {}
    ~QuietLog() { qInstallMessageHandler(old_); }

private:
    QtMessageHandler old_;
};

// Keeps the queue's order. An entry without an id gives an empty string and so spoils the
// comparison, where leaving it out would hide it.
QStringList ids_of(const QJsonArray &queue)
{
    QStringList ids;
    for (const QJsonValue &value : queue)
        ids.append(value.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

// The file as a reader finds it: whole when every line of it reads back.
bool reads_whole(const QString &path)
{
    // A result other than Read counts as damage, and so does a single line whose value could not
    // be parsed.
    const IniStore::ReadResult read = IniStore::read(path, 64 * 1024 * 1024);
    return read.state == IniStore::State::Read && read.unreadable.isEmpty();
}

// Every cut from the empty file to the whole new one, in at most about forty steps, the last
// byte before the end included.
QList<qint64> cuts_up_to(qint64 size)
{
    // For a size of 200 the step is 5: cuts 0, 5, ... 195, then 199, then 4296. Below 80 bytes the
    // step is 1 and size - 1 comes twice, which only repeats a round. The size must be above 0, or
    // the list would hold -1.
    QList<qint64> cuts;
    const qint64 step = qMax<qint64>(1, size / 40);
    for (qint64 cut = 0; cut < size; cut += step)
        cuts.append(cut);
    cuts.append(size - 1);
    // The one cut that lets the whole file through, so that a successful second change is covered
    // as well.
    cuts.append(size + 4096);
    return cuts;
}

} // namespace

// Each test has the same shape. A first pass without a limit makes two changes and measures the
// file; then, for each cut, a new folder gets the first change freely and the second under the
// limit, and the file is read back by a new store.
class TestFileCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void init() { clock_ = std::make_unique<TestClock>(); }
    void cleanup() { clock_.reset(); }

    void slot_queue_survives_a_cut_write();
    void content_queue_survives_a_cut_write();
    void ticket_progress_survives_a_cut_write();
    void settings_survive_a_cut_write();
    void hidden_messages_survive_a_cut_write();

private:
    std::unique_ptr<TestClock> clock_;
};

void TestFileCrashSafety::hidden_messages_survive_a_cut_write()
{
    // The store asks for the user through this function; the same user on reload makes the hidden
    // messages comparable.
    const auto user = [] { return QStringLiteral("u-1"); };
    qint64 full = 0;
    {
        TempDataFolder dir;
        ChatLocalStore store(dir.path(ChatLocalStore::FILE_NAME), user);
        store.hide(QStringLiteral("c1"), QStringLiteral("m1"));
        store.hide(QStringLiteral("c1"), QStringLiteral("m2"));
        full = dir.read(ChatLocalStore::FILE_NAME).size();
    }
    for (const qint64 cut : cuts_up_to(full)) {
        TempDataFolder dir;
        const QString path = dir.path(ChatLocalStore::FILE_NAME);
        // Set inside the block and used after it: the block's end destroys the store and lifts the
        // limit before anything is read back.
        bool second = false;
        {
            ChatLocalStore store(path, user);
            // The first change is made without a limit and must succeed, or there would be no old
            // state to compare with.
            QVERIFY(store.hide(QStringLiteral("c1"), QStringLiteral("m1")));
            // Declared before the limit and so destroyed after it: the log comes back only once
            // files can be written again.
            const QuietLog quiet;
            const FileSizeLimit limit{rlim_t(cut)};
            second = store.hide(QStringLiteral("c1"), QStringLiteral("m2"));
        }
        // The bytes on disk are judged before a new store is opened on the file and could rewrite
        // it.
        QVERIFY2(reads_whole(path), qPrintable(QString::number(cut)));
        ChatLocalStore reloaded(path, user);
        // What is expected follows the store's own answer: m2 has to be there if hide returned
        // true, and must be missing if it returned false.
        QSet<QString> expected{QStringLiteral("m1")};
        if (second)
            expected.insert(QStringLiteral("m2"));
        QCOMPARE(reloaded.hidden_ids(QStringLiteral("c1")), expected);
    }
}

void TestFileCrashSafety::slot_queue_survives_a_cut_write()
{
    // Two operations that differ in their slot only; their ids come from enqueue.
    const auto op = [](const QString &slot) {
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("slot_id"), slot}};
    };
    // How large the file is once the second change is in.
    qint64 full = 0;
    {
        TempDataFolder dir;
        SlotCache cache(SlotStore::create(dir.path(SlotStore::FILE_NAME), *clock_));
        cache.enqueue(op(QStringLiteral("s1")));
        cache.enqueue(op(QStringLiteral("s2")));
        full = dir.read(SlotStore::FILE_NAME).size();
    }
    for (const qint64 cut : cuts_up_to(full)) {
        TempDataFolder dir;
        const QString path = dir.path(SlotStore::FILE_NAME);
        QString first;
        QString second;
        {
            SlotCache cache(SlotStore::create(path, *clock_));
            first = cache.enqueue(op(QStringLiteral("s1")));
            QVERIFY(!first.isEmpty());
            const QuietLog quiet;
            const FileSizeLimit limit{rlim_t(cut)};
            // An empty id means that the operation was not kept.
            second = cache.enqueue(op(QStringLiteral("s2")));
        }
        QVERIFY2(reads_whole(path), qPrintable(QString::number(cut)));
        // Compared as a list, so a wrong order or an entry held twice fails as well as a lost one.
        const QStringList kept = ids_of(SlotCache(SlotStore::create(path, *clock_)).pending());
        QStringList expected{first};
        if (!second.isEmpty())
            expected.append(second);
        QCOMPARE(kept, expected);
    }
}

void TestFileCrashSafety::content_queue_survives_a_cut_write()
{
    const auto op = [](const QString &title) {
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("create_material")},
                           {QStringLiteral("tab"), QStringLiteral("theory")},
                           {QStringLiteral("payload"), QJsonObject{{QStringLiteral("title"), title}}}};
    };
    qint64 full = 0;
    {
        TempDataFolder dir;
        // The two files are declared before the cache built from them, so they are destroyed after
        // it.
        ContentSnapshotFile snapshots(dir.folder());
        ContentQueueFile queue(dir.folder(), *clock_);
        ContentCache cache(snapshots, queue, *clock_);
        cache.enqueue(op(QStringLiteral("Первый")));
        cache.enqueue(op(QStringLiteral("Второй")));
        full = dir.read(ContentQueueFile::FILE_NAME).size();
    }
    for (const qint64 cut : cuts_up_to(full)) {
        TempDataFolder dir;
        QString first;
        ContentWritten<QString> second;
        {
            ContentSnapshotFile snapshots(dir.folder());
            ContentQueueFile queue(dir.folder(), *clock_);
            ContentCache cache(snapshots, queue, *clock_);
            const ContentWritten<QString> written = cache.enqueue(op(QStringLiteral("Первый")));
            QVERIFY(written.saved.change_kept());
            first = written.value;
            const QuietLog quiet;
            const FileSizeLimit limit{rlim_t(cut)};
            // The result carries an id and the outcome of the save; the id is expected in the
            // queue only when change_kept() says so.
            second = cache.enqueue(op(QStringLiteral("Второй")));
        }
        QVERIFY2(reads_whole(dir.path(ContentQueueFile::FILE_NAME)), qPrintable(QString::number(cut)));
        ContentSnapshotFile snapshots(dir.folder());
        ContentQueueFile queue(dir.folder(), *clock_);
        ContentCache cache(snapshots, queue, *clock_);
        QStringList expected{first};
        if (second.saved.change_kept())
            expected.append(second.value);
        QCOMPARE(ids_of(cache.pending()), expected);
    }
}

void TestFileCrashSafety::ticket_progress_survives_a_cut_write()
{
    // Setting the value and saving are two steps here, and only the error code of the save tells
    // whether the answer reached the disk.
    const auto answer = [](TicketProgress &progress, const QString &question) {
        progress.file().set_value(QStringLiteral("questions"), question, QJsonObject{{QStringLiteral("wrong"), 1}});
        return progress.save();
    };
    qint64 full = 0;
    {
        TempDataFolder dir;
        const auto progress = TicketProgress::open(dir.path(TicketProgress::FILE_NAME), clock_.get());
        answer(*progress, QStringLiteral("q1"));
        answer(*progress, QStringLiteral("q2"));
        full = dir.read(TicketProgress::FILE_NAME).size();
    }
    for (const qint64 cut : cuts_up_to(full)) {
        TempDataFolder dir;
        const QString path = dir.path(TicketProgress::FILE_NAME);
        QFileDevice::FileError second = QFileDevice::NoError;
        {
            const auto progress = TicketProgress::open(path, clock_.get());
            // Checked in the same way as the second answer, but with no limit in force: q1 must be
            // on disk before the cut.
            QCOMPARE(answer(*progress, QStringLiteral("q1")), QFileDevice::NoError);
            const QuietLog quiet;
            const FileSizeLimit limit{rlim_t(cut)};
            second = answer(*progress, QStringLiteral("q2"));
        }
        QVERIFY2(reads_whole(path), qPrintable(QString::number(cut)));
        const auto reopened = TicketProgress::open(path, clock_.get());
        QStringList expected{QStringLiteral("q1")};
        if (second == QFileDevice::NoError)
            expected.append(QStringLiteral("q2"));
        // The keys come in file order, q1 before q2.
        QCOMPARE(reopened->file().keys(QStringLiteral("questions")), expected);
    }
}

// The second save's outcome is not asked for here. So for cuts below the full size only the first
// setting is checked, and the second just where the limit lets the whole file through.
void TestFileCrashSafety::settings_survive_a_cut_write()
{
    qint64 full = 0;
    {
        TempDataFolder dir;
        SettingsStore settings(dir.path(QStringLiteral("settings.cfg")), *clock_, 1);
        settings.save_theme_mode(QStringLiteral("dark"));
        settings.save_vibration(false);
        full = dir.read(QStringLiteral("settings.cfg")).size();
    }
    for (const qint64 cut : cuts_up_to(full)) {
        TempDataFolder dir;
        const QString path = dir.path(QStringLiteral("settings.cfg"));
        {
            SettingsStore settings(path, *clock_, 1);
            settings.save_theme_mode(QStringLiteral("dark"));
            const QuietLog quiet;
            const FileSizeLimit limit{rlim_t(cut)};
            settings.save_vibration(false);
        }
        QVERIFY2(reads_whole(path), qPrintable(QString::number(cut)));
        // The earlier choice stays whatever became of the later one.
        const SettingsStore reopened(path, *clock_, 1);
        QCOMPARE(reopened.load_theme_mode(), QStringLiteral("dark"));
        // Of the cuts only the last, full + 4096, gets here.
        if (cut >= full)
            QCOMPARE(reopened.vibration_enabled(), false);
    }
}

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestFileCrashSafety)
#include "tst_file_crash_safety.moc"
