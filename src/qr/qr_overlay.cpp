#include "qr/qr_overlay.h"

#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

QrOverlay::QrOverlay(double dim_opacity, QWidget *parent) : QWidget(parent), dim_opacity_(dim_opacity)
{
    UIKit::apply_theme(this);
    setFocusPolicy(Qt::StrongFocus);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(UIKit::px(16), UIKit::px(24), UIKit::px(16), UIKit::px(24));

    scroll_ = UIKit::scroll();
    scroll_->setObjectName(QStringLiteral("QrScroll"));
    scroll_->setWidgetResizable(true);
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("QrCard"));
    card_layout_ = card->column();
    card_layout_->setSpacing(UIKit::px(10));
    // The card keeps its own height; a tall window shows the dim above and below it.
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    holder_layout->addStretch(1);
    holder_layout->addWidget(card);
    holder_layout->addStretch(1);
    scroll_->setWidget(holder);
    root->addWidget(scroll_);
}

void QrOverlay::bring_into_view(QWidget *widget)
{
    // A longer text wraps to more lines: the layout passes it asks for run first.
    UIKit::scroll_into_view(scroll_, widget, this);
}

void QrOverlay::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QColor dim(Qt::black);
    dim.setAlphaF(dim_opacity_);
    painter.fillRect(rect(), dim);
}

void QrOverlay::keyPressEvent(QKeyEvent *event)
{
    const bool alt_left = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || alt_left) {
        event->accept();
        go_back();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool QrOverlay::focusNextPrevChild(bool next)
{
    return UIKit::focus_next_within(this, next) || QWidget::focusNextPrevChild(next);
}

void QrOverlay::mousePressEvent(QMouseEvent *event)
{
    // Touches on the dim stay here instead of reaching the screen below.
    event->accept();
}

QrPicture::QrPicture(int min_width, int min_height, QWidget *parent) : QWidget(parent)
{
    setMinimumSize(min_width, min_height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QrPicture::set_image(const QImage &image)
{
    image_ = image;
    update();
}

void QrPicture::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, image_);
}
