#pragma once

#include "ui/style_box.h"

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QPalette>
#include <QString>

#include <memory>

// The look of one kind of control: a style per state (null: that state draws nothing) and a
// text colour per state (invalid: the state uses the normal colour).
struct ControlLook {
    StyleRef normal, hover, pressed, disabled, focus, read_only;
    QColor text, text_hover, text_pressed, text_focus, text_disabled;
    QColor placeholder, caret, selection;
    int font_size = 0; // logical px; 0: the theme's default size

    // Fills every empty slot from base: per-widget styles lay themselves over the theme's.
    ControlLook over(const ControlLook &base) const;
};

struct ScrollBarLook {
    StyleRef track, grabber, grabber_highlight, grabber_pressed;
};

struct TabLook {
    StyleRef panel, selected, unselected, hovered, disabled;
    QColor text_selected, text_unselected, text_hovered, text_disabled;
    int font_size = 0;
    int side_margin = 0;
};

struct MenuLook {
    StyleRef panel, hovered_item;
    QColor text, text_hover;
    int font_size = 0;
};

struct BarLook {
    StyleRef track, fill;
};

struct SeparatorLook {
    StyleRef line;
    int separation = 0;
};

// The theme that a screen sets on its root: one immutable record of per-kind looks built from
// the colour tokens in force, shared by every screen until the next palette change. Kit widgets
// below a root that carries it paint from it; a control that holds an older theme keeps it.
struct KitTheme {
    QFont font; // the platform's default font at the default size
    int font_size = 0; // logical px
    QPalette palette; // what plain Qt parts (text colours, selection, tooltips) read

    ControlLook push_button, label, rich_label, line_edit, text_area, check_box, switch_button, option_button,
        link_button, tooltip;
    StyleRef panel; // panel container and plain panel
    StyleRef scroll; // scroll container: null, no style
    StyleRef popup; // popup panel, message and confirmation dialogs
    ScrollBarLook scroll_bar;
    TabLook tabs;
    MenuLook popup_menu;
    BarLook progress;
    SeparatorLook h_separator, v_separator;
};

using ThemeRef = std::shared_ptr<const KitTheme>;

// A colour that follows its token across palettes. Made from a token's colour in the palette in
// force, now() is that token's colour in whatever palette is in force when it is read; any
// other colour (a fixed hue, a blend) stays as it was given.
class TokenColor {
public:
    TokenColor() = default;
    TokenColor(const QColor &color); // NOLINT: stands in for the colour it is made from
    QColor now() const;
    const QString &key() const { return key_; }

private:
    QString key_;
    QColor fixed_;
};
Q_DECLARE_METATYPE(ThemeRef)
