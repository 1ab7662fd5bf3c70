// The launcher search in the shell: the debounce on the test clock, the students and chats
// fetched from the school server on loopback, one fetch at a time, and opening each kind.
#include "api_fixture.h"
#include "main/main_shell.h"
#include "main/main_shell_view.h"
#include "main/search_result_row.h"
#include "picture_rows.h"
#include "shell_fixtures.h"
#include "tickets/ticket_progress.h"
#include "tickets/ticket_store.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/layer_host.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Ticket ab-01 holds "Иван" only in the text of its question 3, so the query "иван" finds it
// through the question and not through the title "Билет 1". The query "билет 2" leads to ab-02 by
// its title.
const char *CATALOG = R"({"version": 1, "tickets": [
  {"id": "ab-01", "title": "Билет 1", "category": "AB",
   "questions": [{"number": 3, "text": "Иван едет на перекрёсток"}]},
  {"id": "ab-02", "title": "Билет 2", "category": "AB", "questions": [{"number": 1, "text": "Стоянка"}]}
]})";

// The shell sends Cyrillic percent-encoded. Full decoding gives the text back as it was typed, so
// it can be compared with a literal and used as the key into students_delay_ms_.
QString q_of(const RecordedRequest &request)
{
    return QUrlQuery(request.query_text()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

// One record as the school server lists it. The fake route in serve_students() matches the query
// against fullName alone; the other fields only fill the record.
QJsonObject student(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"fullName", name}, {"phone", "+7 900 000-00-00"}, {"groupId", "Б-1"}};
}

} // namespace

// Each test signs a user in on the fake session, builds a shell with make_shell(), types into the
// real search field and steps clock_ past the typing pause. The replies come from the loopback
// server in real time, so the tests wait for them with QTRY macros. Qt Test calls init() and
// cleanup() around each data row, hence no shell or session passes from one row to the next.
class TstMainShellSearch : public QObject, public ApiFixture {
    Q_OBJECT

private slots:
    // start_api() comes first, because the kit platform and the routes below dereference the
    // system services, clock, server and data folder that belong to the API fixture.
    void init()
    {
        QVERIFY(start_api(QStringLiteral("access-1")));
        kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
        UIKit::set_theme_mode(UIKit::MODE_DARK);
        dir_->write(QStringLiteral("tickets.json"), CATALOG);
        session_ = std::make_unique<FakeShellSession>();
        chat_ = std::make_unique<RecordingChatLink>();
        server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
        // Only the first peer contains "иван", so a search for it gives one chat, c-7, and the
        // tests that open a chat expect exactly "chat:c-7". The same route also answers the unread
        // count that the shell asks for at its start.
        server_->route(
            "GET", "/chats",
            FakeReply::json(
                200,
                QJsonArray{QJsonObject{{"id", "c-7"}, {"peer", QJsonObject{{"fullName", "Иван Инструктор"}}}},
                           QJsonObject{{"id", "c-8"}, {"peer", QJsonObject{{"fullName", "Ольга"}}}}}));
        // Qt Test uses one object for the whole run, so delays and toasts left by the previous row
        // have to be emptied by hand.
        students_delay_ms_ = {};
        toasts_.shown.clear();
    }
    // Takes things down against the order of init(): the shell before the window it was given as
    // parent, since the window would otherwise delete it a second time, then the widgets waiting
    // for deletion, and only after them the chat link, session and kit they may still refer to.
    void cleanup()
    {
        // A test that ended before make_shell() has no shell to ask.
        if (shell_) {
            // A fetch on its way is let end, so that no request outlives the client.
            QTRY_VERIFY(!shell_->search_fetch_running());
        }
        shell_.reset();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        chat_.reset();
        session_.reset();
        kit_.reset();
        // The factor is static and outlives the row, so a picture row drawn at a large scale would
        // change the sizes in the rows after it.
        UiScale::set_factor(UiScale::DEFAULT_FACTOR);
        stop_api();
    }

    // Two letters are enough for a search and one is not. The student may not chat and gets no
    // student list, so the result is there as soon as the pause of 350 ms ends, with no reply to
    // wait for: at 349 ms the card is still hidden, one more millisecond shows it.
    void short_text_hides_the_card_and_typing_waits_for_the_pause()
    {
        session_->sign_in(QStringLiteral("student"), {"home", "slots", "tickets"}, false);
        make_shell();
        type(QStringLiteral("сл"));
        // Nothing before the pause ends.
        clock_->advance(349);
        QVERIFY(!card()->isVisibleTo(shell_.get()));
        clock_->advance(1);
        QVERIFY(card()->isVisibleTo(shell_.get()));
        QCOMPARE(shell_->search_items().first().id, QStringLiteral("slots"));

        // Going back to one letter hides the card and drops the items at once, with no step of the
        // clock. The 1000 ms after it show that no pause left running brings the card back.
        type(QStringLiteral("с"));
        QVERIFY(!card()->isVisibleTo(shell_.get()));
        QVERIFY(shell_->search_items().isEmpty());
        clock_->advance(1000);
        QVERIFY(!card()->isVisibleTo(shell_.get()));
    }

    // Students are asked for by teachers and admins, chats by whoever may chat, and the tickets
    // come from the local catalog, so even a guest finds one without a request. Both lists are
    // compared in order: the paths as they are sent, the kinds as the results are shown.
    void who_causes_which_requests_data()
    {
        QTest::addColumn<bool>("logged_in");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("can_chat");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("guest") << false << QString() << false << QStringList{} << QStringList{"ticket"};
        QTest::newRow("student who chats")
            << true << "student" << true << QStringList{"/chats"} << QStringList{"chat", "ticket"};
        QTest::newRow("student without chat") << true << "student" << false << QStringList{} << QStringList{"ticket"};
        QTest::newRow("teacher") << true << "teacher" << true << QStringList{"/students", "/chats"}
                                 << QStringList{"student", "chat", "ticket"};
        QTest::newRow("admin without chat")
            << true << "admin" << false << QStringList{"/students"} << QStringList{"student", "ticket"};
    }
    void who_causes_which_requests()
    {
        QFETCH(bool, logged_in);
        QFETCH(QString, role);
        QFETCH(bool, can_chat);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, kinds);
        serve_students();
        if (logged_in)
            session_->sign_in(role, {"home", "students", "tickets"}, can_chat);
        make_shell();
        // What the shell asks for when it starts (the update check, the unread count) is not
        // the search's.
        if (logged_in)
            QTRY_VERIFY(!server_->requests_to(QStringLiteral("/app/version")).isEmpty());
        if (can_chat)
            QTRY_VERIFY(!server_->requests_to(QStringLiteral("/chats")).isEmpty());
        server_->clear_requests();
        search_for(QStringLiteral("иван"));
        QStringList sent;
        // Health probes are left out because they do not depend on what is typed and may fall into
        // the same moment.
        for (const RecordedRequest &request : server_->requests()) {
            if (request.path() != QLatin1String("/health"))
                sent << request.path();
        }
        QVERIFY2(sent == paths, qPrintable(sent.join(',')));
        if (paths.contains(QStringLiteral("/students"))) {
            const RecordedRequest request = server_->requests_to(QStringLiteral("/students")).first();
            QCOMPARE(q_of(request), QStringLiteral("иван"));
            QCOMPARE(QUrlQuery(request.query_text()).queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
        }
        // Keeps the first appearance of each kind, so several items of one kind count once while
        // the order of the groups is still checked. For the teacher that order is student, chat,
        // ticket.
        QStringList found;
        for (const AppSearch::Item &item : shell_->search_items()) {
            if (!found.contains(item.kind))
                found << item.kind;
        }
        QCOMPARE(found, kinds);
        QCOMPARE(rows().size(), shell_->search_items().size());
    }

    // Follows two queries through one slow fetch. "ива" goes out after its pause and its reply is
    // held for 1500 ms of real time; "иван" is typed meanwhile, and the end of its pause must
    // leave the count of requests at one. Only when the first reply is in does the second request
    // go out, carrying the newer text.
    void a_slow_reply_for_an_older_query_gives_way_to_the_newer_one()
    {
        serve_students();
        // The reply for the first query comes late, after the user has typed on.
        students_delay_ms_.insert(QStringLiteral("ива"), 1500);
        session_->sign_in(QStringLiteral("teacher"), {"home", "students"}, false);
        make_shell();
        type(QStringLiteral("ива"));
        clock_->advance(350);
        QTRY_COMPARE(server_->requests_to(QStringLiteral("/students")).size(), 1);
        QVERIFY(shell_->search_fetch_running());
        type(QStringLiteral("иван"));
        clock_->advance(350);
        // The second pause draws from what is at hand and starts no second fetch.
        QVERIFY(shell_->search_fetch_running());
        QCOMPARE(server_->requests_to(QStringLiteral("/students")).size(), 1);

        QTRY_COMPARE(server_->requests_to(QStringLiteral("/students")).size(), 2);
        QTRY_VERIFY(!shell_->search_fetch_running());
        const QList<RecordedRequest> sent = server_->requests_to(QStringLiteral("/students"));
        QCOMPARE(q_of(sent.at(0)), QStringLiteral("ива"));
        QCOMPARE(q_of(sent.at(1)), QStringLiteral("иван"));
        // "ива" matches both students, "иван" only "Иванов Пётр". Had the older reply been kept,
        // "Ивашкин Олег" would stand in this list too. The ticket comes from the local catalog.
        QCOMPARE(titles(), QStringList({"Иванов Пётр", "Билет 1"}));
        QCOMPARE(rows().size(), 2);
    }

    // Clearing does not stop the request already sent, so the shell still has a running fetch
    // until the held reply lands. The reply must then neither fill the items nor show the card,
    // and the count of one shows that no further fetch follows.
    void a_reply_after_the_search_was_cleared_is_not_shown()
    {
        serve_students();
        students_delay_ms_.insert(QStringLiteral("иван"), 500);
        session_->sign_in(QStringLiteral("teacher"), {"home", "students"}, false);
        make_shell();
        search_for_without_waiting(QStringLiteral("иван"));
        QVERIFY(shell_->search_fetch_running());
        shell_->_clear_search();
        QTRY_VERIFY(!shell_->search_fetch_running());
        QVERIFY(!card()->isVisibleTo(shell_.get()));
        QVERIFY(shell_->search_items().isEmpty());
        QCOMPARE(server_->requests_to(QStringLiteral("/students")).size(), 1);
    }

    // A reply that comes after the user left, or after another user signed in, belongs to the
    // earlier sign-in: none of its students is shown, and the new user's search fetches anew.
    void a_reply_for_an_earlier_sign_in_is_not_shown_data()
    {
        QTest::addColumn<bool>("another_signs_in");
        QTest::newRow("signed out") << false;
        QTest::newRow("another user signed in") << true;
    }
    void a_reply_for_an_earlier_sign_in_is_not_shown()
    {
        QFETCH(bool, another_signs_in);
        // The route keeps its handler after this function has returned, so the counter is shared
        // with the handler instead of being a local taken by reference.
        auto served = std::make_shared<int>(0);
        server_->route("GET", "/students", [served](const RecordedRequest &) {
            // The first request gets "Иванов Пётр" 500 ms late, later ones get "Иванова Анна" at
            // once. Both names contain "иван", so the query cannot tell the replies apart and only
            // the change of user can explain which one is shown.
            const bool first = (*served)++ == 0;
            const QJsonArray found{first ? student("s1", "Иванов Пётр") : student("s9", "Иванова Анна")};
            return FakeReply::json(200, QJsonObject{{"students", found}}).after_ms(first ? 500 : 0);
        });
        session_->sign_in(QStringLiteral("teacher"), {"home", "students"}, false);
        session_->profile.insert("id", "t-1");
        make_shell();
        search_for_without_waiting(QStringLiteral("иван"));
        QTRY_COMPARE(server_->requests_to(QStringLiteral("/students")).size(), 1);
        QVERIFY(shell_->search_fetch_running());
        if (another_signs_in) {
            // The profile gets its new id before login_changed is sent, since the signal carries
            // the profile along. The role and the id both differ from those of the first user.
            session_->sign_in(QStringLiteral("admin"), {"home", "students"}, false);
            session_->profile.insert("id", "a-2");
            emit session_->login_changed(session_->profile);
            // The new user types the same query before the old reply is in.
            search_for_without_waiting(QStringLiteral("иван"));
        } else {
            session_->logged_in = false;
            emit session_->logged_out();
        }
        QTRY_VERIFY(!shell_->search_fetch_running());
        QVERIFY(!titles().contains(QStringLiteral("Иванов Пётр")));
        if (another_signs_in) {
            // Two requests prove that the new user's list was fetched anew, though the query is
            // the same word as before.
            QCOMPARE(server_->requests_to(QStringLiteral("/students")).size(), 2);
            QCOMPARE(titles().first(), QStringLiteral("Иванова Анна"));
        } else {
            QVERIFY(shell_->search_items().isEmpty());
            QVERIFY(!card()->isVisibleTo(shell_.get()));
            // Signing out empties the field as well as the results, so the next user does not find
            // the last one's query there.
            QVERIFY(shell_->findChild<QLineEdit *>(QStringLiteral("SearchField"))->text().isEmpty());
        }
    }

    // The keys reach every result the pointer can: the down arrow leaves the field for the
    // first row, the arrows walk the rows, Tab follows them, and Enter opens the one in focus.
    void the_keys_walk_the_results_and_enter_opens_one()
    {
        QLineEdit *field = nullptr;
        QList<SearchResultRow *> shown;
        search_by_keys(field, shown);
        // A failed check inside search_by_keys() returns from the helper only and not from this
        // test. The field is still null if the window never became active, and this line then ends
        // the test before the pointer is used.
        QVERIFY(field);
        // The rows stand in the order student, chat, ticket, so index 1 is the chat that the steps
        // below walk to and open.
        QCOMPARE(shown.at(1)->item().kind, QStringLiteral("chat"));

        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), shown.at(0));
        QTest::keyClick(shown.at(0), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.at(0));
        // Three presses of the down arrow from row 0 pass row 1 and end on row 2: the last press
        // finds no further row and leaves the focus where it is, without going round to the field
        // or the first row.
        QTest::keyClick(shown.at(0), Qt::Key_Down);
        QTest::keyClick(shown.at(1), Qt::Key_Down);
        QTest::keyClick(shown.at(2), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.at(2));
        QTest::keyClick(shown.at(2), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shown.at(1));

        // Lists that arrive while a row has the focus leave it on the row at that place, not
        // on a tile further down.
        shell_->_run_search();
        QTRY_VERIFY(!shell_->search_fetch_running());
        // The rows of the old list are deleted here, so the pointers in "shown" must not be used
        // after this line. The row in focus is asked for again instead.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *focused = qobject_cast<SearchResultRow *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->item().kind, QStringLiteral("chat"));

        QTest::keyClick(focused, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *window = qobject_cast<ChatWindowStub *>(shell_->chat_window());
        QVERIFY(window);
        // The chat opened is the one of the row that took the focus over after the refresh, which
        // shows that the new row carries the right item and not merely the right place.
        QCOMPARE(window->calls, QStringList{QStringLiteral("chat:c-7")});
        QVERIFY(field->text().isEmpty());
    }

    // The row the keys reached wears the focus ring, kept through lists that arrive meanwhile;
    // focus given any other way shows none.
    void the_ring_marks_the_row_the_keys_reached_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ring");
        // clang-format off
        QTest::newRow("down arrow from the field") << "down"    << true;
        QTest::newRow("tab from the field")        << "tab"     << true;
        QTest::newRow("back tab")                  << "backtab" << true;
        QTest::newRow("pointer")                   << "mouse"   << false;
        QTest::newRow("programme")                 << "other"   << false;
        // clang-format on
    }
    void the_ring_marks_the_row_the_keys_reached()
    {
        QFETCH(QString, how);
        QFETCH(bool, ring);
        QLineEdit *field = nullptr;
        QList<SearchResultRow *> shown;
        search_by_keys(field, shown);
        QVERIFY(field);
        // Down and Tab are sent to the field as real key presses, so the shell's own handling
        // moves the focus. The other three set it directly with a focus reason. Back tab lands on
        // the last row, the ticket, and the rest on the first, the student.
        if (how == QLatin1String("down"))
            QTest::keyClick(field, Qt::Key_Down);
        else if (how == QLatin1String("tab"))
            QTest::keyClick(field, Qt::Key_Tab);
        else if (how == QLatin1String("backtab"))
            shown.last()->setFocus(Qt::BacktabFocusReason);
        else
            shown.first()->setFocus(how == QLatin1String("mouse") ? Qt::MouseFocusReason : Qt::OtherFocusReason);
        auto *focused = qobject_cast<SearchResultRow *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->focus_visible(), ring);
        // Kept by value, because the refresh below replaces the row this was read from.
        const QString kind = focused->item().kind;

        // A list that arrives meanwhile puts the focus on the new row at that place, as it was.
        shell_->_run_search();
        QTRY_VERIFY(!shell_->search_fetch_running());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        focused = qobject_cast<SearchResultRow *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->item().kind, kind);
        // Checked for both outcomes: the refresh gives the focus to the new row by program, which
        // must neither take the ring from a row reached by keys nor put one on a row reached by
        // the pointer.
        QCOMPARE(focused->focus_visible(), ring);

        // Back in the field, no row wears it.
        field->setFocus(Qt::TabFocusReason);
        for (const SearchResultRow *row : rows())
            QVERIFY(!row->focus_visible());
    }

    // The students fail with status 500 and the chats with a body that is not JSON. Both leave
    // their group empty without a toast, and the local ticket is still found. When no group has
    // anything, as for "zzz", the card stays up and shows the hint instead of rows.
    void a_failed_request_counts_as_an_empty_list()
    {
        server_->route("GET", "/students", FakeReply::error(500, "SERVER_ERROR", "Сбой"));
        server_->route("GET", "/chats", FakeReply::raw(200, "not json"));
        session_->sign_in(QStringLiteral("admin"), {"home", "students"}, true);
        make_shell();
        search_for(QStringLiteral("иван"));
        QCOMPARE(titles(), QStringList({"Билет 1"}));
        QVERIFY(toasts_.shown.isEmpty());

        search_for(QStringLiteral("zzz"));
        QVERIFY(card()->isVisibleTo(shell_.get()));
        auto *hint = card()->findChild<QLabel *>(QStringLiteral("SearchHint"));
        QVERIFY(!hint->isHidden());
        QCOMPARE(hint->text(), QStringLiteral("Ничего не найдено"));
        QVERIFY(rows().isEmpty());
    }

    // The query alone does not name one row, since "иван" finds a student, a chat and a ticket, so
    // "kind" picks the row to press. "section" is what the shell must report as its current
    // section afterwards; opening a chat or asking for the logout opens none.
    void opening_a_result_clears_the_search_and_goes_there_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("section");
        // clang-format off
        QTest::newRow("section") << "слот"    << "section" << "slots";
        // The exit tile found by its title asks for the logout, as its tile does.
        QTest::newRow("exit")    << "выход"   << "section" << "";
        QTest::newRow("student") << "иван"    << "student" << "students";
        QTest::newRow("chat")    << "иван"    << "chat"    << "";
        QTest::newRow("ticket")  << "билет 2" << "ticket"  << "tickets";
        // clang-format on
    }
    void opening_a_result_clears_the_search_and_goes_there()
    {
        QFETCH(QString, query);
        QFETCH(QString, kind);
        QFETCH(QString, section);
        serve_students();
        session_->sign_in(QStringLiteral("teacher"), {"home", "slots", "students", "tickets"}, true);
        make_shell();
        search_for(query);
        SearchResultRow *row = nullptr;
        for (SearchResultRow *candidate : rows()) {
            if (candidate->item().kind == kind) {
                row = candidate;
                break;
            }
        }
        QVERIFY(row);
        // Taken as a copy before the press: opening clears the results, and the deferred deletes
        // two lines on may free the row.
        const AppSearch::Item item = row->item();
        // On the press, before any release.
        QTest::mousePress(row, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shell_->findChild<QLineEdit *>(QStringLiteral("SearchField"))->text().isEmpty());
        QVERIFY(!card()->isVisibleTo(shell_.get()));
        QVERIFY(rows().isEmpty());
        QCOMPARE(shell_->_current_section_key(), section);
        // The dialog must be there for the exit item and must be missing for each other row of the
        // table.
        QCOMPARE(shell_->findChild<QWidget *>(QStringLiteral("LogoutDialog")) != nullptr,
                 item.id == QLatin1String("exit"));
        if (kind == QLatin1String("chat")) {
            auto *window = qobject_cast<ChatWindowStub *>(shell_->chat_window());
            QVERIFY(window);
            QCOMPARE(window->calls, QStringList{QStringLiteral("chat:c-7")});
        }
        if (kind == QLatin1String("ticket")) {
            auto *tickets = qobject_cast<TicketsStub *>(shell_->page_of(QStringLiteral("tickets")));
            // The tickets page is told the id of the ticket and not its title: "билет 2" arrives
            // as "ab-02".
            QCOMPARE(tickets->opened, QStringList{item.id});
        }
        // The card stays hidden until the next search.
        clock_->advance(1000);
        QVERIFY(!card()->isVisibleTo(shell_.get()));
    }

    // A rebuild makes the field and the card anew, which is why they are looked up by name again
    // after it. The last search shows that the new field is wired to the same pause and the same
    // results.
    void a_theme_rebuild_starts_an_empty_search()
    {
        session_->sign_in(QStringLiteral("student"), {"home", "slots"}, false);
        make_shell();
        search_for(QStringLiteral("слот"));
        QVERIFY(!shell_->search_items().isEmpty());
        shell_->rebuild_for_theme();
        QVERIFY(shell_->findChild<QLineEdit *>(QStringLiteral("SearchField"))->text().isEmpty());
        QVERIFY(!card()->isVisibleTo(shell_.get()));
        QVERIFY(shell_->search_items().isEmpty());
        // The search works in the new field.
        search_for(QStringLiteral("слот"));
        QCOMPARE(titles(), QStringList({"Слоты"}));
    }

    void pictures_data() { PictureRows::add(); }
    void pictures()
    {
        PICTURE_ROW(theme, scale);
        serve_students();
        session_->sign_in(QStringLiteral("teacher"), {"home", "slots", "students", "tickets"}, true);
        make_shell();
        // Key presses and the focus ring need an active window, so the picture waits for that
        // before it types.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        search_for(QStringLiteral("иван"));
        // The keys on the second row, which shows the ring.
        QTest::keyClick(shell_->findChild<QLineEdit *>(QStringLiteral("SearchField")), Qt::Key_Down);
        // The first press leaves the field for row 0. The second goes to whichever widget has the
        // focus by then and moves on to row 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Steps the test clock through 40 frames one by one, so motion that runs on it has moved
        // on before the picture is taken.
        for (int i = 0; i < 40; ++i)
            clock_->advance(FrameLoop::FRAME_MS);
        QCoreApplication::processEvents();
        QVERIFY(PictureRows::save(window_.get(), QStringLiteral("search"), theme, scale));
    }

private:
    // Answers like the server's own search: "ива" returns both students, "иван" only s1, and text
    // that fits nobody an empty list. The delay is looked up when a request comes in, so a test
    // may set it after calling this.
    void serve_students()
    {
        server_->route("GET", "/students", [this](const RecordedRequest &request) {
            const QString q = q_of(request);
            QJsonArray found;
            for (const QJsonObject &record : {student("s1", "Иванов Пётр"), student("s2", "Ивашкин Олег")}) {
                if (record.value("fullName").toString().contains(q, Qt::CaseInsensitive))
                    found.append(record);
            }
            FakeReply reply = FakeReply::json(200, QJsonObject{{"students", found}});
            return reply.after_ms(students_delay_ms_.value(q, 0));
        });
    }
    // Builds the window, the layer host and the shell in that order, on the session and routes as
    // they are at this moment. A test therefore signs its user in before calling it, as the shell
    // sends its first requests when it starts.
    void make_shell()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 800);
        // Owned by the window through Qt's parent link, so no pointer to it is kept.
        new LayerHost(window_.get());
        ShellContext context;
        context.session = session_.get();
        context.toasts = &toasts_;
        // The tickets and chat pages get stubs that write down what they were asked to open, which
        // the tests read back through qobject_cast. All other layouts share one plain page.
        context.create_screen = [](const QString &layout) -> QWidget * {
            if (layout == QLatin1String("scenes/tabs/tickets_tab"))
                return new TicketsStub;
            if (layout == MainShell::CHAT_WINDOW_LAYOUT)
                return new ChatWindowStub;
            return new StubSection;
        };
        context.chat = chat_.get();
        context.api = api_.get();
        context.clock = clock_.get();
        const QString catalog = dir_->path(QStringLiteral("tickets.json"));
        const QString progress = dir_->path(TicketProgress::FILE_NAME);
        // The factory is kept in the context and may run long after this function has returned, so
        // the paths are captured as copies and the clock as a plain pointer. The clock stays with
        // the fixture and is stopped only after the shell is gone.
        TestClock *clock = clock_.get();
        context.make_ticket_store = [catalog, progress, clock] {
            return std::make_unique<TicketStore>(TicketProgress::open(progress, clock), catalog);
        };
        shell_ = std::make_unique<MainShell>(std::move(context), window_.get());
        shell_->setGeometry(window_->rect());
        window_->show();
    }
    QWidget *card() const { return shell_->findChild<QWidget *>(QStringLiteral("SearchResults")); }
    // isHidden() looks at the row's own flag and not at the card around it. An empty list
    // therefore means that the rows themselves are gone or hidden, and not merely that the card
    // is.
    QList<SearchResultRow *> rows() const
    {
        QList<SearchResultRow *> visible;
        for (SearchResultRow *row : card()->findChildren<SearchResultRow *>()) {
            if (!row->isHidden())
                visible << row;
        }
        return visible;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const AppSearch::Item &item : shell_->search_items())
            out << item.title;
        return out;
    }
    // Replaces the whole text in one step instead of sending keys. The field need not have the
    // focus for that, and one call counts as one change.
    void type(const QString &text) { shell_->findChild<QLineEdit *>(QStringLiteral("SearchField"))->setText(text); }
    // Ends the typing pause exactly and returns while a fetch may still be on its way, for the
    // tests that act before the reply is in.
    void search_for_without_waiting(const QString &text)
    {
        type(text);
        clock_->advance(350);
    }
    void search_for(const QString &text)
    {
        search_for_without_waiting(text);
        QTRY_VERIFY(!shell_->search_fetch_running());
    }

    // A teacher's shell on an active window with the three results for "иван" shown, the
    // field holding the keys.
    void search_by_keys(QLineEdit *&field, QList<SearchResultRow *> &shown)
    {
        serve_students();
        session_->sign_in(QStringLiteral("teacher"), {"home", "students", "tickets"}, true);
        make_shell();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Qt gives the keyboard focus only within the active window, so setFocus() below would not
        // make the field the application's focus widget before this.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        field = shell_->findChild<QLineEdit *>(QStringLiteral("SearchField"));
        field->setFocus();
        search_for(QStringLiteral("иван"));
        // Handed back through the references, because the check macros expand to a plain return
        // and need a function returning void.
        shown = rows();
        QCOMPARE(shown.size(), 3);
    }

    // The members are destroyed from the last to the first, so even without cleanup() the shell
    // goes before its window, and both before the session, chat link and kit.
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<FakeShellSession> session_;
    std::unique_ptr<RecordingChatLink> chat_;
    RecordingToasts toasts_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<MainShell> shell_;
    // Milliseconds to hold the student reply for one exact query text. A query that is not in here
    // is answered at once.
    QHash<QString, int> students_delay_ms_;
};

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TstMainShellSearch)
#include "tst_main_shell_search.moc"
