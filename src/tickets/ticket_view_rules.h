#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the ticket view computes from a run, apart from its widgets.
namespace TicketViewRules {

// The pass mark in per cent: a run passes when its rounded score reaches it.
constexpr double FAIL_THRESHOLD = 90.0;
inline const QStringList LETTERS{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"), QStringLiteral("Г")};

// The letter of an answer by its index; "?" past the fourth.
QString letter(int index);
// "А. text"; "—" for an index outside the answers.
QString answer_text(const QJsonArray &answers, int index);
// Whether a catalogue entry can be asked: a record with at least one answer to tap. Any other
// could be neither answered nor passed over, and the run would stand still on it.
bool askable(const QJsonValue &entry);
// The entries of the list that can be asked, in their order.
QJsonArray askable_only(const QJsonArray &entries);
// The right answer's index; a question without one gives -1, so no answer is right.
int correct_index(const QJsonObject &question);
// Whole seconds as minutes and seconds, two digits each, minutes not capped: 4503 → "75:03".
// A negative time reads "00:00".
QString clock_text(qint64 seconds);
// Whether the rounded score of right of total reaches the pass mark.
bool passed(int right, int total);
// The share of a run behind the learner on the question at position (1-based) of count.
double progress_before(int position, int count);
// The key a learner presses for an answer: 1-4, or the answer's letter in either case
// (on a Russian layout). -1 for any other text.
int answer_for_key_text(const QString &text);
// The same for a key press: the number pad's digits and a capital typed with Shift count, a key
// held with Ctrl, Alt or Meta is a shortcut, not an answer.
int answer_for_key(const QString &text, Qt::KeyboardModifiers modifiers);

// How an answer looks: open to a tap, chosen but not judged, the right one, the wrong one the
// learner took, or one passed over in a judged question.
enum class AnswerMark { Open, Chosen, Right, Wrong, Passed };
// The mark of answer among those of a question, for the one chosen (-1 for none) and the right
// one (-1 for none). The right answer wears its mark over the learner's choice.
AnswerMark answer_mark(int answer, int chosen, int right, bool judged);

} // namespace TicketViewRules
