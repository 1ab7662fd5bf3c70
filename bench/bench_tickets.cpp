// Ratios of the tickets screens to one frame at 60 Hz (16.7 ms), measured in one run over the
// catalogue packaged with the app:
//   answer = from a tap on an answer to the next question painted, the feedback pause itself
//            passed on a test clock (limit 1);
//   open   = the tickets section built, laid out and painted over a progress file in which
//            every ticket has results and every question statistics (limit 3).
#include "bench_rounds.h"
#include "fake_system_services.h"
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
#include <QJsonObject>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 FRAME_NS = 16'666'667;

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

// Everything a paint of the window needs, then the paint itself.
void paint(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
    window->grab();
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
    return 0;
}
