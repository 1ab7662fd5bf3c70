/*
 * Builds a themed window around a scroll area and replays mouse or touch input into its QWindow,
 * so one test body can run for both pointer kinds. KitScreen's constructor shows the window, waits
 * for exposure and runs queued events before it returns. Tests then take window coordinates from
 * at() or at_area() and pass them, with handle(), to a Gesture.
 */
#pragma once

// A phone-sized window holding a kit scroll area with a tall list of buttons, and pointer
// gestures delivered through the window as the platform delivers them.

#include "fake_system_services.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

struct KitScreen {
    std::unique_ptr<QWidget> window;
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;
    QList<QPushButton *> buttons;

    // rows buttons of 50 px in a 400 x 600 window: 20 rows scroll, 3 rows fit.
    explicit KitScreen(int rows = 20)
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        UIKit::apply_theme(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        area = UIKit::scroll();
        layout->addWidget(area);
        content = UIKit::vbox(0);
        for (int i = 0; i < rows; ++i) {
            auto *button = new QPushButton(QStringLiteral("Строка %1").arg(i));
            button->setObjectName(QStringLiteral("row%1").arg(i));
            button->setFixedHeight(50);
            UIKit::box_layout(content)->addWidget(button);
            buttons.append(button);
        }
        // Takes up spare height below the rows: 3 rows fill only 150 px and would otherwise be
        // spread apart in a taller content widget.
        UIKit::box_layout(content)->addStretch(1);
        area->setWidget(content);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the test window was never exposed");
        settle();
    }

    QWindow *handle() const { return window->windowHandle(); }
    QScrollBar *bar() const { return area->verticalScrollBar(); }
    void settle() const
    {
        // Handling one event can queue another, such as a layout change that leads to a repaint,
        // so one pass may not be enough.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A point in window coordinates.
    QPoint at(QWidget *w, QPoint offset = {}) const { return w->mapTo(window.get(), w->rect().center() + offset); }
    // Counts from the area's own top left corner, so the point stays put while the content
    // scrolls; at() follows its widget instead.
    QPoint at_area(int x, int y) const { return area->mapTo(window.get(), QPoint(x, y)); }
};

enum class Pointer { Mouse, Touch };
Q_DECLARE_METATYPE(Pointer)

// Press, moves in the given steps, release: one physical gesture.
class Gesture {
public:
    Gesture(QWindow *window, Pointer pointer) : window_(window), pointer_(pointer)
    {
        // One touch device is created on first use and shared by later gestures, rather than
        // registering another for each.
        static QPointingDevice *device = QTest::createTouchDevice();
        touch_ = device;
    }

    void press(QPoint p)
    {
        // Kept because release() takes no point and lifts where the pointer last was.
        last_ = p;
        // The temporary touch sequence sends its event when it is destroyed at the end of the
        // statement.
        if (pointer_ == Pointer::Mouse)
            QTest::mousePress(window_, Qt::LeftButton, {}, p);
        else
            QTest::touchEvent(window_, touch_).press(0, p, window_);
    }
    void move(QPoint p)
    {
        last_ = p;
        if (pointer_ == Pointer::Mouse)
            QTest::mouseMove(window_, p);
        else
            QTest::touchEvent(window_, touch_).move(0, p, window_);
    }
    void release()
    {
        if (pointer_ == Pointer::Mouse)
            QTest::mouseRelease(window_, Qt::LeftButton, {}, last_);
        else
            QTest::touchEvent(window_, touch_).release(0, last_, window_);
        QCoreApplication::processEvents();
    }
    // A straight drag by (dx, dy) in steps of equal size.
    void drag(QPoint from, QPoint by, int steps = 4, bool lift = true)
    {
        press(from);
        // Each point is computed from the start, so rounding does not add up and the last move
        // lands exactly on from + by: 100 px in 4 steps gives 25, 50, 75, 100. With lift false the
        // pointer stays down until release() is called.
        for (int i = 1; i <= steps; ++i)
            move(from + by * i / steps);
        if (lift)
            release();
    }
    QPointingDevice *device() const { return touch_; }

private:
    QWindow *window_;
    Pointer pointer_;
    QPointingDevice *touch_ = nullptr;
    QPoint last_;
};

inline void add_pointer_rows()
{
    // A test reads this column with QFETCH(Pointer, pointer); the name and type must match.
    QTest::addColumn<Pointer>("pointer");
    QTest::newRow("mouse") << Pointer::Mouse;
    QTest::newRow("touch") << Pointer::Touch;
}
