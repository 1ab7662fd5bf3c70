// The tickets section's lines for the store's records.
#include "tabs/tickets_tab_rules.h"

#include <QTest>

// Checks the functions that turn plain JSON records into the section's texts. They are given
// hand-made objects, so no store, window or catalogue is needed.
class TstTicketsTabRules : public QObject {
    Q_OBJECT

private slots:
    // Title and category each have a fallback of their own: "Билет" and "AB".
    void ticket_names_data()
    {
        QTest::addColumn<QJsonObject>("ticket");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::newRow("as given") << QJsonObject{{"title", "Билет 7"}, {"category", "CD"}} << "Билет 7"
                                  << "CD";
        QTest::newRow("missing") << QJsonObject{} << "Билет"
                                 << "AB";
        // The text "<null>" counts as a missing title, and a JSON null counts as a missing
        // category.
        QTest::newRow("the server's null text")
            << QJsonObject{{"title", "<null>"}, {"category", QJsonValue()}} << "Билет"
            << "AB";
        // Numbers are accepted and turned into text, so 12 becomes the title "12" and does not
        // fall back.
        QTest::newRow("a number") << QJsonObject{{"title", 12}, {"category", 3}} << "12"
                                  << "3";
    }
    void ticket_names()
    {
        QFETCH(QJsonObject, ticket);
        QFETCH(QString, title);
        QFETCH(QString, category);
        QCOMPARE(TicketsTabRules::ticket_title(ticket), title);
        QCOMPARE(TicketsTabRules::ticket_category(ticket), category);
    }

    void only_records_are_tickets()
    {
        // Of the five entries the string, the number and the null are dropped without an error,
        // and the two objects keep their order.
        const QJsonArray entries{QJsonObject{{"id", "1"}}, "2", 3, QJsonValue(), QJsonObject{{"id", "4"}}};
        QCOMPARE(TicketsTabRules::tickets_of(entries),
                 (QJsonArray{QJsonObject{{"id", "1"}}, QJsonObject{{"id", "4"}}}));
    }

    // The functions run while the rows are being built, so each row already carries the finished
    // text and lines() merely compares two strings.
    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subtitle") << TicketsTabRules::subtitle(40, 800)
                                  << "40 билетов · 800 вопросов · работают офлайн";
        QTest::newRow("last result") << TicketsTabRules::last_result(QJsonObject{{"last", 85}})
                                     << "Последний результат: 85 %";
        // A record without the field reads as 0 percent.
        QTest::newRow("no last result") << TicketsTabRules::last_result({}) << "Последний результат: 0 %";
        // The number and its percent sign are joined by a non-breaking space, so a comparison with
        // an ordinary space would fail.
        QTest::newRow("speed-runs") << TicketsTabRules::speedrun_note(QJsonObject{{"best", 70}, {"streak", 12}},
                                                                      QJsonObject{{"best", 95}})
                                    << "Бесконечный: лучший 70\u00a0% · серия\u00a012\nВсе подряд: лучший 95\u00a0%";
        QTest::newRow("progress line") << TicketsTabRules::progress_line(QJsonObject{{"percent", 64}, {"mistakes", 9}})
                                       << "Правильных: 64 % · вопросов с ошибками: 9";
        QTest::newRow("progress note") << TicketsTabRules::progress_note(QJsonObject{
                                              {"answered", 20}, {"correct", 17}, {"questions", 18}, {"catalog", 800}})
                                       << "Правильно 17 из 20 ответов · вопросов каталога задето: 18 из 800";
        // The number of answers decides which text is used: with none, the three correct ones
        // given here are ignored.
        QTest::newRow("progress note before any answer")
            << TicketsTabRules::progress_note(QJsonObject{{"answered", 0}, {"correct", 3}})
            << "Пока нет ответов — начните с любого билета";
        QTest::newRow("repeat with mistakes") << TicketsTabRules::repeat_text(4) << "Повторить ошибки (4)";
        // Zero mistakes leave out the brackets as well as the number.
        QTest::newRow("repeat without") << TicketsTabRules::repeat_text(0) << "Повторить ошибки";
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    // The mark is inclusive: 90 passes and 89 does not.
    void the_pass_mark_is_the_exam_s()
    {
        QVERIFY(!TicketsTabRules::passed(89));
        QVERIFY(TicketsTabRules::passed(90));
        QVERIFY(TicketsTabRules::passed(100));
    }
};

// Strings and JSON are enough here, so the tests run on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TstTicketsTabRules)
#include "tst_tickets_tab_rules.moc"
