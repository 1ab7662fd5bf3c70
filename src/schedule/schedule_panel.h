#pragma once

#include "schedule/panel_blocks.h"
#include "schedule/schedule_export.h"
#include "schedule/schedule_panel_model.h"
#include "schedule/schedule_panel_view.h"
#include "schedule/slot_actions.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class AppServices;
class KitOptionButton;
class PanelDialogs;
class PullToRefresh;
class ScreenRegistry;
class SlotGrid;
class ToastSink;

// The driving schedule of the app: sixty days of slots for a student, a teacher or an
// administrator. One panel per host: the slots section embeds it, the journal shows its blocks,
// the content sections lay it over themselves. The panel is the screen: it wires its model (the
// state, the load, the replay and the requests) to its view and its dialogs.
class SchedulePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString LAYOUT = QStringLiteral("scenes/schedule/schedule_panel");
    static inline const QString NODE_NAME = QStringLiteral("SchedulePanel");

    explicit SchedulePanel(SchedulePanelContext context, QWidget *parent = nullptr);
    ~SchedulePanel() override;

    static void register_screen(ScreenRegistry &registry);
    // What a panel of the running app works with: the app's services and the window's toasts.
    static SchedulePanelContext app_context(AppServices &services, ToastSink *toasts);
    // A panel of the running app, also able to save the lesson files.
    static SchedulePanel *make_for_app(AppServices &services, ToastSink *toasts, QWidget *parent = nullptr);

    SchedulePanelModel *model() const { return model_; }

    Q_INVOKABLE void open_for_student() { model_->open_for_student(); }
    Q_INVOKABLE void open_for_teacher() { model_->open_for_teacher(); }
    Q_INVOKABLE void open_for_admin() { model_->open_for_admin(); }
    Q_INVOKABLE void open_journal() { model_->open_journal(); }
    Q_INVOKABLE void close_panel();

    Q_INVOKABLE void set_embedded(bool on) { model_->set_embedded(on); }
    Q_INVOKABLE bool is_embedded() const { return model_->is_embedded(); }
    Q_INVOKABLE void set_journal_mode(bool on) { model_->set_journal_mode(on); }
    Q_INVOKABLE bool is_journal_mode() const { return model_->is_journal_mode(); }
    Q_INVOKABLE void set_collapsed_mode(bool on) { model_->set_collapsed_mode(on); }
    Q_INVOKABLE bool is_collapsed_mode() const { return model_->is_collapsed_mode(); }
    Q_INVOKABLE bool is_day_expanded(const QString &date) const { return model_->is_day_expanded(date); }
    Q_INVOKABLE void toggle_day(const QString &date) { model_->toggle_day(date); }
    Q_INVOKABLE void expand_day(const QString &date) { model_->expand_day(date); }
    Q_INVOKABLE void collapse_day(const QString &date) { model_->collapse_day(date); }
    Q_INVOKABLE QStringList expanded_days() const { return model_->expanded_days(); }

    Q_INVOKABLE void show_cached_data(const QString &mode) { model_->show_cached_data(mode); }
    Q_INVOKABLE void open_slots_dialog(const QString &date = QString(), const QStringList &times = {});
    Q_INVOKABLE int pending_count() const { return model_->pending_count(); }
    Q_INVOKABLE int upcoming_lessons_count() const { return model_->upcoming_lessons_count(); }
    Q_INVOKABLE QVariantMap net_state() const;
    Q_INVOKABLE void sync_now() { _start(model_->sync_now()); }
    // The same, for a host that waits for it to end (a pull gesture).
    QCoro::Task<> sync_now_awaited() { return model_->sync_now(); }
    // Saves the lessons it knows as a text file and tells the outcome in a toast.
    QCoro::Task<ScheduleExport::SaveResult> download_schedule() { return model_->download_schedule(); }

    Q_INVOKABLE int days_ahead() const;
    Q_INVOKABLE int day_count() const;
    Q_INVOKABLE int rendered_day_count() const;
    Q_INVOKABLE int rendered_cell_count() const;
    Q_INVOKABLE bool has_slot_grid() const;
    // The titles of the information blocks the last redraw drew, top to bottom.
    Q_INVOKABLE QStringList aux_block_titles() const { return drawn_.titles; }
    Q_INVOKABLE QVariantMap modal_state() const;
    // Booking on behalf offers the panel's students, or the cached ones while it has none.
    void show_book_on_behalf_dialog(const QJsonObject &slot);

    void set_api_hook(ApiHook hook) { model_->set_api_hook(std::move(hook)); }
    // Where the schedule download writes; without one it reports that it could not save.
    void set_export_target(const ExportTarget &target) { model_->set_export_target(target); }

    // The actions the viewer may take on a slot, in the order the sheet offers them.
    QList<SlotActions::Action> slot_actions(const QJsonObject &slot) const { return model_->slot_actions(slot); }
    // The sheet of a slot, or of a time without one (a record of its date and time alone).
    Q_INVOKABLE void open_slot_sheet(const QJsonObject &slot) { _show_slot_sheet(slot); }
    // The student selector of the journal's statistics card while it is drawn.
    KitOptionButton *stats_student_option() const;

    QString mode() const { return model_->mode(); }
    bool is_read_only() const { return model_->is_read_only(); }
    bool is_loading() const { return model_->is_loading(); }
    const SchedulePanelView::Frame &frame() const { return frame_; }
    // The pull gesture a host laid over the panel's list; the panel has none of its own (the
    // journal and the overlay are not pulled).
    PullToRefresh *pull_refresh() const;
    SlotGrid *slot_grid() const { return frame_.grid; }
    // The slot requests connect to the dialogs' signals.
    PanelDialogs *dialogs() const { return dialogs_; }

signals:
    void closed();
    void state_changed();
    // A press on a time cell: the slot there, or a record of the date and time alone. The slot
    // sheet opens from here.
    void slot_sheet_requested(const QJsonObject &slot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _connect_model();
    void _connect_dialogs();
    PanelBlocks::Actions _block_actions();
    void _apply_mode();
    void _render();
    void _refresh_net_ui();
    void _show_slot_sheet(const QJsonObject &slot);
    void _on_sheet_action(const QString &action_id, const QJsonObject &slot);
    void _start(QCoro::Task<> task);

    SchedulePanelModel *model_ = nullptr;
    SchedulePanelView::Frame frame_;
    PanelBlocks::Drawn drawn_;
    PanelBlocks::Heights heights_;
    PanelDialogs *dialogs_ = nullptr;
    ToastSink *toasts_ = nullptr;
};
