#include "platform/clock.h"
#include "platform/ini_store.h"
#include "schedule/slot_cache.h"
#include "schedule/slot_records.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>

// The queue must survive the app being killed in the middle of any write: a child process runs
// a fixed list of queue changes and is stopped by the kernel the moment one write's file grows
// past a limit. The file left behind must hold exactly the changes made before that write, and
// a restart over it must queue new changes without repeating an id.

namespace {

constexpr int STEPS = 9;

QJsonObject op(const QString &slot_id)
{
    return QJsonObject{{"kind", "book"}, {"slotId", slot_id}, {"date", "2030-01-02"}, {"times", QJsonArray{"08:00"}}};
}

QStringList slot_ids(const QJsonArray &queue)
{
    QStringList out;
    for (const QJsonValue &value : queue)
        out.append(SlotRecords::field(value.toObject(), "slotId"));
    return out;
}

// Every step writes the file once.
void run_step(SlotCache &cache, int step)
{
    if (step <= 6) {
        cache.enqueue(op(QStringLiteral("s%1").arg(step)));
    } else if (step == 7) {
        const int at = cache.find_op("book", "s2");
        cache.remove_op(cache.pending().at(at).toObject().value("id").toString());
    } else if (step == 8) {
        cache.clear_pending(0);
    } else {
        cache.enqueue(op("s7"));
    }
}

// The queue after each step, by slot id; the state before step 1 is no file at all.
QStringList state_after(int step)
{
    QStringList state;
    for (int i = 1; i <= qMin(step, 6); ++i)
        state.append(QStringLiteral("s%1").arg(i));
    if (step >= 7)
        state.removeAll("s2");
    if (step >= 8)
        state.removeAll("s1");
    if (step >= 9)
        state.append("s7");
    return state;
}

// `--child <file> <first limited step> <limit>`: the steps before the limited one run freely;
// from it on, a write past `limit` bytes kills the process (SIGXFSZ at its default). A limit
// of 0 prints the file's size after every step instead.
int run_child(char **argv)
{
    SystemClock clock;
    SlotCache cache(SlotStore::create(QString::fromLocal8Bit(argv[2]), clock));
    const int limited = std::atoi(argv[3]);
    const long limit = std::atol(argv[4]);
    for (int step = 1; step <= STEPS; ++step) {
        if (step == limited && limit > 0) {
            rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit size{rlim_t(limit), rlim_t(limit)};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        run_step(cache, step);
        if (limit == 0)
            std::printf("%lld\n", static_cast<long long>(QFile(cache.store().path()).size()));
    }
    return 0;
}

} // namespace

class TestSlotCacheCrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killed_mid_write_keeps_every_change_once_data();
    void killed_mid_write_keeps_every_change_once();
    void a_finished_run_keeps_everything();

private:
    QProcess *start_child(const QString &file, int step, qint64 limit);
    QList<qint64> sizes_;
};

QProcess *TestSlotCacheCrash::start_child(const QString &file, int step, qint64 limit)
{
    auto *child = new QProcess(this);
    child->start(QCoreApplication::applicationFilePath(),
                 {"--child", file, QString::number(step), QString::number(limit)});
    return child;
}

// How large the file is after each step, from one run without a limit.
void TestSlotCacheCrash::initTestCase()
{
    QTemporaryDir dir;
    QProcess *child = start_child(dir.filePath(SlotStore::FILE_NAME), 1, 0);
    QVERIFY(child->waitForFinished(120'000));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    for (const QByteArray &line : child->readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            sizes_.append(line.toLongLong());
    }
    QCOMPARE(sizes_.size(), STEPS);
    delete child;
}

void TestSlotCacheCrash::killed_mid_write_keeps_every_change_once_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("where"); // 0: first byte, 1: half way, 2: the last bytes
    for (int step = 1; step <= STEPS; ++step) {
        QTest::addRow("write %d, first byte", step) << step << 0;
        QTest::addRow("write %d, half way", step) << step << 1;
        QTest::addRow("write %d, last bytes", step) << step << 2;
    }
}

void TestSlotCacheCrash::killed_mid_write_keeps_every_change_once()
{
    QFETCH(int, step);
    QFETCH(int, where);
    const qint64 full = sizes_.at(step - 1);
    const qint64 limit = where == 0 ? 1 : where == 1 ? full / 2 : full - 8;
    QTemporaryDir dir;
    const QString file = dir.filePath(SlotStore::FILE_NAME);
    QProcess *child = start_child(file, step, limit);
    QVERIFY(child->waitForFinished(120'000));
    // The kernel stopped it inside the write.
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    delete child;

    const QStringList before = state_after(step - 1);
    if (step == 1) {
        QVERIFY(!QFile::exists(file));
    } else {
        // The file is one whole write: every line complete, every list a whole JSON array.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QCOMPARE(bytes.size(), sizes_.at(step - 2));
        QVERIFY(bytes.endsWith('\n'));
        const std::optional<IniFile> ini = IniStore::load(file);
        QVERIFY(ini.has_value());
        for (const char *section : {"slots", "pending", "students"}) {
            QJsonParseError error{};
            QJsonDocument::fromJson(ini->value(section, "json").toString().toUtf8(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
        }
    }

    // A restart finds each change made before the killed write exactly once, and new changes
    // get ids of their own.
    SystemClock clock;
    {
        SlotCache cache(SlotStore::create(file, clock));
        QCOMPARE(slot_ids(cache.pending()), before);
        for (const char *id : {"r1", "r2", "r3"})
            cache.enqueue(op(id));
    }
    SlotCache reread(SlotStore::create(file, clock));
    const QStringList after = before + QStringList{"r1", "r2", "r3"};
    QCOMPARE(slot_ids(reread.pending()), after);
    QSet<QString> ids;
    for (const QJsonValue &value : reread.pending())
        ids.insert(value.toObject().value("id").toString());
    QCOMPARE(ids.size(), reread.pending_count());
}

void TestSlotCacheCrash::a_finished_run_keeps_everything()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(SlotStore::FILE_NAME);
    // A limit far above the file is never reached.
    QProcess *child = start_child(file, 1, 1 << 20);
    QVERIFY(child->waitForFinished(120'000));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    delete child;
    SystemClock clock;
    QCOMPARE(slot_ids(SlotCache(SlotStore::create(file, clock)).pending()), state_after(STEPS));
}

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return run_child(argv);
    QCoreApplication app(argc, argv);
    TestSlotCacheCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slot_cache_crash.moc"
