#pragma once

// A phone-sized window with the kit's layer host over a plain screen, the kit driven by a test
// clock, and taps delivered through the window as the platform delivers them.

#include "fake_system_services.h"
#include "test_clock.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "ui/ui_kit.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

struct LayerWindow {
    FakeSystemServices system;
    TestClock clock;
    KitPlatform kit{system, clock};
    std::unique_ptr<QWidget> window;
    LayerHost *host = nullptr;
    QWidget *screen = nullptr;
    // Low on the screen, where toasts sit; and high up, away from them.
    QPushButton *low_button = nullptr;
    QPushButton *high_button = nullptr;

    LayerWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 800);
        UIKit::apply_theme(window.get());
        host = new LayerHost(window.get());
        screen = new QWidget(window.get());
        screen->setObjectName(QStringLiteral("Screen"));
        screen->setGeometry(window->rect());
        low_button = new QPushButton(QStringLiteral("Внизу"), screen);
        low_button->setGeometry(20, 700, 360, 60);
        high_button = new QPushButton(QStringLiteral("Вверху"), screen);
        high_button->setGeometry(20, 100, 360, 60);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        settle();
    }

    // Lets queued work and deferred deletions of this frame run.
    void settle() const
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void run_ms(qint64 ms)
    {
        clock.advance(ms);
        settle();
    }
    // Frames of the kit's animations, each followed by what it queued.
    void run_frames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            clock.advance(FrameLoop::FRAME_MS);
        settle();
    }
    QWindow *handle() const { return window->windowHandle(); }
    void tap(QPoint at_window) const
    {
        QTest::mouseClick(handle(), Qt::LeftButton, {}, at_window);
        settle();
    }
    QPoint centre_of(const QWidget *w) const { return w->mapTo(window.get(), w->rect().center()); }
};
