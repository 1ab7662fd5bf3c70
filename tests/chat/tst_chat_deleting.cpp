/*
 * Exercises deleting, hiding, clearing and selecting chat messages against the fake school's HTTP
 * routes. A test seeds a chat with add_chat(), builds a window model with its ChatDeleting through
 * make_window(), opens the chat, and then waits for one action to end. Results are read from four
 * places: the conversation (held()), the requests the server recorded (calls()), the toasts, and
 * the local file of hidden ids. The clock stands at NOW unless a test moves it, so a message's age
 * is exactly what add_chat() was told, less a few seconds.
 */
#include "api_fixture.h"
#include "chat/chat_delete_rules.h"
#include "chat/chat_deleting.h"
#include "chat/chat_local_store.h"
#include "chat/chat_long_press.h"
#include "chat/chat_window_model.h"
#include "file_size_limit.h"
#include "recording_toasts.h"
#include "services/chat_client.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include <memory>

namespace {

const QString PEER = QStringLiteral("u-peer");
// Every message of the tests was written in the minutes before this moment.
const QDateTime NOW(QDate(2027, 3, 1), QTime(12, 0), QTimeZone::utc());

// The i seconds keep messages of the same minute in order: stamp(5, 2) is 2027-03-01T11:55:02Z.
// The quoted Z is literal text and is right only because NOW is in UTC.
QString stamp(int minutes_ago, int i = 0)
{
    return NOW.addSecs(-60 * minutes_ago + i).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

// Padded to four digits, so that sorting by text and by number agree: mid(21) is m0021.
QString mid(int i)
{
    return QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
}

// The real server behind a hook that may change each outcome on its way back.
using Twist = std::function<void(const ApiCall &call, ApiOutcome &outcome)>;
// Each request still reaches the server; twist then sees the call and may rewrite the outcome
// before the model gets it. Note that api and twist live in the lambda object and not in the
// coroutine's frame, so the hook must stay in place until its pending calls have ended.
ApiHook forwarding(ApiClient *client, Twist twist)
{
    QPointer<ApiClient> api(client);
    // The parameters are taken by value because this is a coroutine: references could dangle once
    // it is suspended in co_await.
    return [api, twist](QString method, QString path, ApiQuery query, QJsonValue body) -> QCoro::Task<ApiOutcome> {
        ApiCall call;
        call.method = method;
        call.path = path;
        call.query = query;
        call.body = body;
        ApiOutcome outcome = co_await ApiRoute::send_with(api, {}, call);
        twist(call, outcome);
        co_return outcome;
    };
}

} // namespace

// Deleting, hiding, clearing and the selection over the fake school's chat routes.
class TestChatDeleting : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void delete_for_all();
    void hidden_for_me_across_restarts();
    void failed_hide_is_not_claimed();
    void bulk_delete_data();
    void bulk_delete();
    void bulk_refusal_keeps_the_selection();
    void clear_data();
    void clear();
    void clear_fallback_pages_by_the_oldest_message();
    void clear_fallback_stops_at_forty_pages_and_says_so();
    void clear_fallback_with_failed_pages();
    void clear_outlived_by_its_chat_touches_nothing();
    void selection();
    void announced_deletion_marks_and_unselects();
    void long_press_data();
    void long_press();

private:
    // The order matters: members are destroyed from the last to the first, so deleting goes before
    // the model it refers to.
    struct Window {
        std::unique_ptr<ChatWindowModel> model;
        std::unique_ptr<ChatDeleting> deleting;
    };
    Window make_window();
    QString add_chat(const QList<std::pair<QString, int>> &messages);
    QStringList held() const;
    QStringList calls(const QByteArray &method) const;
    SchoolModel &school() { return school_->model(); }

    RecordingToasts toasts_;
    QString role_;
    std::unique_ptr<ChatLocalStore> store_;
    std::unique_ptr<ChatClient> chat_;
    // The model of the latest make_window(), read by held(). It does not own the model, so held()
    // may be called only while that Window is in scope.
    ChatWindowModel *current_ = nullptr;
};

void TestChatDeleting::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    school().add_user(QJsonObject{{"id", PEER}, {"fullName", "Анна"}, {"role", "teacher"}});
    // The time limit is measured on this clock, which makes a message stamped five minutes ago
    // fresh and one stamped sixty minutes ago too old.
    clock_->set_utc(NOW);
    toasts_.shown.clear();
    role_ = QStringLiteral("teacher");
    store_ = std::make_unique<ChatLocalStore>(dir_->path(ChatLocalStore::FILE_NAME),
                                              [] { return QString::fromLatin1(SELF); });
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder_.get());
    // The client is told that nobody is logged in; the test of announced deletions emits its
    // signal by hand.
    chat_->set_logged_in_check([] { return false; });
}

void TestChatDeleting::cleanup()
{
    // The client was given the API, clock and config that stop_api() takes down, so it must go
    // first.
    chat_.reset();
    store_.reset();
    stop_api();
}

TestChatDeleting::Window TestChatDeleting::make_window()
{
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.toasts = &toasts_;
    // Reads role_ at each call, so a change of role_ would also reach a window that is already
    // built.
    context.user = [this] { return QJsonObject{{"id", SELF}, {"role", role_}}; };
    context.can_chat = [] { return true; };
    context.hidden = store_.get();
    context.chat = chat_.get();
    Window window;
    window.model = std::make_unique<ChatWindowModel>(std::move(context));
    window.deleting = std::make_unique<ChatDeleting>(*window.model);
    // Stays valid after the return: moving the Window moves the unique_ptr, not the model it
    // points to.
    current_ = window.model.get();
    return window;
}

// Messages given as (sender, minutes ago), ids m0001, m0002, ... oldest first.
QString TestChatDeleting::add_chat(const QList<std::pair<QString, int>> &messages)
{
    const QString chat = school().add_chat(SELF, PEER);
    int i = 0;
    for (const auto &[sender, ago] : messages) {
        ++i;
        // The position i serves as id, as extra seconds and in the text, so two messages given the
        // same minute still have a definite order.
        school().add_message(chat,
                             QJsonObject{{"id", mid(i)},
                                         {"senderId", sender},
                                         {"createdAt", stamp(ago, i)},
                                         {"text", QStringLiteral("текст %1").arg(i)}});
    }
    return chat;
}

QStringList TestChatDeleting::held() const
{
    QStringList ids;
    // A message deleted for all stays in the list and gets the mark (x), while one hidden for the
    // user is missing altogether. The tests rely on this difference.
    for (const QJsonObject &m : current_->conversation().messages())
        ids << m.value("id").toString() + (m.value("deleted").toBool() ? QStringLiteral("(x)") : QString());
    return ids;
}

QStringList TestChatDeleting::calls(const QByteArray &method) const
{
    // Covers all requests since the server started in init, in order of arrival, not just those of
    // the latest action.
    QStringList out;
    for (const RecordedRequest &request : server_->requests()) {
        if (request.method == method)
            out << QString::fromUtf8(request.target);
    }
    return out;
}

void TestChatDeleting::delete_for_all()
{
    const QString self = QString::fromLatin1(SELF);
    const QString chat = add_chat({{self, 5}, {self, 5}});
    // The second message passes the local check just as the first does, but the server refuses it,
    // which leads to the error path.
    school().chat_refused_deletes << mid(2);
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    QVERIFY(w.deleting->can_delete_for_all(w.model->conversation().messages().at(0)));

    QCoro::waitFor(w.deleting->delete_for_all(mid(1)));
    QCOMPARE(held(), (QStringList{"m0001(x)", "m0002"}));
    QCOMPARE(calls("DELETE"), QStringList{"/chats/" + chat + "/messages/m0001"});
    QCOMPARE(toasts_.texts(), QStringList{"Сообщение удалено у всех"});
    QVERIFY(w.model->hint().text.isEmpty());

    QCoro::waitFor(w.deleting->delete_for_all(mid(2)));
    // A refused deletion leaves the message unmarked; the mark must follow the server's consent.
    QCOMPARE(held(), (QStringList{"m0001(x)", "m0002"}));
    QCOMPARE(toasts_.shown.last().text, QStringLiteral("Прошло больше 15 минут — сообщение уже нельзя удалить."));
    QCOMPARE(toasts_.shown.last().kind, ToastKind::Error);
    // The busy state has to end after a failure as well, or no further deletion could be told from
    // a running one.
    QVERIFY(!w.deleting->deleting());
}

void TestChatDeleting::hidden_for_me_across_restarts()
{
    const QString chat = add_chat({{PEER, 5}, {PEER, 4}, {PEER, 3}});
    {
        // Scoped so that this window is gone before store_ is replaced below: it holds a bare
        // pointer to the old store.
        Window w = make_window();
        QCoro::waitFor(w.model->open_chat(chat));
        w.deleting->hide_for_me(mid(2));
        QCOMPARE(held(), (QStringList{"m0001", "m0003"}));
        QCOMPARE(toasts_.texts(), QStringList{ChatDeleteRules::HIDDEN_FOR_ME});
        // Hiding is local: nothing is asked of the server, and the peer keeps the message.
        QVERIFY(calls("DELETE").isEmpty());
        // Opening the chat again (a reload of the newest page) still leaves it out.
        QCoro::waitFor(w.model->open_chat(chat));
        QCOMPARE(held(), (QStringList{"m0001", "m0003"}));
    }
    // Hidden ids are filed under the user and then under the chat, as a JSON array. The restart
    // below finds them by the same two keys.
    QVERIFY(dir_->read(ChatLocalStore::FILE_NAME).contains("[user_u-self]\n" + chat.toUtf8() + "=[\"m0002\"]"));
    // A new run of the app over the same file.
    store_ = std::make_unique<ChatLocalStore>(dir_->path(ChatLocalStore::FILE_NAME),
                                              [] { return QString::fromLatin1(SELF); });
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    QCOMPARE(held(), (QStringList{"m0001", "m0003"}));
}

void TestChatDeleting::failed_hide_is_not_claimed()
{
    const QString chat = add_chat({{PEER, 5}, {PEER, 4}});
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    // Has to come before the failing save. It also makes the warning compulsory, as QTest fails a
    // test whose ignored message never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("не удалось сохранить")));
    {
        // The limit holds until the end of the block and makes the save fail; it is lifted before
        // the results are checked.
        const FileSizeLimit limit(4);
        w.deleting->hide_for_me(mid(1));
    }
    // The message still disappears from the open window. Only the claim that it will stay hidden
    // is withdrawn, by an error toast in place of the usual one.
    QCOMPARE(held(), QStringList{"m0002"});
    QCOMPARE(toasts_.shown.last().text, ChatDeleteRules::HIDE_NOT_SAVED);
    QCOMPARE(toasts_.shown.last().kind, ToastKind::Error);
}

void TestChatDeleting::bulk_delete_data()
{
    // Status 0 leaves the school's own bulk route at work; the other values are answered in its
    // place.
    QTest::addColumn<int>("bulk_status");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("deletes");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("error");

    // m0001 and m0003 are the user's, m0002 the peer's; all three are selected.
    QTest::newRow("bulk call") << 0 << QStringList() << QStringList() << QStringList{"m0001(x)", "m0002", "m0003(x)"}
                               << "Удалено: 2, пропущено: 1" << false;
    // A 405, 404 or 501 is taken as a server without the bulk route, so the ids are deleted by
    // single calls. The peer's m0002 is sent too and refused by the server, which gives 2 deleted
    // and 1 skipped.
    QTest::newRow("405: one by one") << 405 << QStringList() << QStringList{"m0001", "m0002", "m0003"}
                                     << QStringList{"m0001(x)", "m0002", "m0003(x)"} << "Удалено: 2, пропущено: 1"
                                     << false;
    QTest::newRow("404: one by one") << 404 << QStringList() << QStringList{"m0001", "m0002", "m0003"}
                                     << QStringList{"m0001(x)", "m0002", "m0003(x)"} << "Удалено: 2, пропущено: 1"
                                     << false;
    // The user's two are refused by setting and the peer's as someone else's: 0 deleted and 3
    // skipped, so the toast becomes an error.
    QTest::newRow("501, all refused") << 501 << QStringList{"m0001", "m0003"} << QStringList{"m0001", "m0002", "m0003"}
                                      << QStringList{"m0001", "m0002", "m0003"}
                                      << "Не удалось удалить: чужие сообщения и старше 15 минут удалять нельзя."
                                      << true;
}

void TestChatDeleting::bulk_delete()
{
    QFETCH(int, bulk_status);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, deletes);
    QFETCH(QStringList, after);
    QFETCH(QString, toast);
    QFETCH(bool, error);
    const QString self = QString::fromLatin1(SELF);
    const QString chat = add_chat({{self, 5}, {PEER, 4}, {self, 3}});
    school().chat_bulk_status = bulk_status;
    school().chat_refused_deletes = refused;
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    // Three different ways to select, in the order 3, 1, 2. As this is not the order of age, the
    // request can show that the order of picking is kept.
    w.deleting->enter_selection(mid(3));
    w.deleting->toggle_selection(mid(1));
    w.deleting->set_selected(mid(2), true);
    QCOMPARE(w.deleting->selection_text(), QStringLiteral("Выбрано: 3"));

    QCoro::waitFor(w.deleting->bulk_delete_selected());
    const QList<RecordedRequest> bulk = server_->requests_to("/chats/" + chat + "/messages/bulk-delete");
    QCOMPARE(bulk.size(), 1);
    // In the order they were picked.
    QCOMPARE(bulk.first().json().value("ids").toArray(), (QJsonArray{"m0003", "m0001", "m0002"}));
    QStringList expected_deletes;
    // The row lists the expected ids by number, while the calls go out in the order of picking, so
    // the expected list is rebuilt in that order.
    for (const QString &id : {mid(3), mid(1), mid(2)}) {
        if (deletes.contains(id))
            expected_deletes << "/chats/" + chat + "/messages/" + id;
    }
    QCOMPARE(calls("DELETE"), expected_deletes);
    QCOMPARE(held(), after);
    QCOMPARE(toasts_.shown.last().text, toast);
    QCOMPARE(toasts_.shown.last().kind == ToastKind::Error, error);
    // Selection ends even in the row where each deletion was refused, since the action itself ran
    // to its end.
    QVERIFY(!w.deleting->selecting());
    QVERIFY(w.deleting->selected().isEmpty());
}

void TestChatDeleting::bulk_refusal_keeps_the_selection()
{
    const QString chat = add_chat({{PEER, 5}});
    // A 409 is a real answer and not a sign of a missing route, so there must be no fallback to
    // single calls, and the selection stays for another try.
    server_->route("POST", "/chats/" + chat + "/messages/bulk-delete",
                   FakeReply::error(409, QStringLiteral("CONFLICT"), QStringLiteral("already deleted")));
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    w.deleting->enter_selection(mid(1));
    QCoro::waitFor(w.deleting->bulk_delete_selected());
    QVERIFY(calls("DELETE").isEmpty());
    QCOMPARE(toasts_.texts(), QStringList{"Сообщение уже удалено — правка и удаление недоступны."});
    QVERIFY(w.deleting->selecting());
    QCOMPARE(w.deleting->selected(), QStringList{mid(1)});
}

void TestChatDeleting::clear_data()
{
    QTest::addColumn<int>("bulk_status");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("stored");

    // Four messages: the user's m0001 (an hour old) and m0003, m0004 (fresh), the peer's m0002.
    QTest::newRow("bulk call") << 0 << QStringList() << 0 << "Переписка очищена"
                               << "[]";
    // The peer's and the old message stay on the server, hidden for the user only.
    QTest::newRow("405") << 405 << QStringList() << 2
                         << "Переписка очищена у вас: 2 удалено на сервере, 2 осталось у собеседника."
                         << R"(["m0001","m0002","m0003","m0004"])";
    // Both fresh messages of the user are tried and m0004 is refused: 1 of 4 is deleted and 3 are
    // left. All four ids are stored, whether or not the server deleted them.
    QTest::newRow("404, one refused") << 404 << QStringList{"m0004"} << 2
                                      << "Переписка очищена у вас: 1 удалено на сервере, 3 осталось у собеседника."
                                      << R"(["m0001","m0002","m0003","m0004"])";
    QTest::newRow("501, both refused") << 501 << QStringList{"m0003", "m0004"} << 2
                                       << "Переписка скрыта у вас: сервер не разрешил удалить старые сообщения."
                                       << R"(["m0001","m0002","m0003","m0004"])";
}

void TestChatDeleting::clear()
{
    QFETCH(int, bulk_status);
    QFETCH(QStringList, refused);
    QFETCH(int, deletes);
    QFETCH(QString, toast);
    QFETCH(QString, stored);
    const QString self = QString::fromLatin1(SELF);
    const QString chat = add_chat({{self, 60}, {PEER, 5}, {self, 4}, {self, 3}});
    school().chat_bulk_status = bulk_status;
    school().chat_refused_deletes = refused;
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    // Gives the clear a selection to end, which is checked below.
    w.deleting->enter_selection(mid(2));

    QCoro::waitFor(w.deleting->clear_conversation());
    // One DELETE is the attempt to clear the whole chat in a single call; the rest are single
    // messages. In the 405 row that makes 3 - 1 = 2, for m0003 and m0004: the hour-old m0001 and
    // the peer's m0002 are not even tried.
    QCOMPARE(int(calls("DELETE").size()) - 1, deletes);
    QVERIFY(held().isEmpty());
    QVERIFY(!w.deleting->selecting());
    QCOMPARE(toasts_.texts(), QStringList{toast});
    // Not an error even when the server refused everything, because the chat is empty for the user
    // either way.
    QCOMPARE(toasts_.shown.last().kind, ToastKind::Info);
    QVERIFY(QString::fromUtf8(dir_->read(ChatLocalStore::FILE_NAME)).contains(chat + '=' + stored));
    // Opening the chat again shows none of them.
    QCoro::waitFor(w.model->open_chat(chat));
    if (bulk_status != 0)
        QVERIFY(held().isEmpty());
}

// The fake server sends each page newest first here: the first message of a page is its
// newest, and paging by it would ask for the same page again.
void TestChatDeleting::clear_fallback_pages_by_the_oldest_message()
{
    QList<std::pair<QString, int>> messages;
    for (int i = 0; i < 120; ++i)
        messages.append({PEER, 200 - i});
    const QString chat = add_chat(messages);
    school().chat_bulk_status = 405;
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    // Set after the chat is opened, so the conversation's first page arrives in its usual order
    // and only the pages read for clearing are reversed.
    w.model->set_api_hook(forwarding(api_.get(), [](const ApiCall &call, ApiOutcome &outcome) {
        if (call.method != QLatin1String("GET") || !outcome.ok)
            return;
        QJsonObject data = outcome.data.toObject();
        QJsonArray reversed;
        for (const QJsonValue &m : data.value("messages").toArray())
            reversed.prepend(m);
        data.insert("messages", reversed);
        outcome.data = data;
    }));
    QCoro::waitFor(w.deleting->clear_conversation());
    QStringList befores;
    for (const RecordedRequest &request : server_->requests_to("/chats/" + chat + "/messages")) {
        if (request.method == "GET")
            befores << QUrlQuery(request.query_text()).queryItemValue("before");
    }
    // The first empty value is the chat being opened, the second the newest page of the
    // collection, m0071 to m0120. The oldest id of a page asks for the next: before m0071 come
    // m0021 to m0070, and before m0021 the last 20, a short page that ends the reading.
    QCOMPARE(befores, (QStringList{"", "", "m0071", "m0021"}));
    QCOMPARE(store_->hidden_ids(chat).size(), 120);
    QCOMPARE(toasts_.texts(), QStringList{"Переписка скрыта у вас: сервер не разрешил удалить старые сообщения."});
}

void TestChatDeleting::clear_fallback_stops_at_forty_pages_and_says_so()
{
    QList<std::pair<QString, int>> messages;
    // Pages hold 50 messages, so forty of them cover 2000 of these 2100.
    for (int i = 0; i < 2100; ++i)
        messages.append({PEER, 3000 - i});
    const QString chat = add_chat(messages);
    school().chat_bulk_status = 405;
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    QCoro::waitFor(w.deleting->clear_conversation());
    int pages = 0;
    for (const RecordedRequest &request : server_->requests_to("/chats/" + chat + "/messages"))
        pages += request.method == "GET" ? 1 : 0;
    // The conversation's own first page, then the forty of the collection.
    QCOMPARE(pages, 1 + ChatDeleteRules::CLEAR_MAX_PAGES);
    const QSet<QString> hidden = store_->hidden_ids(chat);
    QCOMPARE(hidden.size(), 2000);
    // The newest 2000 are m0101 to m2100, so m0101 is the last one reached and m0100 the first
    // left out.
    QVERIFY(hidden.contains(mid(101)) && !hidden.contains(mid(100)));
    QCOMPARE(toasts_.texts(), QStringList{ChatDeleteRules::clear_toast({2000, 0, false})});
}

void TestChatDeleting::clear_fallback_with_failed_pages()
{
    QList<std::pair<QString, int>> messages;
    for (int i = 0; i < 120; ++i)
        messages.append({PEER, 200 - i});
    const QString chat = add_chat(messages);
    school().chat_bulk_status = 405;
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    // The first page of the collection fails: nothing is cleared.
    server_->route_sequence("GET", "/chats/" + chat + "/messages",
                            {FakeReply::error(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("сбой"))});
    QCoro::waitFor(w.deleting->clear_conversation());
    QCOMPARE(toasts_.texts(), QStringList{ChatDeleteRules::COLLECT_FAILED});
    // The 50 messages loaded when the chat was opened are still shown: a clear that could read
    // nothing must not empty the window.
    QCOMPARE(held().size(), 50);
    QVERIFY(store_->hidden_ids(chat).isEmpty());

    // A later page fails: what was read is cleared, and the toast says the clear is partial.
    server_->unroute("GET", "/chats/" + chat + "/messages");
    // Drops the toast of the failed attempt, so that the comparison below sees only the second
    // one.
    toasts_.shown.clear();
    w.model->set_api_hook(forwarding(api_.get(), [](const ApiCall &call, ApiOutcome &outcome) {
        for (const auto &[name, value] : call.query) {
            // Fails the third page, the one before m0021. The two earlier pages gave 50 + 50 = 100
            // messages, and just those are hidden.
            if (name == QLatin1String("before") && value.toString() == QLatin1String("m0021"))
                outcome = ApiLocal::no_client();
        }
    }));
    QCoro::waitFor(w.deleting->clear_conversation());
    QCOMPARE(store_->hidden_ids(chat).size(), 100);
    QVERIFY(held().isEmpty());
    QCOMPARE(toasts_.texts(), QStringList{ChatDeleteRules::clear_toast({100, 0, false})});
}

void TestChatDeleting::clear_outlived_by_its_chat_touches_nothing()
{
    const QString self = QString::fromLatin1(SELF);
    // The user's own fresh message is needed: without it the fallback would send no single delete,
    // and the hook below would not switch chats.
    const QString chat = add_chat({{self, 3}, {PEER, 2}});
    const QString other = school().add_chat(SELF, QStringLiteral("u-other"));
    school().chat_bulk_status = 405;
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    ChatWindowModel *model = w.model.get();
    bool moved = false;
    w.model->set_api_hook(forwarding(api_.get(), [&](const ApiCall &call, ApiOutcome &) {
        // The user opens another chat while the first single delete is on its way.
        if (call.method == QLatin1String("DELETE") && call.path.contains(QLatin1String("/messages/")) && !moved) {
            // Set before the switch, so that a later delete passing through the hook cannot open
            // the chat a second time.
            moved = true;
            // The task is not awaited: a QCoro task starts running at once, so the model changes
            // chats while the clear is still waiting for its delete.
            model->open_chat(other);
        }
    }));
    QCoro::waitFor(w.deleting->clear_conversation());
    QVERIFY(moved);
    // An abandoned clear must still end its busy state, though it shows no toast and stores no
    // hidden ids for either chat.
    QVERIFY(!w.deleting->clearing());
    QVERIFY(toasts_.texts().isEmpty());
    QVERIFY(store_->hidden_ids(chat).isEmpty());
    QVERIFY(store_->hidden_ids(other).isEmpty());
}

void TestChatDeleting::selection()
{
    const QString chat = add_chat({{PEER, 5}, {PEER, 4}});
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    QSignalSpy changed(w.deleting.get(), &ChatDeleting::selection_changed);
    w.deleting->enter_selection();
    QVERIFY(w.deleting->selecting());
    // Entered without an id: the mode is on with nothing picked yet.
    QCOMPARE(w.deleting->selection_text(), QStringLiteral("Выбрано: 0"));
    w.deleting->toggle_selection(mid(1));
    w.deleting->toggle_selection(mid(2));
    // The signal names the message whose state changed, so a view can update that one row.
    QCOMPARE(changed.last().first().toString(), mid(2));
    w.deleting->hide_for_me(mid(1));
    // Hiding a selected message also takes it out of the selection, or a later bulk delete would
    // send an id that is no longer shown.
    QCOMPARE(w.deleting->selection_text(), QStringLiteral("Выбрано: 1"));
    w.deleting->set_selected(mid(2), false);
    QCOMPARE(w.deleting->selection_text(), QStringLiteral("Выбрано: 0"));
    // Opening a chat ends selection mode.
    w.deleting->toggle_selection(mid(2));
    QCoro::waitFor(w.model->open_chat(chat));
    // Holds even though the chat opened is the one already open.
    QVERIFY(!w.deleting->selecting());
    QVERIFY(w.deleting->selected().isEmpty());
    // Outside selection mode a toggle does nothing.
    w.deleting->toggle_selection(mid(2));
    QVERIFY(w.deleting->selected().isEmpty());
}

void TestChatDeleting::announced_deletion_marks_and_unselects()
{
    const QString chat = add_chat({{PEER, 5}, {PEER, 4}});
    Window w = make_window();
    QCoro::waitFor(w.model->open_chat(chat));
    w.deleting->enter_selection(mid(1));
    w.deleting->toggle_selection(mid(2));
    // The same message id under another chat must change nothing here; m0002 stays unmarked and
    // selected.
    emit chat_->message_deleted(QStringLiteral("chat-elsewhere"), mid(2));
    emit chat_->message_deleted(chat, mid(1));
    QCOMPARE(held(), (QStringList{"m0001(x)", "m0002"}));
    QCOMPARE(w.deleting->selected(), QStringList{mid(2)});
    const QJsonObject deleted = w.model->conversation().messages().first();
    // The text is blanked along with the mark, so a deleted message does not keep its words in
    // memory.
    QCOMPARE(deleted.value("text").toString(), QString());
    // The signal carries only the two ids, so the time of deletion is taken from the clock, which
    // stands at NOW.
    QCOMPARE(deleted.value("deletedAt").toString(), QStringLiteral("2027-03-01T12:00:00Z"));
}

void TestChatDeleting::long_press_data()
{
    QTest::addColumn<bool>("selecting");
    QTest::addColumn<QPoint>("moved_to");
    QTest::addColumn<int>("scroll_after");
    QTest::addColumn<qint64>("held_ms");
    QTest::addColumn<QString>("result");

    // A hold counts from 450 ms inclusive, as the next row with 449 shows. A finger may drift by
    // up to 12 px and the list may scroll by up to 4 px; one pixel more in either cancels the
    // press.
    QTest::newRow("held") << false << QPoint(0, 0) << 0 << qint64(450) << "menu";
    QTest::newRow("released early") << false << QPoint(0, 0) << 0 << qint64(449) << "";
    QTest::newRow("drag 12 px") << false << QPoint(12, 0) << 0 << qint64(450) << "menu";
    QTest::newRow("drag 13 px") << false << QPoint(0, 13) << 0 << qint64(450) << "";
    QTest::newRow("scroll 4 px") << false << QPoint(0, 0) << 4 << qint64(450) << "menu";
    QTest::newRow("scroll 5 px") << false << QPoint(0, 0) << 5 << qint64(450) << "";
    // In selection mode a short tap toggles the message, and the same limits on drift and
    // scrolling apply.
    QTest::newRow("tap in selection") << true << QPoint(3, 4) << 4 << qint64(50) << "toggle";
    QTest::newRow("drag in selection") << true << QPoint(13, 0) << 0 << qint64(50) << "";
    QTest::newRow("scroll in selection") << true << QPoint(0, 0) << 5 << qint64(50) << "";
    // A long hold in selection mode opens no menu; it is treated as a tap when released.
    QTest::newRow("hold in selection") << true << QPoint(0, 0) << 0 << qint64(900) << "toggle";
}

void TestChatDeleting::long_press()
{
    QFETCH(bool, selecting);
    QFETCH(QPoint, moved_to);
    QFETCH(int, scroll_after);
    QFETCH(qint64, held_ms);
    QFETCH(QString, result);
    ChatLongPress press(*clock_);
    int scroll = 100;
    // Lets the press read the scroll position when the hold time runs out, before release() passes
    // one in.
    press.set_scroll_source([&scroll] { return scroll; });
    QStringList seen;
    connect(&press, &ChatLongPress::menu_requested, this, [&](const QString &id) { seen << "menu:" + id; });
    connect(&press, &ChatLongPress::toggle_requested, this, [&](const QString &id) { seen << "toggle:" + id; });
    const QPoint start(50, 50);
    press.press(QStringLiteral("m1"), start, scroll, selecting);
    press.move(start + moved_to);
    // The list moves without any call to press, so the held rows can detect it only through the
    // scroll source.
    scroll += scroll_after;
    clock_->advance(held_ms);
    press.release(start + moved_to, scroll);
    // Runs well past 450 ms after the release. In the 449 ms row a timer that was not stopped
    // would open the menu here.
    clock_->advance(1000);
    // Compares the full list, so a hold that opened the menu must not also toggle on release.
    QCOMPARE(seen, result.isEmpty() ? QStringList() : QStringList{result + ":m1"});
}

// No widgets are created, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestChatDeleting)
#include "tst_chat_deleting.moc"
