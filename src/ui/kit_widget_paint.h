/*
 * Turns looks from the theme into painting, margins and Qt palette entries at the scale in force.
 * A null style is accepted throughout: it paints nothing and has no margins.
 */
#pragma once

// Painting helpers shared by the kit's widgets (kit_widgets.cpp, kit_controls.cpp); not for screens.

#include "ui/kit_theme.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QPainter>
#include <QWidget>

namespace KitWidgetPaint {

inline double factor()
{
    return UIKit::scale_factor();
}

inline void paint_style(QPainter &p, const QRectF &rect, const StyleRef &style)
{
    if (style)
        StylePaint::paint(p, rect, *style, factor());
}

inline QMargins margins_of(const StyleRef &style)
{
    return style ? StylePaint::scaled(style->content_margin, factor()) : QMargins();
}

// The state's style, the normal one where the state has none.
inline StyleRef state_style(const ControlLook &look, bool enabled, bool pressed, bool hovered)
{
    // Disabled wins over pressed, and pressed over hovered, so a disabled control shows no
    // reaction to the pointer.
    StyleRef s;
    if (!enabled)
        s = look.disabled;
    else if (pressed)
        s = look.pressed;
    else if (hovered)
        s = look.hover;
    return s ? s : look.normal;
}

// Hands the look's colours to parts that Qt draws itself, starting from the palette the widget has
// now.
inline void set_text_palette(QWidget *w, const ControlLook &look)
{
    QPalette pal = w->palette();
    auto set = [&pal](QPalette::ColorRole role, const QColor &c, const QColor &disabled) {
        // An invalid colour leaves the role as it was.
        if (!c.isValid())
            return;
        for (auto group : {QPalette::Active, QPalette::Inactive})
            pal.setColor(group, role, c);
        // Without a disabled colour of its own, the role uses the normal one.
        pal.setColor(QPalette::Disabled, role, disabled.isValid() ? disabled : c);
    };
    set(QPalette::Text, look.text, look.text_disabled);
    set(QPalette::WindowText, look.text, look.text_disabled);
    set(QPalette::PlaceholderText, look.placeholder, look.placeholder);
    if (look.selection.isValid()) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::Highlight, look.selection);
            pal.setColor(group, QPalette::HighlightedText, look.text);
        }
    }
    // Base is the background Qt fills behind editable text; transparent, it lets a style painted
    // underneath show through.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, Qt::transparent);
    w->setPalette(pal);
}

} // namespace KitWidgetPaint
