/*
 * Makes the labels and buttons of the maintenance layers and gives a button one of three looks.
 * button sets font, size and focus behaviour; one of the set_ functions can then be called on the
 * result and hands it a complete ControlLook through set_own_look. The base colours come from the
 * caller as arguments, and the shades for hover and press are worked out here.
 */
#include "maintenance/maintenance_look.h"

#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QLabel>

#include <memory>

namespace {

constexpr int kButtonRadius = 12;
const QMargins kButtonMargins(16, 12, 16, 12);

StyleRef button_box(const QColor &fill, const QColor &border = Qt::transparent, int border_width = 0)
{
    auto box = std::make_shared<StyleBox>();
    box->fill = fill;
    box->border_color = border;
    box->border_width = border_width;
    box->set_radius(kButtonRadius);
    box->content_margin = kButtonMargins;
    return box;
}

void set_text_colour(ControlLook &look, const QColor &color)
{
    look.text = look.text_hover = look.text_pressed = look.text_focus = look.text_disabled = color;
}

} // namespace

namespace MaintenanceLook {

QLabel *label(const QString &text, int font_size, const QColor &color, bool bold)
{
    QLabel *l = UIKit::wrapped(text, font_size, bold);
    QPalette palette = l->palette();
    // QLabel draws its text in the WindowText role; starting from a copy of the label's own
    // palette keeps its other roles.
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return l;
}

KitButton *button(const QString &text, int font_size, int min_height)
{
    // Created without a parent: the caller must put it into a layout, whose widget then owns it.
    auto *b = new KitButton(text);
    b->setFont(UIKit::font(font_size));
    b->setMinimumHeight(UIKit::px(min_height));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A tap never takes the keyboard from where it is; Tab reaches the button, so keys press
    // what taps press.
    b->setFocusPolicy(Qt::TabFocus);
    UIKit::animate_press(b);
    return b;
}

void set_primary(KitButton *button, const QColor &accent, const QColor &on_accent)
{
    ControlLook look;
    // Normal and disabled share one box, and the text colour is the same in every state, so a
    // disabled button looks like an enabled one.
    look.normal = look.disabled = button_box(accent);
    look.hover = button_box(KitColor::lightened(accent, 0.08));
    look.pressed = button_box(KitColor::darkened(accent, 0.10));
    look.focus = UIKit::_empty_box();
    set_text_colour(look, on_accent);
    button->set_own_look(look);
}

void set_secondary(KitButton *button, const QColor &accent)
{
    const QColor border = KitColor::at_opacity(accent, 0.55);
    ControlLook look;
    look.normal = look.disabled = button_box(Qt::transparent, border, 1);
    // The border is the same on hover and press as at rest, so just the fill changes.
    look.hover = button_box(KitColor::at_opacity(Qt::white, 0.06), border, 1);
    look.pressed = button_box(KitColor::at_opacity(Qt::white, 0.10), border, 1);
    look.focus = UIKit::_empty_box();
    set_text_colour(look, accent);
    button->set_own_look(look);
}

void set_text_only(KitButton *button, const QColor &accent)
{
    ControlLook look;
    auto flat = std::make_shared<StyleBox>();
    flat->content_margin = QMargins(10, 0, 10, 0);
    // The box is the same in these four states, so hover and press show in the text colour alone.
    look.normal = look.hover = look.pressed = look.disabled = flat;
    look.focus = UIKit::_empty_box();
    look.text = look.text_focus = look.text_disabled = accent;
    look.text_hover = KitColor::lightened(accent, 0.18);
    look.text_pressed = KitColor::darkened(accent, 0.12);
    button->set_own_look(look);
}

} // namespace MaintenanceLook
