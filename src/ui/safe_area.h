#pragma once

#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>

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
    // What makes a widget a safe-area frame (SafeAreaFrame).
    static constexpr const char *FRAME_MARK = "uikit_safe_area_frame";

    // A margin container: a plain widget with a vertical box layout whose contents margins are
    // the container's margins.
    static QWidget *margin_container(const QMargins &margins = {});

    // The display's unsafe edges in window pixels, or the override when one is set.
    static QMarginsF safe_area_insets();
    // A null value clears the override; a list of four numbers sets it; anything else is ignored.
    static void set_safe_area_override(const QVariant &value);

    // Applies the safe area to a screen root once; returns the insets applied, in UI units.
    // Inside a safe-area frame the frame's margins already keep the root clear, so the root is
    // left as it is and the frame takes the safe area again instead.
    static QMargins apply_safe_area(QWidget *root, int extra_top = 0);
    // Applies it now and again after every change of the root's size.
    static void watch_safe_area(QWidget *root, int extra_top = 0);
};

// Holds one full-screen screen inside a margin container that carries the safe margins, so
// that the whole screen, children placed by hand included, lies in the safe area with at
// least the minimum side margin. Paints the theme's background where the screen leaves off.
class SafeAreaFrame : public QWidget {
    Q_OBJECT
public:
    explicit SafeAreaFrame(QWidget *parent = nullptr);

    // Puts content in the container in place of the one before, which stays a child of the
    // container, out of its layout, for its owner to free.
    void set_content(QWidget *content);
    QWidget *content() const { return content_; }
    QWidget *container() const { return container_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *container_;
    QPointer<QWidget> content_;
};
