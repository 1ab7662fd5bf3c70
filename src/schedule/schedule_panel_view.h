#pragma once

#include "schedule/panel_blocks.h"

#include <QPointer>
#include <QString>

class KitButton;
class KitOptionButton;
class KitPanel;
class KitSpinner;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class SchedulePanelModel;
class SlotGrid;

// The widget tree of the schedule panel: header, connection row, teacher bar, the scrolling
// content (the blocks above the slot grid) and the status line. Built once per panel; the
// layout switch only moves and hides parts, so handlers connected once stay valid. What the
// content shows is drawn from the model's state.
namespace SchedulePanelView {

struct Frame {
    QVBoxLayout *root = nullptr;
    KitPanel *card = nullptr; // the overlay's frame
    QWidget *body = nullptr; // in the card, or straight in the panel when embedded
    QWidget *header = nullptr;
    KitButton *close_button = nullptr;
    QLabel *title = nullptr;
    QLabel *subtitle = nullptr;
    KitButton *refresh_button = nullptr;
    QWidget *net_row = nullptr;
    QWidget *offline_pill = nullptr;
    KitButton *sync_button = nullptr;
    QWidget *divider = nullptr;
    QWidget *teacher_bar = nullptr;
    KitButton *open_slots_button = nullptr;
    KitOptionButton *student_choice = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QWidget *cards = nullptr; // above the grid, or in its place
    SlotGrid *grid = nullptr;
    QLabel *summary = nullptr; // until the grid exists: how many slots are loaded
    KitSpinner *status_spinner = nullptr;
    QLabel *status = nullptr;
};

Frame build(QWidget *panel);

// Overlay: card inset over the backdrop with every bar; embedded: the body alone, no bars.
void apply_layout(Frame &frame, bool embedded, bool teacher_mode, bool teacher_role);

void set_subtitle(Frame &frame, bool teacher_mode);

void set_status(Frame &frame, const QString &text, bool is_error, bool loading);

// The teacher bar's students as the model holds them: "Загрузка…" before the list, "Нет
// учеников" without one, else the chosen student's entry.
void fill_students(Frame &frame, const SchedulePanelModel &model);

// The pill while the server does not count as online; the sync button while changes are queued,
// enabled only online and outside a replay.
void refresh_net(Frame &frame, const SchedulePanelModel &model);

// The content for the model's state. The embedded grid is built once and updated in place; the
// overlay's is built again, with the blocks above it.
void render(Frame &frame, const SchedulePanelModel &model, const PanelBlocks::Actions &actions,
            PanelBlocks::Drawn &drawn);
// The loading placeholder, unless the days are on screen (a reload keeps them in place).
void render_loading(Frame &frame, const SchedulePanelModel &model);

} // namespace SchedulePanelView
