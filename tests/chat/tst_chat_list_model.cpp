// The chat list's state and operations against the school on loopback: loading, the search
// over reloads, the reload after live messages on the test clock, presence, the peers layer.
#include "chat_fixture.h"
#include "chat/chat_list_model.h"

#include <QSignalSpy>

using State = ChatListModel::State;
using Peers = ChatListModel::PeersState;
using Tone = ChatListModel::Tone;

// Runs the chat list's model with no widgets: a test sets up the school or a canned reply, runs
// the model's coroutines to their end and compares state, status, rows and the number of requests.
// The school answers whatever has no route, and unroute() gives an address back to it. Reload
// delays follow clock_ while replies come through the event loop, so a test advances the one and
// waits for the other. Most tests start from loaded(), which has already spent one request for the
// chats.
class TestChatListModel : public QObject, public ChatFixture {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every data row too, so no route, chat or request
    // count passes from one row to the next.
    void init() { QVERIFY(start_chat()); }
    void cleanup() { stop_api(); }

    void loads_rows_in_the_servers_order();
    void replies_without_chats_data();
    void replies_without_chats();
    void failures_show_the_error_state_data();
    void failures_show_the_error_state();
    void search_survives_reloads();
    void a_row_without_an_id_opens_nothing();
    void a_reload_while_one_waits_sends_nothing();
    void guest_makes_no_request();
    void live_messages_reload_once_after_the_last();
    void live_messages_while_hidden_reload_nothing();
    void socket_errors_data();
    void socket_errors();
    void presence_of_the_peer_only();
    void peer_with_a_chat_opens_it_without_a_request();
    void peer_without_a_chat_gets_one_from_the_server_data();
    void peer_without_a_chat_gets_one_from_the_server();
    void a_second_tap_waits_for_the_first();
    void direct_chat_gone_reloads_the_list();
    void direct_chat_without_an_id();
    void no_peers();

private:
    std::unique_ptr<ChatListModel> loaded();
};

// Chats and routes for the first load must be in place before this call. It leaves one request to
// "/chats" behind, so later counts start from 1.
std::unique_ptr<ChatListModel> TestChatListModel::loaded()
{
    auto model = std::make_unique<ChatListModel>(list_context());
    run(model->refresh());
    return model;
}

void TestChatListModel::loads_rows_in_the_servers_order()
{
    school().add_chat(SELF, TEACHER, {{TEACHER, "Вождение в среду"}, {TEACHER, "  Не опаздывайте  "}}, "c-1");
    school().add_chat(SELF, ADMIN, {{SELF, "Здравствуйте"}}, "c-2");
    const auto model = loaded();
    QCOMPARE(model->state(), State::List);
    QCOMPARE(model->status(), ChatListModel::Status{});
    QCOMPARE(model->rows().size(), 2);
    // The school itself is asked for the order, so the test holds whichever chat it puts first.
    QStringList server_order;
    for (const SchoolModel::Chat *chat : school().chats_of_user(SELF))
        server_order << chat->id;
    QCOMPARE(server_order.size(), 2);
    // If "c-2" comes first, the administrator is row 0 and the teacher row 1 - 0 = 1; otherwise
    // the two swap.
    const int first_admin = server_order.first() == QLatin1String("c-2") ? 0 : 1;
    const ChatRow &admin = model->rows().at(first_admin);
    const ChatRow &teacher = model->rows().at(1 - first_admin);
    QCOMPARE(model->rows().at(0).chat_id, server_order.at(0));
    QCOMPARE(model->rows().at(1).chat_id, server_order.at(1));
    QCOMPARE(admin.title, QStringLiteral("Мария Орлова (администратор)"));
    // The one message here is the user's own, and own messages are not unread. The teacher's two
    // both count.
    QCOMPARE(admin.unread, 0);
    QCOMPARE(teacher.title, QStringLiteral("Сергей Волков (инструктор)"));
    // The preview is the last message with its outer spaces cut off.
    QCOMPARE(teacher.preview, QStringLiteral("Не опаздывайте"));
    QCOMPARE(teacher.unread, 2);
    QCOMPARE(teacher.peer_id, QString::fromLatin1(TEACHER));
    // No presence event has come yet, and a peer nothing is known of counts as offline.
    QCOMPARE(model->presence_of(1 - first_admin), QStringLiteral("не в сети"));
    // shown() holds indexes into rows(), not rows; with no filter it lists them all in order.
    QCOMPARE(model->shown(), (QList<int>{0, 1}));
}

// All four come with status 200. Two of the malformed ones carry an id, to prove that a list is
// read from "chats" and nowhere else. A reply of the wrong shape means an empty list, not an
// error.
void TestChatListModel::replies_without_chats_data()
{
    QTest::addColumn<QJsonValue>("body");
    QTest::newRow("no chats") << QJsonValue(QJsonObject{{"chats", QJsonArray()}});
    QTest::newRow("a bare list") << QJsonValue(QJsonArray{QJsonObject{{"id", "c-1"}}});
    QTest::newRow("chats missing") << QJsonValue(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "c-1"}}}}});
    QTest::newRow("chats not a list") << QJsonValue(QJsonObject{{"chats", 3}});
}

void TestChatListModel::replies_without_chats()
{
    QFETCH(QJsonValue, body);
    server_->route("GET", "/chats", FakeReply::json(200, body));
    const auto model = loaded();
    QCOMPARE(model->state(), State::Empty);
    QVERIFY(model->rows().isEmpty());
}

// The rows go down the order in which a text is chosen. A known code has its own text, which wins
// over the server's "нет"; an unknown code shows the server's message, trimmed; with neither, the
// HTTP status is all that is left to show.
void TestChatListModel::failures_show_the_error_state_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("forbidden") << 403 << "CHAT_FORBIDDEN"
                               << "нет"
                               << "Нет доступа к чату с этим пользователем.";
    QTest::newRow("the server's message") << 500 << "BOOM"
                                          << "  Сервер на обслуживании  "
                                          << "Сервер на обслуживании";
    QTest::newRow("a status alone") << 418 << ""
                                    << ""
                                    << "Ошибка запроса (HTTP 418)";
}

void TestChatListModel::failures_show_the_error_state()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    // A row without a code gets an empty body instead of an error object, so the model has nothing
    // to parse.
    const FakeReply reply = code.isEmpty() ? FakeReply::raw(status, "") : FakeReply::error(status, code, message);
    school().add_chat(SELF, TEACHER, {{TEACHER, "Привет"}}, "c-1");
    server_->route("GET", "/chats", reply);
    const auto model = loaded();
    QCOMPARE(model->state(), State::Error);
    QCOMPARE(model->status().text, text);
    QCOMPARE(model->status().tone, Tone::Danger);
    // A failed load must clear the flag as well, or the reload below would be taken for a second
    // one and dropped.
    QVERIFY(!model->loading());
    // "Повторить" loads again.
    server_->unroute("GET", "/chats");
    run(model->refresh());
    QCOMPARE(model->state(), State::List);
}

void TestChatListModel::search_survives_reloads()
{
    school().add_chat(SELF, TEACHER, {{TEACHER, "Встречаемся у автодрома"}}, "c-1");
    school().add_chat(SELF, THEORY, {{THEORY, "Повторите билеты"}}, "c-2");
    school().add_chat(SELF, ADMIN, {{ADMIN, "Про АВТОДРОМ"}}, "c-3");
    const auto model = loaded();
    // Turns the shown indexes into chat ids, read afresh at each call, so the same lambda works
    // after a reload has replaced the rows.
    auto ids = [&] {
        QStringList out;
        for (int row : model->shown())
            out << model->rows().at(row).chat_id;
        out.sort(); // the order is the server's, which the test does not fix
        return out;
    };
    QSignalSpy applied(model.get(), &ChatListModel::filter_applied);
    // Capitals find the name's lower case, and the last message's.
    model->set_filter(QStringLiteral("  АННА "));
    // The query is trimmed and matched without regard to case; it is found in the peer's name, as
    // the message of "c-2" does not contain it.
    QCOMPARE(ids(), QStringList{"c-2"});
    model->set_filter(QStringLiteral("Автодром"));
    // Found in the message texts "автодрома" and "АВТОДРОМ": a part of a word is enough, and both
    // sides are folded to one case.
    QCOMPARE(ids(), (QStringList{"c-1", "c-3"}));
    // One signal for each set_filter() call.
    QCOMPARE(applied.size(), 2);
    school().add_user(QJsonObject{{"id", "u-new"}, {"fullName", "Новый"}});
    school().add_chat(SELF, "u-new", {{"u-new", "автодром закрыт"}}, "c-4");
    run(model->refresh());
    // "c-4" appears without another set_filter(): the reload applies the kept query to the new
    // rows, where old indexes would miss it.
    QCOMPARE(ids(), (QStringList{"c-1", "c-3", "c-4"}));
    model->set_filter(QString());
    QCOMPARE(model->shown().size(), 4);
}

// Rows without a usable id stay in the list, so the count is 3, but selecting them emits nothing.
// The text "<null>" counts as no id just as a missing key does, while " c-1 " is trimmed and
// works.
void TestChatListModel::a_row_without_an_id_opens_nothing()
{
    const QJsonObject peer{{"id", TEACHER}, {"fullName", "Сергей Волков"}};
    server_->route("GET", "/chats",
                   FakeReply::json(200,
                                   QJsonObject{{"chats",
                                                QJsonArray{QJsonObject{{"id", "<null>"}, {"peer", peer}},
                                                           QJsonObject{{"peer", peer}},
                                                           QJsonObject{{"id", " c-1 "}, {"peer", peer}}}}}));
    const auto model = loaded();
    QCOMPARE(model->rows().size(), 3);
    QSignalSpy selected(model.get(), &ChatListModel::chat_selected);
    model->select(0);
    model->select(1);
    QCOMPARE(selected.size(), 0);
    model->select(2);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("c-1"));
}

void TestChatListModel::a_reload_while_one_waits_sends_nothing()
{
    // The delay keeps the first request open long enough for the second refresh() to fall inside
    // it.
    server_->route("GET", "/chats", FakeReply::json(200, QJsonObject{{"chats", QJsonArray()}}).after_ms(150));
    ChatListModel model(list_context());
    QSignalSpy loading(&model, &ChatListModel::loading_changed);
    // A QCoro task runs at once up to its first wait, so the loading state is visible on the next
    // line, before any event loop turns.
    auto first = model.refresh();
    QVERIFY(model.loading());
    QCOMPARE(model.state(), State::Loading);
    QCOMPARE(model.status().text, QStringLiteral("Загрузка чатов…"));
    QVERIFY(model.status().busy);
    // Finishes without a request of its own, as one is already under way.
    run(model.refresh());
    // The task can be moved but not copied. Waiting for it also keeps the coroutine from outliving
    // the checks below.
    QCoro::waitFor(std::move(first));
    QCOMPARE(requests_to("/chats"), 1);
    QCOMPARE(model.state(), State::Empty);
    // Once on and once off; the dropped refresh must not add a pair of its own.
    QCOMPARE(loading.size(), 2);
}

void TestChatListModel::guest_makes_no_request()
{
    can_chat_ = false;
    // Gives the school a chat to return, so the zero below comes from the model's restraint and
    // not from an empty school.
    school().add_chat(SELF, TEACHER, {{TEACHER, "Привет"}}, "c-1");
    ChatListModel model(list_context());
    run(model.refresh());
    run(model.open_peers());
    // A live message is another way to a reload, so it has to be barred for a guest just as the
    // direct calls are.
    model.on_message_received();
    clock_->advance(1000);
    QCOMPARE(model.state(), State::Guest);
    QCOMPARE(model.peers_state(), Peers::Hidden);
    QCOMPARE(chat_requests(), 0);
}

void TestChatListModel::live_messages_reload_once_after_the_last()
{
    const auto model = loaded();
    QCOMPARE(requests_to("/chats"), 1);
    for (int i = 0; i < 3; ++i) {
        model->on_message_received();
        clock_->advance(100);
    }
    // The messages came at 0, 100 and 200 ms and the clock now stands at 300. With a delay D the
    // reload is due at 200 + D, and this step ends at 300 + D - 101 = 199 + D, one millisecond
    // early. Each message has therefore restarted the delay.
    clock_->advance(ChatListRules::RELOAD_DELAY_MS - 101);
    QVERIFY(model->reload_pending());
    QCOMPARE(requests_to("/chats"), 1);
    clock_->advance(1);
    // The clock fires the timer, but the request still has to travel through the event loop.
    QTRY_COMPARE(requests_to("/chats"), 2);
    QTRY_VERIFY(!model->loading());
    // Three messages must leave one reload behind; a leftover timer would show up in this stretch.
    clock_->advance(5000);
    QCOMPARE(requests_to("/chats"), 2);
}

void TestChatListModel::live_messages_while_hidden_reload_nothing()
{
    const auto model = loaded();
    // Changed after the first load, so the model has to ask for visibility at the time of the
    // event and not once at the start.
    visible_ = false;
    for (int i = 0; i < 3; ++i)
        model->on_message_received();
    // This code schedules a reload when the list is visible, as socket_errors() shows; hidden, it
    // must not.
    model->on_chat_error(QStringLiteral("BAD_FRAME"), QString());
    clock_->advance(5000);
    QVERIFY(!model->reload_pending());
    QCOMPARE(requests_to("/chats"), 1);
}

// Codes of the first kind schedule a reload and show no text, so their message "x" must not
// appear; the lower-case row shows that the case of a code does not matter. The others reload
// nothing and show the server's message, trimmed, or a general text when it is blank.
void TestChatListModel::socket_errors_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reloads");
    QTest::addColumn<QString>("status");
    QTest::newRow("bad frame") << "BAD_FRAME"
                               << "x" << true << "";
    QTest::newRow("too large, lower case") << "frame_too_large"
                                           << "x" << true << "";
    QTest::newRow("chat gone") << "CHAT_NOT_FOUND"
                               << "" << true << "";
    QTest::newRow("forbidden") << "CHAT_FORBIDDEN"
                               << " Нет доступа " << false << "Нет доступа";
    QTest::newRow("no message") << "RATE_LIMITED"
                                << "  " << false << "Ошибка чата.";
}

void TestChatListModel::socket_errors()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, reloads);
    QFETCH(QString, status);
    const auto model = loaded();
    model->on_chat_error(code, message);
    // The clock is not advanced, so the reload stays pending and cannot replace the status before
    // it is compared.
    QCOMPARE(model->reload_pending(), reloads);
    QCOMPARE(model->status().text, status);
    if (!status.isEmpty())
        QCOMPARE(model->status().tone, Tone::Danger);
}

void TestChatListModel::presence_of_the_peer_only()
{
    school().add_chat(SELF, TEACHER, {{TEACHER, "Привет"}}, "c-1");
    const auto model = loaded();
    QSignalSpy changed(model.get(), &ChatListModel::row_changed);
    // Not the chat's peer, an unknown chat, empty ids: nothing.
    model->on_presence_changed(QStringLiteral("c-1"), QString::fromLatin1(ADMIN), true, QString());
    model->on_presence_changed(QStringLiteral("c-9"), QString::fromLatin1(TEACHER), true, QString());
    model->on_presence_changed(QString(), QString::fromLatin1(TEACHER), true, QString());
    QCOMPARE(changed.size(), 0);
    model->on_presence_changed(QStringLiteral("c-1"), QString::fromLatin1(TEACHER), true, QString());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model->presence_of(0), QStringLiteral("в сети"));
    // An hour before the test clock's now, so the text does not depend on the day the test runs.
    const QString seen = clock_->utc_now().addSecs(-3600).toString(Qt::ISODate);
    model->on_presence_changed(QStringLiteral("c-1"), QString::fromLatin1(TEACHER), false, seen);
    const QString seen_text = model->presence_of(0);
    // Compares the start alone, as the rest of the text depends on the time.
    QVERIFY2(seen_text.startsWith(QStringLiteral("был(а) в сети")), qPrintable(seen_text));
    // An empty time keeps the one known.
    model->on_presence_changed(QStringLiteral("c-1"), QString::fromLatin1(TEACHER), false, QStringLiteral("  "));
    QCOMPARE(model->rows().at(0).last_seen, seen);
    // Online, offline with a time and offline with a blank time: each event that matches chat and
    // peer emits once, while the three mismatched ones emitted nothing.
    QCOMPARE(changed.size(), 3);
}

void TestChatListModel::peer_with_a_chat_opens_it_without_a_request()
{
    // A chat without any message still counts as one, and its id has to reach the peer's entry.
    school().add_chat(SELF, TEACHER, {}, "c-1");
    const auto model = loaded();
    run(model->open_peers());
    QCOMPARE(model->peers_state(), Peers::List);
    QSignalSpy selected(model.get(), &ChatListModel::chat_selected);
    int teacher = -1;
    for (int i = 0; i < model->peers().size(); ++i)
        teacher = model->peers().at(i).peer_id == QLatin1String(TEACHER) ? i : teacher;
    QVERIFY(teacher >= 0);
    QCOMPARE(model->peers().at(teacher).chat_id, QStringLiteral("c-1"));
    QCOMPARE(model->peers().at(teacher).title, QStringLiteral("Сергей Волков (инструктор)"));
    run(model->open_peer(teacher));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("c-1"));
    // Opening a chat closes the layer by itself, with no separate call.
    QCOMPARE(model->peers_state(), Peers::Hidden);
    QCOMPARE(requests_to("/chats/direct"), 0);
}

// Four ways for a server to say that a peer has no chat yet. All must read as an empty id;
// "<null>" taken literally would open a chat that does not exist.
void TestChatListModel::peer_without_a_chat_gets_one_from_the_server_data()
{
    QTest::addColumn<QJsonValue>("chat_id");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("the text <null>") << QJsonValue(QStringLiteral("<null>"));
    QTest::newRow("blank") << QJsonValue(QStringLiteral("  "));
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
}

void TestChatListModel::peer_without_a_chat_gets_one_from_the_server()
{
    QFETCH(QJsonValue, chat_id);
    QJsonObject peer{{"id", TEACHER}, {"fullName", "Сергей Волков"}, {"role", "teacher"}};
    // The undefined value marks the row where the key is left out altogether.
    if (!chat_id.isUndefined())
        peer.insert("chatId", chat_id);
    server_->route("GET", "/chats/peers", FakeReply::json(200, QJsonObject{{"peers", QJsonArray{peer}}}));
    const auto model = loaded();
    run(model->open_peers());
    QCOMPARE(model->peers().at(0).chat_id, QString());
    QSignalSpy selected(model.get(), &ChatListModel::chat_selected);
    run(model->open_peer(0));
    QCOMPARE(requests_to("/chats/direct"), 1);
    // The body must be exactly this object: the peer's id and no other field.
    QCOMPARE(server_->requests_to("/chats/direct").at(0).json(), (QJsonObject{{"peerId", TEACHER}}));
    // The school picks the id when it makes the chat, so it can be read only after the request.
    const QString made = school().direct_chat(SELF, TEACHER);
    QVERIFY(!made.isEmpty());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), made);
    QCOMPARE(model->peers_state(), Peers::Hidden);
}

void TestChatListModel::a_second_tap_waits_for_the_first()
{
    const auto model = loaded();
    run(model->open_peers());
    server_->route("POST", "/chats/direct",
                   FakeReply::json(200, QJsonObject{{"chatId", "c-new"}, {"peer", QJsonObject()}}).after_ms(150));
    QSignalSpy selected(model.get(), &ChatListModel::chat_selected);
    // Runs as far as the request and stops there, so opening_direct() is already true while the
    // reply is held back.
    auto first = model->open_peer(0);
    QVERIFY(model->opening_direct());
    QCOMPARE(model->peers_status().text, QStringLiteral("Открываем чат…"));
    // Both the same peer and another one are turned away while a chat is being opened; otherwise
    // two chats could be selected one after the other.
    run(model->open_peer(0));
    run(model->open_peer(1));
    QCoro::waitFor(std::move(first));
    QCOMPARE(requests_to("/chats/direct"), 1);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("c-new"));
}

// The server no longer knows the chat, so what the list shows is stale: the layer closes and the
// chats are loaded again, the second request after the one in loaded().
void TestChatListModel::direct_chat_gone_reloads_the_list()
{
    const auto model = loaded();
    run(model->open_peers());
    server_->route("POST", "/chats/direct", FakeReply::error(404, "CHAT_NOT_FOUND", "нет"));
    QSignalSpy selected(model.get(), &ChatListModel::chat_selected);
    run(model->open_peer(0));
    QCOMPARE(selected.size(), 0);
    QCOMPARE(model->peers_state(), Peers::Hidden);
    QCOMPARE(requests_to("/chats"), 2);
    // The text has to outlast that reload, although an ordinary load leaves the status empty. Its
    // tone is muted because the user is being told what to do next, not that something failed.
    QCOMPARE(model->status().text, QStringLiteral("Диалог обновился, откройте его из списка"));
    QCOMPARE(model->status().tone, Tone::Muted);
}

void TestChatListModel::direct_chat_without_an_id()
{
    const auto model = loaded();
    run(model->open_peers());
    // A success in form but without a usable id. The layer stays open with the error, so the user
    // can try again from the same place.
    server_->route("POST", "/chats/direct", FakeReply::json(200, QJsonObject{{"chatId", "<null>"}}));
    QSignalSpy selected(model.get(), &ChatListModel::chat_selected);
    run(model->open_peer(0));
    QCOMPARE(selected.size(), 0);
    QCOMPARE(model->peers_state(), Peers::List);
    QCOMPARE(model->peers_status().text, QStringLiteral("Не удалось открыть чат. Обновите список и повторите."));
    QCOMPARE(model->peers_status().tone, Tone::Danger);
    // Another failure keeps the layer open with its text.
    server_->route("POST", "/chats/direct", FakeReply::error(403, "CHAT_FORBIDDEN", ""));
    // This attempt goes through to the server, so the failure before it must have ended the
    // opening state.
    run(model->open_peer(0));
    QCOMPARE(model->peers_status().text, QStringLiteral("Нет доступа к чату с этим пользователем."));
    QCOMPARE(model->peers_state(), Peers::List);
}

void TestChatListModel::no_peers()
{
    // A text where a list belongs is read as no peers at all, the same leniency as for chats.
    server_->route("GET", "/chats/peers", FakeReply::json(200, QJsonObject{{"peers", "нет"}}));
    const auto model = loaded();
    run(model->open_peers());
    QCOMPARE(model->peers_state(), Peers::Empty);
    QCOMPARE(model->peers_status().text, QStringLiteral("Нет доступных собеседников."));
    QCOMPARE(model->peers_status().tone, Tone::Muted);
    server_->route("GET", "/chats/peers", FakeReply::error(500, "SERVER_ERROR", ""));
    // Called with the layer already open: it asks again and the error replaces the empty state.
    run(model->open_peers());
    QCOMPARE(model->peers_state(), Peers::Error);
    QCOMPARE(model->peers_status().text, QStringLiteral("Не удалось загрузить данные чата."));
}

// Creates a QCoreApplication without a GUI, so the model and all it uses must do without widgets.
QTEST_GUILESS_MAIN(TestChatListModel)
#include "tst_chat_list_model.moc"
