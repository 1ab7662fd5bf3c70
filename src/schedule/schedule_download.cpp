/*
 * Gathers the lessons to export, has them turned into text and saved, and reports the outcome as a
 * toast. Slots come from the panel first, then from the cached snapshot, and only when both give
 * nothing from a network request. What was gathered passes through the own-lesson filter before
 * the text is built. The panel may go away during a network wait, so its presence is asked again
 * before the busy callback or a toast is used after one.
 */
#include "schedule/schedule_download.h"

#include "schedule/slot_records.h"
#include "services/api_client.h"
#include "services/toast_sink.h"

namespace ScheduleDownload {

const QString PREFIX = QStringLiteral("raspisanie");
const QString NO_DATA_MESSAGE = QStringLiteral("Нет данных для расписания");
const QString BUSY_TEXT = QStringLiteral("Загружаем расписание…");

namespace {

ScheduleExport::SaveResult nothing_to_export()
{
    ScheduleExport::SaveResult result;
    result.message = NO_DATA_MESSAGE;
    return result;
}

// Without a presence callback the panel counts as present, so a caller that has no screen to lose
// can leave it unset.
bool present(const ScheduleDownloadLinks &links)
{
    return !links.present || links.present();
}

} // namespace

QJsonArray export_slots(const QJsonArray &panel_slots, const std::optional<SlotCache> &cache)
{
    if (!panel_slots.isEmpty())
        return panel_slots;
    if (!cache)
        return {};
    const QJsonArray snapshot = cache->load_snapshot();
    // An empty snapshot ends the search here, so queued changes alone never make an export.
    if (snapshot.isEmpty())
        return {};
    return cache->merge_local(snapshot);
}

QJsonArray own_lessons(const QJsonArray &slot_list, const QString &mode, const QString &self_id)
{
    if (mode != ScheduleExport::MODE_STUDENT)
        return slot_list;
    QJsonArray own;
    for (const QJsonValue &value : slot_list) {
        const QJsonObject slot = value.toObject();
        // With self_id "7" in student mode, a booked slot of student "8" is dropped while an open
        // slot stays. An empty self_id matches no lesson at all, so every lesson is dropped rather
        // than everybody's being written.
        const bool lesson = ScheduleExport::is_lesson_status(SlotRecords::field(slot, QStringLiteral("status")));
        if (!lesson || (!self_id.isEmpty() && SlotRecords::trimmed_field(slot, QStringLiteral("studentId")) == self_id))
            own.append(value);
    }
    return own;
}

// The links are held by reference across the waits, so they must outlive the task.
// download_schedule meets this by keeping its own copy and awaiting the result.
QCoro::Task<std::optional<QJsonArray>> fetch_slots_for_export(const ScheduleDownloadLinks &links)
{
    QPointer<ApiClient> api = links.api;
    if (!api || !links.fetch_slots)
        co_return QJsonArray();
    if (!api->health_checked()) {
        co_await api->check_health();
        if (!present(links))
            co_return std::nullopt;
    }
    // The client is tested again because it may have been freed during the health check; the
    // QPointer is then null.
    if (!api || !api->health_online())
        co_return QJsonArray();
    if (links.set_busy)
        links.set_busy(BUSY_TEXT);
    const ApiOutcome outcome = co_await links.fetch_slots();
    if (!present(links))
        co_return std::nullopt;
    // The overlay is taken off before the outcome is looked at, so a failed request does not leave
    // it on screen.
    if (links.set_busy)
        links.set_busy(QString());
    if (!outcome.ok)
        co_return QJsonArray();
    co_return SlotRecords::slots_of(outcome.data);
}

QCoro::Task<ScheduleExport::SaveResult> download_schedule(ScheduleDownloadLinks links)
{
    QJsonArray gathered = export_slots(links.panel_slots, links.cache);
    if (gathered.isEmpty()) {
        const std::optional<QJsonArray> fetched = co_await fetch_slots_for_export(links);
        // nullopt means the panel has gone and ends without a toast; an empty array goes on to the
        // warning below.
        if (!fetched)
            co_return nothing_to_export();
        gathered = *fetched;
    }
    if (gathered.isEmpty()) {
        if (links.toasts)
            links.toasts->show(ToastKind::Warning, NO_DATA_MESSAGE);
        co_return nothing_to_export();
    }
    const QString text =
        ScheduleExport::build_text(own_lessons(gathered, links.mode, links.self_id), links.role, links.mode);
    ScheduleExport::SaveResult result = ScheduleExport::save(text, links.target, PREFIX);
    if (links.toasts) {
        if (!result.ok) {
            links.toasts->show(ToastKind::Error,
                               result.message.isEmpty() ? QStringLiteral("Не удалось сохранить расписание")
                                                        : result.message);
        } else {
            const QString where = result.absolute.isEmpty() ? result.path : result.absolute;
            links.toasts->show(ToastKind::Success, QStringLiteral("Сохранено: %1").arg(where));
        }
    }
    co_return result;
}

} // namespace ScheduleDownload
