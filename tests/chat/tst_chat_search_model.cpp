/*
 * Checks the search model without widgets, counting the page requests it causes. A chat window
 * model holds the newest fifty messages, and the search starts from those and pages further back
 * on its own list, except for a jump, which pages into the conversation itself. Time moves only
 * when a test advances the clock, so the typing pause can be hit to the millisecond, while answers
 * still arrive through the event loop. The helper open() prepares chat and search, and pages()
 * then reports which requests followed.
 */
#include "api_fixture.h"
#include "chat/chat_search_model.h"
#include "chat/chat_search_rules.h"
#include "chat/chat_window_model.h"
#include "recording_toasts.h"
#include "services/chat_client.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using View = ChatSearchModel::View;
namespace Rules = ChatSearchRules;

namespace {

const QString PEER = QStringLiteral("u-peer");

QString id_of(int i)
{
    return QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
}

// One second per index, so 3661 gives 01:01:01 and the largest chat here, 2250 messages, ends at
// 00:37:30. The stamps sort as text in index order.
QString stamp(int i)
{
    return QStringLiteral("2027-03-01T%1:%2:%3Z")
        .arg(i / 3600, 2, 10, QLatin1Char('0'))
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// Keeps the order of the list, so comparisons also check how the results are sorted.
QStringList ids_of(const QList<QJsonObject> &messages)
{
    QStringList ids;
    for (const QJsonObject &m : messages)
        ids << m.value("id").toString();
    return ids;
}

} // namespace

class TestChatSearchModel : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void held_match_asks_nothing();
    void a_letter_within_the_pause_cancels_the_earlier_run();
    void run_pages_until_a_match();
    void runs_stop_at_eight_pages_and_the_search_at_forty();
    void closing_stops_the_wait_and_drops_the_page();
    void page_of_a_stale_run_is_kept_but_not_shown();
    void failed_page_ends_the_run_and_the_button_asks_again();
    void reopening_starts_from_the_conversation();
    void jump_data();
    void jump();
    void jump_ends_with_the_chat();

private:
    // A chat of `count` messages, ids m0001.. oldest first; `words` puts a text on some.
    QString add_chat(int count, const QHash<int, QString> &words = {});
    void open(const QString &chat);
    // The page requests that reached the server since the last call, as their `before`.
    QStringList pages();
    SchoolModel &school() { return school_->model(); }

    // The members below build on one another: the window model points at the toasts and the chat
    // client, and the search refers to the window model. Destruction in reverse order keeps those
    // references valid.
    RecordingToasts toasts_;
    std::unique_ptr<ChatClient> chat_;
    std::unique_ptr<ChatWindowModel> window_;
    std::unique_ptr<ChatSearchModel> search_;
    // Index of the first server request that pages() has not reported yet.
    qsizetype seen_requests_ = 0;
};

// Built from the bottom up, because the client, the window model and the search each take pointers
// or references to what was made before. The request mark returns to zero for the newly started
// server.
void TestChatSearchModel::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school().add_user(QJsonObject{{"id", PEER}, {"fullName", "Анна Петрова"}, {"role", "teacher"}});
    toasts_.shown.clear();
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder_.get());
    chat_->set_logged_in_check([] { return false; });
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.chat = chat_.get();
    context.user = [] { return QJsonObject{{"id", SELF}}; };
    context.can_chat = [] { return true; };
    window_ = std::make_unique<ChatWindowModel>(std::move(context));
    search_ = std::make_unique<ChatSearchModel>(*window_, ChatSearchContext{clock_.get(), &toasts_});
    seen_requests_ = 0;
}

// Takes the objects down in the reverse of init(), the search before the window model it refers
// to, and all of them before the API stops.
void TestChatSearchModel::cleanup()
{
    search_.reset();
    window_.reset();
    chat_.reset();
    stop_api();
}

QString TestChatSearchModel::add_chat(int count, const QHash<int, QString> &words)
{
    const QString chat = school().add_chat(QString::fromLatin1(SELF), PEER);
    for (int i = 1; i <= count; ++i)
        school().add_message(chat,
                             QJsonObject{{"id", id_of(i)},
                                         {"senderId", i % 2 ? PEER : QString::fromLatin1(SELF)},
                                         {"createdAt", stamp(i)},
                                         {"text", words.value(i, QStringLiteral("обычное сообщение"))}});
    return chat;
}

// The last call throws away the requests made by opening the chat, so that a test's next pages()
// reports only what the search or a jump asked for.
void TestChatSearchModel::open(const QString &chat)
{
    QCoro::waitFor(window_->open_chat(chat));
    search_->open();
    pages();
}

// Reading moves the mark: a second call straight after the first returns an empty list. A request
// without a `before` value is reported as an empty string, so the count still includes it.
QStringList TestChatSearchModel::pages()
{
    QStringList out;
    const QList<RecordedRequest> requests = server_->requests();
    for (qsizetype i = seen_requests_; i < requests.size(); ++i) {
        const RecordedRequest &request = requests.at(i);
        if (request.path().endsWith(QLatin1String("/messages")))
            out << QUrlQuery(request.query_text()).queryItemValue("before");
    }
    seen_requests_ = requests.size();
    return out;
}

void TestChatSearchModel::held_match_asks_nothing()
{
    // Of 120 messages the window holds m0071 to m0120, so both matches are there from the start.
    open(add_chat(120, {{100, "Встречаемся у Автодрома"}, {110, "автодром закрыт"}}));
    QCOMPARE(search_->messages().size(), 50);
    QCOMPARE(search_->view(), View::Prompt);
    QCOMPARE(search_->status(), Rules::PROMPT_STATUS);
    // The query is trimmed but keeps its capitals; case is ignored only in the comparison.
    search_->set_query("  АВТОДРОМ ");
    QCOMPARE(search_->query(), "АВТОДРОМ");
    QCOMPARE(ids_of(search_->results()), (QStringList{id_of(110), id_of(100)}));
    // The second half of the status appears because older messages remain that the search has not
    // looked at.
    QCOMPARE(search_->status(), "Найдено: 2 · просмотрено последних 50 сообщений");
    QVERIFY(search_->more_visible());
    // Even long after the typing pause no page is asked for, since a held match leaves nothing for
    // an automatic run to find.
    clock_->advance(10 * Rules::DEBOUNCE_MS);
    QCOMPARE(pages(), QStringList{});
    search_->set_query("");
    QCOMPARE(search_->view(), View::Prompt);
    QCOMPARE(search_->status(), Rules::PROMPT_STATUS);
    QVERIFY(!search_->more_visible());
}

void TestChatSearchModel::a_letter_within_the_pause_cancels_the_earlier_run()
{
    // The window holds m0151 to m0200, and m0005 lies on the third older page.
    open(add_chat(200, {{5, "Площадка для парковки"}}));
    QSignalSpy finished(search_.get(), &ChatSearchModel::run_finished);
    search_->set_query("площадк");
    QCOMPARE(search_->status(), Rules::SEARCHING_STATUS);
    QCOMPARE(search_->view(), View::NoMatch);
    clock_->advance(Rules::DEBOUNCE_MS - 1);
    search_->set_query("площадка");
    // By now almost two pauses have passed since the first text but one millisecond less than a
    // pause since the second. A timer left over from the first text would have fired.
    clock_->advance(Rules::DEBOUNCE_MS - 1);
    QCoreApplication::processEvents();
    // Neither the earlier text's pause, now long over, nor the new one has sent anything.
    QCOMPARE(pages(), QStringList{});
    QCOMPARE(finished.size(), 0);
    // This millisecond completes the second pause exactly.
    clock_->advance(1);
    QVERIFY(finished.wait());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(pages(), (QStringList{id_of(151), id_of(101), id_of(51)}));
    QCOMPARE(ids_of(search_->results()), QStringList{id_of(5)});
    QCOMPARE(search_->results_query(), "площадка");
    // The run reached the oldest message, so the status no longer says how many were looked at.
    QCOMPARE(search_->status(), "Найдено: 1");
}

void TestChatSearchModel::run_pages_until_a_match()
{
    open(add_chat(400, {{260, "Права получены"}, {20, "права"}}));
    // Submitting an empty query asks for nothing.
    QCoro::waitFor(search_->submit());
    QCOMPARE(pages(), QStringList{});
    search_->set_query("права");
    QCoro::waitFor(search_->submit());
    // The match on the second page older than the held ones ends the run there.
    QCOMPARE(pages(), (QStringList{id_of(351), id_of(301)}));
    // The match in m0020 is older than the pages loaded so far, so it is missing here. Two pages
    // on top of the held fifty make the 150 in the status.
    QCOMPARE(ids_of(search_->results()), QStringList{id_of(260)});
    QCOMPARE(search_->pages(), 2);
    QCOMPARE(search_->status(), "Найдено: 1 · просмотрено последних 150 сообщений");
    // The button goes one page deeper and, with a match already there, shows the count.
    QCoro::waitFor(search_->load_more());
    QCOMPARE(pages(), QStringList{id_of(251)});
    QCOMPARE(search_->status(), "Найдено: 1 · просмотрено последних 200 сообщений");
    QVERIFY(search_->more_enabled());
}

void TestChatSearchModel::runs_stop_at_eight_pages_and_the_search_at_forty()
{
    // Forty-five pages of messages: the first is held by the window and 44 are older, more than
    // the search may load.
    open(add_chat(50 * 45));
    search_->set_query("нигде");
    QCoro::waitFor(search_->submit());
    QCOMPARE(pages().size(), Rules::AUTO_PAGES);
    QCOMPARE(search_->status(), Rules::NOTHING_LOADED_STATUS);
    QCOMPARE(search_->view(), View::NoMatch);
    QVERIFY(search_->more_visible());
    // Each press loads a page and then a run of eight, until the search has loaded forty.
    int presses = 0;
    // The page count goes 8, 17, 26, 35 and then 40, where the last run is cut short, so four
    // presses are enough. The bound of ten keeps a model that stops loading from looping here
    // forever.
    while (search_->pages() < Rules::MAX_PAGES && presses < 10) {
        QCoro::waitFor(search_->load_more());
        ++presses;
    }
    QCOMPARE(search_->pages(), Rules::MAX_PAGES);
    QCOMPARE(pages().size(), Rules::MAX_PAGES - Rules::AUTO_PAGES);
    // The fifty held messages and forty pages of fifty give 2050 of 2250, which is why has_more()
    // stays true below.
    const QString limit = Rules::limit_status(50 + 50 * Rules::MAX_PAGES);
    QCOMPARE(search_->status(), limit);
    // Past the limit a press asks for nothing and brings the limit text back; the button stays.
    search_->set_query("нигде нет");
    QCoro::waitFor(search_->load_more());
    QCOMPARE(pages(), QStringList{});
    QCOMPARE(search_->status(), limit);
    QVERIFY(search_->more_visible());
    QVERIFY(search_->has_more());
}

void TestChatSearchModel::closing_stops_the_wait_and_drops_the_page()
{
    open(add_chat(200, {{5, "экзамен"}}));
    search_->set_query("экзамен");
    // Closing before the pause ends must cancel the waiting run, so advancing the clock afterwards
    // sends nothing.
    search_->close();
    clock_->advance(10 * Rules::DEBOUNCE_MS);
    QCoreApplication::processEvents();
    QCOMPARE(pages(), QStringList{});

    search_->open();
    search_->set_query("экзамен");
    // The coroutine starts at once and runs up to its first wait, so the request is already under
    // way when the call returns. The task is kept so that its end can be awaited after the search
    // has closed.
    QCoro::Task<> run = search_->submit();
    QVERIFY(search_->page_in_flight());
    search_->close();
    QCoro::waitFor(std::move(run));
    // The request did reach the server, but its page must not fill the list of a closed search.
    QCOMPARE(pages(), QStringList{id_of(151)});
    QVERIFY(!search_->is_open());
    QVERIFY(search_->messages().isEmpty());
    QVERIFY(search_->status().isEmpty());
    QVERIFY(search_->results().isEmpty());
}

// A page that comes after the query changed joins the list, while the run that asked for it
// shows nothing; the new query's results hold it from its next rendering on.
void TestChatSearchModel::page_of_a_stale_run_is_kept_but_not_shown()
{
    // m0140 is on the first older page, m0101 to m0150, which is the page the outdated run asks
    // for.
    open(add_chat(200, {{140, "билет номер семь"}}));
    search_->set_query("нигде");
    QCoro::Task<> run = search_->submit();
    search_->set_query("билет");
    QCOMPARE(search_->status(), Rules::SEARCHING_STATUS);
    QCoro::waitFor(std::move(run));
    // Fifty held messages and the fifty of the late page.
    QCOMPARE(search_->messages().size(), 100);
    QCOMPARE(search_->view(), View::NoMatch);
    // The clock has not moved, so the new query is still in its pause: the match is in the list
    // but not yet among the results.
    QCOMPARE(search_->status(), Rules::SEARCHING_STATUS);
    QSignalSpy finished(search_.get(), &ChatSearchModel::run_finished);
    clock_->advance(Rules::DEBOUNCE_MS);
    QVERIFY(finished.wait());
    QCOMPARE(ids_of(search_->results()), QStringList{id_of(140)});
}

void TestChatSearchModel::failed_page_ends_the_run_and_the_button_asks_again()
{
    open(add_chat(200, {{20, "вождение"}}));
    QStringList sent;
    int fail = 1;
    // Takes the place of the server for requests after the chat was opened. The parameters are
    // taken by value because a coroutine may outlive its caller's arguments, while the captured
    // locals are shared with the test, which sets `fail` again later.
    window_->set_api_hook([&](QString method, QString path, ApiQuery query, QJsonValue) -> QCoro::Task<ApiOutcome> {
        QString before;
        for (const auto &item : query)
            before = item.first == "before" ? item.second.toString() : before;
        sent << method + ' ' + path + ' ' + before;
        // Fails as many calls as `fail` says and then answers normally; once used up the counter
        // just goes below zero.
        if (fail-- > 0)
            co_return ApiOutcome::failure(0, QStringLiteral("NETWORK_ERROR"), QString());
        ApiOutcome outcome;
        outcome.ok = true;
        outcome.status = 200;
        // The answer holds one matching message, stamped a second before m0001. It claims that
        // more exist, so it is the match that ends the run and not the end of the chat.
        outcome.data = QJsonObject{
            {"messages", QJsonArray{QJsonObject{{"id", "x1"}, {"createdAt", stamp(0)}, {"text", "вождение"}}}},
            {"hasMore", true}};
        co_return outcome;
    });
    search_->set_query("вождение");
    QCoro::waitFor(search_->submit());
    // A single request: the run does not try again by itself after a failure, and the failed page
    // is not counted below.
    QCOMPARE(sent, QStringList{"GET /chats/" + search_->chat_id() + "/messages " + id_of(151)});
    QCOMPARE(search_->status(), Rules::NOTHING_LOADED_STATUS);
    QCOMPARE(search_->pages(), 0);
    fail = 1;
    QCoro::waitFor(search_->load_more());
    // The button's page failed; the run it starts asks for the same page again.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(2), sent.at(1));
    QCOMPARE(ids_of(search_->results()), QStringList{"x1"});
}

void TestChatSearchModel::reopening_starts_from_the_conversation()
{
    const QString chat = add_chat(200);
    open(chat);
    search_->set_query("нигде");
    QCoro::waitFor(search_->submit());
    // Three older pages were loaded, so this search had reached the beginning of the chat.
    QCOMPARE(search_->messages().size(), 200);
    search_->close();
    search_->open();
    // The pages of the earlier search are gone, and has_more() is true again because the
    // conversation itself still has older messages.
    QCOMPARE(search_->messages().size(), 50);
    QCOMPARE(search_->query(), QString());
    QCOMPARE(search_->pages(), 0);
    QVERIFY(search_->has_more());
    // Any reset of the conversation closes the search: another chat, or the list.
    QCoro::waitFor(window_->open_chat(chat));
    QVERIFY(!search_->is_open());
    search_->open();
    window_->open_list();
    QVERIFY(!search_->is_open());
}

void TestChatSearchModel::jump_data()
{
    // `pages` is the number of older pages the jump should request.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("found");
    QTest::newRow("held: no page") << 120 << id_of(100) << 0 << true;
    QTest::newRow("blanks around the id") << 120 << "  " + id_of(100) + " " << 0 << true;
    // The window holds m0251 to m0300, leaving 250 older messages or five pages. m0010 is on the
    // last of them, so this row and the one for a missing id in the same chat cost the same.
    QTest::newRow("older: pages into the conversation") << 300 << id_of(10) << 5 << true;
    QTest::newRow("not there: every page, then the toast") << 300 << "m-none" << 5 << false;
    // There are 44 older pages, so the jump gives up at the limit and not at the end of the chat.
    QTest::newRow("not there: forty pages at most") << 50 * 45 << "m-none" << Rules::MAX_PAGES << false;
}

void TestChatSearchModel::jump()
{
    QFETCH(int, count);
    QFETCH(QString, target);
    QFETCH(int, pages);
    QFETCH(bool, found);
    open(add_chat(count));
    // This text matches held messages, so the search sends no request of its own and the pages
    // counted below belong to the jump.
    search_->set_query("обычное");
    QSignalSpy reveal(search_.get(), &ChatSearchModel::reveal_requested);
    QCoro::waitFor(search_->jump_to_message(target));
    QVERIFY(!search_->is_open());
    // The fetched local `pages` hides the member function, hence the explicit `this`.
    QCOMPARE(this->pages().size(), pages);
    QCOMPARE(window_->conversation().holds(target.trimmed()), found);
    if (found) {
        QCOMPARE(reveal.size(), 1);
        QCOMPARE(reveal.at(0).at(0).toString(), target.trimmed());
        // The second argument tells whether the jump had to load older pages: false for a held
        // message, true after five pages.
        QCOMPARE(reveal.at(0).at(1).toBool(), pages > 0);
        QCOMPARE(toasts_.texts(), QStringList{Rules::FOUND_TOAST});
    } else {
        QCOMPARE(reveal.size(), 0);
        QCOMPARE(toasts_.texts(), QStringList{Rules::NOT_FOUND_TOAST});
    }
}

// The chat closed under a jump: it stops without a toast or a reveal.
void TestChatSearchModel::jump_ends_with_the_chat()
{
    open(add_chat(300));
    QSignalSpy reveal(search_.get(), &ChatSearchModel::reveal_requested);
    // m0010 is not held, so the jump is already waiting for its first page when the chat closes on
    // the next line.
    QCoro::Task<> jump = search_->jump_to_message(id_of(10));
    window_->close();
    QCoro::waitFor(std::move(jump));
    QCOMPARE(reveal.size(), 0);
    QCOMPARE(toasts_.texts(), QStringList{});
    // An id that is blank after trimming ends the jump quietly, without even the toast for a
    // message not found.
    QCoro::waitFor(search_->jump_to_message(" "));
    QCOMPARE(toasts_.texts(), QStringList{});
}

QTEST_MAIN(TestChatSearchModel)
#include "tst_chat_search_model.moc"
