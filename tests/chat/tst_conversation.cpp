/*
 * Checks the message list kept by Conversation and the rules in ConversationRules, using small
 * JSON histories and signal spies in place of a server or a window. The list tests feed messages
 * in through merge() or append(), then compare the resulting id order, the number of signals sent
 * and what is still held. The delivery, link and error tests compare one computed answer per table
 * row. Conversation tests set their own user id before adding messages, because telling own
 * messages from the peer's depends on it.
 */
#include "chat/conversation.h"
#include "chat/conversation_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using ConversationRules::Delivery;

namespace {

// The JSON literals below spell these two ids out as plain text, so changing a constant here means
// changing the literals as well.
const QString ME = QStringLiteral("u-me");
const QString PEER = QStringLiteral("u-peer");

// Malformed text gives a null document and so an empty array: a typo in a literal shows up as
// missing messages, not as a parse error.
QJsonArray parse(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

// Reads the ids in held order, so one comparison checks order, duplicates and absences together. A
// message held without an id would appear as an empty string.
QStringList ids_of(const Conversation &conversation)
{
    QStringList ids;
    for (const QJsonObject &m : conversation.messages())
        ids << m.value("id").toString();
    return ids;
}

// Builds a message sent by ME with default text "t".
QJsonObject own(const QString &id, const QString &at, const QJsonObject &extra = {})
{
    QJsonObject m{{"id", id}, {"senderId", ME}, {"createdAt", at}, {"text", "t"}};
    // The extras go in last and insert() replaces an existing key, so a test can override a
    // default: passing {"text", ""} turns "t" into an empty text.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

} // namespace

// QtTest finds the tests through the private slots. A slot named like a test plus _data runs first
// and fills a table, then the test runs once per row, so renaming one of a pair means renaming
// both.
class TestConversation : public QObject {
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void own_message_replaces_its_echo();
    void append_keeps_order_and_draws_one_row();
    void replace_local_data();
    void replace_local();
    void delivery_data();
    void delivery();
    void read_marks_every_older_own_message();
    void remove_and_fail();
    void links_data();
    void links();
    void error_texts_data();
    void error_texts();
};

// held is merged first, page second, and order lists the ids expected afterwards. Times are
// compared first, ids only break ties.
void TestConversation::merge_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("order");
    // clang-format off
    QTest::newRow("sorted by time") << "[]"
        << R"([{"id":"b","createdAt":"2027-01-01T10:02:00Z"},{"id":"a","createdAt":"2027-01-01T10:01:00Z"}])"
        << QStringList() << QStringList{"a", "b"};
    // Ids compare as text, not as numbers: '1' sorts before '2', so m10 comes ahead of m2.
    QTest::newRow("same time by id") << "[]"
        << R"([{"id":"m2","createdAt":"2027-01-01T10:00:00Z"},{"id":"m10","createdAt":"2027-01-01T10:00:00Z"}])"
        << QStringList() << QStringList{"m10", "m2"};
    // A message without createdAt counts as earlier than any dated one, so z precedes a despite
    // its id.
    QTest::newRow("no time first") << "[]"
        << R"([{"id":"a","createdAt":"2027-01-01T10:00:00Z"},{"id":"z"}])"
        << QStringList() << QStringList{"z", "a"};
    // The first copy of an id wins, both against the held list and inside one page. If the second
    // b, which has no time, replaced the first, b would sort ahead of a and the order would fail.
    QTest::newRow("repeated id once") << R"([{"id":"a","createdAt":"2027-01-01T10:00:00Z","text":"held"}])"
        << R"([{"id":"a","createdAt":"2027-01-01T10:00:00Z","text":"again"},{"id":"b","createdAt":"2027-01-01T10:05:00Z"},{"id":"b"}])"
        << QStringList() << QStringList{"a", "b"};
    // A missing id and an empty one are treated alike: both messages are dropped and only c stays.
    QTest::newRow("no id never held") << "[]"
        << R"([{"createdAt":"2027-01-01T10:00:00Z","text":"x"},{"id":"","text":"y"},{"id":"c"}])"
        << QStringList() << QStringList{"c"};
    QTest::newRow("hidden skipped") << "[]"
        << R"([{"id":"a"},{"id":"h"},{"id":"b"}])" << QStringList{"h"} << QStringList{"a", "b"};
    QTest::newRow("not objects skipped") << "[]" << R"([1,"x",null,[],{"id":"a"}])"
        << QStringList() << QStringList{"a"};
    // Loading history backwards: a page that arrives later, itself newest first, still lands ahead
    // of the held m5.
    QTest::newRow("older page before held") << R"([{"id":"m5","createdAt":"2027-01-01T10:05:00Z"}])"
        << R"([{"id":"m4","createdAt":"2027-01-01T10:04:00Z"},{"id":"m3","createdAt":"2027-01-01T10:03:00Z"}])"
        << QStringList() << QStringList{"m3", "m4", "m5"};
    // clang-format on
}

void TestConversation::merge()
{
    // QFETCH looks a column up by name and type, so these declarations must stay in step with the
    // addColumn calls in merge_data().
    QFETCH(QString, held);
    QFETCH(QString, page);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, order);
    Conversation conversation;
    conversation.set_my_id(ME);
    // The hidden ids are set before any merge, since the rows expect them to be filtered as
    // messages come in.
    conversation.set_hidden(QSet<QString>(hidden.begin(), hidden.end()));
    conversation.merge(parse(held.toUtf8()));
    // The spy starts after the first merge, so only the page's own signal is counted: one reset
    // for the whole page, however many messages it brings.
    QSignalSpy reset(&conversation, &Conversation::reset);
    conversation.merge(parse(page.toUtf8()));
    QCOMPARE(ids_of(conversation), order);
    QCOMPARE(reset.count(), 1);
    for (const QString &id : order)
        QVERIFY(conversation.holds(id));
    // The order alone can't tell which copy of a survived, so this row also checks the text.
    // Comparing with a QByteArray compares the characters of the tag, not two pointers.
    if (QTest::currentDataTag() == QByteArray("repeated id once"))
        QCOMPARE(conversation.messages().first().value("text").toString(), QStringLiteral("held"));
}

void TestConversation::own_message_replaces_its_echo()
{
    Conversation conversation;
    conversation.set_my_id(ME);
    conversation.merge(
        parse(R"([{"id":"m1","senderId":"u-peer","createdAt":"2027-01-01T10:00:00Z","text":"Привет"}])"));
    // A pending message has two parts: the row in the list and the record given to add_echo(),
    // which keeps the id, text and image address used to recognise the server's copy.
    conversation.append(
        own(QStringLiteral("local-5-1"), QStringLiteral("2027-01-01T10:01:00Z"), {{"text", "Здравствуйте"}}));
    conversation.add_echo({QStringLiteral("local-5-1"), QStringLiteral("Здравствуйте"), QString()});
    // Another user's message with the same text is no confirmation of the echo.
    conversation.merge(
        parse(R"([{"id":"p1","senderId":"u-peer","createdAt":"2027-01-01T10:00:30Z","text":"Здравствуйте"},
        {"id":"s1","senderId":"u-me","createdAt":"2027-01-01T10:01:02Z","text":"Здравствуйте","imageUrl":null}])"));
    // s1 has the sender and text of the echo, and its null imageUrl counts as equal to the echo's
    // empty address, so it takes the echo's place. p1 stays as a separate message, sorted between
    // the two by its time of 10:00:30.
    QCOMPARE(ids_of(conversation), (QStringList{"m1", "p1", "s1"}));
    QVERIFY(!conversation.holds(QStringLiteral("local-5-1")));
    QVERIFY(conversation.echoes().isEmpty());
    // The peer was noted from the first other sender.
    QCOMPARE(conversation.peer_id(), PEER);

    // A photo echo waits for a copy with the same address.
    conversation.append(own(QStringLiteral("local-5-2"), QStringLiteral("2027-01-01T10:02:00Z"),
                            {{"text", ""}, {"imageUrl", "/u/1.jpg"}}));
    conversation.add_echo({QStringLiteral("local-5-2"), QString(), QStringLiteral("/u/1.jpg")});
    // Sender and empty text match here, so the address alone decides: 2.jpg is not 1.jpg, and both
    // the row and its echo record must remain.
    conversation.merge(
        parse(R"([{"id":"s2","senderId":"u-me","createdAt":"2027-01-01T10:02:01Z","text":"","imageUrl":"/u/2.jpg"}])"));
    QVERIFY(conversation.holds(QStringLiteral("local-5-2")));
    QCOMPARE(conversation.echoes().size(), 1);
}

// append() reports through its return value whether the message was taken, and through the signal
// whether one row or the whole list needs drawing.
void TestConversation::append_keeps_order_and_draws_one_row()
{
    Conversation conversation;
    conversation.set_my_id(ME);
    QSignalSpy reset(&conversation, &Conversation::reset);
    QSignalSpy appended(&conversation, &Conversation::appended);
    // Into an empty list: the whole list is drawn (the empty notice goes).
    QVERIFY(conversation.append(own(QStringLiteral("b"), QStringLiteral("2027-01-01T10:02:00Z"))));
    QCOMPARE(reset.count(), 1);
    // a is older than the held b, so it must be inserted before it, yet still counts as one
    // appended row. c shares b's time and follows it by id.
    QVERIFY(conversation.append(own(QStringLiteral("a"), QStringLiteral("2027-01-01T10:01:00Z"))));
    QVERIFY(conversation.append(own(QStringLiteral("c"), QStringLiteral("2027-01-01T10:02:00Z"))));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(appended.count(), 2);
    QCOMPARE(ids_of(conversation), (QStringList{"a", "b", "c"}));
    // The later time makes no difference: an id already held is refused. The refusals below cover
    // a message without an id and a hidden one, and none of them may emit appended.
    QVERIFY(!conversation.append(own(QStringLiteral("a"), QStringLiteral("2027-01-01T10:09:00Z"))));
    QVERIFY(!conversation.append(QJsonObject{{"text", "no id"}}));
    conversation.set_hidden({QStringLiteral("h")});
    QVERIFY(!conversation.append(own(QStringLiteral("h"), QStringLiteral("2027-01-01T10:09:00Z"))));
    QCOMPARE(appended.count(), 2);
}

void TestConversation::replace_local_data()
{
    QTest::addColumn<QString>("server_id");
    QTest::addColumn<bool>("echo_held");
    QTest::addColumn<bool>("server_held");
    QTest::addColumn<QStringList>("order");
    // The echo has no time yet and sorts first; the server's copy keeps that place until the next sort.
    QTest::newRow("in the echo's place") << "s1" << true << false << QStringList{"s1", "m1", "m2"};
    // The server's copy is already in the list, so the echo just disappears and s1 keeps its own
    // place instead of being added twice.
    QTest::newRow("arrived first by the socket") << "s1" << true << true << QStringList{"m1", "m2", "s1"};
    // With no echo to replace, the copy is inserted by time: 10:09 puts it after m2 at 10:05.
    QTest::newRow("echo gone") << "s1" << false << false << QStringList{"m1", "m2", "s1"};
    // A reply without an id can't stand in for the echo, so the echo stays where it was.
    QTest::newRow("no server id") << "" << true << false << QStringList{"local-1-1", "m1", "m2"};
    QTest::newRow("same id") << "local-1-1" << true << false << QStringList{"local-1-1", "m1", "m2"};
}

void TestConversation::replace_local()
{
    QFETCH(QString, server_id);
    QFETCH(bool, echo_held);
    QFETCH(bool, server_held);
    QFETCH(QStringList, order);
    Conversation conversation;
    conversation.set_my_id(ME);
    const QJsonObject quote{{"id", "m1"}, {"senderId", PEER}, {"text", "вопрос"}};
    // m1 and m2 are always present, so the position of the replaced message can be seen relative
    // to them.
    QJsonArray held{own(QStringLiteral("m1"), QStringLiteral("2027-01-01T10:00:00Z")),
                    own(QStringLiteral("m2"), QStringLiteral("2027-01-01T10:05:00Z"))};
    if (echo_held)
        held.append(own(QStringLiteral("local-1-1"), QString(), {{"replyTo", quote}}));
    if (server_held)
        held.append(own(QStringLiteral("s1"), QStringLiteral("2027-01-01T10:09:00Z")));
    conversation.merge(held);
    // The server's copy carries an empty replyTo object, so a quote found on it afterwards can
    // only have come from the echo.
    conversation.replace_local(QStringLiteral("local-1-1"),
                               own(server_id, QStringLiteral("2027-01-01T10:09:00Z"), {{"replyTo", QJsonObject()}}));
    QCOMPARE(ids_of(conversation), order);
    // index_of() gives -1 in the rows where s1 never enters the list, and the quote check is then
    // skipped.
    const int at = conversation.index_of(QStringLiteral("s1"));
    if (at >= 0 && echo_held && !server_held) // the echo's quote goes over to the server's copy
        QCOMPARE(conversation.messages().at(at).value("replyToId").toString(), QStringLiteral("m1"));
}

void TestConversation::delivery_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("marks");
    // The state is stored as a plain int and cast back in delivery(). Delivered and Read share the
    // same two ticks, so the text column alone could not tell them apart.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("sent") << "u-peer" << "{}" << int(Delivery::Sent) << "✓";
    QTest::newRow("delivered") << "u-peer" << R"({"deliveredTo":["u-peer"]})" << int(Delivery::Delivered) << "✓✓";
    QTest::newRow("read") << "u-peer" << R"({"deliveredTo":["u-peer"],"readBy":["u-peer"]})" << int(Delivery::Read) << "✓✓";
    // With a known peer only that peer's id counts, so a mark from u-x leaves the message at Sent.
    QTest::newRow("read by someone else") << "u-peer" << R"({"readBy":["u-x"]})" << int(Delivery::Sent) << "✓";
    // Without a known peer any id other than one's own is enough, so u-x makes it Read although
    // u-me is listed too.
    QTest::newRow("no peer: any other reader") << "" << R"({"readBy":["u-me","u-x"]})" << int(Delivery::Read) << "✓✓";
    // Own id and empty id must both be ignored. An empty entry would otherwise equal the empty
    // peer id and pass as a delivery.
    QTest::newRow("no peer: only me") << "" << R"({"readBy":["u-me"],"deliveredTo":[""]})" << int(Delivery::Sent) << "✓";
    QTest::newRow("no peer: delivered") << "" << R"({"deliveredTo":["u-y"]})" << int(Delivery::Delivered) << "✓✓";
    // A string or an object where a list is expected counts as no marks, even though u-peer
    // appears in it.
    QTest::newRow("lists of the wrong type") << "u-peer" << R"({"readBy":"u-peer","deliveredTo":{"u-peer":1}})" << int(Delivery::Sent) << "✓";
    // clang-format on
}

void TestConversation::delivery()
{
    QFETCH(QString, peer);
    QFETCH(QString, marks);
    QFETCH(int, state);
    QFETCH(QString, text);
    Conversation conversation;
    conversation.set_my_id(ME);
    conversation.set_peer_record_id(peer);
    // The message is never merged: delivery_state() judges the object it is given, using only the
    // user and peer ids set above. In the rows with an empty peer, no sender has been seen that
    // could supply one.
    QJsonObject message = QJsonDocument::fromJson(marks.toUtf8()).object();
    message.insert("id", "m1");
    message.insert("senderId", ME);
    QCOMPARE(int(conversation.delivery_state(message)), state);
    QCOMPARE(ConversationRules::mark_text(Delivery(state)), text);
}

void TestConversation::read_marks_every_older_own_message()
{
    Conversation conversation;
    conversation.set_my_id(ME);
    conversation.set_peer_record_id(PEER);
    QJsonArray page;
    // Builds m1 to m6 one minute apart, with m3 from the peer. The times follow the ids, so after
    // the merge message mN sits at index N-1.
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        const QString at = QStringLiteral("2027-01-01T10:0%1:00Z").arg(i);
        page.append(i == 3 ? QJsonObject{{"id", id}, {"senderId", PEER}, {"createdAt", at}} : own(id, at));
    }
    conversation.merge(page);
    QSignalSpy marks(&conversation, &Conversation::mark_changed);
    conversation.mark_read_by_peer(PEER, QStringLiteral("m4"));
    // Reading m4 covers m1, m2 and m4 itself, which makes three signals. m3 is skipped as the
    // peer's own, and m5 and m6 are newer.
    QCOMPARE(marks.count(), 3);
    // Looks the message up anew at each call, so it shows the marks as they are then, not a copy
    // taken earlier.
    const auto state = [&](int i) { return conversation.delivery_state(conversation.messages().at(i)); };
    for (int i : {0, 1, 3})
        QCOMPARE(state(i), Delivery::Read);
    QCOMPARE(state(4), Delivery::Sent);
    QCOMPARE(state(5), Delivery::Sent);
    // Already read ones are not marked twice; an id not held does nothing; an empty id reads all.
    marks.clear();
    conversation.mark_read_by_peer(PEER, QStringLiteral("m4"));
    conversation.mark_read_by_peer(PEER, QStringLiteral("nope"));
    // An empty reader changes nothing, even with the empty message id that otherwise means all.
    conversation.mark_read_by_peer(QString(), QString());
    QCOMPARE(marks.count(), 0);
    conversation.mark_read_by_peer(PEER, QString());
    // Only m5 and m6 were still unread, hence two signals rather than five.
    QCOMPARE(marks.count(), 2);
    QCOMPARE(state(5), Delivery::Read);
    // The peer's own message was not touched.
    QVERIFY(!conversation.messages().at(2).contains("readBy"));
}

void TestConversation::remove_and_fail()
{
    Conversation conversation;
    conversation.set_my_id(ME);
    conversation.merge(QJsonArray{own(QStringLiteral("m1"), QStringLiteral("2027-01-01T10:00:00Z")),
                                  own(QStringLiteral("local-1-1"), QStringLiteral("2027-01-01T10:01:00Z"))});
    QSignalSpy reset(&conversation, &Conversation::reset);
    conversation.mark_failed(QStringLiteral("local-1-1"));
    // A failed message stays in the list, still last by its time of 10:01, and only its state
    // changes.
    QVERIFY(ConversationRules::is_failed(conversation.messages().last()));
    conversation.remove(QStringLiteral("m1"));
    conversation.remove(QStringLiteral("nope"));
    conversation.mark_failed(QStringLiteral("nope"));
    // One reset for the failure and one for the removal; the two calls with an unknown id must not
    // cause a redraw.
    QCOMPARE(reset.count(), 2);
    QCOMPARE(ids_of(conversation), QStringList{"local-1-1"});
    // An empty id is never found, so callers can pass one and get the ordinary "not held" answer.
    QCOMPARE(conversation.index_of(QString()), -1);
}

// Only http and https addresses with a host may open; other schemes and bare host names are
// refused.
void TestConversation::links_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://school.example/a?b=1" << true;
    // Surrounding spaces are ignored when the address is judged.
    QTest::newRow("http, padded") << "  http://school.example/ " << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("intent") << "intent://scan/#Intent;scheme=zxing;end" << false;
    QTest::newRow("mailto") << "mailto:a@b.c" << false;
    QTest::newRow("bare host") << "school.example" << false;
    // The scheme is expected in lower case as written. QUrl lower-cases the scheme it parses, so a
    // check on QUrl::scheme() alone would accept this address and fail the row.
    QTest::newRow("upper-case scheme") << "HTTPS://school.example" << false;
    // A correct prefix is not enough: the address must also name a host.
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestConversation::links()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QCOMPARE(ConversationRules::may_open_link(address), opens);
}

// The shown text and the not-found answer are separate results, so each row states both.
void TestConversation::error_texts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("not_found");
    const QString offline = QStringLiteral("Нет соединения с сервером. Проверьте интернет и повторите.");
    // With status 0 and a connection code the fixed offline text is shown, and the message "x"
    // that came along is ignored.
    QTest::newRow("timeout") << 0 << "TIMEOUT"
                             << "x" << offline << false;
    QTest::newRow("network") << 0 << "NETWORK"
                             << "" << offline << false;
    QTest::newRow("connection") << 0 << "CONNECTION_ERROR"
                                << "" << offline << false;
    // This refusal, like the rate limit below, has its own wording that takes precedence over the
    // server's message.
    QTest::newRow("forbidden") << 403 << "CHAT_FORBIDDEN"
                               << "x"
                               << "Нет доступа к этому чату." << false;
    QTest::newRow("rate") << 429 << "RATE_LIMITED"
                          << "x"
                          << "Слишком много запросов. Подождите немного." << false;
    // Without a fixed wording the server's message is used, with the spaces around it removed.
    QTest::newRow("server's text") << 500 << "SERVER_ERROR"
                                   << "  Сервер недоступен "
                                   << "Сервер недоступен" << false;
    // A message of spaces only counts as empty, so the general text takes over.
    QTest::newRow("nothing said") << 500 << "SERVER_ERROR"
                                  << " "
                                  << "Не удалось загрузить чат." << false;
    // Status 404 alone means not found, while the text still comes from the server.
    QTest::newRow("404 of any code") << 404 << "HTTP_ERROR"
                                     << "Не найдено"
                                     << "Не найдено" << true;
    // Here the code decides despite status 400, and its lower-case spelling must match too.
    QTest::newRow("chat not found, any case") << 400 << "chat_not_found"
                                              << "x"
                                              << "x" << true;
}

void TestConversation::error_texts()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QFETCH(bool, not_found);
    const ApiOutcome outcome = ApiOutcome::failure(status, code, message);
    QCOMPARE(ConversationRules::error_text(outcome), text);
    QCOMPARE(ConversationRules::is_not_found(outcome), not_found);
}

// Runs the tests under QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in a .cpp, which is why the generated .moc has to be included after it.
QTEST_GUILESS_MAIN(TestConversation)
#include "tst_conversation.moc"
