// The students section against the fake school: the summary with failing reads, the list's
// totals, each action's request and toast, the roles that see each action, and the summary
// that runs once more when an action lands during one.
#include "api_fixture.h"
#include "picture_rows.h"
#include "qr/qr_show.h"
#include "recording_toasts.h"
#include "settings/ui_scale.h"
#include "staff/students_tab.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/painted_cards.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

// Qt Test runs init() before every data row and cleanup() after it, so each row gets a new server,
// school and host. A test builds the whole tab with make_tab(), or only a StudentsTabModel over
// staff(), waits for the loading flags to drop, and then compares labels, recorded requests and
// toasts. Routes, role_ and signed_in_ must be set before that, because the tab starts its reads
// by itself.
class TestStudentsTab : public QObject, private ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void summary_and_totals();
    void summary_reads_that_fail_show_a_dash();
    void list_replies_data();
    void list_replies();
    void actions_on_the_wire();
    void refusals_name_the_action_data();
    void refusals_name_the_action();
    void roles_see_their_actions_data();
    void roles_see_their_actions();
    void row_actions_by_mouse_and_key_data();
    void row_actions_by_mouse_and_key();
    void keys_travel_through_rows_and_buttons();
    void focus_follows_its_row_or_goes_to_the_screen_data();
    void focus_follows_its_row_or_goes_to_the_screen();
    void a_reload_lays_out_only_new_rows_in_view();
    void a_summary_asked_during_one_runs_again();
    void credentials_of_another_student_refused();
    void guest_makes_no_request();
    void pictures_data();
    void pictures();

private:
    // The tab is a child of host_, which owns it: the pointer is dead once host_ is reset or
    // replaced.
    StudentsTab *make_tab();
    StaffContext staff();
    // Searches under host_ by object name. A miss gives null after a warning with the name, and
    // callers use the result directly, so a test should pass names that exist once the tab is
    // built.
    template <typename W>
    W *find(const char *name) const
    {
        W *widget = host_->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }

    // Read through the lambdas in staff() at each call, not copied into the context. A test
    // changes the role by assigning here before it builds the tab or the model.
    QString role_ = QStringLiteral("teacher");
    bool signed_in_ = true;
    RecordingToasts toasts_;
    // Declared after toasts_, so it is destroyed before it: the tab under this host is given
    // toasts_ when it is built.
    std::unique_ptr<QWidget> host_;
};

void TestStudentsTab::init()
{
    // A failed QVERIFY returns from init() at once, and Qt Test then skips the test function, so
    // no test runs on a half-filled school.
    QVERIFY(start_api(QStringLiteral("tok"), QStringLiteral("refresh"), true));
    role_ = QStringLiteral("teacher");
    signed_in_ = true;
    SchoolModel &school = school_->model();
    // The signed-in account uses the id SELF, and the lessons and the chat below hang on the same
    // id. Its role matches role_, so the tab and the school agree on who is asking.
    school.add_account({"self",
                        "self",
                        QJsonObject{{"id", SELF}, {"role", "teacher"}, {"fullName", "Учитель"}},
                        QJsonObject{{"canManageUsers", true}},
                        {},
                        {}});
    // The tests count on these four and on their order: row 0 is s1, row 1 is "Ученик 2", row 3 is
    // the last. The second has an empty phone, so one card is laid out without a number; the first
    // gets "+7 900 111-22-31".
    for (int i = 1; i <= 4; ++i)
        school.add_user(QJsonObject{{"id", QStringLiteral("s%1").arg(i)},
                                    {"role", "student"},
                                    {"fullName", QStringLiteral("Ученик %1").arg(i)},
                                    {"login", QStringLiteral("st%1").arg(i)},
                                    {"phone", i == 2 ? "" : "+7 900 111-22-3" + QString::number(i)},
                                    {"groupId", "g1"}});
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Five lessons today, of which summary_and_totals() expects three to count, so two of the
    // statuses must drop out. The first status has spaces and capitals around its word on purpose
    // for the comparison. The id takes the list's size before the append, so the five ids differ.
    for (const char *status : {" BOOKED ", "missed", "cancel_requested", "free", "cancelled"})
        school.lesson_slots.append(QJsonObject{{"id", QStringLiteral("sl-%1").arg(school.lesson_slots.size())},
                                               {"date", today},
                                               {"time", "10:00"},
                                               {"status", status},
                                               {"teacherId", SELF}});
    // One chat with a message under s1's id rather than SELF's: it is the 1 in the summary's
    // unread count.
    school.add_chat(SELF, "s1", {{"s1", "Здравствуйте"}});
    // The same test object serves all rows, so toasts of the row before would still be here.
    toasts_.shown.clear();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 900);
    // Children count as visible only when their parents are shown, and the tests check isVisible()
    // on screens inside the host.
    host_->show();
}

void TestStudentsTab::cleanup()
{
    // The widgets go first, since the tab's route is built on api_ and must not outlive it.
    host_.reset();
    // Objects given to deleteLater() wait for an event loop. This call deletes them now, while the
    // api they may still use is alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop_api();
    // Scale and theme are set through static calls and belong to the whole process, so without
    // this reset a picture row could leave its look to the tests after it.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

StaffContext TestStudentsTab::staff()
{
    // The three flags after the role stand for managing users, creating teachers and creating
    // admins, in the order the users section's test fills them. Only the first is granted. The
    // lambdas hold this, so a context must not outlive the test object.
    return {ApiRoute(api_.get()), [this] { return signed_in_; }, [this] { return role_; },
            [] { return true; },  [] { return false; },          [] { return false; }};
}

StudentsTab *TestStudentsTab::make_tab()
{
    // The tab calls this when it needs the login data screen, and passes the parent that will own
    // it. The screen takes the fixture's clock and system in place of real ones.
    auto credentials = [this](QWidget *parent) -> QWidget * {
        return new QrShowScreen({*clock_, *system_, toasts_}, parent);
    };
    auto *tab = new StudentsTab({staff(), [] { return QDate::currentDate(); }, toasts_, credentials}, host_.get());
    // The tab sits in no layout of the host, so it gets its size by hand. A child made under a
    // parent already on screen also stays hidden until show().
    tab->resize(host_->size());
    tab->show();
    return tab;
}

void TestStudentsTab::summary_and_totals()
{
    StudentsTab *tab = make_tab();
    // The list and the summary load separately and each has its own flag. Waiting for one alone
    // could compare the other's label before its reply.
    QTRY_VERIFY(!tab->model()->loading() && !tab->model()->summary_loading());
    QCOMPARE(text("StudentsSummaryLine"), QStringLiteral("Сегодня занятий: 3 · Учеников: 4 · Непрочитанных чатов: 1"));
    QCOMPARE(text("StudentsStatus"), QStringLiteral("Всего учеников: 4"));
    QCOMPARE(tab->rows()->row_count(), 4);
    const QList<RecordedRequest> lists = server_->requests_to("/students");
    QCOMPARE(QUrlQuery(lists.first().query_text()).toString(), QStringLiteral("limit=200&offset=0"));
    // The summary asks for a single student, so its "Учеников: 4" can only come from the reply's
    // total and not from counting rows. first() and last() rely on the list's request going out
    // before the summary's.
    QCOMPARE(QUrlQuery(lists.last().query_text()).toString(), QStringLiteral("limit=1&offset=0"));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QCOMPARE(QUrlQuery(server_->requests_to("/slots").first().query_text()).toString(),
             QStringLiteral("from=%1&to=%1").arg(today));
}

void TestStudentsTab::summary_reads_that_fail_show_a_dash()
{
    // A 200 with a bare array is no HTTP failure, yet it must show a dash and not 0. The chats
    // fail with a 500 instead. The student count still arrives, so one failed read must not blank
    // the others.
    server_->route("GET", "/slots", FakeReply::json(200, QJsonArray{}));
    server_->route("GET", "/chats", FakeReply::error(500, "SERVER_ERROR", ""));
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading() && !tab->model()->summary_loading());
    QCOMPARE(text("StudentsSummaryLine"), QStringLiteral("Сегодня занятий: — · Учеников: 4 · Непрочитанных чатов: —"));
}

void TestStudentsTab::list_replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");
    // Without a total the status counts the rows that came: two students give "Всего учеников: 2".
    QTest::newRow("no total") << QByteArray(R"({"students":[{"id":"a"},{"id":"b"}]})") << "Всего учеников: 2" << 2;
    // The reply's total wins over the row count: one row with total 350 reads 350.
    QTest::newRow("total beyond the page")
        << QByteArray(R"({"students":[{"id":"a"}],"total":350})") << "Всего учеников: 350" << 1;
    // A reply with neither students nor total leaves the status empty instead of claiming zero.
    QTest::newRow("empty object") << QByteArray("{}") << "" << 0;
    // The text "x" is no student and gets no row, but the total of 2 is shown as sent, so status
    // and row count differ here.
    QTest::newRow("a text among them") << QByteArray(R"({"students":[{"id":"a"},"x"],"total":2})")
                                       << "Всего учеников: 2" << 1;
}

void TestStudentsTab::list_replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    QFETCH(int, rows);
    // This route answers the summary's count request too, as it reads the same path. The test
    // therefore waits for the list alone and leaves the summary line unchecked.
    server_->route("GET", "/students", FakeReply::raw(200, reply, "application/json"));
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading());
    QCOMPARE(text("StudentsStatus"), status);
    QCOMPARE(tab->model()->students().size(), rows);
    QCOMPARE(tab->rows()->row_count(), rows);
}

void TestStudentsTab::actions_on_the_wire()
{
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading() && !tab->model()->summary_loading());
    StudentsTabModel *model = tab->model();
    const QJsonObject first = school_->model().user("s1");

    // Each action awaits its own request, but the reads that follow it may still run when it
    // returns. The QTRY_VERIFY after each step lets them end before the next action starts.
    QCoro::waitFor(model->set_active(first, false));
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Ученик деактивирован"));
    // Only the changed field is sent, not the whole student, so other fields in a stale copy
    // cannot overwrite the school's.
    QCOMPARE(server_->requests_to("/users/s1").last().json(), QJsonObject({{"active", false}}));
    QTRY_VERIFY(!model->loading() && !model->summary_loading());

    // With false the student is blocked: the request carries an empty object and the toast says
    // blocked, not deleted.
    QCoro::waitFor(model->remove(school_->model().user("s2"), false));
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Ученик заблокирован"));
    QCOMPARE(server_->requests_to("/users/s2").last().body, QByteArray("{}"));
    QTRY_VERIFY(!model->loading());

    // With true the deletion is final, and the only mark of that on the wire is hard=true in the
    // query.
    QCoro::waitFor(model->remove(school_->model().user("s3"), true));
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Ученик удалён навсегда"));
    QCOMPARE(server_->requests_to("/users/s3").last().query_text(), QStringLiteral("hard=true"));
    QTRY_VERIFY(!model->loading() && !model->summary_loading());
    // Four less the one deleted for good is three: the deactivated s1 and the blocked s2 still
    // count.
    QCOMPARE(text("StudentsStatus"), QStringLiteral("Всего учеников: 3"));

    // A student without an id ends in a toast, as there is no path to ask for.
    QCoro::waitFor(model->fetch_credentials(QJsonObject{{"fullName", "Без id"}}));
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Не указан ученик"));
    QCoro::waitFor(model->fetch_credentials(school_->model().user("s4")));
    // The model only reports the credentials; the tab then builds the screen. The pointer is
    // awaited first because isVisible() on the next line needs it to exist.
    QTRY_VERIFY(tab->credentials_screen());
    QTRY_VERIFY(tab->credentials_screen()->isVisible());
}

void TestStudentsTab::refusals_name_the_action_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("remove");
    QTest::newRow("forbidden") << "FORBIDDEN"
                               << "Нет прав изменить ученика — можно управлять только своими учениками"
                               << "Нет прав удалить ученика — можно управлять только своими учениками";
    // An unknown student reads the same as a forbidden one, so both rows expect the same two
    // texts.
    QTest::newRow("not found") << "NOT_FOUND"
                               << "Нет прав изменить ученика — можно управлять только своими учениками"
                               << "Нет прав удалить ученика — можно управлять только своими учениками";
    QTest::newRow("expired") << "UNAUTHORIZED"
                             << "Сессия истекла — войдите снова"
                             << "Сессия истекла — войдите снова";
}

void TestStudentsTab::refusals_name_the_action()
{
    QFETCH(QString, code);
    QFETCH(QString, toggle);
    QFETCH(QString, remove);
    // The star covers any method, so one route refuses both the change and the removal. The HTTP
    // status is 403 in every row while the code varies: the "expired" row passes only if the text
    // is chosen by the code. The message "x" must not reach the toast.
    server_->route("*", "/users/s1", FakeReply::error(403, code, "x"));
    StudentsTabModel model(staff(), [] { return QDate::currentDate(); });
    // No tab stands between here, so nothing fills toasts_ and the model's signal is watched
    // directly. Argument 0 is the text.
    QSignalSpy toasts(&model, &StudentsTabModel::toast);
    QCoro::waitFor(model.set_active(school_->model().user("s1"), false));
    QCOMPARE(toasts.last().at(0).toString(), toggle);
    QCoro::waitFor(model.remove(school_->model().user("s1"), true));
    QCOMPARE(toasts.last().at(0).toString(), remove);
    QVERIFY(school_->model().has_user("s1"));
}

void TestStudentsTab::roles_see_their_actions_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("manages");
    QTest::newRow("teacher") << "teacher" << true;
    QTest::newRow("admin") << "admin" << true;
    // A student keeps the edit and credentials buttons, which the test checks for every role, and
    // loses the toggle and the deletion.
    QTest::newRow("student") << "student" << false;
}

void TestStudentsTab::roles_see_their_actions()
{
    QFETCH(QString, role);
    QFETCH(bool, manages);
    role_ = role;
    // The school lists students to a student too in this test, to see the buttons.
    server_->route("GET", "/students",
                   FakeReply::json(200, QJsonObject{{"students", QJsonArray{school_->model().user("s1")}}}));
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading());
    // The buttons are painted, not widgets, so findChild() cannot see them. The sketch of the card
    // lists the actions it offers.
    const CardSketch row = tab->rows()->sketch_of(0);
    QVERIFY(row.find_action("StudentEditButton"));
    QVERIFY(row.find_action("StudentCredentialsButton"));
    QCOMPARE(bool(row.find_action("StudentActiveToggle")), manages);
    QCOMPARE(bool(row.find_action("StudentDeleteButton")), manages);
}

void TestStudentsTab::row_actions_by_mouse_and_key_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown"); // the object that the action brings up
    // Three inputs by four actions make twelve rows. "credentials" in the last column is no object
    // name but a mark: that screen is reached through the tab's accessor.
    for (const char *input : {"mouse", "enter", "space"}) {
        QTest::addRow("toggle %s", input) << "StudentActiveToggle" << input << "AccessOk";
        QTest::addRow("edit %s", input) << "StudentEditButton" << input << "UserEditorFullName";
        QTest::addRow("credentials %s", input) << "StudentCredentialsButton" << input << "credentials";
        QTest::addRow("delete %s", input) << "StudentDeleteButton" << input << "DeleteSoftButton";
    }
}

void TestStudentsTab::row_actions_by_mouse_and_key()
{
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading());
    PaintedCards *rows = tab->rows();
    // Until the list has a height its cards have no place, and action_rect() would give nothing to
    // click.
    QTRY_VERIFY(rows->height() > 0);
    // A negative index means that the card has no such action. Row 1 is the second student, s2, so
    // an action that always took the first card would be caught.
    const int button = rows->action_index(1, action);
    QVERIFY(button >= 0);
    if (input == QLatin1String("mouse")) {
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->action_rect(1, button).center());
    } else {
        rows->setFocus(Qt::TabFocusReason);
        rows->set_current(1, button);
        // The whole list is one widget, so its accessible name must follow the current card for a
        // screen reader to tell which student the keys act on.
        QVERIFY(rows->accessibleName().endsWith(QStringLiteral("Ученик 2")));
        QTest::keyClick(rows, input == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Space);
    }
    if (shown == QLatin1String("credentials")) {
        QTRY_VERIFY(tab->credentials_screen());
        // Exactly one request: a press must not start the action twice.
        QCOMPARE(server_->requests_to("/users/s2/credentials").size(), 1);
        return;
    }
    QTRY_VERIFY(host_->window()->findChild<QWidget *>(shown));
    if (shown == QLatin1String("UserEditorFullName"))
        QCOMPARE(host_->findChild<QLineEdit *>(shown)->text(), QStringLiteral("Ученик 2"));
    // The second card's student: a press in the gap or on the text of a card does nothing.
    const int dialogs = host_->window()->findChildren<KitDialog *>().size();
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(rows->width() / 2, rows->row_rect(1).top() + 5));
    QCOMPARE(host_->window()->findChildren<KitDialog *>().size(), dialogs);
}

void TestStudentsTab::keys_travel_through_rows_and_buttons()
{
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading());
    host_->activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below mean nothing before
    // this.
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    PaintedCards *rows = tab->rows();
    KitButton *refresh = find<KitButton>("StudentsRefreshButton");
    refresh->setFocus(Qt::TabFocusReason);
    // The summary's buttons come first; Tab reaches the cards and walks the first one's buttons.
    for (int i = 0; i < 20 && !rows->hasFocus() && QApplication::focusWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(rows->hasFocus());
    QCOMPARE(std::pair(rows->current_row(), rows->current_action()), std::pair(0, 0));
    const int buttons = int(rows->sketch_of(0).actions().size());
    QCOMPARE(buttons, 4);
    // Three more presses go through actions 1, 2 and 3 of the first card. The next one moves on to
    // the second card's action 0, and Shift+Tab returns to the first card's last button.
    for (int i = 1; i < buttons; ++i)
        QTest::keyClick(rows, Qt::Key_Tab);
    QCOMPARE(std::pair(rows->current_row(), rows->current_action()), std::pair(0, buttons - 1));
    QTest::keyClick(rows, Qt::Key_Tab);
    QCOMPARE(std::pair(rows->current_row(), rows->current_action()), std::pair(1, 0));
    QTest::keyClick(rows, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(std::pair(rows->current_row(), rows->current_action()), std::pair(0, buttons - 1));
    // Down changes the card and keeps the button: from (0, 3) to (1, 3). Left then changes the
    // button alone, to 2.
    QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(std::pair(rows->current_row(), rows->current_action()), std::pair(1, buttons - 1));
    QTest::keyClick(rows, Qt::Key_Left);
    QCOMPARE(rows->current_action(), buttons - 2);
    QTest::keyClick(rows, Qt::Key_End);
    QCOMPARE(rows->current_row(), 3);
    QTest::keyClick(rows, Qt::Key_Home);
    QCOMPARE(rows->current_row(), 0);
    // From the last button of the last card Tab leaves the list.
    rows->set_current(3, buttons - 1);
    QTest::keyClick(rows, Qt::Key_Tab);
    QVERIFY(!rows->hasFocus());
    // Escape and Alt+Left go on to the screen, for the way back.
    rows->setFocus(Qt::TabFocusReason);
    // keyClick() does not tell whether the key was taken, so the events are made by hand. One left
    // unaccepted is what lets it pass to the parent widgets.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(rows, &escape);
    QVERIFY(!escape.isAccepted());
    // Plain Left moves between the buttons, so the list has to look at the modifier to leave
    // Alt+Left alone.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
    QApplication::sendEvent(rows, &back);
    QVERIFY(!back.isAccepted());
}

void TestStudentsTab::focus_follows_its_row_or_goes_to_the_screen_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<int>("row"); // where the focused card of "s3" is after the reload, -1 gone
    // The focused card of s3 is row 2 of four. With s1 gone it moves up to row 1; with s3 itself
    // gone there is no row to follow.
    QTest::newRow("another row goes") << "s1" << 1;
    QTest::newRow("its own row goes") << "s3" << -1;
}

void TestStudentsTab::focus_follows_its_row_or_goes_to_the_screen()
{
    QFETCH(QString, removed);
    QFETCH(int, row);
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading());
    host_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host_.get()));
    PaintedCards *rows = tab->rows();
    rows->setFocus(Qt::TabFocusReason);
    rows->set_current(2, 1);
    QVERIFY(rows->hasFocus());
    school_->model().remove_user(removed);
    QCoro::waitFor(tab->model()->load_students());
    QCOMPARE(rows->row_count(), 3);
    QCOMPARE(rows->current_row(), row);
    if (row >= 0) {
        // The focus follows the student and not the row number, and it stays on the same button,
        // action 1.
        QVERIFY(rows->hasFocus());
        QCOMPARE(rows->current_action(), 1);
    } else {
        QVERIFY(!rows->hasFocus());
        // Some widget around the list must hold the focus. With none, keys such as Escape would
        // reach no one.
        QVERIFY(QApplication::focusWidget());
        QVERIFY(QApplication::focusWidget()->isAncestorOf(rows) || QApplication::focusWidget() == host_.get());
    }
}

void TestStudentsTab::a_reload_lays_out_only_new_rows_in_view()
{
    // With the four from init() the school has 400 students, more than one page, so the list must
    // stop at PAGE_LIMIT rows.
    for (int i = 5; i <= 400; ++i)
        school_->model().add_user(QJsonObject{{"id", QStringLiteral("s%1").arg(i)},
                                              {"role", "student"},
                                              {"fullName", QStringLiteral("Ученик %1").arg(i)},
                                              {"phone", "+7 900 000-00-00"}});
    StudentsTab *tab = make_tab();
    QTRY_VERIFY(!tab->model()->loading() && !tab->model()->summary_loading());
    PaintedCards *rows = tab->rows();
    QCOMPARE(rows->row_count(), StudentsTabModel::PAGE_LIMIT);
    QTRY_VERIFY(rows->height() > 0);
    // repaint() paints before it returns, so painted_rows() below tells of a finished paint. Under
    // 20 rows shows that only cards in view are drawn.
    rows->repaint();
    QVERIFY(rows->painted_rows() > 0 && rows->painted_rows() < 20);
    // Cards out of view are measured later, so the count of layouts is taken only when all are
    // done. The checks below compare against that number.
    QTRY_VERIFY(rows->all_measured());
    const int laid_out = rows->layouts_made();
    // About once each: the width changes once more when the scroll bar comes.
    QVERIFY2(laid_out < 2 * StudentsTabModel::PAGE_LIMIT, qPrintable(QString::number(laid_out)));
    // The same page again: every height is kept, nothing is laid out anew but what is painted.
    QCoro::waitFor(tab->model()->load_students());
    QTRY_VERIFY(rows->all_measured());
    QCOMPARE(rows->layouts_made(), laid_out);
    // One student blocked: only that card is measured again.
    QJsonObject changed = school_->model().user("s7");
    // s7 is on the first page, where the change can be seen. One changed card may cost one layout,
    // so the total grows by exactly 1.
    changed.insert("active", false);
    school_->model().add_user(changed);
    QCoro::waitFor(tab->model()->load_students());
    QTRY_VERIFY(rows->all_measured());
    QCOMPARE(rows->layouts_made(), laid_out + 1);
}

void TestStudentsTab::a_summary_asked_during_one_runs_again()
{
    StudentsTabModel model(staff(), [] { return QDate::currentDate(); });
    // The delay keeps the first refresh open long enough for the second call to land inside it.
    server_->route("GET", "/chats", FakeReply::json(200, QJsonArray{}).after_ms(150));
    // A QCoro task starts at the call and runs to its first wait, so the request goes out before
    // anything awaits it. The task is kept because it must finish before the model goes out of
    // scope.
    QCoro::Task<> first = model.refresh_summary();
    QTRY_COMPARE(server_->requests_to("/chats").size(), 1);
    // An action lands while the chats are read: the summary is read again after.
    school_->model().add_user(QJsonObject{{"id", "s5"}, {"role", "student"}, {"fullName", "Новый"}});
    QCoro::waitFor(model.refresh_summary());
    QCoro::waitFor(std::move(first));
    // Two reads of the slots show that the second call caused a new run and was not simply merged
    // into the first. The total of 5 is the four students and the one added in between.
    QCOMPARE(server_->requests_to("/slots").size(), 2);
    QCOMPARE(model.student_total().value_or(-1), 5);
    QVERIFY(!model.summary_loading());
}

void TestStudentsTab::credentials_of_another_student_refused()
{
    role_ = QStringLiteral("student");
    // The account from init() is a teacher with rights. It is added again as a student without
    // any, so the school's view matches role_.
    school_->model().add_account(
        {"self", "self", QJsonObject{{"id", SELF}, {"role", "student"}}, QJsonObject(), {}, {}});
    StudentsTabModel model(staff(), [] { return QDate::currentDate(); });
    QSignalSpy toasts(&model, &StudentsTabModel::toast);
    QSignalSpy ready(&model, &StudentsTabModel::credentials_ready);
    QCoro::waitFor(model.fetch_credentials(school_->model().user("s2")));
    // No credentials_ready means that no login data leaves the model; the refusal comes only as a
    // toast with its second argument true.
    QCOMPARE(ready.size(), 0);
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Недостаточно прав"));
    QVERIFY(toasts.last().at(1).toBool());
}

void TestStudentsTab::guest_makes_no_request()
{
    signed_in_ = false;
    StudentsTab *tab = make_tab();
    QSignalSpy login(tab, &StudentsTab::open_login_requested);
    // The absence of a request can only be checked after some time: the event loop needs a chance
    // to send one.
    QTest::qWait(30);
    QVERIFY(server_->requests().isEmpty());
    QVERIFY(find<QWidget>("StudentsSummary")->isHidden());
    QTest::mouseClick(find<QAbstractButton>("StudentsLoginButton"), Qt::LeftButton);
    QCOMPARE(login.size(), 1);
}

void TestStudentsTab::pictures_data()
{
    PictureRows::add();
}

void TestStudentsTab::pictures()
{
    PICTURE_ROW(theme, scale);
    for (const int width : {360, 400}) {
        // The new host replaces the one from init() or from the width before, and that one takes
        // its tab along.
        host_ = std::make_unique<QWidget>();
        host_->resize(width, 900);
        host_->show();
        StudentsTab *tab = make_tab();
        QTRY_VERIFY(!tab->model()->loading() && !tab->model()->summary_loading());
        // Lets the cards' slide-in end, so that the picture does not catch them on the way.
        QTest::qWait(600);
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("students_%1").arg(width), theme, scale));
        // The cards themselves, scrolled to the list.
        auto *scroll = host_->findChild<QScrollArea *>(QStringLiteral("StudentsList"));
        scroll->window()->resize(width, 1400);
        QTest::qWait(100);
        QVERIFY(PictureRows::save(scroll, QStringLiteral("students_rows_%1").arg(width), theme, scale));
    }
}

// Makes the QApplication that widgets need and runs the private slots. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStudentsTab)
#include "tst_students_tab.moc"
