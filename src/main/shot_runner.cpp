/*
 * Takes the shell through a list of keys on a fixed timetable and prints a line at each stop.
 * start() reads the plan and launches _run(), a coroutine that polls for the shell, lets it start
 * up, then opens, settles, reports and holds for one key after another. The runner or the shell
 * may be destroyed during a wait, so both are watched through QPointer. A run that finds no shell
 * still emits run_finished().
 */
#include "main/shot_runner.h"

#include "platform/clock.h"
#include "platform/ini_store.h"

#include <QJsonArray>
#include <QMetaMethod>
#include <QPointer>

#include <cstdio>

const QString ShotRunner::PLAN_FILE = QStringLiteral("shot_plan.cfg");
const QString ShotRunner::MENU_KEY = QStringLiteral("menu");

namespace {
const IniField<QJsonArray> PLAN_KEYS{"plan", "keys", {}};
const IniField<double> PLAN_SETTLE{"plan", "settle", ShotRunner::SETTLE_DEFAULT};
// A plan is written by hand: a settle of a day or a negative one is a typing mistake, and a
// huge value would overflow the wait.
constexpr double SETTLE_MAX = 3600.0;

// Numbers and booleans become text, so an unquoted 12 gives "12". Null, arrays and objects give an
// empty string, which still counts as a key in the plan.
QString entry_text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}
} // namespace

std::optional<ShotRunner::Plan> ShotRunner::read_plan(const QString &path)
{
    const std::optional<IniFile> file = IniStore::load(path);
    if (!file)
        return std::nullopt;
    Plan plan;
    for (const QJsonValue &entry : PLAN_KEYS.read(*file))
        plan.keys << entry_text(entry);
    if (plan.keys.isEmpty())
        return std::nullopt;
    const double settle = PLAN_SETTLE.read(*file);
    // Both ends are allowed: 0 and 3600 pass, while -1 and 90000 fall back to 5 seconds. NaN fails
    // the comparisons and falls back as well.
    plan.settle = settle >= 0.0 && settle <= SETTLE_MAX ? settle : SETTLE_DEFAULT;
    return plan;
}

ShotRunner::ShotRunner(DataFolder data, Clock &clock, QObject *parent)
    : QObject(parent), data_(std::move(data)), clock_(clock)
{
}

void ShotRunner::start()
{
    if (started_)
        return;
    // Set before the plan is read, so a later start() does nothing even if no plan was found.
    started_ = true;
    std::optional<Plan> plan = read_plan(data_.file_path(PLAN_FILE));
    if (!plan)
        return;
    running_ = true;
    _run(std::move(*plan));
}

QObject *ShotRunner::_find_shell() const
{
    QObject *screen = screen_source_ ? screen_source_() : nullptr;
    if (!screen)
        return nullptr;
    const QMetaObject *meta = screen->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        // Matches inherited methods too, and by name alone; the arguments are matched only when
        // the method is invoked.
        if (meta->method(i).name() == "_open_section")
            return screen;
    }
    return nullptr;
}

void ShotRunner::_print(const QString &line)
{
    if (output_) {
        output_(line);
        return;
    }
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    // Output to a pipe is buffered, so without the flush a waiting script would see the line late.
    std::fflush(stdout);
}

QCoro::Task<> ShotRunner::_run(Plan plan)
{
    QPointer<ShotRunner> self(this);
    Clock &clock = clock_;
    // One frame, so that the first screen is up before the first look.
    co_await clock.sleep(0);
    if (!self)
        co_return;
    QPointer<QObject> shell;
    // Sixty looks, each after a 500 ms wait, give the shell about 30 seconds to appear.
    for (int look = 0; look < MAX_LOOKS && !shell; ++look) {
        co_await clock.sleep(LOOK_INTERVAL_MS);
        if (!self)
            co_return;
        shell = _find_shell();
    }
    if (!shell) {
        _print(QStringLiteral("[SHOT] no main scene"));
        // Cleared before the signal, so a listener already sees running() as false.
        running_ = false;
        emit run_finished();
        co_return;
    }
    co_await clock.sleep(SHELL_START_MS);
    if (!self)
        co_return;
    const qint64 settle_ms = qint64(plan.settle * 1000.0);
    for (const QString &key : plan.keys) {
        // A shell that has gone ends the loop, but the closing line and run_finished() still
        // follow.
        if (!shell)
            break;
        if (key == MENU_KEY) {
            QMetaObject::invokeMethod(shell, "_show_launcher", Q_ARG(bool, true));
        } else {
            bool opened = false;
            QMetaObject::invokeMethod(shell, "_open_section", Q_RETURN_ARG(bool, opened), Q_ARG(QString, key),
                                      Q_ARG(bool, false));
            // opened also stays false when the call itself cannot be made; either way the key is
            // skipped without a settle or a hold.
            if (!opened) {
                _print(QStringLiteral("[SHOT] skip %1").arg(key));
                continue;
            }
        }
        co_await clock.sleep(settle_ms);
        if (!self)
            co_return;
        if (!shell)
            break;
        QString active;
        QMetaObject::invokeMethod(shell, "_current_section_key", Q_RETURN_ARG(QString, active));
        // Both values go in with one arg() call, so a "%2" inside a key is not taken for a
        // placeholder.
        _print(QStringLiteral("[SHOT] ready %1 active=%2").arg(key, active));
        co_await clock.sleep(HOLD_MS);
        if (!self)
            co_return;
    }
    _print(QStringLiteral("[SHOT] done"));
    running_ = false;
    emit run_finished();
}
