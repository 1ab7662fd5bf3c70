/*
 * Turns indexes, catalogue JSON, key text and times into the strings, verdicts and marks that a
 * ticket run shows, without keeping state of its own. An index of -1 means no answer throughout,
 * so what correct_index or answer_for_key gives can be compared with a list position as it is.
 */
#include "tickets/ticket_view_rules.h"

#include "platform/json_text.h"
#include "tickets/ticket_keys.h"
#include "tickets/ticket_store.h"

namespace TicketViewRules {

QString letter(int index)
{
    return index >= 0 && index < LETTERS.size() ? LETTERS.at(index) : QStringLiteral("?");
}

QString answer_text(const QJsonArray &answers, int index)
{
    if (index < 0 || index >= answers.size())
        return QStringLiteral("—");
    // Read as the answer buttons read it, so that the review names the answer the learner saw.
    return letter(index) + QStringLiteral(". ") + json_text(answers.at(index), JsonText::DISPLAY);
}

bool askable(const QJsonValue &entry)
{
    const QJsonValue answers = entry.toObject().value(TicketKeys::kAnswers);
    return entry.isObject() && answers.isArray() && !answers.toArray().isEmpty();
}

QJsonArray askable_only(const QJsonArray &entries)
{
    QJsonArray out;
    for (const QJsonValue &entry : entries) {
        if (askable(entry))
            out.append(entry);
    }
    return out;
}

int correct_index(const QJsonObject &question)
{
    const QJsonValue value = question.value(QStringLiteral("correct"));
    if (!value.isDouble())
        return -1;
    // The range is tested before the cast, as int() of a double past its range is undefined. 2.0
    // gives 2; 2.5 is cut to 2, differs from itself and gives -1.
    const double number = value.toDouble();
    // A fraction or a number past any answer list names no answer.
    return number >= 0 && number < 1e6 && number == double(int(number)) ? int(number) : -1;
}

QString clock_text(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool passed(int right, int total)
{
    return TicketStore::score(right, total) >= FAIL_THRESHOLD;
}

double progress_before(int position, int count)
{
    if (count <= 0 || position <= 1)
        return 0.0;
    // Position 3 of 20 gives 2 / 20 = 0.1. The cap at count + 1 keeps a later position at 1.0.
    return double(std::min(position, count + 1) - 1) / count;
}

int answer_for_key_text(const QString &text)
{
    if (text.size() != 1)
        return -1;
    const QChar c = text.at(0);
    if (c >= QLatin1Char('1') && c <= QLatin1Char('4'))
        return c.unicode() - '1';
    // indexOf gives -1 for a character that is no answer letter.
    const int at = LETTERS.indexOf(QString(c.toUpper()));
    return at;
}

int answer_for_key(const QString &text, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return -1;
    return answer_for_key_text(text);
}

AnswerMark answer_mark(int answer, int chosen, int right, bool judged)
{
    if (!judged)
        return answer == chosen ? AnswerMark::Chosen : AnswerMark::Open;
    // With chosen 2 and right 0, answer 0 is Right, 2 Wrong and 1 Passed.
    if (answer == right)
        return AnswerMark::Right;
    return answer == chosen ? AnswerMark::Wrong : AnswerMark::Passed;
}

} // namespace TicketViewRules
