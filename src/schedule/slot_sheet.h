#pragma once

#include "schedule/slot_actions.h"
#include "ui/style_box.h"

#include <QColor>
#include <QString>

class KitButton;
class QBoxLayout;
class QJsonObject;
class QLabel;

// The buttons the slot sheet and the information blocks draw their actions with.
namespace SlotSheet {

// The dynamic property holding an action button's id.
constexpr const char *ACTION_ID_MARK = "schedule_action_id";

QColor tone_color(SlotActions::Tone tone);
// The box of the schedule's small buttons (the sheet's actions, the open-slots dialog's times):
// rounded and framed in `border`, the frame `width` wide.
StyleRef button_box(const QColor &fill, const QColor &border, int width);
// Filled: the colour as background with dark text; outlined: the raised surface framed and
// captioned in the colour. Made again from the palette on a theme switch.
KitButton *tinted_button(const QString &text, SlotActions::Tone tone, bool filled = false);
// One of the sheet's actions, marked for modal_state and carrying its id.
KitButton *action_button(const SlotActions::Action &action);
// A muted text that breaks into lines, as the sheet, the dialogs and the blocks write them.
QLabel *wrapped_muted(const QString &text, int size = 13);
// Under the sheet's actions: the teacher's note, the rating given, and with no action the hint
// telling why.
void add_lines(QBoxLayout *column, const QJsonObject &slot, const SlotActions::Viewer &viewer, const QString &state,
               bool no_actions);

} // namespace SlotSheet
