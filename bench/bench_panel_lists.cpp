// The schedule panel's long lists (the cancellation requests and the lessons to mark of the
// journal, the student's lessons to rate) as painted rows (PaintedCards, bare rows) in a card of a scroll
// area, with the captions the blocks give them, at 5,000 and 10,000 rows:
//   open   = the card built, shown, laid out and painted, against three frames at 60 Hz (limit 1);
//   stall  = the longest turn of the event loop from the show until every row is measured in
//            the background, against 50 ms (limit 1; loop_watchdog.h);
//   append = one row added at the end and the window painted, against one frame (limit 1);
//   update = one row in view changed and the window painted, against one frame (limit 1).
// Then, once, the same card at 5,000 rows built as it was before, a caption label and two kit
// buttons in the card's column per row, for comparison (no limit).
// Each figure is the median of its rounds, printed with the lowest and highest.
#include "bench_paint.h"
#include "bench_rounds.h"
#include "fake_system_services.h"
#include "loop_watchdog.h"
#include "schedule/panel_rules.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/painted_cards.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr qint64 FRAME_NS = 16'666'667;
constexpr int ROUNDS = 7;

const QStringList kNames{"Петров Пётр", "Константинопольская Анна Сергеевна", "Ли Ян", "Иванова Мария"};

QJsonObject slot(int i)
{
    const QDate day = QDate(2026, 1, 1).addDays(i % 700);
    return QJsonObject{{"id", QStringLiteral("s-%1").arg(i)},
                       {"date", day.toString(Qt::ISODate)},
                       {"time", QStringLiteral("%1:30").arg(8 + i % 10, 2, 10, QLatin1Char('0'))},
                       {"studentName", kNames.at(i % kNames.size()) + QStringLiteral(" %1").arg(i)},
                       {"teacherName", QStringLiteral("Инструктор Иванов")},
                       {"rating", i % 3 == 0 ? 4 : 0},
                       {"feedback", i % 3 == 0 ? QStringLiteral("Спасибо, всё понятно") : QString()}};
}

struct ListKind {
    const char *name;
    // The row the block makes of a record.
    CardSketch (*row)(const QJsonObject &record);
};

// A row of the journal: when and with whom, over two decisions of the tones the block gives them.
CardSketch decision_row(const QJsonObject &record, const QString (&ids)[2], const QString (&texts)[2],
                        UIKit::Tone first, std::optional<UIKit::Tone> second)
{
    CardSketch sketch;
    sketch.text(PanelRules::slot_when(record) + QStringLiteral(" · ") + PanelRules::student_name(record), UIKit::MUTED,
                14);
    sketch.action(ids[0], texts[0]).tinted(first, true).action(ids[1], texts[1]);
    if (second)
        sketch.tinted(*second, false);
    return sketch;
}

CardSketch cancel_row(const QJsonObject &record)
{
    return decision_row(record, {QStringLiteral("ScheduleApproveCancel"), QStringLiteral("ScheduleDeclineCancel")},
                        {QStringLiteral("Подтвердить"), QStringLiteral("Отклонить")}, UIKit::Tone::Warning, {});
}

CardSketch mark_row(const QJsonObject &record)
{
    return decision_row(record, {QStringLiteral("ScheduleMarkHeld"), QStringLiteral("ScheduleMarkMissed")},
                        {QStringLiteral("Проведено"), QStringLiteral("Пропуск")}, UIKit::Tone::Success,
                        UIKit::Tone::Danger);
}

CardSketch rating_row(const QJsonObject &record)
{
    CardSketch sketch;
    sketch.text(PanelRules::slot_when(record) + QStringLiteral(" · ") + PanelRules::teacher_label(record), UIKit::MUTED,
                14);
    if (const qint64 rating = PanelRules::slot_rating(record); rating > 0) {
        sketch.chip(QStringLiteral("★ %1").arg(rating), UIKit::SUCCESS);
        sketch.text(record.value(QStringLiteral("feedback")).toString(), UIKit::MUTED, 13);
    } else {
        sketch.action(QStringLiteral("ScheduleLessonRate"), QStringLiteral("Оценить занятие"), true);
    }
    return sketch;
}

QList<ListKind> kinds()
{
    return {{"cancellation requests", cancel_row}, {"lessons to mark", mark_row}, {"lessons to rate", rating_row}};
}

// The window as the journal has it: a scroll area over a column with the list's card.
struct Screen {
    std::unique_ptr<QWidget> window;
    PaintedCards *list = nullptr;
    std::shared_ptr<QJsonArray> records;
};

QJsonArray records(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(slot(i));
    return out;
}

// The records are the model's, made before the timing starts.
Screen build(const ListKind &kind, const QJsonArray &from)
{
    Screen screen;
    screen.records = std::make_shared<QJsonArray>(from);
    screen.window = std::make_unique<QWidget>();
    screen.window->resize(412, 860);
    screen.window->setAttribute(Qt::WA_DontShowOnScreen);
    UIKit::apply_theme(screen.window.get());
    auto *column = new QVBoxLayout(screen.window.get());
    QScrollArea *scroll = UIKit::scroll();
    column->addWidget(scroll);
    auto *content = new QWidget;
    auto *cards = new QVBoxLayout(content);
    KitPanel *card = UIKit::card();
    card->column()->addWidget(UIKit::section(QStringLiteral("Запросы на отмену"), QStringLiteral("Подсказка")));
    const std::shared_ptr<QJsonArray> records = screen.records;
    auto *make = kind.row;
    PaintedCards::Source source;
    source.count = [records] { return int(records->size()); };
    source.id = [records](int index) { return records->at(index).toObject().value(QStringLiteral("id")).toString(); };
    source.sketch = [records, make](int index) { return make(records->at(index).toObject()); };
    screen.list = new PaintedCards(std::move(source), PaintedCards::Look::Rows);
    screen.list->reset();
    card->column()->addWidget(screen.list);
    cards->addWidget(card);
    cards->addStretch(1);
    scroll->setWidget(content);
    return screen;
}

// The card as the blocks built it before: one caption label and two kit buttons a row.
qint64 widget_rows_ns(const QJsonArray &made)
{
    return bench::time_ns([&] {
        QWidget window;
        window.resize(412, 860);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        UIKit::apply_theme(&window);
        auto *column = new QVBoxLayout(&window);
        QScrollArea *scroll = UIKit::scroll();
        column->addWidget(scroll);
        auto *content = new QWidget;
        auto *cards = new QVBoxLayout(content);
        KitPanel *card = UIKit::card();
        for (const QJsonValue &value : made) {
            const QJsonObject record = value.toObject();
            card->column()->addWidget(UIKit::wrapped_muted(
                PanelRules::slot_when(record) + QStringLiteral(" · ") + PanelRules::student_name(record), 14));
            QWidget *pair = UIKit::hbox(8);
            UIKit::box_layout(pair)->addWidget(UIKit::tinted_button(QStringLiteral("Подтвердить"), UIKit::Tone::Warning, true), 1);
            UIKit::box_layout(pair)->addWidget(UIKit::button(QStringLiteral("Отклонить")), 1);
            card->column()->addWidget(pair);
            card->column()->addWidget(UIKit::divider());
        }
        cards->addWidget(card);
        scroll->setWidget(content);
        window.show();
        bench::paint_window(&window);
    });
}

void paint(QWidget *window)
{
    bench::paint_window(window);
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt's own event dispatcher: the GLib one reports a wake-up only for posted events, so the
    // watchdog would miss the turns a timer starts, which is how the rows are measured.
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    TestClock clock;
    FakeSystemServices system;
    KitPlatform kit(system, clock);
    for (const ListKind &kind : kinds()) {
        for (const int count : {5'000, 10'000}) {
            const QJsonArray made = records(count);
            bench::LoopWatchdog watchdog;
            std::vector<double> stalls;
            const auto open = [&] {
                Screen screen;
                const qint64 ns = bench::time_ns([&] {
                    screen = build(kind, made);
                    screen.window->show();
                    paint(screen.window.get());
                });
                // The rest of the rows are measured a slice a turn; no turn may hold a frame.
                watchdog.start();
                // Waiting as the app's loop does, so that each turn ends where the loop would wait.
                while (!screen.list->all_measured())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                watchdog.stop();
                stalls.push_back(watchdog.longest_ms());
                screen.window.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return bench::Sample{ns, 3 * FRAME_NS};
            };
            const bench::Comparison opened = bench::run_rounds(ROUNDS, open);
            std::printf("%s, %d rows, built, shown and painted: %.2f ms, three frames 50.0 ms; %s\n", kind.name, count,
                        opened.a_ms, bench::ratio_text(opened, 1).c_str());
            std::printf("%s, %d rows, longest turn of the loop until all are measured: %.2f ms (highest %.2f), "
                        "limit 50 ms\n",
                        kind.name, count, bench::median(stalls), *std::max_element(stalls.begin(), stalls.end()));

            Screen screen = build(kind, made);
            screen.window->show();
            paint(screen.window.get());
            while (!screen.list->all_measured())
                QCoreApplication::processEvents();
            int measures = screen.list->layouts_made();
            const bench::Comparison appended = bench::run_rounds(ROUNDS, [&] {
                const qint64 ns = bench::time_ns([&] {
                    screen.records->append(slot(int(screen.records->size())));
                    screen.list->append_row();
                    paint(screen.window.get());
                });
                return bench::Sample{ns, FRAME_NS};
            });
            const int appended_measures = screen.list->layouts_made() - measures;
            std::printf("%s, %d rows, one appended and painted: %.2f ms (rows measured: %d in %d rounds), one frame "
                        "16.7 ms; %s\n",
                        kind.name, count, appended.a_ms, appended_measures, ROUNDS + 1,
                        bench::ratio_text(appended, 1).c_str());
            measures = screen.list->layouts_made();
            int round = 0;
            const bench::Comparison updated = bench::run_rounds(ROUNDS, [&] {
                const qint64 ns = bench::time_ns([&] {
                    QJsonObject record = screen.records->at(2).toObject();
                    record.insert(QStringLiteral("studentName"), QStringLiteral("Новое имя %1").arg(++round));
                    screen.records->replace(2, record);
                    screen.list->update_row(2);
                    paint(screen.window.get());
                });
                return bench::Sample{ns, FRAME_NS};
            });
            std::printf("%s, %d rows, one changed and painted: %.2f ms (rows measured: %d in %d rounds, painted: %d), "
                        "one frame 16.7 ms; %s\n",
                        kind.name, count, updated.a_ms, screen.list->layouts_made() - measures, ROUNDS + 1,
                        screen.list->painted_rows(), bench::ratio_text(updated, 1).c_str());
        }
    }
    const QJsonArray before = records(5'000);
    std::printf("cancellation requests, 5000 rows, built as widget rows, shown and painted (once, for comparison): "
                "%.0f ms\n",
                widget_rows_ns(before) / 1e6);
    return 0;
}
