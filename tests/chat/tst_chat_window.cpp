/*
 * Drives a ChatWindow through its model, its widgets and its signals, and checks which layer is
 * visible, what the server is asked and which links are opened. The usual path is to fill the
 * school's model, await a coroutine of the window's model, call settle so the widgets catch up,
 * and then read the view structures. init builds a window without a chat list under a shown host;
 * tests that need a different one delete it and store the replacement in window_. The window holds
 * pointers to the fixture's objects, so it has to be destroyed before the API is stopped.
 */
#include "api_fixture.h"
#include "chat/chat_list.h"
#include "chat/chat_window.h"
#include "chat/message_list_view.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "ui/kit_widgets.h"

#include <QCoroTask>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <ctime>
#include <memory>

using Layer = ChatWindowModel::Layer;

namespace {

const QString PEER = QStringLiteral("u-peer");
const QString PEER_NAME = QStringLiteral("Анна Петрова");

// Gives message i its own minute after 08:00 UTC, so larger numbers are later messages: stamp(1)
// is 08:01 and stamp(75) is 09:15. Hours are not wrapped, so i has to stay below 960 to remain
// within the day.
QString stamp(int i)
{
    return QStringLiteral("2027-03-01T%1:%2:00Z")
        .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// Layout requests are sent explicitly and in three rounds, because laying out one widget can post
// a request for another. It does not wait for replies or move the test clock, so a test awaits its
// coroutine before calling this.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestChatWindow : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void shown_first_shows_the_list();
    void blank_chat_id_leaves_the_window_as_it_was();
    void guest_sees_the_login_panel();
    void vanished_offers_the_list_and_recreation();
    void back_returns_to_the_list_or_closes();
    void embedded_list_opens_its_chats();
    void empty_chat_shows_the_notice();
    void bubble_time_is_the_local_time_of_its_moment_data();
    void bubble_time_is_the_local_time_of_its_moment();
    void older_page_keeps_the_top_message_in_place();
    void links_open_only_for_web_addresses_data();
    void links_open_only_for_web_addresses();
    void failed_link_shows_a_toast();
    void pictures_data();
    void pictures();

private:
    ChatWindow *make_window();
    QString add_chat(int count);
    // Looked up through window_ on each call, so it still gives the right list after a test has
    // replaced the window.
    MessageListView *list() { return window_->conversation_view().list; }
    QStringList notice_buttons();

    RecordingToasts toasts_;
    // The window's callback reads this at the moment it is asked, so a test can turn a user into a
    // guest after the window has been built.
    bool can_chat_ = true;
    std::unique_ptr<QWidget> host_;
    // Borrowed: host_ owns the window. A test that deletes it must store a new one here, as the
    // helpers read this pointer.
    ChatWindow *window_ = nullptr;
};

void TestChatWindow::init()
{
    // The API comes first because make_window passes on raw pointers to the client, the clock and
    // the system that it creates.
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school_->model().add_user(QJsonObject{{"id", PEER}, {"fullName", PEER_NAME}, {"role", "teacher"}});
    // Qt Test runs all tests and data rows on one object, so toasts and the permission have to be
    // reset by hand.
    toasts_.shown.clear();
    can_chat_ = true;
    host_ = std::make_unique<QWidget>();
    host_->resize(360, 640);
    host_->show();
    window_ = make_window();
}

void TestChatWindow::cleanup()
{
    // Destroying the host takes the window with it, and the flush finishes any deleteLater calls.
    // Both happen before stop_api, while the pointers given to the window are still valid.
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop_api();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

// Builds a window with an empty list factory, so the place of the chat list shows a message
// instead. The window is no part of a layout, which is why its geometry is copied from the host
// here and again after each resize.
ChatWindow *TestChatWindow::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [this] { return can_chat_; };
    auto *window = new ChatWindow(std::move(context), system_.get(), {}, host_.get());
    window->setGeometry(host_->rect());
    // Starts closed, so that a test can tell whether an action opened the window; the blank id
    // test relies on this.
    window->hide();
    return window;
}

// Adds a chat with count messages, m001 onwards, of which every third is the user's own: m001 and
// m002 come from the peer, m003 from SELF. The padded ids keep the same width up to m999, and a
// count of 0 gives an empty chat.
QString TestChatWindow::add_chat(int count)
{
    const QString chat = school_->model().add_chat(QString::fromLatin1(SELF), PEER);
    for (int i = 1; i <= count; ++i)
        school_->model().add_message(
            chat,
            QJsonObject{{"id", QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'))},
                        {"senderId", i % 3 ? PEER : QString::fromLatin1(SELF)},
                        {"senderName", i % 3 ? PEER_NAME : QStringLiteral("Я")},
                        {"createdAt", stamp(i)},
                        {"text", QStringLiteral("Сообщение номер %1 — о занятии в четверг").arg(i)}});
    return chat;
}

// Returns the captions in the order the buttons are found, so callers check their order too. The
// notice's widget is fetched anew each time because its content differs from one state to another.
QStringList TestChatWindow::notice_buttons()
{
    QStringList texts;
    QWidget *notice = window_->conversation_view().notice->widget();
    for (KitButton *button : notice->findChildren<KitButton *>())
        texts << button->text();
    return texts;
}

void TestChatWindow::shown_first_shows_the_list()
{
    // The shell keeps the unsafe edges clear of the plain layers the window holds when made.
    QStringList plain;
    for (QWidget *child : window_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Comparing meta-objects keeps children whose class is exactly QWidget; a qobject_cast
        // would also let every subclass through.
        if (child->metaObject() == &QWidget::staticMetaObject)
            plain << child->objectName();
    }
    QCOMPARE(plain, (QStringList{"ChatListLayer", "ChatConversationLayer", "HistoryLayer"}));
    window_->show();
    settle();
    QVERIFY(window_->list_view().layer->isVisible());
    QVERIFY(!window_->conversation_view().layer->isVisible());
    // Without the chat list, its place says so.
    QVERIFY(window_->list_view().body->findChild<QLabel *>()->text().contains(QStringLiteral("недоступен")));
}

void TestChatWindow::blank_chat_id_leaves_the_window_as_it_was()
{
    window_->open_chat(QStringLiteral("  "));
    settle();
    QVERIFY(window_->isHidden());
    QCOMPARE(window_->model().hint().text, QStringLiteral("Чат не найден. Выберите диалог из списка чатов."));
    QVERIFY(server_->requests().isEmpty());
}

void TestChatWindow::guest_sees_the_login_panel()
{
    // The window already exists at this point, so this also shows that the permission is asked for
    // on opening and not remembered from construction.
    can_chat_ = false;
    QSignalSpy login(window_, &ChatWindow::open_login_requested);
    window_->open_chat(QStringLiteral("chat-1"));
    settle();
    const auto &view = window_->conversation_view();
    QVERIFY(view.layer->isVisible());
    QVERIFY(view.guest_panel->isVisible());
    QVERIFY(!view.input_row->isVisible());
    QVERIFY(!view.reload->isVisible());
    QVERIFY(!view.menu->isVisible());
    QCOMPARE(view.status->text(), QStringLiteral("Гость"));
    QCOMPARE(view.area->currentWidget(), view.notice);
    QTest::mouseClick(view.guest_login, Qt::LeftButton);
    QCOMPARE(login.count(), 1);
    QVERIFY(server_->requests().isEmpty());
}

void TestChatWindow::vanished_offers_the_list_and_recreation()
{
    window_->show();
    // The school has no chat-gone, so opening it ends in the unavailable state. The peer is passed
    // along with the id, and that is what makes the offer to create the chat again possible.
    QCoro::waitFor(window_->model().open_with_peer(QJsonObject{{"id", PEER}, {"chatId", "chat-gone"}}));
    settle();
    const auto &view = window_->conversation_view();
    QCOMPARE(view.status->text(), QStringLiteral("Чат недоступен"));
    QVERIFY(!view.input_row->isVisible());
    QCOMPARE(notice_buttons(), (QStringList{"К списку чатов", "Создать заново"}));

    // Without a known peer only the way back is offered.
    window_->model().close();
    // Opened by id alone after a close, so the peer of the first opening must not linger; if it
    // did, the second button would still be there.
    QCoro::waitFor(window_->model().open_chat(QStringLiteral("chat-gone")));
    settle();
    QCOMPARE(notice_buttons(), QStringList{"К списку чатов"});
    QTest::mouseClick(window_->conversation_view().notice->widget()->findChild<KitButton *>(), Qt::LeftButton);
    QVERIFY(window_->list_view().layer->isVisible());
}

void TestChatWindow::back_returns_to_the_list_or_closes()
{
    const QString chat = add_chat(2);
    QSignalSpy closed(window_, &ChatWindow::closed);
    window_->show();
    // Coming from the list is what sends the back button there, with no closed signal. The same
    // chat opened through its peer below has no list behind it, so Escape closes the window and
    // closed goes from 0 to 1.
    QCoro::waitFor(window_->model().pick_from_list(chat));
    QTest::mouseClick(window_->conversation_view().back, Qt::LeftButton);
    QVERIFY(window_->list_view().layer->isVisible());
    QCOMPARE(closed.count(), 0);

    QCoro::waitFor(window_->model().open_with_peer(QJsonObject{{"id", PEER}, {"chatId", chat}}));
    QTest::keyClick(window_, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QVERIFY(window_->isHidden());
}

void TestChatWindow::embedded_list_opens_its_chats()
{
    const QString chat = add_chat(3);
    // Deleted at once, not with deleteLater, so the old window is out of the host before its
    // replacement is added.
    delete window_;
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.user = [] { return QJsonObject{{"id", SELF}}; };
    context.can_chat = [] { return true; };
    window_ = new ChatWindow(
        std::move(context), system_.get(),
        [this] {
            // The list is made without a parent. The window has to place it inside its own list
            // layer, which the isAncestorOf check confirms and which also settles who deletes it.
            return new ChatList(ChatListContext{ApiRoute(api_.get()), *clock_, [] { return true; }}, nullptr);
        },
        host_.get());
    window_->setGeometry(host_->rect());
    window_->open_list();
    ChatList *embedded = window_->chat_list();
    QVERIFY(embedded);
    QVERIFY(embedded->is_embedded());
    QVERIFY(window_->list_view().body->isAncestorOf(embedded));
    QCoro::waitFor(embedded->refresh());

    // The checks follow the emit without any waiting, so the switch to the conversation and the
    // new chat id have to be in place when the signal returns; just the messages may arrive later.
    emit embedded->chat_selected(chat);
    QVERIFY(window_->conversation_view().layer->isVisible());
    QVERIFY(window_->model().came_from_list());
    QCOMPARE(window_->model().chat_id(), chat);
    QTest::mouseClick(window_->conversation_view().back, Qt::LeftButton);
    QVERIFY(window_->list_view().layer->isVisible());

    QSignalSpy login(window_, &ChatWindow::open_login_requested);
    emit embedded->open_login_requested();
    QCOMPARE(login.count(), 1);
}

void TestChatWindow::empty_chat_shows_the_notice()
{
    const QString chat = add_chat(0);
    window_->show();
    // The coroutine starts running right here, and the task is kept without being awaited so the
    // test can look at the half-open state. It has to be awaited later, before the loaded state is
    // checked.
    QCoro::Task<> opening = window_->model().open_chat(chat);
    // The first page on its way: the skeleton and the loading hint with its spinner.
    settle();
    const auto &view = window_->conversation_view();
    QCOMPARE(view.area->currentWidget(), view.skeleton);
    QCOMPARE(view.hint->text(), QStringLiteral("Загрузка истории…"));
    QVERIFY(view.hint_spinner->isVisible());
    QCoro::waitFor(std::move(opening));
    settle();
    QCOMPARE(view.area->currentWidget(), view.notice);
    QStringList texts;
    for (QLabel *label : view.notice->widget()->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Сообщений пока нет")));
    QVERIFY(texts.contains(QStringLiteral("Напишите первым — собеседник увидит сообщение")));
    QVERIFY(!view.hint_row->isVisible());

    // The first message replaces the notice with the list.
    window_->model().conversation().append(
        QJsonObject{{"id", "m1"}, {"senderId", PEER}, {"createdAt", stamp(1)}, {"text", "Привет"}});
    // The message was put straight into the model with no request, so this pass is all that the
    // view gets to swap the notice for the list.
    settle();
    QCOMPARE(view.area->currentWidget(), view.list);
    QCOMPARE(list()->row_count(), 1);
}

void TestChatWindow::bubble_time_is_the_local_time_of_its_moment_data()
{
    QTest::addColumn<QString>("created_at");
    QTest::addColumn<QString>("time");
    // Moscow kept UTC+4 all year in 2011-2014 and has kept UTC+3 since: each moment by its own rules.
    QTest::newRow("2013") << "2013-01-15T09:05:00Z"
                          << "13:05";
    QTest::newRow("2027") << "2027-01-15T09:05:00Z"
                          << "12:05";
    // 21:30 UTC plus three hours is 00:30 of the next day, so the hour has to wrap and not read
    // 24:30.
    QTest::newRow("past midnight") << "2027-01-15T21:30:00Z"
                                   << "00:30";
    // A date alone has no moment to convert, and the bubble shows no time instead of a made-up
    // midnight.
    QTest::newRow("no time") << "2027-01-15"
                             << "";
}

void TestChatWindow::bubble_time_is_the_local_time_of_its_moment()
{
    QFETCH(QString, created_at);
    QFETCH(QString, time);
    // The zone is in force just while the row is constructed, and tzset makes the C library read
    // the changed variable. The text is compared after the zone is gone, so the row must work out
    // its time on construction.
    qputenv("TZ", "Europe/Moscow");
    tzset();
    const MessageRow row(QJsonObject{{"id", "m1"}, {"senderId", PEER}, {"createdAt", created_at}}, SELF, {});
    qunsetenv("TZ");
    tzset();
    QCOMPARE(row.time_text(), time);
}

void TestChatWindow::older_page_keeps_the_top_message_in_place()
{
    const QString chat = add_chat(120);
    window_->show();
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    MessageListView *messages = list();
    // A page holds 50 messages, so the first one covers m071 to m120 out of 120.
    QCOMPARE(messages->row_count(), 50);
    QScrollBar *bar = messages->verticalScrollBar();
    // The newest message is in view, at the bottom.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(messages->viewport()->rect().contains(messages->bubble_in_view(QStringLiteral("m120"))));

    // The first page is marked read; after that, scrolling to the top asks for nothing by itself.
    QVERIFY(QTest::qWaitFor([&] { return !server_->requests_to("/chats/" + chat + "/read").isEmpty(); }));
    // Cleared after the read mark has gone out; otherwise that late request would be taken for one
    // caused by scrolling.
    server_->clear_requests();
    bar->setValue(0);
    settle();
    QVERIFY(server_->requests().isEmpty());
    QVERIFY(messages->older_button()->isVisible());
    // m071 is the oldest message held so far and so serves as the anchor. Its rectangle is in
    // viewport coordinates, so being equal later means it has not moved on screen.
    const QRect before = messages->bubble_in_view(QStringLiteral("m071"));
    QVERIFY(messages->viewport()->rect().intersects(before));

    const int measured = messages->measured_rows();
    // The spy is set up before the click, so the merge cannot be missed however soon the reply
    // comes.
    QSignalSpy merged(&window_->model(), &ChatWindowModel::prepend_merged);
    QTest::mouseClick(messages->older_button(), Qt::LeftButton);
    QVERIFY(window_->model().page_in_flight());
    QVERIFY(merged.wait());
    settle();
    // The 50 older messages, m021 to m070, now stand above the anchor. For m071 to keep its place,
    // the scroll bar has to move down from 0 by the height they add.
    QCOMPARE(messages->row_count(), 100);
    QCOMPARE(messages->bubble_in_view(QStringLiteral("m071")), before);
    QVERIFY(bar->value() > 0);
    // Only the new page was measured (all of it, to find the anchor's place): the rows held
    // before kept their measures.
    QVERIFY(messages->measured_rows() - measured <= 50);
}

void TestChatWindow::links_open_only_for_web_addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("https") << "https://school.example/plan" << QStringList{"https://school.example/plan"};
    QTest::newRow("http") << "http://school.example/x." << QStringList{"http://school.example/x"};
    QTest::newRow("no scheme") << "school.example/plan" << QStringList();
    QTest::newRow("javascript") << "javascript:alert(1)" << QStringList();
}

void TestChatWindow::links_open_only_for_web_addresses()
{
    QFETCH(QString, text);
    QFETCH(QStringList, opened);
    const QString chat = school_->model().add_chat(QString::fromLatin1(SELF), PEER);
    school_->model().add_message(
        chat, QJsonObject{{"id", "m1"}, {"senderId", PEER}, {"createdAt", stamp(1)}, {"text", text}});
    window_->show();
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    const QRect area = list()->text_in_view(QStringLiteral("m1"));
    QVERIFY(!area.isNull());
    // Clicks 4 px in from the left edge at mid-height, which falls on the first characters of this
    // one-line text, where the link begins if there is one.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, area.topLeft() + QPoint(4, area.height() / 2));
    QCOMPARE(system_->opened_urls, opened);
    // A link handed over by other means is held to the same rule.
    emit list()->link_activated(QStringLiteral("file:///etc/passwd"));
    // opened_urls accumulates, so an unchanged list shows that the file address was turned down.
    // The refusal is silent: no toast is expected either.
    QCOMPARE(system_->opened_urls, opened);
    QVERIFY(toasts_.shown.isEmpty());
}

void TestChatWindow::failed_link_shows_a_toast()
{
    window_->open_list();
    // The fake system records the address even when it reports failure, so the test can check both
    // the trimmed link that was tried and the toast that followed.
    system_->open_result = false;
    emit list()->link_activated(QStringLiteral(" https://school.example "));
    QCOMPARE(system_->opened_urls, QStringList{"https://school.example"});
    QCOMPARE(toasts_.texts(), QStringList{"Не удалось открыть ссылку"});
}

void TestChatWindow::pictures_data()
{
    PictureRows::add();
}

// A conversation with both sides' bubbles, a link, a quote, a deleted message, every mark and a
// send that failed, at 360 and 400 px.
void TestChatWindow::pictures()
{
    PICTURE_ROW(theme, scale);
    // Built in the row's theme and scale, as the shell builds it.
    delete window_;
    window_ = make_window();
    SchoolModel &model = school_->model();
    const QString chat = model.add_chat(QString::fromLatin1(SELF), PEER);
    const QString me = QString::fromLatin1(SELF);
    const auto add = [&](const char *id, const QString &sender, int minute, const QString &text,
                         QJsonObject extra = {}) {
        QJsonObject m{{"id", id},
                      {"senderId", sender},
                      {"senderName", sender == me ? QStringLiteral("Я") : PEER_NAME},
                      {"createdAt", QStringLiteral("2027-03-01T07:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'))},
                      {"text", text}};
        // The extra fields go in after the defaults, so a message can add a field or replace any
        // of the standard ones.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        model.add_message(chat, m);
    };
    add("m1", PEER, 2, "Здравствуйте! Завтра занятие переносится на 10:30, встречаемся у автодрома.");
    // The three own messages differ in how far they got: m2 was read by the peer, m5 was delivered
    // but not read, and m6 has neither list, so each shows its own mark.
    add("m2", me, 4, "Хорошо, буду. Взять с собой медицинскую справку?", {{"readBy", QJsonArray{PEER}}});
    add("m3", PEER, 5, "Да, и паспорт. План маршрута: https://school.example/routes/7 [внимательно].",
        {{"replyToId", "m2"}});
    add("m4", PEER, 7, "", {{"deleted", true}, {"deletedAt", "2027-03-01T07:08:00Z"}});
    add("m5", me, 9, "Спасибо, до завтра!", {{"deliveredTo", QJsonArray{PEER}}});
    add("m6", me, 11, "Последний вопрос: во сколько заканчиваем?");
    for (int width : {360, 400}) {
        host_->resize(width, 960);
        window_->setGeometry(host_->rect());
        window_->show();
        QCoro::waitFor(window_->model().open_chat(chat));
        QJsonObject echo{
            {"id", "local-1-1"}, {"senderId", me}, {"createdAt", "2027-03-01T07:12:00Z"}, {"text", "Алло?"}};
        // The failed message exists in the window's conversation and not on the server, so it is
        // added after each opening, once per width. It has to be a row already before mark_failed
        // can find it by its id.
        window_->model().conversation().append(echo);
        window_->model().conversation().mark_failed(QStringLiteral("local-1-1"));
        settle();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_conversation_%1").arg(width), theme, scale));
    }
    // The vanished chat and the guest, at the narrow width.
    host_->resize(360, 720);
    window_->setGeometry(host_->rect());
    QCoro::waitFor(window_->model().open_with_peer(QJsonObject{{"id", PEER}, {"chatId", "chat-gone"}}));
    settle();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_gone"), theme, scale));
    // The chat opened next does exist and was shown above, so what changes the picture to the
    // guest's is the permission alone.
    can_chat_ = false;
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_guest"), theme, scale));
}

QTEST_MAIN(TestChatWindow)
#include "tst_chat_window.moc"
