// Every seed of fuzz/corpus and every input that ever crashed a fuzzer (fuzz/crashes) through
// the entry it was found with: a mended fault stays mended when no fuzzer runs.
#include "fuzz_entries.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString kRoot = QStringLiteral(ZORVEL_FUZZ_DIR);

QStringList inputs_of(const QString &folder)
{
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeAll(QStringLiteral(".keep"));
    return files;
}

} // namespace

class TestFuzzReplay : public QObject {
    Q_OBJECT
private slots:
    void targets_match_the_build_and_have_seeds();
    void replays_every_input_data();
    void replays_every_input();
};

void TestFuzzReplay::targets_match_the_build_and_have_seeds()
{
    QStringList built = QString::fromLatin1(ZORVEL_FUZZ_TARGET_NAMES).split(QLatin1Char(','));
    QStringList listed;
    for (const FuzzEntries::Target &target : FuzzEntries::targets()) {
        listed.append(target.name);
        QVERIFY2(!inputs_of(kRoot + QStringLiteral("/corpus/") + target.name).isEmpty(),
                 qPrintable(target.name + QStringLiteral(" has no seed")));
    }
    built.sort();
    listed.sort();
    QCOMPARE(listed, built);
    // A folder of inputs that no entry reads would never be replayed.
    for (const QString &kind : {QStringLiteral("corpus"), QStringLiteral("crashes")}) {
        const QDir dir(kRoot + QLatin1Char('/') + kind);
        for (const QString &folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(FuzzEntries::find(folder), qPrintable(kind + QLatin1Char('/') + folder));
    }
}

void TestFuzzReplay::replays_every_input_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const FuzzEntries::Target &target : FuzzEntries::targets()) {
        for (const QString &kind : {QStringLiteral("crashes"), QStringLiteral("corpus")}) {
            const QString folder = kRoot + QLatin1Char('/') + kind + QLatin1Char('/') + target.name;
            for (const QString &file : inputs_of(folder)) {
                const QString row = target.name + QLatin1Char('/') + kind + QLatin1Char('/') + file;
                QTest::newRow(qPrintable(row)) << target.name << folder + QLatin1Char('/') + file;
            }
        }
    }
}

void TestFuzzReplay::replays_every_input()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const FuzzEntries::Target *entry = FuzzEntries::find(target);
    QVERIFY(entry);
    // A broken invariant aborts inside the entry; getting here is the pass.
    entry->entry(file.readAll());
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzz_replay.moc"
