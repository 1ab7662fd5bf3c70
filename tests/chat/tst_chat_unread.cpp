/*
 * Checks how unread counts are read from chat JSON whose fields may have the wrong type, and how
 * they are summed over a list. Every case is a pure call on a JSON value, so the test needs
 * neither a GUI nor a server.
 */
#include "chat/chat_unread.h"

#include <QJsonDocument>
#include <QTest>

class TestChatUnread : public QObject {
    Q_OBJECT
private slots:
    void unread_of_data();
    void unread_of();
    void counts_over_a_list();
    void chats_of();
};

// Reals are cut towards zero, so 2.9 gives 2, and numeric text is trimmed and parsed whole, so
// "4a" gives 0. Negatives become 0, and 1e300 is clamped to the largest int instead of
// overflowing.
void TestChatUnread::unread_of_data()
{
    QTest::addColumn<QJsonValue>("count");
    QTest::addColumn<int>("unread");
    QTest::newRow("whole") << QJsonValue(3) << 3;
    QTest::newRow("real") << QJsonValue(2.9) << 2;
    QTest::newRow("negative") << QJsonValue(-1) << 0;
    QTest::newRow("padded text") << QJsonValue("  7 ") << 7;
    QTest::newRow("plus sign") << QJsonValue("+4") << 4;
    QTest::newRow("negative text") << QJsonValue("-4") << 0;
    QTest::newRow("letter") << QJsonValue("4a") << 0;
    QTest::newRow("huge") << QJsonValue(1e300) << std::numeric_limits<int>::max();
    QTest::newRow("bool") << QJsonValue(true) << 0;
    QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << 0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
}

void TestChatUnread::unread_of()
{
    QFETCH(QJsonValue, count);
    QFETCH(int, unread);
    QJsonObject chat;
    // The undefined row leaves the key out, so it tests an absent field.
    if (!count.isUndefined())
        chat.insert("unreadCount", count);
    QCOMPARE(ChatUnread::unread_of(chat), unread);
}

void TestChatUnread::counts_over_a_list()
{
    // Chats with 2 and "5" are unread: 2 chats, 2 + 5 = 7 messages. The bare 7 is no object and
    // adds nothing.
    const QJsonArray chats =
        QJsonDocument::fromJson(R"([{"unreadCount":0},{"unreadCount":2},{"unreadCount":"5"},7])").array();
    QCOMPARE(ChatUnread::unread_chat_count(chats), 2);
    QCOMPARE(ChatUnread::unread_message_count(chats), 7);
}

void TestChatUnread::chats_of()
{
    const QJsonArray bare{QJsonObject{{"id", "c"}}};
    QCOMPARE(ChatUnread::chats_of(bare), bare);
    QCOMPARE(ChatUnread::chats_of(QJsonObject{{"chats", bare}}), bare);
    QVERIFY(ChatUnread::chats_of(QJsonObject{{"chats", 3}}).isEmpty());
    QVERIFY(ChatUnread::chats_of(QJsonValue()).isEmpty());
    QVERIFY(ChatUnread::chats_of(QJsonValue("x")).isEmpty());
}

QTEST_GUILESS_MAIN(TestChatUnread)
#include "tst_chat_unread.moc"
