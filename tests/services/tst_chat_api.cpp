/*
 * Checks how chat calls are addressed, sent and read back. ChatApi builds the paths and sends,
 * while ChatReplies and ChatRecords take the JSON apart, so they are tested on literal JSON as
 * well as on replies from a local server. Tests that go over the network first fill
 * school_->model(), then make the call and compare both the outcome and the last request the
 * server recorded. init and cleanup start and stop the server around each test row, so the
 * requests and the model start afresh.
 */
#include "api_fixture.h"
#include "fake_school.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "services/api_client.h"
#include "services/chat_api.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {
// Text that does not parse, or holds no object, gives an empty object without any error, so a typo
// in a literal shows up only as a failed comparison.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TestChatApi : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void paths_escape_ids_data();
    void paths_escape_ids();
    void text_reading_data();
    void text_reading();
    void deleted_and_keys();
    void replies_read_tolerantly();
    void ids_reach_the_server_as_one_segment();
    void unusable_ids_are_never_sent_data();
    void unusable_ids_are_never_sent();
    void message_pages_and_sending();
    void direct_chat_without_id_is_a_failure();
    void deletes_and_uploads();
};

void TestChatApi::init()
{
    QVERIFY(start_api(QStringLiteral("access"), QStringLiteral("refresh"), true));
}

void TestChatApi::cleanup()
{
    stop_api();
}

// Whatever an id contains, it has to stay one path segment, with the chat and message ids in their
// places and the suffix last.
void TestChatApi::paths_escape_ids_data()
{
    // clang-format off
    QTest::addColumn<QString>("chat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "c1" << "m1" << "/chats/c1/messages/m1/delivered";
    QTest::newRow("slash") << "a/b" << "m1" << "/chats/a%2Fb/messages/m1/delivered";
    QTest::newRow("query") << "c1" << "m?x=1" << "/chats/c1/messages/m%3Fx%3D1/delivered";
    // Dots normally need no escaping, but a segment that is just . or .. is removed when a URL
    // path is normalized, so these are written as %2E.
    QTest::newRow("dot dot") << ".." << "." << "/chats/%2E%2E/messages/%2E/delivered";
    // Dots beside other characters stay as they are. Only the slash in ../x changes, which is
    // enough to keep it one segment.
    QTest::newRow("dots inside") << "../x" << "a..b" << "/chats/..%2Fx/messages/a..b/delivered";
    // Each Cyrillic letter gives two escaped bytes (ч is %D1%87), and # is escaped because it
    // would otherwise start the fragment.
    QTest::newRow("unicode and blank") << "чат 1" << "#" << "/chats/%D1%87%D0%B0%D1%82%201/messages/%23/delivered";
    // clang-format on
}

void TestChatApi::paths_escape_ids()
{
    QFETCH(QString, chat);
    QFETCH(QString, message);
    QFETCH(QString, path);
    QCOMPARE(ChatApi::message_path(chat, message, "/delivered"), path);
}

// The test passes "fb" as the fallback. Strings, numbers and flags become text, while null, a
// record and a missing value give the fallback.
void TestChatApi::text_reading_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    // Strings come back untrimmed; a caller that cares about blanks has to trim for itself.
    QTest::newRow("string") << QJsonValue(" a ") << " a ";
    QTest::newRow("whole number") << QJsonValue(42) << "42";
    QTest::newRow("real") << QJsonValue(1.5) << "1.5";
    QTest::newRow("bool") << QJsonValue(true) << "true";
    QTest::newRow("null") << QJsonValue() << "fb";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << "fb";
    // Undefined is what QJsonObject::value returns for an absent key, so this row stands for a
    // field that is not there.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "fb";
}

void TestChatApi::text_reading()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(ChatRecords::text_of(value, "fb"), text);
}

void TestChatApi::deleted_and_keys()
{
    // Either sign is enough on its own: the flag, or a deletedAt that is not blank. Here the flag
    // is false and the date is two blanks, so the message stands.
    QVERIFY(!ChatRecords::is_deleted(parse(R"({"deleted":false,"deletedAt":"  "})")));
    QVERIFY(ChatRecords::is_deleted(parse(R"({"deleted":false,"deletedAt":"2026-01-01T00:00:00Z"})")));
    QVERIFY(ChatRecords::is_deleted(parse(R"({"deleted":true})")));
    QCOMPARE(ChatRecords::message_key(parse(R"({"id":"m1","text":"x"})")), "m1");
    // Without an id the key has three parts joined by |: senderId, createdAt and a part that
    // stands in for the text, which does not itself appear in the key.
    QCOMPARE(ChatRecords::message_key(parse(R"({"senderId":"u","createdAt":"t","text":"abc"})")),
             "u|t|ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // An empty id counts as no id. The absent sender and time leave empty parts, but both
    // separators stay, so the parts cannot shift.
    QCOMPARE(ChatRecords::message_key(parse(R"({"id":""})")),
             "||e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A reply of the wrong shape gives a shorter or empty list rather than an error, so one bad entry
// does not cost the user the others.
void TestChatApi::replies_read_tolerantly()
{
    QVERIFY(ChatReplies::chats(QJsonValue(QJsonArray{1})).isEmpty()); // only the object form here
    QCOMPARE(ChatReplies::chats(parse(R"({"chats":[{"id":"c"}]})")).size(), 1);
    QVERIFY(ChatReplies::peers(parse(R"({"peers":3})")).isEmpty());
    // Entries that are not objects are dropped and the rest keep their order: a and b remain. The
    // expected list is wrapped under "l" because parse returns only objects.
    QCOMPARE(ChatReplies::chats(parse(R"({"chats":[{"id":"a"},null,"c",[],{"id":"b"}]})")),
             parse(R"({"l":[{"id":"a"},{"id":"b"}]})").value("l").toArray());
    QCOMPARE(ChatReplies::peers(parse(R"({"peers":[7,{"id":"p"}]})")),
             parse(R"({"l":[{"id":"p"}]})").value("l").toArray());
    const auto page = ChatReplies::messages_page(parse(R"({"messages":[{"id":"a"},5,"x",{"id":"b"}]})"));
    QCOMPARE(page.messages.size(), 2);
    // A missing hasMore reads as false, so paging stops instead of asking on without end.
    QVERIFY(!page.has_more);
    QVERIFY(ChatReplies::messages_page(parse(R"({"messages":{},"hasMore":true})")).messages.isEmpty());
    const auto bulk = ChatReplies::bulk_delete(parse(R"({"deleted":["a",7],"skipped":"b"})"));
    // The number 7 is read as the text "7", but in the line below a bare string is not taken for a
    // list of one.
    QCOMPARE(bulk.deleted, (QStringList{"a", "7"}));
    QVERIFY(bulk.skipped.isEmpty());
    // The folder is dropped and only the last extension is replaced, so .final stays. A name
    // without an extension gains .jpg, and an empty one becomes photo.jpg.
    QCOMPARE(ChatApi::attachment_filename("/tmp/Фото.final.PNG"), "Фото.final.jpg");
    QCOMPARE(ChatApi::attachment_filename("noext"), "noext.jpg");
    QCOMPARE(ChatApi::attachment_filename(""), "photo.jpg");
    // These statuses are enough by themselves; the code "X" means nothing to the check.
    for (int status : {404, 405, 501})
        QVERIFY(ChatReplies::lacks_call(ApiOutcome::failure(status, "X", "y")));
    // Under another status the code can say the same, and the lower-case spelling below counts as
    // well.
    QVERIFY(ChatReplies::lacks_call(ApiOutcome::failure(400, "NOT_IMPLEMENTED", "y")));
    QVERIFY(ChatReplies::lacks_call(ApiOutcome::failure(400, "method_not_allowed", "y")));
    // A 500 is a failure of a call that exists, so it must not be read as the call being absent.
    QVERIFY(!ChatReplies::lacks_call(ApiOutcome::failure(500, "SERVER_ERROR", "y")));
}

void TestChatApi::ids_reach_the_server_as_one_segment()
{
    // The id is chosen so that, left unescaped, /chats/../peers/messages would collapse to
    // /peers/messages, outside the chats.
    school_->model().add_chat(SELF, "u-peer", {}, "../peers");
    school_->model().add_message("../peers", parse(R"({"id":"m1","text":"a"})"));
    ChatApi chat(*api_);
    const ApiOutcome outcome = QCoro::waitFor(chat.messages("../peers"));
    QVERIFY(outcome.ok);
    // The raw target is compared, since a decoded path would look the same whether or not the
    // slash was escaped.
    QCOMPARE(server_->requests().last().target, QByteArray("/chats/..%2Fpeers/messages?limit=50"));
    QCOMPARE(ChatReplies::messages_page(outcome.data).messages.size(), 1);
}

// The call column is matched by name in the test, and any name other than the first three runs
// mark_read, so a misspelt one would test that call instead. The bad id stands now in the chat's
// place, now in the message's.
void TestChatApi::unusable_ids_are_never_sent_data()
{
    // clang-format off
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("chat");
    QTest::addColumn<QString>("message");
    QTest::newRow("history of ..") << "messages" << ".." << "";
    QTest::newRow("history of .") << "messages" << "." << "";
    QTest::newRow("delivered, message ..") << "delivered" << "c1" << "..";
    QTest::newRow("delete, chat .") << "delete" << "." << "m1";
    QTest::newRow("read, chat ..") << "read" << ".." << "m1";
    QTest::newRow("history of an empty id") << "messages" << "" << "";
    QTest::newRow("delivered, empty message id") << "delivered" << "c1" << "";
    QTest::newRow("read, empty chat id") << "read" << "" << "m1";
    // clang-format on
}

// URLs decode "%2E" back to ".", so such an id would climb out of its path segment, and an
// empty one leaves "//": either request would reach another endpoint; it goes nowhere instead.
void TestChatApi::unusable_ids_are_never_sent()
{
    QFETCH(QString, call);
    QFETCH(QString, chat);
    QFETCH(QString, message);
    ChatApi api(*api_);
    // Comparing counts from before and after makes the check independent of requests that were
    // made earlier in the test.
    const qsizetype before = server_->requests().size();
    ApiOutcome outcome;
    if (call == "messages")
        outcome = QCoro::waitFor(api.messages(chat));
    else if (call == "delivered")
        outcome = QCoro::waitFor(api.mark_delivered(chat, message));
    else if (call == "delete")
        outcome = QCoro::waitFor(api.delete_message(chat, message));
    else
        outcome = QCoro::waitFor(api.mark_read(chat, message));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.status, 404); // answered as the server answers an id it does not hold
    QCOMPARE(outcome.error.code, QString("NOT_FOUND"));
    QVERIFY(!outcome.error.message.isEmpty());
    QCOMPARE(server_->requests().size(), before);
}

void TestChatApi::message_pages_and_sending()
{
    school_->model().add_chat(SELF, "u-peer", {}, "c1");
    // Sixty messages against a page of 50 make two pages: m11 to m60 first, then m1 to m10.
    for (int i = 1; i <= 60; ++i)
        school_->model().add_message("c1", QJsonObject{{"id", QStringLiteral("m%1").arg(i)}});
    ChatApi chat(*api_);
    ApiOutcome newest = QCoro::waitFor(chat.messages("c1"));
    auto page = ChatReplies::messages_page(newest.data);
    QCOMPARE(page.messages.size(), 50);
    QVERIFY(page.has_more);
    // before leaves out the message it names: asking before m11 gives the ten from m1 to m10, and
    // with nothing older has_more turns false.
    ApiOutcome older = QCoro::waitFor(chat.messages("c1", "m11"));
    QCOMPARE(server_->requests().last().query_text(), "limit=50&before=m11");
    page = ChatReplies::messages_page(older.data);
    QCOMPARE(page.messages.size(), 10);
    QVERIFY(!page.has_more);

    const ApiOutcome sent = QCoro::waitFor(chat.send_message("c1", "Привет", "m3"));
    QVERIFY(sent.ok);
    // The body holds only the fields that were given. The photo sent below has empty text and no
    // reply, so imageUrl is its only key.
    QCOMPARE(server_->requests().last().json(), parse(R"({"text":"Привет","replyToId":"m3"})"));
    QCOMPARE(ChatReplies::sent_message(sent.data).value("chatId").toString(), "c1");
    QCoro::waitFor(chat.send_message("c1", "", "", "/u/1.jpg"));
    QCOMPARE(server_->requests().last().json(), parse(R"({"imageUrl":"/u/1.jpg"})"));

    QVERIFY(QCoro::waitFor(chat.mark_read("c1", "m60")).ok);
    QCOMPARE(school_->model().read_marks.last(), (std::pair<QString, QString>("c1", "m60")));
    // This code comes from the server's reply, unlike the NOT_FOUND of a call that is refused
    // before sending.
    QCOMPARE(QCoro::waitFor(chat.messages("gone")).error.code, "CHAT_NOT_FOUND");
}

void TestChatApi::direct_chat_without_id_is_a_failure()
{
    school_->model().add_user(parse(R"({"id":"p1","fullName":"Пётр"})"));
    ChatApi chat(*api_);
    const auto made = ChatReplies::direct_chat(QCoro::waitFor(chat.open_direct("p1")));
    QVERIFY(made.ok);
    QCOMPARE(made.chat_id, "direct-p1");
    QCOMPARE(made.peer.value("fullName").toString(), "Пётр");
    QCOMPARE(ChatReplies::chats(QCoro::waitFor(chat.list_chats()).data).size(), 1);
    QCOMPARE(ChatReplies::peers(QCoro::waitFor(chat.list_peers()).data).size(), 1);

    // Replaces the server's own answer with a 200 that has a peer but no chat id. HTTP success is
    // not enough here, as the caller would have no chat to open.
    server_->route("POST", "/chats/direct", FakeReply::json(200, parse(R"({"peer":{"id":"p1"}})")));
    QVERIFY(!ChatReplies::direct_chat(QCoro::waitFor(chat.open_direct("p1"))).ok);
}

void TestChatApi::deletes_and_uploads()
{
    school_->model().add_chat(SELF, "u-peer", {}, "c1");
    for (const char *id : {"a", "b", "c"})
        school_->model().add_message("c1", QJsonObject{{"id", id}, {"text", "t"}, {"senderId", SELF}});
    ChatApi chat(*api_);
    const ApiOutcome removed = QCoro::waitFor(chat.delete_message("c1", "a"));
    // The reply to a delete carries the message in its deleted state, so it can be read with the
    // same check as a message from the history.
    QVERIFY(ChatRecords::is_deleted(ChatReplies::deleted_message(removed.data)));
    QCOMPARE(server_->requests().last().method, QByteArray("DELETE"));
    QCOMPARE(server_->requests().last().json(), QJsonObject());

    // An id the chat does not hold is reported under skipped, and the rest of the batch is still
    // deleted.
    const auto bulk = ChatReplies::bulk_delete(QCoro::waitFor(chat.bulk_delete("c1", {"b", "zz"})).data);
    QCOMPARE(bulk.deleted, QStringList{"b"});
    QCOMPARE(bulk.skipped, QStringList{"zz"});
    QVERIFY(QCoro::waitFor(chat.clear_messages("c1")).ok);
    QVERIFY(school_->model().messages("c1").isEmpty());

    // The bytes start with 0xFF, which is not valid UTF-8, so they can travel inside JSON only as
    // base64. The escape \xd8 ends before the j, which is no hex digit.
    const ApiOutcome up = QCoro::waitFor(chat.upload_attachment("c1", "снимок.png", QByteArray("\xff\xd8jpeg")));
    QVERIFY(!ChatReplies::attachment_url(up.data).isEmpty());
    const QJsonObject body = server_->requests().last().json();
    // The .png becomes .jpg and the type is sent as image/jpeg, while the bytes themselves go
    // unchanged.
    QCOMPARE(body.value("filename").toString(), "снимок.jpg");
    QCOMPARE(body.value("mime").toString(), "image/jpeg");
    QCOMPARE(QByteArray::fromBase64(body.value("contentBase64").toString().toLatin1()), QByteArray("\xff\xd8jpeg"));
}

QTEST_GUILESS_MAIN(TestChatApi)
#include "tst_chat_api.moc"
