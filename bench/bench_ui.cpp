// Ratios of the UI kit measured in one run on this machine:
//   painted  = 1,000 kit rows (a card with two labels) built and shown once, against the same
//              rows as plain QFrame + QLabel styled by one root style sheet (target <= 0.75);
//   rethemed = a screen of 300 kit rows rebuilt after a theme switch, against its first build
//              (target <= 1.5).
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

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

qint64 rows_once(bool kit, int count)
{
    QElapsedTimer timer;
    timer.start();
    Screen s = make_window(kit);
    s.area->setWidget(kit ? kit_rows(count) : sheet_rows(count));
    show_once(s);
    const qint64 ns = timer.nsecsElapsed();
    return ns;
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    constexpr int ROUNDS = 5;

    rows_once(true, 50); // warm up fonts and caches for both sides
    rows_once(false, 50);
    std::vector<qint64> kit, sheet;
    for (int i = 0; i < ROUNDS; ++i) {
        kit.push_back(rows_once(true, 1000));
        sheet.push_back(rows_once(false, 1000));
    }
    const double painted = double(median(kit)) / double(median(sheet));
    std::printf("painted rows vs root style sheet (1000 rows): %.2f (kit %.1f ms, sheet %.1f ms; target <= 0.75)\n",
                painted, median(kit) / 1e6, median(sheet) / 1e6);

    std::vector<qint64> first, switched;
    for (int i = 0; i < ROUNDS; ++i) {
        UIKit::set_theme_mode(UIKit::MODE_DARK);
        QElapsedTimer timer;
        timer.start();
        Screen s = make_window(true);
        s.area->setWidget(kit_rows(300));
        show_once(s);
        first.push_back(timer.nsecsElapsed());

        timer.restart();
        UIKit::set_theme_mode(UIKit::MODE_LIGHT);
        UIKit::apply_theme(s.window.get());
        s.area->setWidget(kit_rows(300)); // frees the old rows
        show_once(s);
        switched.push_back(timer.nsecsElapsed());
    }
    const double rethemed = double(median(switched)) / double(median(first));
    std::printf("theme switch rebuild vs first build (300 rows): %.2f (first %.1f ms, switch %.1f ms; target <= 1.5)\n",
                rethemed, median(first) / 1e6, median(switched) / 1e6);
    return 0;
}
