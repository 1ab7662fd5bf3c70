/*
 * Turns the actions and texts worked out by SlotActions into widgets for the slot sheet.
 * action_button builds a button in the tone given by kit_tone and stores the action's id on it, so
 * that a click can be traced back to its action. add_lines then fills the column with whichever
 * lines have something to say.
 */
#include "schedule/slot_sheet.h"

#include "schedule/panel_dialogs.h"
#include "ui/kit_widgets.h"

#include <QBoxLayout>
#include <QJsonObject>
#include <QLabel>

namespace SlotSheet {

UIKit::Tone kit_tone(SlotActions::Tone tone)
{
    switch (tone) {
    case SlotActions::Tone::Accent:
        return UIKit::Tone::Accent;
    case SlotActions::Tone::Muted:
        return UIKit::Tone::Muted;
    case SlotActions::Tone::Success:
        return UIKit::Tone::Success;
    case SlotActions::Tone::Danger:
        return UIKit::Tone::Danger;
    case SlotActions::Tone::Warning:
        return UIKit::Tone::Warning;
    }
    // The switch has no default, so a compiler can warn about a tone added later; this return
    // serves a value outside the listed ones.
    return UIKit::Tone::Accent;
}

KitButton *action_button(const SlotActions::Action &action)
{
    KitButton *button = UIKit::tinted_button(action.title, kit_tone(action.tone), action.filled);
    // An action with id "book" gives a button named "ScheduleAction_book".
    button->setObjectName(QStringLiteral("ScheduleAction_") + action.id);
    button->setProperty(PanelDialogs::ACTION_MARK, true);
    button->setProperty(ACTION_ID_MARK, action.id);
    return button;
}

void add_lines(QBoxLayout *column, const QJsonObject &slot, const SlotActions::Viewer &viewer, const QString &state,
               bool no_actions)
{
    // An empty text means no line, so no blank label takes up room. Added widgets become children
    // of the widget that owns the layout.
    const QString note = SlotActions::note_line(slot, viewer.mode);
    if (!note.isEmpty()) {
        QLabel *label = UIKit::wrapped_muted(note, 13);
        label->setObjectName(QStringLiteral("ScheduleSheetNote"));
        UIKit::set_text_color(label, UIKit::WARNING);
        column->addWidget(label);
    }
    const QString rating = SlotActions::rating_line(slot);
    if (!rating.isEmpty()) {
        QLabel *label = UIKit::wrapped_muted(rating, 13);
        label->setObjectName(QStringLiteral("ScheduleSheetRating"));
        UIKit::set_text_color(label, UIKit::SUCCESS);
        column->addWidget(label);
    }
    if (no_actions) {
        QLabel *hint = UIKit::wrapped_muted(SlotActions::sheet_hint(slot, viewer, state), 13);
        hint->setObjectName(QStringLiteral("ScheduleSheetHint"));
        column->addWidget(hint);
    }
}

} // namespace SlotSheet
