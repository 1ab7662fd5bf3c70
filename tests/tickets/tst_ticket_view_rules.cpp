/*
 * Tables of inputs and expected results pin down the rules behind the ticket view: pass mark,
 * clock, answer labels, progress and keys. Each slot ending in _data fills rows, and Qt Test then
 * runs the slot of the same name once per row, reading the columns back with QFETCH by name and
 * type. The rules are called as plain functions on values, so no row depends on another and no
 * window is needed.
 */
#include "tickets/ticket_view_rules.h"

#include <QTest>

namespace Rules = TicketViewRules;

class TicketViewRulesTest : public QObject {
    Q_OBJECT

private slots:
    void pass_mark_data();
    void pass_mark();
    void clock_text_data();
    void clock_text();
    void answer_text_data();
    void answer_text();
    void right_answer_data();
    void right_answer();
    void progress_data();
    void progress();
    void answer_keys_data();
    void answer_keys();
    void answer_marks_data();
    void answer_marks();
};

// The share is rounded to a whole percent before it is held against 90. 26 of 29 is 89.66, which
// rounds to 90 and passes; 17 of 19 is 89.47, which rounds to 89 and fails. Zero questions must
// give a plain false instead of dividing by zero.
void TicketViewRulesTest::pass_mark_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("passed");
    QTest::newRow("18 of 20 is 90") << 18 << 20 << true;
    QTest::newRow("17 of 20 is 85") << 17 << 20 << false;
    QTest::newRow("26 of 29 rounds up to 90") << 26 << 29 << true;
    QTest::newRow("17 of 19 rounds down to 89") << 17 << 19 << false;
    QTest::newRow("all of 1") << 1 << 1 << true;
    QTest::newRow("no questions") << 0 << 0 << false;
}

void TicketViewRulesTest::pass_mark()
{
    QFETCH(int, right);
    QFETCH(int, total);
    QFETCH(bool, passed);
    QCOMPARE(Rules::passed(right, total), passed);
}

void TicketViewRulesTest::clock_text_data()
{
    // Qt Test checks a streamed value's type against the column's, so the whole numbers below are
    // wrapped in qint64.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00";
    QTest::newRow("a minute and five") << qint64(65) << "01:05";
    // Minutes carry on past 59 because there is no hours field: 4503 = 75 * 60 + 3.
    QTest::newRow("past an hour, minutes not capped") << qint64(4503) << "75:03";
    QTest::newRow("negative") << qint64(-3) << "00:00";
}

void TicketViewRulesTest::clock_text()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(Rules::clock_text(seconds), text);
}

void TicketViewRulesTest::answer_text_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << 0 << "А. один";
    QTest::newRow("fourth") << 3 << "Г. четыре";
    // Index 4 is inside the list but has no letter of its own, so the text is still shown, behind
    // a question mark. Only an index outside the list gives the dash.
    QTest::newRow("past the letters") << 4 << "?. пять";
    QTest::newRow("none") << -1 << "—";
    QTest::newRow("a number for a text") << 5 << "?. 60";
    QTest::newRow("outside the list") << 6 << "—";
}

void TicketViewRulesTest::answer_text()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    // The list has six entries, so 5 is the last valid index and 6 the first one outside. The last
    // entry is a number, which must come out as the text 60, not as an empty string.
    QCOMPARE(Rules::answer_text(QJsonArray{"один", "два", "три", "четыре", "пять", 60}, index), text);
}

void TicketViewRulesTest::right_answer_data()
{
    QTest::addColumn<QJsonValue>("correct");
    QTest::addColumn<int>("index");
    QTest::newRow("a whole number") << QJsonValue(2) << 2;
    // Undefined marks a question without the key at all; the test then leaves the key out of the
    // object.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << -1;
    QTest::newRow("a text") << QJsonValue("1") << -1;
    QTest::newRow("a fraction") << QJsonValue(1.5) << -1;
    // This is a whole number, but far outside the range of int, so the range has to be checked
    // before any conversion.
    QTest::newRow("huge") << QJsonValue(1e300) << -1;
    // Any unusable value becomes -1, the same result as a missing key; the -2 is not handed
    // through.
    QTest::newRow("negative") << QJsonValue(-2) << -1;
}

void TicketViewRulesTest::right_answer()
{
    QFETCH(QJsonValue, correct);
    QFETCH(int, index);
    QJsonObject question{{"id", "q"}};
    if (!correct.isUndefined())
        question.insert("correct", correct);
    QCOMPARE(Rules::correct_index(question), index);
}

// The share counts the questions before the current one, (position - 1) / count with positions
// starting at 1. The 11th of 20 gives 10 / 20 = 0.5, and the last gives 19 / 20 = 0.95, so the bar
// is not yet full while the last question is open.
void TicketViewRulesTest::progress_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("share");
    QTest::newRow("first of 20") << 1 << 20 << 0.0;
    QTest::newRow("11th of 20") << 11 << 20 << 0.5;
    QTest::newRow("last of 20") << 20 << 20 << 0.95;
    QTest::newRow("no questions") << 1 << 0 << 0.0;
}

void TicketViewRulesTest::progress()
{
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(double, share);
    QCOMPARE(Rules::progress_before(position, count), share);
}

void TicketViewRulesTest::answer_keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("index");
    // clang-format off
    QTest::newRow("1")                << "1"  << int(Qt::NoModifier)     << 0;
    QTest::newRow("4")                << "4"  << int(Qt::NoModifier)     << 3;
    QTest::newRow("5")                << "5"  << int(Qt::NoModifier)     << -1;
    QTest::newRow("Б")                << "Б"  << int(Qt::NoModifier)     << 1;
    QTest::newRow("г in lower case")  << "г"  << int(Qt::NoModifier)     << 3;
    // Latin B looks like the Cyrillic letter of the third answer but is a different character, so
    // it picks nothing.
    QTest::newRow("Latin B")          << "B"  << int(Qt::NoModifier)     << -1;
    QTest::newRow("two keys")         << "12" << int(Qt::NoModifier)     << -1;
    QTest::newRow("nothing")          << ""   << int(Qt::NoModifier)     << -1;
    // Keypad and Shift still let a key pick an answer, while Ctrl and Alt turn it into a shortcut
    // that must not.
    QTest::newRow("number pad 2")     << "2"  << int(Qt::KeypadModifier) << 1;
    QTest::newRow("В with Shift")     << "В"  << int(Qt::ShiftModifier)  << 2;
    QTest::newRow("Ctrl+1")           << "1"  << int(Qt::ControlModifier) << -1;
    QTest::newRow("Alt+А")            << "А"  << int(Qt::AltModifier)    << -1;
    // clang-format on
}

void TicketViewRulesTest::answer_keys()
{
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(int, index);
    QCOMPARE(Rules::answer_for_key(text, Qt::KeyboardModifiers(modifiers)), index);
    // The text-only function knows nothing of modifiers, so it can agree only on rows without
    // them: for Ctrl+1 it would see just "1" and return 0, not -1.
    if (modifiers == Qt::NoModifier)
        QCOMPARE(Rules::answer_for_key_text(text), index);
}

void TicketViewRulesTest::answer_marks_data()
{
    // The marks of answers 0, 1 and 2: Open, Chosen, Right, Wrong, Passed.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("judged");
    QTest::addColumn<QString>("marks");
    // clang-format off
    QTest::newRow("nothing chosen yet")          << -1 << 1  << false << "OOO";
    // The right index is 1 here, yet answer 1 stays Open: nothing about the right answer may show
    // before the check.
    QTest::newRow("chosen, not checked")         << 2  << 1  << false << "OOC";
    QTest::newRow("checked right")               << 1  << 1  << true  << "PRP";
    QTest::newRow("checked wrong")               << 0  << 2  << true  << "WPR";
    // With -1 as the right index no answer is marked Right, and the chosen one counts as Wrong.
    QTest::newRow("no right answer in the data") << 1  << -1 << true  << "PWP";
    // clang-format on
}

void TicketViewRulesTest::answer_marks()
{
    QFETCH(int, chosen);
    QFETCH(int, right);
    QFETCH(bool, judged);
    QFETCH(QString, marks);
    using Mark = Rules::AnswerMark;
    // One letter per mark turns the three results into a single string, so a failed row prints all
    // three at once. The position in the string is the answer's index.
    const QHash<Mark, QChar> letters{
        {Mark::Open, 'O'}, {Mark::Chosen, 'C'}, {Mark::Right, 'R'}, {Mark::Wrong, 'W'}, {Mark::Passed, 'P'}};
    QString shown;
    for (int answer = 0; answer < 3; ++answer)
        shown += letters.value(Rules::answer_mark(answer, chosen, right, judged));
    QCOMPARE(shown, marks);
}

QTEST_GUILESS_MAIN(TicketViewRulesTest)
#include "tst_ticket_view_rules.moc"
