// The replay of the schedule panel's changes made without connection.
#include "schedule/slot_replay.h"

#include "ads/ads_rules.h"
#include "platform/clock.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel_model.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_cache_rules.h"
#include "schedule/slot_records.h"
#include "schedule/slot_replay_rules.h"
#include "services/toast_sink.h"

using SlotRecords::trimmed_field;
namespace Kinds = SlotCacheRules;
namespace Replay = SlotReplayRules;

namespace {

const QString kId = QStringLiteral("id");
const QString kDate = QStringLiteral("date");

} // namespace

QCoro::Task<> SlotReplay::run()
{
    if (model_.state_.syncing || !model_.cache_)
        co_return;
    if (!model_.online() || model_.cache_->pending_count() == 0) {
        emit model_.net_changed();
        co_return;
    }
    // One replay across the app: another panel's run sends these same changes.
    std::optional<SlotStore::ReplayLock> lock = model_.cache_->store().try_lock_replay();
    if (!lock) {
        emit model_.net_changed();
        co_return;
    }
    const SchedulePanelModel::Asked since = model_.asked();
    // Kept by the run itself, so that a change the server accepted leaves the queue even when
    // the panel is freed while its answer is on the way.
    SlotCache cache = *model_.cache_;
    const auto interstitial = model_.context_.interstitial;
    model_.state_.syncing = true;
    ++model_.state_.replay_count;
    emit model_.net_changed();
    emit model_.busy_changed(true, Replay::SYNCING_TEXT);
    // After every wait: a panel gone from the screen, or signed in as someone else, ends the run
    // with the change on its way still queued.
    const auto run_ended = [&]() {
        if (since.gone())
            return true;
        if (model_._present() && !since.other_account())
            return false;
        model_.state_.syncing = false;
        emit model_.busy_changed(false, QString());
        return true;
    };

    int sent = 0;
    int dropped = 0;
    bool stopped = false;
    for (int step = 0; step < Replay::SYNC_MAX_STEPS && cache.pending_count() > 0; ++step) {
        const QJsonObject op = cache.pending().first().toObject();
        const QString op_id = trimmed_field(op, kId);
        const bool sent_before = op.value(Replay::SENT_MARK).toBool();
        const std::optional<ApiOutcome> outcome = co_await post_op(op);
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
            const std::optional<QJsonArray> fresh = co_await fresh_slots();
            if (run_ended())
                co_return;
            if (!fresh) {
                stopped = true;
                break;
            }
            if (Replay::already_applied(op, *fresh, model_.state_.self_id)) {
                cache.remove_op(op_id);
                ++sent;
                continue;
            }
        }
        cache.remove_op(op_id);
        ++dropped;
        model_._toast(ToastKind::Warning, Replay::drop_warning(op, *outcome));
    }

    model_.state_.syncing = false;
    if (cache.pending_count() == 0)
        cache.mark_synced();
    emit model_.busy_changed(false, QString());
    if (sent > 0)
        model_._toast(ToastKind::Success, Replay::SENT_TEXT.arg(sent));
    if (stopped)
        model_._toast(ToastKind::Warning, Replay::PARTLY_TEXT);
    emit model_.net_changed();
    if (sent > 0 || dropped > 0) {
        lock.reset();
        model_._start(model_.load());
    } else {
        emit model_.changed();
        model_._update_status_line();
    }
}

QCoro::Task<std::optional<ApiOutcome>> SlotReplay::post_op(QJsonObject op)
{
    QPointer<SchedulePanelModel> self(&model_);
    const QString kind = trimmed_field(op, QStringLiteral("kind"));
    QString slot_id;
    if (kind != Kinds::KIND_OPEN) {
        if (!Kinds::KINDS.contains(kind))
            co_return ApiOutcome::failure(400, QStringLiteral("VALIDATION_ERROR"), Replay::UNKNOWN_KIND_TEXT);
        const std::optional<QString> resolved = co_await resolve_slot_id(op);
        if (!self || !resolved)
            co_return std::nullopt;
        if (resolved->isEmpty())
            co_return ApiOutcome::failure(404, QStringLiteral("NOT_FOUND"), Replay::SLOT_MISSING_TEXT);
        slot_id = *resolved;
    }
    const std::optional<ApiCall> call = Replay::op_call(op, slot_id, model_._teacher_kind());
    if (!call)
        co_return ApiOutcome::failure(400, QStringLiteral("VALIDATION_ERROR"), Replay::UNKNOWN_KIND_TEXT);
    // Written before the request leaves: if the answer is never seen, the next run knows that
    // this change may already be on the server.
    if (model_.cache_)
        model_.cache_->mark_op(trimmed_field(op, kId), Replay::SENT_MARK);
    // From here on only the run's own frame is used: the answer must reach it even when the
    // panel is gone by then.
    co_return co_await model_.route_.send_direct(*call);
}

QCoro::Task<std::optional<QString>> SlotReplay::resolve_slot_id(QJsonObject op)
{
    const QString given = trimmed_field(op, QStringLiteral("slotId"));
    if (!given.isEmpty() && !Replay::is_local_id(given))
        co_return given;
    const QString date = trimmed_field(op, kDate);
    const QString time = Replay::first_time(op);
    if (date.isEmpty() || time.isEmpty())
        co_return QString();
    const QString known = Replay::find_server_slot_id(model_.state_.slot_list, date, time);
    if (!known.isEmpty())
        co_return known;
    QPointer<SchedulePanelModel> self(&model_);
    const std::optional<QJsonArray> fresh = co_await fresh_slots();
    if (!self || !fresh)
        co_return std::nullopt;
    co_return Replay::find_server_slot_id(*fresh, date, time);
}

QCoro::Task<std::optional<QJsonArray>> SlotReplay::fresh_slots()
{
    if (!PanelRules::can_load_slots(model_.panel_view()))
        co_return std::nullopt;
    const SchedulePanelModel::Asked since = model_.asked();
    const int loads = model_.state_.load_count;
    const ApiOutcome reply = co_await model_.route_.send(model_._slots_call());
    // A panel that left the screen meanwhile has its run end here, before anything else is sent.
    if (since.other_account() || !reply.ok || !model_._present())
        co_return std::nullopt;
    // A 2xx reply without a slot list tells nothing: the saved copy stays and the load error shows.
    const std::optional<QJsonArray> read = SlotRecords::read_slot_list(reply);
    if (!read) {
        if (model_.state_.mode == since.mode && model_.state_.load_count == loads) {
            model_.state_.slots_error = PanelRules::error_text(record_missing(reply));
            emit model_.changed();
        }
        co_return std::nullopt;
    }
    const QJsonArray list = *read;
    // A load begun meanwhile, or another mode, owns the panel's list now; the ids still hold.
    if (model_.state_.mode != since.mode || model_.state_.load_count != loads)
        co_return list;
    if (model_.cache_) {
        model_.cache_->save_snapshot(list, model_.state_.self_id);
        model_.state_.snapshot_at = model_.cache_->save_snapshot_at();
        model_.state_.slot_list = model_.cache_->merge_local(list);
    } else {
        model_.state_.slot_list = list;
    }
    co_return list;
}
