/*
 * Feeds AppSearch with small JSON lists, as a server might send them, and compares the items it
 * returns. The lists mix good entries with blanks, numbers in place of strings, absent fields and
 * entries that are no objects, so one query checks both the matching and what is skipped. The
 * helpers reduce the items to titles or subtitles for comparison in order. The last test joins the
 * kinds and checks how the limit on results is shared out.
 */
#include "main/app_search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Item = AppSearch::Item;
using Items = AppSearch::Items;

namespace {

// Text that does not parse, or whose top level is no array, gives an empty array, so a typing
// error in the JSON shows up as a search that finds nothing.
QJsonArray json_array(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

QStringList titles(const Items &items)
{
    QStringList out;
    for (const Item &item : items)
        out << item.title;
    return out;
}

QStringList subtitles(const Items &items)
{
    QStringList out;
    for (const Item &item : items)
        out << item.subtitle;
    return out;
}

// Question texts that a ticket search walks, with ids of letters, digits and marks.
const char *TICKETS = R"([
  {"id": "ab-01", "title": "Билет 1", "category": " AB ", "questions": [
    {"number": 1, "text": "Остановка и стоянка"}, {"number": 2, "text": "Стоянка у тротуара"}]},
  {"id": "ab-12", "title": " Билет 12 ", "category": "AB", "questions": [
    {"number": 7, "text": "Обгон на перекрёстке"}, {"text": "Обгон на мосту"}]},
  {"id": "cd-3", "category": "CD", "questions": [{"text": "Знак «Стоп»"}, 5]},
  {"id": "ab-01", "title": "Копия", "category": "AB", "questions": []},
  {"id": "t1/b2", "title": "Разметка", "category": "B", "questions": []},
  "not a ticket"
])";

// Five of these entries match "иван": s5 has a number for a name, s6 has none, s8 has the text
// "<null>", and the bare string at the end is no object. s7 has a real name but "<null>" details,
// which must not reach the subtitle.
const char *STUDENTS = R"([
            {"id": 17, "fullName": " Иванов Пётр ", "phone": " +7 900 ", "groupId": " Б-2 "},
            {"id": "s2", "fullName": "Иванова Анна", "active": false},
            {"id": "s3", "fullName": "Иван Сидоров", "active": true, "phone": ""},
            {"id": "s4", "fullName": "Петров Иван", "groupId": 12},
            {"id": "s5", "fullName": 42},
            {"id": "s6"},
            {"id": "s7", "fullName": "Иван Нулев", "phone": "<null>", "groupId": " <null> "},
            {"id": "s8", "fullName": "<null>"},
            "Иван"
        ])";

// The name sits one level down, in peer. c3, whose peer is a string, and c4, which has no peer,
// must be passed over; c5 is well formed and simply does not match.
const char *CHATS = R"([
            {"id": "c1", "peer": {"fullName": " Мария Инструктор "}},
            {"id": 2, "peer": {"fullName": "Мария Теория"}},
            {"id": "c3", "peer": "Мария"},
            {"id": "c4"},
            {"id": "c5", "peer": {"fullName": "Олег"}}
        ])";

} // namespace

class TstAppSearch : public QObject {
    Q_OBJECT

private slots:
    void only_two_characters_after_trimming_search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("searchable");
        QTest::newRow("one letter") << "a" << false;
        QTest::newRow("one letter in blanks") << "  a  " << false;
        QTest::newRow("two letters") << "сл" << true;
        QTest::newRow("empty") << "" << false;
    }
    void only_two_characters_after_trimming_search()
    {
        QFETCH(QString, query);
        QFETCH(bool, searchable);
        QCOMPARE(AppSearch::is_searchable(query), searchable);
        // "slots" is among the keys because its title "Слоты" contains "сл"; without a section
        // that matches, the two-letter row could not tell a search that ran from one that was
        // refused.
        QCOMPARE(AppSearch::sections(query, {"slots", "settings"}).isEmpty(), !searchable);
    }

    void sections_match_their_title_or_key_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("title in blanks and another case") << " Слот " << QStringList{"slots"};
        QTest::newRow("the key") << "exit" << QStringList{"exit"};
        QTest::newRow("the title of the exit tile") << "выход" << QStringList{"exit"};
        // "ты" ends "Слоты" and also occurs in the title of the tickets section, so both are
        // found.
        QTest::newRow("part of several") << "ты" << QStringList{"slots", "tickets"};
        QTest::newRow("nothing") << "zz" << QStringList{};
    }
    void sections_match_their_title_or_key()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, keys);
        const Items items = AppSearch::sections(query, {"home", "slots", "tickets", "settings", "exit"});
        QStringList found;
        for (const Item &item : items) {
            found << item.id;
            QCOMPARE(item.kind, AppSearch::KIND_SECTION);
            QCOMPARE(item.subtitle, QStringLiteral("Раздел"));
            QCOMPARE(item.glyph, QStringLiteral("▦"));
        }
        // Compares order as well as content: the hits come in the order in which the keys were
        // passed in.
        QCOMPARE(found, keys);
        if (keys == QStringList{"slots"})
            QCOMPARE(items.first().title, QStringLiteral("Слоты"));
    }

    void students_by_name_with_their_details()
    {
        const QJsonArray students = json_array(STUDENTS);
        const Items items = AppSearch::students(QStringLiteral("ИВАН"), students);
        QCOMPARE(titles(items),
                 QStringList({"Иванов Пётр", "Иванова Анна", "Иван Сидоров", "Петров Иван", "Иван Нулев"}));
        // The phone and the group are trimmed and joined with " · ", and a numeric group is
        // written out as "Группа 12". An inactive student shows "Неактивен"; with no detail left,
        // as for s3 with its empty phone and s7 with its "<null>" values, the subtitle falls back
        // to "Ученик".
        QCOMPARE(subtitles(items), QStringList({"+7 900 · Группа Б-2", "Неактивен", "Ученик", "Группа 12", "Ученик"}));
        // The server's "<null>" is no name to match.
        QVERIFY(AppSearch::students(QStringLiteral("nul"), students).isEmpty());
        // The id came as the number 17 and leaves as text, since Item::id is compared as a string.
        QCOMPARE(items.first().id, QStringLiteral("17"));
        QCOMPARE(items.first().kind, AppSearch::KIND_STUDENT);
        QCOMPARE(items.first().glyph, QStringLiteral("◍"));
    }

    void chats_by_the_peer_name()
    {
        const QJsonArray chats = json_array(CHATS);
        const Items items = AppSearch::chats(QStringLiteral("мари"), chats);
        QCOMPARE(titles(items), QStringList({"Мария Инструктор", "Мария Теория"}));
        QCOMPARE(items.at(1).id, QStringLiteral("2"));
        QCOMPARE(items.first().subtitle, QStringLiteral("Чат · открыть переписку"));
        QCOMPARE(items.first().glyph, QStringLiteral("✉"));
    }

    void tickets_by_title_id_digits_or_question_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("subtitles");
        // clang-format off
        QTest::newRow("title") << "билет 1" << QStringList{"ab-01", "ab-12"} << QStringList{"Билет · AB", "Билет · AB"};
        // Letters and marks are dropped from the id before the digits are compared, so "ab-01"
        // becomes "01". The later entry with the same id matches as well and must not be listed a
        // second time.
        QTest::newRow("digits of an id with letters and marks") << "01" << QStringList{"ab-01"} << QStringList{"Билет · AB"};
        // "t1/b2" becomes "12" once its letters and slash are gone, although the two digits do not
        // stand side by side. "ab-12" gives the same digits and comes first because it is earlier
        // in the list.
        QTest::newRow("digits of an id split by letters") << "12" << QStringList{"ab-12", "t1/b2"} << QStringList{"Билет · AB", "Билет · B"};
        QTest::newRow("digits in another order") << "21" << QStringList{} << QStringList{};
        QTest::newRow("part of the id") << "cd-" << QStringList{"cd-3"} << QStringList{"Билет · CD"};
        // Both questions of ab-01 contain "стоянк"; the ticket appears once, under the number of
        // the first of them.
        QTest::newRow("first matching question, listed once") << "стоянк" << QStringList{"ab-01"} << QStringList{"Вопрос №1"};
        QTest::newRow("question without a number") << "мосту" << QStringList{"ab-12"} << QStringList{"Вопрос №?"};
        // With no title in the ticket, the item takes the id as its title, which the test checks
        // for this id.
        QTest::newRow("question of a ticket without a title") << "стоп" << QStringList{"cd-3"} << QStringList{"Вопрос №?"};
        // clang-format on
    }
    void tickets_by_title_id_digits_or_question()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, subtitles);
        const Items items = AppSearch::tickets(query, json_array(TICKETS));
        QStringList found;
        for (const Item &item : items) {
            found << item.id;
            QCOMPARE(item.kind, AppSearch::KIND_TICKET);
            QCOMPARE(item.glyph, QStringLiteral("✓"));
        }
        QCOMPARE(found, ids);
        // The leading :: is needed because the fetched column of the same name hides the helper
        // function in this scope.
        QCOMPARE(::subtitles(items), subtitles);
        if (ids == QStringList{"cd-3"})
            QCOMPARE(items.first().title, QStringLiteral("cd-3"));
        // The cast gives the null pointer the store's type and so picks the overload that takes a
        // store. No store means no results, whatever the query.
        QVERIFY(AppSearch::tickets(query, static_cast<TicketStore *>(nullptr)).isEmpty());
    }

    void all_joins_the_kinds_in_order_and_cuts_the_later_ones_first()
    {
        QJsonArray students;
        QJsonArray chats;
        // Every name made here contains "Тест" and so matches "ст"; six of each kind are enough to
        // run past the limit.
        for (int i = 0; i < 6; ++i) {
            students.append(
                QJsonObject{{"id", QString::number(i)}, {"fullName", QStringLiteral("Тест ученик %1").arg(i)}});
            chats.append(QJsonObject{{"id", QString::number(i)},
                                     {"peer", QJsonObject{{"fullName", QStringLiteral("Тест чат %1").arg(i)}}}});
        }
        // "ст" finds sections by their keys here, then every student and chat.
        const QStringList keys{"instructor", "students", "settings"};
        const Items items = AppSearch::all(QStringLiteral("ст"), keys, students, chats, nullptr);
        QCOMPARE(items.size(), AppSearch::MAX_RESULTS);
        QStringList kinds;
        for (const Item &item : items)
            kinds << item.kind;
        // The number of section hits is asked for, not written down, so the slices below follow
        // the titles and keys of the sections. With 2 hits, places 0 and 1 are sections and places
        // 2 to 7 the six students.
        const int sections = int(AppSearch::sections(QStringLiteral("ст"), keys).size());
        QVERIFY(sections > 0);
        QCOMPARE(kinds.mid(0, sections), QStringList(sections, AppSearch::KIND_SECTION));
        QCOMPARE(kinds.mid(sections, 6), QStringList(6, AppSearch::KIND_STUDENT));
        // The chats get what is left after the sections and the six students. The students are
        // thus complete while the chats are cut, which shows that the limit is taken from the end
        // of the joined list.
        QCOMPARE(kinds.mid(sections + 6), QStringList(AppSearch::MAX_RESULTS - sections - 6, AppSearch::KIND_CHAT));
    }
};

QTEST_GUILESS_MAIN(TstAppSearch)
#include "tst_app_search.moc"
