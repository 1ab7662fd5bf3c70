#pragma once

#include "tickets/ticket_view_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The tickets section's pure rules: what each line of the list and of the progress screen says
// for the store's records. Kept apart from the widgets so that their tables can be tested.
namespace TicketsTabRules {

inline constexpr int PROGRESS_MISTAKES_LIMIT = 10;
// A best result from this percentage on is drawn as passed.
inline constexpr int PASS_MARK = int(TicketViewRules::FAIL_THRESHOLD);
inline const QString DEFAULT_TITLE = QStringLiteral("Билет");
inline const QString DEFAULT_CATEGORY = QStringLiteral("AB");
inline const QString EMPTY_TEXT =
    QStringLiteral("Встроенные билеты не найдены.\nПроверьте, что data/tickets.json попал в сборку.");
inline const QString LOADING_TEXT = QStringLiteral("Загрузка прогресса…");
inline const QString HINT_TEXT =
    QStringLiteral("Правильных ответов должно быть не меньше 90 % — как на экзамене в ГИБДД.");

// The entries of a catalogue list that are tickets (records); others have nothing to open.
QJsonArray tickets_of(const QJsonArray &entries);

QString ticket_title(const QJsonObject &ticket);
QString ticket_category(const QJsonObject &ticket);
bool passed(int percent);

QString subtitle(int tickets, int questions);
QString last_result(const QJsonObject &best);
// The speed-run card's note for the best records of the two modes.
QString speedrun_note(const QJsonObject &infinite, const QJsonObject &all);
// The progress card's line and the progress screen's note for a progress summary.
QString progress_line(const QJsonObject &summary);
QString progress_note(const QJsonObject &summary);
QString repeat_text(int mistakes);

} // namespace TicketsTabRules
