// What the user chose on a slot: the request with connection, the queued change without.
#include "schedule/slot_requests.h"

#include "ads/ads_rules.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel_model.h"
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"
#include "schedule/slot_replay_rules.h"
#include "schedule/slots_api.h"
#include "services/toast_sink.h"

using SlotRecords::trimmed_field;

namespace {

const QString kSlotUnavailable = QStringLiteral("Слот недоступен — обновите список");
const QString kSending = QStringLiteral("Отправляем…");

} // namespace

// --- the common road -------------------------------------------------------------------------

QCoro::Task<std::optional<ApiOutcome>> SlotRequests::send_busy(Road road, ApiCall call, QString wait_text,
                                                               bool holds_action)
{
    const SchedulePanelModel::Asked since = model_.asked();
    if (holds_action)
        model_.state_.action_busy = true;
    emit model_.busy_changed(true, wait_text);
    // Awaited as a named task: g++ 12 frees a task awaited straight out of a conditional
    // expression while it still runs.
    QCoro::Task<ApiOutcome> sending =
        road == Road::Direct ? model_.route_.send_direct(std::move(call)) : model_.route_.send(std::move(call));
    const ApiOutcome outcome = co_await sending;
    if (since.gone())
        co_return std::nullopt;
    if (holds_action)
        model_.state_.action_busy = false;
    if (!model_._present())
        co_return std::nullopt;
    emit model_.busy_changed(false, QString());
    // Signed in as someone else meanwhile: the answer was for the account that asked.
    if (since.other_account())
        co_return std::nullopt;
    co_return outcome;
}

QCoro::Task<std::optional<ApiOutcome>> SlotRequests::send_accepted(Road road, ApiCall call, QString wait_text,
                                                                   bool holds_action)
{
    const std::optional<ApiOutcome> outcome =
        co_await send_busy(road, std::move(call), std::move(wait_text), holds_action);
    if (!outcome)
        co_return std::nullopt;
    if (!outcome->ok) {
        model_._toast(ToastKind::Error, PanelRules::error_text(*outcome));
        co_return std::nullopt;
    }
    co_return outcome;
}

QCoro::Task<> SlotRequests::run_call(ApiCall call, QString success, QString advert_reason)
{
    if (model_.state_.action_busy)
        co_return;
    const std::optional<ApiOutcome> outcome = co_await send_accepted(Road::Direct, std::move(call), kSending, true);
    if (!outcome)
        co_return;
    if (!success.isEmpty())
        model_._toast(ToastKind::Success, success);
    if (!advert_reason.isEmpty() && model_.context_.interstitial)
        model_.context_.interstitial(advert_reason);
    model_._start(model_.load());
}

// --- slot changes ----------------------------------------------------------------------------

namespace {

// The road of every change to a slot that exists: without an id nothing is sent or queued,
// offline the change is laid over the panel's copy, online it is sent with the id.
template <typename Local, typename Send>
QCoro::Task<> change_slot(QJsonObject slot, ToastSink *toasts, bool offline, Local local, Send send)
{
    const QString id = PanelRules::slot_id(slot);
    if (id.isEmpty()) {
        if (toasts)
            toasts->show(ToastKind::Error, kSlotUnavailable);
        co_return;
    }
    if (offline) {
        local();
        co_return;
    }
    co_await send(id);
}

} // namespace

QCoro::Task<> SlotRequests::book_slot(QJsonObject slot)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(), [this, slot] { model_.local_.book(slot); },
        [this, slot](const QString &id) {
            return run_call(SlotsApi::book_call(id),
                            QStringLiteral("Вы записаны на %1").arg(PanelRules::slot_when(slot)),
                            AdsRules::REASON_SLOT_BOOKED);
        });
}

QCoro::Task<> SlotRequests::book_on_behalf(QJsonObject slot, QString student_id, QString student_name)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(),
        [this, slot, student_id, student_name] { model_.local_.book_on_behalf(slot, student_id, student_name); },
        [this, slot, student_id, student_name](const QString &id) {
            const QString student = student_id.trimmed();
            const QString name =
                student_name.trimmed().isEmpty() ? model_._student_name_by_id(student) : student_name.trimmed();
            return run_call(SlotsApi::book_on_behalf_call(id, student),
                            QStringLiteral("%1 записан на %2").arg(name, PanelRules::slot_when(slot)));
        });
}

QCoro::Task<> SlotRequests::unbook_on_behalf(QJsonObject slot)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(), [this, slot] { model_.local_.unbook_on_behalf(slot); },
        [this, slot](const QString &id) {
            return run_call(SlotsApi::unbook_on_behalf_call(id, trimmed_field(slot, QStringLiteral("studentId"))),
                            QStringLiteral("Запись снята — слот свободен"));
        });
}

QCoro::Task<> SlotRequests::request_cancel(QJsonObject slot, QString reason)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(),
        [this, slot, reason] { model_.local_.cancel_request(slot, reason); },
        [this, reason](const QString &id) {
            return run_call(SlotsApi::cancel_request_call(id, reason.trimmed()),
                            QStringLiteral("Запрос отмены отправлен"));
        });
}

QCoro::Task<> SlotRequests::approve_cancel(QJsonObject slot)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(), [this, slot] { model_.local_.cancel_decision(slot, true); },
        [this](const QString &id) {
            return run_call(SlotsApi::cancel_approve_call(id), QStringLiteral("Отмена подтверждена"));
        });
}

QCoro::Task<> SlotRequests::decline_cancel(QJsonObject slot)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(), [this, slot] { model_.local_.cancel_decision(slot, false); },
        [this](const QString &id) {
            return run_call(SlotsApi::cancel_decline_call(id), QStringLiteral("Отмена отклонена"));
        });
}

QCoro::Task<> SlotRequests::close_slot(QJsonObject slot)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(), [this, slot] { model_.local_.close_slot(slot); },
        [this](const QString &id) { return run_call(SlotsApi::close_call(id), QStringLiteral("Слот закрыт")); });
}

QCoro::Task<> SlotRequests::mark_attendance(QJsonObject slot, bool attended)
{
    return change_slot(
        slot, model_.context_.toasts, !model_.online(),
        [this, slot, attended] { model_.local_.attendance(slot, attended); },
        [this, attended](const QString &id) {
            return run_call(SlotsApi::attendance_call(id, attended),
                            attended ? QStringLiteral("Занятие отмечено как проведённое")
                                     : QStringLiteral("Отмечен пропуск"));
        });
}

QCoro::Task<> SlotRequests::open_slots(QString date, QStringList times)
{
    if (!model_.online()) {
        model_.local_.open_slots(date, times);
        co_return;
    }
    co_await run_call(SlotsApi::open_call(date, times, model_._teacher_kind()),
                      QStringLiteral("Открыто слотов: %1").arg(times.size()));
}

QCoro::Task<> SlotRequests::reopen_slot(QJsonObject slot)
{
    const QStringList place = PanelRules::slot_date_time(slot);
    if (place.size() < 2) {
        model_._toast(ToastKind::Warning, QStringLiteral("Не удалось определить дату и время слота"));
        co_return;
    }
    const QString status = trimmed_field(slot, QStringLiteral("status"));
    if (status == QLatin1String("free") && !slot.value(QStringLiteral("pending")).toBool()) {
        model_._toast(ToastKind::Info, QStringLiteral("Этот слот уже открыт"));
        co_return;
    }
    if (trimmed_field(slot, QStringLiteral("pending_kind")) == SlotCacheRules::KIND_CLOSE) {
        model_.local_.undo_close(slot);
        co_return;
    }
    const QStringList times{place.at(1)};
    if (!model_.online()) {
        model_.local_.open_slots(place.at(0), times);
        co_return;
    }
    const std::optional<ApiOutcome> outcome =
        co_await send_accepted(Road::Direct, SlotsApi::open_call(place.at(0), times, model_._teacher_kind()),
                               QStringLiteral("Открываем слот…"), false);
    if (!outcome)
        co_return;
    bool reopened = false;
    for (const QJsonValue &value : PanelRules::extract_slots(outcome->data)) {
        const QJsonObject entry = value.toObject();
        if (trimmed_field(entry, QStringLiteral("date")) == place.at(0) &&
            trimmed_field(entry, QStringLiteral("time")) == place.at(1))
            reopened = trimmed_field(entry, QStringLiteral("status")) != QLatin1String("cancelled");
    }
    if (reopened)
        model_._toast(ToastKind::Success, QStringLiteral("Слот снова открыт"));
    else
        model_._toast(ToastKind::Warning, QStringLiteral("Это время уже закрыто на сервере — откройте другое"));
    model_._start(model_.load());
}

// --- the note and the rating -----------------------------------------------------------------

QCoro::Task<> SlotRequests::save_note(QJsonObject slot, QString text)
{
    const QString note = text.trimmed();
    emit model_.dialog_done();
    const QStringList place = PanelRules::slot_date_time(slot);
    if (place.size() < 2) {
        model_._toast(ToastKind::Warning, QStringLiteral("Не удалось определить дату и время занятия"));
        co_return;
    }
    const QString id = PanelRules::slot_id(slot);
    if (!model_.online() || id.isEmpty() || SlotReplayRules::is_local_id(id)) {
        model_.local_.enqueue_note(id, place.at(0), place.at(1), note);
        co_return;
    }
    const std::optional<ApiOutcome> outcome =
        co_await send_busy(Road::OwnWay, SlotsApi::note_call(id, note), QStringLiteral("Сохраняем заметку…"), false);
    if (!outcome)
        co_return;
    if (!outcome->ok) {
        if (PanelRules::is_network_error(*outcome))
            model_.local_.enqueue_note(id, place.at(0), place.at(1), note);
        else
            model_._toast(ToastKind::Error, PanelRules::error_text(*outcome));
        co_return;
    }
    // An older note of this slot still queued would overwrite this one when replayed.
    if (model_.cache_) {
        for (int at = model_.cache_->find_op(SlotCacheRules::KIND_NOTE, id); at >= 0;
             at = model_.cache_->find_op(SlotCacheRules::KIND_NOTE, id))
            model_.cache_->clear_pending(at);
        for (int at = model_.cache_->find_op(SlotCacheRules::KIND_NOTE, QString(), place.at(0), place.at(1)); at >= 0;
             at = model_.cache_->find_op(SlotCacheRules::KIND_NOTE, QString(), place.at(0), place.at(1)))
            model_.cache_->clear_pending(at);
    }
    if (model_.local_.apply(id, place.at(0), place.at(1),
                            {{QStringLiteral("teacherNote"), note},
                             {QStringLiteral("pending"), false},
                             {QStringLiteral("pending_kind"), ""}}))
        model_.local_.save_snapshot();
    emit model_.changed();
    emit model_.net_changed();
    model_._toast(ToastKind::Success, QStringLiteral("Заметка сохранена"));
}

bool SlotRequests::submit_feedback(const QString &slot_id, const QString &comment)
{
    const QString id = slot_id.trimmed();
    if (id.isEmpty()) {
        model_._toast(ToastKind::Error, kSlotUnavailable);
        return false;
    }
    if (model_.state_.rating_draft <= 0) {
        model_._toast(ToastKind::Warning, QStringLiteral("Поставьте оценку: от 1 до 5 звёзд"));
        return false;
    }
    emit model_.dialog_done();
    if (!model_.state_.action_busy)
        model_._start(send_feedback(id, model_.state_.rating_draft, comment.trimmed()));
    return true;
}

QCoro::Task<> SlotRequests::send_feedback(QString slot_id, int rating, QString comment)
{
    const std::optional<ApiOutcome> outcome = co_await send_accepted(
        Road::OwnWay, SlotsApi::feedback_call(slot_id, rating, comment), QStringLiteral("Отправляем оценку…"), true);
    if (!outcome)
        co_return;
    model_._toast(ToastKind::Success, QStringLiteral("Спасибо за оценку!"));
    model_.state_.rating_draft = 0;
    emit model_.rating_sent();
    co_await model_.load();
}
