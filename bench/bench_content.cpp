// The materials section opened by a teacher, against frames at 60 Hz (16.7 ms), at 50, 500
// and 5,000 materials, over the real API client and the fake school on loopback (on a thread
// of its own, as an independent server would be):
//   open   = the section built, shown and painted from the materials the device has kept
//            (the tap's own turn of the event loop);
//   loaded = from then until the server's list (one material edited since the device saved
//            its copy) has been read, applied and saved, and the rows painted again;
// with the longest turn of the event loop against 50 ms, from the tap until every row has also
// been laid out in the background.
#include "bench_rounds.h"
#include "fake_system_services.h"
#include "loop_watchdog.h"
#include "memory_token_holder.h"
#include "school_thread.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/toast_sink.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_list.h"
#include "tabs/instructor_tab.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "ui/parent_fill.h"

#include <QApplication>
#include <QEvent>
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

// The layouts due and a paint of the whole window. Other posted events wait for their own turn
// as in the app: the server's reply, when it comes meanwhile, is not charged to the paint.
void paint(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->grab();
}

// The school on its own thread, and the device: a data folder and an API client signed in.
struct School {
    static constexpr const char *USER = "u-self";

    bool start()
    {
        if (!server.start())
            return false;
        server.with_model([](SchoolModel &model) {
            model.add_user(QJsonObject{{"id", USER}, {"role", "teacher"}, {"fullName", "Я"}});
            model.admit_token(QStringLiteral("access"), QString::fromLatin1(USER));
        });
        config = std::make_unique<Config>(dir.folder(), system);
        config->save_overrides(server.base_url(), QString());
        holder.sign_in(QStringLiteral("access"), QStringLiteral("refresh"));
        api = std::make_unique<ApiClient>(*config, clock, &holder);
        holder.attach(api.get());
        return true;
    }
    void set_materials(const QJsonArray &items)
    {
        server.with_model([&](SchoolModel &model) { model.materials = items; });
    }

    bench::SchoolThread server;
    TempDataFolder dir;
    FakeSystemServices system;
    TestClock clock;
    std::unique_ptr<Config> config;
    MemoryTokenHolder holder;
    std::unique_ptr<ApiClient> api; // the last made, the first to go
};

// Whether the rows have been painted with the server's list: its first material is the one
// edited since the device saved its copy.
struct PaintSeen final : QObject {
    PaintSeen(ContentCardList *rows, QString title) : rows_(rows), title_(std::move(title))
    {
        rows->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen = seen || (event->type() == QEvent::Paint && rows_->item(0).value("title").toString() == title_);
        return false;
    }
    bool seen = false;

private:
    ContentCardList *rows_;
    QString title_;
};

struct Figures {
    bench::Comparison open;
    bench::Comparison loaded;
    double laid_out_ms = 0; // median, from the first paint until every row is laid out
    double longest_turn_ms = 0; // over every timed round
    double median_turn_ms = 0; // the median of the rounds' longest turns
};

// The rounds' times against one frame each, as run_rounds gives them.
bench::Comparison against_frames(const std::vector<qint64> &ns)
{
    std::vector<double> ratios, ms;
    for (const qint64 t : ns) {
        ratios.push_back(double(t) / double(FRAME_NS));
        ms.push_back(t / 1e6);
    }
    bench::Comparison out;
    out.rounds = int(ns.size());
    out.ratio = bench::median(ratios);
    out.lowest = *std::min_element(ratios.begin(), ratios.end());
    out.highest = *std::max_element(ratios.begin(), ratios.end());
    out.a_ms = bench::median(ms);
    out.b_ms = FRAME_NS / 1e6;
    return out;
}

Figures run(School &school, int count, int rounds)
{
    school.set_materials(materials(count));
    ContentSnapshotFile snapshots(school.dir.folder());
    ContentQueueFile queue(school.dir.folder(), school.clock);
    Clock &clock = school.clock;
    NoToasts toasts;
    std::vector<qint64> loaded;
    std::vector<double> laid_out;
    std::vector<double> turns;
    bench::LoopWatchdog watchdog;
    Figures out;
    bool warm_up = true; // the untimed first round: fonts, caches and connections made once
    // What the device kept from the last visit: the whole list, but for one material edited
    // since, so that the server's list is applied and saved again.
    QJsonArray kept = materials(count);
    const QString server_title = kept.at(0).toObject().value("title").toString();
    QJsonObject edited = kept.at(0).toObject();
    edited.insert("title", "Тема 0: как было");
    edited.insert("updatedAt", "2026-02-01T12:00:00");
    kept.replace(0, edited);
    const auto round = [&] {
        ContentCache(snapshots, queue, clock)
            .save_snapshot(QStringLiteral("instructor"), ContentRecords::KIND_MATERIALS, kept);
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
                ContentContext context{*school.api,
                                       clock,
                                       toasts,
                                       school.system,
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
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Painted by the app itself, in the turn that paints the rows next; a paint of the
        // bench's own would add one to the turns it watches.
        ContentCardList *rows = tab->frame().material_rows;
        PaintSeen painted(rows, server_title);
        while (tab->loading() || !painted.seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 loaded_ns = since.nsecsElapsed() - open_ns;
        while (rows->laid_out_rows() < rows->count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double laid_out_ms = (since.nsecsElapsed() - open_ns) / 1e6;
        watchdog.stop();
        if (!warm_up) {
            loaded.push_back(loaded_ns);
            laid_out.push_back(laid_out_ms);
            out.longest_turn_ms = std::max(out.longest_turn_ms, watchdog.longest_ms());
            turns.push_back(watchdog.longest_ms());
        }
        warm_up = false;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return bench::Sample{open_ns, FRAME_NS};
    };
    out.open = bench::run_rounds(rounds, round);
    out.loaded = against_frames(loaded);
    out.laid_out_ms = bench::median(laid_out);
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
    KitPlatform kit(school.system, kit_clock);
    QCoro::waitFor(school.api->check_health());

    struct Load {
        int count;
        int rounds;
        double limit; // frames
    };
    double open_per_thousand[3] = {};
    double loaded_per_thousand[3] = {};
    int at = -1;
    // A count on the command line runs that load alone (for a profiler).
    const int only = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    for (const Load &load : {Load{50, bench::ROUNDS, 1}, Load{500, bench::ROUNDS, 6}, Load{5000, 11, 18}}) {
        ++at;
        if (only > 0 && load.count != only)
            continue;
        const Figures f = run(school, load.count, load.rounds);
        std::printf("materials section opened with %d materials: %.2f ms, one frame 16.7 ms; %s\n", load.count,
                    f.open.a_ms, bench::ratio_text(f.open, load.limit).c_str());
        std::printf("  then the server's list read, applied and painted: %.1f ms; %s\n", f.loaded.a_ms,
                    bench::ratio_text(f.loaded, load.limit).c_str());
        std::printf("  every row laid out in the background by %.1f ms; longest event-loop turn %.1f ms in the "
                    "median round, %.1f ms in the worst (limit %g)\n",
                    f.laid_out_ms, f.median_turn_ms, f.longest_turn_ms, STALL_LIMIT_MS);
        open_per_thousand[at] = f.open.a_ms * 1000.0 / load.count;
        loaded_per_thousand[at] = f.loaded.a_ms * 1000.0 / load.count;
    }
    std::printf("per 1,000 materials: opening %.2f ms at 50, %.2f ms at 500, %.2f ms at 5,000; the server's list "
                "%.2f, %.2f, %.2f ms\n",
                open_per_thousand[0], open_per_thousand[1], open_per_thousand[2], loaded_per_thousand[0],
                loaded_per_thousand[1], loaded_per_thousand[2]);
    return 0;
}
