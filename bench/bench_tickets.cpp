// Ratios of the tickets screens to one frame at 60 Hz (16.7 ms), measured in one run over the
// catalogue packaged with the app:
//   answer = from a tap on an answer to the next question painted, the feedback pause itself
//            passed on a test clock (limit 1);
//   open   = the tickets section built, laid out and painted over a progress file in which
//            every ticket has results and every question statistics (limit 3);
//   shell  = a guest's main shell (whose sections include the tickets) built and painted over
//            a 5 MB progress file read ahead on a worker, as the app reads it, against 170 ms
//            (limit 1); then, once, the first opening of the tickets section over that file and
//            the memory its read state holds.
#include "bench_paint.h"
#include "bench_rounds.h"
#include "fake_system_services.h"
#include "main/main_shell.h"
#include "services/config.h"
#include "services/toast_sink.h"
#include "tabs/tickets_tab.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "tickets/speedrun.h"
#include "tickets/ticket_progress.h"
#include "tickets/ticket_view_rules.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "ui/parent_fill.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QThread>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

namespace {

constexpr qint64 FRAME_NS = 16'666'667;
constexpr qint64 SHELL_BUDGET_NS = 170'000'000;
constexpr qint64 LARGE_PROGRESS_BYTES = 5 * 1024 * 1024;

// A guest: the tickets section and the shell's own tiles.
class GuestSession final : public ShellSession {
public:
    bool is_logged_in() const override { return false; }
    QString role() const override { return {}; }
    bool can_chat() const override { return false; }
    QStringList tab_keys() const override { return {QStringLiteral("tickets")}; }
    QJsonObject user() const override { return {}; }
    QJsonObject take_redirect(bool) override { return {}; }
    void set_redirect(const QJsonObject &, bool) override {}
    QCoro::Task<> logout() override { co_return; }
};

// Statistics of as many questions as make a file of about `bytes`, as a learner's years of
// answers would.
void write_large_progress(const QString &path, qint64 bytes)
{
    QByteArray text("[meta]\ncategory=\"AB\"\n[questions]\n");
    for (int i = 0; text.size() < bytes; ++i) {
        text += "q" + QByteArray::number(i) + "={\"ticketId\":\"ab-" + QByteArray::number(i % 40) +
            "\",\"correct\":" + QByteArray::number(i % 7) + ",\"wrong\":" + QByteArray::number(i % 3) +
            ",\"at\":\"2026-03-01T09:05:07\"}\n";
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

// The bytes the allocator holds for the program now (glibc; 0 elsewhere): unlike the resident
// size, it does not hide what was freed and taken again.
double allocated_mib()
{
#ifdef __GLIBC__
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

class NoToasts final : public ToastSink {
public:
    void show(ToastKind, const QString &) override {}
};

std::unique_ptr<QWidget> phone_window()
{
    auto window = std::make_unique<QWidget>();
    window->resize(412, 860);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    new LayerHost(window.get());
    return window;
}

void paint(QWidget *window)
{
    bench::paint_window(window);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TempDataFolder dir;
    TestClock clock;
    FakeSystemServices system;
    KitPlatform kit(system, clock);
    auto progress = TicketProgress::open(dir.path(TicketProgress::FILE_NAME), &clock);

    // A learner who has been through the whole catalogue.
    {
        TicketStore store(progress);
        for (const QJsonValue &entry : store.tickets(QString())) {
            const QString id = entry.toObject().value(QStringLiteral("id")).toString();
            const QJsonArray questions = store.questions(id);
            for (int i = 0; i < questions.size(); ++i)
                store.record_answer(questions.at(i).toObject().value(QStringLiteral("id")).toString(), id, i % 4 != 0);
            store.save_result(id, int(questions.size()) - 2, int(questions.size()), 600);
        }
    }

    // answer
    {
        auto window = phone_window();
        auto *section = new QWidget(window.get());
        new ParentFill(section);
        window->show();
        auto *run = new Speedrun({clock, std::make_unique<TicketStore>(progress)}, section);
        run->start_mode(SpeedrunRules::MODE_ALL);
        paint(window.get());
        const auto round = [&] {
            if (run->state() != Speedrun::State::Playing)
                run->restart();
            const int right = TicketViewRules::correct_index(run->queue().at(run->position()).toObject());
            const qint64 tap_ns = bench::time_ns([&] {
                run->answer(right);
                paint(window.get());
            });
            // The pause is the screen's own; only its end, the next question, is charged.
            const qint64 next_ns = bench::time_ns([&] {
                clock.advance(Speedrun::FEEDBACK_DELAY_MS);
                paint(window.get());
            });
            // The entrance animation's frames come after the first paint.
            clock.advance(1000);
            return bench::Sample{tap_ns + next_ns, FRAME_NS};
        };
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
        std::printf("answer to next question painted: %.2f ms, one frame 16.7 ms; %s\n", c.a_ms,
                    bench::ratio_text(c, 1).c_str());
    }

    // open
    {
        NoToasts toasts;
        const auto round = [&] {
            std::unique_ptr<QWidget> window;
            const qint64 ns = bench::time_ns([&] {
                window = phone_window();
                TicketsTabContext context{clock, toasts, {}, [&] { return std::make_unique<TicketStore>(progress); },
                                          {},    {}};
                TicketsTab::add_overlay_factories(context);
                auto *tab = new TicketsTab(std::move(context), window.get());
                new ParentFill(tab);
                window->show();
                paint(window.get());
            });
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return bench::Sample{ns, FRAME_NS};
        };
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
        std::printf("tickets section opened over a full progress file: %.2f ms, one frame 16.7 ms; %s\n", c.a_ms,
                    bench::ratio_text(c, 3).c_str());
    }

    // shell
    {
        TempDataFolder large_dir;
        const QString path = large_dir.path(TicketProgress::FILE_NAME);
        write_large_progress(path, LARGE_PROGRESS_BYTES);
        NoToasts toasts;
        GuestSession session;
        // Each shell over a state of its own, read (or not) from the file afresh.
        std::shared_ptr<TicketProgress> large;
        const auto make_shell = [&](QWidget *window) {
            large = TicketProgress::open(path, &clock);
            // As the app does when it opens the progress.
            large->read_ahead();
            ShellContext context;
            context.session = &session;
            context.toasts = &toasts;
            context.clock = &clock;
            context.create_screen = [&](const QString &layout) -> QWidget * {
                if (layout != Config::scene_for_tab(QStringLiteral("tickets")))
                    return nullptr;
                TicketsTabContext tickets{clock, toasts, {}, [&] { return std::make_unique<TicketStore>(large); },
                                          {},    {}};
                TicketsTab::add_overlay_factories(tickets);
                return new TicketsTab(std::move(tickets));
            };
            auto *shell = new MainShell(std::move(context), window);
            new ParentFill(shell);
            return shell;
        };
        const auto round = [&] {
            std::unique_ptr<QWidget> window;
            const qint64 ns = bench::time_ns([&] {
                window = phone_window();
                make_shell(window.get());
                window->show();
                paint(window.get());
            });
            window.reset();
            large.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return bench::Sample{ns, SHELL_BUDGET_NS};
        };
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
        std::printf("guest shell shown over a 5 MB progress file: %.2f ms, budget 170 ms; %s\n", c.a_ms,
                    bench::ratio_text(c, 1).c_str());

        // What is left for the first opening of the section.
        auto window = phone_window();
        MainShell *shell = make_shell(window.get());
        window->show();
        paint(window.get());
        // The user opens the section a moment later, the read on its worker ended by then.
        while (!large->is_read())
            QThread::msleep(5);
        const qint64 open_ns = bench::time_ns([&] {
            shell->_open_section(QStringLiteral("tickets"));
            paint(window.get());
        });
        window.reset();
        large.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // And what the read state of that file holds.
        const double before_mib = allocated_mib();
        std::shared_ptr<TicketProgress> held = TicketProgress::open(path, &clock);
        held->file();
        std::printf("  then, the read on its worker done, the tickets section first opened: %.2f ms; the read "
                    "state holds %.0f MiB for %.1f MB of file\n",
                    open_ns / 1e6, allocated_mib() - before_mib, double(QFile(path).size()) / 1e6);
    }
    return 0;
}
