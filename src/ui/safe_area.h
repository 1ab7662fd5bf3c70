#pragma once

#include <QMargins>
#include <QVariant>

class QWidget;

// Keeps a screen's content out of the display's unsafe edges (notches, rounded corners, system
// bars), with a fixed minimum side margin. Insets are left, top, right, bottom: how far the
// usable area lies inside each edge of the window.
class SafeArea {
public:
    SafeArea() = delete;

    // Minimum left and right margin of a screen's margin container, in UI units.
    static constexpr int MIN_SCREEN_MARGIN = 14;

    // Marks the kit keeps on widgets (dynamic properties).
    static constexpr const char *MARGIN_MARK = "uikit_safe_area_margin";
    static constexpr const char *OFFSETS_MARK = "uikit_safe_area_offsets";
    static constexpr const char *WATCH_MARK = "uikit_safe_area_watch";
    // What makes a direct child of a screen root its margin container.
    static constexpr const char *MARGIN_CONTAINER_MARK = "uikit_margin_container";

    // A margin container: a plain widget with a vertical box layout whose contents margins are
    // the container's margins.
    static QWidget *margin_container(const QMargins &margins = {});

    // The display's unsafe edges in window pixels, or the override when one is set.
    static QMarginsF safe_area_insets();
    // A null value clears the override; a list of four numbers sets it; anything else is ignored.
    static void set_safe_area_override(const QVariant &value);

    // Applies the safe area to a screen root once; returns the insets applied, in UI units.
    static QMargins apply_safe_area(QWidget *root, int extra_top = 0);
    // Applies it now and again after every change of the root's size.
    static void watch_safe_area(QWidget *root, int extra_top = 0);
};
