#include "schedule/slot_sheet.h"

#include "schedule/panel_dialogs.h"
#include "ui/kit_widgets.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>

namespace SlotSheet {

namespace {

const QColor kDarkText(0x0C, 0x0C, 0x0E);

ControlLook tinted_look(SlotActions::Tone tone, bool filled)
{
    const QColor color = tone_color(tone);
    ControlLook look;
    if (filled) {
        look.normal = button_box(color, color, 2);
        look.hover = button_box(KitColor::lightened(color, 0.08), color, 2);
        look.pressed = button_box(KitColor::darkened(color, 0.08), color, 2);
        // Dark text as on the dark palette's bright tones; the light palette's tones are dark
        // themselves, and there white reads better.
        const QColor text = UIKit::contrast_ratio(kDarkText, color) >= UIKit::contrast_ratio(Qt::white, color)
            ? kDarkText
            : QColor(Qt::white);
        look.text = look.text_hover = look.text_pressed = look.text_focus = text;
    } else {
        look.normal = button_box(UIKit::SURFACE_ALT, color, 1);
        look.hover = button_box(KitColor::lightened(UIKit::SURFACE_ALT, 0.06), color, 1);
        look.pressed = button_box(KitColor::at_opacity(color, 0.18), color, 1);
        look.text = look.text_hover = look.text_pressed = look.text_focus = color;
    }
    // The kit's ring, drawn only while the keyboard moves through the buttons.
    look.focus = UIKit::_focus_box();
    look.disabled = button_box(UIKit::SURFACE, UIKit::BORDER, 1);
    look.text_disabled = UIKit::MUTED;
    look.font_size = 14;
    return look;
}

} // namespace

StyleRef button_box(const QColor &fill, const QColor &border, int width)
{
    auto box = std::make_shared<StyleBox>();
    box->fill = fill;
    box->border_color = border;
    box->border_width = width;
    box->set_radius(10);
    box->content_margin = QMargins(8, 8, 8, 8);
    return box;
}

QColor tone_color(SlotActions::Tone tone)
{
    switch (tone) {
    case SlotActions::Tone::Accent:
        return UIKit::ACCENT;
    case SlotActions::Tone::Muted:
        return UIKit::MUTED;
    case SlotActions::Tone::Success:
        return UIKit::SUCCESS;
    case SlotActions::Tone::Danger:
        return UIKit::DANGER;
    case SlotActions::Tone::Warning:
        return UIKit::WARNING;
    }
    return UIKit::ACCENT;
}

KitButton *tinted_button(const QString &text, SlotActions::Tone tone, bool filled)
{
    auto *button = new KitButton(text);
    button->setMinimumHeight(UIKit::px(44));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->set_look_recipe([tone, filled] { return tinted_look(tone, filled); });
    QObject::connect(button, &QAbstractButton::pressed, button, [button] { UIKit::animate_press(button); });
    return button;
}

QLabel *wrapped_muted(const QString &text, int size)
{
    QLabel *label = UIKit::muted(text, size);
    label->setWordWrap(true);
    return label;
}

KitButton *action_button(const SlotActions::Action &action)
{
    KitButton *button = tinted_button(action.title, action.tone, action.filled);
    button->set_word_wrap(true);
    button->setObjectName(QStringLiteral("ScheduleAction_") + action.id);
    button->setProperty(PanelDialogs::ACTION_MARK, true);
    button->setProperty(ACTION_ID_MARK, action.id);
    return button;
}

void add_lines(QBoxLayout *column, const QJsonObject &slot, const SlotActions::Viewer &viewer, const QString &state,
               bool no_actions)
{
    const QString note = SlotActions::note_line(slot, viewer.mode);
    if (!note.isEmpty()) {
        QLabel *label = wrapped_muted(note);
        label->setObjectName(QStringLiteral("ScheduleSheetNote"));
        UIKit::set_text_color(label, UIKit::WARNING);
        column->addWidget(label);
    }
    const QString rating = SlotActions::rating_line(slot);
    if (!rating.isEmpty()) {
        QLabel *label = wrapped_muted(rating);
        label->setObjectName(QStringLiteral("ScheduleSheetRating"));
        UIKit::set_text_color(label, UIKit::SUCCESS);
        column->addWidget(label);
    }
    if (no_actions) {
        QLabel *hint = wrapped_muted(SlotActions::sheet_hint(slot, viewer, state));
        hint->setObjectName(QStringLiteral("ScheduleSheetHint"));
        column->addWidget(hint);
    }
}

} // namespace SlotSheet
