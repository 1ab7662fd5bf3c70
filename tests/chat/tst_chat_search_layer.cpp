/*
 * Drives the chat search layer as a user would, through typed letters, mouse presses and keys, and
 * checks the widgets that result. A test fills a chat on the test server, opens it in a real
 * ChatWindow and then opens the search, whose model and layer both belong to that window. Requests
 * are answered through the event loop, so the steps wait on coroutines or signal spies, and
 * settle() lets layouts finish before geometry or rows are read. The picture rows take the same
 * path but save images of the host widget.
 */
#include "api_fixture.h"
#include "chat/chat_search_layer.h"
#include "chat/chat_search_model.h"
#include "chat/chat_search_rules.h"
#include "chat/chat_window.h"
#include "chat/message_list_view.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "ui/kit_widgets.h"

#include <QApplication>
#include <QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace Rules = ChatSearchRules;

namespace {

const QString PEER = QStringLiteral("u-peer");
const QString PEER_NAME = QStringLiteral("Анна Петрова");

// Pads the number to four digits, so 12 gives "m0012" and the ids sort as text in the order of
// their numbers up to 9999.
QString id_of(int i)
{
    return QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Handling one layout request can post another for a nested widget, so a single pass may leave
// sizes stale. Three rounds let such chains run out before a test reads rows or geometry.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Letter by letter, as a keyboard types them (key clicks of the test kit take only ASCII).
void type(QWidget *widget, const QString &text)
{
    // One press and release per QChar, which suits Cyrillic; a character outside the basic plane
    // would arrive as two halves.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace

class TestChatSearchLayer : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typing_lists_highlighted_results();
    void press_on_a_result_jumps_and_flashes_the_row_data();
    void press_on_a_result_jumps_and_flashes_the_row();
    void back_closes_the_layer();
    void pictures_data();
    void pictures();

private:
    ChatWindow *make_window();
    // A chat of `count` messages (ids m0001.. oldest first), some with the given texts.
    QString add_chat(int count, const QHash<int, QString> &texts);
    ChatSearchLayer *layer() { return window_->search_layer(); }

    // Declared before host_, so it is destroyed after it: the window keeps a pointer to these
    // toasts.
    RecordingToasts toasts_;
    std::unique_ptr<QWidget> host_;
    // Owned by host_ as its child widget. The pointer dangles from cleanup() until the next init()
    // sets it again.
    ChatWindow *window_ = nullptr;
};

// The order matters: the API has to run before the user is added and before make_window() takes
// raw pointers to the API and the clock. The host is shown and made active first, because a child
// of a hidden parent reports itself invisible and focusWidget() needs an active window.
void TestChatSearchLayer::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school_->model().add_user(QJsonObject{{"id", PEER}, {"fullName", PEER_NAME}, {"role", "teacher"}});
    toasts_.shown.clear();
    host_ = std::make_unique<QWidget>();
    host_->resize(360, 640);
    host_->show();
    QApplication::setActiveWindow(host_.get());
    window_ = make_window();
}

// The host goes first and takes the window with it, since the window points at objects that
// stop_api() ends. Deferred deletions are flushed while those objects still exist. Scale and theme
// are global settings, put back so that one test's values don't reach the next.
void TestChatSearchLayer::cleanup()
{
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop_api();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

ChatWindow *TestChatSearchLayer::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.user = [] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}}; };
    context.can_chat = [] { return true; };
    auto *window = new ChatWindow(std::move(context), system_.get(), {}, host_.get());
    window->setGeometry(host_->rect());
    window->show();
    return window;
}

// Every third message is the user's own, so both sides appear. The index becomes hours and
// minutes: message 61 is stamped 01:01 and message 300 is stamped 05:00. Stamps rise with the
// index up to 1439; at 1440 they would wrap to 00:00.
QString TestChatSearchLayer::add_chat(int count, const QHash<int, QString> &texts)
{
    const QString chat = school_->model().add_chat(QString::fromLatin1(SELF), PEER);
    for (int i = 1; i <= count; ++i)
        school_->model().add_message(
            chat,
            QJsonObject{{"id", id_of(i)},
                        {"senderId", i % 3 ? PEER : QString::fromLatin1(SELF)},
                        {"senderName", i % 3 ? PEER_NAME : QStringLiteral("Я")},
                        {"createdAt",
                         QStringLiteral("2027-03-01T%1:%2:00Z")
                             .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))},
                        {"text", texts.value(i, QStringLiteral("Обычное сообщение %1").arg(i))}});
    return chat;
}

void TestChatSearchLayer::typing_lists_highlighted_results()
{
    // Twenty messages fit into the first page of fifty, so the whole chat is held and both matches
    // are found without asking the server.
    QCoro::waitFor(window_->model().open_chat(
        add_chat(20, {{12, "Урок в [пятницу] <b>перенесён</b>"}, {15, "урок по вождению"}})));
    window_->search().open();
    settle();
    QVERIFY(layer()->isVisible());
    QCOMPARE(layer()->status()->text(), Rules::PROMPT_STATUS);
    QCOMPARE(QApplication::focusWidget(), layer()->field());
    type(layer()->field(), "урок");
    settle();
    const QList<QWidget *> rows = layer()->rows();
    QCOMPARE(rows.size(), 2);
    // Results run from newest to oldest, so m0015 comes before m0012. The capital letter in m0012
    // also shows that case is ignored.
    QCOMPARE(rows.at(0)->property("search_message_id").toString(), id_of(15));
    const auto *snippet = rows.at(1)->findChild<ChatSearchSnippet *>("SearchSnippet");
    QVERIFY(snippet);
    QVERIFY(snippet->markup().contains("background-color:#7A4A00"));
    // Brackets and tags in a message must come out as plain characters, although the snippet
    // itself is built from markup for the highlight.
    QCOMPARE(snippet->shown_text(), "Урок в [пятницу] <b>перенесён</b>");
    QCOMPARE(layer()->status()->text(), "Найдено: 2");
    // Nothing older than the twenty held messages exists, so there is nothing for the button to
    // load.
    QVERIFY(!layer()->more()->isVisible());
    // The clear button empties the field and brings the prompt back.
    QVERIFY(layer()->clear_button()->isVisible());
    QTest::mouseClick(layer()->clear_button(), Qt::LeftButton);
    QCOMPARE(window_->search().query(), QString());
    QCOMPARE(layer()->rows().size(), 0);
    QCOMPARE(layer()->status()->text(), Rules::PROMPT_STATUS);
    QVERIFY(!layer()->clear_button()->isVisible());
}

void TestChatSearchLayer::press_on_a_result_jumps_and_flashes_the_row_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("left button") << "mouse";
    QTest::newRow("Enter on the focused result") << "key";
}

void TestChatSearchLayer::press_on_a_result_jumps_and_flashes_the_row()
{
    QFETCH(QString, way);
    // The window holds m0251 to m0300, which puts m0010 on the fifth older page. The search has to
    // page back to find it, and so does the jump later.
    QCoro::waitFor(window_->model().open_chat(add_chat(300, {{10, "Экзамен в ГИБДД во вторник"}})));
    settle();
    window_->search().open();
    layer()->field()->setText("экзамен");
    QSignalSpy finished(&window_->search(), &ChatSearchModel::run_finished);
    QTest::keyClick(layer()->field(), Qt::Key_Return);
    // wait() succeeds only on a new emission, so a run that finished during the key click has to
    // be recognised by the count.
    QVERIFY(finished.size() == 1 || finished.wait());
    settle();
    QCOMPARE(layer()->rows().size(), 1);
    // The search's own pages stay out of the conversation.
    QCOMPARE(window_->model().conversation().size(), 50);
    QSignalSpy reveal(&window_->search(), &ChatSearchModel::reveal_requested);
    QWidget *result = layer()->rows().at(0);
    if (way == "mouse") {
        // A press without a release is enough to start the jump.
        QTest::mousePress(result, Qt::LeftButton);
    } else {
        // A right button press is no tap.
        QTest::mousePress(result, Qt::RightButton);
        QCoreApplication::processEvents();
        QVERIFY(window_->search().is_open());
        result->setFocus(Qt::TabFocusReason);
        QTest::keyClick(result, Qt::Key_Return);
    }
    // The signal can't have come during the press: m0010 is not in the conversation yet, so the
    // jump first has to load pages, which needs the event loop.
    QVERIFY(reveal.wait());
    settle();
    QVERIFY(!layer()->isVisible());
    MessageListView *list = window_->conversation_view().list;
    QVERIFY(window_->model().conversation().holds(id_of(10)));
    const QRect bubble = list->bubble_in_view(id_of(10));
    QVERIFY(list->viewport()->rect().contains(bubble));
    auto *flash = list->viewport()->findChild<ChatRowFlash *>(ChatRowFlash::NAME);
    QVERIFY(flash);
    QCOMPARE(flash->message_id(), id_of(10));
    // The flash is a child of the viewport, so its geometry and the bubble's rectangle share the
    // same coordinates and must match exactly.
    QCOMPARE(flash->geometry(), bubble);
    QCOMPARE(toasts_.texts(), QStringList{Rules::FOUND_TOAST});
}

void TestChatSearchLayer::back_closes_the_layer()
{
    QCoro::waitFor(window_->model().open_chat(add_chat(5, {})));
    window_->search().open();
    settle();
    // Escape must be used up by the search: the layer closes while the chat window under it stays
    // visible.
    QTest::keyClick(layer()->field(), Qt::Key_Escape);
    QVERIFY(!window_->search().is_open());
    QVERIFY(!layer()->isVisible());
    QVERIFY(window_->isVisible());
    window_->search().open();
    QTest::mouseClick(layer()->back(), Qt::LeftButton);
    QVERIFY(!layer()->isVisible());
}

void TestChatSearchLayer::pictures_data()
{
    PictureRows::add();
}

// Results with their highlights, a long text cut around the occurrence, markup shown as
// written, both sides, and the button for older messages, at 360 and 400 px.
void TestChatSearchLayer::pictures()
{
    PICTURE_ROW(theme, scale);
    // init() built its window before the row's theme and scale were fetched, so a new one is made
    // for the picture. window_ is reassigned at once because layer() goes through it.
    delete window_;
    window_ = make_window();
    // With 80 messages the window holds m0031 to m0080. All four special texts lie in that range,
    // so the results are complete as soon as the text is set.
    const QString chat =
        add_chat(80,
                 {{79, "Занятие по площадке перенесли на 10:30 — площадка у автодрома свободна"},
                  {75, "Напомню про [площадку] и <b>медсправку</b>"},
                  {60,
                   QStringLiteral("Маршрут длинный: ") + QString(180, QChar(0x2014)) +
                       " в конце разворот у площадки, потом обратно к школе и ещё немного текста, чтобы его обрезало"},
                  {45, "ПЛОЩАДКА закрыта на ремонт"}});
    // Opening the chat again resets the conversation, which closes the search, so each width
    // starts from a newly opened layer.
    for (int width : {360, 400}) {
        host_->resize(width, 800);
        window_->setGeometry(host_->rect());
        QCoro::waitFor(window_->model().open_chat(chat));
        window_->search().open();
        layer()->field()->setText("площадк");
        settle();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_search_%1").arg(width), theme, scale));
    }
    // The prompt, and the conversation just after a jump with the found row flashing.
    host_->resize(360, 720);
    window_->setGeometry(host_->rect());
    layer()->field()->clear();
    settle();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_search_prompt"), theme, scale));
    QSignalSpy reveal(&window_->search(), &ChatSearchModel::reveal_requested);
    // m0060 is already in the conversation, so this jump needs no page.
    QCoro::waitFor(window_->search().jump_to_message(id_of(60)));
    settle();
    // Checked before saving, so that the picture can't silently be taken without the flash.
    QVERIFY(window_->conversation_view().list->viewport()->findChild<ChatRowFlash *>(ChatRowFlash::NAME));
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_search_jump"), theme, scale));
}

QTEST_MAIN(TestChatSearchLayer)
#include "tst_chat_search_layer.moc"
