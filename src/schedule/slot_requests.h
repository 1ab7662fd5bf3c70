#pragma once

#include "services/api_call.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class SchedulePanelModel;

// What the user chose on a slot: the request with connection, the queued change without.
class SlotRequests {
public:
    explicit SlotRequests(SchedulePanelModel &model) : model_(model) {}

    QCoro::Task<> book_slot(QJsonObject slot);
    QCoro::Task<> book_on_behalf(QJsonObject slot, QString student_id, QString student_name);
    QCoro::Task<> unbook_on_behalf(QJsonObject slot);
    QCoro::Task<> request_cancel(QJsonObject slot, QString reason);
    QCoro::Task<> approve_cancel(QJsonObject slot);
    QCoro::Task<> decline_cancel(QJsonObject slot);
    QCoro::Task<> close_slot(QJsonObject slot);
    QCoro::Task<> mark_attendance(QJsonObject slot, bool attended);
    QCoro::Task<> open_slots(QString date, QStringList times);
    QCoro::Task<> reopen_slot(QJsonObject slot);
    QCoro::Task<> save_note(QJsonObject slot, QString text);
    bool submit_feedback(const QString &slot_id, const QString &comment);

private:
    enum class Road { OwnWay, Direct };
    QCoro::Task<> run_call(ApiCall call, QString success, QString advert_reason = QString());
    QCoro::Task<> send_feedback(QString slot_id, int rating, QString comment);
    // Sends `call` by `road` behind the busy overlay saying `wait_text`; `holds_action` keeps
    // the action busy meanwhile. nullopt when the answer is no longer to be used: the panel
    // went away or out of the window, or another account signed in while it ran.
    QCoro::Task<std::optional<ApiOutcome>> send_busy(Road road, ApiCall call, QString wait_text, bool holds_action);
    // The same, with a refusal told in a toast: nullopt unless the server took the call.
    QCoro::Task<std::optional<ApiOutcome>> send_accepted(Road road, ApiCall call, QString wait_text, bool holds_action);

    SchedulePanelModel &model_;
};
