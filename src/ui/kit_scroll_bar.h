#pragma once

#include <QScrollBar>

// The kit's vertical scroll bar: a thin rounded grabber painted from the theme's scroll-bar look
// (grabber, highlighted when hovered, accent while dragged) over a transparent track.
class KitScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit KitScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QRect grabber_rect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int along(const QPoint &p) const;
    int track_length() const;

    bool dragging_ = false;
    int drag_offset_ = 0;
};
