/*
 * Checks the action sheet, the reply bar and the quick replies of a ChatWindow shown on a host
 * widget, with a small fixed chat served by the fixture's school. A test opens that chat, brings
 * up a menu by an event or a direct call, reads the offered actions from the names of the sheet's
 * buttons and presses one of them. The user's role is a field that the window reads through a
 * function, so a test can switch it while the window is open. Results are read from the clipboard,
 * the toasts, the input field and the reply bar.
 */
#include "api_fixture.h"
#include "chat/chat_reply_bar.h"
#include "chat/chat_window.h"
#include "chat/chat_window_live.h"
#include "chat/message_list_view.h"
#include "picture_rows.h"
#include "recording_toasts.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

const QString PEER = QStringLiteral("u-peer");
const QString PEER_NAME = QStringLiteral("Анна Петрова");

// Runs pending layout and other events three times over, since one layout pass can ask for
// another. It comes before bubble rectangles are read and after presses that open or close
// something.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

// The chat window's action sheet, reply bar and quick replies on screen.
class TestChatWindowLive : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void message_menu_by_role_data();
    void message_menu_by_role();
    void reply_copy_and_templates();
    void pictures_data();
    void pictures();

private:
    ChatWindow *make_window();
    QString open_chat();
    QStringList sheet_actions() const;
    void press(const QString &action);

    RecordingToasts toasts_;
    // Read by the user function on each call, so a new value takes effect without building the
    // window again. init() puts it back to student.
    QString role_ = QStringLiteral("student");
    std::unique_ptr<QWidget> host_;
    ChatWindow *window_ = nullptr;
};

void TestChatWindowLive::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school_->model().add_user(QJsonObject{{"id", PEER}, {"fullName", PEER_NAME}, {"role", "teacher"}});
    toasts_.shown.clear();
    role_ = QStringLiteral("student");
    host_ = std::make_unique<QWidget>();
    host_->resize(360, 720);
    host_->show();
    window_ = make_window();
}

void TestChatWindowLive::cleanup()
{
    // Deletes the window along with its host while the API, the clock and the toasts it points at
    // are still there; deferred deletions are delivered by hand before stop_api().
    host_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop_api();
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

ChatWindow *TestChatWindowLive::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    // Captures this to read the current role_, unlike a copy taken when the window is built.
    context.user = [this] { return QJsonObject{{"id", SELF}, {"fullName", "Я"}, {"role", role_}}; };
    context.can_chat = [] { return true; };
    context.api_base_url = [] { return QStringLiteral("http://127.0.0.1:8000"); };
    auto *window = new ChatWindow(std::move(context), system_.get(), {}, host_.get());
    window->setGeometry(host_->rect());
    window->show();
    return window;
}

// Serves three messages that cover the menu's cases: m1 from the peer, m2 the user's own and read
// by the peer, m3 deleted. The clock is set before opening, since the age of a message decides
// part of its menu.
QString TestChatWindowLive::open_chat()
{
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
        // Extra fields go in last and replace a base field of the same name, as insert()
        // overwrites.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        model.add_message(chat, m);
    };
    add("m1", PEER, 2, "Здравствуйте! Завтра занятие переносится на 10:30, встречаемся у автодрома, возьмите справку.");
    add("m2", me, 4, "Хорошо, буду.", {{"readBy", QJsonArray{PEER}}});
    add("m3", PEER, 5, "", {{"deleted", true}});
    // Now is 07:20: the own message of 07:04 is 16 minutes old.
    clock_->set_utc(QDateTime(QDate(2027, 3, 1), QTime(7, 20), Qt::UTC));
    QCoro::waitFor(window_->model().open_chat(chat));
    settle();
    return chat;
}

// Lists the actions on offer in the order findChildren() returns the buttons: SheetAction_reply
// becomes reply. A hidden sheet, or one without a card, gives an empty list, which is how the
// tests recognise that no menu opened.
QStringList TestChatWindowLive::sheet_actions() const
{
    QStringList out;
    ChatActionSheet *sheet = window_->live()->sheet();
    if (!sheet->isVisible() || !sheet->card())
        return out;
    for (KitButton *button : sheet->card()->findChildren<KitButton *>())
        out << button->objectName().mid(QStringLiteral("SheetAction_").size());
    return out;
}

// Needs an open sheet, because the button is looked up in its card. The events run afterwards so
// that the sheet's change is complete when the caller looks at it.
void TestChatWindowLive::press(const QString &action)
{
    KitButton *button = window_->live()->sheet()->card()->findChild<KitButton *>("SheetAction_" + action);
    QVERIFY(button);
    button->click();
    settle();
}

void TestChatWindowLive::message_menu_by_role_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("actions");
    // The menu for a message the user may remove only from their own view. It lacks delete_all,
    // also for a student's own message once it is 16 minutes old; the admin row shows that the age
    // does not bind that role.
    const QStringList base{"reply", "select", "delete_mine", "copy", "cancel"};
    QTest::newRow("student, peer's") << "student"
                                     << "m1" << base;
    QTest::newRow("student, own after 15 min") << "student"
                                               << "m2" << base;
    QTest::newRow("admin, own after 15 min")
        << "admin"
        << "m2" << QStringList{"reply", "select", "delete_all", "delete_mine", "copy", "cancel"};
    // An empty list stands for no sheet at all: a deleted message offers nothing, not even to an
    // admin.
    QTest::newRow("deleted") << "admin"
                             << "m3" << QStringList();
}

void TestChatWindowLive::message_menu_by_role()
{
    QFETCH(QString, role);
    QFETCH(QString, message);
    QFETCH(QStringList, actions);
    // Set after init() has built the window, which works because the role is asked for when it is
    // needed.
    role_ = role;
    open_chat();
    // The menu key on the bubble opens its menu.
    MessageListView *list = window_->conversation_view().list;
    const QRect bubble = list->bubble_in_view(message);
    QVERIFY(!bubble.isNull());
    // Sent to the viewport, not the list, since the bubble's rectangle is in viewport coordinates;
    // the global position is derived from the same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, bubble.center(), list->viewport()->mapToGlobal(bubble.center()));
    QCoreApplication::sendEvent(list->viewport(), &event);
    settle();
    QCOMPARE(sheet_actions(), actions);
    // The point (5, 5) lies in the sheet's corner, away from the card with the buttons, so the
    // click reaches the dimmed background.
    if (!actions.isEmpty()) {
        // A press on the dimmed part closes it.
        QTest::mouseClick(window_->live()->sheet(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!window_->live()->sheet()->isVisible());
    }
}

void TestChatWindowLive::reply_copy_and_templates()
{
    open_chat();
    ChatWindowLive *live = window_->live();
    KitLineEdit *field = window_->conversation_view().field;
    live->open_message_menu("m1");
    press("copy");
    QCOMPARE(system_->clipboard_text(),
             QStringLiteral("Здравствуйте! Завтра занятие переносится на 10:30, "
                            "встречаемся у автодрома, возьмите справку."));
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Скопировано"));

    live->open_message_menu("m1");
    press("reply");
    QVERIFY(live->reply_bar()->isVisible());
    QCOMPARE(live->reply_bar()->author_text(), QStringLiteral("Ответ: %1").arg(PEER_NAME));
    live->reply_bar()->cancel()->click();
    QVERIFY(!live->reply_bar()->isVisible());

    // The spaces test how a template joins a draft: the text is trimmed, then the template follows
    // after one space, giving the draft, a space and the thanks.
    field->setText("  Добрый день  ");
    window_->conversation_view().templates->click();
    settle();
    QCOMPARE(sheet_actions(), (QStringList{"st_signup", "st_move", "st_bring", "st_thanks", "cancel"}));
    press("st_thanks");
    QCOMPARE(field->text(), QStringLiteral("Добрый день Спасибо!"));
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Шаблон вставлен в сообщение"));
    // Cancel inserts nothing; a role without templates is told so.
    window_->conversation_view().templates->click();
    press("cancel");
    QCOMPARE(field->text(), QStringLiteral("Добрый день Спасибо!"));
    // The window stays the same and only the role changes. The next click must answer with a
    // toast, as there are no quick replies to list for a parent.
    role_ = QStringLiteral("parent");
    window_->conversation_view().templates->click();
    QCOMPARE(toasts_.texts().last(), QStringLiteral("Для вашей роли быстрые ответы недоступны."));
    // Sending empties the field and shows the reply bar no more.
    window_->conversation_view().send->click();
    // The server's answer arrives through the event loop, so the test polls until the field is
    // empty and the sender is idle, not just one of the two.
    QVERIFY(QTest::qWaitFor([&] { return field->text().isEmpty() && !live->sender().sending(); }));
}

void TestChatWindowLive::pictures_data()
{
    PictureRows::add();
}

// The message menu, the reply bar over the input row and a reply with its quote in the
// conversation, at 360 and 400 px.
void TestChatWindowLive::pictures()
{
    PICTURE_ROW(theme, scale);
    // The sheet's entrance runs on the test clock, to its end before each picture.
    KitPlatform kit(*system_, *clock_);
    // Advances the test clock by one second in steps of 100 ms and handles layouts after each
    // step, so an animation is drawn in its final state and not part-way.
    const auto finish = [this] {
        for (int i = 0; i < 10; ++i) {
            clock_->advance(100);
            settle();
        }
    };
    // Replaces the window from init(), so that its widgets are created after the picture row and
    // the platform above are in place.
    delete window_;
    window_ = make_window();
    open_chat();
    // The chat is opened once for both widths, so the pictures at 400 px already contain the reply
    // that was sent at 360 px.
    for (int width : {360, 400}) {
        host_->resize(width, 760);
        window_->setGeometry(host_->rect());
        settle();
        window_->live()->open_message_menu("m1");
        finish();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_message_menu_%1").arg(width), theme, scale));
        press("reply");
        finish();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_reply_bar_%1").arg(width), theme, scale));
        window_->conversation_view().field->setText("Да, справку возьму");
        window_->conversation_view().send->click();
        QVERIFY(QTest::qWaitFor([&] { return !window_->live()->sender().sending(); }));
        finish();
        QVERIFY(PictureRows::save(host_.get(), QStringLiteral("chat_quoted_reply_%1").arg(width), theme, scale));
    }
}

QTEST_MAIN(TestChatWindowLive)
#include "tst_chat_window_live.moc"
