// Ratios of the UI kit measured in one run on this machine, over interleaved rounds:
//   painted  = 1,000 kit rows (a card with two labels) built and shown once, against the same
//              rows as plain QFrame + QLabel styled by one root style sheet (limit 0.60);
//   rethemed = a screen of 300 kit rows rebuilt after a theme switch, against its first build
//              (limit 1.5).
#include "bench_rounds.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <cstdio>
#include <memory>

namespace {

const char *const ROOT_SHEET =
    "QWidget#root { background: #0A0A0C; }"
    "QFrame#row { background: #141417; border: 1px solid #2B2B31; border-radius: 16px; padding: 16px; }"
    "QLabel#primary { color: #F4F4F5; font-size: 16px; }"
    "QLabel#secondary { color: #9A9AA3; font-size: 14px; }";

struct Screen {
    std::unique_ptr<QWidget> window;
    QScrollArea *area = nullptr;
};

Screen make_window(bool kit)
{
    Screen s;
    s.window = std::make_unique<QWidget>();
    s.window->setObjectName(QStringLiteral("root"));
    s.window->resize(412, 860);
    s.window->setAttribute(Qt::WA_DontShowOnScreen);
    if (kit)
        UIKit::apply_theme(s.window.get());
    else
        s.window->setStyleSheet(QString::fromLatin1(ROOT_SHEET));
    auto *layout = new QVBoxLayout(s.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    s.area = kit ? UIKit::scroll() : new QScrollArea;
    s.area->setWidgetResizable(true);
    layout->addWidget(s.area);
    return s;
}

QWidget *kit_rows(int count)
{
    QWidget *content = UIKit::vbox(8);
    for (int i = 0; i < count; ++i) {
        KitPanel *card = UIKit::card();
        card->column()->addWidget(UIKit::label(QStringLiteral("Занятие %1").arg(i)));
        card->column()->addWidget(UIKit::muted(QStringLiteral("Пн, 12 января · 10:00")));
        UIKit::box_layout(content)->addWidget(card);
    }
    return content;
}

QWidget *sheet_rows(int count)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(8);
    for (int i = 0; i < count; ++i) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("row"));
        auto *column = new QVBoxLayout(row);
        auto *a = new QLabel(QStringLiteral("Занятие %1").arg(i));
        a->setObjectName(QStringLiteral("primary"));
        a->setTextFormat(Qt::PlainText);
        auto *b = new QLabel(QStringLiteral("Пн, 12 января · 10:00"));
        b->setObjectName(QStringLiteral("secondary"));
        b->setTextFormat(Qt::PlainText);
        column->addWidget(a);
        column->addWidget(b);
        layout->addWidget(row);
    }
    return content;
}

void show_once(Screen &s)
{
    s.window->show();
    s.window->layout()->activate();
    QCoreApplication::processEvents();
    s.window->grab(); // paints what a person would see
}

// The window is closed and freed after the clock stops: only building and showing are timed.
qint64 rows_once(bool kit, int count)
{
    Screen s;
    return bench::time_ns([&] {
        s = make_window(kit);
        s.area->setWidget(kit ? kit_rows(count) : sheet_rows(count));
        show_once(s);
    });
}

// A first build in the dark theme, then the switch to the light one on the same window; the
// order is the order a person meets them in, so it cannot turn between rounds.
bench::Sample theme_round(int count)
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    Screen s;
    bench::Sample sample;
    sample.b_ns = bench::time_ns([&] {
        s = make_window(true);
        s.area->setWidget(kit_rows(count));
        show_once(s);
    });
    sample.a_ns = bench::time_ns([&] {
        UIKit::set_theme_mode(UIKit::MODE_LIGHT);
        UIKit::apply_theme(s.window.get());
        s.area->setWidget(kit_rows(count)); // frees the old rows
        show_once(s);
    });
    return sample;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    const bench::Comparison painted = bench::compare(
        bench::ROUNDS, [] { return rows_once(true, 1000); }, [] { return rows_once(false, 1000); });
    std::printf("painted rows vs root style sheet (1000 rows): kit %.1f ms, sheet %.1f ms; %s\n", painted.a_ms,
                painted.b_ms, bench::ratio_text(painted, 0.60).c_str());

    const bench::Comparison rethemed = bench::run_rounds(bench::ROUNDS, [] { return theme_round(300); });
    std::printf("theme switch rebuild vs first build (300 rows): switch %.1f ms, "
                "first %.1f ms; %s\n",
                rethemed.a_ms, rethemed.b_ms, bench::ratio_text(rethemed, 1.5).c_str());
    return 0;
}
