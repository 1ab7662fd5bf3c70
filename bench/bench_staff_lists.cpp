// The staff lists against frames at 60 Hz (16.7 ms), with every reply handed over at once
// through the models' request hook, so only the app's own work is timed:
//   students = the students section built, shown and painted over 10,000 students (limit 2
//              frames: the reply's records are read and copied into the model on the way);
//   update   = one student blocked: the reload the model makes, its reply applied and the
//              section painted again, against one frame (limit 1);
//   search   = a search sent from the users manager over 10,000 accounts, its reply (a
//              thousand of them) applied and painted, against one frame (limit 1);
//   journal  = the security screen built, shown and painted over a page of 10,000 login
//              journal entries (limit 2 frames);
// with the longest turn of the event loop over each, and over the idle measuring that
// follows, against 50 ms (loop_watchdog.h).
#include "bench_rounds.h"
#include "fake_system_services.h"
#include "loop_watchdog.h"
#include "security/security_screen.h"
#include "services/toast_sink.h"
#include "staff/students_tab.h"
#include "staff/users_manage.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/painted_cards.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 FRAME_NS = 16'666'667;
constexpr int PEOPLE = 10'000;

class NoToasts final : public ToastSink {
public:
    void show(ToastKind, const QString &) override {}
};

QJsonArray people(int count, const QString &role)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{"id", QStringLiteral("u-%1").arg(i)},
                               {"role", role},
                               {"fullName", QStringLiteral("Фамилия%1 Имя Отчество").arg(i)},
                               {"login", QStringLiteral("login%1").arg(i)},
                               {"phone", QStringLiteral("+7 900 %1").arg(1000000 + i)},
                               {"groupId", QStringLiteral("g%1").arg(i % 40)},
                               {"active", i % 7 != 0}});
    return out;
}

QJsonArray journal(int count)
{
    const QStringList results{"success", "failed", "blocked"};
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{"createdAt", QStringLiteral("2026-12-%1T10:%2:00Z").arg(1 + i % 28, 2, 10, QChar('0'))
                                                 .arg(i % 60, 2, 10, QChar('0'))},
                               {"result", results.at(i % 3)},
                               {"action", "login"},
                               {"login", QStringLiteral("login%1").arg(i)},
                               {"ip", QStringLiteral("10.0.%1.%2").arg(i / 250 % 250).arg(i % 250)},
                               {"userAgent", "Mozilla/5.0 (Linux; Android 14) Mobile"}});
    return out;
}

ApiOutcome ok(QJsonValue data)
{
    ApiOutcome outcome;
    outcome.ok = true;
    outcome.status = 200;
    outcome.data = std::move(data);
    return outcome;
}

// The school as the models see it, answering at once.
struct School {
    QJsonArray students = people(PEOPLE, QStringLiteral("student"));
    QJsonArray found; // what a search answers
    QJsonArray logins = journal(PEOPLE);

    ApiHook hook()
    {
        return [this](QString, QString path, ApiQuery query, QJsonValue) -> QCoro::Task<ApiOutcome> {
            bool searched = false;
            for (const auto &[name, value] : query)
                searched = searched || (name == QLatin1String("q") && !value.toString().isEmpty());
            if (path == QLatin1String("/students")) {
                const QJsonArray &list = searched ? found : students;
                co_return ok(QJsonObject{{"students", list}, {"total", list.size()}});
            }
            if (path == QLatin1String("/audit/logins"))
                co_return ok(QJsonObject{{"items", logins}, {"total", logins.size()}, {"limit", logins.size()}});
            if (path == QLatin1String("/auth/2fa/status"))
                co_return ok(QJsonObject{{"enabled", false}});
            co_return ok(QJsonArray{});
        };
    }
};

std::unique_ptr<QWidget> make_window()
{
    auto window = std::make_unique<QWidget>();
    window->resize(400, 860);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    UIKit::apply_theme(window.get());
    return window;
}

void paint(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
    window->grab();
}

StaffContext staff(ApiHook hook)
{
    return {ApiRoute(nullptr, std::move(hook)),
            [] { return true; },
            [] { return QStringLiteral("admin"); },
            [] { return true; },
            [] { return true; },
            [] { return true; }};
}

double settle_ms = 0; // the longest wait until every card was measured

// Lets the cards not yet measured be measured in the idle turns, watching the longest turn.
double settle(PaintedCards *rows)
{
    QElapsedTimer since;
    since.start();
    // A loop of its own, which goes back to wait between turns as the app's does.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (rows->all_measured())
            loop.quit();
    });
    bench::LoopWatchdog watchdog;
    watchdog.start();
    poll.start();
    loop.exec();
    watchdog.stop();
    settle_ms = std::max(settle_ms, since.nsecsElapsed() / 1e6);
    return watchdog.longest_ms();
}


struct Turns {
    // The longest turn of the event loop seen.
    double longest = 0;
    void add(double ms) { longest = std::max(longest, ms); }
};

// One section's line, with the longest turn of the event loop over its rounds.
void print(const char *what, const bench::Comparison &c, double limit, Turns &section, const char *extra = "")
{
    std::printf("%s: %.2f ms%s; %s; longest turn %.1f ms (limit %g)\n", what, c.a_ms, extra,
                bench::ratio_text(c, limit).c_str(), section.longest, bench::LoopWatchdog::LIMIT_MS);
    section = Turns();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestClock clock;
    FakeSystemServices system;
    KitPlatform kit(system, clock);
    NoToasts toasts;
    School school;
    Turns turns, idle, all;

    // The students section opened over 10,000 students.
    {
        const bench::Comparison c = bench::run_rounds(11, [&] {
            std::unique_ptr<QWidget> window;
            bench::LoopWatchdog watchdog;
            watchdog.start();
            const qint64 ns = bench::time_ns([&] {
                window = make_window();
                auto *tab = new StudentsTab({staff(school.hook()), [] { return QDate(2026, 12, 31); }, toasts, {}},
                                            window.get());
                new ParentFill(tab);
                window->show();
                paint(window.get());
            });
            watchdog.stop();
            turns.add(watchdog.longest_ms());
            idle.add(settle(window->findChild<PaintedCards *>()));
            return bench::Sample{ns, 2 * FRAME_NS};
        });
        all.add(turns.longest);
        print("students section of 10,000 built, shown and painted", c, 1.0, turns, ", two frames 33.3 ms");
    }

    // One student blocked, then the model's reload and its paint.
    {
        auto window = make_window();
        auto *tab = new StudentsTab({staff(school.hook()), [] { return QDate(2026, 12, 31); }, toasts, {}},
                                    window.get());
        new ParentFill(tab);
        window->show();
        paint(window.get());
        auto *rows = tab->rows();
        settle(rows);
        const int before = rows->layouts_made();
        int flips = 0;
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, [&] {
            QJsonObject record = school.students.at(0).toObject(); // the first card, in view
            record.insert("active", !record.value("active").toBool());
            school.students.replace(0, record);
            ++flips;
            bench::LoopWatchdog watchdog;
            watchdog.start();
            const qint64 ns = bench::time_ns([&] {
                QCoro::waitFor(tab->model()->load_students());
                paint(window.get());
            });
            watchdog.stop();
            turns.add(watchdog.longest_ms());
            return bench::Sample{ns, FRAME_NS};
        });
        char extra[96];
        std::snprintf(extra, sizeof extra, " (cards laid out anew: %d over %d reloads)", rows->layouts_made() - before,
                      flips);
        all.add(turns.longest);
        print("one student blocked: reload of 10,000 applied and painted", c, 1.0, turns, extra);
    }

    // A search from the users manager over 10,000 accounts.
    {
        auto window = make_window();
        auto *manage = new UsersManage({staff(school.hook()), toasts, {}}, window.get());
        new ParentFill(manage);
        window->show();
        paint(window.get());
        idle.add(settle(manage->rows()));
        auto *search = window->findChild<QLineEdit *>(QStringLiteral("UsersSearch"));
        int letter = 0;
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, [&] {
            // Every other round the whole list again, so each search lands on a new list.
            const bool narrow = letter % 2 == 0;
            school.found = QJsonArray();
            for (int i = letter % 10; i < PEOPLE && narrow; i += 10)
                school.found.append(school.students.at(i));
            ++letter;
            bench::LoopWatchdog watchdog;
            watchdog.start();
            const qint64 ns = bench::time_ns([&] {
                search->setText(narrow ? QStringLiteral("Фамилия%1").arg(letter % 10) : QString());
                QTest::keyClick(search, Qt::Key_Return);
                paint(window.get());
            });
            watchdog.stop();
            turns.add(watchdog.longest_ms());
            return bench::Sample{ns, FRAME_NS};
        });
        all.add(turns.longest);
        print("users search over 10,000 accounts applied and painted", c, 1.0, turns);
        idle.add(settle(manage->rows()));
    }

    // The security screen with a journal page of 10,000 entries.
    {
        const bench::Comparison c = bench::run_rounds(11, [&] {
            std::unique_ptr<QWidget> window;
            SecurityScreen *screen = nullptr;
            bench::LoopWatchdog watchdog;
            watchdog.start();
            const qint64 ns = bench::time_ns([&] {
                window = make_window();
                screen = new SecurityScreen(
                    {SecurityContext{ApiRoute(nullptr, school.hook()), [] { return QStringLiteral("admin"); }}, system,
                     clock, toasts},
                    window.get());
                new ParentFill(screen);
                window->show();
                QCoro::waitFor(screen->load_logins(0));
                paint(window.get());
            });
            watchdog.stop();
            turns.add(watchdog.longest_ms());
            idle.add(settle(window->findChild<PaintedCards *>(QStringLiteral("LoginJournalList"))));
            return bench::Sample{ns, 2 * FRAME_NS};
        });
        all.add(turns.longest);
        print("login journal of 10,000 entries built, shown and painted", c, 1.0, turns, ", two frames 33.3 ms");
    }

    std::printf("longest event-loop turn: %.1f ms over the timed work, %.1f ms while the rest of the cards were "
                "measured in idle turns (all measured within %.0f ms; limit %g)\n",
                all.longest, idle.longest, settle_ms, bench::LoopWatchdog::LIMIT_MS);
    return 0;
}
