/*
 * Paints the splash logo and its dot by hand, so that animations can drive them through plain
 * setters. Each setter stores one value and schedules a repaint, and paintEvent draws the whole
 * picture from the stored values. The logo is layered from back to front: halo, glow disc, letter.
 */
#include "app/boot_logo.h"

#include "ui/ui_kit.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace {

// Channel by channel, so a white tint leaves the colour as it is and a darker one can only dim it.
QColor multiplied(const QColor &color, const QColor &tint)
{
    return QColor::fromRgbF(color.redF() * tint.redF(), color.greenF() * tint.greenF(), color.blueF() * tint.blueF(),
                            color.alphaF() * tint.alphaF());
}

} // namespace

BootLogo::BootLogo(const QString &letter, const QColor &accent, QWidget *parent)
    : QWidget(parent), letter_(letter), accent_(accent)
{
    setObjectName(QStringLiteral("BootLogo"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Room for the shadow around the glow.
    const int side = UIKit::px(GLOW_SIZE + 2 * SHADOW_SIZE);
    setFixedSize(side, side);
}

void BootLogo::set_scale(double scale)
{
    // Not clamped, unlike the opacities: an easing that overshoots may pass 1.0 for a moment.
    scale_ = scale;
    update();
}

void BootLogo::set_opacity(double opacity)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void BootLogo::set_letter_tint(const QColor &tint)
{
    letter_tint_ = tint;
    update();
}

void BootLogo::set_glow_brightness(double brightness)
{
    glow_brightness_ = std::clamp(brightness, 0.0, 1.0);
    update();
}

void BootLogo::set_glow_opacity(double opacity)
{
    glow_opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void BootLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity_);
    // The origin moves to the centre before scaling, so the logo grows from its middle and
    // everything below is drawn around (0, 0).
    painter.translate(rect().center());
    painter.scale(scale_, scale_);

    const double radius = UIKit::px(GLOW_SIZE) / 2.0;
    const double shadow = UIKit::px(SHADOW_SIZE);

    // The accent shadow: a radial fade from the glow's rim outwards.
    QColor shadow_color = accent_;
    shadow_color.setAlphaF(SHADOW_ALPHA * glow_opacity_);
    QColor clear = accent_;
    // Same colour with zero alpha, so only the transparency changes along the fade.
    clear.setAlphaF(0.0);
    QRadialGradient halo(QPointF(0, 0), radius + shadow);
    halo.setColorAt(0.0, shadow_color);
    // The colour holds up to the glow's rim and fades only beyond it. With a radius of 60 and a
    // shadow of 20 this stop would lie at 60 / 80 = 0.75.
    halo.setColorAt(radius / (radius + shadow), shadow_color);
    halo.setColorAt(1.0, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(QPointF(0, 0), radius + shadow, radius + shadow);

    QColor glow = accent_;
    // Brightness scales the colour channels and opacity the alpha, so dimming the glow does not
    // make it more transparent.
    glow.setRgbF(glow.redF() * glow_brightness_, glow.greenF() * glow_brightness_, glow.blueF() * glow_brightness_,
                 GLOW_ALPHA * glow_opacity_);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(0, 0), radius, radius);

    // The pen was switched off for the discs, and text needs one. The letter ignores the glow's
    // brightness and opacity and follows only its tint and the painter's overall opacity.
    painter.setPen(multiplied(accent_, letter_tint_));
    painter.setFont(UIKit::bold_font(LETTER_SIZE));
    const QRectF box(-radius, -radius, 2 * radius, 2 * radius);
    painter.drawText(box, Qt::AlignCenter, letter_);
}

BootDot::BootDot(const QColor &color, QWidget *parent) : QWidget(parent), color_(color)
{
    setObjectName(QStringLiteral("BootDot"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(UIKit::px(SIZE), UIKit::px(SIZE));
}

void BootDot::set_opacity(double opacity)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void BootDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(rect());
}
