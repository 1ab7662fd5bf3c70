/*
 * Paints one small gradient picture stretched over the whole widget. The picture is built once per
 * palette and shared: a palette signal drops it, and the next call to glow_texture() builds it
 * anew. Each background takes its copy when constructed.
 */
#include "ui/glow_background.h"

#include "ui/kit_signals.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

#include <optional>

namespace {
std::optional<QImage> g_texture;
}

QImage GlowBackground::glow_texture()
{
    // A static initialiser runs once, so the signal is connected a single time however often the
    // picture is asked for.
    static const bool wired = [] {
        QObject::connect(KitSignals::instance(), &KitSignals::palette_applied, [] { g_texture.reset(); });
        return true;
    }();
    Q_UNUSED(wired);
    if (g_texture)
        return *g_texture;
    const int n = TEXTURE_SIZE;
    QImage image(n, n, QImage::Format_ARGB32_Premultiplied);
    image.fill(UIKit::BG);
    // Centre at the middle, 0.15 of the height above the top; the radius reaches 0.85 below it.
    QRadialGradient gradient(QPointF(n / 2.0, -0.15 * n), 1.0 * n);
    QColor glow = UIKit::GLOW;
    glow.setAlpha(255);
    QColor bg = UIKit::BG;
    bg.setAlpha(255);
    gradient.setColorAt(0.0, glow);
    // The glow has faded out at 0.45 of the radius: with n = 256 the centre lies at y = -38.4, and
    // 115.2 below it gives y = 76.8 on the middle column.
    gradient.setColorAt(0.45, bg);
    gradient.setColorAt(1.0, bg);
    gradient.setSpread(QGradient::PadSpread);
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    g_texture = image;
    return image;
}

GlowBackground::GlowBackground(QWidget *parent) : QWidget(parent), texture_(glow_texture())
{
    setObjectName(QStringLiteral("__glow_bg"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Behind everything else its parent holds.
    new ParentFill(this, [this](QWidget *, QEvent *event) {
        if (!event)
            lower();
    });
}

void GlowBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), texture_);
}
