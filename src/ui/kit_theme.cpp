/*
 * Lays one control look over another: what the upper look sets wins, and its empty slots are
 * filled from the base. Neither look is changed, as the result is a copy.
 */
#include "ui/kit_theme.h"

ControlLook ControlLook::over(const ControlLook &base) const
{
    // Empty means a null style, an invalid colour or font size 0, so an overlay cannot remove a
    // base style by leaving its slot null.
    ControlLook out = *this;
    auto fill = [](StyleRef &slot, const StyleRef &from) {
        if (!slot)
            slot = from;
    };
    auto fill_color = [](QColor &slot, const QColor &from) {
        if (!slot.isValid())
            slot = from;
    };
    fill(out.normal, base.normal);
    fill(out.hover, base.hover);
    fill(out.pressed, base.pressed);
    fill(out.disabled, base.disabled);
    fill(out.focus, base.focus);
    fill(out.read_only, base.read_only);
    fill_color(out.text, base.text);
    fill_color(out.text_hover, base.text_hover);
    fill_color(out.text_pressed, base.text_pressed);
    fill_color(out.text_focus, base.text_focus);
    fill_color(out.text_disabled, base.text_disabled);
    fill_color(out.placeholder, base.placeholder);
    fill_color(out.caret, base.caret);
    fill_color(out.selection, base.selection);
    if (out.font_size == 0)
        out.font_size = base.font_size;
    return out;
}
