/*
 * Drives the history viewer against a fake server and checks its rows, its status line and the
 * page requests it sent. A paging test fills the school with a chat, opens that chat in a window
 * model, builds a ChatHistoryModel on the window and runs its coroutines to their end with
 * QCoro::waitFor. The window has to open the chat first, and its own first page goes to the same
 * route as the viewer's, so befores() leaves that request out. The window borrows the API, clock,
 * toasts and hidden-message store from the test object, so it must be gone before cleanup() takes
 * them down. Two table tests check the text rules without a viewer.
 */
#include "api_fixture.h"
#include "chat/chat_deleting.h"
#include "chat/chat_history_model.h"
#include "chat/chat_history_rules.h"
#include "chat/chat_local_store.h"
#include "chat/chat_window_model.h"
#include "recording_toasts.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include <ctime>
#include <memory>

namespace {

const QString PEER = QStringLiteral("u-peer");

// Pads to four digits, so mid(7) is `m0007` and the ids sort as text in the order of their
// numbers, up to 9999.
QString mid(int i)
{
    return QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
}

void use_zone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

// The history viewer's paging over the fake school's chat routes, and what its rows say.
class TestChatHistoryModel : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each row of a table as well as around plain tests.
    void init();
    void cleanup();
    void cleanupTestCase() { use_zone("UTC"); }

    void pages_back_from_the_newest();
    void load_all_stops_after_forty_pages();
    void load_all_stops_at_a_page_that_adds_nothing();
    void hidden_messages_and_the_summary();
    void failed_first_page();
    void closes_with_the_chat();
    void local_time_data();
    void local_time();
    void row_texts_data();
    void row_texts();

private:
    std::unique_ptr<ChatWindowModel> make_window();
    QString add_chat(int count);
    QStringList befores(const QString &chat) const;
    SchoolModel &school() { return school_->model(); }

    // Not renewed by init(), so it is shared by the tests of a run.
    RecordingToasts toasts_;
    std::unique_ptr<ChatLocalStore> store_;
};

void TestChatHistoryModel::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school().add_user(QJsonObject{{"id", PEER}, {"fullName", "Анна"}, {"role", "teacher"}});
    // Rebuilt for each test on a file in the fixture's directory.
    store_ = std::make_unique<ChatLocalStore>(dir_->path(ChatLocalStore::FILE_NAME),
                                              [] { return QString::fromLatin1(SELF); });
}

void TestChatHistoryModel::cleanup()
{
    // The store's file lies in the fixture's directory, so the store goes before the fixture is
    // stopped.
    store_.reset();
    stop_api();
}

// The context holds raw pointers and the window does not own what they point to. Tests keep the
// window in a local variable, which dies at the end of the test function, before cleanup() resets
// the store.
std::unique_ptr<ChatWindowModel> TestChatHistoryModel::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    context.user = [] { return QJsonObject{{"id", SELF}}; };
    context.can_chat = [] { return true; };
    // The same store the tests write to, so ids hidden through store_ count in the window and in
    // the viewer.
    context.hidden = store_.get();
    return std::make_unique<ChatWindowModel>(std::move(context));
}

// Adds `count` messages from the peer, one minute apart: m0001 at 00:01 and m0120 at 02:00. Ids
// and times rise together, so the newest page of 50 out of 120 is m0071 to m0120.
QString TestChatHistoryModel::add_chat(int count)
{
    const QString chat = school().add_chat(SELF, PEER);
    // The Z in the format below is literal text, so the start has to be in UTC for the strings to
    // be true.
    const QDateTime start(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 1; i <= count; ++i)
        school().add_message(
            chat,
            QJsonObject{{"id", mid(i)},
                        {"senderId", PEER},
                        {"createdAt", start.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"))},
                        {"text", QStringLiteral("текст")}});
    return chat;
}

// The `before` of every page the viewer asked for ("" for the newest), after the
// conversation's own first page.
QStringList TestChatHistoryModel::befores(const QString &chat) const
{
    QStringList out;
    for (const RecordedRequest &request : server_->requests_to("/chats/" + chat + "/messages"))
        out << QUrlQuery(request.query_text()).queryItemValue("before");
    // Needs a chat that was already opened: the first recorded request is the window's, and
    // removeFirst() must not meet an empty list.
    out.removeFirst();
    return out;
}

// 120 messages make pages of 50, 50 and 20. The short last page brings the viewer to the
// beginning, and both buttons for older messages disappear.
void TestChatHistoryModel::pages_back_from_the_newest()
{
    const QString chat = add_chat(120);
    auto window = make_window();
    // Spins the event loop until the coroutine ends, so the reply has been handled when the next
    // line runs.
    QCoro::waitFor(window->open_chat(chat));
    ChatHistoryModel history(*window);
    QSignalSpy statuses(&history, &ChatHistoryModel::status_changed);
    QStringList seen;
    // Reads the skeleton flag at the moment of the signal, which checks that the flag is already
    // set when the loading status is announced. A look after open() would come too late.
    connect(&history, &ChatHistoryModel::status_changed, this, [&] {
        seen << history.status() + (history.showing_skeleton() ? QStringLiteral(" [skeleton]") : QString());
    });
    QCoro::waitFor(history.open());
    QCOMPARE(seen.first(), QStringLiteral("Загрузка истории… [skeleton]"));
    QCOMPARE(history.messages().size(), 50);
    QCOMPARE(history.status(), QStringLiteral("Сообщений: 50"));
    QVERIFY(history.older_visible() && history.all_visible() && history.buttons_enabled());

    QCoro::waitFor(history.load_older());
    QCoro::waitFor(history.load_older());
    // `before` is the id of the oldest message held: after m0071 to m0120 it is m0071, and after
    // the next fifty it is m0021.
    QCOMPARE(befores(chat), (QStringList{"", "m0071", "m0021"}));
    QCOMPARE(history.messages().size(), 120);
    QCOMPARE(history.messages().first().value("id").toString(), mid(1));
    QCOMPARE(history.messages().last().value("id").toString(), mid(120));
    QVERIFY(!history.older_visible() && !history.all_visible());
    QCOMPARE(history.status(), QStringLiteral("Сообщений: 120"));
}

void TestChatHistoryModel::load_all_stops_after_forty_pages()
{
    const QString chat = add_chat(2200);
    auto window = make_window();
    QCoro::waitFor(window->open_chat(chat));
    ChatHistoryModel history(*window);
    QCoro::waitFor(history.open());
    QCoro::waitFor(history.load_all());
    // The one extra request is the page from open(); MAX_PAGES limits what a single load_all()
    // asks for.
    QCOMPARE(befores(chat).size(), 1 + ChatHistoryModel::MAX_PAGES);
    // 41 pages of 50. The oldest one held is then 2200 - 2050 + 1 = 151, the id the next
    // load_older() sends.
    QCOMPARE(history.messages().size(), 2050);
    QCOMPARE(history.status(), QStringLiteral("Показаны последние 2050 сообщений. Раньше — «Загрузить раньше»."));
    // Stopping at the limit is not the end of the history: the buttons stay, and load_older() goes
    // on from there.
    QVERIFY(history.older_visible() && history.buttons_enabled() && !history.loading_all());
    QCoro::waitFor(history.load_older());
    QCOMPARE(befores(chat).last(), mid(151));
    QCOMPARE(history.messages().size(), 2100);
}

void TestChatHistoryModel::load_all_stops_at_a_page_that_adds_nothing()
{
    const QString chat = add_chat(120);
    auto window = make_window();
    QCoro::waitFor(window->open_chat(chat));
    // A server that ignores `before` and sends the newest page every time.
    server_->route("GET", "/chats/" + chat + "/messages", [this, chat](const RecordedRequest &) {
        QJsonArray page;
        const QList<QJsonObject> all = school().messages(chat);
        // Takes indexes 70 to 119 of the 120, that is m0071 to m0120, whatever was asked. It
        // counts on the chat having at least 50 messages.
        for (qsizetype i = all.size() - 50; i < all.size(); ++i)
            page.append(all.at(i));
        // `hasMore` stays true, so the loop can end early only by noticing that a page brought
        // nothing new.
        return FakeReply::json(200, QJsonObject{{"messages", page}, {"hasMore", true}});
    });
    ChatHistoryModel history(*window);
    QCoro::waitFor(history.open());
    QCoro::waitFor(history.load_all());
    // One repeated page is enough to stop; the rows are not doubled and the page limit is not used
    // up.
    QCOMPARE(befores(chat), (QStringList{"", "m0071"}));
    QCOMPARE(history.messages().size(), 50);
    QCOMPARE(history.status(), QStringLiteral("Сообщений: 50"));
}

void TestChatHistoryModel::hidden_messages_and_the_summary()
{
    const QString chat = add_chat(3);
    // One id is in the chat and the other is not, so two are hidden while only one of the three
    // rows goes missing.
    store_->hide_many(chat, {mid(3), QStringLiteral("gone-long-ago")});
    auto window = make_window();
    QCoro::waitFor(window->open_chat(chat));
    ChatHistoryModel history(*window);
    ChatDeleting deleting(*window, &history);
    QCoro::waitFor(history.open());
    QCOMPARE(history.messages().size(), 2);
    // The chat's whole hidden set counts, loaded or not.
    QCOMPARE(history.summary(), QStringLiteral("Сообщений: 2 · скрыто у вас: 2"));
    // Takes effect without a wait or a new page: m0002 is the one row left, and the hidden set
    // grows from two to three.
    deleting.hide_for_me(mid(1));
    QCOMPARE(history.messages().size(), 1);
    QCOMPARE(history.status(), QStringLiteral("Сообщений: 1 · скрыто у вас: 3"));
    // Deleting differs from hiding: the row stays in the list and its text is replaced.
    deleting.apply_deleted(mid(2));
    QCOMPARE(ChatHistoryRules::body_text(history.messages().first()), QStringLiteral("Сообщение удалено"));
}

void TestChatHistoryModel::failed_first_page()
{
    const QString chat = add_chat(3);
    auto window = make_window();
    QCoro::waitFor(window->open_chat(chat));
    // Set after the window has opened the chat, so the conversation itself loads and the failure
    // meets the viewer's first page.
    server_->route("GET", "/chats/" + chat + "/messages",
                   FakeReply::error(500, QStringLiteral("SERVER_ERROR"), QString()));
    ChatHistoryModel history(*window);
    QCoro::waitFor(history.open());
    QCOMPARE(history.status(), QStringLiteral("Не удалось загрузить чат."));
    QVERIFY(!history.showing_skeleton());
    QVERIFY(history.messages().isEmpty());
    QVERIFY(history.status_is_error());
    QVERIFY(!history.status_loading());
    QVERIFY(!history.older_visible() && !history.all_visible());
}

void TestChatHistoryModel::closes_with_the_chat()
{
    // Ten more than a page, so that load_older() still has something to ask for.
    const QString chat = add_chat(60);
    const QString other = school().add_chat(SELF, QStringLiteral("u-other"));
    auto window = make_window();
    QCoro::waitFor(window->open_chat(chat));
    ChatHistoryModel history(*window);
    QCoro::waitFor(history.open());
    QVERIFY(history.is_open());
    // A page still on its way when another chat opens is dropped with the viewer.
    QCoro::Task<> older = history.load_older();
    QCoro::waitFor(window->open_chat(other));
    // The task began running when load_older() was called and still has to finish. Waiting for it
    // lets the late reply arrive before the checks, which would otherwise pass too early.
    QCoro::waitFor(std::move(older));
    QVERIFY(!history.is_open());
    QVERIFY(history.messages().isEmpty());
    QVERIFY(!history.loading());
}

// Expected texts are day, month and clock in the row's zone. The day moves with the zone: 02:30Z
// on 5 July is 22:30 on 4 July in New York.
void TestChatHistoryModel::local_time_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("text");
    QTest::newRow("three hours ahead") << QByteArray("Europe/Moscow") << "2027-03-05T11:07:00Z"
                                       << "05.03 14:07";
    QTest::newRow("new york, winter") << QByteArray("America/New_York") << "2027-01-05T11:07:00Z"
                                      << "05.01 06:07";
    // The rules of the moment itself, not today's offset.
    QTest::newRow("new york, summer") << QByteArray("America/New_York") << "2027-07-05T11:07:00Z"
                                      << "05.07 07:07";
    QTest::newRow("day before") << QByteArray("America/New_York") << "2027-07-05T02:30:00.5Z"
                                << "04.07 22:30";
    QTest::newRow("no T") << QByteArray("Europe/Moscow") << "2027-03-05 11:07"
                          << "";
    // With no readable date there is nothing to convert, so the five characters after the T are
    // shown as they stand.
    QTest::newRow("unreadable, clock part") << QByteArray("Europe/Moscow") << "xx-T12:34:56"
                                            << "12:34";
}

void TestChatHistoryModel::local_time()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, iso);
    QFETCH(QString, text);
    use_zone(zone);
    QCOMPARE(ChatHistoryRules::time_text(iso), text);
}

// Names and texts are trimmed, and a missing name becomes "Собеседник". A null imageUrl counts as
// no photo, and deletedAt wins over a text that is still present.
void TestChatHistoryModel::row_texts_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("body");
    QTest::newRow("own text") << QJsonObject{{"senderId", SELF}, {"text", "  привет \n"}} << "Вы"
                              << "привет";
    QTest::newRow("photo only") << QJsonObject{{"senderId", PEER}, {"senderName", " Анна "}, {"imageUrl", "/u/1.jpg"}}
                                << "Анна"
                                << "📷 Фото";
    QTest::newRow("nothing") << QJsonObject{{"senderId", PEER}, {"imageUrl", QJsonValue()}} << "Собеседник"
                             << "(без текста)";
    QTest::newRow("deleted") << QJsonObject{{"senderId", PEER}, {"text", "x"}, {"deletedAt", "2027-01-01T00:00:00Z"}}
                             << "Собеседник"
                             << "Сообщение удалено";
}

void TestChatHistoryModel::row_texts()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, sender);
    QFETCH(QString, body);
    QCOMPARE(ChatHistoryRules::sender_text(message, QString::fromLatin1(SELF)), sender);
    QCOMPARE(ChatHistoryRules::body_text(message), body);
}

// No GUI is needed here, but the core application is: waitFor() and the network replies depend on
// its event loop.
QTEST_GUILESS_MAIN(TestChatHistoryModel)
#include "tst_chat_history_model.moc"
