// The chat list's pure rules: titles, reading a chat record, the search, error texts, taps.
#include "chat/chat_list_rules.h"

#include <QJsonArray>
#include <QTest>

#include <ctime>

// Calls the rules directly on literal input and compares the answers. The _data slots fill a table
// and the slot of the same name runs once per row, so a new case is normally one more newRow.
class TestChatListRules : public QObject {
    Q_OBJECT
private slots:
    // Runs once, after the last test. chat_row() leaves the process in the Moscow zone, so the
    // zone is set to UTC here.
    void cleanupTestCase()
    {
        qputenv("TZ", "UTC");
        // Changing the variable is not enough by itself: tzset() makes the C library read TZ
        // again.
        tzset();
    }
    void peer_title_data();
    void peer_title();
    void chat_row_data();
    void chat_row();
    void search_data();
    void search();
    void error_text_data();
    void error_text();
    void tap_data();
    void tap();
};

void TestChatListRules::peer_title_data()
{
    QTest::addColumn<QJsonObject>("peer");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("student") << QJsonObject{{"fullName", " Иван Петров "}, {"role", "student"}} << "Иван Петров (ученик)";
    QTest::newRow("theory teacher") << QJsonObject{{"fullName", "Анна"}, {"role", "teacher"}, {"teacherKind", "theory"}} << "Анна (преподаватель теории)";
    QTest::newRow("instructor") << QJsonObject{{"fullName", "Сергей"}, {"role", "teacher"}, {"teacherKind", "instructor"}} << "Сергей (инструктор)";
    // A teacher without teacherKind is titled like an instructor; only the kind "theory" gives the
    // other suffix in this table.
    QTest::newRow("teacher of no kind") << QJsonObject{{"fullName", "Сергей"}, {"role", "teacher"}} << "Сергей (инструктор)";
    QTest::newRow("admin") << QJsonObject{{"fullName", "Мария"}, {"role", "admin"}} << "Мария (администратор)";
    QTest::newRow("superadmin") << QJsonObject{{"fullName", "Главный"}, {"role", "superadmin"}} << "Главный (суперадмин)";
    // A role outside the known ones adds no suffix, not even empty brackets.
    QTest::newRow("unknown role") << QJsonObject{{"fullName", "Гость"}, {"role", "guest"}} << "Гость";
    QTest::newRow("no name") << QJsonObject{{"fullName", "  "}, {"role", "student"}} << "Собеседник (ученик)";
    QTest::newRow("nothing") << QJsonObject{} << "Собеседник";
    // clang-format on
}

void TestChatListRules::peer_title()
{
    QFETCH(QJsonObject, peer);
    QFETCH(QString, title);
    QCOMPARE(ChatListRules::peer_title(peer), title);
}

// The expected times are Moscow wall time, three hours ahead of UTC: 11:07Z is shown as 14:07. The
// first row also gives unreadCount as the string "3" and expects the number 3.
void TestChatListRules::chat_row_data()
{
    QTest::addColumn<QJsonObject>("chat");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("unread");
    QTest::addColumn<bool>("online");
    // This peer is online, so rows that include it expect true; rows with no usable peer expect
    // false.
    const QJsonObject peer{{"id", "u1"}, {"fullName", "Анна"}, {"online", true}};
    auto last = [](const QJsonValue &text, const QString &at) {
        return QJsonObject{{"text", text}, {"createdAt", at}};
    };
    // clang-format off
    QTest::newRow("full") << QJsonObject{{"id", " c1 "}, {"peer", peer}, {"lastMessage", last(" Привет ", "2027-03-10T11:07:00Z")}, {"unreadCount", "3"}}
                          << "c1" << "Привет" << "14:07" << 3 << true;
    // An empty text leaves the preview empty while the time is still shown. A missing unreadCount
    // reads as 0.
    QTest::newRow("photo alone") << QJsonObject{{"id", "c1"}, {"peer", peer}, {"lastMessage", last("", "2027-03-10T11:07:00Z")}}
                                 << "c1" << "" << "14:07" << 0 << true;
    // The date and the clock time must be joined by a T. With a space in that place the time stays
    // empty, but the preview is still read.
    QTest::newRow("no T at the 11th") << QJsonObject{{"id", "c1"}, {"lastMessage", last("a", "2027-03-10 11:07:00")}}
                                      << "c1" << "a" << "" << 0 << false;
    // Values of the wrong type count as absent: a string for the peer, a number for the last
    // message. The negative count -2 is raised to 0.
    QTest::newRow("null id") << QJsonObject{{"id", QJsonValue::Null}, {"peer", "x"}, {"lastMessage", 5}, {"unreadCount", -2}}
                             << "" << "" << "" << 0 << false;
    // The literal text "<null>" is treated as no id, the same as a JSON null.
    QTest::newRow("the text <null>") << QJsonObject{{"id", "<null>"}} << "" << "" << "" << 0 << false;
    // Numeric ids are accepted and turned into text, 42 becoming "42".
    QTest::newRow("a number id") << QJsonObject{{"id", 42}} << "42" << "" << "" << 0 << false;
    // clang-format on
}

void TestChatListRules::chat_row()
{
    QFETCH(QJsonObject, chat);
    QFETCH(QString, id);
    QFETCH(QString, preview);
    QFETCH(QString, time);
    QFETCH(int, unread);
    QFETCH(bool, online);
    // Set before the rule is called, because the expected times hold only in this zone and not in
    // that of the machine running the test.
    qputenv("TZ", "Europe/Moscow");
    tzset();
    const ChatRow row = ChatListRules::chat_row(chat);
    QCOMPARE(row.chat_id, id);
    QCOMPARE(row.preview, preview);
    QCOMPARE(row.time, time);
    QCOMPARE(row.unread, unread);
    QCOMPARE(row.online, online);
}

// Rows are matched against the one chat built in search(): the name is "Сергей Волков" and the
// last message "Встреча у автодрома, ёлка".
void TestChatListRules::search_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("shown");
    // A filter of blanks is no filter, so the chat stays visible.
    QTest::newRow("empty") << "   " << true;
    QTest::newRow("name in capitals") << "СЕРГЕЙ" << true;
    // ё lies outside the contiguous а-я range in Unicode, so case folding that only shifts that
    // range would miss it.
    QTest::newRow("ё in capitals") << "ЁЛКА" << true;
    // "Автодром" is found inside "автодрома": part of a word is enough, and blanks around the
    // filter are dropped.
    QTest::newRow("message, blanks around") << "  Автодром " << true;
    // Neither the name nor the message contains this phrase alone; it matches because both are
    // searched together.
    QTest::newRow("across name and message") << "волков встреча" << true;
    QTest::newRow("neither") << "Анна" << false;
}

void TestChatListRules::search()
{
    QFETCH(QString, filter);
    QFETCH(bool, shown);
    const ChatRow row =
        ChatListRules::chat_row(QJsonObject{{"peer", QJsonObject{{"fullName", "Сергей Волков"}}},
                                            {"lastMessage", QJsonObject{{"text", "Встреча у автодрома, ёлка"}}}});
    QCOMPARE(ChatListRules::matches(row, ChatListRules::query_of(filter)), shown);
}

void TestChatListRules::error_text_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    const QString offline = QStringLiteral("Нет соединения с сервером. Проверьте интернет и повторите.");
    // The message "x" is ignored here: a known code takes precedence over the text that came with
    // it.
    QTest::newRow("timeout") << "TIMEOUT"
                             << "x" << offline;
    QTest::newRow("network error") << "NETWORK_ERROR"
                                   << "x" << offline;
    QTest::newRow("network") << "NETWORK"
                             << "" << offline;
    QTest::newRow("connection") << "CONNECTION_ERROR"
                                << "" << offline;
    // Codes are compared exactly, so lowercase "timeout" is unknown and, with no message, gets the
    // general text.
    QTest::newRow("case matters") << "timeout"
                                  << ""
                                  << "Не удалось загрузить данные чата.";
    QTest::newRow("forbidden") << "CHAT_FORBIDDEN"
                               << "x"
                               << "Нет доступа к чату с этим пользователем.";
    QTest::newRow("rate limited") << "RATE_LIMITED"
                                  << "x"
                                  << "Слишком много запросов. Подождите немного и повторите.";
    // For an unknown code the message that came with the failure is shown, without its outer
    // blanks.
    QTest::newRow("own message, trimmed") << "X"
                                          << "  Нет  "
                                          << "Нет";
    QTest::newRow("nothing") << "X"
                             << " "
                             << "Не удалось загрузить данные чата.";
}

void TestChatListRules::error_text()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    // The first argument stays 500 for the whole table, so the text depends on code and message
    // alone.
    QCOMPARE(ChatListRules::error_text(ApiOutcome::failure(500, code, message)), text);
}

// The press is at (100, 100) at 1000 ms on "chat:c1". The ms column is the moment of release, so
// 1700 means held for 700 ms.
void TestChatListRules::tap_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("tap");
    QTest::newRow("still, soon") << "chat:c1" << QPointF(100, 100) << qint64(1100) << true;
    // Both limits are inclusive: exactly 18 px and exactly 700 ms still make a tap.
    QTest::newRow("18 px, 700 ms") << "chat:c1" << QPointF(100, 118) << qint64(1700) << true;
    // 13 px on each axis would pass a per-axis check, but 13² + 13² = 338 exceeds 18² = 324, so
    // the finger has moved too far.
    QTest::newRow("moved past 18") << "chat:c1" << QPointF(113, 113) << qint64(1100) << false;
    QTest::newRow("held past 700") << "chat:c1" << QPointF(100, 100) << qint64(1701) << false;
    QTest::newRow("another row") << "chat:c2" << QPointF(100, 100) << qint64(1100) << false;
    // The key carries the kind of row as well as the id, so equal ids of different kinds do not
    // match.
    QTest::newRow("a peer of that id") << "peer:c1" << QPointF(100, 100) << qint64(1100) << false;
}

void TestChatListRules::tap()
{
    QFETCH(QString, key);
    QFETCH(QPointF, pos);
    QFETCH(qint64, ms);
    QFETCH(bool, tap);
    const TapPress press{QStringLiteral("chat:c1"), QPointF(100, 100), 1000};
    QCOMPARE(ChatListRules::is_tap(press, key, pos, ms), tap);
    // A press that was never made gives no tap, even when the released key is empty too.
    QVERIFY(!ChatListRules::is_tap(TapPress{}, QString(), pos, ms));
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestChatListRules)
#include "tst_chat_list_rules.moc"
