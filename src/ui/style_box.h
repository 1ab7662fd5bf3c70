#pragma once

#include <QColor>
#include <QMargins>
#include <QPoint>

#include <memory>

class QPainter;
class QRectF;

// A flat style: what the kit paints a panel, a button state or a field with. Sizes are in the
// UI's logical pixels; painting passes them through the UI scale factor.
struct StyleBox {
    QColor fill = Qt::transparent;
    QColor border_color = Qt::transparent;
    int border_width = 0; // the same on all four sides, drawn inside the box
    // Corner radii, clockwise from the top left.
    int radius_top_left = 0;
    int radius_top_right = 0;
    int radius_bottom_right = 0;
    int radius_bottom_left = 0;
    QMargins content_margin; // inner margin between the box and what it holds
    QColor shadow_color = Qt::transparent;
    int shadow_size = 0;
    QPoint shadow_offset;
    bool anti_aliased = true;

    void set_radius(int r) { radius_top_left = radius_top_right = radius_bottom_right = radius_bottom_left = r; }
    bool has_shadow() const { return shadow_size > 0 && shadow_color.alpha() > 0; }
    // Room the shadow needs around the box, in logical px, so that it is not clipped.
    QMargins shadow_extent() const;
    bool operator==(const StyleBox &) const = default;
};

// Styles are shared, immutable once made: a cached style is the same object for every holder.
using StyleRef = std::shared_ptr<const StyleBox>;

namespace StylePaint {
// Paints the style into rect (device pixels of the widget), with sizes scaled by factor.
void paint(QPainter &painter, const QRectF &rect, const StyleBox &style, double factor);
QMargins scaled(const QMargins &margins, double factor);
} // namespace StylePaint

// Colour arithmetic of the kit.
namespace KitColor {
QColor lightened(const QColor &c, double f); // each channel the fraction f of the way to 1
QColor darkened(const QColor &c, double f); // each channel times 1 - f
QColor mix(const QColor &a, const QColor &b, double w); // all four channels, w limited to 0..1
QColor at_opacity(const QColor &c, double a);
QColor rgba(double r, double g, double b, double a = 1.0);
} // namespace KitColor
