#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Which records the panel's information blocks list, apart from their widgets.
namespace PanelBlockRules {

inline const QString TITLE_RATING_HINT = QStringLiteral("Оцените занятия");
inline const QString TITLE_CANCEL_REQUESTS = QStringLiteral("Запросы на отмену");
inline const QString TITLE_PAST_LESSONS = QStringLiteral("Прошедшие занятия");
inline const QString TITLE_LESSON_RATINGS = QStringLiteral("Оценка занятий");
constexpr int RATING_HINT_ROWS = 3;

// The held lessons of the statistics' history, in its order, each with `id` set to its `slotId`
// so that the rating goes to the slot; entries that are no record are skipped.
QJsonArray completed_lessons(const QJsonObject &stats);
// Those of them not rated yet.
QJsonArray unrated_lessons(const QJsonObject &stats);
// Every slot waiting for a cancellation decision, whatever its day, sorted by date and time.
QJsonArray cancel_requests(const QJsonArray &slot_list);
// Booked slots whose start has passed, sorted by date and time.
QJsonArray past_lessons(const QJsonArray &slot_list, const QDateTime &local_now);

} // namespace PanelBlockRules
