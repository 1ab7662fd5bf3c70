#pragma once

#include "schedule/panel_rules.h"
#include "schedule/schedule_export.h"
#include "schedule/schedule_panel_view.h"
#include "schedule/slot_actions.h"
#include "schedule/slot_grid.h"
#include "schedule/slot_cache.h"
#include "services/api_outcome.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class ApiClient;
class Clock;
class KitOptionButton;
class PanelDialogs;
class PullToRefresh;
class QAbstractButton;
class ScreenRegistry;
class ToastSink;
class AppServices;
enum class ToastKind;
struct SlotsCall;

// What the schedule panel needs of the app; tests fill it with their own client and cache.
struct SchedulePanelContext {
    Clock &clock;
    ApiClient *api = nullptr;
    // The signed-in user's record and role; empty for nobody.
    std::function<QJsonObject()> user;
    std::function<QString()> role;
    // A handle on the app's one slot cache.
    std::function<SlotCache()> slot_cache;
    ToastSink *toasts = nullptr;
    // Asks the advertising service for a possible interstitial after an event (a reason of
    // AdsRules); empty where no adverts are shown.
    std::function<void(const QString &reason)> interstitial;
};

// The driving schedule of the app: sixty days of slots for a student, a teacher or an
// administrator, shown from the cache at once and then from the server. One panel per host:
// the slots section embeds it, the journal shows its blocks, the content sections lay it over
// themselves.
class SchedulePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString LAYOUT = QStringLiteral("scenes/schedule/schedule_panel");
    static inline const QString NODE_NAME = QStringLiteral("SchedulePanel");

    using ApiHook =
        std::function<QCoro::Task<ApiOutcome>(QString method, QString path, ApiQuery query, QJsonValue body)>;

    explicit SchedulePanel(SchedulePanelContext context, QWidget *parent = nullptr);
    ~SchedulePanel() override;

    static void register_screen(ScreenRegistry &registry);
    // What a panel of the running app works with: the app's services and the window's toasts.
    static SchedulePanelContext app_context(AppServices &services, ToastSink *toasts);
    // A panel of the running app, also able to save the lesson files.
    static SchedulePanel *make_for_app(AppServices &services, ToastSink *toasts, QWidget *parent = nullptr);

    Q_INVOKABLE void open_for_student();
    Q_INVOKABLE void open_for_teacher();
    Q_INVOKABLE void open_for_admin();
    Q_INVOKABLE void open_journal();
    Q_INVOKABLE void close_panel();

    Q_INVOKABLE void set_embedded(bool on);
    Q_INVOKABLE bool is_embedded() const { return embedded_; }
    Q_INVOKABLE void set_journal_mode(bool on);
    Q_INVOKABLE bool is_journal_mode() const { return journal_mode_; }
    Q_INVOKABLE void set_collapsed_mode(bool on);
    Q_INVOKABLE bool is_collapsed_mode() const { return collapsed_mode_; }
    Q_INVOKABLE bool is_day_expanded(const QString &date) const;
    Q_INVOKABLE void toggle_day(const QString &date);
    Q_INVOKABLE void expand_day(const QString &date);
    Q_INVOKABLE void collapse_day(const QString &date);
    Q_INVOKABLE QStringList expanded_days() const;

    Q_INVOKABLE void show_cached_data(const QString &mode);
    Q_INVOKABLE void open_slots_dialog(const QString &date = QString(), const QStringList &times = {});
    Q_INVOKABLE int pending_count() const;
    Q_INVOKABLE int upcoming_lessons_count() const;
    Q_INVOKABLE QVariantMap net_state() const;
    Q_INVOKABLE void sync_now();
    // The same, for a host that waits for it to end (a pull gesture).
    QCoro::Task<> sync_now_awaited() { return _sync_now(); }
    // Saves the lessons it knows as a text file and tells the outcome in a toast
    // (schedule_panel_download.cpp).
    QCoro::Task<ScheduleExport::SaveResult> download_schedule();

    Q_INVOKABLE int days_ahead() const;
    Q_INVOKABLE int day_count() const;
    Q_INVOKABLE int rendered_day_count() const;
    Q_INVOKABLE int rendered_cell_count() const;
    Q_INVOKABLE bool has_slot_grid() const;
    // The titles of the information blocks the last redraw drew, top to bottom.
    Q_INVOKABLE QStringList aux_block_titles() const { return aux_titles_; }
    Q_INVOKABLE QVariantMap modal_state() const;
    // Booking on behalf offers the panel's students, or the cached ones while it has none.
    void show_book_on_behalf_dialog(const QJsonObject &slot);

    void set_api_hook(ApiHook hook) { api_hook_ = std::move(hook); }
    // Where the schedule download writes; without one it reports that it could not save.
    void set_export_target(const ExportTarget &target) { export_target_ = target; }

    // The actions the viewer may take on a slot, in the order the sheet offers them.
    QList<SlotActions::Action> slot_actions(const QJsonObject &slot) const;
    // The sheet of a slot, or of a time without one (a record of its date and time alone).
    Q_INVOKABLE void open_slot_sheet(const QJsonObject &slot);
    // The student selector of the journal's statistics card while it is drawn.
    KitOptionButton *stats_student_option() const;

    // What the user chose on a slot (slot_requests.cpp). Each ends in one toast: online the
    // request and a reload, offline the change laid over the panel's copy and queued. The tasks
    // may be dropped; they check the panel after every wait.
    QCoro::Task<> _book_slot(QJsonObject slot);
    QCoro::Task<> _book_on_behalf(QJsonObject slot, QString student_id, QString student_name);
    QCoro::Task<> _unbook_on_behalf(QJsonObject slot);
    QCoro::Task<> _request_cancel(QJsonObject slot, QString reason);
    QCoro::Task<> _approve_cancel(QJsonObject slot);
    QCoro::Task<> _decline_cancel(QJsonObject slot);
    QCoro::Task<> _close_slot(QJsonObject slot);
    QCoro::Task<> _mark_attendance(QJsonObject slot, bool attended);
    QCoro::Task<> _open_slots(QString date, QStringList times);
    QCoro::Task<> _reopen_slot(QJsonObject slot);
    void _undo_local_close(const QJsonObject &slot);
    // `text` is the note dialog's field as it stood when saved.
    QCoro::Task<> _save_note(QJsonObject slot, QString text);
    void _enqueue_note(const QString &slot_id, const QString &date, const QString &time, const QString &note);
    // False when the rating was not taken (no slot, no stars): the dialog stays open.
    bool _submit_feedback(const QString &slot_id, const QString &comment);
    void set_rating_draft(int stars) { rating_draft_ = qBound(0, stars, 5); }
    int rating_draft() const { return rating_draft_; }
    bool is_action_busy() const { return action_busy_; }

    QString mode() const { return mode_; }
    bool is_read_only() const { return read_only_; }
    bool is_loading() const { return loading_; }
    bool reload_queued() const { return reload_queued_; }
    bool is_offline() const { return offline_; }
    bool is_syncing() const { return syncing_; }
    QJsonArray slots_shown() const { return slots_; }
    QString slots_error() const { return slots_error_; }
    QJsonObject stats() const { return stats_; }
    QString stats_error() const { return stats_error_; }
    QJsonArray students() const { return students_; }
    QString selected_student_id() const { return selected_student_id_; }
    // Loads begun and replays begun over the panel's life.
    int load_count() const { return load_count_; }
    int replay_count() const { return replay_count_; }
    const SchedulePanelView::Frame &frame() const { return frame_; }
    // The pull gesture a host laid over the panel's list; the panel has none of its own (the
    // journal and the overlay are not pulled).
    PullToRefresh *pull_refresh() const;
    SlotGrid *slot_grid() const { return grid_; }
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
    void _open(const QString &mode);
    // The slot sheet and its actions (slot_sheet.cpp).
    SlotActions::Viewer _viewer() const;
    void _show_slot_sheet(const QJsonObject &slot);
    void _on_sheet_action(const QString &action_id, const QJsonObject &slot);
    QCoro::Task<> _download_schedule();
    void _connect_dialogs();
    // The information blocks (panel_blocks.cpp); with no target they go into the cards column.
    PanelRules::PanelView _panel_view() const;
    void _later(std::function<void()> action);
    // A press starts `task` a turn later, as every block button does.
    void _start_on_press(QAbstractButton *button, std::function<QCoro::Task<>()> task);
    void _place_block(QWidget *card, const QString &title, bool animate, QWidget *target);
    void _render_stats_card(QWidget *target = nullptr);
    void _render_student_lessons(QWidget *box);
    void _render_student_rating_hint(QWidget *host);
    void _render_cancel_requests(QWidget *target = nullptr);
    void _render_attendance(QWidget *target = nullptr);
    KitOptionButton *_build_stats_student_option();
    void _on_stats_student_selected(int index, QPointer<KitOptionButton> list);
    void _apply_mode();
    PanelRules::Identity _current_identity() const;
    void _read_identity();
    void _forget_account_data();
    // A reply begun in `started_mode` for `started_self` no longer answers for the panel: the
    // mode changed or another account signed in meanwhile.
    bool _moved_on(const QString &started_mode, const QString &started_self) const;
    void _bind_cache_owner();
    void _refresh_dates();
    void _ensure_cache();
    QCoro::Task<> _open_sequence();
    QCoro::Task<> _load_data();
    QCoro::Task<> _reload_stats();
    QCoro::Task<> _ensure_students_loaded();
    void _ensure_students_from_cache();
    void _fill_student_option();
    void _apply_stats_response(const ApiOutcome &outcome);
    void _apply_cached_snapshot();
    void _finish_offline_load();
    // Offline changes and their replay (slot_replay.cpp).
    QCoro::Task<> _sync_pending();
    // nullopt when nothing can be told now (the panel went away, the slots could not be asked
    // for): the op stays queued and the run stops.
    QCoro::Task<std::optional<ApiOutcome>> _post_op(QJsonObject op);
    // Empty when the server has no such slot; nullopt as for _post_op.
    QCoro::Task<std::optional<QString>> _resolve_slot_id(QJsonObject op);
    QCoro::Task<std::optional<QJsonArray>> _fresh_slots();
    bool _is_offline() const { return !_online(); }
    int _local_find_slot(const QString &id, const QString &date, const QString &time) const;
    // Lays `fields` over the panel's copy of the slot; false when it has none. The caller saves.
    bool _local_apply(const QString &id, const QString &date, const QString &time, const QJsonObject &fields);
    // Lays `fields` over the slot, queues the op of `kind` (with `op_fields`) and says so.
    void _local_finish(const QJsonObject &slot, const QString &kind, QJsonObject fields, const QJsonObject &op_fields,
                       const QString &toast);
    void _after_local_change();
    void _local_book(const QJsonObject &slot);
    void _local_book_on_behalf(const QJsonObject &slot, const QString &student_id, const QString &student_name);
    void _local_unbook_on_behalf(const QJsonObject &slot);
    void _local_cancel_request(const QJsonObject &slot, const QString &reason);
    void _local_close_slot(const QJsonObject &slot);
    void _local_attendance(const QJsonObject &slot, bool attended);
    void _local_cancel_decision(const QJsonObject &slot, bool approve);
    void _local_open_slots(const QString &date, const QStringList &times);
    void _expand_local_day(const QString &date);
    void _save_local_snapshot();
    void _toast(ToastKind kind, const QString &text);
    // Slot requests (slot_requests.cpp).
    QCoro::Task<> _run_call(SlotsCall call, QString success, QString advert_reason = QString());
    QCoro::Task<> _send_feedback(QString slot_id, int rating, QString comment);
    // The panel's own way (its API hook when set) and straight through the API client.
    QCoro::Task<ApiOutcome> _api_send(const SlotsCall &call);
    QCoro::Task<ApiOutcome> _api_direct(const SlotsCall &call);
    using ApiRoute = QCoro::Task<ApiOutcome> (SchedulePanel::*)(const SlotsCall &call);
    // Sends `call` by `route` behind the busy overlay saying `wait_text`; `holds_action` keeps
    // action_busy_ set meanwhile. nullopt when the answer is no longer to be used: the panel went
    // away or out of the window, or another account signed in while it ran.
    QCoro::Task<std::optional<ApiOutcome>> _send_busy(ApiRoute route, SlotsCall call, QString wait_text,
                                                      bool holds_action);
    // The same, with a refusal told in a toast: nullopt unless the server took the call.
    QCoro::Task<std::optional<ApiOutcome>> _send_accepted(ApiRoute route, SlotsCall call, QString wait_text,
                                                          bool holds_action);
    // The signed-in account's id: an answer is used only while it is still the same.
    QString _account_id() const;
    QString _teacher_kind() const;
    QString _student_name_by_id(const QString &student_id) const;
    QCoro::Task<> _sync_now();
    QCoro::Task<> _on_refresh_pressed();
    void _on_student_selected(int index);
    void _on_health_changed();
    QCoro::Task<ApiOutcome> _api_get(const SlotsCall &call);
    void _render();
    void _render_embedded();
    void _render_overlay();
    void _render_loading();
    void _show_cards_only(QWidget *card);
    // The card that stands in the grid's place (the slots error, a student without a teacher)
    // with its title; null when the grid is drawn.
    QWidget *_grid_substitute(QString &title);
    // The note that there are no slots, while there are none.
    void _add_empty_slots_card();
    void _add_card(QWidget *card);
    SlotGrid::Input _grid_input(bool show_pending) const;
    QStringList _grid_dates() const;
    void _refresh_net_ui();
    void _update_status_line();
    void _set_status(const QString &text, bool is_error = false, bool loading = false);
    bool _online() const;
    bool _in_tree() const;
    void _start(QCoro::Task<> task);

    SchedulePanelContext context_;
    SchedulePanelView::Frame frame_;
    QPointer<SlotGrid> grid_;
    QPointer<QWidget> cards_; // above the grid, or in its place
    PanelDialogs *dialogs_ = nullptr;
    ApiHook api_hook_;
    ExportTarget export_target_;
    QStringList aux_titles_;
    QPointer<KitOptionButton> stats_student_option_;
    std::optional<SlotCache> cache_;

    QString mode_;
    bool read_only_ = false;
    bool embedded_ = false;
    bool journal_mode_ = false;
    bool collapsed_mode_ = true;
    QMap<QString, bool> expanded_dates_;
    QJsonArray slots_;
    QString slots_error_;
    QJsonObject stats_;
    QString stats_error_;
    QJsonArray students_;
    bool students_loaded_ = false;
    QString selected_student_id_;
    QString self_id_;
    QString teacher_id_;
    bool loading_ = false;
    bool reload_queued_ = false;
    // Counts the statistics reloads: only the latest one's reply is shown.
    int stats_request_ = 0;
    bool stats_reloading_ = false;
    bool offline_ = false;
    qint64 snapshot_at_ = 0;
    bool syncing_ = false;
    QString today_;
    QString tomorrow_;
    int load_count_ = 0;
    int replay_count_ = 0;
    bool action_busy_ = false;
    int rating_draft_ = 0;
};
