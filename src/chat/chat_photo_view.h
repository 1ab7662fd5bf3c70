#pragma once

#include <QCache>
#include <QImage>
#include <QString>
#include <QWidget>

class KitButton;

namespace ChatPhotoPaint {
// The picture scaled to cover `size`, keeping its aspect ratio, and cropped to it around its
// middle; a null image for a null picture.
QImage cover(const QImage &picture, QSize size);
} // namespace ChatPhotoPaint

// Cover-cropped thumbnails by address and size, so that painting a row never scales a full
// picture again.
class PhotoThumbs {
public:
    QImage thumb(const QString &image_url, const QImage &picture, QSize size);
    // The picture of that address changed or went.
    void forget(const QString &image_url);

private:
    QCache<QString, QImage> thumbs_{60};
};

// The full-screen viewer over the chat window: the picture on a dim of black at 92 %, scaled to
// fit with small margins and centred, and a close button. Any press on it closes it.
class ChatPhotoViewer final : public QWidget {
    Q_OBJECT
public:
    explicit ChatPhotoViewer(QWidget *window);

    // Shows the address's picture, or the dim alone while it downloads.
    void open(const QString &image_url, const QImage &picture);
    // The picture of the address shown arrived.
    void picture_arrived(const QString &image_url, const QImage &picture);
    void close_photo();
    QString image_url() const { return image_url_; }
    const QImage &picture() const { return picture_; }
    KitButton *close_button() const { return close_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place_close();

    KitButton *close_;
    QString image_url_;
    QImage picture_;
};
