/*
 * Checks TicketStore over catalogues written into a temporary folder: how it reads tickets, counts
 * results and answers, and keeps them in the progress file. Each test gets a new folder, a clock
 * standing at a fixed time and one TicketProgress, and store_over() makes stores that share this
 * progress. Many checks look twice, at what the store returns and at the file read back through
 * IniStore, since the state in memory and the file can differ after a failed save. The later tests
 * cover reading ahead, the app's own progress object and a second process.
 */
#include "file_size_limit.h"
#include "platform/ini_store.h"
#include "temp_data_folder.h"
#include "test_app.h"
#include "test_clock.h"
#include "tickets/ticket_progress.h"
#include "tickets/ticket_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

namespace {

// Three answers and, unless told otherwise, the first one right. Only the id and the number tell
// two such questions apart.
QJsonObject question(const QString &id, int number, int correct = 0)
{
    return QJsonObject{{"id", id},
                       {"number", number},
                       {"text", "Вопрос " + id},
                       {"answers", QJsonArray{"Да", "Нет", "Не знаю"}},
                       {"correct", correct},
                       {"explanation", "По п. 1.2 ПДД."}};
}

QJsonObject ticket(const QString &id, const QString &category, const QJsonArray &questions)
{
    return QJsonObject{{"id", id}, {"title", "Билет " + id}, {"category", category}, {"questions", questions}};
}

// Two AB tickets of three and two questions and one CD ticket of one.
QJsonArray small_catalog()
{
    // The question ids run on from ticket to ticket, because statistics are kept by question id
    // alone and a repeated id would mix two questions.
    return QJsonArray{ticket("1", "AB", {question("q0", 1), question("q1", 2), question("q2", 3)}),
                      ticket("2", "AB", {question("q3", 1), question("q4", 2)}),
                      ticket("3", "CD", {question("q5", 1)})};
}

} // namespace

class TicketStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missing_catalog_gives_empty_results();
    void unreadable_catalog_is_logged_as_no_object_data();
    void unreadable_catalog_is_logged_as_no_object();
    void catalog_is_read_once_per_store();
    void categories_come_ab_then_cd_then_in_order();
    void selected_category_falls_back_to_the_first();
    void lookups_compare_ids_exactly_and_skip_entries_that_are_no_records();
    void pooled_questions_are_copies_with_their_ticket();
    void score_rounds_halves_up_data();
    void score_rounds_halves_up();
    void save_result_keeps_the_best_and_makes_the_last_ticket();
    void speedrun_keeps_best_and_longest_streak();
    void answers_give_the_summary_and_worst_mistakes_first();
    void equal_mistakes_come_latest_first();
    void blank_question_id_is_not_counted();
    void statistics_reset_keeps_results();
    void full_reset_clears_everything();
    void damaged_progress_values_read_as_defaults();
    void counts_stay_at_the_top_of_their_range();
    void unreadable_progress_is_set_aside_not_written_over_data();
    void unreadable_progress_is_set_aside_not_written_over();
    void failed_save_is_logged_and_written_with_the_next();
    void stores_share_one_progress_state();
    void read_ahead_data();
    void read_ahead();
    void app_state_is_the_data_folder_file_on_the_app_clock();
    void another_process_reads_the_saved_progress();

private:
    QString write_catalog(const QByteArray &bytes, const QString &name = "tickets.json");
    QString write_catalog(const QJsonArray &tickets, const QString &name = "tickets.json");
    std::unique_ptr<TicketStore> store_over(const QString &catalog_path);

    // The order matters: members are destroyed from the last to the first, so the progress goes
    // before the clock it points to and before the folder that holds its file.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::shared_ptr<TicketProgress> progress_;
};

void TicketStoreTest::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    // Time stands here until a test advances it, so the stamps can be compared as exact text.
    clock_->set_utc(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7), Qt::UTC));
    // The progress gets a plain pointer to the clock and does not own it, so the clock must live
    // longer.
    progress_ = TicketProgress::open(dir_->path(TicketProgress::FILE_NAME), clock_.get());
}

void TicketStoreTest::cleanup()
{
    // The user goes before what it uses: progress, then clock, then folder. Stores hold a share of
    // the progress too, but they are locals of the tests and are gone by now.
    progress_.reset();
    clock_.reset();
    dir_.reset();
}

// The same name writes the same file again, which catalog_is_read_once_per_store() relies on. A
// test that needs two catalogues side by side passes a second name.
QString TicketStoreTest::write_catalog(const QByteArray &bytes, const QString &name)
{
    dir_->write(name, bytes);
    return dir_->path(name);
}

QString TicketStoreTest::write_catalog(const QJsonArray &tickets, const QString &name)
{
    // The version key is extra to the tickets, so a test can see that load_catalog() returns the
    // whole object and not just the list.
    return write_catalog(QJsonDocument(QJsonObject{{"tickets", tickets}, {"version", 3}}).toJson(), name);
}

std::unique_ptr<TicketStore> TicketStoreTest::store_over(const QString &catalog_path)
{
    return std::make_unique<TicketStore>(progress_, catalog_path);
}

void TicketStoreTest::missing_catalog_gives_empty_results()
{
    const QString path = dir_->path("absent.json");
    auto store = store_over(path);
    // Set up after the store is made and before the first question to it, because the catalogue is
    // read on first use. An expected message that does not come fails the test.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("TicketStore: нет %1 — билеты не встроены в сборку").arg(path)));
    QCOMPARE(store->load_catalog(), QJsonObject());
    QCOMPARE(store->tickets(), QJsonArray());
    QCOMPARE(store->categories(), QStringList());
    QCOMPARE(store->selected_category(), QString());
    QCOMPARE(store->ticket("1"), QJsonObject());
    QCOMPARE(store->questions("1"), QJsonArray());
    QCOMPARE(store->total_questions(), 0);
    QCOMPARE(store->mistake_questions(), QJsonArray());
}

void TicketStoreTest::unreadable_catalog_is_logged_as_no_object_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The four rows fail in different ways: JSON cut short, valid JSON that is a list and no
    // object, no bytes at all, and bytes that are not valid UTF-8. All must end in the same
    // message and an empty catalogue.
    QTest::newRow("broken JSON") << QByteArray("{\"tickets\": [");
    QTest::newRow("a list at the top") << QByteArray("[{\"id\": \"1\"}]");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text in another encoding") << QByteArray("{\"tickets\": \"\xff\xfe\"}");
}

void TicketStoreTest::unreadable_catalog_is_logged_as_no_object()
{
    QFETCH(QByteArray, bytes);
    const QString path = write_catalog(bytes);
    auto store = store_over(path);
    // Logged as critical, while a missing file is only a warning.
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable(QStringLiteral("TicketStore: %1 не является JSON-объектом").arg(path)));
    QCOMPARE(store->load_catalog(), QJsonObject());
    QCOMPARE(store->tickets("AB"), QJsonArray());
    QCOMPARE(store->categories(), QStringList());
}

void TicketStoreTest::catalog_is_read_once_per_store()
{
    const QString path = write_catalog(small_catalog());
    auto store = store_over(path);
    QCOMPARE(store->tickets().size(), 3);
    // A store reads the file once for its life; a new store reads it anew.
    write_catalog(QJsonArray{ticket("9", "AB", {question("x", 1)})});
    // Still 3, although the file now holds a single ticket.
    QCOMPARE(store->tickets().size(), 3);
    QCOMPARE(store_over(path)->tickets().size(), 1);
    QVERIFY(store->load_catalog().contains("version"));
}

void TicketStoreTest::categories_come_ab_then_cd_then_in_order()
{
    auto store = store_over(
        write_catalog(QJsonArray{ticket("1", "CD", {}), ticket("2", " M ", {}), ticket("3", "", {}),
                                 ticket("4", "AB", {}), ticket("5", "CD", {}), "not a ticket", ticket("6", "BE", {})}));
    // AB comes first although it is the fourth entry, then CD, then the others as they appear. " M
    // " is trimmed, the second CD adds nothing, and the blank category and the entry that is no
    // record are left out.
    QCOMPARE(store->categories(), (QStringList{"AB", "CD", "M", "BE"}));
    // The filter compares the stored text exactly; the list keeps entries that are no records.
    QCOMPARE(store->tickets("M"), QJsonArray());
    QCOMPARE(store->tickets("CD").size(), 2);
    // All seven entries, the plain string among them.
    QCOMPARE(store->tickets().size(), 7);

    // Blank categories alone give no category to choose, yet the tickets stay in the list.
    auto none = store_over(write_catalog(QJsonArray{ticket("1", "", {}), ticket("2", "  ", {})}, "none.json"));
    QCOMPARE(none->categories(), QStringList());
    QCOMPARE(none->selected_category(), QString());
    QCOMPARE(none->tickets().size(), 2);
}

void TicketStoreTest::selected_category_falls_back_to_the_first()
{
    auto store = store_over(write_catalog(small_catalog()));
    QCOMPARE(store->selected_category(), QString("AB"));
    store->select_category("CD");
    QCOMPARE(store->selected_category(), QString("CD"));
    // An empty choice is ignored and the earlier one stands.
    store->select_category("");
    QCOMPARE(store->selected_category(), QString("CD"));
    // Stored as given, even when the catalogue has no such category.
    store->select_category("M");
    QCOMPARE(IniStore::load(progress_->path())->value("meta", "category"), QJsonValue("M"));
    // The unknown M stays in the file, but reading the selection gives the first category the
    // catalogue does have.
    QCOMPARE(store->selected_category(), QString("AB"));
}

void TicketStoreTest::lookups_compare_ids_exactly_and_skip_entries_that_are_no_records()
{
    QJsonArray tickets = small_catalog();
    tickets.prepend(42);
    // A second ticket with the id 1 and a single question. The lookup below must find the first,
    // with its three.
    tickets.append(ticket("1", "AB", {question("dup", 1)}));
    // The id is a number here and is found by the text "7". This ticket has no category, so it
    // counts in the total over everything and not in that of AB.
    tickets.append(QJsonObject{{"id", 7}, {"title", "Числовой"}, {"questions", QJsonArray{question("n", 1), "x"}}});
    auto store = store_over(write_catalog(tickets));
    QCOMPARE(store->ticket("1").value("questions").toArray().size(), 3);
    QCOMPARE(store->ticket(" 1"), QJsonObject());
    QCOMPARE(store->ticket("7").value("title"), QJsonValue("Числовой"));
    QCOMPARE(store->questions("7").size(), 2);
    QCOMPARE(store->questions("nope"), QJsonArray());
    // As stored: the entry of ticket 7 that is no record counts, in no pooled list.
    QCOMPARE(store->total_questions(), 3 + 2 + 1 + 1 + 2);
    QCOMPARE(store->all_questions().size(), 3 + 2 + 1 + 1 + 1);
    // 3 and 2 of the first two tickets and 1 of the repeated one.
    QCOMPARE(store->total_questions("AB"), 6);
}

void TicketStoreTest::pooled_questions_are_copies_with_their_ticket()
{
    QJsonArray tickets = small_catalog();
    tickets.append(QJsonObject{{"id", "4"}, {"category", "CD"}, {"questions", QJsonArray{question("q6", 1)}}});
    auto store = store_over(write_catalog(tickets));
    const QJsonArray cd = store->all_questions("CD");
    QCOMPARE(cd.size(), 2);
    QCOMPARE(cd.at(0).toObject().value("ticketId"), QJsonValue("3"));
    QCOMPARE(cd.at(0).toObject().value("ticketTitle"), QJsonValue("Билет 3"));
    // Ticket 4 has no title; the key is still there, with empty text.
    QCOMPARE(cd.at(1).toObject().value("ticketTitle"), QJsonValue(""));
    QStringList order;
    for (const QJsonValue &q : store->all_questions())
        order.append(q.toObject().value("id").toString());
    QCOMPARE(order, (QStringList{"q0", "q1", "q2", "q3", "q4", "q5", "q6"}));
    // The ticket fields are added to the pooled copies only, so the catalogue's own question must
    // not have them.
    QVERIFY(!store->questions("3").at(0).toObject().contains("ticketId"));
}

void TicketStoreTest::score_rounds_halves_up_data()
{
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("score");
    QTest::newRow("1 of 3") << 1 << 3 << 33;
    QTest::newRow("2 of 3") << 2 << 3 << 67;
    // 12.5 percent, the exact half that has to go up to 13.
    QTest::newRow("1 of 8 is a half") << 1 << 8 << 13;
    QTest::newRow("17 of 20") << 17 << 20 << 85;
    // 89.66 goes up to 90, and in the next row 89.47 goes down to 89.
    QTest::newRow("26 of 29") << 26 << 29 << 90;
    QTest::newRow("17 of 19") << 17 << 19 << 89;
    QTest::newRow("all") << 20 << 20 << 100;
    // Nothing asked must give 0 and not divide by zero.
    QTest::newRow("0 of 0") << 0 << 0 << 0;
    // 150 percent is held at 100, and the negative count below at 0.
    QTest::newRow("more right than asked") << 30 << 20 << 100;
    QTest::newRow("negative") << -4 << 20 << 0;
}

void TicketStoreTest::score_rounds_halves_up()
{
    QFETCH(int, correct);
    QFETCH(int, total);
    QFETCH(int, score);
    QCOMPARE(TicketStore::score(correct, total), score);
}

void TicketStoreTest::save_result_keeps_the_best_and_makes_the_last_ticket()
{
    auto store = store_over(write_catalog(small_catalog()));
    // A ticket without a result still gives a full record of zeros and an empty time, so callers
    // need no check for missing keys.
    QCOMPARE(store->best("1"), (QJsonObject{{"best", 0}, {"attempts", 0}, {"last", 0}, {"seconds", 0}, {"at", ""}}));
    // 18 of 20 is 90 and remains the best when 17 of 20 brings 85 a minute later. Score, seconds
    // and time are those of the last attempt.
    store->save_result("1", 18, 20, 400);
    clock_->advance(60'000);
    const QJsonObject record =
        store->save_result("1", 17, 20, 300, {QJsonObject{{"id", "q1"}}, QJsonObject{{"id", 5}}});
    QCOMPARE(
        record,
        (QJsonObject{{"best", 90}, {"attempts", 2}, {"last", 85}, {"seconds", 300}, {"at", "2026-03-01T09:06:07"}}));
    QCOMPARE(store->last_ticket(), QString("1"));
    const IniFile file = *IniStore::load(progress_->path());
    // The mistakes are stored as a list of ids in text form, so the number 5 becomes "5".
    QCOMPARE(file.value("tickets/1", "mistakes"), QJsonValue(QJsonArray{"q1", "5"}));
    QCOMPARE(file.value("meta", "last_ticket"), QJsonValue("1"));

    // A result of 0 of 0 scores 0 and still makes its ticket the last one.
    QCOMPARE(store->save_result("2", 0, 0, 5).value("last"), QJsonValue(0));
    QCOMPARE(store->last_ticket(), QString("2"));
    QCOMPARE(IniStore::load(progress_->path())->value("tickets/2", "mistakes"), QJsonValue(QJsonArray()));
}

void TicketStoreTest::speedrun_keeps_best_and_longest_streak()
{
    auto store = store_over(write_catalog(small_catalog()));
    QCOMPARE(store->save_speedrun("all", 8, 10, 6), (QJsonObject{{"best", 80}, {"streak", 6}, {"answered", 10}}));
    // 3 of 10 is 30, so the best stays at 80, and streak 2 does not replace 6.
    QCOMPARE(store->save_speedrun("all", 3, 10, 2), (QJsonObject{{"best", 80}, {"streak", 6}, {"answered", 10}}));
    // One right answer and a stop scores 100.
    QCOMPARE(store->save_speedrun("infinite", 1, 1, 1), (QJsonObject{{"best", 100}, {"streak", 1}, {"answered", 1}}));
    // An empty run keeps the best score and streak, but answered is the count of the last run and
    // goes to 0.
    QCOMPARE(store->save_speedrun("infinite", 0, 0, 0), (QJsonObject{{"best", 100}, {"streak", 1}, {"answered", 0}}));
    QCOMPARE(store->speedrun_best("all").value("best"), QJsonValue(80));
}

void TicketStoreTest::answers_give_the_summary_and_worst_mistakes_first()
{
    auto store = store_over(write_catalog(small_catalog()));
    store->record_answer("q0", "1", true);
    store->record_answer("q0", "1", false);
    // Blanks around the question id and the ticket id are trimmed, so this answer counts for the
    // same q1 as the next two.
    store->record_answer(" q1 ", " 1 ", true);
    store->record_answer("q1", "1", false);
    store->record_answer("q1", "1", false);
    store->record_answer("q2", "1", true);
    QCOMPARE(store->question_stats("q1"),
             (QJsonObject{{"correct", 1}, {"wrong", 2}, {"ticketId", "1"}, {"at", "2026-03-01T09:05:07"}}));
    // A question not yet answered gives a record of zeros, while a blank id gives an empty object.
    QCOMPARE(store->question_stats("q3"), (QJsonObject{{"correct", 0}, {"wrong", 0}, {"ticketId", ""}, {"at", ""}}));
    QCOMPARE(store->question_stats(" "), QJsonObject());
    QCOMPARE(store->all_question_stats().keys(), (QStringList{"q0", "q1", "q2"}));

    // q0 has 1 right and 1 wrong, q1 has 1 and 2, q2 has 1 and 0: 3 right of 6 answers is 50
    // percent. Three of the six catalogue questions were answered, and two of them have mistakes.
    QCOMPARE(store->progress_summary(),
             (QJsonObject{{"answered", 6},
                          {"correct", 3},
                          {"wrong", 3},
                          {"percent", 50},
                          {"questions", 3},
                          {"catalog", 6},
                          {"mistakes", 2}}));
    // The answers were all given in AB tickets, so of the one CD question none is answered.
    QCOMPARE(store->progress_summary("CD").value("questions"), QJsonValue(0));
    QCOMPARE(store->progress_summary("CD").value("catalog"), QJsonValue(1));

    const QJsonArray cards = store->mistake_questions();
    QCOMPARE(cards.size(), 2);
    const QJsonObject first = cards.at(0).toObject();
    // q1 with two wrong answers comes before q0 with one.
    QCOMPARE(first.value("id"), QJsonValue("q1"));
    QCOMPARE(first.value("wrong"), QJsonValue(2));
    // The count has a name of its own because correct in a question is the index of its right
    // answer.
    QCOMPARE(first.value("correctCount"), QJsonValue(1));
    QCOMPARE(first.value("lastAt"), QJsonValue("2026-03-01T09:05:07"));
    QCOMPARE(first.value("ticketId"), QJsonValue("1"));
    QCOMPARE(first.value("ticketTitle"), QJsonValue("Билет 1"));
    QCOMPARE(cards.at(1).toObject().value("id"), QJsonValue("q0"));
    QCOMPARE(store->mistake_questions(1).size(), 1);
    QCOMPARE(store->mistake_questions(1).at(0).toObject().value("id"), QJsonValue("q1"));

    // A question the catalogue no longer has counts in the answers only.
    store->record_answer("gone", "", false);
    // answered goes from 6 to 7, but questions and mistakes stay, as they count only ids found in
    // the catalogue.
    const QJsonObject summary = store->progress_summary();
    QCOMPARE(summary.value("answered"), QJsonValue(7));
    QCOMPARE(summary.value("questions"), QJsonValue(3));
    QCOMPARE(summary.value("mistakes"), QJsonValue(2));
}

void TicketStoreTest::equal_mistakes_come_latest_first()
{
    auto store = store_over(write_catalog(small_catalog()));
    // q4 is recorded before q3, so the expected order by id cannot come from the order of
    // recording.
    store->record_answer("q4", "2", false);
    store->record_answer("q3", "2", false);
    // Stamps have whole seconds, so this is the smallest step that makes q0 later than the other
    // two.
    clock_->advance(1000);
    store->record_answer("q0", "1", false);
    QStringList order;
    for (const QJsonValue &card : store->mistake_questions(0))
        order.append(card.toObject().value("id").toString());
    // q0 is the latest; q3 and q4 share their time and go by id.
    QCOMPARE(order, (QStringList{"q0", "q3", "q4"}));
}

void TicketStoreTest::blank_question_id_is_not_counted()
{
    auto store = store_over(write_catalog(small_catalog()));
    store->record_answer("   ", "1", false);
    QCOMPARE(store->all_question_stats(), QJsonObject());
    // The answer is dropped before any save, so no file appears.
    QVERIFY(!QFile::exists(progress_->path()));
}

void TicketStoreTest::statistics_reset_keeps_results()
{
    auto store = store_over(write_catalog(small_catalog()));
    store->select_category("CD");
    store->record_answer("q0", "1", false);
    // The wrong question goes into the result too, which gives the reset a second place to clear:
    // the mistakes list of the ticket.
    store->save_result("1", 2, 3, 40, {QJsonObject{{"id", "q0"}}});
    store->save_speedrun("all", 3, 4, 2);
    store->reset_stats();
    QCOMPARE(store->progress_summary().value("percent"), QJsonValue(0));
    QCOMPARE(store->progress_summary().value("answered"), QJsonValue(0));
    QCOMPARE(store->mistake_questions(), QJsonArray());
    // 2 of 3 stays stored as 67, and the speedrun's 3 of 4 below as 75.
    QCOMPARE(store->best("1").value("best"), QJsonValue(67));
    QCOMPARE(store->best("1").value("attempts"), QJsonValue(1));
    QCOMPARE(store->speedrun_best("all"), (QJsonObject{{"best", 75}, {"streak", 2}, {"answered", 4}}));
    QCOMPARE(store->selected_category(), QString("CD"));
    const IniFile file = *IniStore::load(progress_->path());
    QVERIFY(!file.has_section("questions"));
    // The list is emptied and its key stays, while the questions section is gone altogether.
    QCOMPARE(file.value("tickets/1", "mistakes"), QJsonValue(QJsonArray()));
}

void TicketStoreTest::full_reset_clears_everything()
{
    auto store = store_over(write_catalog(small_catalog()));
    store->select_category("CD");
    store->record_answer("q0", "1", false);
    store->save_result("1", 2, 3, 40);
    store->save_speedrun("all", 3, 4, 2);
    store->reset_progress();
    QCOMPARE(store->last_ticket(), QString());
    QCOMPARE(store->best("1"), (QJsonObject{{"best", 0}, {"attempts", 0}, {"last", 0}, {"seconds", 0}, {"at", ""}}));
    QCOMPARE(store->speedrun_best("all"), (QJsonObject{{"best", 0}, {"streak", 0}, {"answered", 0}}));
    // The choice of CD is cleared as well, so the selection falls back to AB. The reset of the
    // statistics alone keeps it.
    QCOMPARE(store->selected_category(), QString("AB"));
    QCOMPARE(store->progress_summary().value("answered"), QJsonValue(0));
    QVERIFY(IniStore::load(progress_->path())->is_empty());
}

void TicketStoreTest::damaged_progress_values_read_as_defaults()
{
    // Each value is damaged in its own way: a number as text, one far beyond int, a number where
    // text belongs, a list in place of a record, a blank question id, and a line that is no
    // setting. Only last=70 is sound in the ticket's section.
    dir_->write(TicketProgress::FILE_NAME,
                "[tickets/1]\nbest=\"90\"\nattempts=1e300\nlast=70\nat=5\n"
                "[questions]\nq0=[1,2]\nq1={\"correct\":\"x\",\"wrong\":2}\n "
                "=3\n[meta]\ncategory=1\nbroken line\n");
    auto store = store_over(write_catalog(small_catalog()));
    // A bad value gives its own default and does not spoil its neighbours: last keeps its 70.
    QCOMPARE(store->best("1"), (QJsonObject{{"best", 0}, {"attempts", 0}, {"last", 70}, {"seconds", 0}, {"at", ""}}));
    // q0 holds a list and the blank key names no question, so only q1 is left.
    QCOMPARE(store->all_question_stats().keys(), QStringList{"q1"});
    QCOMPARE(store->question_stats("q1").value("correct"), QJsonValue(0));
    QCOMPARE(store->selected_category(), QString("AB"));
    // Counting on from a damaged record keeps the file readable.
    store->record_answer("q1", "1", true);
    // The text "x" counts as 0 and goes to 1 with the new answer; the 2 wrong answers beside it
    // are kept.
    QCOMPARE(store->question_stats("q1").value("correct"), QJsonValue(1));
    QCOMPARE(store->question_stats("q1").value("wrong"), QJsonValue(2));
}

void TicketStoreTest::counts_stay_at_the_top_of_their_range()
{
    // 2147483647 is the largest 32-bit int, so adding one more would overflow. Such counts must
    // stay where they are.
    dir_->write(TicketProgress::FILE_NAME,
                "[tickets/1]\nbest=100\nattempts=2147483647\n"
                "[questions]\nq0={\"correct\":2147483647,\"wrong\":2147483647}\n"
                "q1={\"correct\":-4,\"wrong\":-2}\n");
    auto store = store_over(write_catalog(small_catalog()));
    store->save_result("1", 1, 3, 10);
    store->record_answer("q0", "1", true);
    store->record_answer("q0", "1", false);
    store->record_answer("q1", "1", false);
    const IniFile file = *IniStore::load(progress_->path());
    QCOMPARE(file.value("tickets/1", "attempts"), QJsonValue(2147483647));
    QCOMPARE(file.value("questions", "q0").toObject().value("correct"), QJsonValue(2147483647));
    QCOMPARE(file.value("questions", "q0").toObject().value("wrong"), QJsonValue(2147483647));
    // Negative counts are taken as 0 before counting on: -2 and one wrong answer give 1, not -1.
    QCOMPARE(store->question_stats("q1"),
             (QJsonObject{{"correct", 0}, {"wrong", 1}, {"ticketId", "1"}, {"at", "2026-03-01T09:05:07"}}));
}

void TicketStoreTest::unreadable_progress_is_set_aside_not_written_over_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("too large to read") << false;
    QTest::newRow("a folder in its place") << true;
}

void TicketStoreTest::unreadable_progress_is_set_aside_not_written_over()
{
    QFETCH(bool, folder);
    const QString path = progress_->path();
    QByteArray held = "[tickets/1]\nbest=80\nattempts=4\n";
    if (folder) {
        QVERIFY(QDir().mkdir(path));
    } else {
        // MAX_FILE_BYTES of filler on top of the records puts the file over the limit for certain,
        // whatever the limit is.
        held.append("; ").append(QByteArray(TicketProgress::MAX_FILE_BYTES, 'x')).append('\n');
        dir_->write(TicketProgress::FILE_NAME, held);
    }
    auto store = store_over(write_catalog(small_catalog()));
    // The store works on with empty progress, although the file on disk speaks of four attempts.
    QCOMPARE(store->best("1").value("attempts"), QJsonValue(0));
    store->save_result("1", 3, 3, 30);
    // The save must first move the old entry out of the way, since in the second row a folder
    // stands at the very path to be written.
    QCOMPARE(IniStore::load(path)->value("tickets/1", "best"), QJsonValue(100));
    // The name is the old path, the time of the clock from init() and the suffix.
    const QFileInfo aside(path + ".20260301T090507" + TicketProgress::UNREADABLE_SUFFIX);
    QCOMPARE(aside.isDir(), folder);
    if (!folder)
        QCOMPARE(dir_->read(aside.fileName()), held);
    // Set aside once: the next save writes the file as usual.
    store->record_answer("q0", "1", true);
    QCOMPARE(QDir(dir_->folder().root()).entryList({"*" + TicketProgress::UNREADABLE_SUFFIX}).size(), 1);
    // One attempt and not five: the count began anew with the save above.
    QCOMPARE(IniStore::load(path)->value("tickets/1", "attempts"), QJsonValue(1));
}

void TicketStoreTest::failed_save_is_logged_and_written_with_the_next()
{
    auto store = store_over(write_catalog(small_catalog()));
    store->record_answer("q0", "1", true);
    {
        // The limit lasts for this block. 16 bytes are too few for the progress, so the save
        // inside fails, and the one after the block succeeds.
        const FileSizeLimit limit(16);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^TicketStore: не удалось сохранить прогресс \\(код \\d+\\)$"));
        store->save_result("1", 3, 3, 30);
    }
    // The old file stands whole, and the state still holds the result.
    QCOMPARE(IniStore::load(progress_->path())->value("questions", "q0").toObject().value("correct"), QJsonValue(1));
    QVERIFY(!IniStore::load(progress_->path())->has_section("tickets/1"));
    QCOMPARE(store->best("1").value("best"), QJsonValue(100));
    store->record_answer("q1", "1", true);
    // Each save writes the whole state, so recording q1 also brings the result that failed to
    // reach the disk.
    QCOMPARE(IniStore::load(progress_->path())->value("tickets/1", "best"), QJsonValue(100));
}

void TicketStoreTest::read_ahead_data()
{
    QTest::addColumn<bool>("wait_for_it");
    QTest::newRow("asked for once it is read") << true;
    QTest::newRow("asked for while it runs") << false;
}

void TicketStoreTest::read_ahead()
{
    QFETCH(bool, wait_for_it);
    dir_->write(TicketProgress::FILE_NAME, "[tickets/1]\nbest=90\nattempts=2\n[meta]\ncategory=\"CD\"\n");
    // Opened again because the file was written after init() had made its own progress.
    progress_ = TicketProgress::open(dir_->path(TicketProgress::FILE_NAME), clock_.get());
    progress_->read_ahead();
    int announced = 0;
    QObject waiter;
    auto gone = std::make_unique<QObject>();
    // The first argument ties the call to the life of an object: once that is destroyed, the call
    // is dropped. The second waiter below is destroyed before the event loop can run and must stay
    // silent.
    progress_->when_read(&waiter, [&announced] { ++announced; });
    progress_->when_read(gone.get(), [] { QFAIL("a waiter that is gone is not called"); });
    gone.reset();
    // The other row goes on at once, so the store has to give the right values even if the reading
    // has not ended yet.
    if (wait_for_it) {
        // The end is announced on this thread, through its event loop.
        QTRY_VERIFY(progress_->is_read());
        QTRY_COMPARE(announced, 1);
    }
    TicketStore store(progress_, write_catalog(small_catalog()));
    QCOMPARE(store.best("1").value("best"), QJsonValue(90));
    QCOMPARE(store.selected_category(), QString("CD"));
    QVERIFY(progress_->is_read());
    // In the row that did not wait, the announcement still comes, once, through the event loop.
    QTRY_COMPARE(announced, 1);
    // Once read, a new waiter is served at once.
    progress_->when_read(&waiter, [&announced] { ++announced; });
    // Compared directly, with no event loop in between: the call was made inside when_read().
    QCOMPARE(announced, 2);
}

void TicketStoreTest::stores_share_one_progress_state()
{
    const QString path = write_catalog(small_catalog());
    auto section = store_over(path);
    // Asked before the other store writes, so a copy of the progress kept inside this store would
    // show up as stale below.
    QCOMPARE(section->best("1").value("attempts"), QJsonValue(0));
    // Another screen's store over the same state (the ticket view's, say) meets it.
    TicketStore view(progress_, path);
    view.record_answer("q0", "1", false);
    view.save_result("1", 1, 3, 12);
    QCOMPARE(section->best("1").value("attempts"), QJsonValue(1));
    QCOMPARE(section->question_stats("q0").value("wrong"), QJsonValue(1));
    // The section's later save keeps what the view saved.
    section->select_category("CD");
    const IniFile file = *IniStore::load(progress_->path());
    // Had the section saved a state of its own, read before the view's result, this attempt would
    // be gone from the file.
    QCOMPARE(file.value("tickets/1", "attempts"), QJsonValue(1));
    QCOMPARE(file.value("meta", "category"), QJsonValue("CD"));
}

void TicketStoreTest::app_state_is_the_data_folder_file_on_the_app_clock()
{
    TestApp app;
    // Set before the services are made, because the data folder is taken from the environment.
    qputenv("ZORVEL_DATA_DIR", app.dir.folder().root().toUtf8());
    AppServices &services = app.make();
    TicketStore store(services.ticket_progress());
    QCOMPARE(store.progress().path(), QFileInfo(app.dir.path(TicketProgress::FILE_NAME)).absoluteFilePath());
    store.save_result("7", 1, 2, 3);
    // Stamped by the app's clock.
    QCOMPARE(store.best("7").value("at"), QJsonValue(app.clock.utc_now().toString("yyyy-MM-ddTHH:mm:ss")));
    qunsetenv("ZORVEL_DATA_DIR");
}

void TicketStoreTest::another_process_reads_the_saved_progress()
{
    auto store = store_over(write_catalog(small_catalog()));
    store->record_answer("q1", "1", false);
    store->save_result("1", 17, 20, 300);
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The probe finds the folder through its environment and gets only the ticket id as an
    // argument.
    env.insert("ZORVEL_DATA_DIR", dir_->folder().root());
    probe.setProcessEnvironment(env);
    probe.start(TICKET_PROGRESS_PROBE, {"1"});
    // The store is still alive while the probe reads, so the data must already be on disk and
    // cannot wait for a save at the end.
    QVERIFY(probe.waitForFinished(120'000));
    QCOMPARE(probe.exitCode(), 0);
    const QJsonObject seen = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    // 17 of 20 is 85. The probe prints the record of ticket 1 at the top level and adds the last
    // ticket and the statistics of q1 under keys of their own.
    QCOMPARE(seen.value("best"), QJsonValue(85));
    QCOMPARE(seen.value("attempts"), QJsonValue(1));
    QCOMPARE(seen.value("seconds"), QJsonValue(300));
    QCOMPARE(seen.value("at"), QJsonValue("2026-03-01T09:05:07"));
    QCOMPARE(seen.value("lastTicket"), QJsonValue("1"));
    QCOMPARE(seen.value("stats").toObject().value("wrong"), QJsonValue(1));
}

QTEST_GUILESS_MAIN(TicketStoreTest)
#include "tst_ticket_store.moc"
