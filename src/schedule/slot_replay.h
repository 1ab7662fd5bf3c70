#pragma once

#include "services/api_outcome.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class SchedulePanelModel;

// The replay of the changes queued without connection: oldest first, at most a run's worth,
// each sent to the slot the server knows, refused ones dropped with their warning.
class SlotReplay {
public:
    explicit SlotReplay(SchedulePanelModel &model) : model_(model) {}

    QCoro::Task<> run();

private:
    // nullopt when nothing can be told now (the panel went away, the slots could not be asked
    // for): the op stays queued and the run stops.
    QCoro::Task<std::optional<ApiOutcome>> post_op(QJsonObject op);
    // Empty when the server has no such slot; nullopt as for post_op.
    QCoro::Task<std::optional<QString>> resolve_slot_id(QJsonObject op);
    QCoro::Task<std::optional<QJsonArray>> fresh_slots();

    SchedulePanelModel &model_;
};
