#pragma once

// One frame of a window as the benchmarks charge it: the layouts and calls the work left queued,
// then one paint of the whole window.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace bench {

inline void paint_window(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
    window->grab();
}

} // namespace bench
