// The panel's schedule download: its slots, else the cached ones, else a request of its own,
// handed to the text export.
#include "schedule/schedule_download.h"
#include "schedule/schedule_panel.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slots_api.h"
#include "services/api_client.h"
#include "ui/ui_kit.h"

QCoro::Task<ScheduleExport::SaveResult> SchedulePanel::download_schedule()
{
    _ensure_cache();
    _read_identity();
    QPointer<SchedulePanel> self(this);
    ScheduleDownloadLinks links;
    links.panel_slots = slots_;
    links.cache = cache_;
    links.api = context_.api;
    const QString role = context_.role ? context_.role() : QString();
    const SlotsCall call = SchedulePanelRules::slots_call(context_.clock, mode_, role, self_id_, teacher_id_);
    // The lambda lives in the download's links for as long as the download waits.
    links.fetch_slots = [self, call]() -> QCoro::Task<ApiOutcome> {
        if (!self)
            co_return ApiOutcome::failure(0, QStringLiteral("NETWORK_ERROR"), QStringLiteral("Сеть недоступна"));
        co_return co_await self->_api_get(call);
    };
    links.present = [self] { return self && self->_in_tree(); };
    links.set_busy = [self](const QString &text) {
        if (self)
            UIKit::set_busy(self, !text.isEmpty(), text);
    };
    links.toasts = context_.toasts;
    links.role = role;
    links.mode = mode_;
    links.target = export_target_;
    return ScheduleDownload::download_schedule(std::move(links));
}
