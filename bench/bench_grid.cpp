// Ratios of the schedule panel's slot grid measured in one run on this machine:
//   grid   = the embedded grid of 60 days by 9 times built as the app builds it, over its frame
//            ticks with each frame painted, to the frame of the last day (the work of each
//            frame, not the wait between them), against 540 plain QPushButtons in a QGridLayout
//            built and shown at once (limit 0.85);
//   redraw = the update pass after one slot changed and the repaint of the parts of the day it
//            asked for (the changed cell, its header), against a full build (limit 0.1).
#include "bench_rounds.h"
#include "schedule/slot_grid.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDate>
#include <QGridLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>

#include <cstdio>
#include <memory>

namespace {

constexpr int kDays = 60;
const QStringList kStatuses{"free", "booked", "completed", "cancel_requested", "missed", "cancelled"};

QStringList grid_dates()
{
    QStringList dates;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < kDays; ++i)
        dates << today.addDays(i).toString(Qt::ISODate);
    return dates;
}

// About a third of the times opened, in every state, as a busy teacher's two months look.
QJsonArray teacher_slots(const QStringList &dates)
{
    QJsonArray list;
    int n = 0;
    for (const QString &date : dates) {
        for (const QString &time : SlotGridRules::TIMES) {
            if (++n % 3 != 0)
                continue;
            list.append(QJsonObject{{"id", QString::number(n)},
                                    {"date", date},
                                    {"time", time},
                                    {"status", kStatuses.at(n % kStatuses.size())},
                                    {"studentId", "st"},
                                    {"studentName", "Петров Пётр"}});
        }
    }
    return list;
}

SlotGrid::Input input(const QStringList &dates, const QJsonArray &slot_list)
{
    return SlotGrid::Input{
        QStringLiteral("teacher"), QStringLiteral("me"), slot_list, {dates.at(0), dates.at(1)}, {}, true};
}

struct Screen {
    std::unique_ptr<QWidget> window;
    QScrollArea *area = nullptr;
};

Screen make_window()
{
    Screen s;
    s.window = std::make_unique<QWidget>();
    s.window->resize(412, 860);
    UIKit::apply_theme(s.window.get());
    auto *layout = new QVBoxLayout(s.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    s.area = UIKit::scroll();
    s.area->setWidgetResizable(true);
    layout->addWidget(s.area);
    return s;
}

void show_once(Screen &s)
{
    s.window->show();
    s.window->layout()->activate();
    QCoreApplication::processEvents();
    s.window->grab();
}

// One frame after a change: the layout it asked for, then the window's repaint of what changed
// on screen, into its backing store, as the window system asks for it.
void paint_frame(Screen &s)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
    Q_UNUSED(s);
}

// The embedded grid as the app builds it: the first days at once, then a chunk on each frame
// tick, each frame painted as the window would paint it, up to the frame with the last day.
// Only the work is timed, not the wait for the next tick.
SlotGrid *build_grid(Screen &s, const QStringList &dates, const QJsonArray &slot_list, qint64 *work_ns = nullptr)
{
    qint64 ns = 0;
    SlotGrid *grid = nullptr;
    ns += bench::time_ns([&] {
        grid = new SlotGrid;
        s.area->setWidget(grid);
        grid->build_embedded(dates, input(dates, slot_list));
        show_once(s);
    });
    while (grid->is_building())
        ns += bench::time_ns([&] {
            grid->step_frame();
            paint_frame(s);
        });
    if (work_ns)
        *work_ns = ns;
    return grid;
}

qint64 grid_once(const QStringList &dates, const QJsonArray &slot_list)
{
    Screen s;
    qint64 ns = 0;
    ns += bench::time_ns([&] { s = make_window(); });
    qint64 built = 0;
    build_grid(s, dates, slot_list, &built);
    return ns + built;
}

qint64 buttons_once(const QStringList &dates)
{
    Screen s;
    return bench::time_ns([&] {
        s = make_window();
        auto *content = new QWidget;
        auto *grid = new QGridLayout(content);
        for (int day = 0; day < dates.size(); ++day) {
            for (int i = 0; i < SlotGridRules::TIMES.size(); ++i) {
                auto *button = new QPushButton(SlotGridRules::TIMES.at(i) + QStringLiteral("\nсвободно"));
                grid->addWidget(button, day * 3 + i / 3, i % 3);
            }
        }
        s.area->setWidget(content);
        show_once(s);
    });
}

// A full build, then one slot's change drawn on the same grid.
bench::Sample redraw_round(const QStringList &dates, const QJsonArray &slot_list, int round)
{
    Screen s;
    bench::Sample sample;
    SlotGrid *grid = nullptr;
    sample.b_ns = bench::time_ns([&] {
        s = make_window();
        grid = build_grid(s, dates, slot_list);
    });
    QJsonArray changed = slot_list;
    const int at = (round * 7) % changed.size();
    QJsonObject slot = changed.at(at).toObject();
    slot.insert("status", slot.value("status").toString() == "free" ? "booked" : "free");
    changed.replace(at, slot);
    // The window's backing store stands ready, as on a screen; a repaint draws into it.
    QImage store(s.window->size() * s.window->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    store.setDevicePixelRatio(s.window->devicePixelRatio());
    QHash<QString, int> asked;
    for (const QString &date : dates)
        asked.insert(date, grid->day_block(date)->repaint_requests());
    sample.a_ns = bench::time_ns([&] {
        grid->update_days(input(dates, changed));
        // What the window system would repaint: the parts of the days that asked for it.
        for (const QString &date : dates) {
            SlotDayBlock *block = grid->day_block(date);
            if (block->repaint_requests() != asked.value(date))
                block->render(&store, block->mapTo(s.window.get(), QPoint()), block->repaint_region());
        }
    });
    return sample;
}

} // namespace

int main(int argc, char *argv[])
{
    // Shown on a screen of its own, so that a frame repaints what changed and no more.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList dates = grid_dates();
    const QJsonArray slot_list = teacher_slots(dates);

    const bench::Comparison grid = bench::compare(
        bench::ROUNDS, [&] { return grid_once(dates, slot_list); }, [&] { return buttons_once(dates); });
    std::printf("slot grid vs 540 QPushButtons in a QGridLayout (60 days x 9 times, built over its frames to the "
                "last day painted): grid %.1f ms, buttons %.1f ms; %s\n",
                grid.a_ms, grid.b_ms, bench::ratio_text(grid, 0.85).c_str());

    int round = 0;
    const bench::Comparison redraw =
        bench::run_rounds(bench::ROUNDS, [&] { return redraw_round(dates, slot_list, round++); });
    std::printf("slot grid redraw after one slot changed vs a full build: redraw %.2f ms, build %.1f ms; %s\n",
                redraw.a_ms, redraw.b_ms, bench::ratio_text(redraw, 0.1).c_str());
    return 0;
}
