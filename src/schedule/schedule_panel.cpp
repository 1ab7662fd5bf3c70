/*
 * Draws the lesson schedule held by a model and turns presses on it into model operations. Signals
 * of the model lead to drawing calls on frame_, while the grid, the blocks and the dialogs lead
 * back to the model, mostly through tasks that are started and not awaited. A pressed cell opens a
 * sheet whose buttons carry an action id, and _on_sheet_action sends that id on to the model or to
 * a further dialog. Model, frame and dialogs must exist before the wiring, which connects them to
 * each other. The panel is either embedded in a host or an overlay with its own backdrop.
 */
#include "schedule/schedule_panel.h"

#include "ads/ads_service.h"
#include "app/screen_registry.h"
#include "schedule/panel_dialogs.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_grid.h"
#include "schedule/slot_grid_rules.h"
#include "schedule/slot_sheet.h"
#include "services/app_services.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

SchedulePanel::SchedulePanel(SchedulePanelContext context, QWidget *parent) : QWidget(parent)
{
    setObjectName(NODE_NAME);
    UIKit::apply_theme(this);
    // Read before the next line moves the context away.
    toasts_ = context.toasts;
    model_ = new SchedulePanelModel(std::move(context), this);
    // Two separate questions for the model: whether the panel is still in place, and whether it
    // can be seen. A hidden panel with a parent is still in place; a hidden one without a parent
    // is not.
    model_->set_presence([this] { return parentWidget() != nullptr || isVisible(); }, [this] { return isVisible(); });
    frame_ = SchedulePanelView::build(this);
    dialogs_ = new PanelDialogs(this, toasts_);
    _connect_model();
    _connect_dialogs();

    connect(frame_.grid, &SlotGrid::day_toggled, this, &SchedulePanel::toggle_day);
    // A press goes through the panel's own signal and not straight to the sheet, so a host can
    // listen to slot_sheet_requested as well.
    connect(frame_.grid, &SlotGrid::cell_pressed, this, &SchedulePanel::slot_sheet_requested);
    connect(this, &SchedulePanel::slot_sheet_requested, this, &SchedulePanel::_show_slot_sheet);
    connect(frame_.close_button, &QPushButton::clicked, this, &SchedulePanel::close_panel);
    connect(frame_.refresh_button, &QPushButton::clicked, this, [this] { _start(model_->refresh()); });
    connect(frame_.sync_button, &QPushButton::clicked, this, &SchedulePanel::sync_now);
    // A lambda, because clicked carries a bool, and here the dialog is wanted with its default
    // date and times.
    connect(frame_.open_slots_button, &QPushButton::clicked, this, [this] { open_slots_dialog(); });
    // activated comes only from a choice by the user. Filling the list from code does not emit it,
    // so fill_students does not come back as a selection.
    connect(frame_.student_choice, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { model_->select_student(frame_.student_choice->itemData(index).toString()); });

    // Nothing the model signalled while it was being built has reached the panel, so the first
    // drawing is done by hand.
    SchedulePanelView::fill_students(frame_, *model_);
    _render();
    _refresh_net_ui();
}

SchedulePanel::~SchedulePanel() = default;

void SchedulePanel::register_screen(ScreenRegistry &registry)
{
    registry.add(LAYOUT,
                 [](ScreenContext &screen) -> QWidget * { return make_for_app(screen.services, &screen.toasts); });
}

SchedulePanel *SchedulePanel::make_for_app(AppServices &services, ToastSink *toasts, QWidget *parent)
{
    // The parts of an ExportTarget are null by default and ScheduleExport::save refuses an
    // incomplete target, so all three are set here.
    auto *panel = new SchedulePanel(app_context(services, toasts), parent);
    panel->set_export_target(ExportTarget{&services.data(), &services.system(), &services.clock()});
    return panel;
}

SchedulePanelContext SchedulePanel::app_context(AppServices &app, ToastSink *toasts)
{
    // The callbacks ask the session each time they run, so a user or role that changes later is
    // seen. They hold plain pointers, so the services must outlive the panel.
    AppServices *services = &app;
    Session *session = &services->session();
    return SchedulePanelContext{services->clock(),
                                &services->api(),
                                [session] { return session->user(); },
                                [session] { return session->role(); },
                                [services] { return services->slot_cache(); },
                                toasts,
                                [services](const QString &reason) { services->ads().pace(reason); }};
}

// --- wiring ----------------------------------------------------------------------------------

void SchedulePanel::_connect_model()
{
    SchedulePanelModel *model = model_;
    connect(model, &SchedulePanelModel::changed, this, &SchedulePanel::_render);
    connect(model, &SchedulePanelModel::loading_shown, this,
            [this] { SchedulePanelView::render_loading(frame_, *model_); });
    // On a rebuild the open dialog and the grid go before the new layout is applied, as both were
    // made for the old one. Otherwise only the layout and the subtitle are set again.
    connect(model, &SchedulePanelModel::layout_changed, this, [this](bool rebuilt) {
        if (rebuilt) {
            dialogs_->close_modal();
            frame_.grid->reset();
        }
        _apply_mode();
    });
    connect(model, &SchedulePanelModel::days_reset, this, [this] { frame_.grid->reset(); });
    connect(model, &SchedulePanelModel::net_changed, this, &SchedulePanel::_refresh_net_ui);
    connect(model, &SchedulePanelModel::status_changed, this, [this](const QString &text, bool is_error, bool loading) {
        SchedulePanelView::set_status(frame_, text, is_error, loading);
    });
    connect(model, &SchedulePanelModel::refresh_allowed, frame_.refresh_button, &QWidget::setEnabled);
    connect(model, &SchedulePanelModel::busy_changed, this, [this](bool on, const QString &text) {
        if (on)
            UIKit::set_busy(this, true, text);
        else
            UIKit::set_busy(this, false);
    });
    connect(model, &SchedulePanelModel::students_changed, this,
            [this] { SchedulePanelView::fill_students(frame_, *model_); });
    // Dialogs left from the last time are closed first, so the panel comes up without one over it.
    connect(model, &SchedulePanelModel::opened, this, [this] {
        dialogs_->close_modal();
        show();
    });
    connect(model, &SchedulePanelModel::dialog_done, dialogs_, &PanelDialogs::close_modal);
    connect(model, &SchedulePanelModel::rating_sent, dialogs_, &PanelDialogs::forget_rating_draft);
}

// The dialogs only collect input and emit it; the request is made here. Most of them stay open
// until the model reports dialog_done, which closes them.
void SchedulePanel::_connect_dialogs()
{
    connect(dialogs_, &PanelDialogs::cancel_requested, this,
            [this](const QJsonObject &slot, const QString &reason) { _start(model_->request_cancel(slot, reason)); });
    connect(dialogs_, &PanelDialogs::open_slots_requested, this,
            [this](const QString &date, const QStringList &times) { _start(model_->open_slots(date, times)); });
    connect(dialogs_, &PanelDialogs::book_on_behalf_requested, this,
            [this](const QJsonObject &slot, const QString &id, const QString &name) {
                _start(model_->book_on_behalf(slot, id, name));
            });
    connect(dialogs_, &PanelDialogs::unbook_on_behalf_requested, this,
            [this](const QJsonObject &slot) { _start(model_->unbook_on_behalf(slot)); });
    // Unlike the other dialogs, the note dialog closes at once and does not wait for the model.
    connect(dialogs_, &PanelDialogs::note_save_requested, this, [this](const QJsonObject &slot, const QString &note) {
        dialogs_->close_modal();
        _start(model_->save_note(slot, note));
    });
    connect(dialogs_, &PanelDialogs::feedback_requested, this,
            [this](const QString &slot_id, int rating, const QString &comment) {
                // submit_feedback takes no rating, so the rating has to be in the model before the
                // call. When it returns false the dialog stays open with what was typed; the draft
                // itself is forgotten only on rating_sent.
                model_->set_rating_draft(rating);
                if (model_->submit_feedback(slot_id, comment))
                    dialogs_->close_modal();
            });
}

// Built afresh for each drawing. The actions hold this panel and the address of heights_, so they
// must not be used after the panel is gone.
PanelBlocks::Actions SchedulePanel::_block_actions()
{
    PanelBlocks::Actions actions;
    actions.owner = this;
    actions.heights = &heights_;
    actions.retry = [this] { _start(model_->refresh()); };
    actions.approve = [this](const QJsonObject &slot) { _start(model_->approve_cancel(slot)); };
    actions.decline = [this](const QJsonObject &slot) { _start(model_->decline_cancel(slot)); };
    actions.attendance = [this](const QJsonObject &slot, bool attended) {
        _start(model_->mark_attendance(slot, attended));
    };
    actions.rate = [this](const QJsonObject &lesson) { dialogs_->show_rating_dialog(lesson); };
    // The list is a drawn widget that a later drawing may have deleted, hence the guarded pointer.
    // The id is read out before select_student runs, so a redraw caused by the selection cannot
    // take it away.
    actions.stats_student = [this](QPointer<KitOptionButton> list, int index) {
        if (list)
            model_->select_student(list->itemData(index).toString());
    };
    return actions;
}

// The task is already under way on entry, since a QCoro coroutine runs up to its first wait when
// called. Dropping the handle here does not cancel it.
void SchedulePanel::_start(QCoro::Task<> task)
{
    // Started without waiting: the task runs on by itself and checks the model after each wait.
    Q_UNUSED(task);
}

// --- operations the hosts call ---------------------------------------------------------------

void SchedulePanel::close_panel()
{
    // hide sends a hide event only when the panel was visible, so the dialogs are closed here too.
    // The busy overlay is removed so that it is not still there at the next opening, and closed is
    // emitted last, when the panel is already hidden.
    dialogs_->close_modal();
    UIKit::set_busy(this, false);
    hide();
    emit closed();
}

void SchedulePanel::open_slots_dialog(const QString &date, const QStringList &times)
{
    // When the model refuses, no dialog opens.
    if (!model_->prepare_open_slots())
        return;
    // Labels and dates run in parallel: the label at an index belongs to the date at the same
    // index, so both must keep the same order and length.
    QStringList labels;
    const QStringList dates = model_->grid_dates();
    for (const QString &day : dates)
        labels << PanelRules::date_header(day, model_->dates());
    dialogs_->show_open_slots_dialog(dates, labels, date, times);
}

void SchedulePanel::show_book_on_behalf_dialog(const QJsonObject &slot)
{
    dialogs_->show_book_on_behalf_dialog(slot, model_->available_students(), model_->selected_student_id());
}

QVariantMap SchedulePanel::modal_state() const
{
    return dialogs_->modal_state().to_map();
}

int SchedulePanel::rendered_day_count() const
{
    return frame_.grid->rendered_day_count();
}

int SchedulePanel::rendered_cell_count() const
{
    return frame_.grid->rendered_cell_count();
}

bool SchedulePanel::has_slot_grid() const
{
    return frame_.grid->is_built();
}

QVariantMap SchedulePanel::net_state() const
{
    // Read once, so that the "online" and "offline" entries of one map agree. "offline" is the
    // wider one: it is also true when the model reports is_offline while online holds.
    const bool online = model_->online();
    return QVariantMap{
        {QStringLiteral("online"), online},
        {QStringLiteral("checked"), model_->health_checked()},
        {QStringLiteral("pending"), pending_count()},
        {QStringLiteral("offline"), model_->is_offline() || !online},
        {QStringLiteral("snapshot_at"), model_->state().snapshot_at},
        {QStringLiteral("syncing"), model_->is_syncing()},
        {QStringLiteral("loading"), model_->is_loading()},
        {QStringLiteral("days"), SchedulePanelRules::DAY_COUNT},
        {QStringLiteral("embedded"), is_embedded()},
        {QStringLiteral("collapsed"), is_collapsed_mode()},
        {QStringLiteral("journal"), is_journal_mode()},
        {QStringLiteral("aux_blocks"), int(aux_block_titles().size())},
        {QStringLiteral("rendered_days"), rendered_day_count()},
        {QStringLiteral("rendered_cells"), rendered_cell_count()},
    };
}

KitOptionButton *SchedulePanel::stats_student_option() const
{
    // Set by the latest _render, so a caller should ask again after a redraw and not keep the
    // pointer.
    return drawn_.stats_student_option;
}

PullToRefresh *SchedulePanel::pull_refresh() const
{
    return UIKit::pull_refresh_of(frame_.scroll);
}

int SchedulePanel::days_ahead() const
{
    return SchedulePanelRules::DAYS_AHEAD;
}

int SchedulePanel::day_count() const
{
    return SchedulePanelRules::DAY_COUNT;
}

// --- drawing ---------------------------------------------------------------------------------

void SchedulePanel::_apply_mode()
{
    // Mode and role are separate inputs that share the word "teacher": an admin working in teacher
    // mode gives true for the first and false for the second.
    const bool teacher_mode = model_->mode() == PanelRules::MODE_TEACHER;
    const bool teacher_role = model_->role() == PanelRules::MODE_TEACHER;
    SchedulePanelView::apply_layout(frame_, model_->is_embedded(), teacher_mode, teacher_role);
    SchedulePanelView::set_subtitle(frame_, teacher_mode);
    // paintEvent draws the backdrop or not depending on is_embedded, so a changed layout needs a
    // repaint.
    update();
}

void SchedulePanel::_render()
{
    SchedulePanelView::render(frame_, *model_, _block_actions(), drawn_);
}

void SchedulePanel::_refresh_net_ui()
{
    // The panel's own display is brought up to date before hosts hear of the change.
    SchedulePanelView::refresh_net(frame_, *model_);
    emit state_changed();
}

// --- the slot sheet and the dispatch of its actions ------------------------------------------

void SchedulePanel::_show_slot_sheet(const QJsonObject &slot)
{
    const QString state = SlotGridRules::slot_state(slot, model_->mode(), model_->state().self_id);
    QWidget *body = dialogs_->begin_sheet(PanelRules::slot_when(slot), SlotActions::sheet_subtitle(slot, state));
    if (!body)
        return;
    QBoxLayout *column = UIKit::box_layout(body);
    const QList<SlotActions::Action> actions = slot_actions(slot);
    for (const SlotActions::Action &action : actions) {
        KitButton *button = SlotSheet::action_button(action);
        column->addWidget(button);
        // The slot is captured by value, so the button acts on the slot as it was when the sheet
        // opened, even if the grid has been redrawn since.
        connect(button, &QAbstractButton::clicked, this, [this, id = action.id, slot] { _on_sheet_action(id, slot); });
    }
    // The lines follow the buttons, and the last argument tells them that the sheet has no action
    // to offer.
    SlotSheet::add_lines(column, slot, model_->viewer(), state, actions.isEmpty());
    dialogs_->add_button(QStringLiteral("Закрыть"), false, QStringLiteral("ScheduleSheetClose"));
}

void SchedulePanel::_on_sheet_action(const QString &action_id, const QJsonObject &slot)
{
    // Closed before the dispatch, because several branches open another dialog, which a later
    // close_modal would take down again.
    dialogs_->close_modal();
    using namespace SlotActions;
    if (action_id == ACTION_OPEN) {
        model_->open_slot_time(slot);
    } else if (action_id == ACTION_REOPEN) {
        _start(model_->reopen_slot(slot));
    } else if (action_id == ACTION_CLOSE) {
        _start(model_->close_slot(slot));
    } else if (action_id == ACTION_ATTENDED) {
        _start(model_->mark_attendance(slot, true));
    } else if (action_id == ACTION_MISSED) {
        _start(model_->mark_attendance(slot, false));
    } else if (action_id == ACTION_CANCEL_LESSON) {
        // Cancelling a lesson ends in the same close_slot as ACTION_CLOSE; what differs is the
        // question asked first, which names the time and the student.
        const QString message =
            QStringLiteral("%1 · %2. Ученик увидит отмену в своём расписании и получит уведомление.")
                .arg(PanelRules::slot_when(slot), PanelRules::student_name(slot));
        // The callback runs later, when the user confirms, so it holds a guarded pointer to the
        // model and does nothing if the model is gone.
        QPointer<SchedulePanelModel> model(model_);
        dialogs_->show_confirm(QStringLiteral("Отменить занятие?"), message, QStringLiteral("Отменить занятие"),
                               [model, slot] {
                                   if (model) {
                                       QCoro::Task<> closing = model->close_slot(slot);
                                       Q_UNUSED(closing);
                                   }
                               });
    } else if (action_id == ACTION_APPROVE) {
        _start(model_->approve_cancel(slot));
    } else if (action_id == ACTION_DECLINE) {
        _start(model_->decline_cancel(slot));
    } else if (action_id == ACTION_BOOK) {
        _start(model_->book_slot(slot));
    } else if (action_id == ACTION_CANCEL_REQUEST) {
        // Only opens the dialog; the request itself starts when cancel_requested comes back
        // through _connect_dialogs. The note and rating dialogs return in the same way.
        dialogs_->show_cancel_dialog(slot);
    } else if (action_id == ACTION_BOOK_ON_BEHALF) {
        show_book_on_behalf_dialog(slot);
    } else if (action_id == ACTION_UNBOOK_ON_BEHALF) {
        dialogs_->show_unbook_on_behalf_confirm(slot);
    } else if (action_id == ACTION_CALENDAR) {
        // This task yields a SaveResult and so does not fit _start, which takes a task without a
        // result; the handle is dropped here instead.
        QCoro::Task<ScheduleExport::SaveResult> saving = download_schedule();
        Q_UNUSED(saving);
    } else if (action_id == ACTION_NOTE) {
        dialogs_->show_note_dialog(slot);
    } else if (action_id == ACTION_RATE) {
        dialogs_->show_rating_dialog(slot);
    } else {
        // An id that no branch knows gets a message, so that the press does not pass without an
        // answer.
        if (toasts_)
            toasts_->show(ToastKind::Info, QStringLiteral("Действие недоступно"));
    }
}

// --- events ----------------------------------------------------------------------------------

void SchedulePanel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // An embedded panel paints nothing of its own, and the host's background shows through.
    if (is_embedded())
        return;
    QPainter painter(this);
    QColor backdrop = UIKit::BG;
    backdrop.setAlphaF(0.97f);
    painter.fillRect(rect(), backdrop);
}

// The base handler ignores a press, which then travels on to the parent, so an embedded panel
// leaves unused presses to its host.
void SchedulePanel::mousePressEvent(QMouseEvent *event)
{
    // The overlay's backdrop takes every press meant for the screen beneath.
    if (!is_embedded())
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

// Also runs when a parent is hidden, where close_panel is not called.
void SchedulePanel::hideEvent(QHideEvent *event)
{
    // Open dialogs close with the panel, and what was typed into them is dropped.
    dialogs_->close_modal();
    QWidget::hideEvent(event);
}
