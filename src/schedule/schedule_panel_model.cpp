/*
 * Holds the schedule panel's state and runs its loads, telling the screen through signals what to
 * redraw. Opening a mode sets the state, binds the slot cache to the account and starts load(),
 * after which changes still waiting in the cache are replayed. A load shows the saved slots first,
 * then asks for the students, the statistics and the slots in turn, and lays the reply over the
 * local queue. Everything works on one shared state_, so code that resumes after a wait first
 * checks that the model, the account and the mode are still those it started with. The loading and
 * reload_queued flags keep full loads from overlapping.
 */
#include "schedule/schedule_panel_model.h"

#include "platform/clock.h"
#include "schedule/schedule_download.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_records.h"
#include "schedule/slots_api.h"
#include "services/api_client.h"
#include "services/toast_sink.h"

#include <QCoroFuture>
#include <QtConcurrent>

using SlotRecords::trimmed_field;

SchedulePanelModel::SchedulePanelModel(SchedulePanelContext context, QObject *parent)
    : QObject(parent), context_(std::move(context)), route_(context_.api)
{
    // The order matters: binding needs both the cache and the account id that _read_identity()
    // puts into the state.
    _ensure_cache();
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();
    if (context_.api)
        connect(context_.api, &ApiClient::health_changed, this, &SchedulePanelModel::on_health_changed);
}

SchedulePanelModel::~SchedulePanelModel() = default;

void SchedulePanelModel::set_presence(std::function<bool()> present, std::function<bool()> shown)
{
    present_ = std::move(present);
    shown_ = std::move(shown);
}

// A destroyed model counts as moved on, and that test comes first so that nothing behind it is
// dereferenced. The account is resolved afresh from the context, because state_.self_id changes
// only when _read_identity() runs.
bool SchedulePanelModel::Asked::moved_on() const
{
    return !model || model->state_.mode != mode || model->_current_identity().self_id != account;
}

// Leaves the mode out on purpose of its use: a student list stays valid for the same account after
// a switch of mode.
bool SchedulePanelModel::Asked::other_account() const
{
    return !model || model->_account_id() != account;
}

// Taken just before a wait, so that the code after it can compare the present account and mode
// with those the request was made for.
SchedulePanelModel::Asked SchedulePanelModel::asked() const
{
    return Asked{this, state_.mode, _account_id()};
}

// --- modes and days --------------------------------------------------------------------------

void SchedulePanelModel::_open(const QString &mode)
{
    // The mode goes in before the signals and the load, since the view, the slot request and the
    // statistics target are all worked out from it.
    state_.mode = mode;
    state_.read_only = mode == PanelRules::MODE_ADMIN;
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();
    emit layout_changed(false);
    emit opened();
    _start(_open_sequence());
}

void SchedulePanelModel::open_journal()
{
    // The journal flags go first, so that they are already in place when the teacher opening runs.
    set_journal_mode(true);
    open_for_teacher();
}

void SchedulePanelModel::set_embedded(bool on)
{
    // Stands before the early return, so a repeated call with true still ends the collapsed mode.
    if (on)
        state_.collapsed_mode = false;
    if (state_.embedded == on)
        return;
    state_.embedded = on;
    emit layout_changed(true);
    emit changed();
}

void SchedulePanelModel::set_journal_mode(bool on)
{
    // Applied even when journal mode is already on, which brings a panel back to the teacher mode
    // after it was switched elsewhere. Turning journal mode off does not undo these four values.
    if (on) {
        state_.embedded = true;
        state_.collapsed_mode = false;
        state_.mode = PanelRules::MODE_TEACHER;
        state_.read_only = false;
    }
    if (state_.journal_mode == on) {
        emit layout_changed(false);
        return;
    }
    state_.journal_mode = on;
    emit layout_changed(true);
    emit changed();
}

void SchedulePanelModel::set_collapsed_mode(bool on)
{
    // Dropping the choices made for single days lets each day fall back to the default, which is
    // expanded outside the collapsed mode.
    if (!on)
        state_.expanded_dates.clear();
    if (state_.collapsed_mode == on)
        return;
    state_.collapsed_mode = on;
    if (state_.embedded)
        emit days_reset();
    emit changed();
}

// A choice stored for the day wins over the default. With no entry, a day is closed in collapsed
// mode and open otherwise.
bool SchedulePanelModel::is_day_expanded(const QString &date) const
{
    const auto found = state_.expanded_dates.constFind(date);
    if (found != state_.expanded_dates.constEnd())
        return found.value();
    return !state_.collapsed_mode;
}

void SchedulePanelModel::toggle_day(const QString &date)
{
    if (date.trimmed().isEmpty())
        return;
    // Negates what the viewer sees, not the stored entry: in collapsed mode a day without an entry
    // reads as closed, so the first toggle stores true and opens it.
    state_.expanded_dates.insert(date, !is_day_expanded(date));
    emit changed();
}

void SchedulePanelModel::expand_day(const QString &date)
{
    // Tests the stored entry rather than the visible state. A day that is open only by default
    // still gets an entry here, and so stays open if collapsed mode is turned on later.
    if (date.trimmed().isEmpty() || (state_.expanded_dates.contains(date) && state_.expanded_dates.value(date)))
        return;
    state_.expanded_dates.insert(date, true);
    emit changed();
}

void SchedulePanelModel::collapse_day(const QString &date)
{
    if (date.trimmed().isEmpty() || (state_.expanded_dates.contains(date) && !state_.expanded_dates.value(date)))
        return;
    state_.expanded_dates.insert(date, false);
    emit changed();
}

// Lists only days with a stored choice of true. Days that are open by default are left out, so the
// list can be empty while the whole grid is open.
QStringList SchedulePanelModel::expanded_days() const
{
    QStringList days;
    for (auto it = state_.expanded_dates.constBegin(); it != state_.expanded_dates.constEnd(); ++it) {
        if (it.value())
            days << it.key();
    }
    return days; // QMap keeps its keys sorted
}

// Draws from the cache without sending a request. A mode other than student or teacher is ignored,
// and the panel keeps its present mode and read-only flag.
void SchedulePanelModel::show_cached_data(const QString &mode)
{
    if (mode == PanelRules::MODE_STUDENT || mode == PanelRules::MODE_TEACHER) {
        state_.mode = mode;
        state_.read_only = false;
    }
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();
    emit layout_changed(false);
    _apply_cached_snapshot();
    emit changed();
    emit net_changed();
    _update_status_line();
}

// Returns false for a student, which tells the caller not to go on. It asks for the role of the
// signed-in user, not the panel's mode, and otherwise brings the identity and dates up to date
// first.
bool SchedulePanelModel::prepare_open_slots()
{
    if (role() == PanelRules::MODE_STUDENT)
        return false;
    _read_identity();
    _refresh_dates();
    return true;
}

void SchedulePanelModel::open_slot_time(const QJsonObject &slot)
{
    // The first entry is taken as the date and the second as the time, so fewer than two entries
    // means there is no place to open.
    const QStringList place = PanelRules::slot_date_time(slot);
    if (place.size() < 2) {
        _toast(ToastKind::Warning, QStringLiteral("Не удалось определить дату и время слота"));
        return;
    }
    _start(open_slots(place.at(0), {place.at(1)}));
}

// --- what the screen and the hosts read ------------------------------------------------------

int SchedulePanelModel::pending_count() const
{
    // Not known before the slot file is read; the connection row is drawn again at its end.
    return _cache_read() ? cache_->pending_count() : 0;
}

int SchedulePanelModel::upcoming_lessons_count() const
{
    return SchedulePanelRules::upcoming_lessons_count(state_.slot_list, state_.mode, state_.self_id,
                                                      context_.clock.local_now());
}

// Without an API client the answer is false, so load() takes its offline path and sync_now() skips
// the health check.
bool SchedulePanelModel::online() const
{
    return context_.api && context_.api->health_online();
}

bool SchedulePanelModel::health_checked() const
{
    return context_.api && context_.api->health_checked();
}

QString SchedulePanelModel::role() const
{
    return context_.role ? context_.role() : QString();
}

PanelRules::PanelView SchedulePanelModel::panel_view() const
{
    return PanelRules::PanelView{state_.mode,
                                 state_.embedded,
                                 role(),
                                 context_.user ? context_.user() : QJsonObject(),
                                 state_.self_id,
                                 state_.teacher_id,
                                 state_.selected_student_id,
                                 state_.students};
}

SlotActions::Viewer SchedulePanelModel::viewer() const
{
    return SlotActions::Viewer{state_.mode, state_.self_id, context_.clock.local_now()};
}

QList<SlotActions::Action> SchedulePanelModel::slot_actions(const QJsonObject &slot) const
{
    return SlotActions::actions_for(slot, viewer());
}

QStringList SchedulePanelModel::grid_dates() const
{
    QStringList dates;
    for (int offset = 0; offset < SchedulePanelRules::DAY_COUNT; ++offset)
        dates << PanelRules::date_string(context_.clock, offset);
    return dates;
}

// Until the slot file is read the cached list counts as empty, and only the panel's own students
// are offered.
QJsonArray SchedulePanelModel::available_students() const
{
    const QJsonArray cached = _cache_read() ? cache_->load_students() : QJsonArray();
    return PanelRules::available_students(state_.students, cached);
}

// --- identity, cache and dates ---------------------------------------------------------------

PanelRules::Identity SchedulePanelModel::_current_identity() const
{
    const QJsonObject user = context_.user ? context_.user() : QJsonObject();
    return PanelRules::resolve_identity(user, role());
}

void SchedulePanelModel::_read_identity()
{
    const PanelRules::Identity identity = _current_identity();
    // An empty earlier id means nobody was known yet, so the first sign-in wipes nothing. Going
    // from "7" to "9", or from "7" to empty after a sign-out, does.
    const bool another_account = !state_.self_id.isEmpty() && identity.self_id != state_.self_id;
    // The new ids are stored before the old data is dropped, because that step emits
    // students_changed and its listeners should read the new identity.
    state_.self_id = identity.self_id;
    state_.teacher_id = identity.teacher_id;
    if (another_account)
        _forget_account_data();
}

void SchedulePanelModel::_forget_account_data()
{
    // What the panel holds of the account before is not the new one's to see, book on behalf
    // of or download: the lists come again from the server or the new owner's cache.
    state_.slot_list = QJsonArray();
    state_.slots_error.clear();
    state_.stats = QJsonObject();
    state_.stats_error.clear();
    ++state_.stats_request;
    state_.students = QJsonArray();
    state_.students_loaded = false;
    state_.selected_student_id.clear();
    state_.snapshot_at = 0;
    // With the list empty and not loaded, this chooses no student and only announces the change.
    _settle_students();
}

// Call it after _read_identity(), whose id it uses. With an empty id no binding is made.
void SchedulePanelModel::_bind_cache_owner()
{
    if (cache_ && !state_.self_id.isEmpty())
        cache_->bind_owner(state_.self_id);
}

void SchedulePanelModel::_refresh_dates()
{
    const PanelRules::Dates dates = PanelRules::refresh_dates(context_.clock);
    state_.today = dates.today;
    state_.tomorrow = dates.tomorrow;
}

// Can be called repeatedly: the cache is created once and its background read starts with it.
// Without a factory cache_ stays null, which is why its users test it.
void SchedulePanelModel::_ensure_cache()
{
    if (cache_ || !context_.slot_cache)
        return;
    cache_ = context_.slot_cache();
    // Megabytes of slots are parsed on a worker; the panel shows its frame meanwhile.
    cache_->store().read_in_background();
}

bool SchedulePanelModel::_cache_read() const
{
    return cache_ && cache_->store().is_read();
}

// Returns at once when there is no cache or no read under way. It does not check the model after
// the wait, so callers must do that before touching the state.
QCoro::Task<> SchedulePanelModel::_wait_for_cache_read()
{
    if (!cache_ || !cache_->store().is_reading())
        co_return;
    // Kept as a local so that the handle lives in the coroutine's frame for the whole wait.
    SlotStore::Reading reading = cache_->store().reading();
    co_await reading;
}

QCoro::Task<> SchedulePanelModel::_show_cache_when_read()
{
    QPointer<SchedulePanelModel> self(this);
    // Remembers how many server lists had been accepted. If it was 3 here and a load takes a list
    // during the read, it becomes 4 and the older snapshot below is not applied.
    const int lists_before = state_.lists_taken;
    co_await _wait_for_cache_read();
    if (!self || !cache_)
        co_return;
    // The first look takes the read into the store and binds it to the account.
    _bind_cache_owner();
    _ensure_students_from_cache();
    emit net_changed();
    // A list the server gave meanwhile is newer than the file's.
    if (state_.lists_taken != lists_before || !_present())
        co_return;
    _apply_cached_snapshot();
    if (!state_.slot_list.isEmpty())
        emit changed();
}

QString SchedulePanelModel::_account_id() const
{
    return context_.user ? trimmed_field(context_.user(), QStringLiteral("id")) : QString();
}

QString SchedulePanelModel::_teacher_kind() const
{
    return context_.user ? trimmed_field(context_.user(), QStringLiteral("teacherKind")) : QString();
}

QString SchedulePanelModel::_user_name() const
{
    return context_.user ? trimmed_field(context_.user(), QStringLiteral("fullName")) : QString();
}

QString SchedulePanelModel::_student_name_by_id(const QString &student_id) const
{
    return PanelRules::student_name_by_id(available_students(), student_id);
}

ApiCall SchedulePanelModel::_slots_call() const
{
    return SchedulePanelRules::slots_call(context_.clock, state_.mode, role(), state_.self_id, state_.teacher_id);
}

void SchedulePanelModel::_toast(ToastKind kind, const QString &text)
{
    if (context_.toasts)
        context_.toasts->show(kind, text);
}

void SchedulePanelModel::_start(QCoro::Task<> task)
{
    // Started without waiting: the task runs on by itself and checks the model after each wait.
    Q_UNUSED(task);
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> SchedulePanelModel::_open_sequence()
{
    QPointer<SchedulePanelModel> self(this);
    co_await load();
    if (!self || !_present())
        co_return;
    // Comes after the load because pending_count() is 0 until the slot file is read, and a load
    // that runs to its end has waited for that read.
    if (online() && pending_count() > 0)
        co_await replay_.run();
}

QCoro::Task<> SchedulePanelModel::load()
{
    // One load runs at a time. Calls that arrive meanwhile only raise a flag, so three of them
    // lead to one further load, not three.
    if (state_.loading) {
        state_.reload_queued = true;
        co_return;
    }
    state_.loading = true;
    state_.reload_queued = false;
    // The full load asks for the statistics itself; a statistics reload still waiting is stale.
    state_.stats_reloading = false;
    ++state_.stats_request;
    ++state_.load_count;
    _ensure_cache();
    _read_identity();
    _bind_cache_owner();
    _refresh_dates();
    // A reply is used only while it still answers for this account and this mode: a sign-in of
    // another user or a switch of mode meanwhile starts the load again instead.
    const Asked since = asked();
    // Called after each wait in this load; true means the coroutine must end at once. The model's
    // existence is tested first, since neither this nor state_ may be touched after its
    // destruction.
    const auto stop_here = [this, &since] {
        if (since.gone())
            return true;
        if (!since.moved_on())
            return false;
        // Must be cleared before load() starts again, or the new load would only queue itself and
        // return.
        state_.loading = false;
        emit refresh_allowed(true);
        _start(load());
        return true;
    };

    // An embedded panel that already has slots keeps them on screen during the reload; the others
    // show the loading view.
    if (!(state_.embedded && !state_.slot_list.isEmpty()))
        emit loading_shown();
    _set_status(SchedulePanelRules::LOADING_TEXT, false, true);
    emit refresh_allowed(false);

    if (_cache_read()) {
        _apply_cached_snapshot();
        _ensure_students_from_cache();
        if (!state_.slot_list.isEmpty())
            emit changed();
    } else {
        // Runs beside this load instead of holding it up, so the requests go out while the file is
        // still being parsed.
        _start(_show_cache_when_read());
    }
    emit net_changed();

    if (context_.api && !context_.api->health_checked()) {
        co_await context_.api->check_health();
        if (stop_here())
            co_return;
    }
    if (!online()) {
        // Offline the saved copy is all there is to show, so here the load does wait for the file.
        co_await _wait_for_cache_read();
        if (stop_here())
            co_return;
        _finish_offline_load();
        co_return;
    }

    // Comes before the statistics because settling the student list picks the selected student,
    // and the view built below carries that choice to stats_target_id().
    if (state_.mode == PanelRules::MODE_TEACHER && !state_.students_loaded) {
        co_await _ensure_students_loaded();
        if (stop_here())
            co_return;
    }

    state_.stats = QJsonObject();
    state_.stats_error.clear();
    const PanelRules::PanelView view = panel_view();
    const QString target = PanelRules::stats_target_id(view);
    if (!target.isEmpty()) {
        const ApiOutcome stats = co_await route_.send(SlotsApi::stats_call(target));
        if (stop_here())
            co_return;
        _apply_stats_response(stats);
    }

    state_.slots_error.clear();
    // Stays empty when the view does not allow slots to be loaded, which is told apart below from
    // a request that failed.
    std::optional<ApiOutcome> reply;
    if (PanelRules::can_load_slots(view)) {
        reply = co_await route_.send(_slots_call());
        if (stop_here())
            co_return;
    }
    // The reply is laid over the queue the file holds: a read under way is waited for, and its
    // slots are then not shown.
    if (cache_ && !cache_->store().is_read()) {
        // Raised before the wait, so that _show_cache_when_read(), waiting for the same read,
        // finds the count changed and leaves its snapshot out.
        ++state_.lists_taken;
        co_await _wait_for_cache_read();
        if (stop_here())
            co_return;
        _bind_cache_owner();
    }
    const QJsonArray kept = cache_ ? cache_->load_snapshot() : QJsonArray();
    // A 2xx reply without a slot list is a failed load: the saved copy stays as it was.
    const std::optional<QJsonArray> read = reply ? SlotRecords::read_slot_list(*reply) : std::nullopt;
    // A well-formed list can still be turned down here. Then no error text is set, but the panel
    // is marked offline and keeps its present slots, or takes the saved ones if it has none.
    const bool took = read && !SchedulePanelRules::empty_reply_keeps_cache(*read, kept, pending_count());
    // Ten thousand slots take longer to lay over the queue and to put into the file's text than
    // a frame lasts: that is done on a worker, and used while the queue stays as it was.
    std::optional<SlotCache::Prepared> prepared;
    // Noted before the queue is handed to the worker, to show afterwards whether the queue changed
    // while the worker was busy.
    const quint64 revision = cache_ ? cache_->store().revision() : 0;
    if (took && cache_) {
        const QJsonValue list_value(*read);
        const QJsonArray queue = cache_->pending();
        QFuture<SlotCache::Prepared> preparing = QtConcurrent::run(&SlotCache::prepare_snapshot, list_value, queue);
        prepared = co_await preparing;
        if (stop_here())
            co_return;
    }

    // No wait follows from here to the end, so the reply is applied without another coroutine step
    // of this load in between.
    state_.loading = false;
    emit refresh_allowed(true);

    if (reply) {
        // Replaces a successful reply that has no list before reply->ok is tested further down for
        // the error text.
        if (!read && reply->ok)
            *reply = record_missing(*reply);
        const QJsonArray list = read.value_or(QJsonArray());
        if (took)
            ++state_.lists_taken;
        if (took && cache_) {
            // Compared before the save, so that the save itself cannot affect the answer. If the
            // revision went from 12 to 13 during the preparation, the prepared list lacks the
            // latest local change, and the reply is merged again with the current queue.
            const bool queue_kept = cache_->store().revision() == revision;
            cache_->save_prepared(*prepared, state_.self_id);
            state_.snapshot_at = cache_->save_snapshot_at();
            state_.slot_list = queue_kept ? prepared->merged : cache_->merge_local(list);
            state_.offline = false;
            state_.slots_error.clear();
        } else if (took) {
            state_.slot_list = list;
            state_.offline = false;
        } else {
            if (!reply->ok)
                state_.slots_error = PanelRules::error_text(*reply);
            state_.offline = true;
            // Slots already on screen stay there after a failed load; the saved copy fills in only
            // for an empty list.
            if (state_.slot_list.isEmpty())
                _apply_cached_snapshot();
        }
    } else {
        // Nothing was asked for, so this does not count as a lost connection.
        state_.offline = false;
    }

    _after_load();
    if (state_.reload_queued) {
        state_.reload_queued = false;
        _start(load());
    }
}

void SchedulePanelModel::_after_load()
{
    emit changed();
    emit net_changed();
    _update_status_line();
}

void SchedulePanelModel::_finish_offline_load()
{
    state_.loading = false;
    // A queued reload is dropped, as this load has already ended without a connection.
    state_.reload_queued = false;
    emit refresh_allowed(true);
    state_.stats = QJsonObject();
    state_.stats_error.clear();
    state_.offline = true;
    if (state_.slot_list.isEmpty())
        _apply_cached_snapshot();
    if (state_.slot_list.isEmpty())
        state_.slots_error.clear();
    _after_load();
}

// An empty snapshot leaves the slots and the offline flag untouched. A snapshot that is shown
// marks the panel offline, and an accepted server reply clears that mark again.
void SchedulePanelModel::_apply_cached_snapshot()
{
    if (!cache_)
        return;
    state_.snapshot_at = cache_->save_snapshot_at();
    const QJsonArray snapshot = cache_->load_snapshot();
    if (snapshot.isEmpty())
        return;
    // Laid over on the worker that read the file, while nothing has changed since.
    std::optional<QJsonArray> merged = cache_->store().take_merged_as_read();
    // The list merged by the worker is used when the store still offers it; otherwise the merge is
    // done here, on the calling thread.
    state_.slot_list = merged ? *merged : cache_->merge_local(snapshot);
    state_.offline = true;
}

QCoro::Task<> SchedulePanelModel::_ensure_students_loaded()
{
    if (state_.students_loaded)
        co_return;
    // Set before the request, so that a second caller arriving during the wait does not ask again.
    state_.students_loaded = true;
    const Asked since = asked();
    const ApiOutcome outcome = co_await route_.send(SlotsApi::students_call());
    if (since.gone())
        co_return;
    // The list is saved beside the file's: a read of it under way ends first, off this thread.
    co_await _wait_for_cache_read();
    if (since.gone())
        co_return;
    // The list belongs to the account that asked: another one signed in meanwhile asks again.
    if (since.other_account()) {
        state_.students_loaded = false;
        co_return;
    }
    const QJsonValue list = outcome.data.toObject().value(QStringLiteral("students"));
    if (outcome.ok && list.isArray()) {
        state_.students = list.toArray();
        if (cache_)
            cache_->save_students(state_.students);
    } else {
        state_.students = QJsonArray();
    }
    _settle_students();
}

// Fills only an empty list and leaves students_loaded false, so a teacher's load still asks the
// server.
void SchedulePanelModel::_ensure_students_from_cache()
{
    if (!state_.students.isEmpty() || !cache_ || !cache_->has_students())
        return;
    state_.students = cache_->load_students();
    _settle_students();
}

// Keeps the selected student if the list has it and otherwise takes the first: with ids 4 and 9, a
// selection of 9 stays and one of 7 becomes 4. A list with no ids clears the selection. While the
// list is neither loaded nor filled, the selection is left alone.
void SchedulePanelModel::_settle_students()
{
    if (state_.students_loaded || !state_.students.isEmpty()) {
        QStringList ids;
        for (const QJsonValue &value : std::as_const(state_.students)) {
            const QString id = trimmed_field(value.toObject(), QStringLiteral("id"));
            if (!id.isEmpty())
                ids << id;
        }
        if (ids.isEmpty())
            state_.selected_student_id.clear();
        else if (!ids.contains(state_.selected_student_id))
            state_.selected_student_id = ids.first();
    }
    emit students_changed();
}

void SchedulePanelModel::_apply_stats_response(const ApiOutcome &outcome)
{
    if (!outcome.ok) {
        // Emptied so that figures from an earlier reply do not stand beside the error.
        state_.stats = QJsonObject();
        state_.stats_error = PanelRules::error_text(outcome);
        return;
    }
    state_.stats = PanelRules::extract_stats(outcome.data);
    state_.stats_error.clear();
}

void SchedulePanelModel::select_student(const QString &student_id)
{
    if (student_id.isEmpty() || student_id == state_.selected_student_id)
        return;
    state_.selected_student_id = student_id;
    // Goes out before the request, so the selector can show the new choice without waiting for the
    // figures.
    emit students_changed();
    _start(_reload_stats());
}

QCoro::Task<> SchedulePanelModel::_reload_stats()
{
    // A full load picks the selected student up again; another statistics reload is replaced.
    if (state_.loading && !state_.stats_reloading) {
        state_.reload_queued = true;
        co_return;
    }
    // Numbers the request. If one student is chosen as request 5 and another as 6, the reply to 5
    // no longer matches and is ignored.
    const int request = ++state_.stats_request;
    const QString target = PanelRules::stats_target_id(panel_view());
    if (target.isEmpty()) {
        state_.loading = state_.stats_reloading = false;
        state_.stats = QJsonObject();
        emit changed();
        co_return;
    }
    const Asked since = asked();
    // Shares the loading flag with the full load, so a load() called meanwhile queues itself and
    // is started at the end of this method. The second flag tells the two kinds of loading apart.
    state_.loading = state_.stats_reloading = true;
    state_.stats = QJsonObject();
    _set_status(SchedulePanelRules::STATS_LOADING_TEXT, false, true);
    const ApiOutcome outcome = co_await route_.send(SlotsApi::stats_call(target));
    // A later choice of student has its own request under way, and that one finishes the load.
    if (since.gone() || request != state_.stats_request)
        co_return;
    state_.loading = state_.stats_reloading = false;
    // The figures belong to the earlier account or mode, so they are dropped for a full load,
    // which also serves any queued one.
    if (since.moved_on()) {
        state_.reload_queued = false;
        _start(load());
        co_return;
    }
    _apply_stats_response(outcome);
    _set_status(QString());
    emit changed();
    if (state_.reload_queued) {
        state_.reload_queued = false;
        _start(load());
    }
}

QCoro::Task<> SchedulePanelModel::sync_now()
{
    if (state_.syncing)
        co_return;
    // A last known offline state is checked again before giving up, with the busy sign shown
    // meanwhile.
    if (!online() && context_.api) {
        QPointer<SchedulePanelModel> self(this);
        emit busy_changed(true, SchedulePanelRules::CHECKING_TEXT);
        co_await context_.api->check_health();
        if (!self)
            co_return;
        // Ends the busy state before either way out below, so that it does not stay on when the
        // check finds no connection.
        emit busy_changed(false, QString());
        emit net_changed();
        if (!online()) {
            _toast(ToastKind::Warning, SchedulePanelRules::SYNC_LATER_TEXT);
            co_return;
        }
    }
    // Waiting local changes are sent by the replay; with none waiting, a plain load brings the
    // panel up to date.
    if (pending_count() > 0)
        co_await replay_.run();
    else
        co_await load();
}

// Unlike sync_now(), this shows no busy sign or toast and goes to load() even with changes
// waiting. If the connection is still out, load() falls back to the saved copy.
QCoro::Task<> SchedulePanelModel::refresh()
{
    if (!online() && context_.api) {
        QPointer<SchedulePanelModel> self(this);
        co_await context_.api->check_health();
        if (!self || !_present())
            co_return;
    }
    co_await load();
}

void SchedulePanelModel::on_health_changed()
{
    // Sent on each report, whatever action follows, so the connection row is redrawn even when
    // nothing is started.
    emit net_changed();
    switch (SchedulePanelRules::on_health_report(online(), _shown(), state_.loading, state_.syncing, pending_count(),
                                                 state_.offline)) {
    case SchedulePanelRules::HealthAction::Replay:
        _start(replay_.run());
        break;
    case SchedulePanelRules::HealthAction::Load:
        _start(load());
        break;
    case SchedulePanelRules::HealthAction::Nothing:
        break;
    }
}

void SchedulePanelModel::_update_status_line()
{
    _set_status(state_.offline ? SchedulePanelRules::OFFLINE_HINT_TEXT : QString());
}

void SchedulePanelModel::_set_status(const QString &text, bool is_error, bool loading)
{
    emit status_changed(text, is_error, loading);
}

// --- the schedule download -------------------------------------------------------------------

QCoro::Task<ScheduleExport::SaveResult> SchedulePanelModel::download_schedule()
{
    // This is a plain function that returns the download's task, so the identity and the links
    // below are settled at the call itself.
    _ensure_cache();
    _read_identity();
    QPointer<SchedulePanelModel> self(this);
    ScheduleDownloadLinks links;
    links.panel_slots = state_.slot_list;
    links.cache = cache_;
    links.api = context_.api;
    // The panel's own road, taken by value: the download may outlive the model.
    links.fetch_slots = [route = route_, call = _slots_call()]() { return route.send(call); };
    // Holds a guarded pointer, so the answer is simply false once the model is gone.
    links.present = [self] { return self && self->_present(); };
    // An empty text ends the busy state and any other text starts it; after the model's
    // destruction the call does nothing.
    links.set_busy = [self](const QString &text) {
        if (self)
            emit self->busy_changed(!text.isEmpty(), text);
    };
    links.toasts = context_.toasts;
    links.role = role();
    links.mode = state_.mode;
    links.self_id = state_.self_id;
    links.target = export_target_;
    return ScheduleDownload::download_schedule(std::move(links));
}
