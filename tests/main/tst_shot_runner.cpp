/*
 * Runs ShotRunner against a fake shell and a test clock, checking the lines it prints and the
 * moments it prints them. A plan file in a temporary folder names the sections to open; the runner
 * looks for a shell, waits for it to start, then opens each key, waits for it to settle and
 * reports it. The fake shell logs the calls it receives, and start_runner() stamps each line with
 * the clock's time. The plan has to be written before the runner starts, and time passes only when
 * a test advances the clock.
 */
#include "main/shot_runner.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QTest>

#include <memory>

namespace {

// Answers like the main shell: the sections in `openable` open, everything else does not.
class FakeShell : public QObject {
    Q_OBJECT
public:
    QStringList openable;
    QString current;
    QStringList calls;

    Q_INVOKABLE bool _open_section(const QString &key, bool quiet = false)
    {
        Q_UNUSED(quiet);
        calls << QStringLiteral("open ") + key;
        // A refused key is still logged but leaves current as it was, so a failed open does not
        // change the active section.
        if (!openable.contains(key))
            return false;
        current = key;
        return true;
    }
    Q_INVOKABLE void _show_launcher(bool immediate = false)
    {
        calls << QStringLiteral("launcher %1").arg(immediate);
        // The launcher is no section, so the key becomes empty. This is why the ready line for
        // "menu" ends in "active=" with nothing after it.
        current.clear();
    }
    Q_INVOKABLE QString _current_section_key() const { return current; }
};

// What the sign-in screen is to the runner: a screen without _open_section.
class OtherScreen : public QObject {
    Q_OBJECT
};

} // namespace

class TstShotRunner : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<TempDataFolder>();
        clock_ = std::make_unique<TestClock>();
        lines_.clear();
    }
    void cleanup()
    {
        // The runner goes first because it was built on *clock_ and on the folder.
        runner_.reset();
        clock_.reset();
        dir_.reset();
    }

    void a_plan_of_three_keys_prints_a_ready_line_for_each()
    {
        dir_->write(ShotRunner::PLAN_FILE, "[plan]\nkeys=[\"home\",\"menu\",\"tickets\"]\nsettle=2\n");
        FakeShell shell;
        shell.openable = {"home", "tickets"};
        start_runner(&shell);
        // Two minutes is far more than the plan needs, so the whole run happens inside this one
        // call and the times have to come from the stamps.
        clock_->advance(120'000);

        QCOMPARE(lines_,
                 QStringList({"[SHOT] ready home active=home",
                              "[SHOT] ready menu active=", "[SHOT] ready tickets active=tickets", "[SHOT] done"}));
        // The shell is found at the first look (0.5 s), then 6 s for its start, then per step the
        // settle wait before the line and 7 s after it.
        QCOMPARE(times_, QList<qint64>({8'500, 17'500, 26'500, 33'500}));
        // The key "menu" goes to the launcher, with immediate set, and not through _open_section.
        QCOMPARE(shell.calls, QStringList({"open home", "launcher 1", "open tickets"}));
        QVERIFY(!runner_->running());
    }

    void a_key_the_shell_cannot_open_is_skipped_without_waiting()
    {
        dir_->write(ShotRunner::PLAN_FILE, "[plan]\nkeys=[\"users\",\"home\"]\nsettle=1\n");
        FakeShell shell;
        shell.openable = {"home"};
        start_runner(&shell);
        clock_->advance(60'000);

        QCOMPARE(lines_, QStringList({"[SHOT] skip users", "[SHOT] ready home active=home", "[SHOT] done"}));
        // "users" is refused at 6500, right after the start wait, and costs no time: home is ready
        // 1000 ms later and done follows 7000 ms after that.
        QCOMPARE(times_, QList<qint64>({6'500, 7'500, 14'500}));
    }

    void no_shell_within_thirty_seconds_ends_the_run()
    {
        dir_->write(ShotRunner::PLAN_FILE, "[plan]\nkeys=[\"home\"]\n");
        OtherScreen login;
        start_runner(&login);
        // The limit is exact: silent at 29999 ms, given up at 30000. The extra minute afterwards
        // shows that the runner does not look again or repeat the line.
        clock_->advance(29'999);
        QVERIFY(lines_.isEmpty());
        clock_->advance(1);
        QCOMPARE(lines_, QStringList({"[SHOT] no main scene"}));
        clock_->advance(60'000);
        QCOMPARE(lines_.size(), 1);
    }

    void no_usable_plan_means_no_run_data()
    {
        QTest::addColumn<QByteArray>("file");
        // An empty array stands for a missing file, since the test writes nothing in that case.
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("empty keys") << QByteArray("[plan]\nkeys=[]\n");
        QTest::newRow("keys not a list") << QByteArray("[plan]\nkeys=\"home\"\n");
        QTest::newRow("other section") << QByteArray("[shots]\nkeys=[\"home\"]\n");
    }
    void no_usable_plan_means_no_run()
    {
        QFETCH(QByteArray, file);
        if (!file.isEmpty())
            dir_->write(ShotRunner::PLAN_FILE, file);
        FakeShell shell;
        shell.openable = {"home"};
        start_runner(&shell);
        // The plan is judged inside start(), so running() is already false before the clock moves.
        QVERIFY(!runner_->running());
        clock_->advance(120'000);
        QVERIFY(lines_.isEmpty());
        QVERIFY(shell.calls.isEmpty());
    }

    void settle_reads_the_default_for_a_missing_or_unusable_value_data()
    {
        QTest::addColumn<QByteArray>("settle");
        QTest::addColumn<double>("expected");
        QTest::newRow("missing") << QByteArray() << 5.0;
        QTest::newRow("given") << QByteArray("settle=0.5\n") << 0.5;
        QTest::newRow("text") << QByteArray("settle=\"2\"\n") << 5.0;
        QTest::newRow("negative") << QByteArray("settle=-1\n") << 5.0;
        // A finite number, yet no usable wait, so it falls back to 5 seconds just as text and
        // negative values do.
        QTest::newRow("huge") << QByteArray("settle=1e300\n") << 5.0;
    }
    void settle_reads_the_default_for_a_missing_or_unusable_value()
    {
        QFETCH(QByteArray, settle);
        QFETCH(double, expected);
        // The number 3 among the keys is there on purpose: it is read as the text "3" and does not
        // spoil the list.
        dir_->write(ShotRunner::PLAN_FILE, "[plan]\nkeys=[\"home\",3]\n" + settle);
        const std::optional<ShotRunner::Plan> plan = ShotRunner::read_plan(dir_->path(ShotRunner::PLAN_FILE));
        QVERIFY(plan);
        QCOMPARE(plan->keys, QStringList({"home", "3"}));
        QCOMPARE(plan->settle, expected);
    }

    void a_shell_gone_mid_run_ends_it()
    {
        dir_->write(ShotRunner::PLAN_FILE, "[plan]\nkeys=[\"home\",\"tickets\"]\nsettle=1\n");
        auto shell = std::make_unique<FakeShell>();
        shell->openable = {"home", "tickets"};
        FakeShell *raw = shell.get();
        runner_ = std::make_unique<ShotRunner>(dir_->folder(), *clock_);
        runner_->set_screen_source([raw] { return raw; });
        runner_->set_output([this](const QString &line) { lines_ << line; });
        runner_->start();
        // At 7000 ms home was opened (6500) but its ready line is not due until 7500. The shell is
        // deleted in that gap, so the run ends with done and reports neither key.
        clock_->advance(7'000);
        shell.reset();
        clock_->advance(60'000);
        QCOMPARE(lines_, QStringList({"[SHOT] done"}));
    }

private:
    void start_runner(QObject *screen)
    {
        // The stamps run parallel to lines_, one time per line, so the two lists can be compared
        // index by index.
        times_.clear();
        runner_ = std::make_unique<ShotRunner>(dir_->folder(), *clock_);
        // The screen source and the output are both in place before start().
        runner_->set_screen_source([screen] { return screen; });
        runner_->set_output([this](const QString &line) {
            lines_ << line;
            times_ << clock_->monotonic_ms();
        });
        runner_->start();
    }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<ShotRunner> runner_;
    QStringList lines_;
    QList<qint64> times_;
};

QTEST_GUILESS_MAIN(TstShotRunner)
#include "tst_shot_runner.moc"
