// What the user chose on a slot: the request with connection, the queued change without.
#include "schedule/schedule_panel.h"

#include "ads/ads_rules.h"
#include "schedule/panel_dialogs.h"
#include "schedule/panel_rules.h"
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"
#include "schedule/slot_replay_rules.h"
#include "schedule/slots_api.h"
#include "services/api_client.h"
#include "services/toast_sink.h"
#include "ui/ui_kit.h"

using SlotRecords::trimmed_field;

namespace {

// Shared by change_slot and _submit_feedback, so a slot without an id is refused in the same words
// on both ways.
const QString kSlotUnavailable = QStringLiteral("Слот недоступен — обновите список");
const QString kSending = QStringLiteral("Отправляем…");

// Both take copies of what they need, so that a panel freed while the request runs is not
// touched.
QCoro::Task<ApiOutcome> send_direct(QPointer<ApiClient> api, SlotsCall call)
{
    // No request goes out for such a call: the failure carries 0, as no server answered, with the
    // message text of a 404.
    if (!call.sendable)
        co_return ApiOutcome::failure(0, QStringLiteral("NOT_FOUND"), ApiErrors::for_status(404).message);
    // The QPointer turns null when the client is deleted, so a client that is gone or was not
    // given ends as a network failure instead of being dereferenced.
    if (!api)
        co_return ApiOutcome::failure(0, QStringLiteral("NETWORK_ERROR"), QStringLiteral("Сеть недоступна"));
    co_return co_await api->request_async(call.method, call.path, call.body, call.query, call.headers);
}

// The hook, when set, takes the place of the client for a sendable call. It gets the query before
// the body and no headers. An unsendable call goes past the hook to send_direct, which answers it
// without a request.
QCoro::Task<ApiOutcome> send_own_way(SchedulePanel::ApiHook hook, QPointer<ApiClient> api, SlotsCall call)
{
    if (call.sendable && hook)
        co_return co_await hook(call.method, call.path, call.query, call.body);
    co_return co_await send_direct(api, std::move(call));
}

} // namespace

// Not a coroutine itself: the hook, the client pointer and the call are copied into the task's
// parameters before this returns, so neither the panel nor the referenced `call` has to outlive
// the request.
QCoro::Task<ApiOutcome> SchedulePanel::_api_send(const SlotsCall &call)
{
    return send_own_way(api_hook_, context_.api, call);
}

// Leaves api_hook_ out. The signature matches _api_send, so that either one can be given to
// _send_busy as its `route`.
QCoro::Task<ApiOutcome> SchedulePanel::_api_direct(const SlotsCall &call)
{
    return send_direct(context_.api, call);
}

// Empty when context_ has no user getter. _send_busy compares two readings of it, so it has to be
// read afresh and not kept from an earlier sign-in.
QString SchedulePanel::_account_id() const
{
    return context_.user ? trimmed_field(context_.user(), QStringLiteral("id")) : QString();
}

QString SchedulePanel::_teacher_kind() const
{
    return context_.user ? trimmed_field(context_.user(), QStringLiteral("teacherKind")) : QString();
}

// Both the panel's own students and the cached ones are offered to the lookup; without a cache the
// second list is just empty.
QString SchedulePanel::_student_name_by_id(const QString &student_id) const
{
    const QJsonArray cached = cache_ ? cache_->load_students() : QJsonArray();
    return PanelRules::student_name_by_id(PanelRules::available_students(students_, cached), student_id);
}

// --- the common road -------------------------------------------------------------------------

QCoro::Task<std::optional<ApiOutcome>> SchedulePanel::_send_busy(ApiRoute route, SlotsCall call, QString wait_text,
                                                                 bool holds_action)
{
    // Taken before the wait, because `this` may be deleted while the request runs and a plain
    // pointer could not tell.
    QPointer<SchedulePanel> self(this);
    // The account is noted before sending; after the answer it is compared with whoever is signed
    // in by then.
    const QString account = _account_id();
    // With `holds_action` the flag stays up for the whole request, and _run_call and
    // _submit_feedback start nothing new meanwhile. Without it only the overlay shows that
    // something is running.
    if (holds_action)
        action_busy_ = true;
    UIKit::set_busy(this, true, wait_text);
    // `route` is a pointer to a member function, _api_send or _api_direct. It may take `call` by
    // reference because this coroutine's frame holds the call until the answer is in.
    const ApiOutcome outcome = co_await (this->*route)(call);
    // Has to come first after the wait: each line below reads or writes the panel. A caller that
    // gets nullopt must likewise return without using its members, since this may be the reason.
    if (!self)
        co_return std::nullopt;
    // Released before the window and account checks, so an answer that is thrown away still leaves
    // the panel able to start the next action.
    if (holds_action)
        action_busy_ = false;
    if (!_in_tree())
        co_return std::nullopt;
    UIKit::set_busy(this, false);
    // Signed in as someone else meanwhile: the answer was for the account that asked.
    if (_account_id() != account)
        co_return std::nullopt;
    co_return outcome;
}

// Folds two endings into nullopt: an answer that may not be used, which stays silent, and a
// refusal, which is told here. Callers therefore need one test and must not add an error toast.
// Where a refusal needs other handling, as in _save_note, _send_busy is called directly.
QCoro::Task<std::optional<ApiOutcome>> SchedulePanel::_send_accepted(ApiRoute route, SlotsCall call, QString wait_text,
                                                                     bool holds_action)
{
    const std::optional<ApiOutcome> outcome =
        co_await _send_busy(route, std::move(call), std::move(wait_text), holds_action);
    // Returns before the toast below, which would touch a panel that may be gone.
    if (!outcome)
        co_return std::nullopt;
    if (!outcome->ok) {
        _toast(ToastKind::Error, PanelRules::error_text(*outcome));
        co_return std::nullopt;
    }
    co_return outcome;
}

// Runs one action from start to finish: send past the hook, tell the success, offer the advert,
// reload. An empty `success` or `advert_reason` skips its step; of the slot changes here,
// _book_slot is the one that passes an advert reason.
QCoro::Task<> SchedulePanel::_run_call(SlotsCall call, QString success, QString advert_reason)
{
    // A second click while an action is held is dropped without a message. The flag is raised
    // inside _send_busy before its first wait, so two actions cannot both get past this test.
    if (action_busy_)
        co_return;
    const std::optional<ApiOutcome> outcome =
        co_await _send_accepted(&SchedulePanel::_api_direct, std::move(call), kSending, true);
    if (!outcome)
        co_return;
    if (!success.isEmpty())
        _toast(ToastKind::Success, success);
    if (!advert_reason.isEmpty() && context_.interstitial)
        context_.interstitial(advert_reason);
    // Nothing is laid over the panel's copy after a success; the new state of the slot comes from
    // this reload, which is started but not awaited.
    _start(_load_data());
}

// --- slot changes ----------------------------------------------------------------------------

namespace {

// The road of every change to a slot that exists: without an id nothing is sent or queued,
// offline the change is laid over the panel's copy, online it is sent with the id.
template <typename Local, typename Send>
QCoro::Task<> change_slot(QJsonObject slot, ToastSink *toasts, bool offline, Local local, Send send)
{
    // `local` and `send` are held by value in the coroutine frame, and so is `id`, which `send`
    // takes by reference. A QCoro task starts running at the call, so both lambdas are entered
    // before any suspension, while the panel they capture is still there.
    const QString id = PanelRules::slot_id(slot);
    // Tested before the offline branch, so a slot without an id is refused with connection and
    // without it. `toasts` may be null, and then the refusal is silent.
    if (id.isEmpty()) {
        if (toasts)
            toasts->show(ToastKind::Error, kSlotUnavailable);
        co_return;
    }
    // `offline` was read by the caller when the action began; a connection lost after that shows
    // up as a failed request and is not turned into a queued change here.
    if (offline) {
        local();
        co_return;
    }
    co_await send(id);
}

} // namespace

// The slot is copied into both lambdas, so the text about its time is made from the slot the user
// chose, not from what a later reload puts in the panel.
QCoro::Task<> SchedulePanel::_book_slot(QJsonObject slot)
{
    return change_slot(
        slot, context_.toasts, _is_offline(), [this, slot] { _local_book(slot); },
        [this, slot](const QString &id) {
            return _run_call(SlotsApi::book_call(id),
                             QStringLiteral("Вы записаны на %1").arg(PanelRules::slot_when(slot)),
                             AdsRules::REASON_SLOT_BOOKED);
        });
}

// The online way trims the id and the name and looks a blank name up by id, so the message can
// still name the student. The offline way hands both on as they came.
QCoro::Task<> SchedulePanel::_book_on_behalf(QJsonObject slot, QString student_id, QString student_name)
{
    return change_slot(
        slot, context_.toasts, _is_offline(),
        [this, slot, student_id, student_name] { _local_book_on_behalf(slot, student_id, student_name); },
        [this, slot, student_id, student_name](const QString &id) {
            const QString student = student_id.trimmed();
            const QString name =
                student_name.trimmed().isEmpty() ? _student_name_by_id(student) : student_name.trimmed();
            // The two-argument arg() fills both places in one pass, so a name that itself contains
            // "%2" is not mistaken for the place of the time.
            return _run_call(SlotsApi::book_on_behalf_call(id, student),
                             QStringLiteral("%1 записан на %2").arg(name, PanelRules::slot_when(slot)));
        });
}

// The student to remove is read from the slot's own `studentId`. If that is empty,
// unbook_on_behalf_call leaves the parameter out and the request names the slot alone.
QCoro::Task<> SchedulePanel::_unbook_on_behalf(QJsonObject slot)
{
    return change_slot(
        slot, context_.toasts, _is_offline(), [this, slot] { _local_unbook_on_behalf(slot); },
        [this, slot](const QString &id) {
            return _run_call(SlotsApi::unbook_on_behalf_call(id, trimmed_field(slot, QStringLiteral("studentId"))),
                             QStringLiteral("Запись снята — слот свободен"));
        });
}

// The reason is trimmed for the request, and cancel_request_call then drops an empty one, so a
// blank reason still makes a valid request.
QCoro::Task<> SchedulePanel::_request_cancel(QJsonObject slot, QString reason)
{
    return change_slot(
        slot, context_.toasts, _is_offline(), [this, slot, reason] { _local_cancel_request(slot, reason); },
        [this, reason](const QString &id) {
            return _run_call(SlotsApi::cancel_request_call(id, reason.trimmed()),
                             QStringLiteral("Запрос отмены отправлен"));
        });
}

// Offline, this and _decline_cancel share _local_cancel_decision and differ in its flag; online
// they use two separate paths.
QCoro::Task<> SchedulePanel::_approve_cancel(QJsonObject slot)
{
    return change_slot(
        slot, context_.toasts, _is_offline(), [this, slot] { _local_cancel_decision(slot, true); },
        [this](const QString &id) {
            return _run_call(SlotsApi::cancel_approve_call(id), QStringLiteral("Отмена подтверждена"));
        });
}

QCoro::Task<> SchedulePanel::_decline_cancel(QJsonObject slot)
{
    return change_slot(
        slot, context_.toasts, _is_offline(), [this, slot] { _local_cancel_decision(slot, false); },
        [this](const QString &id) {
            return _run_call(SlotsApi::cancel_decline_call(id), QStringLiteral("Отмена отклонена"));
        });
}

QCoro::Task<> SchedulePanel::_close_slot(QJsonObject slot)
{
    return change_slot(
        slot, context_.toasts, _is_offline(), [this, slot] { _local_close_slot(slot); },
        [this](const QString &id) { return _run_call(SlotsApi::close_call(id), QStringLiteral("Слот закрыт")); });
}

// One flag picks the request's value, the local change and the message, which keeps the three in
// step.
QCoro::Task<> SchedulePanel::_mark_attendance(QJsonObject slot, bool attended)
{
    return change_slot(
        slot, context_.toasts, _is_offline(), [this, slot, attended] { _local_attendance(slot, attended); },
        [this, attended](const QString &id) {
            return _run_call(SlotsApi::attendance_call(id, attended),
                             attended ? QStringLiteral("Занятие отмечено как проведённое")
                                      : QStringLiteral("Отмечен пропуск"));
        });
}

// Slots that are yet to be opened have no id, so this does not go through change_slot. The number
// in the message is taken from the request, as _run_call does not hand the answer back.
QCoro::Task<> SchedulePanel::_open_slots(QString date, QStringList times)
{
    if (_is_offline()) {
        _local_open_slots(date, times);
        co_return;
    }
    co_await _run_call(SlotsApi::open_call(date, times, _teacher_kind()),
                       QStringLiteral("Открыто слотов: %1").arg(times.size()));
}

QCoro::Task<> SchedulePanel::_reopen_slot(QJsonObject slot)
{
    const QStringList place = PanelRules::slot_date_time(slot);
    // The list holds the date and then the time; fewer than two entries means there is nothing to
    // address the opening by.
    if (place.size() < 2) {
        _toast(ToastKind::Warning, QStringLiteral("Не удалось определить дату и время слота"));
        co_return;
    }
    const QString status = trimmed_field(slot, QStringLiteral("status"));
    // A free slot that is still pending passes this test, because the server may not know of it
    // yet.
    if (status == QLatin1String("free") && !slot.value(QStringLiteral("pending")).toBool()) {
        _toast(ToastKind::Info, QStringLiteral("Этот слот уже открыт"));
        co_return;
    }
    // Comes before the offline test: a closing still in the queue can be taken back locally
    // whether or not there is a connection, with no request.
    if (trimmed_field(slot, QStringLiteral("pending_kind")) == SlotCacheRules::KIND_CLOSE) {
        _undo_local_close(slot);
        co_return;
    }
    const QStringList times{place.at(1)};
    if (_is_offline()) {
        _local_open_slots(place.at(0), times);
        co_return;
    }
    // Sent through _send_accepted rather than _run_call because a taken call does not yet mean an
    // open slot: the answer has to be looked into before the message is chosen.
    const std::optional<ApiOutcome> outcome =
        co_await _send_accepted(&SchedulePanel::_api_direct, SlotsApi::open_call(place.at(0), times, _teacher_kind()),
                                QStringLiteral("Открываем слот…"), false);
    if (!outcome)
        co_return;
    // Stays false if the answer has no slot at this date and time. If it has several, the last one
    // decides. For 2030-01-15 at 10:00, an entry with status "cancelled" leads to the warning, any
    // other status to the success.
    bool reopened = false;
    for (const QJsonValue &value : PanelRules::extract_slots(outcome->data)) {
        const QJsonObject entry = value.toObject();
        if (trimmed_field(entry, QStringLiteral("date")) == place.at(0) &&
            trimmed_field(entry, QStringLiteral("time")) == place.at(1))
            reopened = trimmed_field(entry, QStringLiteral("status")) != QLatin1String("cancelled");
    }
    if (reopened)
        _toast(ToastKind::Success, QStringLiteral("Слот снова открыт"));
    else
        _toast(ToastKind::Warning, QStringLiteral("Это время уже закрыто на сервере — откройте другое"));
    // Reloads after the warning too, as the panel's copy then differs from what the server holds.
    _start(_load_data());
}

void SchedulePanel::_undo_local_close(const QJsonObject &slot)
{
    const QString id = PanelRules::slot_id(slot);
    const QString date = trimmed_field(slot, QStringLiteral("date"));
    const QString time = trimmed_field(slot, QStringLiteral("time"));
    int removed = 0;
    if (cache_) {
        // A separate copy to walk over, so that remove_op can shorten the stored queue without
        // disturbing the loop.
        const QJsonArray queue = cache_->pending();
        for (const QJsonValue &value : queue) {
            const QJsonObject op = value.toObject();
            if (trimmed_field(op, QStringLiteral("kind")) != SlotCacheRules::KIND_CLOSE)
                continue;
            // With an id, only the id counts. Without one, the date must match and the time must
            // be among the change's `times`, since one queued change can name several times.
            const bool same = !id.isEmpty() ? trimmed_field(op, QStringLiteral("slotId")) == id
                                            : trimmed_field(op, QStringLiteral("date")) == date &&
                    op.value(QStringLiteral("times")).toArray().contains(time);
            if (same && cache_->remove_op(trimmed_field(op, QStringLiteral("id"))))
                ++removed;
        }
    }
    // Done even when nothing was removed, so the shown slot loses its closing mark in either case;
    // `removed` merely chooses the message below.
    _local_apply(
        id, date, time,
        {{QStringLiteral("status"), "free"}, {QStringLiteral("pending"), false}, {QStringLiteral("pending_kind"), ""}});
    _after_local_change();
    if (removed > 0)
        _toast(ToastKind::Success, QStringLiteral("Слот снова открыт — закрытие отменено"));
    else
        _toast(ToastKind::Info, QStringLiteral("Слот снова открыт"));
}

// --- the note and the rating -----------------------------------------------------------------

QCoro::Task<> SchedulePanel::_save_note(QJsonObject slot, QString text)
{
    const QString note = text.trimmed();
    // Closed before the checks and the request, so the dialog is gone whichever way the saving
    // ends.
    if (dialogs_)
        dialogs_->close_modal();
    const QStringList place = PanelRules::slot_date_time(slot);
    if (place.size() < 2) {
        _toast(ToastKind::Warning, QStringLiteral("Не удалось определить дату и время занятия"));
        co_return;
    }
    const QString id = PanelRules::slot_id(slot);
    // An empty or "local:" id cannot be addressed on the server, so even with a connection such a
    // note is queued with its date and time.
    if (_is_offline() || id.isEmpty() || SlotReplayRules::is_local_id(id)) {
        _enqueue_note(id, place.at(0), place.at(1), note);
        co_return;
    }
    // _send_busy and not _send_accepted, because a network error must end in the queue instead of
    // an error toast.
    const std::optional<ApiOutcome> outcome = co_await _send_busy(
        &SchedulePanel::_api_send, SlotsApi::note_call(id, note), QStringLiteral("Сохраняем заметку…"), false);
    if (!outcome)
        co_return;
    if (!outcome->ok) {
        // Only a failure of the network is worth another try later; a refusal by the server is
        // shown and the note is not queued.
        if (PanelRules::is_network_error(*outcome))
            _enqueue_note(id, place.at(0), place.at(1), note);
        else
            _toast(ToastKind::Error, PanelRules::error_text(*outcome));
        co_return;
    }
    // An older note of this slot still queued would overwrite this one when replayed.
    if (cache_) {
        // clear_pending takes a position, and positions may shift after a removal, so the search
        // is repeated until it finds nothing. The second loop searches by date and time with an
        // empty id, as a note can be queued while its slot has none.
        for (int at = cache_->find_op(SlotCacheRules::KIND_NOTE, id); at >= 0;
             at = cache_->find_op(SlotCacheRules::KIND_NOTE, id))
            cache_->clear_pending(at);
        for (int at = cache_->find_op(SlotCacheRules::KIND_NOTE, QString(), place.at(0), place.at(1)); at >= 0;
             at = cache_->find_op(SlotCacheRules::KIND_NOTE, QString(), place.at(0), place.at(1)))
            cache_->clear_pending(at);
    }
    // No reload follows a saved note, so the text is put into the panel's copy here and its
    // pending mark cleared. The snapshot is written when _local_apply reports true.
    if (_local_apply(id, place.at(0), place.at(1),
                     {{QStringLiteral("teacherNote"), note},
                      {QStringLiteral("pending"), false},
                      {QStringLiteral("pending_kind"), ""}}))
        _save_local_snapshot();
    _render();
    _refresh_net_ui();
    _toast(ToastKind::Success, QStringLiteral("Заметка сохранена"));
}

// Reached both without a connection and after a request that failed on the network. The shown slot
// gets the text and the pending mark at once, and the queued change carries slot id, date and
// time, so it can be matched even when the id is empty.
void SchedulePanel::_enqueue_note(const QString &slot_id, const QString &date, const QString &time, const QString &note)
{
    _local_apply(slot_id.trimmed(), date.trimmed(), time.trimmed(),
                 {{QStringLiteral("teacherNote"), note},
                  {QStringLiteral("pending"), true},
                  {QStringLiteral("pending_kind"), SlotCacheRules::KIND_NOTE}});
    if (cache_) {
        cache_->enqueue(QJsonObject{{QStringLiteral("kind"), SlotCacheRules::KIND_NOTE},
                                    {QStringLiteral("slotId"), slot_id.trimmed()},
                                    {QStringLiteral("date"), date.trimmed()},
                                    {QStringLiteral("times"), QJsonArray{time.trimmed()}},
                                    {QStringLiteral("note"), note}});
    }
    _after_local_change();
    _toast(ToastKind::Info, QStringLiteral("Нет связи — заметка отправится при синхронизации"));
}

// False means the input was refused and the dialog was left open for correction; true means the
// dialog has been closed.
bool SchedulePanel::_submit_feedback(const QString &slot_id, const QString &comment)
{
    const QString id = slot_id.trimmed();
    if (id.isEmpty()) {
        _toast(ToastKind::Error, kSlotUnavailable);
        return false;
    }
    // Zero stands for no star chosen. The test is needed here because feedback_call would raise a
    // 0 to 1 and send it as a real rating.
    if (rating_draft_ <= 0) {
        _toast(ToastKind::Warning, QStringLiteral("Поставьте оценку: от 1 до 5 звёзд"));
        return false;
    }
    if (dialogs_)
        dialogs_->close_modal();
    if (!action_busy_)
        _start(_send_feedback(id, rating_draft_, comment.trimmed()));
    return true;
}

// Takes its arguments by value, as the references held by _submit_feedback may be gone before the
// answer comes.
QCoro::Task<> SchedulePanel::_send_feedback(QString slot_id, int rating, QString comment)
{
    const std::optional<ApiOutcome> outcome =
        co_await _send_accepted(&SchedulePanel::_api_send, SlotsApi::feedback_call(slot_id, rating, comment),
                                QStringLiteral("Отправляем оценку…"), true);
    if (!outcome)
        co_return;
    _toast(ToastKind::Success, QStringLiteral("Спасибо за оценку!"));
    // Reached after a success only, so a refused or failed rating keeps its draft for the next
    // try.
    rating_draft_ = 0;
    if (dialogs_)
        dialogs_->forget_rating_draft();
    co_await _load_data();
}
