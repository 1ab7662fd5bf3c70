#include "main/launcher_tile.h"

#include "ui/focus_ring.h"
#include "ui/kit_motion.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

const QString LauncherTile::TAB_ICON_DIR = QStringLiteral(":/art/tabs");
const QString LauncherTile::TAB_ICON_FALLBACK = QStringLiteral(":/art/tabs/home.png");

LauncherTile::LauncherTile(const QString &key, const QString &title, bool danger, QWidget *parent)
    : QWidget(parent), key_(key), danger_(danger)
{
    setObjectName(QStringLiteral("tile_") + key);
    setMinimumSize(UIKit::px(TILE_MIN_WIDTH), UIKit::px(TILE_HEIGHT));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ring_ = new FocusRing(this);
    setAttribute(Qt::WA_Hover);

    auto *outer = new QVBoxLayout(this);
    const int padding = UIKit::px(UIKit::TILE_PADDING);
    outer->setContentsMargins(padding, padding, padding, padding);
    auto *layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("Layer"));
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer->setMinimumHeight(UIKit::px(qMax(TILE_MIN_HEIGHT, TILE_HEIGHT - 2 * UIKit::TILE_PADDING)));
    outer->addWidget(layer);

    auto *layer_layout = new QVBoxLayout(layer);
    layer_layout->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(layer);
    body->setObjectName(QStringLiteral("Body"));
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer_layout->addWidget(body);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UIKit::px(6));
    column->addStretch(1);
    auto *icon = new QLabel(body);
    icon->setObjectName(QStringLiteral("Icon"));
    const int icon_size = UIKit::px(TILE_ICON_SIZE);
    icon->setFixedSize(icon_size, icon_size);
    icon->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = icon_for(key);
    if (!pixmap.isNull())
        icon->setPixmap(pixmap.scaled(icon_size, icon_size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    QLabel *caption = UIKit::wrapped(title);
    caption->setParent(body);
    caption->setObjectName(QStringLiteral("Title"));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setFont(UIKit::font(TILE_CAPTION_FONT_SIZE));
    // Room for two lines of the scaled font, so that a caption wrapped in a narrow tile is
    // never cut at the bottom whatever the layouts above make of its height for width.
    caption->setMinimumHeight(
        qMax(UIKit::px(TILE_CAPTION_MIN_HEIGHT), TILE_CAPTION_LINES * caption->fontMetrics().lineSpacing() + 1));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, danger ? UIKit::DANGER : UIKit::TEXT);
    caption->setPalette(palette);
    column->addWidget(caption);
    column->addStretch(1);
    caption_ = caption;
}

QPixmap LauncherTile::icon_for(const QString &key)
{
    return UIKit::icon_texture(TAB_ICON_DIR + QLatin1Char('/') + key + QStringLiteral(".png"), TAB_ICON_FALLBACK);
}

int LauncherTile::width_for_caption() const
{
    const QFontMetrics metrics(caption_->font());
    int widest = 0;
    for (const QString &word : caption_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = qMax(widest, metrics.horizontalAdvance(word));
    return widest + 2 * UIKit::px(UIKit::TILE_PADDING);
}

StyleRef LauncherTile::style_in_force() const
{
    return danger_ ? UIKit::tile_style_danger(active_) : UIKit::tile_style(active_);
}

void LauncherTile::pulse()
{
    if (pulse_)
        pulse_->cancel();
    scale_ = TILE_PRESS_SCALE;
    pulse_ = new KitTween(this, TILE_PRESS_SCALE, 1.0, TILE_PRESS_ANIM, Easing::CubicOut, [this](double v) {
        scale_ = v;
        update();
    });
    connect(pulse_, &KitTween::finished, this, [this] { pulse_ = nullptr; });
    pulse_->start();
    update();
}

void LauncherTile::paintEvent(QPaintEvent *)
{
    const StyleRef style = style_in_force();
    if (!style)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card shrinks about its centre while pulsed; the pivot is the tile's centre.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    StylePaint::paint(painter, QRectF(rect()), *style, UIKit::scale_factor());
    if (ring_->shown()) {
        // The kit's ring with the card's corners, so that it lies on the card's edge.
        auto ring = std::make_shared<StyleBox>(*UIKit::_focus_box());
        ring->radius_top_left = style->radius_top_left;
        ring->radius_top_right = style->radius_top_right;
        ring->radius_bottom_right = style->radius_bottom_right;
        ring->radius_bottom_left = style->radius_bottom_left;
        StylePaint::paint(painter, QRectF(rect()), *ring, UIKit::scale_factor());
    }
}

void LauncherTile::keyPressEvent(QKeyEvent *event)
{
    // Only where the keyboard was brought: a tile that took the focus any other way (the window
    // coming up) opens nothing on a stray key. Focus handed back (the exit question cancelled)
    // keeps what it was.
    if (UIKit::is_press_key(event) && !event->isAutoRepeat() && ring_->visible()) {
        event->accept();
        emit pressed(key_);
        emit released(key_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void LauncherTile::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit pressed(key_);
}

void LauncherTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // As a button: a press carried off the tile before it is let go opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit released(key_);
}

void LauncherTile::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    active_ = true;
    update();
}

void LauncherTile::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    active_ = false;
    update();
}
