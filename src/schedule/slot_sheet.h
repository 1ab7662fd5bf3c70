#pragma once

#include "schedule/slot_actions.h"
#include "ui/ui_kit.h"

#include <QString>

class KitButton;
class QBoxLayout;
class QJsonObject;

// What the slot sheet draws besides the dialog frame: its action buttons and the lines under
// them.
namespace SlotSheet {

// The dynamic property holding an action button's id.
constexpr const char *ACTION_ID_MARK = "schedule_action_id";

// The kit's tone of an action's colour.
UIKit::Tone kit_tone(SlotActions::Tone tone);
// One of the sheet's actions as a tinted button, marked for modal_state and carrying its id.
KitButton *action_button(const SlotActions::Action &action);
// Under the sheet's actions: the teacher's note, the rating given, and with no action the hint
// telling why.
void add_lines(QBoxLayout *column, const QJsonObject &slot, const SlotActions::Viewer &viewer, const QString &state,
               bool no_actions);

} // namespace SlotSheet
