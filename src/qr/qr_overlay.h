#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The frame both QR screens share: a full-window overlay that takes every touch, dims what
// lies below and holds one scrolling card inside a margin. Escape, Alt+Left and the system
// back key go back.
class QrOverlay : public QWidget {
    Q_OBJECT
public:
    QrOverlay(double dim_opacity, QWidget *parent = nullptr);

    QVBoxLayout *card_layout() const { return card_layout_; }

protected:
    virtual void go_back() = 0;
    // Scrolls the card so that the widget is in view, once the layout has settled its size.
    void bring_into_view(QWidget *widget);
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Tab stays among its own controls, as no tap reaches what lies below.
    bool focusNextPrevChild(bool next) override;

private:
    double dim_opacity_;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *card_layout_ = nullptr;
};

// A picture scaled to fit its box, centred, its aspect ratio kept. Replacing the picture
// repaints the same widget; nothing is rebuilt per frame.
class QrPicture : public QWidget {
    Q_OBJECT
public:
    QrPicture(int min_width, int min_height, QWidget *parent = nullptr);
    void set_image(const QImage &image);
    const QImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

namespace QrViews {
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace QrViews
