// The materials section opened by a teacher, against one frame at 60 Hz (16.7 ms), at 50, 500
// and 5,000 materials, over the real API client and the fake school on loopback:
//   open   = the section built, shown and painted from the materials the device has kept
//            (the tap's own turn of the event loop);
//   loaded = from then until the server's list has been applied and painted and every row
//            laid out in the background;
// with the longest turn of the event loop during both against 50 ms.
#include "api_fixture.h"
#include "bench_rounds.h"
#include "loop_watchdog.h"
#include "services/toast_sink.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_list.h"
#include "tabs/instructor_tab.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "ui/parent_fill.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr qint64 FRAME_NS = 16'666'667;
constexpr double STALL_LIMIT_MS = 50;

class NoToasts final : public ToastSink {
public:
    void show(ToastKind, const QString &) override {}
};

// A school's materials as teachers write them: a title, a line of summary, a few paragraphs,
// a link on every third.
QJsonArray materials(int count)
{
    const QString words =
        QStringLiteral("Перед поворотом направо водитель обязан заблаговременно занять крайнее правое "
                       "положение на проезжей части и уступить дорогу пешеходам и велосипедистам, "
                       "пересекающим проезжую часть дороги, на которую он поворачивает. ");
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QJsonObject m{{"id", QStringLiteral("m-%1").arg(i)},
                      {"tab", "instructor"},
                      {"title", QStringLiteral("Тема %1: перекрёстки и приоритет").arg(i)},
                      {"summary", QStringLiteral("Разбор ситуаций на нерегулируемых перекрёстках, часть %1").arg(i)},
                      {"body", words.repeated(1 + i % 3)},
                      {"updatedAt", "2026-03-01T12:00:00"}};
        if (i % 3 == 0)
            m.insert("url", QStringLiteral("https://pdd.example/topic/%1").arg(i));
        out.append(m);
    }
    return out;
}

void paint(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
    window->grab();
}

struct School : ApiFixture {
    bool start() { return start_api(QStringLiteral("access"), QStringLiteral("refresh"), true); }
    using ApiFixture::api_;
    using ApiFixture::clock_;
    using ApiFixture::dir_;
    using ApiFixture::school_;
    using ApiFixture::system_;
    static constexpr const char *USER = ApiFixture::SELF;
    ~School() { stop_api(); }
};

struct Figures {
    bench::Comparison open;
    double loaded_ms = 0; // median
    double longest_turn_ms = 0; // over every timed round
    double median_turn_ms = 0; // the median of the rounds' longest turns
};

Figures run(School &school, int count, int rounds)
{
    school.school_->model().materials = materials(count);
    ContentSnapshotFile snapshots(school.dir_->folder());
    ContentQueueFile queue(school.dir_->folder(), *school.clock_);
    Clock &clock = *school.clock_;
    NoToasts toasts;
    std::vector<double> loaded;
    std::vector<double> turns;
    bench::LoopWatchdog watchdog;
    Figures out;
    bool warm_up = true; // the untimed first round: fonts, caches and connections made once
    const auto round = [&] {
        // What the device kept from the last visit: the whole list.
        ContentCache(snapshots, queue, clock)
            .save_snapshot(QStringLiteral("instructor"), ContentRecords::KIND_MATERIALS, materials(count));
        std::unique_ptr<QWidget> window;
        InstructorTab *tab = nullptr;
        qint64 open_ns = 0;
        watchdog.start();
        QElapsedTimer since;
        since.start();
        // The tap that opens the section, in a turn of its own.
        QTimer::singleShot(0, [&] {
            open_ns = bench::time_ns([&] {
                window = std::make_unique<QWidget>();
                window->resize(412, 860);
                window->setAttribute(Qt::WA_DontShowOnScreen);
                new LayerHost(window.get());
                ContentContext context{*school.api_,
                                       clock,
                                       toasts,
                                       *school.system_,
                                       [&] { return ContentCache(snapshots, queue, clock); },
                                       [] { return true; },
                                       [] {
                                           return QJsonObject{{"id", School::USER}, {"role", "teacher"}};
                                       },
                                       [] { return QStringLiteral("teacher"); },
                                       [](QWidget *) -> SchedulePanel * { return nullptr; }};
                tab = new InstructorTab(std::move(context), window.get());
                new ParentFill(tab);
                window->show();
                paint(window.get());
            });
        });
        while (!tab)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ContentCardList *rows = tab->frame().material_rows;
        while (tab->loading() || rows->laid_out_rows() < rows->count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        paint(window.get());
        loaded.push_back((since.nsecsElapsed() - open_ns) / 1e6);
        watchdog.stop();
        if (!warm_up) {
            out.longest_turn_ms = std::max(out.longest_turn_ms, watchdog.longest_ms());
            turns.push_back(watchdog.longest_ms());
        }
        warm_up = false;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return bench::Sample{open_ns, FRAME_NS};
    };
    out.open = bench::run_rounds(rounds, round);
    loaded.erase(loaded.begin()); // the untimed first round
    out.loaded_ms = bench::median(loaded);
    out.median_turn_ms = bench::median(turns);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    School school;
    if (!school.start())
        return 1;
    SystemClock kit_clock; // the cards' entrance runs in real time, as in the app
    KitPlatform kit(*school.system_, kit_clock);
    QCoro::waitFor(school.api_->check_health());
    school.school_->model().add_user(QJsonObject{{"id", School::USER}, {"role", "teacher"}, {"fullName", "Я"}});

    struct Load {
        int count;
        int rounds;
        double limit; // frames
    };
    double per_thousand[3] = {};
    int at = 0;
    for (const Load &load : {Load{50, bench::ROUNDS, 1}, Load{500, bench::ROUNDS, 6}, Load{5000, 11, 18}}) {
        const Figures f = run(school, load.count, load.rounds);
        std::printf("materials section opened with %d materials: %.2f ms, one frame 16.7 ms; %s\n", load.count,
                    f.open.a_ms, bench::ratio_text(f.open, load.limit).c_str());
        std::printf("  then the server's list applied, painted and every row laid out: %.1f ms; longest event-loop "
                    "turn %.1f ms in the median round, %.1f ms in the worst (limit %g)\n",
                    f.loaded_ms, f.median_turn_ms, f.longest_turn_ms, STALL_LIMIT_MS);
        per_thousand[at++] = f.open.a_ms * 1000.0 / load.count;
    }
    std::printf("opening per 1,000 materials: %.2f ms at 50, %.2f ms at 500, %.2f ms at 5,000\n", per_thousand[0],
                per_thousand[1], per_thousand[2]);
    return 0;
}
