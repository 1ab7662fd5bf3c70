#pragma once

#include "schedule/schedule_panel_view.h"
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
class PanelDialogs;
class PullToRefresh;
class ScreenRegistry;
class ToastSink;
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

    Q_INVOKABLE int days_ahead() const;
    Q_INVOKABLE int day_count() const;
    Q_INVOKABLE int rendered_day_count() const;
    Q_INVOKABLE int rendered_cell_count() const;
    Q_INVOKABLE bool has_slot_grid() const;
    // The information blocks come later; until then no block has a title.
    Q_INVOKABLE QStringList aux_block_titles() const { return {}; }
    Q_INVOKABLE QVariantMap modal_state() const;
    // Booking on behalf offers the panel's students, or the cached ones while it has none.
    void show_book_on_behalf_dialog(const QJsonObject &slot);

    void set_api_hook(ApiHook hook) { api_hook_ = std::move(hook); }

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
    void _apply_mode();
    void _read_identity();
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
    QCoro::Task<> _replay();
    QCoro::Task<> _sync_now();
    QCoro::Task<> _on_refresh_pressed();
    void _on_student_selected(int index);
    void _on_health_changed();
    void _on_pull_refresh();
    QCoro::Task<ApiOutcome> _api_get(const SlotsCall &call);
    void _render();
    void _render_embedded();
    void _render_overlay();
    void _render_loading();
    void _show_cards_only(QWidget *card);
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
    QPointer<PullToRefresh> pull_;
    QPointer<SlotGrid> grid_;
    QPointer<QWidget> cards_; // above the grid, or in its place
    PanelDialogs *dialogs_ = nullptr;
    ApiHook api_hook_;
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
    bool offline_ = false;
    qint64 snapshot_at_ = 0;
    bool syncing_ = false;
    QString today_;
    QString tomorrow_;
    int load_count_ = 0;
    int replay_count_ = 0;
};
