#include "schedule/schedule_panel.h"

#include "app/screen_registry.h"
#include "platform/clock.h"
#include "schedule/panel_dialogs.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_records.h"
#include "schedule/slots_api.h"
#include "ads/ads_service.h"
#include "services/api_client.h"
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
#include <QScrollArea>

namespace {

const QString kNoStudents = QStringLiteral("Нет учеников");
const QString kStudentsLoading = QStringLiteral("Загрузка…");

// Takes copies of what it needs, so that a panel freed while the request runs is not touched.
QCoro::Task<ApiOutcome> send_get(SchedulePanel::ApiHook hook, QPointer<ApiClient> api, SlotsCall call)
{
    if (!call.sendable)
        co_return ApiOutcome::failure(0, QStringLiteral("NOT_FOUND"), ApiErrors::for_status(404).message);
    if (hook)
        co_return co_await hook(call.method, call.path, call.query, call.body);
    if (!api)
        co_return ApiOutcome::failure(0, QStringLiteral("NETWORK_ERROR"), QStringLiteral("Сеть недоступна"));
    co_return co_await api->get_json(call.path, call.query);
}

} // namespace

SchedulePanel::SchedulePanel(SchedulePanelContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context)), mode_(PanelRules::MODE_STUDENT)
{
    setObjectName(NODE_NAME);
    UIKit::apply_theme(this);
    _ensure_cache();
    frame_ = SchedulePanelView::build(this);
    // The content: the cards, then the grid, above the view's closing stretch.
    cards_ = UIKit::vbox(8);
    cards_->setObjectName(QStringLiteral("SchedulePanelCards"));
    grid_ = new SlotGrid;
    UIKit::box_layout(frame_.content)->insertWidget(1, cards_);
    UIKit::box_layout(frame_.content)->insertWidget(2, grid_);
    frame_.summary->hide();
    dialogs_ = new PanelDialogs(this, context_.toasts);
    connect(grid_, &SlotGrid::day_toggled, this, &SchedulePanel::toggle_day);
    connect(grid_, &SlotGrid::cell_pressed, this, &SchedulePanel::slot_sheet_requested);
    connect(this, &SchedulePanel::slot_sheet_requested, this, &SchedulePanel::_show_slot_sheet);
    _connect_dialogs();
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();

    connect(frame_.close_button, &QPushButton::clicked, this, &SchedulePanel::close_panel);
    connect(frame_.refresh_button, &QPushButton::clicked, this, [this] { _start(_on_refresh_pressed()); });
    connect(frame_.sync_button, &QPushButton::clicked, this, &SchedulePanel::sync_now);
    connect(frame_.open_slots_button, &QPushButton::clicked, this, [this] { open_slots_dialog(); });
    connect(frame_.student_choice, qOverload<int>(&QComboBox::activated), this, &SchedulePanel::_on_student_selected);
    if (context_.api)
        connect(context_.api, &ApiClient::health_changed, this, &SchedulePanel::_on_health_changed);

    _fill_student_option();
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
    auto *panel = new SchedulePanel(app_context(services, toasts), parent);
    panel->set_export_target(ExportTarget{&services.data(), &services.system(), &services.clock()});
    return panel;
}

SchedulePanelContext SchedulePanel::app_context(AppServices &app, ToastSink *toasts)
{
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

// --- operations the hosts call --------------------------------------------------------------

void SchedulePanel::open_for_student()
{
    _open(PanelRules::MODE_STUDENT);
}

void SchedulePanel::open_for_teacher()
{
    _open(PanelRules::MODE_TEACHER);
}

void SchedulePanel::open_for_admin()
{
    _open(PanelRules::MODE_ADMIN);
}

void SchedulePanel::open_journal()
{
    set_journal_mode(true);
    open_for_teacher();
}

void SchedulePanel::_open(const QString &mode)
{
    dialogs_->close_modal();
    mode_ = mode;
    read_only_ = mode == PanelRules::MODE_ADMIN;
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();
    _apply_mode();
    show();
    _start(_open_sequence());
}

void SchedulePanel::close_panel()
{
    dialogs_->close_modal();
    UIKit::set_busy(this, false);
    hide();
    emit closed();
}

void SchedulePanel::set_embedded(bool on)
{
    if (on)
        collapsed_mode_ = false;
    if (embedded_ == on)
        return;
    embedded_ = on;
    dialogs_->close_modal();
    grid_->reset();
    _apply_mode();
    _render();
}

void SchedulePanel::set_journal_mode(bool on)
{
    if (on) {
        embedded_ = true;
        collapsed_mode_ = false;
        mode_ = PanelRules::MODE_TEACHER;
        read_only_ = false;
    }
    if (journal_mode_ == on) {
        _apply_mode();
        return;
    }
    journal_mode_ = on;
    dialogs_->close_modal();
    grid_->reset();
    _apply_mode();
    _render();
}

void SchedulePanel::set_collapsed_mode(bool on)
{
    if (!on)
        expanded_dates_.clear();
    if (collapsed_mode_ == on)
        return;
    collapsed_mode_ = on;
    if (embedded_)
        grid_->reset();
    _render();
}

bool SchedulePanel::is_day_expanded(const QString &date) const
{
    const auto found = expanded_dates_.constFind(date);
    if (found != expanded_dates_.constEnd())
        return found.value();
    return !collapsed_mode_;
}

void SchedulePanel::toggle_day(const QString &date)
{
    if (date.trimmed().isEmpty())
        return;
    expanded_dates_.insert(date, !is_day_expanded(date));
    _render();
}

void SchedulePanel::expand_day(const QString &date)
{
    if (date.trimmed().isEmpty() || (expanded_dates_.contains(date) && expanded_dates_.value(date)))
        return;
    expanded_dates_.insert(date, true);
    _render();
}

void SchedulePanel::collapse_day(const QString &date)
{
    if (date.trimmed().isEmpty() || (expanded_dates_.contains(date) && !expanded_dates_.value(date)))
        return;
    expanded_dates_.insert(date, false);
    _render();
}

QStringList SchedulePanel::expanded_days() const
{
    QStringList days;
    for (auto it = expanded_dates_.constBegin(); it != expanded_dates_.constEnd(); ++it) {
        if (it.value())
            days << it.key();
    }
    return days; // QMap keeps its keys sorted
}

void SchedulePanel::show_cached_data(const QString &mode)
{
    if (mode == PanelRules::MODE_STUDENT || mode == PanelRules::MODE_TEACHER) {
        mode_ = mode;
        read_only_ = false;
    }
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();
    _apply_mode();
    _apply_cached_snapshot();
    _render();
    _refresh_net_ui();
    _update_status_line();
}

void SchedulePanel::open_slots_dialog(const QString &date, const QStringList &times)
{
    if (context_.role && context_.role() == PanelRules::MODE_STUDENT)
        return;
    _read_identity();
    _refresh_dates();
    QStringList labels;
    const QStringList dates = _grid_dates();
    for (const QString &day : dates)
        labels << PanelRules::date_header(day, {today_, tomorrow_});
    dialogs_->show_open_slots_dialog(dates, labels, date, times);
}

void SchedulePanel::show_book_on_behalf_dialog(const QJsonObject &slot)
{
    const QJsonArray cached = cache_ ? cache_->load_students() : QJsonArray();
    dialogs_->show_book_on_behalf_dialog(slot, PanelRules::available_students(students_, cached), selected_student_id_);
}

QVariantMap SchedulePanel::modal_state() const
{
    return dialogs_->modal_state().to_map();
}

int SchedulePanel::rendered_day_count() const
{
    return grid_ ? grid_->rendered_day_count() : 0;
}

int SchedulePanel::rendered_cell_count() const
{
    return grid_ ? grid_->rendered_cell_count() : 0;
}

bool SchedulePanel::has_slot_grid() const
{
    return grid_ && grid_->is_built();
}

int SchedulePanel::pending_count() const
{
    return cache_ ? cache_->pending_count() : 0;
}

int SchedulePanel::upcoming_lessons_count() const
{
    return SchedulePanelRules::upcoming_lessons_count(slots_, mode_, self_id_, context_.clock.local_now());
}

QVariantMap SchedulePanel::net_state() const
{
    const bool online = _online();
    return QVariantMap{
        {QStringLiteral("online"), online},
        {QStringLiteral("checked"), context_.api && context_.api->health_checked()},
        {QStringLiteral("pending"), pending_count()},
        {QStringLiteral("offline"), offline_ || !online},
        {QStringLiteral("snapshot_at"), snapshot_at_},
        {QStringLiteral("syncing"), syncing_},
        {QStringLiteral("loading"), loading_},
        {QStringLiteral("days"), SchedulePanelRules::DAY_COUNT},
        {QStringLiteral("embedded"), embedded_},
        {QStringLiteral("collapsed"), collapsed_mode_},
        {QStringLiteral("journal"), journal_mode_},
        {QStringLiteral("aux_blocks"), int(aux_block_titles().size())},
        {QStringLiteral("rendered_days"), rendered_day_count()},
        {QStringLiteral("rendered_cells"), rendered_cell_count()},
    };
}

void SchedulePanel::sync_now()
{
    _start(_sync_now());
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

// --- state -----------------------------------------------------------------------------------

void SchedulePanel::_apply_mode()
{
    const bool teacher_mode = mode_ == PanelRules::MODE_TEACHER;
    const bool teacher_role = context_.role && context_.role() == PanelRules::MODE_TEACHER;
    SchedulePanelView::apply_layout(frame_, embedded_, teacher_mode, teacher_role);
    SchedulePanelView::set_subtitle(frame_, teacher_mode);
    update();
}

PanelRules::Identity SchedulePanel::_current_identity() const
{
    const QJsonObject user = context_.user ? context_.user() : QJsonObject();
    const QString role = context_.role ? context_.role() : QString();
    return PanelRules::resolve_identity(user, role);
}

void SchedulePanel::_read_identity()
{
    const PanelRules::Identity identity = _current_identity();
    const bool another_account = !self_id_.isEmpty() && identity.self_id != self_id_;
    self_id_ = identity.self_id;
    teacher_id_ = identity.teacher_id;
    if (another_account)
        _forget_account_data();
}

void SchedulePanel::_forget_account_data()
{
    // What the panel holds of the account before is not the new one's to see, book on behalf
    // of or download: the lists come again from the server or the new owner's cache.
    slots_ = QJsonArray();
    slots_error_.clear();
    stats_ = QJsonObject();
    stats_error_.clear();
    ++stats_request_;
    students_ = QJsonArray();
    students_loaded_ = false;
    selected_student_id_.clear();
    snapshot_at_ = 0;
    _fill_student_option();
}

bool SchedulePanel::_moved_on(const QString &started_mode, const QString &started_self) const
{
    return mode_ != started_mode || _current_identity().self_id != started_self;
}

void SchedulePanel::_bind_cache_owner()
{
    if (cache_ && !self_id_.isEmpty())
        cache_->bind_owner(self_id_);
}

void SchedulePanel::_refresh_dates()
{
    const PanelRules::Dates dates = PanelRules::refresh_dates(context_.clock);
    today_ = dates.today;
    tomorrow_ = dates.tomorrow;
}

void SchedulePanel::_ensure_cache()
{
    if (!cache_ && context_.slot_cache)
        cache_ = context_.slot_cache();
}

bool SchedulePanel::_online() const
{
    return context_.api && context_.api->health_online();
}

bool SchedulePanel::_in_tree() const
{
    return parentWidget() != nullptr || isVisible();
}

void SchedulePanel::_start(QCoro::Task<> task)
{
    // Started without waiting: the task runs on by itself and checks the panel after each wait.
    Q_UNUSED(task);
}

QCoro::Task<ApiOutcome> SchedulePanel::_api_get(const SlotsCall &call)
{
    return send_get(api_hook_, context_.api, call);
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> SchedulePanel::_open_sequence()
{
    QPointer<SchedulePanel> self(this);
    co_await _load_data();
    if (!self || !_in_tree())
        co_return;
    if (_online() && pending_count() > 0)
        co_await _sync_pending();
}

QCoro::Task<> SchedulePanel::_load_data()
{
    if (loading_) {
        reload_queued_ = true;
        co_return;
    }
    QPointer<SchedulePanel> self(this);
    loading_ = true;
    reload_queued_ = false;
    // The full load asks for the statistics itself; a statistics reload still waiting is stale.
    stats_reloading_ = false;
    ++stats_request_;
    ++load_count_;
    _ensure_cache();
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();
    // A reply is used only while it still answers for this account and this mode: a sign-in of
    // another user or a switch of mode meanwhile starts the load again instead.
    const QString started_mode = mode_;
    const QString started_self = self_id_;
    const auto restart = [this] {
        loading_ = false;
        frame_.refresh_button->setEnabled(true);
        _start(_load_data());
    };

    if (!(embedded_ && !slots_.isEmpty()))
        _render_loading();
    _set_status(SchedulePanelRules::LOADING_TEXT, false, true);
    frame_.refresh_button->setEnabled(false);

    _apply_cached_snapshot();
    _ensure_students_from_cache();
    if (!slots_.isEmpty())
        _render();
    _refresh_net_ui();

    if (context_.api && !context_.api->health_checked()) {
        co_await context_.api->check_health();
        if (!self)
            co_return;
        if (_moved_on(started_mode, started_self)) {
            restart();
            co_return;
        }
    }
    if (!_online()) {
        _finish_offline_load();
        co_return;
    }

    if (mode_ == PanelRules::MODE_TEACHER && !students_loaded_) {
        co_await _ensure_students_loaded();
        if (!self)
            co_return;
        if (_moved_on(started_mode, started_self)) {
            restart();
            co_return;
        }
    }

    stats_ = QJsonObject();
    stats_error_.clear();
    const PanelRules::PanelView view = _panel_view();
    const QString target = PanelRules::stats_target_id(view);
    if (!target.isEmpty()) {
        const ApiOutcome stats = co_await _api_get(SlotsApi::stats_call(target));
        if (!self)
            co_return;
        if (_moved_on(started_mode, started_self)) {
            restart();
            co_return;
        }
        _apply_stats_response(stats);
    }

    const QJsonArray kept = cache_ ? cache_->load_snapshot() : QJsonArray();
    slots_error_.clear();
    std::optional<ApiOutcome> reply;
    if (PanelRules::can_load_slots(view)) {
        const SlotsCall call = SchedulePanelRules::slots_call(context_.clock, mode_, view.role, self_id_, teacher_id_);
        reply = co_await _api_get(call);
        if (!self)
            co_return;
        if (_moved_on(started_mode, started_self)) {
            restart();
            co_return;
        }
    }

    loading_ = false;
    frame_.refresh_button->setEnabled(true);

    if (reply) {
        const QJsonArray list = PanelRules::extract_slots(reply->data);
        const bool took = reply->ok && !SchedulePanelRules::empty_reply_keeps_cache(list, kept, pending_count());
        if (took && cache_) {
            cache_->save_snapshot(list, self_id_);
            snapshot_at_ = cache_->save_snapshot_at();
            slots_ = cache_->merge_local(list);
            offline_ = false;
            slots_error_.clear();
        } else if (took) {
            slots_ = list;
            offline_ = false;
        } else {
            if (!reply->ok)
                slots_error_ = PanelRules::error_text(*reply);
            offline_ = true;
            if (slots_.isEmpty())
                _apply_cached_snapshot();
        }
    } else {
        offline_ = false;
    }

    _render();
    _refresh_net_ui();
    _update_status_line();

    if (reload_queued_) {
        reload_queued_ = false;
        _start(_load_data());
    }
}

void SchedulePanel::_finish_offline_load()
{
    loading_ = false;
    reload_queued_ = false;
    frame_.refresh_button->setEnabled(true);
    stats_ = QJsonObject();
    stats_error_.clear();
    offline_ = true;
    if (slots_.isEmpty())
        _apply_cached_snapshot();
    if (slots_.isEmpty())
        slots_error_.clear();
    _render();
    _refresh_net_ui();
    _update_status_line();
}

void SchedulePanel::_apply_cached_snapshot()
{
    if (!cache_)
        return;
    snapshot_at_ = cache_->save_snapshot_at();
    const QJsonArray snapshot = cache_->load_snapshot();
    if (snapshot.isEmpty())
        return;
    slots_ = cache_->merge_local(snapshot);
    offline_ = true;
}

QCoro::Task<> SchedulePanel::_ensure_students_loaded()
{
    if (students_loaded_)
        co_return;
    students_loaded_ = true;
    QPointer<SchedulePanel> self(this);
    const QString account = _account_id();
    const ApiOutcome outcome = co_await _api_get(SlotsApi::students_call());
    if (!self)
        co_return;
    // The list belongs to the account that asked: another one signed in meanwhile asks again.
    if (_account_id() != account) {
        students_loaded_ = false;
        co_return;
    }
    const QJsonValue list = outcome.data.toObject().value(QStringLiteral("students"));
    if (outcome.ok && list.isArray()) {
        students_ = list.toArray();
        if (cache_)
            cache_->save_students(students_);
    } else {
        students_ = QJsonArray();
    }
    _fill_student_option();
}

void SchedulePanel::_ensure_students_from_cache()
{
    if (!students_.isEmpty() || !cache_ || !cache_->has_students())
        return;
    students_ = cache_->load_students();
    _fill_student_option();
}

void SchedulePanel::_fill_student_option()
{
    KitOptionButton *choice = frame_.student_choice;
    const QSignalBlocker quiet(choice);
    choice->clear();
    auto add_disabled = [choice](const QString &text) {
        choice->addItem(text);
        choice->setItemData(0, 0, Qt::UserRole - 1); // an entry that cannot be chosen
    };
    if (!students_loaded_ && students_.isEmpty()) {
        add_disabled(kStudentsLoading);
        return;
    }
    int chosen = -1;
    for (const QJsonValue &value : std::as_const(students_)) {
        const QJsonObject student = value.toObject();
        const QString id = SlotRecords::trimmed_field(student, QStringLiteral("id"));
        if (id.isEmpty())
            continue;
        const QString name = SlotRecords::trimmed_field(student, QStringLiteral("fullName"));
        choice->addItem(name.isEmpty() ? QStringLiteral("Ученик") : name, id);
        if (id == selected_student_id_)
            chosen = choice->count() - 1;
    }
    if (choice->count() == 0) {
        selected_student_id_.clear();
        add_disabled(kNoStudents);
        return;
    }
    if (chosen < 0) {
        chosen = 0;
        selected_student_id_ = choice->itemData(0).toString();
    }
    choice->setCurrentIndex(chosen);
}

void SchedulePanel::_apply_stats_response(const ApiOutcome &outcome)
{
    if (!outcome.ok) {
        stats_ = QJsonObject();
        stats_error_ = PanelRules::error_text(outcome);
        return;
    }
    stats_ = PanelRules::extract_stats(outcome.data);
    stats_error_.clear();
}

QCoro::Task<> SchedulePanel::_reload_stats()
{
    // A full load picks the selected student up again; another statistics reload is replaced.
    if (loading_ && !stats_reloading_) {
        reload_queued_ = true;
        co_return;
    }
    const int request = ++stats_request_;
    const PanelRules::PanelView view = _panel_view();
    const QString target = PanelRules::stats_target_id(view);
    if (target.isEmpty()) {
        loading_ = stats_reloading_ = false;
        stats_ = QJsonObject();
        _render();
        co_return;
    }
    QPointer<SchedulePanel> self(this);
    const QString started_mode = mode_;
    const QString started_self = self_id_;
    loading_ = stats_reloading_ = true;
    stats_ = QJsonObject();
    _set_status(SchedulePanelRules::STATS_LOADING_TEXT, false, true);
    const ApiOutcome outcome = co_await _api_get(SlotsApi::stats_call(target));
    // A later choice of student has its own request under way, and that one finishes the load.
    if (!self || request != stats_request_)
        co_return;
    loading_ = stats_reloading_ = false;
    if (_moved_on(started_mode, started_self)) {
        reload_queued_ = false;
        _start(_load_data());
        co_return;
    }
    _apply_stats_response(outcome);
    _set_status(QString());
    _render();
    if (reload_queued_) {
        reload_queued_ = false;
        _start(_load_data());
    }
}

QCoro::Task<> SchedulePanel::_sync_now()
{
    if (syncing_)
        co_return;
    QPointer<SchedulePanel> self(this);
    if (!_online() && context_.api) {
        UIKit::set_busy(this, true, SchedulePanelRules::CHECKING_TEXT);
        co_await context_.api->check_health();
        if (!self)
            co_return;
        UIKit::set_busy(this, false);
        _refresh_net_ui();
        if (!_online()) {
            if (context_.toasts)
                context_.toasts->show(ToastKind::Warning, SchedulePanelRules::SYNC_LATER_TEXT);
            co_return;
        }
    }
    if (pending_count() > 0)
        co_await _sync_pending();
    else
        co_await _load_data();
}

// --- handlers --------------------------------------------------------------------------------

QCoro::Task<> SchedulePanel::_on_refresh_pressed()
{
    QPointer<SchedulePanel> self(this);
    if (!_online() && context_.api) {
        co_await context_.api->check_health();
        if (!self || !_in_tree())
            co_return;
    }
    co_await _load_data();
}

void SchedulePanel::_on_student_selected(int index)
{
    const QString id = frame_.student_choice->itemData(index).toString();
    if (id.isEmpty() || id == selected_student_id_)
        return;
    selected_student_id_ = id;
    _start(_reload_stats());
}

void SchedulePanel::_on_health_changed()
{
    _refresh_net_ui();
    switch (
        SchedulePanelRules::on_health_report(_online(), isVisible(), loading_, syncing_, pending_count(), offline_)) {
    case SchedulePanelRules::HealthAction::Replay:
        _start(_sync_pending());
        break;
    case SchedulePanelRules::HealthAction::Load:
        _start(_load_data());
        break;
    case SchedulePanelRules::HealthAction::Nothing:
        break;
    }
}

// --- drawing ---------------------------------------------------------------------------------

QStringList SchedulePanel::_grid_dates() const
{
    QStringList dates;
    for (int offset = 0; offset < SchedulePanelRules::DAY_COUNT; ++offset)
        dates << PanelRules::date_string(context_.clock, offset);
    return dates;
}

SlotGrid::Input SchedulePanel::_grid_input(bool show_pending) const
{
    return SlotGrid::Input{mode_,
                           self_id_,
                           slots_,
                           {today_, tomorrow_},
                           [this](const QString &date) { return is_day_expanded(date); },
                           show_pending};
}

void SchedulePanel::_render()
{
    if (!grid_ || !cards_)
        return;
    if (today_.isEmpty())
        _refresh_dates();
    if (embedded_)
        _render_embedded();
    else
        _render_overlay();
}

void SchedulePanel::_add_card(QWidget *card)
{
    UIKit::box_layout(cards_)->addWidget(card);
    card->show();
}

void SchedulePanel::_show_cards_only(QWidget *card)
{
    grid_->reset();
    grid_->hide();
    UIKit::clear_content(cards_);
    if (card)
        _add_card(card);
}

QWidget *SchedulePanel::_grid_substitute(QString &title)
{
    if (!slots_error_.isEmpty() && slots_.isEmpty()) {
        title = SlotGridCards::SLOTS_ERROR_TITLE;
        return SlotGridCards::slots_error(slots_error_, [this] { _start(_on_refresh_pressed()); });
    }
    if (mode_ == PanelRules::MODE_STUDENT && teacher_id_.isEmpty()) {
        title = SlotGridCards::NO_TEACHER_TITLE;
        return SlotGridCards::no_teacher();
    }
    return nullptr;
}

void SchedulePanel::_add_empty_slots_card()
{
    if (slots_.isEmpty()) {
        _add_card(SlotGridCards::empty_slots(offline_, mode_));
        aux_titles_ << SlotGridCards::EMPTY_SLOTS_TITLE;
    }
}

void SchedulePanel::_render_embedded()
{
    aux_titles_.clear();
    stats_student_option_ = nullptr;
    // The journal shows only the information blocks; it has no grid.
    if (journal_mode_) {
        _show_cards_only(nullptr);
        if (mode_ == PanelRules::MODE_TEACHER) {
            _render_cancel_requests();
            _render_attendance();
        }
        _render_stats_card();
        return;
    }
    QString title;
    if (QWidget *instead = _grid_substitute(title)) {
        _show_cards_only(instead);
        aux_titles_ << title;
        return;
    }
    // Built once, then updated in place; only the cards above it are made again. A new day
    // (the app kept open past midnight) moves the sixty days on, so they are built again.
    const QStringList dates = _grid_dates();
    if (!grid_->is_built() || grid_->dates() != dates)
        grid_->build_embedded(dates, _grid_input(true));
    grid_->update_days(_grid_input(true));
    grid_->show();
    UIKit::clear_content(cards_);
    if (mode_ == PanelRules::MODE_STUDENT)
        _render_student_rating_hint(cards_);
    _add_empty_slots_card();
}

void SchedulePanel::_render_overlay()
{
    // Rebuilt from nothing on every redraw: the statistics and the teacher's cards first, then
    // what stands for the grid or the grid itself.
    aux_titles_.clear();
    stats_student_option_ = nullptr;
    UIKit::clear_content(cards_);
    _render_stats_card();
    if (mode_ == PanelRules::MODE_TEACHER) {
        _render_cancel_requests();
        _render_attendance();
    }
    QString title;
    if (QWidget *instead = _grid_substitute(title)) {
        grid_->reset();
        grid_->hide();
        _add_card(instead);
        aux_titles_ << title;
        return;
    }
    _add_empty_slots_card();
    grid_->build_overlay(_grid_dates(), _grid_input(false));
    grid_->show();
}

void SchedulePanel::_render_loading()
{
    if (!grid_ || !cards_)
        return;
    // A reload keeps the days on screen, and with them the place and the keys of the viewer.
    if (grid_->is_built() && !grid_->isHidden() && !journal_mode_)
        return;
    if (embedded_ && journal_mode_) {
        UIKit::clear_content(cards_);
        return;
    }
    _show_cards_only(SlotGridCards::loading());
}

void SchedulePanel::_refresh_net_ui()
{
    const bool online = _online();
    const int pending = pending_count();
    frame_.offline_pill->setVisible(!online);
    frame_.sync_button->setVisible(pending > 0);
    frame_.sync_button->setEnabled(online && !syncing_);
    emit state_changed();
}

void SchedulePanel::_update_status_line()
{
    _set_status(offline_ ? SchedulePanelRules::OFFLINE_HINT_TEXT : QString());
}

void SchedulePanel::_set_status(const QString &text, bool is_error, bool loading)
{
    SchedulePanelView::set_status(frame_, text, is_error, loading);
}

// --- events ----------------------------------------------------------------------------------

void SchedulePanel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (embedded_)
        return;
    QPainter painter(this);
    QColor backdrop = UIKit::BG;
    backdrop.setAlphaF(0.97f);
    painter.fillRect(rect(), backdrop);
}

void SchedulePanel::mousePressEvent(QMouseEvent *event)
{
    // The overlay's backdrop takes every press meant for the screen beneath.
    if (!embedded_)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void SchedulePanel::hideEvent(QHideEvent *event)
{
    // Open dialogs close with the panel, and what was typed into them is dropped.
    dialogs_->close_modal();
    QWidget::hideEvent(event);
}
