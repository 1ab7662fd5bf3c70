/*
 * Crops pictures into row thumbnails and shows one photo at a time over the chat window. A
 * thumbnail is cropped once per address and size and then served from a cache until forget() drops
 * it. The viewer holds the address and picture set by open(); picture_arrived() may fill in the
 * picture later, and close_photo() clears both and hides it.
 */
#include "chat/chat_photo_view.h"

#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

QImage ChatPhotoPaint::cover(const QImage &picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    // Expanding makes one side match `size` and the other at least as long. A 400x300 picture for
    // 100x100 becomes 133x100, and the crop starts at x = (133 - 100) / 2 = 16, y = 0.
    const QSize covered = picture.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    const QImage scaled = picture.scaled(covered, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint corner((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    return scaled.copy(QRect(corner, size));
}

QImage PhotoThumbs::thumb(const QString &image_url, const QImage &picture, QSize size)
{
    // The address goes in last: a percent escape in it, such as %20, would be taken for a place
    // marker by a later arg(). Standing at the end after a space, it is also what forget()
    // matches.
    const QString key = QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(image_url);
    // A hit ignores `picture`, so a changed picture shows only after forget() for its address.
    if (QImage *kept = thumbs_.object(key))
        return *kept;
    const QImage made = ChatPhotoPaint::cover(picture, size);
    // A null result is not kept, so the next call can still make the thumbnail once the picture is
    // there. The cache owns the inserted copy.
    if (!made.isNull())
        thumbs_.insert(key, new QImage(made));
    return made;
}

void PhotoThumbs::forget(const QString &image_url)
{
    const QString tail = QLatin1Char(' ') + image_url;
    // keys() returns a separate list, so removing entries inside the loop does not disturb it. One
    // address may have an entry for each size.
    for (const QString &key : thumbs_.keys()) {
        if (key.endsWith(tail))
            thumbs_.remove(key);
    }
}

ChatPhotoViewer::ChatPhotoViewer(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("ChatPhotoLayer"));
    new ParentFill(this);
    setFocusPolicy(Qt::StrongFocus);
    close_ = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Закрыть фото"));
    close_->setObjectName(QStringLiteral("ChatPhotoClose"));
    close_->setParent(this);
    connect(close_, &QPushButton::clicked, this, &ChatPhotoViewer::close_photo);
    hide();
}

void ChatPhotoViewer::open(const QString &image_url, const QImage &picture)
{
    image_url_ = image_url;
    picture_ = picture;
    show();
    raise();
    _place_close();
    setFocus(Qt::OtherFocusReason);
    update();
}

void ChatPhotoViewer::picture_arrived(const QString &image_url, const QImage &picture)
{
    // Drops a picture that comes after the viewer was closed or moved on to another address.
    if (!isVisible() || image_url != image_url_)
        return;
    picture_ = picture;
    update();
}

void ChatPhotoViewer::close_photo()
{
    picture_ = QImage();
    image_url_.clear();
    // Must be read before hide(), since a hidden widget loses the keyboard focus and the window
    // would not get it back.
    const bool had_focus = isAncestorOf(focusWidget()) || hasFocus();
    hide();
    if (had_focus && parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void ChatPhotoViewer::_place_close()
{
    const int m = UIKit::px(12);
    const QSize size = close_->sizeHint();
    close_->setGeometry(width() - m - size.width(), m, size.width(), size.height());
}

void ChatPhotoViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place_close();
}

void ChatPhotoViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.92 * 255)));
    if (picture_.isNull())
        return;
    const int m = UIKit::px(16);
    // The top gives up the close button's height as well. With a margin of 16 and a button 36
    // high, a 400x800 viewer leaves 368x732, and a 1000x500 picture is drawn at 368x184. Small
    // pictures are enlarged by the same rule.
    const QRect room = rect().adjusted(m, m + close_->height(), -m, -m);
    QSize fitted = picture_.size().scaled(room.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(room.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

// A press of the left button anywhere on the dim or the picture closes the viewer; a touch
// arrives here as the same press.
void ChatPhotoViewer::mousePressEvent(QMouseEvent *event)
{
    // Accepted for the other buttons too, so that no press travels on to the chat underneath.
    event->accept();
    if (event->button() == Qt::LeftButton)
        close_photo();
}

void ChatPhotoViewer::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ChatPhotoViewer::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void ChatPhotoViewer::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        close_photo();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
