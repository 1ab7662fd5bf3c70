// The tickets section over a test catalogue and the shared progress state: what the list shows
// for each state of the progress, the resets, the progress screen and its repeat run, the
// overlays and their refresh, and the advert asked for once per saved speed-run.
#include "main/shell_contract.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "tabs/tickets_tab.h"
#include "ticket_fixture.h"
#include "tickets/speedrun.h"
#include "tickets/ticket_view.h"
#include "ui/kit_dialog.h"
#include "ui/parent_fill.h"

#include <QApplication>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// AB holds two tickets of ten questions and CD one of two, so the chosen AB shows 20 questions
// while the whole catalogue has 22. The expected texts below rest on these numbers, so a change
// here has to be carried into them.
QJsonArray two_categories()
{
    return {numbered_ticket("a1", "AB", 10, "Билет 1"), numbered_ticket("a2", "AB", 10, "Билет 2"),
            numbered_ticket("c1", "CD", 2, "Билет C")};
}

} // namespace

// Qt Test runs init and cleanup around each data row, so every row begins with its own tab. The
// tests press named buttons or call the tab directly, then compare the texts on the screen with
// what the tab's store holds.
class TicketsTabTest : public QObject, public TicketFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void list_follows_the_progress_data();
    void list_follows_the_progress();
    void category_choice_redraws();
    void list_waits_until_the_section_is_shown();
    void reset_clears_everything_at_once();
    void progress_screen_fills_from_the_summary_data();
    void progress_screen_fills_from_the_summary();
    void repeat_takes_every_mistake();
    void reset_stats_keeps_results_and_records();
    void finished_ticket_shows_on_the_list();
    void advert_once_per_saved_speedrun();
    void missing_overlays_leave_the_section_usable_data();
    void missing_overlays_leave_the_section_usable();
    void shell_opens_a_ticket_by_name();
    void focus_stays_on_the_screen_on_top_data();
    void focus_stays_on_the_screen_on_top();
    void pictures_data();
    void pictures();

private:
    // Puts a new tab over the given tickets into a new window. A test may call it again to swap
    // the catalogue that init has set up; widgets found earlier belong to the old window and must
    // be looked up again.
    void make_tab(const QJsonArray &tickets);
    // The tests index this list by position, so they count on the cards being found in the order
    // in which the tickets are listed.
    QList<KitPanel *> ticket_cards() const { return find_all<KitPanel>("TicketCard"); }
    // Every list is drawn anew, its old rows freed at once: what is found is what is drawn.
    template <typename T>
    QList<T *> find_all(const QString &name) const
    {
        return window_->findChildren<T *>(name);
    }
    // Fails the test when the button is missing or switched off, naming it in the message. By
    // default a failed check returns from this helper alone, so the calling test still runs its
    // next line.
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
        button->click();
    }
    // The store belongs to the tab, so this reads through tab_ and follows every make_tab. A
    // reference kept from before another make_tab would point to the former tab's store.
    TicketStore &store() { return tab_->store(); }

    RecordingToasts toasts_;
    // The reasons the tab gave when it asked for an advert, in order.
    QStringList adverts_;
    // Read by make_tab while it fills the context, so changing it has no effect on a tab that is
    // already made.
    bool overlays_ = true;
    // Borrowed: the window is the tab's parent and deletes it.
    TicketsTab *tab_ = nullptr;
};

// One test object serves all the rows, so whatever a row recorded is wiped here before the next
// one. The flag for the overlays is put back before make_tab, which reads it.
void TicketsTabTest::init()
{
    start_tickets();
    toasts_.shown.clear();
    adverts_.clear();
    overlays_ = true;
    make_tab(two_categories());
}

// The pointer is dropped before the fixture is taken down, so nothing keeps the address of a tab
// whose window may be gone.
void TicketsTabTest::cleanup()
{
    tab_ = nullptr;
    stop_tickets();
}

void TicketsTabTest::make_tab(const QJsonArray &tickets)
{
    // The old tab goes with its window, so the pointer is cleared before another window is asked
    // for.
    tab_ = nullptr;
    const QString catalog = write_catalogue(tickets);
    new_window();
    // The shell's page behind its sections.
    UIKit::apply_theme(window_.get());
    // Sibling widgets stack in the order they join their parent, so the background goes in before
    // the tab to lie beneath it.
    UIKit::gradient_bg()->setParent(window_.get());
    new LayerHost(window_.get());
    // The advert callback only notes the reason. The store factory captures the catalogue path by
    // value, so it does not depend on a local of this function when it is called. The last two
    // places are for the overlay factories and start out empty.
    TicketsTabContext context{*clock_,
                              toasts_,
                              [this](const QString &reason) { adverts_ << reason; },
                              [this, catalog] { return std::make_unique<TicketStore>(progress_, catalog); },
                              {},
                              {}};
    // Without this step the factories stay empty, and pressing a ticket or a speed-run ends in a
    // toast instead of an overlay.
    if (overlays_)
        TicketsTab::add_overlay_factories(context);
    // The context is moved into the tab, so everything it should carry must have been added by
    // now.
    tab_ = new TicketsTab(std::move(context), window_.get());
    new ParentFill(tab_);
    // Showing comes last because it is what makes the tab read the progress and draw the list; a
    // test can look for cards as soon as make_tab returns.
    window_->show();
}

// --- the list ------------------------------------------------------------------------------

void TicketsTabTest::list_follows_the_progress_data()
{
    QTest::addColumn<QString>("catalogue");
    // A keyword for the test body, which turns it into calls on the store. "fresh" matches no
    // branch there and leaves the progress untouched.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("categories");
    // Empty means that no card for continuing is expected.
    QTest::addColumn<QString>("continue_title");
    QTest::addColumn<QStringList>("cards"); // per card: "title|count|best chip|attempts", "-" for none
    // Empty skips the check of the colour and of the bar; otherwise it speaks of the first card.
    QTest::addColumn<QString>("best_colour");
    // clang-format off
    QTest::newRow("nothing answered") << "two" << "fresh" << "2 билетов · 20 вопросов · работают офлайн" << true << ""
        << QStringList{"Билет 1|10 вопросов|-|-", "Билет 2|10 вопросов|-|-"} << "";
    // The test adds a plain string beside the one ticket, and the subtitle still counts one. The
    // ticket has neither title nor category: the card falls back to "Билет" and no row of
    // categories appears.
    QTest::newRow("one category") << "one" << "fresh" << "1 билетов · 3 вопросов · работают офлайн" << false << ""
        << QStringList{"Билет|3 вопросов|-|-"} << "";
    // Two of three is 66.67 percent, shown as 67, so the share is rounded and not cut off.
    QTest::newRow("last ticket without a title") << "one" << "last o1" << "1 билетов · 3 вопросов · работают офлайн"
        << false << "Билет" << QStringList{"Билет|3 вопросов|Лучший 67 %|попыток: 1"} << "warning";
    // The first ticket gets 50 and then 90 of 100: the best is 90 and the attempts are two. The
    // second is saved last with 5 of 10, so it is the one offered for continuing, although its
    // result is lower.
    QTest::newRow("best of 90") << "two" << "best 90" << "2 билетов · 20 вопросов · работают офлайн" << true << "Билет 2"
        << QStringList{"Билет 1|10 вопросов|Лучший 90 %|попыток: 2", "Билет 2|10 вопросов|Лучший 50 %|попыток: 1"}
        << "success";
    // One percent under the pass mark of 90 turns the colour from success to warning.
    QTest::newRow("best of 89") << "two" << "best 89" << "2 билетов · 20 вопросов · работают офлайн" << true << "Билет 1"
        << QStringList{"Билет 1|10 вопросов|Лучший 89 %|попыток: 1", "Билет 2|10 вопросов|-|-"} << "warning";
    // The last ticket is offered even when it lies outside the chosen category: c1 is in CD, while
    // the list goes on showing AB.
    QTest::newRow("last ticket of another category") << "two" << "last CD" << "2 билетов · 20 вопросов · работают офлайн"
        << true << "Билет C" << QStringList{"Билет 1|10 вопросов|-|-", "Билет 2|10 вопросов|-|-"} << "";
    QTest::newRow("CD chosen") << "two" << "CD chosen" << "1 билетов · 2 вопросов · работают офлайн" << true << ""
        << QStringList{"Билет C|2 вопросов|-|-"} << "";
    // A result was saved under an id that the catalogue does not have, so there is nothing to open
    // and no card for continuing is drawn.
    QTest::newRow("last ticket gone from the catalogue") << "two" << "last gone"
        << "2 билетов · 20 вопросов · работают офлайн" << true << ""
        << QStringList{"Билет 1|10 вопросов|-|-", "Билет 2|10 вопросов|-|-"} << "";
    // An array without entries still gives a subtitle with zeros, and the text for an empty list
    // takes the place of the cards.
    QTest::newRow("empty catalogue") << "empty" << "fresh" << "0 билетов · 0 вопросов · работают офлайн" << false << ""
        << QStringList{} << "";
    // clang-format on
}

void TicketsTabTest::list_follows_the_progress()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, state);
    QFETCH(QString, subtitle);
    QFETCH(bool, categories);
    QFETCH(QString, continue_title);
    QFETCH(QStringList, cards);
    QFETCH(QString, best_colour);
    // Without categories every entry is listed, but one that is no ticket gets no card.
    if (catalogue == "one")
        make_tab({numbered_ticket("o1", "", 3), "not a ticket"});
    else if (catalogue == "empty")
        make_tab({});
    // The results go into the store of the tab that now stands, so this has to come after any
    // make_tab above; a tab made later would have another store.
    if (state == "best 90") {
        store().save_result("a1", 50, 100, 60);
        store().save_result("a1", 90, 100, 60);
        store().save_result("a2", 5, 10, 60);
    } else if (state == "best 89") {
        store().save_result("a1", 89, 100, 60);
    } else if (state == "last CD") {
        store().save_result("c1", 1, 2, 60);
    } else if (state == "CD chosen") {
        store().select_category("CD");
    } else if (state == "last o1") {
        store().save_result("o1", 2, 3, 60);
    } else if (state == "last gone") {
        store().save_result("gone", 1, 2, 60);
    }
    // The store was written to directly, past the section's own buttons, so the section is told to
    // draw itself again before anything is compared.
    tab_->refresh();

    QCOMPARE(text("TicketsTitle"), QString("Билеты ПДД"));
    QCOMPARE(text("TicketsSubtitle"), subtitle);
    QCOMPARE(bool(find("TicketsCategories")), categories);
    if (categories) {
        QCOMPARE(find<QAbstractButton>("TicketsCategory_AB")->text(), QString("AB"));
        QVERIFY(find("TicketsCategory_CD"));
    }
    QCOMPARE(text("TicketsContinueTitle"), continue_title.isEmpty() ? QString("<none>") : continue_title);
    if (!continue_title.isEmpty()) {
        QCOMPARE(find<QAbstractButton>("TicketsContinueOpen")->text(), QString("Продолжить"));
        QCOMPARE(text("TicketsContinueCaption"), QString("Продолжить"));
    }
    // An empty catalogue also takes away the speed-run, the heading and the hint. The checks after
    // this block expect them or the cards, so the row ends here.
    if (catalogue == "empty") {
        QCOMPARE(text("TicketsEmptyText"), TicketsTab::EMPTY_TEXT);
        QVERIFY(!find("TicketsSpeedrun") && !find("TicketsHeading") && !find("TicketsHint"));
        return;
    }
    QVERIFY(!find("TicketsEmpty"));
    QCOMPARE(text("TicketsHint"), TicketsTab::HINT_TEXT);
    const QList<KitPanel *> shown = ticket_cards();
    QCOMPARE(shown.size(), cards.size());
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // Splits into title, count, best chip and attempts. For "Билет 1|10 вопросов|-|-" the last
        // two are dashes, and a dash matches a label or chip that the card does not have.
        const QStringList want = cards.at(i).split('|');
        KitPanel *card = shown.at(i);
        auto label = [card](const QString &name) {
            auto *found = card->findChild<QLabel *>(name);
            return found ? found->text() : QStringLiteral("-");
        };
        QCOMPARE(label("TicketCardTitle"), want.at(0));
        QCOMPARE(label("TicketCardCount"), want.at(1));
        auto *best = card->findChild<KitPanel *>("TicketCardBest");
        QCOMPARE(best ? chip_text(best) : QStringLiteral("-"), want.at(2));
        QCOMPARE(label("TicketCardAttempts"), want.at(3));
        // The bar comes and goes with the chip for the best result: a ticket never taken has
        // neither.
        QCOMPARE(bool(card->findChild<KitProgress *>("TicketCardBar")), want.at(2) != "-");
    }
    if (!best_colour.isEmpty()) {
        auto *best = shown.first()->findChild<KitPanel *>("TicketCardBest");
        auto *bar = shown.first()->findChild<KitProgress *>("TicketCardBar");
        const QString first_id = shown.first()->property("ticket_id").toString();
        // The store keeps whole percents and the bar runs from 0 to 1, so a best of 90 must stand
        // at 0.9.
        QCOMPARE(bar->value(), store().best(first_id).value("best").toInt() / 100.0);
        const QColor want = best_colour == "success" ? UIKit::SUCCESS : UIKit::WARNING;
        // The chip's border carries the colour of the result at 55 percent opacity.
        QCOMPARE(best->style()->border_color, KitColor::at_opacity(want, 0.55));
    }
}

void TicketsTabTest::list_waits_until_the_section_is_shown()
{
    // The shell makes every section at its start, behind the launcher: the progress is read
    // only when the learner opens this one.
    const QString catalog = write_catalogue(two_categories());
    // Stands in for the main window before it is shown. It is the tab's parent and lives on the
    // stack, so the tab is deleted with it when the test returns.
    QWidget behind;
    TicketsTabContext context{
        *clock_, toasts_, {}, [this, catalog] {
                                  return std::make_unique<TicketStore>(progress_, catalog); }, {}, {}};
    auto *hidden = new TicketsTab(std::move(context), &behind);
    auto *subtitle = hidden->findChild<QLabel *>(QStringLiteral("TicketsSubtitle"));
    // The label exists from the start, but its text is filled in only once the section is shown.
    QVERIFY(subtitle->text().isEmpty());
    QVERIFY(hidden->findChildren<QWidget *>(QStringLiteral("TicketCard")).isEmpty());
    // Showing the parent shows the tab too, and the list is filled within this very call: the next
    // lines compare without letting the event loop run.
    behind.show();
    QCOMPARE(subtitle->text(), QStringLiteral("2 билетов · 20 вопросов · работают офлайн"));
    QCOMPARE(hidden->findChildren<QWidget *>(QStringLiteral("TicketCard")).size(), 2);
}

void TicketsTabTest::category_choice_redraws()
{
    // Chosen by key: the row is drawn anew and the new button of the category keeps the focus.
    QApplication::setActiveWindow(window_.get());
    find("TicketsCategory_CD")->setFocus();
    // The key goes to whichever widget holds the focus, as it would for a learner, so the press
    // also proves that the button could take the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The button pressed above was replaced by the redraw, so it is looked up again by name
    // instead of being kept in a pointer.
    QCOMPARE(QApplication::focusWidget(), find("TicketsCategory_CD"));
    QCOMPARE(store().selected_category(), QString("CD"));
    QCOMPARE(text("TicketsSubtitle"), QString("1 билетов · 2 вопросов · работают офлайн"));
    QCOMPARE(ticket_cards().size(), 1);
    // The chosen category is stored for every store of the app.
    QCOMPARE(TicketStore(progress_, dir_->path("tickets.json")).selected_category(), QString("CD"));
}

void TicketsTabTest::reset_clears_everything_at_once()
{
    // One entry of each kind is stored first: a result, a wrong answer, a speed-run record and a
    // category other than the default. Each check after the reset then has something that really
    // had to go.
    store().save_result("a1", 9, 10, 60, QJsonArray{QJsonObject{{"id", "a1q1"}}});
    store().record_answer("a1q1", "a1", false);
    store().save_speedrun("infinite", 3, 4, 3);
    store().select_category("CD");
    tab_->refresh();
    // The card has to be there before the reset, or its absence afterwards would prove nothing.
    QVERIFY(find("TicketsContinue"));
    click("TicketsResetButton");
    QCOMPARE(toasts_.texts(), QStringList{"Прогресс сброшен"});
    // This reset asks no question first, unlike the reset of the statistics on the progress
    // screen.
    QVERIFY(!window_->findChild<KitDialog *>());
    // With the stored choice gone, the selection falls back to AB.
    QCOMPARE(store().selected_category(), QString("AB"));
    QVERIFY(store().last_ticket().isEmpty());
    QCOMPARE(store().best("a1").value("attempts").toInt(), 0);
    QCOMPARE(store().progress_summary().value("answered").toInt(), 0);
    QCOMPARE(store().speedrun_best("infinite").value("best").toInt(), 0);
    QVERIFY(!find("TicketsContinue"));
    QVERIFY(!find("TicketCardBest"));
    QCOMPARE(text("TicketsSpeedrunNote"), QString("Бесконечный: лучший 0\u00a0% · серия\u00a00\nВсе подряд: лучший 0\u00a0%"));
    QCOMPARE(text("TicketsProgressLine"), QString("Правильных: 0 % · вопросов с ошибками: 0"));
}

// --- the progress screen ---------------------------------------------------------------------

void TicketsTabTest::progress_screen_fills_from_the_summary_data()
{
    // The right answers go to questions of the first ticket and the wrong ones to the second, so
    // neither number can pass ten, the size of a ticket.
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("success_colour");
    // clang-format off
    QTest::newRow("no answers") << 0 << 0 << "0 %" << "Пока нет ответов — начните с любого билета" << false;
    // Nine different questions were answered, so the note counts nine touched out of the 22 in
    // both categories, not out of the 20 in the chosen one.
    QTest::newRow("all right") << 9 << 0
        << "100 %" << "Правильно 9 из 9 ответов · вопросов каталога задето: 9 из 22" << true;
    // Nine of ten is exactly 90 percent, and the mark itself already earns the success colour.
    QTest::newRow("at the pass mark") << 9 << 1
        << "90 %" << "Правильно 9 из 10 ответов · вопросов каталога задето: 10 из 22" << true;
    QTest::newRow("below it") << 8 << 2
        << "80 %" << "Правильно 8 из 10 ответов · вопросов каталога задето: 10 из 22" << false;
    // clang-format on
}

void TicketsTabTest::progress_screen_fills_from_the_summary()
{
    QFETCH(int, right);
    QFETCH(int, wrong);
    QFETCH(QString, percent);
    QFETCH(QString, note);
    QFETCH(bool, success_colour);
    // Every answer goes to a question of its own. The number of answers and the number of
    // questions touched are therefore equal, and each wrong answer makes one mistaken question.
    for (int i = 1; i <= right; ++i)
        store().record_answer(QStringLiteral("a1q%1").arg(i), "a1", true);
    for (int i = 1; i <= wrong; ++i)
        store().record_answer(QStringLiteral("a2q%1").arg(i), "a2", false);
    click("TicketsProgressOpen");
    QWidget *screen = tab_->progress_screen();
    QVERIFY(screen && screen->isVisible());
    QCOMPARE(text("TicketsProgressPercent"), percent);
    QCOMPARE(find<QLabel>("TicketsProgressPercent")->palette().color(QPalette::WindowText),
             success_colour ? UIKit::SUCCESS : UIKit::info());
    QCOMPARE(text("TicketsProgressNote"), note);
    // Chopping two characters takes the space and the percent sign off the label: "90 %" becomes
    // 90, and the bar must stand at 0.9.
    QCOMPARE(find<KitProgress>("TicketsProgressBar")->value(), percent.chopped(2).toInt() / 100.0);
    QCOMPARE(chip_text(find("TicketsChipCorrect")), QStringLiteral("Верно: %1").arg(right));
    QCOMPARE(chip_text(find("TicketsChipWrong")), QStringLiteral("Ошибок: %1").arg(wrong));
    QCOMPARE(chip_text(find("TicketsChipAnswered")), QStringLiteral("Ответов: %1").arg(right + wrong));
    QCOMPARE(chip_text(find("TicketsChipMistakes")), QStringLiteral("Ошибочных вопросов: %1").arg(wrong));
    QCOMPARE(text("TicketsMistakesHeading"), QString("Топ-10 ошибок"));
    auto *repeat = find<QAbstractButton>("TicketsRepeat");
    // With no mistakes there is nothing to repeat, so the button is off and its text carries no
    // number.
    QCOMPARE(repeat->isEnabled(), wrong > 0);
    QCOMPARE(repeat->text(),
             wrong > 0 ? QStringLiteral("Повторить ошибки (%1)").arg(wrong) : QString("Повторить ошибки"));
    QCOMPARE(bool(find("TicketsNoMistakes")), wrong == 0);
    QCOMPARE(find_all<KitPanel>("TicketsMistake").size(), wrong);
    // An empty list of mistakes shows a mark, a heading and a piece of advice in place of the
    // rows.
    if (wrong == 0) {
        QStringList texts;
        for (QLabel *label : find("TicketsNoMistakes")->findChildren<QLabel *>())
            texts << label->text();
        QCOMPARE(texts, (QStringList{"✓", "Ошибок нет", "Проходите билеты — вопросы с ошибками появятся здесь"}));
        // Asked for all the same (the button is off), the repeat says so and stays on the screen.
        tab_->repeat_mistakes();
        QCOMPARE(toasts_.texts(), QStringList{"Ошибочных вопросов пока нет"});
        QVERIFY(screen->isVisible());
        QVERIFY(!tab_->ticket_view());
    }
    click("TicketsProgressBack");
    QVERIFY(!screen->isVisible());
    // Back by key leaves the progress screen, not the section.
    click("TicketsProgressButton");
    QVERIFY(screen->isVisible());
    // The event is built by hand and sent directly, so its accepted flag can be read afterwards.
    // It shows that the key was used up by the time the screen closed.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : screen, &escape);
    QVERIFY(escape.isAccepted());
    QVERIFY(!screen->isVisible());
}

void TicketsTabTest::repeat_takes_every_mistake()
{
    // The usual tickets have ten questions each, too few to show that the list stops at ten rows
    // while the repeat goes beyond them.
    make_tab({numbered_ticket("a1", "AB", 20, "Билет 1")});
    // Questions 1 to 12 each get one mistake. Question 3 then gets another mistake and one right
    // answer, which puts it first with one right and two wrong.
    for (int i = 1; i <= 12; ++i)
        store().record_answer(QStringLiteral("a1q%1").arg(i), "a1", false);
    store().record_answer("a1q3", "a1", false);
    store().record_answer("a1q3", "a1", true);
    tab_->open_progress();
    const QList<KitPanel *> rows = find_all<KitPanel>("TicketsMistake");
    // The list shows ten rows, yet the button below it and the repeat run take all twelve mistaken
    // questions.
    QCOMPARE(rows.size(), 10);
    // The worst first: two mistakes on question 3.
    QCOMPARE(chip_text(rows.first()->findChildren<KitPanel *>().value(0)), QString("Вопрос 3"));
    QCOMPARE(rows.first()->findChild<QLabel *>("TicketsMistakeTicket")->text(), QString("Билет 1"));
    QCOMPARE(rows.first()->findChild<QLabel *>("TicketsMistakeCounts")->text(), QString("Верно: 1 · ошибок: 2"));
    QCOMPARE(find<QAbstractButton>("TicketsRepeat")->text(), QString("Повторить ошибки (12)"));
    click("TicketsRepeat");
    QVERIFY(!tab_->progress_screen()->isVisible());
    TicketView *view = tab_->ticket_view();
    QVERIFY(view && view->isVisible());
    // The run is made of picked questions and does not stand for a ticket of the catalogue, which
    // the view reports here.
    QVERIFY(view->hand_picked());
    QCOMPARE(view->question_count(), 12);
    QCOMPARE(view->findChild<QLabel *>("TicketTitle")->text(), QString("Повторение ошибок (12)"));
    // Coming back redraws the list.
    view->go_back();
    QVERIFY(!view->isVisible());
}

void TicketsTabTest::reset_stats_keeps_results_and_records()
{
    store().save_result("a1", 9, 10, 60, QJsonArray{QJsonObject{{"id", "a1q1"}}});
    store().record_answer("a1q1", "a1", false);
    // Three of four make the 75 percent that must still stand in the speed-run note after the
    // reset.
    store().save_speedrun("all", 3, 4, 2);
    tab_->open_progress();
    click("TicketsResetStats");
    auto *dialog = find<KitDialog>("TicketsResetStatsDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->title_label()->text(), QString("Сбросить статистику?"));
    QCOMPARE(dialog->text_label()->text(),
             QString("Процент правильных, топ ошибок и ошибочные вопросы будут очищены. "
                     "Лучшие результаты билетов останутся."));
    QCOMPARE(find<QAbstractButton>("TicketsResetStatsConfirm")->text(), QString("Сбросить"));
    QCOMPARE(find<QAbstractButton>("TicketsResetStatsCancel")->text(), QString("Отмена"));
    // Backing out must leave the recorded answer in place and show no toast.
    click("TicketsResetStatsCancel");
    QCOMPARE(store().progress_summary().value("answered").toInt(), 1);
    QVERIFY(toasts_.shown.isEmpty());
    // Deletes the widgets waiting for deleteLater at once. Otherwise the cancelled dialog could
    // still be found by name, and the clicks below might land on its buttons instead of on the new
    // dialog's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    click("TicketsResetStats");
    click("TicketsResetStatsConfirm");
    QCOMPARE(toasts_.texts(), QStringList{"Статистика сброшена"});
    QCOMPARE(text("TicketsProgressNote"), QString("Пока нет ответов — начните с любого билета"));
    QVERIFY(!find<QAbstractButton>("TicketsRepeat")->isEnabled());
    // The answers behind the statistics are gone, but the result of 9 out of 10 is kept apart from
    // them and still gives 90 percent with one attempt.
    QCOMPARE(chip_text(ticket_cards().first()->findChild<KitPanel *>("TicketCardBest")), QString("Лучший 90 %"));
    QCOMPARE(ticket_cards().first()->findChild<QLabel *>("TicketCardAttempts")->text(), QString("попыток: 1"));
    QCOMPARE(text("TicketsSpeedrunNote"), QString("Бесконечный: лучший 0\u00a0% · серия\u00a00\nВсе подряд: лучший 75\u00a0%"));
    QCOMPARE(text("TicketsProgressLine"), QString("Правильных: 0 % · вопросов с ошибками: 0"));
}

// --- overlays ------------------------------------------------------------------------------

void TicketsTabTest::finished_ticket_shows_on_the_list()
{
    ticket_cards().at(1)->findChild<QAbstractButton *>("TicketOpen")->click();
    TicketView *view = tab_->ticket_view();
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->findChild<QLabel *>("TicketTitle")->text(), QString("Билет 2"));
    for (int n = 1; n <= 10; ++n) {
        // The right choice for question n is n % 3. Question 1 gets 0 where 1 is right, and the
        // other nine are answered correctly, so the ticket ends at 90 percent with one mistake.
        view->choose(n == 1 ? 0 : n % 3);
        // Each question takes two steps: the first confirms the choice and the second moves on,
        // which after the tenth question leads to the result.
        view->act();
        view->act();
    }
    QCOMPARE(view->state(), TicketView::State::Result);
    view->findChild<QAbstractButton *>("TicketResultBack")->click();
    // Looked up again, because going back from the result has redrawn the list and the earlier
    // card is gone.
    KitPanel *card = ticket_cards().at(1);
    QCOMPARE(chip_text(card->findChild<KitPanel *>("TicketCardBest")), QString("Лучший 90 %"));
    QCOMPARE(card->findChild<QLabel *>("TicketCardAttempts")->text(), QString("попыток: 1"));
    QCOMPARE(text("TicketsContinueTitle"), QString("Билет 2"));
    QCOMPARE(text("TicketsContinueScore"), QString("Последний результат: 90 %"));
    QCOMPARE(text("TicketsProgressLine"), QString("Правильных: 90 % · вопросов с ошибками: 1"));
    // A finished ticket asks for no advert.
    QVERIFY(adverts_.isEmpty());
    // Opens the last ticket in the same view, which starts on the questions again instead of
    // showing the old result.
    click("TicketsContinueOpen");
    QVERIFY(view->isVisible());
    QCOMPARE(view->state(), TicketView::State::Answering);
}

void TicketsTabTest::advert_once_per_saved_speedrun()
{
    click("TicketsSpeedrunInfinite");
    Speedrun *run = tab_->speedrun();
    QVERIFY(run && run->isVisible());
    QCOMPARE(run->mode(), QString("infinite"));
    // Ended early, before any answer: still a saved result.
    run->findChild<QAbstractButton *>("SpeedrunFinish")->click();
    QCOMPARE(adverts_, QStringList{"ticket_finished"});
    run->findChild<QAbstractButton *>("SpeedrunAgain")->click();
    run->answer(0);
    // The run holds each answer on the screen for this delay. Moving the test clock forward passes
    // it without any real waiting.
    clock_->advance(Speedrun::FEEDBACK_DELAY_MS);
    run->finish();
    // The run is already finished, so the second call must not save it again or ask for another
    // advert: the count goes from one to two, not to three.
    run->finish();
    QCOMPARE(adverts_.size(), 2);
    // Left without finishing: nothing saved, no advert.
    run->restart();
    run->go_back();
    QCOMPARE(adverts_.size(), 2);
    // The expected numbers are read back from the store, so this checks that the note agrees with
    // the record and not what the record is.
    QCOMPARE(text("TicketsSpeedrunNote").section('\n', 0, 0),
             QStringLiteral("Бесконечный: лучший %1\u00a0% · серия\u00a0%2")
                 .arg(store().speedrun_best("infinite").value("best").toInt())
                 .arg(store().speedrun_best("infinite").value("streak").toInt()));
    // The same overlay serves the other mode.
    click("TicketsSpeedrunAll");
    // The overlay is made once and kept, so a pointer to it stays good when the mode changes.
    QCOMPARE(tab_->speedrun(), run);
    QCOMPARE(run->mode(), QString("all"));
    // Two AB tickets of ten questions each; the two questions of CD stay out because AB is the
    // chosen category.
    QCOMPARE(run->queue().size(), 20);
    // Stops when the queue of 20 is used up. The run then finishes by itself, and that counts as a
    // saved result and brings the third advert.
    while (run->state() == Speedrun::State::Playing) {
        run->answer(1);
        clock_->advance(Speedrun::FEEDBACK_DELAY_MS);
    }
    QCOMPARE(adverts_.size(), 3);
    run->go_back();
    QCOMPARE(text("TicketsSpeedrunNote").section('\n', 1),
             QStringLiteral("Все подряд: лучший %1\u00a0%").arg(store().speedrun_best("all").value("best").toInt()));
    QCOMPARE(adverts_, (QStringList{"ticket_finished", "ticket_finished", "ticket_finished"}));
}

void TicketsTabTest::missing_overlays_leave_the_section_usable_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toast");
    QTest::newRow("ticket") << "TicketOpen"
                            << "Модуль билетов недоступен";
    QTest::newRow("speed-run") << "TicketsSpeedrunInfinite"
                               << "Модуль спидрана недоступен";
}

void TicketsTabTest::missing_overlays_leave_the_section_usable()
{
    QFETCH(QString, button);
    QFETCH(QString, toast);
    // init has already made a tab with overlays, so the flag is turned off and the tab is made
    // once more.
    overlays_ = false;
    make_tab(two_categories());
    click(button);
    QCOMPARE(toasts_.texts(), QStringList{toast});
    QVERIFY(!tab_->ticket_view() && !tab_->speedrun());
    // The progress screen does not come from the overlay factories, so it must open without them.
    click("TicketsProgressOpen");
    QVERIFY(tab_->progress_screen()->isVisible());
}

void TicketsTabTest::shell_opens_a_ticket_by_name()
{
    QVERIFY(ShellContract::offers(tab_, "open_ticket(QString)"));
    QCOMPARE(ShellContract::connect_section(tab_, tab_), QStringList());
    // The progress screen is opened first so that there is something to close: a ticket opened by
    // the shell must not end up beneath it.
    tab_->open_progress();
    // Called through the meta-object by name, as the contract offers it, so renaming the slot or
    // changing its argument breaks this call at run time and not at compile time. The ticket c1 is
    // in CD while AB is chosen: the id alone decides.
    QVERIFY(QMetaObject::invokeMethod(tab_, "open_ticket", Q_ARG(QString, QString("c1"))));
    QVERIFY(!tab_->progress_screen()->isVisible());
    TicketView *view = tab_->ticket_view();
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->findChild<QLabel *>("TicketTitle")->text(), QString("Билет C"));
    QCOMPARE(view->question_count(), 2);
}

void TicketsTabTest::focus_stays_on_the_screen_on_top_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("progress") << "TicketsProgressOpen";
    QTest::newRow("speed-run") << "TicketsSpeedrunInfinite";
    QTest::newRow("ticket") << "TicketOpen";
}

void TicketsTabTest::focus_stays_on_the_screen_on_top()
{
    QFETCH(QString, opener);
    QApplication::setActiveWindow(window_.get());
    // A saved result and one mistake give the screens something to show; with the mistake the
    // repeat button is enabled and can take the focus.
    store().save_result("a1", 9, 10, 75);
    store().record_answer("a1q1", "a1", false);
    tab_->refresh();
    click(opener);
    // Each opener leads to one of three screens, and the rest of the test treats them alike as
    // plain widgets.
    QWidget *top = opener == "TicketsProgressOpen" ? tab_->progress_screen()
        : opener == "TicketOpen"                   ? static_cast<QWidget *>(tab_->ticket_view())
                                                   : tab_->speedrun();
    QVERIFY(top && top->isVisible());
    // Round and round the screen's own controls, either way, never down to the list.
    QSet<QWidget *> reached;
    // Twelve steps each way. After every step the focus must lie on the screen itself or inside
    // it, so a single slip to the list beneath fails the row.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top, key);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(focused && (focused == top || top->isAncestorOf(focused)),
                     qPrintable(focused ? focused->objectName() : QString("none")));
            reached << focused;
        }
    }
    QVERIFY(!reached.isEmpty());
    // Leaving hands the keys back to the section itself, not to whatever control comes next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!top->isVisible());
    // The focus lands on the tab as a whole, so keys pressed next reach the section.
    QCOMPARE(QApplication::focusWidget(), tab_);
}

void TicketsTabTest::pictures_data()
{
    PictureRows::add();
}

void TicketsTabTest::pictures()
{
    PICTURE_ROW(theme, scale);
    // init built its tab before this row's theme and scale were taken up, so the tab is made again
    // after them.
    make_tab(two_categories());
    window_->resize(400, 860);
    store().save_result("a1", 9, 10, 75, QJsonArray{QJsonObject{{"id", "a1q2"}}});
    store().save_result("a2", 7, 10, 75);
    // Only question 2 of the first ticket is wrong here, and questions 1 and 3 of the second
    // below. That makes 11 right answers of 14 and three rows of mistakes in the picture.
    for (int i = 1; i <= 10; ++i)
        store().record_answer(QStringLiteral("a1q%1").arg(i), "a1", i != 2);
    for (int i = 1; i <= 4; ++i)
        store().record_answer(QStringLiteral("a2q%1").arg(i), "a2", i % 2 == 0);
    store().save_speedrun("infinite", 17, 20, 9);
    tab_->refresh();
    settle();
    QVERIFY(PictureRows::save(window_.get(), QStringLiteral("tickets_list"), theme, scale));
    tab_->open_progress();
    settle();
    QVERIFY(PictureRows::save(window_.get(), QStringLiteral("tickets_progress"), theme, scale));
    // Closed, reset and opened again, so the last picture shows the screen without a single
    // answer.
    tab_->close_progress();
    tab_->reset_progress();
    tab_->open_progress();
    settle();
    QVERIFY(PictureRows::save(window_.get(), QStringLiteral("tickets_progress_empty"), theme, scale));
}

// Widgets need a QApplication, which this main creates. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TicketsTabTest)
#include "tst_tickets_tab.moc"
