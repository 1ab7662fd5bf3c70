#pragma once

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

// The widget tree of the schedule panel: header, connection row, teacher bar, the scrolling
// content and the status line. Built once per panel; the layout switch only moves and hides
// parts, so handlers connected once stay valid.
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
    QLabel *summary = nullptr; // until the grid exists: how many slots are loaded
    KitSpinner *status_spinner = nullptr;
    QLabel *status = nullptr;
};

Frame build(QWidget *panel);

// Overlay: card inset over the backdrop with every bar; embedded: the body alone, no bars.
void apply_layout(Frame &frame, bool embedded, bool teacher_mode, bool teacher_role);

void set_subtitle(Frame &frame, bool teacher_mode);

void set_status(Frame &frame, const QString &text, bool is_error, bool loading);

} // namespace SchedulePanelView
