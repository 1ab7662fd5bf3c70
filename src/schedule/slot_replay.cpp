// The schedule panel's changes made without connection and their replay.
#include "schedule/schedule_panel.h"

#include "platform/clock.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"
#include "schedule/slot_replay_rules.h"
#include "schedule/slots_api.h"
#include "ads/ads_rules.h"
#include "services/api_client.h"
#include "services/toast_sink.h"
#include "ui/ui_kit.h"

using SlotRecords::trimmed_field;
namespace Kinds = SlotCacheRules;
namespace Replay = SlotReplayRules;

namespace {

const QString kId = QStringLiteral("id");
const QString kDate = QStringLiteral("date");
const QString kTime = QStringLiteral("time");
const QString kStatus = QStringLiteral("status");
const QString kPending = QStringLiteral("pending");
const QString kPendingKind = QStringLiteral("pending_kind");
const QString kStudentId = QStringLiteral("studentId");
const QString kStudentName = QStringLiteral("studentName");

struct Place {
    QString id;
    QString date;
    QString time;
};

Place place_of(const QJsonObject &slot)
{
    return {trimmed_field(slot, kId), trimmed_field(slot, kDate), trimmed_field(slot, kTime)};
}

} // namespace

// --- local changes ---------------------------------------------------------------------------

void SchedulePanel::_toast(ToastKind kind, const QString &text)
{
    if (context_.toasts)
        context_.toasts->show(kind, text);
}

int SchedulePanel::_local_find_slot(const QString &id, const QString &date, const QString &time) const
{
    for (qsizetype i = 0; i < slots_.size(); ++i) {
        const QJsonObject slot = slots_.at(i).toObject();
        if (!id.isEmpty() && trimmed_field(slot, kId) == id)
            return int(i);
        if (!date.isEmpty() && !time.isEmpty() && trimmed_field(slot, kDate) == date &&
            trimmed_field(slot, kTime) == time)
            return int(i);
    }
    return -1;
}

bool SchedulePanel::_local_apply(const QString &id, const QString &date, const QString &time, const QJsonObject &fields)
{
    const int at = _local_find_slot(id, date, time);
    if (at < 0)
        return false;
    QJsonObject slot = slots_.at(at).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        slot.insert(it.key(), it.value());
    slots_.replace(at, slot);
    return true;
}

void SchedulePanel::_save_local_snapshot()
{
    if (cache_)
        cache_->save_snapshot(slots_, self_id_);
}

void SchedulePanel::_expand_local_day(const QString &date)
{
    if (!date.trimmed().isEmpty())
        expanded_dates_.insert(date.trimmed(), true);
}

void SchedulePanel::_after_local_change()
{
    _save_local_snapshot();
    _render();
    _refresh_net_ui();
    _update_status_line();
}

void SchedulePanel::_local_finish(const QJsonObject &slot, const QString &kind, QJsonObject fields,
                                  const QJsonObject &op_fields, const QString &toast)
{
    const Place place = place_of(slot);
    fields.insert(kPending, true);
    fields.insert(kPendingKind, kind);
    _local_apply(place.id, place.date, place.time, fields);
    _expand_local_day(place.date);
    QJsonObject op = op_fields;
    op.insert(QStringLiteral("kind"), kind);
    op.insert(kDate, place.date);
    op.insert(QStringLiteral("times"), QJsonArray{place.time});
    op.insert(QStringLiteral("slotId"), place.id);
    if (cache_)
        cache_->enqueue(op);
    _after_local_change();
    _toast(ToastKind::Info, toast);
}

void SchedulePanel::_local_book(const QJsonObject &slot)
{
    const QString now = Replay::now_text(context_.clock.utc_now());
    const QString name = context_.user ? trimmed_field(context_.user(), QStringLiteral("fullName")) : QString();
    _local_finish(slot, Kinds::KIND_BOOK,
                  {{kStatus, "booked"}, {kStudentId, self_id_}, {kStudentName, name}, {"bookedAt", now}}, {},
                  QStringLiteral("Нет связи — бронь отправится позже"));
}

void SchedulePanel::_local_book_on_behalf(const QJsonObject &slot, const QString &student_id,
                                          const QString &student_name)
{
    const QString id = student_id.trimmed();
    if (id.isEmpty()) {
        _toast(ToastKind::Warning, QStringLiteral("Выберите ученика"));
        return;
    }
    const QString name = student_name.trimmed().isEmpty() ? _student_name_by_id(id) : student_name.trimmed();
    const QString now = Replay::now_text(context_.clock.utc_now());
    _local_finish(slot, Kinds::KIND_BOOK_ON_BEHALF,
                  {{kStatus, "booked"},
                   {kStudentId, id},
                   {kStudentName, name},
                   {"bookedAt", now},
                   {"bookedBy", self_id_},
                   {"bookedByTeacher", true}},
                  {{kStudentId, id}, {kStudentName, name}},
                  QStringLiteral("Нет связи — запись ученика отправится позже"));
}

void SchedulePanel::_local_unbook_on_behalf(const QJsonObject &slot)
{
    const QString student = trimmed_field(slot, kStudentId);
    const QJsonValue none(QJsonValue::Null);
    _local_finish(slot, Kinds::KIND_UNBOOK_ON_BEHALF,
                  {{kStatus, "free"},
                   {kStudentId, none},
                   {kStudentName, none},
                   {"bookedAt", none},
                   {"bookedBy", none},
                   {"bookedByTeacher", false}},
                  {{kStudentId, student}}, QStringLiteral("Нет связи — снятие записи отправится позже"));
}

void SchedulePanel::_local_cancel_request(const QJsonObject &slot, const QString &reason)
{
    QJsonObject op;
    if (!reason.trimmed().isEmpty())
        op.insert(QStringLiteral("reason"), reason.trimmed());
    _local_finish(slot, Kinds::KIND_CANCEL_REQUEST,
                  {{kStatus, "cancel_requested"}, {"cancelRequestedAt", Replay::now_text(context_.clock.utc_now())}},
                  op, QStringLiteral("Нет связи — запрос отмены отправится позже"));
}

void SchedulePanel::_local_close_slot(const QJsonObject &slot)
{
    const Place place = place_of(slot);
    if (!slot.value(QStringLiteral("local")).toBool() && !Replay::is_local_id(place.id)) {
        _local_finish(slot, Kinds::KIND_CLOSE, {{kStatus, "cancelled"}}, {},
                      QStringLiteral("Слот закрыт локально — отправим при связи"));
        return;
    }
    // The server has never heard of it: taking it out of the queued opening is the whole close.
    if (cache_)
        cache_->remove_open_time(place.date, place.time);
    const int at = _local_find_slot(place.id, place.date, place.time);
    if (at >= 0)
        slots_.removeAt(at);
    _save_local_snapshot();
    _render();
    _refresh_net_ui();
    _toast(ToastKind::Info, QStringLiteral("Слот убран — он ещё не отправлялся на сервер"));
}

void SchedulePanel::_local_attendance(const QJsonObject &slot, bool attended)
{
    _local_finish(slot, Kinds::KIND_ATTENDANCE, {{kStatus, attended ? "completed" : "missed"}},
                  {{QStringLiteral("attended"), attended}},
                  QStringLiteral("Отметка сохранена — отправим, когда появится связь"));
}

void SchedulePanel::_local_cancel_decision(const QJsonObject &slot, bool approve)
{
    _local_finish(slot, approve ? Kinds::KIND_CANCEL_APPROVE : Kinds::KIND_CANCEL_DECLINE,
                  {{kStatus, approve ? "cancelled" : "booked"}}, {},
                  QStringLiteral("Решение сохранено — отправим, когда появится связь"));
}

void SchedulePanel::_local_open_slots(const QString &date, const QStringList &times)
{
    const QString day = date.trimmed();
    const QString name = context_.user ? trimmed_field(context_.user(), QStringLiteral("fullName")) : QString();
    QStringList opened;
    for (const QString &given : times) {
        const QString time = given.trimmed();
        if (time.isEmpty() || opened.contains(time))
            continue;
        const int at = _local_find_slot(QString(), day, time);
        if (at < 0) {
            slots_.append(QJsonObject{{kId, Replay::LOCAL_PREFIX + day + QLatin1Char(':') + time},
                                      {kDate, day},
                                      {kTime, time},
                                      {QStringLiteral("local"), true},
                                      {kStatus, "free"},
                                      {QStringLiteral("teacherId"), self_id_},
                                      {QStringLiteral("teacherName"), name},
                                      {kPending, true},
                                      {kPendingKind, Kinds::KIND_OPEN}});
        } else {
            QJsonObject slot = slots_.at(at).toObject();
            if (trimmed_field(slot, kStatus) != QLatin1String("cancelled"))
                continue;
            slot.insert(kStatus, "free");
            slot.insert(kPending, true);
            slot.insert(kPendingKind, Kinds::KIND_OPEN);
            slots_.replace(at, slot);
        }
        opened << time;
    }
    if (opened.isEmpty()) {
        _toast(ToastKind::Info, QStringLiteral("Эти слоты уже открыты"));
        return;
    }
    if (cache_) {
        cache_->enqueue(QJsonObject{{QStringLiteral("kind"), Kinds::KIND_OPEN},
                                    {kDate, day},
                                    {QStringLiteral("times"), QJsonArray::fromStringList(opened)}});
    }
    _expand_local_day(day);
    _after_local_change();
    _toast(ToastKind::Info, QStringLiteral("Открыто слотов: %1 — отправим, когда появится связь").arg(opened.size()));
}

// --- replay ----------------------------------------------------------------------------------

QCoro::Task<> SchedulePanel::_sync_pending()
{
    if (syncing_ || !cache_)
        co_return;
    if (!_online() || cache_->pending_count() == 0) {
        _refresh_net_ui();
        co_return;
    }
    // One replay across the app: another panel's run sends these same changes.
    std::optional<SlotStore::ReplayLock> lock = cache_->store().try_lock_replay();
    if (!lock) {
        _refresh_net_ui();
        co_return;
    }
    QPointer<SchedulePanel> self(this);
    // Kept by the run itself, so that a change the server accepted leaves the queue even when
    // the panel is freed while its answer is on the way.
    SlotCache cache = *cache_;
    const auto interstitial = context_.interstitial;
    const QString account = _account_id();
    syncing_ = true;
    ++replay_count_;
    _refresh_net_ui();
    UIKit::set_busy(this, true, Replay::SYNCING_TEXT);
    // After every wait: a panel gone from the screen, or signed in as someone else, ends the run
    // with the change on its way still queued.
    const auto run_ended = [&]() {
        if (!self)
            return true;
        if (_in_tree() && _account_id() == account)
            return false;
        syncing_ = false;
        UIKit::set_busy(this, false);
        return true;
    };

    int sent = 0;
    int dropped = 0;
    bool stopped = false;
    for (int step = 0; step < Replay::SYNC_MAX_STEPS && cache.pending_count() > 0; ++step) {
        const QJsonObject op = cache.pending().first().toObject();
        const QString op_id = trimmed_field(op, kId);
        const bool sent_before = op.value(Replay::SENT_MARK).toBool();
        const std::optional<ApiOutcome> outcome = co_await _post_op(op);
        if (outcome && outcome->ok) {
            cache.remove_op(op_id);
            ++sent;
            if (trimmed_field(op, QStringLiteral("kind")) == Kinds::KIND_BOOK && interstitial)
                interstitial(AdsRules::REASON_SLOT_BOOKED);
        }
        if (run_ended())
            co_return;
        if (!outcome) {
            stopped = true;
            break;
        }
        if (outcome->ok)
            continue;
        if (!Replay::is_drop_status(*outcome)) {
            stopped = true;
            break;
        }
        if (sent_before) {
            // The earlier send may have gone through unseen: a refusal that finds the slot as
            // the change would leave it means the server already holds it.
            const std::optional<QJsonArray> fresh = co_await _fresh_slots();
            if (run_ended())
                co_return;
            if (!fresh) {
                stopped = true;
                break;
            }
            if (Replay::already_applied(op, *fresh, self_id_)) {
                cache.remove_op(op_id);
                ++sent;
                continue;
            }
        }
        cache.remove_op(op_id);
        ++dropped;
        _toast(ToastKind::Warning, Replay::op_error_text(op, outcome->error.message));
    }

    syncing_ = false;
    if (cache.pending_count() == 0)
        cache.mark_synced();
    UIKit::set_busy(this, false);
    if (sent > 0)
        _toast(ToastKind::Success, Replay::SENT_TEXT.arg(sent));
    if (stopped)
        _toast(ToastKind::Warning, Replay::PARTLY_TEXT);
    _refresh_net_ui();
    if (sent > 0 || dropped > 0) {
        lock.reset();
        _start(_load_data());
    } else {
        _render();
        _update_status_line();
    }
}

QCoro::Task<std::optional<ApiOutcome>> SchedulePanel::_post_op(QJsonObject op)
{
    QPointer<SchedulePanel> self(this);
    const QString kind = trimmed_field(op, QStringLiteral("kind"));
    QString slot_id;
    if (kind != Kinds::KIND_OPEN) {
        if (!Kinds::KINDS.contains(kind))
            co_return ApiOutcome::failure(400, QStringLiteral("VALIDATION_ERROR"), Replay::UNKNOWN_KIND_TEXT);
        const std::optional<QString> resolved = co_await _resolve_slot_id(op);
        if (!self || !resolved)
            co_return std::nullopt;
        if (resolved->isEmpty())
            co_return ApiOutcome::failure(404, QStringLiteral("NOT_FOUND"), Replay::SLOT_MISSING_TEXT);
        slot_id = *resolved;
    }
    const std::optional<SlotsCall> call = Replay::op_call(op, slot_id, _teacher_kind());
    if (!call)
        co_return ApiOutcome::failure(400, QStringLiteral("VALIDATION_ERROR"), Replay::UNKNOWN_KIND_TEXT);
    // Written before the request leaves: if the answer is never seen, the next run knows that
    // this change may already be on the server.
    if (cache_)
        cache_->mark_op(trimmed_field(op, kId), Replay::SENT_MARK);
    // From here on only the run's own frame is used: the answer must reach it even when the
    // panel is gone by then.
    co_return co_await _api_direct(*call);
}

QCoro::Task<std::optional<QString>> SchedulePanel::_resolve_slot_id(QJsonObject op)
{
    const QString given = trimmed_field(op, QStringLiteral("slotId"));
    if (!given.isEmpty() && !Replay::is_local_id(given))
        co_return given;
    const QString date = trimmed_field(op, kDate);
    const QString time = Replay::first_time(op);
    if (date.isEmpty() || time.isEmpty())
        co_return QString();
    const QString known = Replay::find_server_slot_id(slots_, date, time);
    if (!known.isEmpty())
        co_return known;
    QPointer<SchedulePanel> self(this);
    const std::optional<QJsonArray> fresh = co_await _fresh_slots();
    if (!self || !fresh)
        co_return std::nullopt;
    co_return Replay::find_server_slot_id(*fresh, date, time);
}

QCoro::Task<std::optional<QJsonArray>> SchedulePanel::_fresh_slots()
{
    if (!PanelRules::can_load_slots(_panel_view()))
        co_return std::nullopt;
    const QString role = context_.role ? context_.role() : QString();
    QPointer<SchedulePanel> self(this);
    const QString account = _account_id();
    const QString mode = mode_;
    const int loads = load_count_;
    const SlotsCall call = SchedulePanelRules::slots_call(context_.clock, mode_, role, self_id_, teacher_id_);
    const ApiOutcome reply = co_await _api_get(call);
    // A panel that left the screen meanwhile has its run end here, before anything else is sent.
    if (!self || !reply.ok || _account_id() != account || !_in_tree())
        co_return std::nullopt;
    const QJsonArray list = PanelRules::extract_slots(reply.data);
    // A load begun meanwhile, or another mode, owns the panel's list now; the ids still hold.
    if (mode_ != mode || load_count_ != loads)
        co_return list;
    if (cache_) {
        cache_->save_snapshot(list, self_id_);
        snapshot_at_ = cache_->save_snapshot_at();
        slots_ = cache_->merge_local(list);
    } else {
        slots_ = list;
    }
    co_return list;
}
