#pragma once

#include "ui/style_box.h"

#include <QPointer>
#include <QWidget>

class FocusRing;
class KitTween;
class QLabel;

// One launcher tile: a painted card with the section's icon and title. Press and release of
// the left button (or a touch, which arrives as one) ask the shell to pulse and open it. The
// sizes below are in UI units: every one goes through the UI scale.
class LauncherTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int TILE_MIN_WIDTH = 96;
    static constexpr int TILE_HEIGHT = 120;
    static constexpr int TILE_MIN_HEIGHT = 110;
    static constexpr int TILE_ICON_SIZE = 52;
    static constexpr int TILE_CAPTION_FONT_SIZE = 14;
    static constexpr int TILE_CAPTION_MIN_HEIGHT = 34;
    static constexpr int TILE_CAPTION_LINES = 2;
    static constexpr double TILE_PRESS_SCALE = 0.96;
    static constexpr double TILE_PRESS_ANIM = 0.15;
    static const QString TAB_ICON_DIR;
    static const QString TAB_ICON_FALLBACK;

    LauncherTile(const QString &key, const QString &title, bool danger, QWidget *parent = nullptr);

    QString key() const { return key_; }
    bool danger() const { return danger_; }
    // The active form is shown while the pointer is over the tile.
    bool active() const { return active_; }
    double scale() const { return scale_; }
    // The kit's tile style for the form in force (danger for the exit tile).
    StyleRef style_in_force() const;
    // Jumps to the press scale and grows back on the kit clock.
    void pulse();
    bool pulsing() const { return !pulse_.isNull(); }
    QLabel *caption() const { return caption_; }
    // The narrowest width that shows the caption whole: its widest word, which wrapping cannot
    // split, plus the tile's padding.
    int width_for_caption() const;
    // The icon of a key from the package, the fallback when it has none; null when both lack.
    static QPixmap icon_for(const QString &key);

signals:
    void pressed(const QString &key);
    void released(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Reached by Tab, a tile opens on Enter or Space as on a tap, and wears the kit's focus
    // ring while the keyboard is on it.
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString key_;
    FocusRing *ring_;
    bool danger_;
    bool active_ = false;
    double scale_ = 1.0;
    QLabel *caption_ = nullptr;
    QPointer<KitTween> pulse_;
};
