#pragma once

#include "schedule/slots_api.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>

class Clock;

// The schedule panel's decisions about loading, kept apart from its widgets so that they can be
// checked case by case: which slot list to ask for, when a server list may replace the cached
// one, and what a health report should start.
namespace SchedulePanelRules {

constexpr int DAYS_AHEAD = 59;
constexpr int DAY_COUNT = 60;
constexpr int HISTORY_DAYS = 7;

inline const QString TITLE_TEXT = QStringLiteral("Слоты");
inline const QString TEACHER_SUBTITLE = QStringLiteral("Управление слотами · 2 месяца");
inline const QString STUDENT_SUBTITLE = QStringLiteral("Практические занятия · 2 месяца");
inline const QString OPEN_SLOTS_BUTTON_TEXT = QStringLiteral("Открыть слоты");
inline const QString LOADING_TEXT = QStringLiteral("Загрузка слотов…");
inline const QString STATS_LOADING_TEXT = QStringLiteral("Загрузка статистики…");
inline const QString OFFLINE_TEXT = QStringLiteral("Нет связи");
inline const QString ONLINE_TEXT = QStringLiteral("Онлайн");
inline const QString OFFLINE_HINT_TEXT = QStringLiteral("Нет связи — показаны данные из кэша");
inline const QString CHECKING_TEXT = QStringLiteral("Проверяем связь…");
inline const QString SYNC_LATER_TEXT = QStringLiteral("Нет связи — изменения отправим позже");
inline const QString SYNC_BUTTON_TEXT = QStringLiteral("Отправить изменения");

// The teacher whose slots the request names, by the signed-in role rather than the panel's
// mode: a student's assigned teacher, a teacher's own id, nobody for any other role.
QString request_teacher_id(const QString &role, const QString &self_id, const QString &assigned_teacher_id);

// GET /slots for the panel: from today (a week back in teacher mode) to DAYS_AHEAD days ahead.
ApiCall slots_call(const Clock &clock, const QString &mode, const QString &role, const QString &self_id,
                   const QString &assigned_teacher_id);

// An empty server list must not wipe cached slots that queued changes still refer to.
bool empty_reply_keeps_cache(const QJsonArray &server_slots, const QJsonArray &kept_snapshot, int pending);

// Booked (or asked to be cancelled) lessons that have not begun; in student mode only the
// student's own.
int upcoming_lessons_count(const QJsonArray &slot_list, const QString &mode, const QString &self_id,
                           const QDateTime &local_now);

enum class HealthAction { Nothing, Replay, Load };
HealthAction on_health_report(bool online, bool visible, bool loading, bool syncing, int pending, bool offline);

} // namespace SchedulePanelRules
