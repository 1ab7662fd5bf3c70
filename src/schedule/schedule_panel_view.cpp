/*
 * Builds the panel's widgets once and afterwards redraws them from the model, which it only reads.
 * build fills a Frame of widget pointers that the other functions work on, so it has to run first;
 * apply_layout then moves the one body widget between the card and the bare panel as the layout
 * changes. render picks the embedded or the overlay drawing: the first keeps its grid and updates
 * it in place, the second builds everything again. Both put their cards in frame.cards above the
 * grid and record what they drew in `drawn`.
 */
#include "schedule/schedule_panel_view.h"

#include "schedule/schedule_panel_model.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_grid.h"
#include "schedule/slot_records.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace SchedulePanelView {

namespace {

const QString kNoStudents = QStringLiteral("Нет учеников");
const QString kStudentsLoading = QStringLiteral("Загрузка…");

QWidget *build_header(Frame &frame)
{
    // The buttons on a row of their own above the texts, which need the whole width at the
    // larger scales.
    QWidget *header = UIKit::vbox(2);
    header->setObjectName(QStringLiteral("SchedulePanelHeader"));
    QWidget *buttons = UIKit::hbox(8);
    QBoxLayout *row = UIKit::box_layout(buttons);
    frame.close_button = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Закрыть"));
    frame.close_button->setObjectName(QStringLiteral("SchedulePanelClose"));
    row->addWidget(frame.close_button);
    row->addStretch(1);
    frame.refresh_button = UIKit::refresh_button();
    frame.refresh_button->setObjectName(QStringLiteral("SchedulePanelRefresh"));
    row->addWidget(frame.refresh_button);
    UIKit::box_layout(header)->addWidget(buttons);

    frame.title = UIKit::title(SchedulePanelRules::TITLE_TEXT);
    frame.title->setWordWrap(true);
    frame.subtitle = UIKit::muted(SchedulePanelRules::STUDENT_SUBTITLE);
    frame.subtitle->setObjectName(QStringLiteral("SchedulePanelSubtitle"));
    frame.subtitle->setWordWrap(true);
    UIKit::box_layout(header)->addWidget(frame.title);
    UIKit::box_layout(header)->addWidget(frame.subtitle);
    return header;
}

QWidget *build_net_row(Frame &frame)
{
    QWidget *row = UIKit::hbox(8);
    row->setObjectName(QStringLiteral("SchedulePanelNetRow"));
    frame.offline_pill = UIKit::chip(SchedulePanelRules::OFFLINE_TEXT, UIKit::DANGER);
    frame.offline_pill->setObjectName(QStringLiteral("SchedulePanelOffline"));
    frame.sync_button = UIKit::button(SchedulePanelRules::SYNC_BUTTON_TEXT);
    frame.sync_button->setObjectName(QStringLiteral("SchedulePanelSync"));
    UIKit::box_layout(row)->addWidget(frame.offline_pill);
    UIKit::box_layout(row)->addStretch(1);
    UIKit::box_layout(row)->addWidget(frame.sync_button);
    return row;
}

// The open-slots button beside the student choice, or above it where the width would leave
// the choice too narrow to read a name (a phone at a large scale).
class TeacherBar : public QWidget {
public:
    // The label and the choice share a row of their own, so turning the outer layout moves them
    // together and never parts the label from its list.
    TeacherBar(KitButton *open_slots, KitOptionButton *choice) : open_slots_(open_slots)
    {
        setObjectName(QStringLiteral("SchedulePanelTeacherBar"));
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(UIKit::px(8));
        choice_row_ = UIKit::hbox(8);
        label_ = UIKit::muted(QStringLiteral("Ученик"));
        UIKit::box_layout(choice_row_)->addWidget(label_);
        UIKit::box_layout(choice_row_)->addWidget(choice, 1);
        layout_->addWidget(open_slots);
        layout_->addWidget(choice_row_, 1);
    }

protected:
    bool event(QEvent *event) override
    {
        // A new width, or a child that changed (the button shown for a teacher, a new scale).
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            _choose_direction();
        // The base class still gets the event: deciding the direction does not replace its own
        // handling.
        return QWidget::event(event);
    }

private:
    void _choose_direction()
    {
        // Only the width decides, so the new height cannot turn the choice back.
        const int spacing = layout_->spacing();
        // Example at scale 1 with a 140 px button and a 50 px label: 140 + 8 + 50 + 8 + 150 = 356,
        // so a bar 360 wide is one row and one 340 wide is stacked. With the button hidden 208 is
        // enough. isVisibleTo asks whether the button would show along with the bar, so the answer
        // also holds before the panel is on screen.
        const int wanted = (open_slots_->isVisibleTo(this) ? open_slots_->sizeHint().width() + spacing : 0) +
            label_->sizeHint().width() + spacing + UIKit::px(MIN_CHOICE_WIDTH);
        const auto direction = width() >= wanted ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Setting a direction invalidates the layout, which can bring another LayoutRequest back
        // to event(); leaving an unchanged direction alone ends that round.
        if (layout_->direction() != direction)
            layout_->setDirection(direction);
    }

    // In unscaled units; it passes through UIKit::px before it is compared with real widths.
    static constexpr int MIN_CHOICE_WIDTH = 150;
    KitButton *open_slots_;
    QBoxLayout *layout_ = nullptr;
    QWidget *choice_row_ = nullptr;
    QLabel *label_ = nullptr;
};

QWidget *build_teacher_bar(Frame &frame)
{
    frame.open_slots_button = UIKit::button(SchedulePanelRules::OPEN_SLOTS_BUTTON_TEXT, true);
    frame.open_slots_button->setObjectName(QStringLiteral("SchedulePanelOpenSlots"));
    frame.student_choice = UIKit::option_button();
    frame.student_choice->setObjectName(QStringLiteral("SchedulePanelStudent"));
    return new TeacherBar(frame.open_slots_button, frame.student_choice);
}

} // namespace

// The panel must not have a layout yet, since the root layout is installed on it here. The
// pointers in the returned Frame do not own the widgets; the Qt parents do, once the layouts have
// adopted them.
Frame build(QWidget *panel)
{
    Frame frame;
    frame.root = new QVBoxLayout(panel);
    frame.card = UIKit::card();
    frame.card->setObjectName(QStringLiteral("SchedulePanelCard"));
    // A widget holds one layout, so one is made only where the card came without; apply_layout
    // later puts the body into whichever is there.
    if (!frame.card->layout())
        new QVBoxLayout(frame.card);

    frame.body = UIKit::vbox(8);
    frame.body->setObjectName(QStringLiteral("SchedulePanelBody"));
    QBoxLayout *body = UIKit::box_layout(frame.body);
    frame.header = build_header(frame);
    body->addWidget(frame.header);
    frame.net_row = build_net_row(frame);
    body->addWidget(frame.net_row);
    frame.divider = UIKit::divider();
    body->addWidget(frame.divider);
    frame.teacher_bar = build_teacher_bar(frame);
    body->addWidget(frame.teacher_bar);

    frame.scroll = UIKit::scroll();
    frame.scroll->setObjectName(QStringLiteral("SchedulePanelScroll"));
    frame.content = UIKit::vbox(8);
    frame.content->setObjectName(QStringLiteral("SchedulePanelContent"));
    frame.summary = UIKit::muted(QString());
    frame.summary->setObjectName(QStringLiteral("SchedulePanelSummary"));
    UIKit::box_layout(frame.content)->addWidget(frame.summary);
    // The content: the cards, then the grid, above the closing stretch.
    frame.cards = UIKit::vbox(8);
    frame.cards->setObjectName(QStringLiteral("SchedulePanelCards"));
    frame.grid = new SlotGrid;
    UIKit::box_layout(frame.content)->addWidget(frame.cards);
    UIKit::box_layout(frame.content)->addWidget(frame.grid);
    frame.summary->hide();
    UIKit::box_layout(frame.content)->addStretch(1);
    frame.scroll->setWidget(frame.content);
    // The content follows the width of the viewport instead of keeping its own size, and the
    // stretch at its end takes the spare height, so a few cards stay at the top.
    frame.scroll->setWidgetResizable(true);
    body->addWidget(frame.scroll, 1);

    QWidget *status_row = UIKit::hbox(6);
    frame.status_spinner = UIKit::spinner(14);
    frame.status_spinner->setObjectName(QStringLiteral("SchedulePanelStatusSpinner"));
    frame.status_spinner->hide();
    frame.status = UIKit::muted(QString(), 13);
    frame.status->setObjectName(QStringLiteral("SchedulePanelStatus"));
    frame.status->setWordWrap(true);
    UIKit::box_layout(status_row)->addWidget(frame.status_spinner);
    UIKit::box_layout(status_row)->addWidget(frame.status, 1);
    body->addWidget(status_row);

    // Until this call neither the card nor the body is in the root layout. The plain overlay for a
    // student is the starting state.
    apply_layout(frame, false, false, false);
    return frame;
}

// May be called again with the same values: removing a widget that a layout does not hold does
// nothing, and adding the body to one layout takes it out of the other.
void apply_layout(Frame &frame, bool embedded, bool teacher_mode, bool teacher_role)
{
    frame.header->setVisible(!embedded);
    frame.net_row->setVisible(!embedded);
    frame.divider->setVisible(!embedded);
    // The bar follows the mode and its button the role, so teacher mode without the teacher role
    // shows the student choice alone. TeacherBar then measures itself again without the button.
    frame.teacher_bar->setVisible(teacher_mode && !embedded);
    frame.open_slots_button->setVisible(teacher_role);
    auto *card_layout = qobject_cast<QBoxLayout *>(frame.card->layout());
    if (embedded) {
        // Out of the layout the card takes no space, but it stays a child of the panel, ready for
        // a return to the overlay.
        frame.root->removeWidget(frame.card);
        frame.card->hide();
        frame.root->addWidget(frame.body, 1);
        const int margin = UIKit::px(4);
        frame.root->setContentsMargins(margin, margin, margin, margin);
    } else {
        frame.root->removeWidget(frame.body);
        card_layout->addWidget(frame.body, 1);
        const int inner = UIKit::px(12);
        card_layout->setContentsMargins(inner, inner, inner, inner);
        frame.root->addWidget(frame.card, 1);
        frame.card->show();
        const int inset = UIKit::px(8);
        frame.root->setContentsMargins(inset, inset, inset, inset);
    }
    // Qt hides a widget when its parent changes, so the body is shown again after either branch.
    frame.body->show();
}

void set_subtitle(Frame &frame, bool teacher_mode)
{
    frame.subtitle->setText(teacher_mode ? SchedulePanelRules::TEACHER_SUBTITLE : SchedulePanelRules::STUDENT_SUBTITLE);
}

void set_status(Frame &frame, const QString &text, bool is_error, bool loading)
{
    frame.status->setText(text);
    QPalette palette = frame.status->palette();
    palette.setColor(QPalette::WindowText, is_error ? UIKit::DANGER : UIKit::MUTED);
    frame.status->setPalette(palette);
    frame.status->setProperty("status_error", is_error);
    // An error wins over loading: with both set the text is drawn in the error colour and the
    // spinner stays hidden.
    frame.status_spinner->setVisible(loading && !is_error);
}

// Rebuilds the list from the model and selects the model's student. Each entry carries the student
// id as its data, so the choice can be read back without relying on its position.
void fill_students(Frame &frame, const SchedulePanelModel &model)
{
    KitOptionButton *choice = frame.student_choice;
    // Clearing and filling the list move its current index; unblocked, those moves would be
    // signalled as if the user had chosen a student.
    const QSignalBlocker quiet(choice);
    choice->clear();
    auto add_disabled = [choice](const QString &text) {
        choice->addItem(text);
        // Qt's standard item model keeps an item's flags under this role, and 0 clears them all.
        // Index 0 is right because the list is empty whenever this is called.
        choice->setItemData(0, 0, Qt::UserRole - 1); // an entry that cannot be chosen
    };
    const QJsonArray students = model.students();
    // Only a list that was never loaded says it is loading; one loaded and empty goes on to the
    // "no students" entry below.
    if (!model.state().students_loaded && students.isEmpty()) {
        add_disabled(kStudentsLoading);
        return;
    }
    int chosen = 0;
    for (const QJsonValue &value : students) {
        const QJsonObject student = value.toObject();
        const QString id = SlotRecords::trimmed_field(student, QStringLiteral("id"));
        if (id.isEmpty())
            continue;
        const QString name = SlotRecords::trimmed_field(student, QStringLiteral("fullName"));
        choice->addItem(name.isEmpty() ? QStringLiteral("Ученик") : name, id);
        // The position is taken from the list, not from the array, because records without an id
        // are skipped: of A, a record with no id, and C, choosing C gives index 1. An id that is
        // not found leaves the first entry chosen.
        if (id == model.selected_student_id())
            chosen = choice->count() - 1;
    }
    // Also reached when there are records but none has an id.
    if (choice->count() == 0) {
        add_disabled(kNoStudents);
        return;
    }
    choice->setCurrentIndex(chosen);
}

void refresh_net(Frame &frame, const SchedulePanelModel &model)
{
    const bool online = model.online();
    frame.offline_pill->setVisible(!online);
    frame.sync_button->setVisible(model.pending_count() > 0);
    // The button stays visible while offline, as a sign that changes are waiting, but can be
    // pressed only with a connection and no replay running.
    frame.sync_button->setEnabled(online && !model.is_syncing());
}

namespace {

// The day callback holds the model by reference, so the input and any copy of that callback must
// not be used after the model is gone.
SlotGrid::Input grid_input(const SchedulePanelModel &model, bool show_pending)
{
    const SchedulePanelState &state = model.state();
    return SlotGrid::Input{state.mode,
                           state.self_id,
                           state.slot_list,
                           model.dates(),
                           [&model](const QString &date) { return model.is_day_expanded(date); },
                           show_pending};
}

void add_card(Frame &frame, QWidget *card)
{
    UIKit::box_layout(frame.cards)->addWidget(card);
    // A child added to a parent already on screen is not shown at once by itself.
    card->show();
}

// Empties the cards and puts the grid away; a null card leaves the area blank for the caller to
// fill.
void show_cards_only(Frame &frame, QWidget *card)
{
    frame.grid->reset();
    frame.grid->hide();
    UIKit::clear_content(frame.cards);
    if (card)
        add_card(frame, card);
}

// The card that stands in the grid's place (the slots error, a student without a teacher)
// with its title; null when the grid is drawn.
QWidget *grid_substitute(const SchedulePanelModel &model, const PanelBlocks::Actions &actions, QString &title)
{
    const SchedulePanelState &state = model.state();
    // An error takes the grid's place only when there is nothing to show: with twelve slots still
    // in the list the grid is drawn despite it. It is tested before the missing teacher, so it
    // wins when both apply. The title is written only when a card is returned, and the caller has
    // to place that card.
    if (!state.slots_error.isEmpty() && state.slot_list.isEmpty()) {
        title = SlotGridCards::SLOTS_ERROR_TITLE;
        return SlotGridCards::slots_error(state.slots_error, actions.retry);
    }
    if (state.mode == PanelRules::MODE_STUDENT && state.teacher_id.isEmpty()) {
        title = SlotGridCards::NO_TEACHER_TITLE;
        return SlotGridCards::no_teacher();
    }
    return nullptr;
}

// The note that there are no slots, while there are none.
void add_empty_slots_card(Frame &frame, const SchedulePanelModel &model, PanelBlocks::Drawn &drawn)
{
    if (model.slots_shown().isEmpty()) {
        add_card(frame, SlotGridCards::empty_slots(model.is_offline(), model.mode()));
        drawn.titles << SlotGridCards::EMPTY_SLOTS_TITLE;
    }
}

void render_embedded(Frame &frame, const SchedulePanelModel &model, const PanelBlocks::Actions &actions,
                     PanelBlocks::Drawn &drawn)
{
    // The journal shows only the information blocks; it has no grid.
    if (model.is_journal_mode()) {
        // Clears first, because the blocks below append to frame.cards and would otherwise pile up
        // with each redraw.
        show_cards_only(frame, nullptr);
        if (model.mode() == PanelRules::MODE_TEACHER) {
            PanelBlocks::cancel_requests(model, actions, drawn, frame.cards);
            PanelBlocks::attendance(model, actions, drawn, frame.cards);
        }
        PanelBlocks::stats_card(model, actions, drawn, frame.cards);
        return;
    }
    QString title;
    if (QWidget *instead = grid_substitute(model, actions, title)) {
        show_cards_only(frame, instead);
        drawn.titles << title;
        return;
    }
    // Built once, then updated in place; only the cards above it are made again. A new day
    // (the app kept open past midnight) moves the sixty days on, so they are built again.
    const QStringList dates = model.grid_dates();
    if (!frame.grid->is_built() || frame.grid->dates() != dates)
        frame.grid->build_embedded(dates, grid_input(model, true));
    else
        frame.grid->update_days(grid_input(model, true));
    // An earlier redraw may have hidden the grid behind a substitute card.
    frame.grid->show();
    UIKit::clear_content(frame.cards);
    if (model.mode() == PanelRules::MODE_STUDENT)
        PanelBlocks::rating_hint(model, actions, drawn, frame.cards);
    add_empty_slots_card(frame, model, drawn);
}

void render_overlay(Frame &frame, const SchedulePanelModel &model, const PanelBlocks::Actions &actions,
                    PanelBlocks::Drawn &drawn)
{
    // Rebuilt from nothing on every redraw: the statistics and the teacher's cards first, then
    // what stands for the grid or the grid itself.
    UIKit::clear_content(frame.cards);
    PanelBlocks::stats_card(model, actions, drawn, frame.cards);
    if (model.mode() == PanelRules::MODE_TEACHER) {
        PanelBlocks::cancel_requests(model, actions, drawn, frame.cards);
        PanelBlocks::attendance(model, actions, drawn, frame.cards);
    }
    QString title;
    if (QWidget *instead = grid_substitute(model, actions, title)) {
        // show_cards_only would not do here: it clears the cards, and the statistics and the
        // teacher's blocks have just been added to them.
        frame.grid->reset();
        frame.grid->hide();
        add_card(frame, instead);
        drawn.titles << title;
        return;
    }
    add_empty_slots_card(frame, model, drawn);
    // Unlike the embedded grid, this one is given show_pending as false.
    frame.grid->build_overlay(model.grid_dates(), grid_input(model, false));
    frame.grid->show();
}

} // namespace

void render(Frame &frame, const SchedulePanelModel &model, const PanelBlocks::Actions &actions,
            PanelBlocks::Drawn &drawn)
{
    // The blocks add to `drawn` as they go, so it starts empty and describes this redraw alone.
    drawn = PanelBlocks::Drawn{};
    if (model.is_embedded())
        render_embedded(frame, model, actions, drawn);
    else
        render_overlay(frame, model, actions, drawn);
}

void render_loading(Frame &frame, const SchedulePanelModel &model)
{
    // A reload keeps the days on screen, and with them the place and the keys of the viewer.
    if (frame.grid->is_built() && !frame.grid->isHidden() && !model.is_journal_mode())
        return;
    // The embedded journal goes blank while it loads; the other cases that get this far show the
    // loading card.
    if (model.is_embedded() && model.is_journal_mode()) {
        UIKit::clear_content(frame.cards);
        return;
    }
    show_cards_only(frame, SlotGridCards::loading());
}

} // namespace SchedulePanelView
