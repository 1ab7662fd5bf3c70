/*
 * Paints a flat style through QPainter and does the colour arithmetic that styles are made with.
 * Painting runs back to front: the shadow layers, then the fill, then the border ring, with one
 * helper building every rounded outline. The style's sizes are multiplied by the factor as they
 * are read, while the rect is taken as it comes. The colour functions keep no state and return new
 * colours.
 */
#include "ui/style_box.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Matches the outermost layer paint() draws, which grows by half the shadow size and moves with
// the offset. The half is rounded up, and a side the shadow moves away from stops at 0. Size 12
// with offset (0, 4) gives 6 left, 2 top, 6 right and 10 bottom.
QMargins StyleBox::shadow_extent() const
{
    if (!has_shadow())
        return {};
    const int half = (shadow_size + 1) / 2;
    return QMargins(std::max(0, half - shadow_offset.x()), std::max(0, half - shadow_offset.y()),
                    std::max(0, half + shadow_offset.x()), std::max(0, half + shadow_offset.y()));
}

namespace {

QPainterPath rounded(const QRectF &r, double tl, double tr, double br, double bl)
{
    // No radius may pass half the shorter side, or the arcs of neighbouring corners would overlap.
    const double limit = std::min(r.width(), r.height()) / 2.0;
    tl = std::clamp(tl, 0.0, limit);
    tr = std::clamp(tr, 0.0, limit);
    br = std::clamp(br, 0.0, limit);
    bl = std::clamp(bl, 0.0, limit);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Qt counts arc angles counter-clockwise, so a sweep of -90 keeps the path clockwise. A corner
    // of radius 0 needs no arc: the line has already reached the corner point.
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

QMargins StylePaint::scaled(const QMargins &m, double factor)
{
    return QMargins(qRound(m.left() * factor), qRound(m.top() * factor), qRound(m.right() * factor),
                    qRound(m.bottom() * factor));
}

void StylePaint::paint(QPainter &p, const QRectF &rect, const StyleBox &s, double factor)
{
    if (rect.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, s.anti_aliased);
    p.setPen(Qt::NoPen);
    const double tl = s.radius_top_left * factor, tr = s.radius_top_right * factor;
    const double br = s.radius_bottom_right * factor, bl = s.radius_bottom_left * factor;

    if (s.has_shadow()) {
        // A soft edge from a few stacked translucent layers: cheap enough to paint every time
        // and close to a blur at these sizes.
        const double size = s.shadow_size * factor;
        const QRectF base = rect.translated(s.shadow_offset.x() * factor, s.shadow_offset.y() * factor);
        constexpr int layers = 5;
        QColor c = s.shadow_color;
        const double alpha = c.alphaF();
        for (int i = 0; i < layers; ++i) {
            // Largest and faintest first: at size 12 the layers grow by 6, 4.8, 3.6, 2.4 and 1.2,
            // with 0.1 to 0.5 of the shadow's alpha. They overlap, so the shadow is densest near
            // the box.
            const double grow = size * 0.5 * (layers - i) / layers;
            c.setAlphaF(float(alpha / layers * (i + 1) / 2.0));
            p.setBrush(c);
            const QRectF r = base.adjusted(-grow, -grow, grow, grow);
            p.drawPath(rounded(r, tl + grow, tr + grow, br + grow, bl + grow));
        }
    }

    const QPainterPath outer = rounded(rect, tl, tr, br, bl);
    const double bw = s.border_width * factor;
    if (bw > 0 && s.border_color.alpha() > 0) {
        // With a border the fill covers only the inner shape, so a translucent border is not
        // tinted by it. The inner radii shrink by the border width to keep the ring evenly thick:
        // radius 14 with width 1 gives 13.
        const QRectF inner_rect = rect.adjusted(bw, bw, -bw, -bw);
        const QPainterPath inner = rounded(inner_rect, std::max(0.0, tl - bw), std::max(0.0, tr - bw),
                                           std::max(0.0, br - bw), std::max(0.0, bl - bw));
        if (s.fill.alpha() > 0) {
            p.setBrush(s.fill);
            p.drawPath(inner);
        }
        QPainterPath ring = outer;
        ring.addPath(inner);
        // The odd-even rule leaves out the area inside both outlines, so the border colour never
        // covers the fill.
        ring.setFillRule(Qt::OddEvenFill);
        p.setBrush(s.border_color);
        p.drawPath(ring);
    } else if (s.fill.alpha() > 0) {
        p.setBrush(s.fill);
        p.drawPath(outer);
    }
    p.restore();
}

QColor KitColor::lightened(const QColor &c, double f)
{
    // The opacity is kept and f is not limited here. A channel of 0.2 with f 0.5 becomes 0.6.
    return QColor::fromRgbF(float(c.redF() + (1.0 - c.redF()) * f), float(c.greenF() + (1.0 - c.greenF()) * f),
                            float(c.blueF() + (1.0 - c.blueF()) * f), c.alphaF());
}

QColor KitColor::darkened(const QColor &c, double f)
{
    return QColor::fromRgbF(float(c.redF() * (1.0 - f)), float(c.greenF() * (1.0 - f)), float(c.blueF() * (1.0 - f)),
                            c.alphaF());
}

QColor KitColor::mix(const QColor &a, const QColor &b, double w)
{
    w = std::clamp(w, 0.0, 1.0);
    auto lerp = [w](double x, double y) { return float(x + (y - x) * w); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

QColor KitColor::at_opacity(const QColor &c, double a)
{
    QColor out = c;
    out.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return out;
}

QColor KitColor::rgba(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
