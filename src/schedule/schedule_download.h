#pragma once

#include "schedule/schedule_export.h"
#include "schedule/slot_cache.h"
#include "services/api_outcome.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApiClient;
class ToastSink;

// What the schedule panel hands its download: the slots it holds, where else slots can come
// from, and how it shows the wait and the outcome.
struct ScheduleDownloadLinks {
    // The panel's slot list with its queued changes already laid over it.
    QJsonArray panel_slots;
    std::optional<SlotCache> cache;
    QPointer<ApiClient> api;
    // The panel's own slot request (its days and teacher).
    std::function<QCoro::Task<ApiOutcome>()> fetch_slots;
    // False once the panel is freed or has left the screen.
    std::function<bool()> present;
    // Shows the busy overlay with the text; an empty text removes it.
    std::function<void(const QString &)> set_busy;
    ToastSink *toasts = nullptr;
    QString role;
    QString mode;
    // The signed-in user: in student mode only their own lessons are written.
    QString self_id;
    ExportTarget target;
};

namespace ScheduleDownload {

extern const QString PREFIX;
extern const QString NO_DATA_MESSAGE;
extern const QString BUSY_TEXT;

// The panel's slots, else the cached snapshot with the queued changes over it.
QJsonArray export_slots(const QJsonArray &panel_slots, const std::optional<SlotCache> &cache);
// In student mode the panel holds the whole schedule of the student's teacher: the lessons of
// other students leave the export (slots that are no lessons stay, as they write nothing).
QJsonArray own_lessons(const QJsonArray &slot_list, const QString &mode, const QString &self_id);
// Slots fetched for the export alone (neither cached nor shown); nullopt when the panel went
// away while waiting, so that nothing more is shown.
QCoro::Task<std::optional<QJsonArray>> fetch_slots_for_export(const ScheduleDownloadLinks &links);
// Saves the schedule text and shows the outcome as a toast.
QCoro::Task<ScheduleExport::SaveResult> download_schedule(ScheduleDownloadLinks links);

} // namespace ScheduleDownload
