// The schedule panel over 10,000 slots (nineteen instructors, sixty days, nine times; an
// administrator sees them all), the slots of the run before in the cache, the fake school on
// loopback serving the same slots again:
//   memory = the heap the panel, its slot store and its grid keep once the load is done, per
//            slot, against 2 KB (limit 1);
//   paint  = from the tap that opens the panel to its first paint (its frame and the loading
//            state), against 50 ms (limit 1); printed with it, the first day painted with slots
//            (the file's once a worker has parsed it, or the server's if they came first);
//   stall  = the longest turn of the event loop from the tap until the server's slots are in and
//            the grid's last day is painted, against 50 ms (limit 1).
// Each figure is the median of its rounds, printed with the lowest and highest. The fake school
// runs on a thread of its own, as an independent server would, so the watched loop holds only the
// app's work.
#include "bench_rounds.h"
#include "fake_school.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "loop_watchdog.h"
#include "memory_token_holder.h"
#include "platform/clock.h"
#include "recording_toasts.h"
#include "schedule/schedule_panel.h"
#include "schedule/slot_cache.h"
#include "schedule/slot_grid.h"
#include "school_slot_routes.h"
#include "school_thread.h"
#include "services/api_client.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoroTask>
#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTeachers = 19;
constexpr int kDays = 60;
constexpr int kRounds = 7;
constexpr double kBytesPerSlot = 2048;
const char *const kSelf = "u-admin";
const QStringList kStatuses{"free", "booked", "free", "completed", "cancel_requested", "free", "cancelled"};

qint64 heap_bytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Notes the panel's first paint and the first paint of a day of its grid after the tap.
class FirstDayPaint final : public QObject {
public:
    QElapsedTimer since_tap;
    QPointer<QWidget> panel;
    qint64 section_ns = -1;
    qint64 first_ns = -1;
    qint64 painted = 0; // days painted since the tap

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (section_ns < 0 && panel && widget && (widget == panel || panel->isAncestorOf(widget)))
            section_ns = since_tap.nsecsElapsed();
        if (qobject_cast<SlotDayBlock *>(watched)) {
            if (first_ns < 0)
                first_ns = since_tap.nsecsElapsed();
            ++painted;
        }
        return false;
    }
};

struct Round {
    double bytes_per_slot = 0;
    double section_paint_ms = 0;
    double first_paint_ms = 0;
    double longest_turn_ms = 0;
    int slots_shown = 0;
};

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const { return bench::median(values); }
    double lowest() const { return *std::min_element(values.begin(), values.end()); }
    double highest() const { return *std::max_element(values.begin(), values.end()); }
};

void print(const char *what, const Figures &f, double limit, const char *unit)
{
    std::printf("%s: %.1f %s against %.0f %s; ratio %.2f (median of %d rounds, spread %.2f\u2013%.2f; limit 1)\n", what,
                f.median(), unit, limit, unit, f.median() / limit, int(f.values.size()), f.lowest() / limit,
                f.highest() / limit);
}

} // namespace

int main(int argc, char *argv[])
{
    // Painted as on a screen, so a frame's paint is part of the turn it happens in.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempDataFolder dir;
    FakeSystemServices system;
    SystemClock clock;
    KitPlatform kit(system, clock);
    bench::SchoolThread server;
    if (!server.start())
        return 1;
    const QJsonObject self{{"id", kSelf}, {"fullName", "Администратор"}, {"role", "admin"}};
    const QDate today = clock.local_now().date();
    QJsonArray lesson_slots;
    server.with_model([&](SchoolModel &model) {
        model.add_user(self);
        model.add_user(QJsonObject{{"id", "st1"}, {"fullName", "Петров Пётр"}, {"role", "student"}});
        model.admit_token("access-1", kSelf);
        int n = 0;
        for (int t = 0; t < kTeachers; ++t) {
            const QString teacher = QStringLiteral("t%1").arg(t);
            model.add_user(QJsonObject{
                {"id", teacher}, {"fullName", QStringLiteral("Инструктор %1").arg(t)}, {"role", "teacher"}});
            for (int day = 0; day < kDays; ++day) {
                for (const QString &time : SlotGridRules::TIMES) {
                    const QString status = kStatuses.at(++n % kStatuses.size());
                    const bool booked = status != QLatin1String("free") && status != QLatin1String("cancelled");
                    SchoolSlots::add_slot(model,
                                          SchoolSlots::make_slot(model, teacher, today.addDays(day), time, status,
                                                                 booked ? QStringLiteral("st1") : QString()));
                }
            }
        }
        lesson_slots = model.lesson_slots;
    });
    const int count = int(lesson_slots.size());

    Config config(dir.folder(), system);
    config.save_overrides(server.base_url(), QString());
    MemoryTokenHolder holder;
    holder.sign_in(QStringLiteral("access-1"), QStringLiteral("refresh-1"));
    ApiClient api(config, clock, &holder);
    holder.attach(&api);
    QCoro::waitFor(api.check_health());
    RecordingToasts toasts;
    const QString cache_path = dir.path(SlotStore::FILE_NAME);

    const auto round = [&] {
        // The cache the run before left: the same slots, on disk only.
        {
            auto store = SlotStore::create(cache_path, clock);
            SlotCache(store).save_snapshot(lesson_slots, QString::fromLatin1(kSelf));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
        const qint64 before = heap_bytes();

        FirstDayPaint paints;
        app.installEventFilter(&paints);
        bench::LoopWatchdog watchdog;
        auto window = std::make_unique<QWidget>();
        window->resize(412, 860);
        UIKit::apply_theme(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);

        // The tap.
        watchdog.start();
        paints.since_tap.start();
        std::shared_ptr<SlotStore> store = SlotStore::create(cache_path, clock);
        SchedulePanelContext context{clock,
                                     &api,
                                     [&] { return self; },
                                     [] { return QStringLiteral("admin"); },
                                     [store] { return SlotCache(store); },
                                     &toasts,
                                     {}};
        auto *panel = new SchedulePanel(std::move(context));
        paints.panel = panel;
        layout->addWidget(panel);
        panel->set_embedded(true);
        panel->open_for_admin();
        window->show();

        // Until the server's slots are shown and the grid's last day has been painted, in the
        // application's own loop; a look every few milliseconds is all the bench adds to it.
        qint64 painted_at_end = -1;
        QTimer look;
        look.setInterval(4);
        QObject::connect(&look, &QTimer::timeout, [&] {
            SlotGrid *grid = panel->slot_grid();
            const bool done = !panel->is_loading() && grid && grid->is_built() && !grid->is_building() &&
                panel->model()->load_count() > 0;
            if (done && painted_at_end < 0) {
                painted_at_end = paints.painted;
                // The last day is painted where it stands, scrolled into view or not.
                grid->day_block(grid->dates().last())->grab();
            }
            if ((painted_at_end >= 0 && paints.painted > painted_at_end) || paints.since_tap.elapsed() > 20'000)
                app.quit();
        });
        look.start();
        app.exec();
        watchdog.stop();
        app.removeEventFilter(&paints);

        Round r;
        r.slots_shown = int(panel->model()->slots_shown().size());
        // The file's write on its worker may still run on a loaded machine: what it holds while
        // it writes is not kept, so the heap is read once it has ended.
        store->finish_write();
        malloc_trim(0);
        r.bytes_per_slot = double(heap_bytes() - before) / count;
        r.section_paint_ms = paints.section_ns / 1e6;
        r.first_paint_ms = paints.first_ns / 1e6;
        r.longest_turn_ms = watchdog.longest_ms();
        window.reset();
        store.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return r;
    };

    round(); // fonts, the connection and the allocator's first pages
    Figures memory, section, paint, stall;
    int shown = 0;
    for (int i = 0; i < kRounds; ++i) {
        const Round r = round();
        memory.add(r.bytes_per_slot);
        section.add(r.section_paint_ms);
        paint.add(r.first_paint_ms);
        stall.add(r.longest_turn_ms);
        shown = r.slots_shown;
    }
    std::printf("schedule panel over %d slots (%d shown):\n", count, shown);
    print("  memory per slot kept", memory, kBytesPerSlot, "B");
    print("  first paint of the panel after the tap", section, 50, "ms");
    std::printf("  first day painted with slots after the tap: %.1f ms (median; %.1f\u2013%.1f)\n", paint.median(),
                paint.lowest(), paint.highest());
    print("  longest event-loop turn to the last day painted", stall, bench::LoopWatchdog::LIMIT_MS, "ms");
    return 0;
}
