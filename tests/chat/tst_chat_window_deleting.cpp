/*
 * Drives a real ChatWindow against the fixture's school server and checks deletion as the user
 * meets it: the selection bar, the history viewer, the menu entries and the long press. A fresh
 * store, platform, host widget and window are built before a test and taken down in the opposite
 * order after it. A test fills a chat, waits for the window to open it, then acts through clicks,
 * keys or emitted signals and reads back both widgets and model. Presses and animations are timed
 * by the test clock, while server replies need the event loop to run.
 */
#include "api_fixture.h"
#include "chat/chat_local_store.h"
#include "chat/chat_window.h"
#include "chat/chat_action_sheet.h"
#include "chat/chat_window_deleting.h"
#include "chat/chat_window_live.h"
#include "chat/message_list_view.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"

#include <QCoroTask>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString PEER = QStringLiteral("u-peer");
const QString PEER_NAME = QStringLiteral("Анна Петрова");

// Brings pending layouts up to date. Handling one layout request can post another for a parent or
// child, so the pair of calls runs three times; a rectangle read or a picture saved before this
// may still show the old geometry.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

// The selection bar, the history layer and the long press, as the window shows them.
class TestChatWindowDeleting : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void selection_bar_follows_the_selection();
    void history_layer_pages_and_closes();
    void menu_entries_reach_the_delete_layer();
    void empty_history_says_so();
    void long_press_on_a_bubble_data();
    void long_press_on_a_bubble();
    void pictures_data();
    void pictures();

private:
    ChatWindow *make_window();
    QString add_chat(int count);
    ChatWindowDeleting &deletes() { return window_->deletes(); }

    RecordingToasts toasts_;
    // Declared before host_ on purpose of lifetime: members are destroyed in reverse order, so the
    // widgets go before the store and the platform even if cleanup() did not run.
    std::unique_ptr<ChatLocalStore> store_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<QWidget> host_;
    // Not owned through this pointer. The window is handed host_ as its parent, so resetting host_
    // deletes it, and the pointer must not be used again until init() sets it.
    ChatWindow *window_ = nullptr;
};

// The order matters: make_window() passes on raw pointers to the API, the clock and the store, and
// the window is placed by the size of host_, so all of these must exist before the last line. If
// start_api() fails, QVERIFY leaves init() and the test function is not run.
void TestChatWindowDeleting::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school_->model().add_user(QJsonObject{{"id", PEER}, {"fullName", PEER_NAME}, {"role", "teacher"}});
    store_ = std::make_unique<ChatLocalStore>(dir_->path(ChatLocalStore::FILE_NAME),
                                              [] { return QString::fromLatin1(SELF); });
    toasts_.shown.clear();
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    host_ = std::make_unique<QWidget>();
    host_->resize(360, 720);
    host_->show();
    window_ = make_window();
}

void TestChatWindowDeleting::cleanup()
{
    // The widgets go while everything they point at still exists. deleteLater() only posts an
    // event, so deferred deletions are delivered by hand here, before the platform, the store and
    // the API disappear.
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit_.reset();
    store_.reset();
    stop_api();
    // Scale and theme are global settings, so a change made by one test would otherwise carry over
    // into the next one.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

ChatWindow *TestChatWindowDeleting::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [] { return true; };
    context.hidden = store_.get();
    auto *window = new ChatWindow(std::move(context), system_.get(), {}, host_.get());
    window->setGeometry(host_->rect());
    window->show();
    return window;
}

// Fills a chat with messages one minute apart and returns its id. Every third message is the
// user's own: with a count of 8 these are m003 and m006. The time carries into the hour, so
// message 59 is stamped 08:59 and message 60 is stamped 09:00. A count of 0 gives an empty chat.
QString TestChatWindowDeleting::add_chat(int count)
{
    const QString chat = school_->model().add_chat(QString::fromLatin1(SELF), PEER);
    const QString me = QString::fromLatin1(SELF);
    for (int i = 1; i <= count; ++i) {
        const bool own = i % 3 == 0;
        QJsonObject message{{"id", QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'))},
                            {"senderId", own ? me : PEER},
                            {"senderName", own ? QStringLiteral("Я") : PEER_NAME},
                            {"createdAt",
                             QStringLiteral("2027-03-05T%1:%2:00Z")
                                 .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))},
                            {"text", QStringLiteral("Сообщение %1 — о занятии в четверг у автодрома").arg(i)}};
        // The special messages depend on the count: a picture without text needs at least 2, a
        // quote of m003 at least 4 and a deleted message at least 5. insert() replaces the text
        // that was set above.
        if (i == 2)
            message.insert("text", QString()), message.insert("imageUrl", "/uploads/1.jpg");
        if (i == 4)
            message.insert("replyToId", "m003");
        if (i == 5)
            message.insert("deleted", true);
        school_->model().add_message(chat, message);
    }
    return chat;
}

void TestChatWindowDeleting::selection_bar_follows_the_selection()
{
    const QString chat = add_chat(3);
    QCoro::waitFor(window_->model().open_chat(chat));
    const ChatHistoryView::SelectionBar &bar = deletes().selection_view();
    QVERIFY(!bar.bar->isVisible());
    // Without an id, selection mode starts with nothing chosen, so the bar is shown while its
    // delete button stays disabled.
    deletes().enter_selection();
    QVERIFY(bar.bar->isVisible());
    QCOMPARE(bar.count->text(), QStringLiteral("Выбрано: 0"));
    QVERIFY(!bar.delete_selected->isEnabled());
    deletes().deleting().toggle_selection(QStringLiteral("m001"));
    QCOMPARE(bar.count->text(), QStringLiteral("Выбрано: 1"));
    QVERIFY(bar.delete_selected->isEnabled());
    // The button only asks for confirmation through this signal. Nothing is deleted here, and the
    // selection lasts until cancel clears it along with the bar.
    QSignalSpy confirm(&deletes(), &ChatWindowDeleting::bulk_delete_confirm_requested);
    bar.delete_selected->click();
    QCOMPARE(confirm.size(), 1);
    bar.cancel->click();
    QVERIFY(!bar.bar->isVisible());
    QVERIFY(deletes().deleting().selected().isEmpty());
}

void TestChatWindowDeleting::history_layer_pages_and_closes()
{
    // Ten messages more than one page of 50: the first page brings m011 to m060 and the older one
    // m001 to m010.
    const QString chat = add_chat(60);
    QCoro::waitFor(window_->model().open_chat(chat));
    deletes().enter_selection();
    const ChatHistoryView::HistoryLayer &view = deletes().history_view();
    // The checks down to the status text see the loading state because no event loop runs between
    // this call and them, so the reply cannot have been handled yet.
    deletes().open_history();
    // Opening the viewer ends selection mode.
    QVERIFY(!deletes().deleting().selecting());
    QVERIFY(view.layer->isVisible());
    QVERIFY(view.skeleton->isVisible());
    QCOMPARE(view.status->text(), QStringLiteral("Загрузка истории…"));
    QTRY_VERIFY(!deletes().history().loading());
    QVERIFY(view.rows->isVisible() && !view.skeleton->isVisible());
    QCOMPARE(view.rows->row_count(), 50);
    QCOMPARE(view.status->text(), QStringLiteral("Сообщений: 50"));
    QVERIFY(view.older->isVisible() && view.all->isVisible());
    view.older->click();
    QTRY_VERIFY(!deletes().history().loading());
    QCOMPARE(view.rows->row_count(), 60);
    QVERIFY(!view.older->isVisible() && !view.all->isVisible());
    QSignalSpy menu(&deletes(), &ChatWindowDeleting::message_menu_requested);
    // Row 0 is m001 only if the older page was put in front of the first one. The tap is emitted
    // directly, so no row has to be scrolled into view.
    emit view.rows->row_tapped(0);
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.first().at(0).toString(), QStringLiteral("m001"));
    QCOMPARE(menu.first().at(1).toBool(), true);
    view.back->click();
    QVERIFY(!view.layer->isVisible());
    QVERIFY(!deletes().history().is_open());

    // Escape steps back from the viewer to the conversation, and only that far.
    deletes().open_history();
    QTRY_VERIFY(!deletes().history().loading());
    QTest::keyClick(window_, Qt::Key_Escape);
    QVERIFY(!deletes().history().is_open());
    QCOMPARE(window_->model().layer(), ChatWindowModel::Layer::Conversation);
    // Showing the chat list closes it too.
    deletes().open_history();
    window_->open_list();
    QVERIFY(!deletes().history().is_open());
    QVERIFY(!view.layer->isVisible());
}

// Emits the signal the action sheet would lead to, and checks what each entry causes: a
// confirmation for the deletions that affect more than the user's own view of one message, an
// immediate effect for the rest.
void TestChatWindowDeleting::menu_entries_reach_the_delete_layer()
{
    const QString chat = add_chat(3);
    QCoro::waitFor(window_->model().open_chat(chat));
    ChatWindowLive *live = window_->live();
    ChatActionSheet *sheet = live->sheet();
    emit live->action_requested(QStringLiteral("delete_all"), QStringLiteral("m003"), ChatMenuRules::Scope::Chat);
    QCOMPARE(sheet->mode(), QStringLiteral("confirm"));
    QCOMPARE(sheet->message_id(), QStringLiteral("m003"));
    // The sheet is still open from the previous entry, so this also checks that one confirmation
    // can take the place of another. The empty id fits an entry that concerns the whole chat.
    emit live->action_requested(QStringLiteral("clear"), QString(), ChatMenuRules::Scope::Chat);
    QCOMPARE(sheet->mode(), QStringLiteral("confirm_clear"));
    sheet->close_sheet();
    // This entry asks for no confirmation: the message leaves the conversation at once and its id
    // is written to the local store under this chat.
    emit live->action_requested(QStringLiteral("delete_mine"), QStringLiteral("m002"), ChatMenuRules::Scope::Chat);
    QCOMPARE(window_->model().conversation().index_of(QStringLiteral("m002")), -1);
    QCOMPARE(store_->hidden_ids(chat), QSet<QString>{QStringLiteral("m002")});
    emit live->action_requested(QStringLiteral("select"), QStringLiteral("m001"), ChatMenuRules::Scope::Chat);
    QCOMPARE(deletes().deleting().selected(), QStringList{"m001"});
    // Selection came from the menu entry above with m001 already chosen. The bar's request is
    // emitted here without a click, to test only its way to the sheet.
    emit deletes().bulk_delete_confirm_requested();
    QCOMPARE(sheet->mode(), QStringLiteral("confirm_bulk_delete"));
    emit live->action_requested(QStringLiteral("history"), QString(), ChatMenuRules::Scope::Chat);
    QTRY_VERIFY(!deletes().history().loading());
    QVERIFY(deletes().history().is_open());
}

void TestChatWindowDeleting::empty_history_says_so()
{
    const QString chat = add_chat(0);
    QCoro::waitFor(window_->model().open_chat(chat));
    deletes().open_history();
    QTRY_VERIFY(!deletes().history().loading());
    const ChatHistoryView::HistoryLayer &view = deletes().history_view();
    QVERIFY(view.empty->isVisible());
    QVERIFY(!view.rows->isVisible());
}

void TestChatWindowDeleting::long_press_on_a_bubble_data()
{
    QTest::addColumn<int>("drag");
    QTest::addColumn<qint64>("held_ms");
    QTest::addColumn<int>("menus");
    // The rows bracket the limits: a press counts as long somewhere above 200 ms and by 450 ms at
    // the latest, and a move of 13 px is already enough to cancel it.
    QTest::newRow("held") << 0 << qint64(450) << 1;
    QTest::newRow("short tap") << 0 << qint64(200) << 0;
    QTest::newRow("drag 13 px") << 13 << qint64(450) << 0;
}

void TestChatWindowDeleting::long_press_on_a_bubble()
{
    QFETCH(int, drag);
    QFETCH(qint64, held_ms);
    QFETCH(int, menus);
    const QString chat = add_chat(1);
    QCoro::waitFor(window_->model().open_chat(chat));
    // The bubble's rectangle exists only after the list has laid out its rows, and the press below
    // is aimed at its centre.
    settle();
    MessageListView *list = window_->conversation_view().list;
    const QRect bubble = list->bubble_in_view(QStringLiteral("m001"));
    QVERIFY(!bubble.isNull());
    QSignalSpy menu(&deletes(), &ChatWindowDeleting::message_menu_requested);
    const QPoint at = bubble.center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    if (drag != 0) {
        // Built by hand so that the event says the left button is still held, with no button as
        // its own cause, as in a real drag.
        QMouseEvent move(QEvent::MouseMove, at + QPoint(drag, 0), list->viewport()->mapToGlobal(at + QPoint(drag, 0)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &move);
    }
    // Time passes between press and release, because the press must still be held when the limit
    // is reached. The further 1000 ms after the release would bring out a late or repeated menu.
    clock_->advance(held_ms);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at + QPoint(drag, 0));
    clock_->advance(1000);
    QCOMPARE(int(menu.size()), menus);
}

void TestChatWindowDeleting::pictures_data()
{
    PictureRows::add();
}

// The selection bar under a conversation and the history viewer with a photo, a quote and a
// deleted message, at 360 and 400 px.
void TestChatWindowDeleting::pictures()
{
    PICTURE_ROW(theme, scale);
    // init() made its window before this row began, so it is replaced by one whose widgets are
    // created after PICTURE_ROW.
    delete window_;
    window_ = make_window();
    const QString chat = add_chat(8);
    // Hidden in the store before the first opening, so the chat is loaded with m008 already marked
    // as hidden for this user.
    store_->hide(chat, QStringLiteral("m008"));
    for (int width : {360, 400}) {
        host_->resize(width, 760);
        window_->setGeometry(host_->rect());
        QCoro::waitFor(window_->model().open_chat(chat));
        deletes().enter_selection(QStringLiteral("m003"));
        deletes().deleting().toggle_selection(QStringLiteral("m001"));
        settle();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_selection_%1").arg(width), theme, scale));
        deletes().open_history();
        QTRY_VERIFY(!deletes().history().loading());
        // The rows' entrance played to its end.
        for (int i = 0; i < 60; ++i)
            clock_->advance(FrameLoop::FRAME_MS);
        settle();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_history_%1").arg(width), theme, scale));
        // Closes the viewer so that the second width starts from the conversation again, as the
        // first did.
        deletes().close_history();
    }
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestChatWindowDeleting)
#include "tst_chat_window_deleting.moc"
