/*
 * These tests drive a ticket view through whole runs on a catalogue written for the test and
 * compare its labels, colours and state with expected values, along with what reaches the progress
 * store. Before each test a view is built over a fresh section, with a clock that moves only when
 * a test advances it. A run alternates choose() and act(): the first act() checks the chosen
 * answer and counts it, the next moves on or shows the result. Texts and widgets are looked up by
 * object name, so renaming a widget in the view breaks the lookups here.
 */
#include "picture_rows.h"
#include "platform/ini_store.h"
#include "ticket_fixture.h"
#include "tickets/ticket_store.h"
#include "tickets/ticket_view.h"
#include "tickets/ticket_widgets.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Ticket "1": 20 questions of three answers, the right one at number % 3.
QJsonObject twenty_questions()
{
    QJsonArray questions;
    // Numbers start at 1 and the right index cycles 1, 2, 0: question 1 is right at 1, question 2
    // at 2, question 3 at 0. Several tests rely on this to know whether a fixed choice is right.
    for (int n = 1; n <= 20; ++n) {
        questions.append(QJsonObject{{"id", QStringLiteral("t1q%1").arg(n)},
                                     {"number", n},
                                     {"text", QStringLiteral("Вопрос номер %1").arg(n)},
                                     {"answers", QJsonArray{"Первый", "Второй", "Третий"}},
                                     {"correct", n % 3},
                                     {"explanation", QStringLiteral("Пояснение %1 (п. 1.2 ПДД).").arg(n)}});
    }
    return QJsonObject{{"id", "1"}, {"title", "Билет 1"}, {"category", "AB"}, {"questions", questions}};
}

// Ticket "2": the faults a catalogue may carry.
QJsonObject odd_questions()
{
    // The ticket itself has no title. Its first question lacks a number, a right answer and an
    // explanation, the second has an explanation of blanks only, and the third names a picture
    // with blanks around the path, which the expected warning shows trimmed.
    return QJsonObject{
        {"id", "2"},
        {"category", "CD"},
        {"questions",
         QJsonArray{
             QJsonObject{{"id", "t2q1"}, {"text", "Без правильного ответа"}, {"answers", QJsonArray{"Да", "Нет"}}},
             QJsonObject{{"id", "t2q2"},
                         {"number", 2},
                         {"text", "Без пояснения"},
                         {"answers", QJsonArray{"Да", "Нет"}},
                         {"correct", 1},
                         {"explanation", "  "}},
             QJsonObject{{"id", "t2q3"},
                         {"number", 3},
                         {"text", "С картинкой, которой нет"},
                         {"image", " pictures/none.png "},
                         {"answers", QJsonArray{"Да", "Нет"}},
                         {"correct", 0}}}}};
}

// A ticket as the learner sees it, for the pictures.
QJsonObject real_ticket()
{
    // The right answers are 0 and 1. The first question has three answers and the second four, and
    // the key test needs the fourth one. Both tests that finish or restart this ticket depend on
    // these indexes.
    return QJsonObject{
        {"id", "7"},
        {"title", "Билет 7"},
        {"category", "AB"},
        {"questions",
         QJsonArray{
             QJsonObject{{"id", "t7q1"},
                         {"number", 1},
                         {"text", "Разрешено ли водителю пользоваться телефоном во время движения?"},
                         {"answers",
                          QJsonArray{"Разрешено только с устройством, позволяющим вести переговоры без "
                                     "использования рук",
                                     "Разрешено в населённых пунктах", "Запрещено в любом случае"}},
                         {"correct", 0},
                         {"explanation",
                          "Во время движения водителю запрещено пользоваться телефоном, не "
                          "оборудованным устройством для переговоров без использования рук "
                          "(п. 2.7 ПДД)."}},
             QJsonObject{{"id", "t7q2"},
                         {"number", 2},
                         {"text", "С какой максимальной скоростью можно ехать в жилой зоне?"},
                         {"answers", QJsonArray{"10 км/ч", "20 км/ч", "40 км/ч", "60 км/ч"}},
                         {"correct", 1},
                         {"explanation", "В жилых зонах скорость не должна превышать 20 км/ч (п. 10.2 ПДД)."}}}}};
}

} // namespace

// QObject has to come first among the bases, since moc requires it. Qt Test runs each private slot
// as a test, except init() and cleanup(), which it calls around every test and every data row, and
// the slots ending in _data, which supply the rows for the slot of the same name.
class TicketViewTest : public QObject, public TicketFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missing_state_names_the_title_data();
    void missing_state_names_the_title();
    void answer_is_chosen_then_checked();
    void result_against_the_pass_mark_data();
    void result_against_the_pass_mark();
    void question_without_right_answer_or_explanation();
    void missing_picture_is_logged_once();
    void picture_opens_full_size_and_closes_on_a_press();
    void window_without_layers_keeps_the_view_over_its_owner();
    void hand_picked_run_counts_answers_and_saves_no_result();
    void leaving_halfway_keeps_the_counted_answers();
    void restart_clears_the_run_and_adds_an_attempt();
    void progress_bar_follows_the_run();
    void run_asks_only_question_records();
    void clock_runs_on_while_the_section_is_away();
    void keys_choose_check_and_leave();
    void pictures_data();
    void pictures();

private:
    // Builds a view from the current clock_, progress_, catalog_ and section_, so all four must be
    // set before the call.
    TicketView *make_view();
    // A key that types text, as a Russian layout sends its letters.
    void type(const QString &text);

    // The owner handed to the view; hiding it hides the view too. Neither pointer is deleted by
    // this class.
    QWidget *section_ = nullptr;
    TicketView *view_ = nullptr;
    // What write_catalogue() returned, kept so that a test can open a second store on the same
    // catalogue.
    QString catalog_;
};

// The order matters: the fixture is started first, then the catalogue is written, then the section
// is opened, because make_view() uses the results of all three.
void TicketViewTest::init()
{
    start_tickets();
    // Index 1 is question number 2, whose right answer is 2 % 3 = 2. It is the one entry of the
    // "mixed" ticket that can be asked.
    const QJsonObject one = twenty_questions().value("questions").toArray().at(1).toObject();
    catalog_ = write_catalogue(
        {twenty_questions(), odd_questions(), real_ticket(),
         QJsonObject{{"id", "empty"}, {"title", "Пустой"}, {"questions", QJsonArray()}},
         QJsonObject{{"id", "junk"}, {"title", "Мусор"}, {"questions", QJsonArray{1, "вопрос"}}},
         QJsonObject{{"id", "mixed"},
                     {"title", "Билет 8"},
                     {"category", "AB"},
                     // Besides entries that are no records, questions with nothing to tap.
                     {"questions",
                      QJsonArray{"x", one, 5, QJsonObject{{"id", "none"}, {"text", "Без ответов"}},
                                 QJsonObject{{"id", "blank"}, {"text", "Пустой список"}, {"answers", QJsonArray()}},
                                 QJsonObject{{"id", "text"}, {"text", "Ответы текстом"}, {"answers", "Да"}}}}}});
    section_ = open_section();
    view_ = make_view();
}

void TicketViewTest::cleanup()
{
    // The pointers are cleared before the fixture stops, so neither is left pointing at a widget
    // from the finished test.
    view_ = nullptr;
    section_ = nullptr;
    stop_tickets();
}

TicketView *TicketViewTest::make_view()
{
    // The view takes the store over through the unique_ptr; tests reach it again with
    // view_->store().
    return new TicketView({*clock_, std::make_unique<TicketStore>(progress_, catalog_)}, section_);
}

void TicketViewTest::type(const QString &text)
{
    // The key code is Key_unknown, so the view can recognise the key only by its text. That is
    // what makes Cyrillic letters testable without a Russian layout.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    // The event goes to the focused widget as a real key press would, and to the view when nothing
    // has the focus.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : view_, &press);
}

void TicketViewTest::missing_state_names_the_title_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unknown id, a title") << "99"
                                         << "Билет 99"
                                         << "Билет 99";
    QTest::newRow("unknown id, no title") << "99"
                                          << ""
                                          << "Билет";
    // The catalogue names this ticket "Пустой", yet the expected heading is the plain "Билет": in
    // the missing state the heading comes from the caller's title, not from the catalogue.
    QTest::newRow("no questions") << "empty"
                                  << ""
                                  << "Билет";
    QTest::newRow("only entries that are no questions") << "junk"
                                                        << ""
                                                        << "Билет";
    // Ids are matched exactly. " 1" is not "1", so an existing ticket is still reported as
    // missing.
    QTest::newRow("id with a blank") << " 1"
                                     << "Билет 1"
                                     << "Билет 1";
}

void TicketViewTest::missing_state_names_the_title()
{
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    // All rows, whether the id is unknown or the ticket has nothing to ask, must end in the same
    // state with an empty subtitle, no progress and a disabled action button.
    view_->open_ticket(id, title);
    QCOMPARE(view_->state(), TicketView::State::Missing);
    QVERIFY(view_->isVisible());
    QCOMPARE(text("TicketTitle"), shown);
    QCOMPARE(text("TicketSubtitle"), QString());
    QCOMPARE(find<KitProgress>("TicketProgress")->value(), 0.0);
    QCOMPARE(text("TicketMissingText"), TicketView::MISSING_TEXT);
    QVERIFY(!find<KitButton>("TicketAction")->isEnabled());
    QSignalSpy closed(view_, &TicketView::closed);
    find<KitButton>("TicketMissingBack")->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!view_->isVisible());
    // Opening and leaving a missing ticket must write nothing, not even an empty progress file.
    QVERIFY(!QFile::exists(progress_->path()));
}

void TicketViewTest::answer_is_chosen_then_checked()
{
    view_->open_ticket("1");
    auto *action = find<KitButton>("TicketAction");
    QCOMPARE(view_->state(), TicketView::State::Answering);
    QCOMPARE(text("TicketTitle"), QString("Билет 1"));
    QCOMPARE(text("TicketSubtitle"), QString("Вопрос 1 из 20 · AB"));
    QCOMPARE(action->text(), QString("Проверить"));
    QVERIFY(!action->isEnabled());
    // With no answer chosen the button is disabled, and a click on it must leave the run where it
    // is.
    action->click();
    QCOMPARE(view_->state(), TicketView::State::Answering);

    auto *first = find<TicketAnswerButton>("TicketAnswer0");
    auto *second = find<TicketAnswerButton>("TicketAnswer1");
    QCOMPARE(first->text(), QString("А. Первый"));
    QTest::mouseClick(first, Qt::LeftButton);
    QVERIFY(action->isEnabled());
    // A chosen answer is marked by its border alone; the fill stays neutral until the check, so
    // the choice gives no hint whether it is right.
    QCOMPARE(first->box().border_color, UIKit::ACCENT);
    QCOMPARE(first->box().fill, UIKit::SURFACE);
    // A second choice replaces the first, whose border must go back to the ordinary colour.
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(view_->choice(0), 1);
    QCOMPARE(first->box().border_color, UIKit::BORDER);
    QCOMPARE(second->box().border_color, UIKit::ACCENT);

    // Question 1 is right at index 1.
    action->click();
    QCOMPARE(view_->state(), TicketView::State::Checked);
    QCOMPARE(second->box().fill, TicketAnswerButton::CORRECT_FILL);
    QCOMPARE(second->box().border_color, UIKit::SUCCESS);
    QCOMPARE(first->text_color(), UIKit::MUTED);
    QVERIFY(!first->isEnabled());
    // The verdict panel is found by name, and its text is read from the first label inside it.
    QCOMPARE(find<KitPanel>("TicketVerdict")->findChild<QLabel *>()->text(), QString("Верно"));
    QCOMPARE(text("TicketExplanationText"), QString("Пояснение 1 (п. 1.2 ПДД)."));
    // After the check the choice is fixed: choose(0) is ignored and the answer stays at 1.
    view_->choose(0);
    QCOMPARE(view_->choice(0), 1);
    QCOMPARE(action->text(), QString("Далее"));
    // The answer is counted at the check, long before the ticket is finished, and is stored with
    // the id of the ticket it was asked in.
    QCOMPARE(view_->store().question_stats("t1q1").value("correct"), QJsonValue(1));
    QCOMPARE(view_->store().question_stats("t1q1").value("ticketId"), QJsonValue("1"));

    // A wrong answer is marked in the wrong colours beside the right one.
    action->click();
    QCOMPARE(text("TicketSubtitle"), QString("Вопрос 2 из 20 · AB"));
    QVERIFY(!action->isEnabled());
    // Question 2 is right at 2 % 3 = 2, so index 0 is wrong; the buttons at 0 and 2 must then
    // carry the wrong and the right colours.
    view_->choose(0);
    action->click();
    QCOMPARE(find<TicketAnswerButton>("TicketAnswer0")->box().fill, TicketAnswerButton::WRONG_FILL);
    QCOMPARE(find<TicketAnswerButton>("TicketAnswer0")->box().border_color, UIKit::DANGER);
    QCOMPARE(find<TicketAnswerButton>("TicketAnswer2")->box().fill, TicketAnswerButton::CORRECT_FILL);
    QCOMPARE(find<KitPanel>("TicketVerdict")->findChild<QLabel *>()->text(), QString("Ошибка"));
    QCOMPARE(view_->mistakes().size(), 1);
    QCOMPARE(view_->mistakes().at(0).toObject().value("id"), QJsonValue("t1q2"));
}

void TicketViewTest::result_against_the_pass_mark_data()
{
    QTest::addColumn<QList<int>>("wrong");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("no mistakes") << QList<int>{} << "100 %"
                                 << "Сдано";
    // 18 right of 20 is exactly 90, so this row pins that the pass mark itself still passes.
    QTest::newRow("two mistakes, 90") << QList<int>{3, 7} << "90 %"
                                      << "Сдано";
    // 17 right of 20 is 85, below the mark. The wrong ones include the first and the last
    // question, so mistakes at both ends of the run are covered.
    QTest::newRow("three mistakes, 85") << QList<int>{1, 2, 20} << "85 %"
                                        << "Не сдано";
}

void TicketViewTest::result_against_the_pass_mark()
{
    QFETCH(QList<int>, wrong);
    QFETCH(QString, score);
    QFETCH(QString, verdict);
    view_->open_ticket("1");
    // 125.4 seconds count as 125, shown as 02:05 on the clock and stored as 125. The time is
    // advanced once, before the first answer, and stays put for the rest of the run.
    clock_->advance(125'400);
    for (int n = 1; n <= 20; ++n) {
        // (n + 1) % 3 always differs from n % 3, so it is a sure wrong answer: question 3 is right
        // at 0 and gets 1, question 20 is right at 2 and gets 0.
        view_->choose(wrong.contains(n) ? (n + 1) % 3 : n % 3);
        view_->act();
        // The button text is read between the two act() calls, while the answer is checked; only
        // the last question offers the result instead of the next question.
        QCOMPARE(find<KitButton>("TicketAction")->text(), n == 20 ? QString("Показать результат") : QString("Далее"));
        view_->act();
    }
    QCOMPARE(view_->state(), TicketView::State::Result);
    QVERIFY(!view_->clock_running());
    QCOMPARE(text("TicketSubtitle"), QString("Результат"));
    QCOMPARE(text("TicketClock"), QString("02:05"));
    QCOMPARE(text("TicketScore"), score);
    QCOMPARE(find<KitPanel>("TicketPassChip")->findChild<QLabel *>()->text(), verdict);
    QCOMPARE(find<KitPanel>("TicketRightChip")->findChild<QLabel *>()->text(),
             QStringLiteral("Правильно %1 из 20").arg(20 - wrong.size()));
    QCOMPARE(text("TicketTimeLine"), QString("Время: 02:05 · порог сдачи 90 %"));
    QCOMPARE(find<KitButton>("TicketAction")->text(), QString("Пройти заново"));
    // The praise for a faultless run and the review of mistakes exclude each other, so each branch
    // also checks that the other one is absent.
    if (wrong.isEmpty()) {
        QCOMPARE(text("TicketPerfect"), TicketView::PERFECT_TEXT);
        QVERIFY(!find("TicketReviewHeading"));
    } else {
        QVERIFY(!find("TicketPerfect"));
        QCOMPARE(text("TicketReviewHeading"), QStringLiteral("Разбор ошибок (%1)").arg(wrong.size()));
        // In the order made, each with its number, both answers and the explanation.
        for (int i = 0; i < wrong.size(); ++i) {
            QStringList lines;
            // The labels are compared as one list, so a missing, extra or reordered text in the
            // card fails the test.
            for (QLabel *label : find(QStringLiteral("TicketMistake%1").arg(i))->findChildren<QLabel *>())
                lines.append(label->text());
            const int n = wrong.at(i);
            const QStringList answers{"А. Первый", "Б. Второй", "В. Третий"};
            QCOMPARE(lines,
                     (QStringList{QStringLiteral("Вопрос %1").arg(n), QStringLiteral("Вопрос номер %1").arg(n),
                                  "Ваш ответ: " + answers.at((n + 1) % 3), "Правильно: " + answers.at(n % 3),
                                  QStringLiteral("Пояснение %1 (п. 1.2 ПДД).").arg(n)}));
        }
    }
    const QJsonObject best = view_->store().best("1");
    // The number before the blank is the stored percentage: "85 %" gives 85.
    QCOMPARE(best.value("last").toInt(), score.section(' ', 0, 0).toInt());
    QCOMPARE(best.value("attempts"), QJsonValue(1));
    QCOMPARE(best.value("seconds"), QJsonValue(125));
    QCOMPARE(view_->store().last_ticket(), QString("1"));
    QStringList saved;
    // The mistakes are read from the progress file by its path rather than through the view's
    // store, which shows that finishing the run has written them out.
    for (const QJsonValue &id : IniStore::load(progress_->path())->value("tickets/1", "mistakes").toArray())
        saved.append(id.toString());
    QStringList expected;
    for (int n : wrong)
        expected.append(QStringLiteral("t1q%1").arg(n));
    QCOMPARE(saved, expected);
}

void TicketViewTest::question_without_right_answer_or_explanation()
{
    // The expected warning must be registered before the picture is looked up. Qt Test also fails
    // the test if the message never comes, so this line checks that it is logged.
    QTest::ignoreMessage(QtWarningMsg, "TicketStore: нет картинки pictures/none.png");
    view_->open_ticket("2");
    QCOMPARE(text("TicketTitle"), QString("Билет"));
    view_->choose(1);
    view_->act();
    // No answer is right: the chosen one is wrong and none is marked right.
    QCOMPARE(find<TicketAnswerButton>("TicketAnswer1")->box().fill, TicketAnswerButton::WRONG_FILL);
    QCOMPARE(find<TicketAnswerButton>("TicketAnswer0")->box().fill, UIKit::SURFACE_ALT);
    // Without an explanation the card holds the verdict and the caption only.
    QVERIFY(find("TicketExplanation"));
    QCOMPARE(text("TicketExplanationCaption"), QString("Пояснение"));
    QVERIFY(!find("TicketExplanationText"));
    view_->act();
    // The second question is right at 1, so this answer adds no mistake.
    view_->choose(1);
    view_->act();
    // The explanation card holds the verdict and the caption; a blank text is shown as given.
    QVERIFY(find("TicketExplanation"));
    QCOMPARE(text("TicketExplanationCaption"), QString("Пояснение"));
    view_->act();
    // The third question is right at 0. With the first, which has no right answer, that makes the
    // two mistakes in the heading below.
    view_->choose(1);
    view_->act();
    view_->act();
    QCOMPARE(view_->state(), TicketView::State::Result);
    QCOMPARE(text("TicketReviewHeading"), QString("Разбор ошибок (2)"));
    QStringList first;
    for (QLabel *label : find("TicketMistake0")->findChildren<QLabel *>())
        first.append(label->text());
    // Numbered by its place in the run; its right answer is none.
    QCOMPARE(first, (QStringList{"Вопрос 1", "Без правильного ответа", "Ваш ответ: Б. Нет", "Правильно: —"}));
    QStringList second;
    for (QLabel *label : find("TicketMistake1")->findChildren<QLabel *>())
        second.append(label->text());
    QCOMPARE(second, (QStringList{"Вопрос 3", "С картинкой, которой нет", "Ваш ответ: Б. Нет", "Правильно: А. Да"}));
}

void TicketViewTest::missing_picture_is_logged_once()
{
    const QJsonObject question = odd_questions().value("questions").toArray().at(2).toObject();
    QTest::ignoreMessage(QtWarningMsg, "TicketStore: нет картинки pictures/none.png");
    QVERIFY(view_->question_image(question).isNull());
    QVERIFY(view_->question_image(question).isNull());
    // From here on a warning with this word fails the test. The picture has been looked up
    // already, so opening the ticket and reaching its third question must not log it again.
    QTest::failOnWarning(QRegularExpression("картинки"));
    view_->open_ticket("2");
    // Two rounds of choose, check and next lead to the third question, the one that names the
    // missing picture.
    for (int i = 0; i < 2; ++i) {
        view_->choose(0);
        view_->act();
        view_->act();
    }
    QVERIFY(!find("TicketPicture"));
}

void TicketViewTest::picture_opens_full_size_and_closes_on_a_press()
{
    QTest::failOnWarning(QRegularExpression("картинки"));
    const QJsonObject not_a_picture{{"id", "x"}, {"image", ":/test/not_a_picture.png"}};
    // An image that gives no picture must come back null without a warning that contains the word
    // watched for above.
    QVERIFY(view_->question_image(not_a_picture).isNull());
    const QJsonArray cards{QJsonObject{{"id", "p1"},
                                       {"text", "Что означает этот знак?"},
                                       {"image", "test/sign.png"},
                                       {"answers", QJsonArray{"Да", "Нет"}},
                                       {"correct", 0}}};
    view_->open_questions(cards);
    settle();
    auto *picture = find<TicketPicture>("TicketPicture");
    QVERIFY(picture);
    QCOMPARE(picture->image().size(), QSize(64, 40));
    // The picture is only 40 high, yet its widget must keep at least 200 scaled units, so small
    // pictures stay visible and easy to tap.
    QVERIFY(picture->height() >= UIKit::px(200));
    // A press carried off the picture before it is let go opens nothing.
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(10, 10));
    // The release lies 20 above the top edge, outside the widget.
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(10, -20));
    settle();
    QVERIFY(!find("TicketPictureViewer"));
    QTest::mouseClick(picture, Qt::LeftButton);
    settle();
    QWidget *viewer = find("TicketPictureViewer");
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->geometry(), view_->rect());
    // It follows the view when the window turns.
    const QSize size = view_->size();
    // Swapping width and height stands for turning the device. The old size is put back
    // afterwards, so the later steps run in the usual layout.
    view_->resize(size.height(), size.width());
    QCOMPARE(viewer->geometry(), view_->rect());
    view_->resize(size);
    // Keys wait while the picture is open; a back key closes the picture, not the view.
    type("1");
    QCOMPARE(view_->choice(0), -1);
    QSignalSpy closed(view_, &TicketView::closed);
    QTest::keyClick(view_, Qt::Key_Escape);
    QCOMPARE(closed.count(), 0);
    // The test does not return to the event loop, so pending deferred deletes are delivered by
    // hand. Without this the closed viewer could still be found by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!find("TicketPictureViewer"));
    QTest::mouseClick(picture, Qt::LeftButton);
    // The press alone closes the viewer; no release is sent.
    QTest::mousePress(find("TicketPictureViewer"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!find("TicketPictureViewer"));
    // The same key that was ignored under the open picture now chooses an answer, so closing the
    // picture gives the keys back to the view.
    type("1");
    QCOMPARE(view_->choice(0), 0);

    // Reached by Tab, Enter opens it as a tap does.
    QVERIFY(UIKit::tab_stops_within(view_).contains(picture));
    picture->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picture, Qt::Key_Return);
    QWidget *opened = find("TicketPictureViewer");
    QVERIFY(opened);
    // The picture may still receive keys while it is shown full size. Another opening key must not
    // stack a second viewer: the one found has to be the same object.
    QTest::keyClick(picture, Qt::Key_Space);
    QCOMPARE(find("TicketPictureViewer"), opened);
    QTest::keyClick(view_, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!find("TicketPictureViewer"));
}

void TicketViewTest::window_without_layers_keeps_the_view_over_its_owner()
{
    // A bare widget takes the place of the fixture's window. It lives on the stack and owns both
    // the section and the view, so they go with it at the end of the test.
    QWidget plain;
    plain.resize(300, 500);
    auto *owner = new QWidget(&plain);
    owner->resize(300, 500);
    plain.show();
    auto *view = new TicketView({*clock_, std::make_unique<TicketStore>(progress_, catalog_)}, owner);
    view->open_ticket("7");
    QCOMPARE(view->parentWidget(), owner);
    QVERIFY(!view->isWindow());
    QVERIFY(view->isVisible());
    QCOMPARE(view->geometry(), owner->rect());
}

void TicketViewTest::hand_picked_run_counts_answers_and_saves_no_result()
{
    // A result for ticket 7 is stored first, so that last_ticket() has a value the hand-picked run
    // could wrongly replace.
    view_->store().save_result("7", 1, 2, 10);
    const QJsonArray cards = view_->store().all_questions("AB");
    // The run keeps the given order, t1q4 and then t1q1, and drops the entry that is no question,
    // which leaves two.
    view_->open_questions(QJsonArray{cards.at(3), "not a card", cards.at(0)},
                          QStringLiteral("Повторение ошибок (%1)").arg(2));
    QVERIFY(view_->hand_picked());
    QCOMPARE(view_->question_count(), 2);
    QCOMPARE(text("TicketTitle"), QString("Повторение ошибок (2)"));
    QCOMPARE(text("TicketSubtitle"), QString("Вопрос 1 из 2 · повторение"));
    for (int i = 0; i < 2; ++i) {
        // Both questions are right at index 1 (4 % 3 and 1 % 3), so index 2 is wrong each time.
        view_->choose(2);
        view_->act();
        view_->act();
    }
    QCOMPARE(view_->state(), TicketView::State::Result);
    QCOMPARE(view_->store().question_stats("t1q4").value("wrong"), QJsonValue(1));
    // Answers of a hand-picked run are counted with an empty ticket id, although both questions
    // come from ticket 1.
    QCOMPARE(view_->store().question_stats("t1q4").value("ticketId"), QJsonValue(""));
    QCOMPARE(view_->store().best("1").value("attempts"), QJsonValue(0));
    QCOMPARE(view_->store().last_ticket(), QString("7"));

    // A list with no usable question ends in the missing state, like an empty ticket, and keeps
    // the given title.
    view_->open_questions({"nothing"}, QStringLiteral("Повторение ошибок"));
    QCOMPARE(view_->state(), TicketView::State::Missing);
    QCOMPARE(text("TicketTitle"), QString("Повторение ошибок"));
}

void TicketViewTest::leaving_halfway_keeps_the_counted_answers()
{
    QSignalSpy closed(view_, &TicketView::closed);
    view_->open_ticket("1");
    for (int n = 1; n <= 3; ++n) {
        view_->choose(0);
        view_->act();
        // The third answer is checked but not passed, so the view is left on a checked question.
        if (n < 3)
            view_->act();
    }
    find<KitButton>("TicketBack")->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!view_->isVisible());
    QCOMPARE(view_->state(), TicketView::State::Hidden);
    QVERIFY(!view_->clock_running());
    // Three checks give three counted answers, right or wrong. An unfinished run adds no attempt
    // and does not become the last ticket.
    QCOMPARE(view_->store().all_question_stats().size(), 3);
    QCOMPARE(view_->store().best("1").value("attempts"), QJsonValue(0));
    QCOMPARE(view_->store().last_ticket(), QString());
}

void TicketViewTest::restart_clears_the_run_and_adds_an_attempt()
{
    view_->open_ticket("7");
    clock_->advance(30'000);
    for (int i = 0; i < 2; ++i) {
        // Ticket 7 is right at 0 and then 1, while 1 - i gives 1 and then 0: both answers are
        // wrong, so the restart has mistakes to clear.
        view_->choose(1 - i);
        view_->act();
        view_->act();
    }
    QCOMPARE(view_->store().best("7").value("attempts"), QJsonValue(1));
    // Clicked, the button takes the focus and then goes with the result: the keys stay with the
    // view, on no control of its own.
    QApplication::setActiveWindow(window_.get());
    view_->setFocus();
    QTest::mouseClick(find<KitButton>("TicketAgain"), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), view_);
    QCOMPARE(view_->state(), TicketView::State::Answering);
    QCOMPARE(view_->current_index(), 0);
    QCOMPARE(text("TicketClock"), QString("00:00"));
    QCOMPARE(view_->choice(0), -1);
    QCOMPARE(view_->choice(1), -1);
    QVERIFY(view_->mistakes().isEmpty());
    QVERIFY(view_->clock_running());
    for (int i = 0; i < 2; ++i) {
        // Now both answers are right, which lifts the best score to 100.
        view_->choose(i);
        view_->act();
        view_->act();
    }
    // The clock has not moved since the restart, so the second run lasts 0 seconds, while its time
    // stamp still includes the 30 seconds of the first. The whole record is compared, so an added
    // field fails here too.
    QCOMPARE(
        view_->store().best("7"),
        (QJsonObject{{"best", 100}, {"attempts", 2}, {"last", 100}, {"seconds", 0}, {"at", "2026-03-01T09:00:30"}}));
}

void TicketViewTest::progress_bar_follows_the_run()
{
    view_->open_ticket("1");
    auto *bar = find<KitProgress>("TicketProgress");
    QCOMPARE(bar->value(), 0.0);
    for (int n = 1; n <= 10; ++n) {
        view_->choose(0);
        view_->act();
        view_->act();
    }
    QCOMPARE(text("TicketSubtitle"), QString("Вопрос 11 из 20 · AB"));
    // The bar shows finished questions, not the one on screen: at question 11 ten of 20 are done,
    // which is 0.5.
    QCOMPARE(bar->value(), 0.5);
    for (int n = 11; n <= 20; ++n) {
        view_->choose(0);
        view_->act();
        view_->act();
    }
    QCOMPARE(bar->value(), 1.0);
    // A missing ticket opened after a finished one must not keep the full bar.
    view_->open_ticket("99");
    QCOMPARE(bar->value(), 0.0);
}

void TicketViewTest::run_asks_only_question_records()
{
    view_->open_ticket("mixed");
    // Of the six entries, two are no records and three have no usable list of answers, so one
    // question is left.
    QCOMPARE(view_->question_count(), 1);
    // The subtitle counts places within the run: the question is numbered 2 in its ticket but is
    // shown as 1 of 1.
    QCOMPARE(text("TicketSubtitle"), QString("Вопрос 1 из 1 · AB"));
    QCOMPARE(text("TicketQuestionText"), QString("Вопрос номер 2"));
    view_->choose(2);
    view_->act();
    QCOMPARE(find<KitButton>("TicketAction")->text(), QString("Показать результат"));
    view_->act();
    QCOMPARE(chip_text("TicketRightChip"), QString("Правильно 1 из 1"));
    QCOMPARE(view_->store().best("mixed").value("last"), QJsonValue(100));
}

void TicketViewTest::clock_runs_on_while_the_section_is_away()
{
    QCOMPARE(text("TicketClock"), QString("00:00"));
    view_->open_ticket("1");
    // The clock shows what the last frame counted.
    clock_->advance(65'000 + RunClock::FRAME_MS);
    QCOMPARE(text("TicketClock"), QString("01:05"));
    // The shell shows another section: the view goes with its section, the run stays.
    section_->hide();
    QCoreApplication::processEvents();
    QVERIFY(!view_->isVisible());
    // A hidden view must leave no timer waiting on the clock, so the time away cannot come from
    // ticks.
    QCOMPARE(clock_->pending_timers(), 0);
    clock_->advance(60'000);
    section_->show();
    QCoreApplication::processEvents();
    QVERIFY(view_->isVisible());
    QCOMPARE(view_->state(), TicketView::State::Answering);
    // 65 seconds before hiding and 60 while hidden make 125, shown as 02:05 as soon as the section
    // is back, without another advance of the clock.
    QCOMPARE(text("TicketClock"), QString("02:05"));
    // Another ticket replaces the run, from zero.
    view_->open_ticket("7");
    QCOMPARE(text("TicketClock"), QString("00:00"));
    QCOMPARE(text("TicketSubtitle"), QString("Вопрос 1 из 2 · AB"));
}

void TicketViewTest::keys_choose_check_and_leave()
{
    view_->open_ticket("7");
    // Nothing to check yet: Enter does nothing.
    QTest::keyClick(view_, Qt::Key_Return);
    QCOMPARE(view_->state(), TicketView::State::Answering);
    type("3");
    QCOMPARE(view_->choice(0), 2);
    // This is the Cyrillic letter, matching the "А." in front of the first answer; small and
    // capital letters both choose.
    type("а");
    QCOMPARE(view_->choice(0), 0);
    QTest::keyClick(view_, Qt::Key_Return);
    QCOMPARE(view_->state(), TicketView::State::Checked);
    // Keys obey the same rule as taps: once checked, the answer cannot be changed.
    type("2");
    QCOMPARE(view_->choice(0), 0);
    QTest::keyClick(view_, Qt::Key_Enter);
    QCOMPARE(view_->current_index(), 1);
    type("Б");
    QCOMPARE(view_->choice(1), 1);
    // The number pad's digits and a capital typed with Shift choose too; Ctrl does not.
    QTest::keyClick(view_, Qt::Key_4, Qt::KeypadModifier);
    QCOMPARE(view_->choice(1), 3);
    QKeyEvent capital(QEvent::KeyPress, Qt::Key_unknown, Qt::ShiftModifier, "В");
    QApplication::sendEvent(view_, &capital);
    QCOMPARE(view_->choice(1), 2);
    QTest::keyClick(view_, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(view_->choice(1), 2);

    QSignalSpy closed(view_, &TicketView::closed);
    // Alt with Left leaves the view just as Escape does, and each way out sends closed() once.
    QTest::keyClick(view_, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(closed.count(), 1);
    view_->open_ticket("7");
    QTest::keyClick(view_, Qt::Key_Escape);
    QCOMPARE(closed.count(), 2);
    QVERIFY(!view_->isVisible());
}

void TicketViewTest::pictures_data()
{
    PictureRows::add();
}

void TicketViewTest::pictures()
{
    // The row supplies theme and scale. The section and view from init() are then replaced by new
    // ones of the size wanted for the pictures.
    PICTURE_ROW(theme, scale);
    view_ = nullptr;
    section_ = open_section(860);
    view_ = make_view();

    view_->open_ticket("7");
    // The question is right at 0, so the saved picture shows a wrong and a right mark together
    // with the explanation.
    view_->choose(2);
    view_->act();
    settle();
    QVERIFY(PictureRows::save(window_.get(), QStringLiteral("ticket_checked"), theme, scale));

    // The clock moves 83 seconds, which is 01:23. With the second answer right, the result picture
    // shows one of two right and one mistake to review.
    clock_->advance(83'000);
    view_->act();
    view_->choose(1);
    view_->act();
    view_->act();
    settle();
    QVERIFY(PictureRows::save(window_.get(), QStringLiteral("ticket_result"), theme, scale));
}

// Provides main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_MAIN(TicketViewTest)
#include "tst_ticket_view.moc"
