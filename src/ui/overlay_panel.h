#pragma once

#include "ui/style_box.h"

#include <QWidget>

class FrameLoop;

// A widget that paints one style record around its content; its rect also holds the room the
// style's shadow needs, so nothing outside it is ever drawn on.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPanel(StyleRef style, QWidget *parent = nullptr);

    const StyleRef &style() const { return style_; }
    // The box itself, without the shadow's room.
    QRect box_rect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyleRef style_;
};

// A rotating arc: the busy overlay's sign that work is under way. It turns only while visible.
class OverlaySpinner : public QWidget {
    Q_OBJECT
public:
    OverlaySpinner(int diameter, const QColor &color, QWidget *parent = nullptr);

    double angle() const { return angle_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    FrameLoop *loop_;
    QColor color_;
    double angle_ = 0.0;
};
