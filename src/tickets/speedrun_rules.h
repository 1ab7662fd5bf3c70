#pragma once

#include <QJsonArray>
#include <QString>

#include <functional>

class TicketStore;

// What the speed-run computes apart from its widgets: its queue of questions and its texts.
namespace SpeedrunRules {

inline const QString MODE_INFINITE = QStringLiteral("infinite");
inline const QString MODE_ALL = QStringLiteral("all");

// Puts a list in a uniformly random order.
using Shuffle = std::function<void(QJsonArray &)>;
void shuffle_uniformly(QJsonArray &list);

// Any mode but "all" is the shuffled one.
QString normal_mode(const QString &mode);
// The questions of a run: in "all" mode the chosen category's in catalogue order, or one
// ticket's (found in the whole catalogue) carrying its id and title; otherwise the chosen
// category's, shuffled.
QJsonArray build_queue(TicketStore &store, const QString &mode, const QString &ticket_id, const Shuffle &shuffle);
// The mode's name in the subtitle; in "all" mode the question's ticket title when it has one.
QString mode_name(const QString &mode, const QString &ticket_title);
// "Правильно 3 из 4 · серия 1".
QString score_line(int right, int answered, int streak);

} // namespace SpeedrunRules
