/*
 * Drives the chat search rules with tables of texts and queries and compares the strings and lists
 * they return. The rules are called as plain functions; nothing is kept between tests except the
 * TZ variable, which one test sets and takes away again. Snippet and highlight are tested apart
 * and then chained, as the markup is made from the cut text, and the chained result is rendered to
 * see what a reader gets. Matching runs over messages listed from oldest to newest and is checked
 * for order as well as content.
 */
#include "chat/chat_search_rules.h"

#include <QJsonArray>
#include <QTest>
#include <QTextDocument>

#include <ctime>

namespace Rules = ChatSearchRules;

namespace {

// "a…" of n letters with `word` put at `at`.
QString text_with(int length, const QString &word, int at)
{
    // The word replaces as many letters as it has, so the total length stays as asked while at +
    // word.size() <= length. A word running past the end would make the text longer.
    QString text(length, QLatin1Char('a'));
    text.replace(at, word.size(), word);
    return text;
}

QJsonObject message(const QString &id, const QString &text, QJsonObject extra = {})
{
    // Extras go in after the defaults and overwrite a key of the same name: {"senderId", "me"} in
    // extra turns the peer's message into one's own.
    QJsonObject m{{"id", id}, {"text", text}, {"senderId", "u-peer"}, {"senderName", "Андрей Пыхтин"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

QStringList ids_of(const QList<QJsonObject> &messages)
{
    // The order is kept, so comparing with an expected list also checks the sorting.
    QStringList ids;
    for (const QJsonObject &m : messages)
        ids << m.value("id").toString();
    return ids;
}

// What a label shows of the markup.
QString shown(const QString &markup)
{
    // Rendering through a rich text document undoes the escaping and drops the tags, which gives
    // back plain text to compare with the snippet.
    QTextDocument doc;
    doc.setHtml(markup);
    return doc.toPlainText();
}

} // namespace

// Qt Test runs a slot once for each row its namesake ending in _data adds; a slot without such a
// table runs once.
class TestChatSearchRules : public QObject {
    Q_OBJECT
private slots:
    void snippet_data();
    void snippet();
    void highlight_data();
    void highlight();
    void highlighted_snippet_shows_the_text_as_written_data();
    void highlighted_snippet_shows_the_text_as_written();
    void matching_data();
    void matching();
    void at_most_a_hundred_newest_first();
    void summary_and_head_line();
    void time_of_a_result();
};

void TestChatSearchRules::snippet_data()
{
    // Lengths and cuts count UTF-16 units. In the last row the emoji takes units 119 and 120, so a
    // cut after 120 units would split it; the expected piece is 121 units long instead.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    const QString long_30 = text_with(300, "маршрут", 30);
    const QString long_200 = text_with(300, "маршрут", 200);
    QTest::newRow("short text whole") << "  Встречаемся у\nавтодрома  "
                                      << "авто"
                                      << "Встречаемся у автодрома";
    QTest::newRow("100 characters whole") << text_with(100, "x", 99) << "x" << text_with(100, "x", 99);
    QTest::newRow("empty query whole") << long_200 << "" << long_200;
    QTest::newRow("occurrence at 30: the start") << long_30 << "маршрут" << long_30.left(120) + "…";
    // 40 is the last start in these rows that needs no opening mark: the cut begins 40 units
    // before the occurrence, here at 0.
    QTest::newRow("occurrence at 40: the start")
        << text_with(300, "q", 40) << "q" << text_with(300, "q", 40).left(120) + "…";
    QTest::newRow("not found: the start") << long_30 << "zzz" << long_30.left(120) + "…";
    // The occurrence at 200 puts the start at 160, and 120 units end at 280 of 300, so text is
    // left out on both sides. The query in capitals still finds the small letters.
    QTest::newRow("occurrence at 200: around it") << long_200 << "МАРШРУТ"
                                                  << "…" + long_200.mid(160, 120) + "…";
    // The start is 245 - 40 = 205 and only 45 units are left. The mark is expected at the end
    // although the piece reaches the end of the text.
    QTest::newRow("occurrence near the end: the closing mark stays")
        << text_with(250, "конец", 245) << "конец"
        << "…" + text_with(250, "конец", 245).mid(205) + "…";
    // "\r\n" counts as one blank: the word then stands at 151, the cut starts at 111, and 150 -
    // 111 = 39 letters come before the blank.
    QTest::newRow("line breaks become blanks") << QString(150, 'b') + "\r\nслово"
                                               << "слово"
                                               << "…" + QString(39, 'b') + " слово…";
    // A character of two UTF-16 units across the cut is kept whole, never half.
    QTest::newRow("surrogate pair at the cut")
        << QString(119, 'c') + "😀" + QString(100, 'c') << "c" << QString(119, 'c') + "😀" + "…";
}

void TestChatSearchRules::snippet()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    QCOMPARE(Rules::snippet(text, query), expected);
}

void TestChatSearchRules::highlight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    // The comparison is of whole strings, so a change of colour or spacing in the rules' span must
    // be repeated here and in the count of highlights further down.
    const QString open = "<span style=\"background-color:#7A4A00; color:#FFF4E0;\">";
    const QString close = "</span>";
    QTest::newRow("no query: only escaped") << "a <b> & [c]"
                                            << ""
                                            << "a &lt;b&gt; &amp; [c]";
    QTest::newRow("no text") << ""
                             << "x"
                             << "";
    QTest::newRow("every occurrence, in its own letters")
        << "Права, ПРАВА и права"
        << "права" << open + "Права" + close + ", " + open + "ПРАВА" + close + " и " + open + "права" + close;
    // The search goes on behind the end of a match: pairs at 0 and 2, then a single letter left
    // over. Starting again one letter further would find four.
    QTest::newRow("occurrences never overlap") << "ааааа"
                                               << "аа" << open + "аа" + close + open + "аа" + close + "а";
    QTest::newRow("markup inside and around an occurrence is escaped")
        << "<i>\"q\"</i>"
        << "\"q\""
        << "&lt;i&gt;" + open + "&quot;q&quot;" + close + "&lt;/i&gt;";
    QTest::newRow("no occurrence") << "текст"
                                   << "слово"
                                   << "текст";
}

void TestChatSearchRules::highlight()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    QCOMPARE(Rules::highlight(text, query), expected);
}

void TestChatSearchRules::highlighted_snippet_shows_the_text_as_written_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("highlights");
    // The four are the letters in [b], [/b], <b> and </b>: what looks like a tag is searched as
    // text.
    QTest::newRow("brackets and tags") << "[b]Жирный[/b] <b>не</b> &amp; <a href='x'>ссылка</a>"
                                       << "b" << 4;
    QTest::newRow("a script tag") << "<script>alert('ё')</script> Ёлка ёлка"
                                  << "ЁЛКА" << 2;
    // The cut comes before the escaping. Here the snippet holds 39 "<" from before the word;
    // escaped first they would take 156 units, and a cut could fall inside an entity.
    QTest::newRow("long text cut around the occurrence")
        << QString(200, '<') + " слово " + QString(200, '&') << "слово" << 1;
}

// Whatever the text holds, a label shows exactly the snippet, and each occurrence is drawn on
// the highlight colour.
void TestChatSearchRules::highlighted_snippet_shows_the_text_as_written()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(int, highlights);
    const QString snippet = Rules::snippet(text, query);
    const QString markup = Rules::highlight(snippet, query);
    // Non-breaking spaces count as blanks here, so only a difference in the visible text fails the
    // comparison.
    QCOMPARE(shown(markup).replace(QChar::Nbsp, ' '), snippet);
    QCOMPARE(markup.count("background-color:#7A4A00"), highlights);
    QVERIFY(!markup.contains("<b>"));
    QVERIFY(!markup.contains("<script"));
    QVERIFY(!markup.contains("<a "));
}

void TestChatSearchRules::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // m4 comes before m1 because the later message is listed first. The message with an empty id
    // holds the word too and must stay out.
    QTest::newRow("any case, Cyrillic included") << "ПЛОЩАДК" << QStringList{"m4", "m1"};
    QTest::newRow("ё and Ё") << "ёж" << QStringList{"m3"};
    QTest::newRow("a sender's name is not searched") << "пыхтин" << QStringList{};
    // Three messages hold this word, each ruled out differently: by the deleted flag, by a
    // deletedAt time and by the hidden callback.
    QTest::newRow("deleted and hidden are never found") << "секрет" << QStringList{};
    // m8 has the word only in its image address and no text, so it is not found.
    QTest::newRow("photo only through its caption") << "фото" << QStringList{"m7"};
    // Needs its own rule, since a plain contains() is true for an empty string in any text.
    QTest::newRow("empty query finds nothing") << "" << QStringList{};
}

void TestChatSearchRules::matching()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    const QList<QJsonObject> messages{
        message("m1", "Встречаемся у площадки"),
        message("m2", "секрет", {{"deleted", true}}),
        message("m3", "Ёжик в тумане"),
        message("m4", "Площадка закрыта"),
        message("m5", "секрет", {{"deletedAt", "2027-03-01T10:00:00Z"}}),
        message("m6", "секрет"),
        message("", "площадка без id"),
        message("m7", "Подпись к фото", {{"imageUrl", "/media/1.jpg"}}),
        message("m8", "", {{"imageUrl", "/media/фото.jpg"}}),
    };
    const auto hidden = [](const QString &id) { return id == QLatin1String("m6"); };
    QCOMPARE(ids_of(Rules::matches(messages, query, hidden)), expected);
}

void TestChatSearchRules::at_most_a_hundred_newest_first()
{
    QList<QJsonObject> messages;
    for (int i = 0; i < 150; ++i)
        messages.append(message(QString::number(i), "урок"));
    // Ids run from 0 to 149, so the hundred newest are 149 down to 50. The hidden callback is left
    // out here, as it is optional.
    const QList<QJsonObject> found = Rules::matches(messages, "Урок");
    QCOMPARE(found.size(), Rules::RESULT_LIMIT);
    QCOMPARE(found.first().value("id").toString(), "149");
    QCOMPARE(found.last().value("id").toString(), "50");
}

void TestChatSearchRules::summary_and_head_line()
{
    QCOMPARE(Rules::summary(3, 250, true), "Найдено: 3 · просмотрено последних 250 сообщений");
    QCOMPARE(Rules::summary(3, 250, false), "Найдено: 3");
    QCOMPARE(Rules::limit_status(2012), "Показаны последние 2012 сообщений — дальше поиск не листает");
    // One's own id wins over the name in the message; a name of blanks only counts as no name and
    // gives the general word.
    QCOMPARE(Rules::sender_text(message("m1", "x", {{"senderId", "me"}}), "me"), "Вы");
    QCOMPARE(Rules::sender_text(message("m1", "x"), "me"), "Андрей Пыхтин");
    QCOMPARE(Rules::sender_text(QJsonObject{{"senderId", "u-peer"}, {"senderName", "  "}}, "me"), "Собеседник");
}

// The local day and time by the zone rules of the moment: 11:07 UTC is 14:07 in Moscow; a text
// that is no moment keeps the clock time written in it.
void TestChatSearchRules::time_of_a_result()
{
    // The C library reads TZ again on tzset(). The results are collected first and compared only
    // after the variable is gone, because a failing QCOMPARE returns at once and would leave the
    // Moscow zone to whatever runs next.
    qputenv("TZ", "Europe/Moscow");
    tzset();
    const QString moment = Rules::time_text("2027-03-05T11:07:00Z");
    // There is no month 99, so the text cannot be converted: its clock time comes out unshifted
    // and without a day.
    const QString not_a_moment = Rules::time_text("2027-99-05T11:07");
    const QString no_time = Rules::time_text("2027-03-05");
    qunsetenv("TZ");
    tzset();
    QCOMPARE(moment, "05.03 14:07");
    QCOMPARE(not_a_moment, "11:07");
    QCOMPARE(no_time, "");
}

// Needs a GUI application object, as the text document used for rendering works with fonts.
QTEST_MAIN(TestChatSearchRules)
#include "tst_chat_search_rules.moc"
