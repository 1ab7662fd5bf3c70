/*
 * Drives the speedrun screen through whole runs by clicks, keys and direct calls, and checks the
 * texts, colours, signals and stored records that come out. Before each test init() builds a small
 * catalogue and a screen over it; tests that need other tickets or the real shuffle call
 * make_run() again, which replaces both pointers. Time comes from the fixture's clock, which the
 * tests advance by hand, so an answer stays in its pause until pause_over(). The usual step is
 * therefore tap(), then pause_over(); after the last question that step takes the run to its
 * result and saves it.
 */
#include "picture_rows.h"
#include "ticket_fixture.h"
#include "tickets/speedrun.h"
#include "tickets/ticket_store.h"
#include "tickets/ticket_widgets.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// An entry that is no object gives an empty string and keeps its place, so junk that slips into a
// queue breaks the comparison instead of going unseen.
QStringList ids_of(const QJsonArray &queue)
{
    QStringList ids;
    for (const QJsonValue &question : queue)
        ids << question.toObject().value("id").toString();
    return ids;
}

// Reverses the list: an order unlike the catalogue's that a test can predict.
void reverse(QJsonArray &list)
{
    QJsonArray out;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        out.append(list.at(i));
    list = out;
}

} // namespace

class SpeedrunTest : public QObject, public TicketFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tap_is_judged_at_once();
    void answers_and_result_data();
    void answers_and_result();
    void finish_before_any_answer_keeps_the_records();
    void finish_in_the_pause_then_again_starts_on_the_first_question();
    void leaving_in_the_pause_after_the_last_answer_saves_nothing();
    void run_goes_on_to_its_end_and_saves_once();
    void infinite_runs_ask_each_question_once();
    void all_run_keeps_catalogue_order_and_names_tickets();
    void one_ticket_in_all_mode_data();
    void one_ticket_in_all_mode();
    void answers_stay_out_of_the_statistics();
    void empty_catalogue_shows_the_missing_state();
    void clock_counts_frames_and_stops_at_the_result();
    void keys_answer_and_leave();
    void pictures_data();
    void pictures();

private:
    void make_run(const QJsonArray &tickets, SpeedrunRules::Shuffle shuffle = {});
    // Taps the right answer of the current question, or a wrong one.
    void tap(bool right);
    // Lets the pause end.
    void pause_over() { clock_->advance(Speedrun::FEEDBACK_DELAY_MS); }
    // at() needs an index inside the queue, so this is for a run in play and not for the missing
    // state, where the queue has nothing to ask.
    QString current_id() const { return run_->queue().at(run_->position()).toObject().value("id").toString(); }

    // Plain pointers that this class does not delete: the screen is a child of the section and
    // goes with it. Both change with each make_run(), so a pointer kept from before the call must
    // not be used after it.
    QWidget *section_ = nullptr;
    Speedrun *run_ = nullptr;
};

void SpeedrunTest::init()
{
    start_tickets();
    // Five AB questions and two CD ones. With AB chosen by default, "all" asks a1q1 to a2q2 and
    // the reversed "infinite" asks a2q2 to a1q1.
    make_run({numbered_ticket("a1", "AB", 3, "Билет 1"), numbered_ticket("a2", "AB", 2, "Билет 2"),
              numbered_ticket("c1", "CD", 2, "Билет C")});
}

void SpeedrunTest::cleanup()
{
    // Cleared before the fixture is torn down, so that no pointer to a destroyed screen is left
    // for the next init().
    run_ = nullptr;
    section_ = nullptr;
    stop_tickets();
}

// An empty shuffle, the default, stands for reverse(), which makes the order of an infinite run
// predictable. The new store reads the catalogue written here but works over the fixture's
// progress, so a test can look at the records through either of them.
void SpeedrunTest::make_run(const QJsonArray &tickets, SpeedrunRules::Shuffle shuffle)
{
    run_ = nullptr;
    const QString catalog = write_catalogue(tickets);
    section_ = open_section();
    run_ = new Speedrun({*clock_, std::make_unique<TicketStore>(progress_, catalog),
                         shuffle ? std::move(shuffle) : SpeedrunRules::Shuffle(reverse)},
                        section_);
}

// The wrong answer is the one after the right, wrapping round at three: correct 1 taps 2, correct
// 2 taps 0. Each question must therefore have three answers. The click must also come outside the
// pause, because during it the buttons are disabled.
void SpeedrunTest::tap(bool right)
{
    const int correct = run_->queue().at(run_->position()).toObject().value("correct").toInt();
    QTest::mouseClick(
        find<TicketAnswerButton>(QStringLiteral("SpeedrunAnswer%1").arg(right ? correct : (correct + 1) % 3)),
        Qt::LeftButton);
}

void SpeedrunTest::tap_is_judged_at_once()
{
    QCOMPARE(text("SpeedrunScore"), Speedrun::IDLE_SCORE_LINE);
    run_->start_mode("infinite");
    QVERIFY(run_->isVisible());
    QCOMPARE(run_->state(), Speedrun::State::Playing);
    // The id is kept to show later that the question itself, and not just its position, stays the
    // same through the pause.
    const QString first = current_id();
    const int correct = run_->queue().at(0).toObject().value("correct").toInt();
    const int wrong = (correct + 1) % 3;
    tap(true);
    QCOMPARE(text("SpeedrunScore"), QString("Правильно 1 из 1 · серия 1"));
    // Looked up after the tap, so the checks see the buttons as the pause shows them: the right
    // one marked, the untouched wrong one muted, and both disabled.
    auto *right = find<TicketAnswerButton>(QStringLiteral("SpeedrunAnswer%1").arg(correct));
    auto *other = find<TicketAnswerButton>(QStringLiteral("SpeedrunAnswer%1").arg(wrong));
    QCOMPARE(right->box().fill, TicketAnswerButton::CORRECT_FILL);
    QCOMPARE(right->box().border_color, UIKit::SUCCESS);
    QCOMPARE(other->box().fill, UIKit::SURFACE_ALT);
    QCOMPARE(other->text_color(), UIKit::MUTED);
    QVERIFY(!right->isEnabled() && !other->isEnabled());

    // Taps in the pause, by call or by key, change nothing.
    run_->answer(wrong);
    // One millisecond short of the pause. The second call to answer() comes at its very edge and
    // must still be dropped; the single millisecond below then moves the run on.
    clock_->advance(Speedrun::FEEDBACK_DELAY_MS - 1);
    run_->answer(wrong);
    QCOMPARE(run_->answered(), 1);
    QCOMPARE(current_id(), first);
    QCOMPARE(run_->position(), 0);
    clock_->advance(1);
    QCOMPARE(run_->position(), 1);
    QVERIFY(!run_->locked());
    QCOMPARE(text("SpeedrunSubtitle"), QString("бесконечный · вопрос 2"));

    tap(false);
    // The position is still 1 during the pause, so the tapped button is found from that queue
    // entry by the same rule as in tap().
    auto *tapped = find<TicketAnswerButton>(
        QStringLiteral("SpeedrunAnswer%1").arg((run_->queue().at(1).toObject().value("correct").toInt() + 1) % 3));
    QCOMPARE(tapped->box().fill, TicketAnswerButton::WRONG_FILL);
    QCOMPARE(tapped->box().border_color, UIKit::DANGER);
    // One right and then one wrong answer: the tally goes from 1 of 1 to 1 of 2, and the streak
    // from 1 back to 0.
    QCOMPARE(text("SpeedrunScore"), QString("Правильно 1 из 2 · серия 0"));
}

// No row may have five taps: the "all" queue from init() holds five questions, and the end of the
// fifth pause would save the run before the button is pressed. The line shows the current streak
// and best_streak is the longest one: rrwr runs 1, 2, 0, 1, so the line says 1 and the chip says
// 2.
void SpeedrunTest::answers_and_result_data()
{
    QTest::addColumn<QString>("taps"); // r right, w wrong, then "Завершить"
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("tally");
    QTest::addColumn<int>("best_streak");
    // clang-format off
    QTest::newRow("right right wrong right") << "rrwr" << "Правильно 3 из 4 · серия 1" << 75 << "3 из 4" << 2;
    QTest::newRow("all wrong") << "www" << "Правильно 0 из 3 · серия 0" << 0 << "0 из 3" << 0;
    // 2 of 3 is 66.67 percent, which rounds to 67.
    QTest::newRow("two of three, halves up") << "rwr" << "Правильно 2 из 3 · серия 1" << 67 << "2 из 3" << 1;
    QTest::newRow("one right") << "r" << "Правильно 1 из 1 · серия 1" << 100 << "1 из 1" << 1;
    // clang-format on
}

void SpeedrunTest::answers_and_result()
{
    QFETCH(QString, taps);
    QFETCH(QString, line);
    QFETCH(int, score);
    QFETCH(QString, tally);
    QFETCH(int, best_streak);
    QSignalSpy saved(run_, &Speedrun::result_saved);
    run_->start_mode("all");
    // Each pause must end before the next tap, or the click would land on a disabled button and
    // the tally would fall short of the row.
    for (const QChar tap_kind : taps) {
        tap(tap_kind == 'r');
        pause_over();
    }
    QCOMPARE(text("SpeedrunScore"), line);
    // Answers alone save nothing; the save comes with the finish.
    QCOMPARE(saved.count(), 0);
    find<KitButton>("SpeedrunFinish")->click();
    QCOMPARE(run_->state(), Speedrun::State::Result);
    QCOMPARE(saved.count(), 1);
    // The signal carries the score, the right answers and the answered questions, in this order.
    QCOMPARE(saved.at(0).at(0).toInt(), score);
    QCOMPARE(saved.at(0).at(1).toInt(), int(taps.count('r')));
    QCOMPARE(saved.at(0).at(2).toInt(), int(taps.size()));
    QCOMPARE(text("SpeedrunTitle"), QString("Спидран завершён"));
    QCOMPARE(text("SpeedrunSubtitle"), QString("Итог"));
    QCOMPARE(text("SpeedrunResultScore"), QStringLiteral("%1 %").arg(score));
    QCOMPARE(chip_text("SpeedrunTallyChip"), tally);
    QCOMPARE(chip_text("SpeedrunStreakChip"), QStringLiteral("Серия %1").arg(best_streak));
    // No record was stored before, so the score and streak of this run are the record, even when
    // the score is 0.
    QCOMPARE(text("SpeedrunRecord"),
             QStringLiteral("Лучший результат: %1 % · лучшая серия %2").arg(score).arg(best_streak));
    QCOMPARE(text("SpeedrunScore"), line);
    const QJsonObject record = run_->store().speedrun_best("all");
    QCOMPARE(record.value("best").toInt(), score);
    QCOMPARE(record.value("streak").toInt(), best_streak);
    QCOMPARE(record.value("answered").toInt(), int(taps.size()));
    // The records are kept per mode, so an "all" run must leave the one of "infinite" alone.
    QVERIFY(run_->store().speedrun_best("infinite").value("answered").toInt() == 0);
    // A second press changes nothing.
    run_->finish();
    QCOMPARE(saved.count(), 1);
}

void SpeedrunTest::finish_before_any_answer_keeps_the_records()
{
    // 4 of 5 stores a best score of 80, with streak 3 and 5 answered.
    run_->store().save_speedrun("infinite", 4, 5, 3);
    QSignalSpy saved(run_, &Speedrun::result_saved);
    // A name that is no mode starts an infinite run, which is the mode the record above belongs
    // to.
    run_->start_mode("anything");
    QCOMPARE(run_->mode(), QString("infinite"));
    run_->finish();
    QCOMPARE(saved.count(), 1);
    // A run without answers is still saved, as 0 of 0, and its score is 0.
    QCOMPARE(saved.at(0), (QList<QVariant>{0, 0, 0}));
    QCOMPARE(text("SpeedrunResultScore"), QString("0 %"));
    QCOMPARE(text("SpeedrunRecord"), QString("Лучший результат: 80 % · лучшая серия 3"));
    const QJsonObject record = run_->store().speedrun_best("infinite");
    QCOMPARE(record.value("best").toInt(), 80);
    QCOMPARE(record.value("streak").toInt(), 3);
    // The best score and streak keep their highest value, but answered belongs to the last run, so
    // the 5 gives way to 0.
    QCOMPARE(record.value("answered").toInt(), 0);
}

void SpeedrunTest::finish_in_the_pause_then_again_starts_on_the_first_question()
{
    QSignalSpy saved(run_, &Speedrun::result_saved);
    run_->start_mode("all");
    tap(true);
    // finish() has to drop this pending pause. If it lived on, it would end inside the next run
    // and move that run to its second question; the two advances after the restart would show it.
    QVERIFY(run_->pause_pending());
    run_->finish();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0), (QList<QVariant>{100, 1, 1}));
    QVERIFY(!run_->pause_pending());
    find<KitButton>("SpeedrunAgain")->click();
    QCOMPARE(run_->state(), Speedrun::State::Playing);
    QCOMPARE(run_->position(), 0);
    QCOMPARE(run_->answered(), 0);
    QCOMPARE(text("SpeedrunScore"), QString("Правильно 0 из 0 · серия 0"));
    pause_over();
    clock_->advance(5000);
    QCOMPARE(run_->position(), 0);
    QCOMPARE(text("SpeedrunSubtitle"), QString("Билет 1 · вопрос 1"));
    QCOMPARE(saved.count(), 1);
}

void SpeedrunTest::leaving_in_the_pause_after_the_last_answer_saves_nothing()
{
    QSignalSpy saved(run_, &Speedrun::result_saved);
    QSignalSpy closed(run_, &Speedrun::closed);
    // Ticket a2 has two questions, so the second tap below is the last answer and only its pause
    // stands between the run and the save. Leaving must cancel that pause, or the hidden run would
    // finish by itself later.
    run_->start_mode("all", "a2");
    tap(true);
    pause_over();
    tap(true);
    find<KitButton>("SpeedrunBack")->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!run_->isVisible());
    clock_->advance(10'000);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(run_->store().speedrun_best("all").value("answered").toInt(), 0);
    // Not even the file appears: starting, answering and leaving write no progress.
    QVERIFY(!QFile::exists(progress_->path()));
}

void SpeedrunTest::run_goes_on_to_its_end_and_saves_once()
{
    QSignalSpy saved(run_, &Speedrun::result_saved);
    run_->start_mode("all");
    const int count = int(run_->queue().size());
    QCOMPARE(count, 5);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(run_->state(), Speedrun::State::Playing);
        // Only the third answer is wrong. The streak runs 1, 2, 0, 1, 2, so the longest is 2, and
        // 4 of 5 gives 80.
        tap(i != 2);
        pause_over();
    }
    QCOMPARE(run_->state(), Speedrun::State::Result);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0), (QList<QVariant>{80, 4, 5}));
    QCOMPARE(chip_text("SpeedrunStreakChip"), QString("Серия 2"));
    // A pause or timer left over from the run would have time to fire here and save a second
    // result.
    clock_->advance(10'000);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(run_->store().speedrun_best("all").value("best").toInt(), 80);
}

void SpeedrunTest::infinite_runs_ask_each_question_once()
{
    // The real shuffle: each run asks every question of the chosen category exactly once.
    make_run({numbered_ticket("a1", "AB", 12), numbered_ticket("a2", "AB", 12), numbered_ticket("c1", "CD", 4)},
             SpeedrunRules::shuffle_uniformly);
    // 24 of the 28 questions: AB is the category chosen by default, and the CD ticket passed to
    // start_mode() below is ignored in infinite mode.
    QStringList expected = ids_of(run_->store().all_questions("AB"));
    std::sort(expected.begin(), expected.end());
    QList<QStringList> orders;
    for (int round = 0; round < 2; ++round) {
        run_->start_mode("infinite", "c1");
        QStringList asked;
        // The run ends when its queue is used up, so the loop ends too, although the mode is
        // called infinite.
        while (run_->state() == Speedrun::State::Playing) {
            asked << current_id();
            tap(true);
            pause_over();
        }
        orders << asked;
        // Sorted, the two lists are equal only if no question is missing or repeated. The order as
        // asked has gone into orders first, since sorting destroys it.
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked, expected);
    }
    // 24 questions: two equal orders in a row would be a broken shuffle, not bad luck.
    QVERIFY(orders.at(0) != orders.at(1));
}

void SpeedrunTest::all_run_keeps_catalogue_order_and_names_tickets()
{
    // A run takes the category chosen at the moment it starts, so one screen can run CD first and
    // AB next.
    run_->store().select_category("CD");
    run_->start_mode("all");
    QCOMPARE(ids_of(run_->queue()), (QStringList{"c1q1", "c1q2"}));
    QCOMPARE(text("SpeedrunSubtitle"), QString("Билет C · вопрос 1"));
    run_->store().select_category("AB");
    run_->start_mode("all");
    QCOMPARE(ids_of(run_->queue()), (QStringList{"a1q1", "a1q2", "a1q3", "a2q1", "a2q2"}));
    QStringList subtitles;
    while (run_->state() == Speedrun::State::Playing) {
        // Read before the tap, while it names the question being asked.
        subtitles << text("SpeedrunSubtitle");
        tap(false);
        pause_over();
    }
    // The number counts through the whole run and does not restart with a ticket: the first
    // question of a2 is number 4, after the three of a1.
    QCOMPARE(subtitles,
             (QStringList{"Билет 1 · вопрос 1", "Билет 1 · вопрос 2", "Билет 1 · вопрос 3", "Билет 2 · вопрос 4",
                          "Билет 2 · вопрос 5"}));
}

void SpeedrunTest::one_ticket_in_all_mode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("ticket_id");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("subtitle");
    // clang-format off
    QTest::newRow("ticket of another category") << "all" << "c1" << QStringList{"c1q1", "c1q2"} << "Билет C · вопрос 1";
    // The ticket also holds an entry that is no object, which must not reach the queue. Without a
    // title the subtitle falls back to the name of the mode.
    QTest::newRow("ticket without a title") << "all" << "x" << QStringList{"xq1"} << "все вопросы подряд · вопрос 1";
    QTest::newRow("infinite ignores the ticket") << "infinite" << "c1"
        << QStringList{"a2q2", "a2q1", "a1q3", "a1q2", "a1q1"} << "бесконечный · вопрос 1";
    // clang-format on
}

void SpeedrunTest::one_ticket_in_all_mode()
{
    QFETCH(QString, mode);
    QFETCH(QString, ticket_id);
    QFETCH(QStringList, ids);
    QFETCH(QString, subtitle);
    QJsonObject untitled = numbered_ticket("x", "AB", 1);
    QJsonArray questions = untitled.value("questions").toArray();
    questions.append("not a question");
    untitled.insert("questions", questions);
    make_run({numbered_ticket("a1", "AB", 3, "Билет 1"), numbered_ticket("a2", "AB", 2, "Билет 2"),
              numbered_ticket("c1", "CD", 2, "Билет C"), untitled});
    // In "all" mode a named ticket wins over the chosen category: c1 is a CD ticket and is asked
    // while AB is selected.
    run_->start_mode(mode, ticket_id);
    // The untitled ticket is the last of AB, so the reversed queue begins with its question, ahead
    // of the ids in the row.
    if (mode == "infinite")
        ids.prepend("xq1");
    QCOMPARE(ids_of(run_->queue()), ids);
    QCOMPARE(text("SpeedrunSubtitle"), subtitle);
    if (mode == "all") {
        QCOMPARE(run_->queue().at(0).toObject().value("ticketId").toString(), ticket_id);
    }
}

void SpeedrunTest::answers_stay_out_of_the_statistics()
{
    TicketStore &store = run_->store();
    // One wrong answer beforehand, so that the summary and the mistake list are not empty and a
    // change to either would show.
    store.record_answer("a1q1", "a1", false);
    const QJsonObject before = store.progress_summary();
    const QJsonArray mistakes = store.mistake_questions(0);
    run_->start_mode("all");
    while (run_->state() == Speedrun::State::Playing) {
        tap(false);
        pause_over();
    }
    QCOMPARE(store.progress_summary(), before);
    QCOMPARE(store.mistake_questions(0), mistakes);
    // Going through the questions of a1 in a speedrun is no attempt at ticket a1, and it makes no
    // ticket the last one.
    QCOMPARE(store.best("a1").value("attempts").toInt(), 0);
    QVERIFY(store.last_ticket().isEmpty());
}

void SpeedrunTest::empty_catalogue_shows_the_missing_state()
{
    make_run({});
    QSignalSpy saved(run_, &Speedrun::result_saved);
    QSignalSpy closed(run_, &Speedrun::closed);
    run_->start_mode("infinite");
    QVERIFY(run_->isVisible());
    QVERIFY(run_->missing());
    QCOMPARE(text("SpeedrunTitle"), QString("Спидран"));
    QCOMPARE(text("SpeedrunScore"), Speedrun::IDLE_SCORE_LINE);
    QCOMPARE(text("SpeedrunMissingText"), Speedrun::MISSING_TEXT);
    // With nothing to ask there is no run to end or repeat: both calls leave the missing state up
    // and emit no result.
    find<KitButton>("SpeedrunFinish")->click();
    run_->restart();
    QCOMPARE(saved.count(), 0);
    QVERIFY(find<QWidget>("SpeedrunMissing"));
    find<KitButton>("SpeedrunMissingBack")->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!run_->isVisible());
    QVERIFY(!QFile::exists(progress_->path()));
}

void SpeedrunTest::clock_counts_frames_and_stops_at_the_result()
{
    run_->start_mode("all");
    QCOMPARE(text("SpeedrunClock"), QString("00:00"));
    clock_->advance(61'500);
    // The rest of a second is cut off, not rounded: 61.5 s shows 01:01.
    QCOMPARE(text("SpeedrunClock"), QString("01:01"));
    // While the section is away the frames stop; coming back counts the gap.
    section_->hide();
    QCoreApplication::processEvents();
    QVERIFY(!run_->isVisible());
    clock_->advance(60'000);
    section_->show();
    QCoreApplication::processEvents();
    QVERIFY(run_->isVisible());
    // 61.5 s and the hidden 60 s make 121.5 s. A clock that added up its frames would still show
    // 01:01 here.
    QCOMPARE(text("SpeedrunClock"), QString("02:01"));
    run_->finish();
    clock_->advance(30'000);
    QCOMPARE(text("SpeedrunClock"), QString("02:01"));
    // The time stands still from finish() on; with the 30 s that followed it would be 151.
    QCOMPARE(int(run_->elapsed_seconds()), 121);
}

void SpeedrunTest::keys_answer_and_leave()
{
    QSignalSpy closed(run_, &Speedrun::closed);
    run_->start_mode("all");
    // Question a1q1 has its right answer at 1: "Б" on a Russian layout.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("б"));
    QApplication::sendEvent(run_, &letter);
    QCOMPARE(run_->right(), 1);
    pause_over();
    // Key 1 means the answer at index 0, which is wrong for a1q2: answered goes to 2 while right
    // stays at 1.
    QTest::keyClick(run_, Qt::Key_1);
    QCOMPARE(run_->answered(), 2);
    QCOMPARE(run_->right(), 1);
    // "Завершить" by Tab and Space; the keys then stay with the screen, on no control of it.
    QApplication::setActiveWindow(window_.get());
    run_->setFocus();
    auto *finish = find<KitButton>("SpeedrunFinish");
    // Each Tab goes to the widget that has the focus at that moment. Four steps bound the loop,
    // and the check after it fails if the button was not reached.
    for (int i = 0; i < 4 && QApplication::focusWidget() != finish; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), finish);
    QTest::keyClick(finish, Qt::Key_Space);
    QCOMPARE(run_->state(), Speedrun::State::Result);
    QCOMPARE(QApplication::focusWidget(), run_);
    // Clicked, "Ещё раз" takes the focus and goes with the result: the keys stay with the screen.
    QTest::mouseClick(find<KitButton>("SpeedrunAgain"), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), run_);
    // Sent to the widget in focus and not to run_ by name, so it shows that keys still arrive
    // after the restart.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    QCOMPARE(run_->answered(), 1);
    QTest::keyClick(run_, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!run_->isVisible());
}

void SpeedrunTest::pictures_data()
{
    PictureRows::add();
}

void SpeedrunTest::pictures()
{
    PICTURE_ROW(theme, scale);
    const QJsonObject question{
        {"id", "p1"},
        {"number", 1},
        {"text", "Разрешено ли водителю пользоваться телефоном во время движения?"},
        {"answers",
         QJsonArray{"Разрешено только с устройством, позволяющим вести переговоры без использования рук",
                    "Разрешено в населённых пунктах", "Запрещено в любом случае"}},
        {"correct", 0}};
    // The same question under a second id gives a run of two: the first answered right and the
    // second wrong, for one picture with a wrong answer and one of the result.
    QJsonObject second = question;
    second.insert("id", "p2");
    make_run({QJsonObject{
        {"id", "7"}, {"title", "Билет 7"}, {"category", "AB"}, {"questions", QJsonArray{question, second}}}});
    window_->resize(400, 860);
    section_->resize(400, 860);
    run_->start_mode("all");
    tap(true);
    pause_over();
    clock_->advance(12'000);
    run_->answer(2);
    QCoreApplication::processEvents();
    clock_->advance(300);
    QVERIFY(PictureRows::save(window_.get(), QStringLiteral("speedrun"), theme, scale));
    // The second question was the last, so the end of its pause opens the result, with 1 of 2
    // right.
    pause_over();
    clock_->advance(1000);
    QCoreApplication::processEvents();
    QVERIFY(PictureRows::save(window_.get(), QStringLiteral("speedrun_result"), theme, scale));
}

QTEST_MAIN(SpeedrunTest)
#include "tst_speedrun.moc"
