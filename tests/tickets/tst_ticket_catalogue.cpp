/*
 * Checks the ticket catalogue built into the app, once through TicketStore and otherwise as raw
 * JSON from the same resource. The raw reading matters because a lenient reader could hide a
 * malformed entry, while these checks name the ticket and question that break a rule. The rules
 * cover unique trimmed ids, the size of a ticket, the numbering, the answers with their right
 * index, and explanations that cite a rule. The tests do not depend on one another and share just
 * the helper that loads the tickets.
 */
#include "temp_data_folder.h"
#include "tickets/ticket_progress.h"
#include "tickets/ticket_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The catalogue packaged with the app, as the store reads it from the resource.

namespace {

// An explanation names the rule it rests on: an item of the traffic rules, an article of the
// code of offences, the basic provisions or an annex of the rules.
const QRegularExpression
    kRule(QStringLiteral("(п\\.\\s*\\d+(\\.\\d+)*|ПДД|КоАП|ст\\.\\s*\\d+|Основных положени|Приложени|Перечн|477н)"));

// A resource that cannot be opened gives an empty array, and a loop over it checks nothing. The
// tests that walk the tickets therefore also require that something was there.
QJsonArray packaged_tickets()
{
    QFile file(TicketStore::CATALOG_PATH);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("tickets").toArray();
}

} // namespace

class TicketCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void store_reads_the_packaged_catalogue();
    void every_ticket_is_well_formed();
    void every_question_is_well_formed();
    void both_categories_are_complete();
};

void TicketCatalogueTest::store_reads_the_packaged_catalogue()
{
    TempDataFolder dir;
    // A warning that the catalogue is missing would otherwise only be printed; here it fails the
    // test.
    QTest::failOnWarning(QRegularExpression("TicketStore"));
    TicketStore store(TicketProgress::open(dir.path(TicketProgress::FILE_NAME)));
    QVERIFY(!store.tickets().isEmpty());
    // Equal sizes show that the store drops no entry of the file.
    QCOMPARE(store.tickets().size(), packaged_tickets().size());
    QCOMPARE(store.categories(), (QStringList{"AB", "CD"}));
    QCOMPARE(store.selected_category(), QString("AB"));
}

void TicketCatalogueTest::every_ticket_is_well_formed()
{
    const QJsonArray tickets = packaged_tickets();
    QVERIFY(!tickets.isEmpty());
    QSet<QString> ids;
    for (const QJsonValue &entry : tickets) {
        QVERIFY(entry.isObject());
        const QJsonObject ticket = entry.toObject();
        const QString id = ticket.value("id").toString();
        QVERIFY2(!id.trimmed().isEmpty() && id == id.trimmed(), qPrintable(id));
        QVERIFY2(!ids.contains(id), qPrintable("ticket id twice: " + id));
        ids.insert(id);
        QVERIFY2(!ticket.value("title").toString().trimmed().isEmpty(), qPrintable(id));
        const QString category = ticket.value("category").toString();
        QVERIFY2(category == "AB" || category == "CD", qPrintable(id + ": " + category));
        // A missing questions key reads as an empty array, so the exact size catches that as well.
        QCOMPARE(ticket.value("questions").toArray().size(), 20);
    }
}

void TicketCatalogueTest::every_question_is_well_formed()
{
    QSet<QString> ids;
    int seen = 0;
    for (const QJsonValue &entry : packaged_tickets()) {
        const QJsonArray questions = entry.toObject().value("questions").toArray();
        for (qsizetype i = 0; i < questions.size(); ++i) {
            QVERIFY(questions.at(i).isObject());
            const QJsonObject question = questions.at(i).toObject();
            const QString id = question.value("id").toString();
            const QByteArray where = (entry.toObject().value("id").toString() + "/" + id).toUtf8();
            // Statistics are kept by the trimmed id across the whole catalogue.
            QVERIFY2(!id.trimmed().isEmpty() && id == id.trimmed(), where);
            QVERIFY2(!ids.contains(id), "question id twice: " + where);
            ids.insert(id);
            // Numbers start again at 1 in each ticket and follow the position. For a fraction
            // toInt() gives 0, so a number like 1.5 fails too.
            QVERIFY2(question.value("number").isDouble() && question.value("number").toInt() == i + 1, where);
            QVERIFY2(!question.value("text").toString().trimmed().isEmpty(), where);
            const QJsonArray answers = question.value("answers").toArray();
            QVERIFY2(answers.size() >= 2 && answers.size() <= 4, where);
            for (const QJsonValue &answer : answers)
                QVERIFY2(answer.isString() && !answer.toString().trimmed().isEmpty(), where);
            const QJsonValue correct = question.value("correct");
            // For a number that is no whole int, toInt(-1) gives -1: 1.5 is compared with -1 and
            // fails. A stored -1 passes this line and is caught by the range check below.
            QVERIFY2(correct.isDouble() && correct.toDouble() == correct.toInt(-1), where);
            QVERIFY2(correct.toInt() >= 0 && correct.toInt() < answers.size(), where);
            const QString explanation = question.value("explanation").toString();
            QVERIFY2(!explanation.trimmed().isEmpty(), where);
            QVERIFY2(kRule.match(explanation).hasMatch(), "names no rule: " + where);
            ++seen;
        }
    }
    // Without this the test would pass on a catalogue that has no questions at all.
    QVERIFY(seen > 0);
}

void TicketCatalogueTest::both_categories_are_complete()
{
    int ab = 0;
    int cd = 0;
    for (const QJsonValue &entry : packaged_tickets()) {
        const QString category = entry.toObject().value("category").toString();
        ab += category == "AB";
        cd += category == "CD";
    }
    // Lower bounds, so further tickets do not break the test. At 20 questions a ticket they mean
    // at least 400 questions of AB and 200 of CD.
    QVERIFY2(ab >= 20, qPrintable(QStringLiteral("%1 tickets of AB").arg(ab)));
    QVERIFY2(cd >= 10, qPrintable(QStringLiteral("%1 tickets of CD").arg(cd)));
}

QTEST_GUILESS_MAIN(TicketCatalogueTest)
#include "tst_ticket_catalogue.moc"
