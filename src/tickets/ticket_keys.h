#pragma once

#include <QString>

// The field names of the tickets' records, each spelled once for every file that reads or
// writes that kind of record.

// A ticket and its questions, as the catalogue holds them and the ticket view shows them.
namespace TicketKeys {
inline const QString kId = QStringLiteral("id");
inline const QString kNumber = QStringLiteral("number");
inline const QString kTitle = QStringLiteral("title");
inline const QString kCategory = QStringLiteral("category");
inline const QString kQuestions = QStringLiteral("questions");
inline const QString kText = QStringLiteral("text");
inline const QString kAnswers = QStringLiteral("answers");
inline const QString kCorrect = QStringLiteral("correct"); // the right answer's index
inline const QString kExplanation = QStringLiteral("explanation");
} // namespace TicketKeys

// A ticket's results and the speed-run's record, as the progress keeps them and the summaries
// hand them on.
namespace TicketResultKeys {
inline const QString kBest = QStringLiteral("best");
inline const QString kAttempts = QStringLiteral("attempts");
inline const QString kLast = QStringLiteral("last");
inline const QString kSeconds = QStringLiteral("seconds");
inline const QString kAt = QStringLiteral("at");
inline const QString kMistakes = QStringLiteral("mistakes");
inline const QString kStreak = QStringLiteral("streak");
inline const QString kAnswered = QStringLiteral("answered");
inline const QString kCorrect = QStringLiteral("correct"); // how many were answered right
inline const QString kWrong = QStringLiteral("wrong");
inline const QString kChosen = QStringLiteral("chosen");
inline const QString kTicketId = QStringLiteral("ticketId");
inline const QString kTicketTitle = QStringLiteral("ticketTitle");
} // namespace TicketResultKeys
