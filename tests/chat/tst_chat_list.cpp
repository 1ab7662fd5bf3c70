// The chat list as a control: its states on screen, taps on painted rows, the keys, the peers
// layer, and a school of 2,000 chats painted row by row.
#include "chat/chat_list.h"
#include "chat/chat_list_rows.h"
#include "chat_fixture.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

// Drives a chat list widget with mouse and key events and reads the outcome from its frame, its
// model, its signals and the requests that reached the server. init() needs the fixture running
// before it builds the platform and the host, and cleanup() takes them down in reverse. Chats and
// canned replies go in before open_list(), unless the test is about a later reload. Replies arrive
// through the event loop while animation and press times follow clock_, so settle() deals with
// both before rows are looked at.
class TestChatList : public QObject, public ChatFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void states_on_screen();
    void error_state_retries();
    void guest_sees_the_card_and_asks_nothing();
    void taps_data();
    void taps();
    void keys_open_the_current_row();
    void peers_layer();
    void many_chats_are_painted_in_view_only();
    void presence_repaints_its_row();

private:
    ChatList *open_list();
    void settle();
    QPoint row_center(int index) const;

    // Declared before host_, so destruction in reverse member order also removes the widgets
    // before the platform, as cleanup() does.
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<QWidget> host_;
    // Owned by host_ as its child widget; the pointer is dead once the host is gone.
    ChatList *list_ = nullptr;
};

void TestChatList::init()
{
    QVERIFY(start_chat());
    // Dereferences system_ and clock_, so the fixture has to be started first.
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    host_ = std::make_unique<QWidget>();
    UIKit::apply_theme(host_.get());
    host_->resize(400, 800);
}

void TestChatList::cleanup()
{
    list_ = nullptr;
    host_.reset();
    // deleteLater() waits for an event loop that a finished test no longer runs. Sending these
    // events by hand destroys such objects now, while the platform and the API still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit_.reset();
    stop_api();
}

// Call it once per test: the host takes a single layout, and Qt refuses a second one. On return
// the first load is over and the rows stand still, so their rectangles can be clicked.
ChatList *TestChatList::open_list()
{
    list_ = new ChatList(list_context(), nullptr, host_.get());
    auto *layout = new QVBoxLayout(host_.get());
    layout->addWidget(list_);
    host_->show();
    settle();
    return list_;
}

// The first reload answered and the rows' entrance played to its end.
void TestChatList::settle()
{
    // Spins the event loop until the reply is handled. A timeout here returns from settle() alone,
    // so the calling test runs on with its failure already recorded.
    QTRY_VERIFY(!list_->model().loading());
    // Steps frame by frame rather than in one jump, so the entrance gets its ticks without any
    // real waiting.
    for (int i = 0; i < 60; ++i)
        clock_->advance(FrameLoop::FRAME_MS);
    QCoreApplication::processEvents();
}

// The point is in the coordinates of the rows widget, which is why the mouse events go to that
// widget and not to the list.
QPoint TestChatList::row_center(int index) const
{
    return list_->view().rows->row_rect(index).center();
}

void TestChatList::states_on_screen()
{
    open_list();
    const ChatListView::Frame &view = list_->view();
    QVERIFY(view.empty->isVisible());
    QVERIFY(!view.rows->isVisible() && !view.error->isVisible() && !view.guest->isVisible());
    QVERIFY(view.new_chat->isVisible());
    QVERIFY(view.title->isVisible());
    list_->set_embedded(true);
    QVERIFY(!view.title->isVisible());

    // Added after the first load, so the list can learn of this chat only by asking again.
    school().add_chat(SELF, TEACHER, {{TEACHER, "Привет"}}, "c-1");
    QTest::mouseClick(view.refresh, Qt::LeftButton);
    // No event loop runs between the click and settle(), so the reply cannot have been handled yet
    // and the loading state can be checked without a race.
    QVERIFY(!view.refresh->isEnabled());
    QVERIFY(view.placeholders->isVisible());
    QCOMPARE(view.status.text->text(), QStringLiteral("Загрузка чатов…"));
    settle();
    QVERIFY(view.refresh->isEnabled());
    QVERIFY(view.rows->isVisible());
    QVERIFY(!view.empty->isVisible() && !view.placeholders->isVisible());
    QCOMPARE(view.rows->row_count(), 1);
    QVERIFY(!view.status.row->isVisible());
    // The search hides the row, and leaves no message in its place.
    view.search->setText(QStringLiteral("ИВАН"));
    QCOMPARE(view.rows->row_count(), 0);
    QVERIFY(!view.empty->isVisible());
    // The lower-case query has to find "Сергей" in the peer's name, and the filter works on the
    // rows already loaded, with no wait in between.
    view.search->setText(QStringLiteral("сергей"));
    QCOMPARE(view.rows->row_count(), 1);
}

void TestChatList::error_state_retries()
{
    // A route takes the place of the school's own answer until unroute(). The empty message makes
    // the list fall back on its general text, checked below.
    server_->route("GET", "/chats", FakeReply::error(503, "SERVER_ERROR", ""));
    open_list();
    const ChatListView::Frame &view = list_->view();
    QVERIFY(view.error->isVisible());
    QCOMPARE(view.retry->text(), QStringLiteral("Повторить"));
    QCOMPARE(view.status.text->text(), QStringLiteral("Не удалось загрузить данные чата."));
    server_->unroute("GET", "/chats");
    QTest::mouseClick(view.retry, Qt::LeftButton);
    settle();
    QVERIFY(view.empty->isVisible());
    QVERIFY(!view.error->isVisible());
    // One request from opening and one from the button: the failure by itself must not cause a
    // further try.
    QCOMPARE(requests_to("/chats"), 2);
}

void TestChatList::guest_sees_the_card_and_asks_nothing()
{
    // Set before the list exists, so that even its first load sees a guest.
    can_chat_ = false;
    open_list();
    const ChatListView::Frame &view = list_->view();
    QVERIFY(view.guest->isVisible());
    QVERIFY(!view.new_chat->isVisible());
    QVERIFY(!view.status.row->isVisible());
    QSignalSpy login(list_, &ChatList::open_login_requested);
    QTest::mouseClick(view.login, Qt::LeftButton);
    QCOMPARE(login.size(), 1);
    // Refresh must send nothing for a guest either; the pass over events lets posted work run
    // before the count.
    QTest::mouseClick(view.refresh, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(chat_requests(), 0);
}

// Each row breaks at most one condition of a tap. A move of (10, 10) has a Manhattan length of 20
// but a straight length of about 14, and it still opens, so the limit of 18 is not a Manhattan
// one. The move of 19 is horizontal to stay inside the row, and 701 is one millisecond past the
// limit.
void TestChatList::taps_data()
{
    QTest::addColumn<int>("release_row");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<int>("held_ms");
    QTest::addColumn<bool>("opens");
    QTest::newRow("tap") << 0 << QPoint(0, 0) << 100 << true;
    QTest::newRow("moved a little") << 0 << QPoint(10, 10) << 100 << true;
    QTest::newRow("released on another row") << 1 << QPoint(0, 0) << 100 << false;
    QTest::newRow("moved past 18") << 0 << QPoint(19, 0) << 100 << false;
    QTest::newRow("held past 700 ms") << 0 << QPoint(0, 0) << 701 << false;
}

void TestChatList::taps()
{
    QFETCH(int, release_row);
    QFETCH(QPoint, move);
    QFETCH(int, held_ms);
    QFETCH(bool, opens);
    school().add_chat(SELF, TEACHER, {{TEACHER, "Первый"}}, "c-1");
    school().add_chat(SELF, THEORY, {{THEORY, "Второй"}}, "c-2");
    open_list();
    ChatRowsView *rows = list_->view().rows;
    QCOMPARE(rows->row_count(), 2);
    QSignalSpy selected(list_, &ChatList::chat_selected);
    // The expected id is looked up through model_row(), which turns a painted row into a model
    // row, because the test does not fix the server's order.
    const QString first = list_->model().rows().at(rows->model_row(0)).chat_id;
    QTest::mousePress(rows, Qt::LeftButton, {}, row_center(0));
    clock_->advance(held_ms);
    // The move counts only for a release on row 0; for another row its centre is used as it is.
    const QPoint at = release_row == 0 ? row_center(0) + move : row_center(release_row);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, at);
    QCOMPARE(selected.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(selected.at(0).at(0).toString(), first);
    // Another button never taps.
    QTest::mouseClick(rows, Qt::RightButton, {}, row_center(0));
    QCOMPARE(selected.size(), opens ? 1 : 0);
}

void TestChatList::keys_open_the_current_row()
{
    school().add_chat(SELF, TEACHER, {{TEACHER, "Первый"}}, "c-1");
    school().add_chat(SELF, THEORY, {{THEORY, "Второй"}}, "c-2");
    open_list();
    ChatRowsView *rows = list_->view().rows;
    QSignalSpy selected(list_, &ChatList::chat_selected);
    rows->setFocus(Qt::TabFocusReason);
    // With two rows, row 1 is the last, so two presses must end there and not run past it.
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(rows->current(), 1);
    QTest::keyClick(rows, Qt::Key_Return);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), list_->model().rows().at(rows->model_row(1)).chat_id);
}

void TestChatList::peers_layer()
{
    school().add_chat(SELF, TEACHER, {{TEACHER, "Привет"}}, "c-1");
    open_list();
    const ChatListView::Peers &peers = list_->view().peers;
    QVERIFY(!peers.layer->isVisible());
    QTest::mouseClick(list_->view().new_chat, Qt::LeftButton);
    QVERIFY(peers.layer->isVisible());
    // The layer covers the whole list, so the chats below it cannot be clicked while it is open.
    QCOMPARE(peers.layer->geometry(), list_->rect());
    QCOMPARE(peers.status.text->text(), QStringLiteral("Загрузка контактов…"));
    QVERIFY(peers.placeholders->isVisible());
    QTRY_COMPARE(peers.rows->row_count(), 3);
    // The chats are loaded by now, so what this adds is the frames that bring the peers' rows to
    // rest before one is clicked.
    settle();
    QVERIFY(peers.rows->isVisible());
    QVERIFY(!peers.status.row->isVisible());
    int teacher = -1;
    // Finds the teacher by id, since the order of peers is not fixed here. The model index then
    // serves directly as the row index.
    for (int i = 0; i < list_->model().peers().size(); ++i)
        teacher = list_->model().peers().at(i).peer_id == QLatin1String(TEACHER) ? i : teacher;
    QSignalSpy selected(list_, &ChatList::chat_selected);
    const QPoint at = peers.rows->row_rect(teacher).center();
    QTest::mouseClick(peers.rows, Qt::LeftButton, {}, at);
    // Checked right after the click with no wait: the chat's id is already known, so nothing has
    // to be asked of the server.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("c-1"));
    QVERIFY(!peers.layer->isVisible());
    QCOMPARE(requests_to("/chats/direct"), 0);

    QTest::mouseClick(list_->view().new_chat, Qt::LeftButton);
    QVERIFY(peers.layer->isVisible());
    QTest::mouseClick(peers.close, Qt::LeftButton);
    QVERIFY(!peers.layer->isVisible());
    // A back key closes it as "✕" does, and the keys stay with the list.
    QTest::mouseClick(list_->view().new_chat, Qt::LeftButton);
    // The reopened layer loads its peers again; the key is sent once its rows are there to receive
    // it.
    QTRY_COMPARE(peers.rows->row_count(), 3);
    QTest::keyClick(peers.rows, Qt::Key_Escape);
    QVERIFY(!peers.layer->isVisible());
}

void TestChatList::many_chats_are_painted_in_view_only()
{
    QJsonArray chats;
    for (int i = 0; i < 2000; ++i) {
        chats.append(
            QJsonObject{{"id", QStringLiteral("c-%1").arg(i)},
                        {"peer",
                         QJsonObject{{"id", QStringLiteral("u-%1").arg(i)},
                                     {"fullName", QStringLiteral("Ученик %1").arg(i)},
                                     {"role", "student"}}},
                        {"lastMessage", QJsonObject{{"text", "Добрый день"}, {"createdAt", "2027-03-10T11:07:00Z"}}},
                        {"unreadCount", i % 3}});
    }
    // One canned reply carries all the chats, so the test measures the list and not the school.
    server_->route("GET", "/chats", FakeReply::json(200, QJsonObject{{"chats", chats}}));
    open_list();
    ChatRowsView *rows = list_->view().rows;
    QCOMPARE(rows->row_count(), 2000);
    // grab() paints at once, which brings painted_rows() up to date. The bound of 20 is loose for
    // a host 800 pixels high, yet far from 2,000.
    host_->grab();
    QVERIFY2(rows->painted_rows() > 0 && rows->painted_rows() < 20, qPrintable(QString::number(rows->painted_rows())));
    // Far down the list, a tap still finds its row.
    QScrollArea *scroll = list_->rows_scroll();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    host_->grab();
    QVERIFY(rows->painted_rows() < 20);
    QCOMPARE(rows->row_at(rows->row_rect(1999).center().y()), 1999);
    // One pixel below the top edge must already belong to row 1000: row_at() has to undo
    // row_rect() without drifting by a row over a long list.
    QCOMPARE(rows->row_at(rows->row_rect(1000).top() + 1), 1000);
}

void TestChatList::presence_repaints_its_row()
{
    school().add_chat(SELF, TEACHER, {{TEACHER, "Привет"}}, "c-1");
    school().add_chat(SELF, THEORY, {{THEORY, "Привет"}}, "c-2");
    open_list();
    ChatRowsView *rows = list_->view().rows;
    const QRect before = rows->row_rect(1);
    const int model_row = rows->model_row(1);
    // A copy, so the ids stay valid while the model changes its own row.
    const ChatRow row = list_->model().rows().at(model_row);
    list_->model().on_presence_changed(row.chat_id, row.peer_id, true, QString());
    QCOMPARE(list_->model().presence_of(model_row), QStringLiteral("в сети"));
    // Presence changes the text of a row and never its place, so no other row may shift.
    QCOMPARE(rows->row_rect(1), before);
    host_->grab();
    QCOMPARE(rows->painted_rows(), 2);
}

// Widgets need the QApplication this main creates. The .moc include supplies the meta-object code
// of a Q_OBJECT class declared in a source file.
QTEST_MAIN(TestChatList)
#include "tst_chat_list.moc"
