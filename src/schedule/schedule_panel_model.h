#pragma once

#include "schedule/panel_rules.h"
#include "schedule/schedule_export.h"
#include "schedule/slot_actions.h"
#include "schedule/slot_cache.h"
#include "schedule/slot_local_changes.h"
#include "schedule/slot_replay.h"
#include "schedule/slot_requests.h"
#include "services/api_call.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class ApiClient;
class Clock;
class ToastSink;
enum class ToastKind;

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

// The state table of one schedule panel.
struct SchedulePanelState {
    QString mode = PanelRules::MODE_STUDENT;
    bool read_only = false;
    bool embedded = false;
    bool journal_mode = false;
    bool collapsed_mode = true;
    QMap<QString, bool> expanded_dates;
    QJsonArray slot_list;
    QString slots_error;
    QJsonObject stats;
    QString stats_error;
    QJsonArray students;
    bool students_loaded = false;
    QString selected_student_id;
    QString self_id;
    QString teacher_id;
    bool loading = false;
    bool reload_queued = false;
    // Counts the slot lists taken from the server: the file's, parsed later, does not replace one.
    int lists_taken = 0;
    // Counts the statistics reloads: only the latest one's reply is shown.
    int stats_request = 0;
    bool stats_reloading = false;
    bool offline = false;
    qint64 snapshot_at = 0;
    bool syncing = false;
    QString today;
    QString tomorrow;
    // Loads begun and replays begun over the panel's life.
    int load_count = 0;
    int replay_count = 0;
    bool action_busy = false;
    int rating_draft = 0;
};

// The schedule panel without its widgets: the state table, the load (the cache first, then the
// server), the changes made without connection, their replay and every slot request. It tells
// its screen what to redraw through signals; busy and toasts are its signals and its ToastSink.
class SchedulePanelModel : public QObject {
    Q_OBJECT
public:
    explicit SchedulePanelModel(SchedulePanelContext context, QObject *parent = nullptr);
    ~SchedulePanelModel() override;

    // Where the panel stands on screen: `present` while it is in the screen tree, `shown`
    // while it is visible. Without them the model counts itself present and shown.
    void set_presence(std::function<bool()> present, std::function<bool()> shown);
    void set_api_hook(ApiHook hook) { route_.set_hook(std::move(hook)); }
    // Where the schedule download writes; without one it reports that it could not save.
    void set_export_target(const ExportTarget &target) { export_target_ = target; }

    // --- modes and days ---
    void open_for_student() { _open(PanelRules::MODE_STUDENT); }
    void open_for_teacher() { _open(PanelRules::MODE_TEACHER); }
    void open_for_admin() { _open(PanelRules::MODE_ADMIN); }
    void open_journal();
    void set_embedded(bool on);
    void set_journal_mode(bool on);
    void set_collapsed_mode(bool on);
    bool is_day_expanded(const QString &date) const;
    void toggle_day(const QString &date);
    void expand_day(const QString &date);
    void collapse_day(const QString &date);
    QStringList expanded_days() const;
    void show_cached_data(const QString &mode);
    // Reads the identity and dates for the open-slots dialog; false for a signed-in student,
    // who opens no slots.
    bool prepare_open_slots();

    // --- loading ---
    QCoro::Task<> load();
    QCoro::Task<> sync_now();
    QCoro::Task<> refresh();
    // A student chosen in either drop-down: the statistics follow.
    void select_student(const QString &student_id);
    void on_health_changed();
    // Saves the lessons it knows as a text file and tells the outcome in a toast.
    QCoro::Task<ScheduleExport::SaveResult> download_schedule();

    // --- what the user chose on a slot ---
    // Each ends in one toast: online the request and a reload, offline the change laid over
    // the panel's copy and queued. The tasks may be dropped; they check the model after every
    // wait.
    QCoro::Task<> book_slot(QJsonObject slot) { return requests_.book_slot(std::move(slot)); }
    QCoro::Task<> book_on_behalf(QJsonObject slot, QString student_id, QString student_name)
    {
        return requests_.book_on_behalf(std::move(slot), std::move(student_id), std::move(student_name));
    }
    QCoro::Task<> unbook_on_behalf(QJsonObject slot) { return requests_.unbook_on_behalf(std::move(slot)); }
    QCoro::Task<> request_cancel(QJsonObject slot, QString reason)
    {
        return requests_.request_cancel(std::move(slot), std::move(reason));
    }
    QCoro::Task<> approve_cancel(QJsonObject slot) { return requests_.approve_cancel(std::move(slot)); }
    QCoro::Task<> decline_cancel(QJsonObject slot) { return requests_.decline_cancel(std::move(slot)); }
    QCoro::Task<> close_slot(QJsonObject slot) { return requests_.close_slot(std::move(slot)); }
    QCoro::Task<> mark_attendance(QJsonObject slot, bool attended)
    {
        return requests_.mark_attendance(std::move(slot), attended);
    }
    QCoro::Task<> open_slots(QString date, QStringList times)
    {
        return requests_.open_slots(std::move(date), std::move(times));
    }
    // An opening of one time from the sheet; a slot without a day and time is refused.
    void open_slot_time(const QJsonObject &slot);
    QCoro::Task<> reopen_slot(QJsonObject slot) { return requests_.reopen_slot(std::move(slot)); }
    // `text` is the note dialog's field as it stood when saved.
    QCoro::Task<> save_note(QJsonObject slot, QString text)
    {
        return requests_.save_note(std::move(slot), std::move(text));
    }
    // False when the rating was not taken (no slot, no stars): the dialog stays open.
    bool submit_feedback(const QString &slot_id, const QString &comment)
    {
        return requests_.submit_feedback(slot_id, comment);
    }
    void set_rating_draft(int stars) { state_.rating_draft = qBound(0, stars, 5); }
    int rating_draft() const { return state_.rating_draft; }

    // --- what the screen and the hosts read ---
    const SchedulePanelState &state() const { return state_; }
    QString mode() const { return state_.mode; }
    bool is_read_only() const { return state_.read_only; }
    bool is_embedded() const { return state_.embedded; }
    bool is_journal_mode() const { return state_.journal_mode; }
    bool is_collapsed_mode() const { return state_.collapsed_mode; }
    bool is_loading() const { return state_.loading; }
    bool reload_queued() const { return state_.reload_queued; }
    bool is_offline() const { return state_.offline; }
    bool is_syncing() const { return state_.syncing; }
    bool is_action_busy() const { return state_.action_busy; }
    QJsonArray slots_shown() const { return state_.slot_list; }
    QString slots_error() const { return state_.slots_error; }
    QJsonObject stats() const { return state_.stats; }
    QString stats_error() const { return state_.stats_error; }
    QJsonArray students() const { return state_.students; }
    QString selected_student_id() const { return state_.selected_student_id; }
    int load_count() const { return state_.load_count; }
    int replay_count() const { return state_.replay_count; }
    int pending_count() const;
    int upcoming_lessons_count() const;
    bool online() const;
    bool health_checked() const;
    const Clock &clock() const { return context_.clock; }
    QString role() const;
    // The rules' view of the panel, for the blocks and the statistics.
    PanelRules::PanelView panel_view() const;
    SlotActions::Viewer viewer() const;
    // The actions the viewer may take on a slot, in the order the sheet offers them.
    QList<SlotActions::Action> slot_actions(const QJsonObject &slot) const;
    // The sixty days the grid shows, today first.
    QStringList grid_dates() const;
    PanelRules::Dates dates() const { return {state_.today, state_.tomorrow}; }
    // The panel's students, or the cached ones while it has none.
    QJsonArray available_students() const;

signals:
    // The state drawn has changed: the screen draws again.
    void changed();
    // A load begins with nothing to keep on screen: the loading placeholder.
    void loading_shown();
    // The mode or the layout changed; `rebuilt`: the content goes and an open dialog closes.
    void layout_changed(bool rebuilt);
    // The days go and are built again (collapsed mode switched in the embedded layout).
    void days_reset();
    // The connection, the queue or the replay changed: the connection row follows.
    void net_changed();
    void status_changed(const QString &text, bool is_error, bool loading);
    void refresh_allowed(bool allowed);
    void busy_changed(bool on, const QString &text);
    void students_changed();
    // An open operation made the panel visible.
    void opened();
    // The open dialog has done its part (sent, queued or taken back) and closes.
    void dialog_done();
    void rating_sent();

private:
    friend class SlotLocalChanges;
    friend class SlotReplay;
    friend class SlotRequests;

    // What a reply was asked for. It answers for the model only while the model exists and
    // still shows that mode to that account.
    struct Asked {
        QPointer<const SchedulePanelModel> model;
        QString mode;
        QString account;
        bool gone() const { return !model; }
        // Gone, or the mode changed, or another account signed in meanwhile.
        bool moved_on() const;
        bool other_account() const;
    };
    Asked asked() const;

    void _open(const QString &mode);
    PanelRules::Identity _current_identity() const;
    void _read_identity();
    void _forget_account_data();
    void _bind_cache_owner();
    void _refresh_dates();
    void _ensure_cache();
    // Whether the slot file has been read into the store; before that, reading the cache would
    // wait for the worker that parses it.
    bool _cache_read() const;
    QCoro::Task<> _wait_for_cache_read();
    // Shows the file's slots once they are parsed, unless the server's came first.
    QCoro::Task<> _show_cache_when_read();
    bool _present() const { return !present_ || present_(); }
    bool _shown() const { return !shown_ || shown_(); }
    QCoro::Task<> _open_sequence();
    QCoro::Task<> _reload_stats();
    QCoro::Task<> _ensure_students_loaded();
    void _ensure_students_from_cache();
    // Keeps the chosen student one of the list (the first when none is), or none without one.
    void _settle_students();
    void _apply_stats_response(const ApiOutcome &outcome);
    void _apply_cached_snapshot();
    void _finish_offline_load();
    void _after_load();
    void _update_status_line();
    void _set_status(const QString &text, bool is_error = false, bool loading = false);
    void _toast(ToastKind kind, const QString &text);
    QString _account_id() const;
    QString _teacher_kind() const;
    QString _user_name() const;
    QString _student_name_by_id(const QString &student_id) const;
    ApiCall _slots_call() const;
    void _start(QCoro::Task<> task);

    SchedulePanelContext context_;
    ApiRoute route_;
    std::function<bool()> present_;
    std::function<bool()> shown_;
    ExportTarget export_target_;
    std::optional<SlotCache> cache_;
    SchedulePanelState state_;
    SlotLocalChanges local_{*this};
    SlotRequests requests_{*this};
    SlotReplay replay_{*this};
};
