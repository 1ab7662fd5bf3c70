#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

class QAbstractScrollArea;
class QObject;
class QWidget;

// Stateless animations of widgets. Each call returns at once; the animation runs on the kit's
// frame loop as a child of the widget, so freeing the widget ends it. Opacity, scale, rotation
// and tint live in the widget's KitTransform, where a test can read them; an offset is the
// widget's position. Unless said otherwise, a call does nothing for a null widget or one that
// is not in the tree (see is_alive). Pass a QPointer for a widget that may have been freed.
class Anim {
public:
    Anim() = delete;

    static constexpr double DEFAULT_DURATION = 0.24;
    static constexpr double SLIDE_DISTANCE = 16.0;
    static constexpr double STAGGER_STEP = 0.05;

    // Not null and inside a window that holds the kit's layer host.
    static bool is_alive(const QWidget *node);
    // True when the widget's parent positions it through a layout.
    static bool in_layout(const QWidget *widget);

    // A widget not yet in the tree is not refused: the fade starts once it enters the tree.
    static void fade_in(QWidget *node, double duration = DEFAULT_DURATION, double delay = 0.0);
    static void fade_out(QWidget *node, double duration = 0.18, bool free_after = false);
    static void slide_in(QWidget *widget, QPointF offset = QPointF(0, SLIDE_DISTANCE), double duration = 0.3,
                         double delay = 0.0);
    // Items that are not widgets are skipped but keep their place in the count.
    static void stagger(const QList<QObject *> &nodes, double step = STAGGER_STEP, double duration = DEFAULT_DURATION);
    // stagger over the host's child widgets, in their order.
    static void stagger_children(QWidget *host, double step = STAGGER_STEP, double duration = DEFAULT_DURATION);
    static void pop_in(QWidget *widget, double duration = 0.3);
    static void pulse(QWidget *node, double duration = 0.5);
    static void shake(QWidget *widget, double intensity = 7.0, double duration = 0.32);
    static void flash(QWidget *node, const QColor &color, double duration = 0.45);
    static void spin(QWidget *widget, double turns = 1.0, double duration = 0.45);
    static void crossfade(QWidget *old_node, QWidget *new_node, double duration = 0.22);
    static void scroll_to_bottom(QAbstractScrollArea *scroll, double duration = 0.25);
    static void offscreen_down(QWidget *widget, double distance = 20.0);

    // Degrees of the turn a shake gives a widget inside a layout.
    static constexpr double SHAKE_DEGREES = 1.4;
};
