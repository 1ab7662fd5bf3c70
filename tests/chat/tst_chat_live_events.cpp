/*
 * Checks how signals emitted on a ChatClient change the open conversation and the typing and
 * presence lines kept by ChatLiveEvents. Before a test, init() starts the API fixture, fills the
 * school model with one chat of four messages, and wires client, window model and live events
 * through a shared context. The tests then emit the client's signals by hand and read the outcome
 * from the conversation or from live_. Time comes from the fixture's clock, so stamps are exact
 * and the typing timeout needs no real waiting. Teardown runs in the opposite order, since the
 * later objects point to the earlier ones.
 */
#include "api_fixture.h"
#include "chat/chat_live_events.h"
#include "chat/chat_window_model.h"
#include "services/chat_client.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString PEER = QStringLiteral("u-peer");

// Builds a message as the server would send it. The minute is padded to two digits, so 1 gives
// 2027-03-01T10:01:00Z and the stamp stays a valid ISO time.
QJsonObject message(const QString &id, const QString &sender, int minute, const QString &chat)
{
    return QJsonObject{{"id", id},
                       {"chatId", chat},
                       {"senderId", sender},
                       {"createdAt", QStringLiteral("2027-03-01T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'))},
                       {"text", "текст " + id}};
}

} // namespace

// Edits, deletions, delivered and read marks, typing and presence of the open chat, as the
// socket reports them.
class TestChatLiveEvents : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void edits_and_deletions();
    void marks_follow_the_peer_data();
    void marks_follow_the_peer();
    void typing_line_hides_three_seconds_after_the_last_event();
    void presence();

private:
    QJsonObject held(const QString &id) const;

    // These three are declared in the order they depend on each other, which cleanup() reverses.
    std::unique_ptr<ChatClient> chat_;
    std::unique_ptr<ChatWindowModel> model_;
    std::unique_ptr<ChatLiveEvents> live_;
    // Assigned by the school model in init(), so data tables cannot name it; they leave the chat
    // column empty instead.
    QString chat_id_;
};

void TestChatLiveEvents::init()
{
    // A failed check in init() makes Qt Test skip the test function, so the tests can count on the
    // fixture being up.
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
    SchoolModel &school = school_->model();
    school.add_user(QJsonObject{{"id", PEER}, {"fullName", "Анна"}, {"role", "teacher"}});
    chat_id_ = school.add_chat(SELF, PEER);
    // m1, m3 and m4 are the user's own messages and m2 is the peer's. The marks test looks at the
    // three own ones, the edit test at m2.
    school.add_message(chat_id_, message("m1", SELF, 1, chat_id_));
    school.add_message(chat_id_, message("m2", PEER, 2, chat_id_));
    school.add_message(chat_id_, message("m3", SELF, 3, chat_id_));
    school.add_message(chat_id_, message("m4", SELF, 4, chat_id_));
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, holder_.get());
    chat_->set_logged_in_check([] { return false; });
    // The context holds plain pointers to objects owned elsewhere, so the API, the clock and the
    // client must outlive the model and live events made from it.
    ChatWindowContext context;
    context.api = api_.get();
    context.clock = clock_.get();
    context.chat = chat_.get();
    // Says who "me" is; SELF as the sender or reader is how the tests tell own events from the
    // peer's.
    context.user = [] { return QJsonObject{{"id", SELF}}; };
    context.can_chat = [] { return true; };
    model_ = std::make_unique<ChatWindowModel>(context);
    // Made before the chat opens, so it is already there when opening brings in the peer's
    // presence, which presence() checks first.
    live_ = std::make_unique<ChatLiveEvents>(*model_, context);
    // Opening is a coroutine that talks to the API. waitFor runs the event loop until it ends, so
    // the messages are loaded when the next line counts them.
    QCoro::waitFor(model_->open_chat(chat_id_));
    QCOMPARE(model_->conversation().size(), 4);
}

// live_ refers to the model and the model to the client, so they go in that order, and the API
// they were given stops last.
void TestChatLiveEvents::cleanup()
{
    live_.reset();
    model_.reset();
    chat_.reset();
    stop_api();
}

// Returns a copy of the held message, or an empty object when the id is unknown. The check is
// needed because at() must not be given -1.
QJsonObject TestChatLiveEvents::held(const QString &id) const
{
    const Conversation &conversation = model_->conversation();
    const int at = conversation.index_of(id);
    return at < 0 ? QJsonObject() : conversation.messages().at(at);
}

void TestChatLiveEvents::edits_and_deletions()
{
    QSignalSpy rows(&model_->conversation(), &Conversation::row_changed);
    // Fixes the moment that a deletion without a server stamp is expected to carry.
    clock_->set_utc(QDateTime(QDate(2027, 3, 1), QTime(11, 0), Qt::UTC));
    // An edit writes its keys over the held copy and keeps the others.
    emit chat_->message_edited(chat_id_, QJsonObject{{"id", "m2"}, {"text", "исправлено"}, {"editedAt", "x"}});
    QCOMPARE(held("m2").value("text").toString(), QStringLiteral("исправлено"));
    QCOMPARE(held("m2").value("senderId").toString(), PEER);
    // One edit of a held message reports exactly one changed row.
    QCOMPARE(rows.size(), 1);
    // Other chats and messages without an id change nothing.
    emit chat_->message_edited("chat-elsewhere", QJsonObject{{"id", "m2"}, {"text", "чужое"}});
    emit chat_->message_edited(chat_id_, QJsonObject{{"text", "без id"}});
    QCOMPARE(held("m2").value("text").toString(), QStringLiteral("исправлено"));
    // An edit of a message not held brings it in.
    emit chat_->message_edited(chat_id_, message("m9", PEER, 9, chat_id_));
    // Four messages from init() plus m9.
    QCOMPARE(model_->conversation().size(), 5);

    // The signal carries no time, so the deletion is stamped from the clock: 11:00, as set above.
    // The text is emptied, but the message keeps its place in the list.
    emit chat_->message_deleted(chat_id_, "m3");
    const QJsonObject deleted = held("m3");
    QVERIFY(ConversationRules::is_deleted(deleted));
    QCOMPARE(deleted.value("text").toString(), QString());
    QCOMPARE(deleted.value("deletedAt").toString(), QStringLiteral("2027-03-01T11:00:00Z"));
    // A server's stamp is kept; a message not held is left alone.
    QVERIFY(live_->apply_deleted("m4", QJsonObject{{"deletedAt", "2027-03-01T10:30:00Z"}}));
    QCOMPARE(held("m4").value("deletedAt").toString(), QStringLiteral("2027-03-01T10:30:00Z"));
    QVERIFY(!live_->apply_deleted("m-nowhere", {}));
    emit chat_->message_deleted(chat_id_, "m-nowhere");
    // Unlike an edit, a deletion of an unknown message adds nothing, so the count stays at five.
    QCOMPARE(model_->conversation().size(), 5);
}

// An empty chat column stands for the open chat. Marks are listed for the user's own messages
// only, so the peer's m2 has no column.
void TestChatLiveEvents::marks_follow_the_peer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("chat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("marks"); // m1, m3, m4: s(ent), d(elivered), r(ead)
    // A delivered mark touches the named message alone; the earlier m1 stays at sent.
    QTest::newRow("delivered") << "delivered"
                               << ""
                               << "m3" << PEER << QStringList{"s", "d", "s"};
    QTest::newRow("delivered, other chat") << "delivered"
                                           << "chat-x"
                                           << "m3" << PEER << QStringList{"s", "s", "s"};
    // An event whose user is oneself says nothing about the peer and is ignored.
    QTest::newRow("delivered to me") << "delivered"
                                     << ""
                                     << "m3" << SELF << QStringList{"s", "s", "s"};
    // A read mark covers the named message and the own ones before it: m1 and m3 turn to read, m4
    // after it does not.
    QTest::newRow("read up to m3") << "read"
                                   << ""
                                   << "m3" << PEER << QStringList{"r", "r", "s"};
    // Without a message id the whole conversation counts as read.
    QTest::newRow("read, no message id") << "read"
                                         << ""
                                         << "" << PEER << QStringList{"r", "r", "r"};
    // An id that is given but not held must not be taken for a missing one: nothing is marked.
    QTest::newRow("read, message not held") << "read"
                                            << ""
                                            << "m-x" << PEER << QStringList{"s", "s", "s"};
    QTest::newRow("read, empty user") << "read"
                                      << ""
                                      << "m4"
                                      << "" << QStringList{"s", "s", "s"};
}

void TestChatLiveEvents::marks_follow_the_peer()
{
    QFETCH(QString, kind);
    QFETCH(QString, chat);
    QFETCH(QString, message);
    QFETCH(QString, user);
    QFETCH(QStringList, marks);
    // Resolved here because the data function runs before init() has created the chat.
    const QString target = chat.isEmpty() ? chat_id_ : chat;
    QSignalSpy redrawn(&model_->conversation(), &Conversation::mark_changed);
    QSignalSpy rebuilt(&model_->conversation(), &Conversation::row_changed);
    if (kind == QLatin1String("delivered"))
        emit chat_->delivered_received(target, message, user);
    else
        emit chat_->read_received(target, message, user);
    QStringList shown;
    for (const char *id : {"m1", "m3", "m4"}) {
        // Asks the conversation for the state of the held copy, so the check covers both storing
        // the mark and reading it back.
        const auto state = model_->conversation().delivery_state(held(QString::fromLatin1(id)));
        shown << (state == ConversationRules::Delivery::Read            ? "r"
                      : state == ConversationRules::Delivery::Delivered ? "d"
                                                                        : "s");
    }
    QCOMPARE(shown, marks);
    // Marks repaint one label each; no row is built again.
    QCOMPARE(rebuilt.size(), 0);
    // One signal is expected per message that left the sent state. For r, r, s that is 3 - 1 = 2.
    QCOMPARE(int(redrawn.size()), int(marks.size() - marks.count("s")));
}

void TestChatLiveEvents::typing_line_hides_three_seconds_after_the_last_event()
{
    // Typing in another chat, or by oneself, must not bring up the line.
    emit chat_->typing_received("chat-elsewhere", PEER);
    emit chat_->typing_received(chat_id_, SELF);
    QCOMPARE(live_->typing_text(), QString());
    emit chat_->typing_received(chat_id_, PEER);
    QCOMPARE(live_->typing_text(), ChatLiveEvents::TYPING_TEXT);
    // Events every two seconds keep it shown.
    for (int i = 0; i < 3; ++i) {
        // Two seconds is inside the three-second limit and the next event starts the count anew.
        // After three rounds six seconds have passed and the line is still up.
        clock_->advance(2000);
        QCOMPARE(live_->typing_text(), ChatLiveEvents::TYPING_TEXT);
        emit chat_->typing_received(chat_id_, PEER);
    }
    // The limit is exact: shown at 2999 ms after the last event, gone at 3000.
    clock_->advance(2999);
    QCOMPARE(live_->typing_text(), ChatLiveEvents::TYPING_TEXT);
    clock_->advance(1);
    QCOMPARE(live_->typing_text(), QString());
    // A message from the peer leaves the line; hiding the window ends it.
    emit chat_->typing_received(chat_id_, PEER);
    emit chat_->message_received(chat_id_, message("m7", PEER, 7, chat_id_));
    QCOMPARE(live_->typing_text(), ChatLiveEvents::TYPING_TEXT);
    live_->window_hidden();
    QCOMPARE(live_->typing_text(), QString());
    // Nothing is left waiting on the clock: hiding the window drops the pending timeout as well as
    // the text.
    QCOMPARE(clock_->next_due_in(), qint64(-1));
}

void TestChatLiveEvents::presence()
{
    clock_->set_utc(QDateTime(QDate(2027, 3, 1), QTime(12, 0), Qt::UTC));
    // Opening asked the chats list: the school's peer is offline with no time seen.
    QCOMPARE(live_->presence_text(), QStringLiteral("не в сети"));
    QSignalSpy changed(live_.get(), &ChatLiveEvents::presence_changed);
    // Both chat and user must match: a stranger in this chat and the peer in another one are
    // ignored without a signal.
    emit chat_->presence_changed(chat_id_, "u-stranger", true, QString());
    emit chat_->presence_changed("chat-elsewhere", PEER, true, QString());
    QCOMPARE(changed.size(), 0);
    emit chat_->presence_changed(chat_id_, PEER, true, QString());
    QCOMPARE(live_->presence_text(), QStringLiteral("в сети"));
    emit chat_->presence_changed(chat_id_, PEER, false, "2027-03-01T09:00:00Z");
    QCOMPARE(live_->peer_last_seen(), QStringLiteral("2027-03-01T09:00:00Z"));
    // An empty time keeps the one known.
    emit chat_->presence_changed(chat_id_, PEER, false, " ");
    QCOMPARE(live_->peer_last_seen(), QStringLiteral("2027-03-01T09:00:00Z"));
    QVERIFY(!live_->peer_online());
    // A record with neither key changes nothing; closing forgets it all.
    live_->apply_presence(QJsonObject{{"id", PEER}});
    QCOMPARE(live_->peer_last_seen(), QStringLiteral("2027-03-01T09:00:00Z"));
    // After closing, the text is empty rather than "не в сети", as there is no peer to speak of.
    model_->close();
    QCOMPARE(live_->presence_text(), QString());
    QVERIFY(live_->peer_last_seen().isEmpty());
}

QTEST_GUILESS_MAIN(TestChatLiveEvents)
#include "tst_chat_live_events.moc"
