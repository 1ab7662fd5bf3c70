/*
 * Checks the home section's rules as plain functions: reading ISO times, picking the nearest
 * lessons, wording labels and statuses, merging materials and preparing export records. Most tests
 * are tables, where a _data slot fills the rows and the slot of the same name runs once for each.
 * The current moment and the zone offset in seconds are passed in as arguments, so results do not
 * depend on the machine's clock. Slots carry a wall-clock date and time and need the offset to be
 * placed in UTC, while schedule items carry a full ISO start.
 */
#include "tabs/home_tab_rules.h"

#include <QDateTime>
#include <QTest>

using namespace HomeTabRules;

namespace {

// Turns an ISO text into seconds since the epoch. Qt takes a text without a zone as the machine's
// local time, so every text passed here ends in Z.
qint64 at(const char *utc)
{
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toSecsSinceEpoch();
}

QJsonObject slot(const char *id, const char *date, const char *time, const char *status)
{
    return QJsonObject{{"id", id}, {"date", date}, {"time", time}, {"status", status}, {"teacherName", "Петров"}};
}

} // namespace

class TestHomeTabRules : public QObject {
    Q_OBJECT

private slots:
    void iso_reading_data();
    void iso_reading();
    void upcoming_data();
    void upcoming();
    void status_texts_data();
    void status_texts();
    void time_labels_data();
    void time_labels();
    void materials();
    void export_records_skip_cancelled();
};

void TestHomeTabRules::iso_reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // -1: unreadable
    // clang-format off
    QTest::newRow("plus colon") << "2026-11-15T10:00:00+03:00" << at("2026-11-15T07:00:00Z");
    QTest::newRow("zulu") << "2026-11-15T10:00:00Z" << at("2026-11-15T10:00:00Z");
    // The fraction is skipped and the offset may lack its colon: 10:00 at +0300 is 07:00 UTC.
    QTest::newRow("fraction four digits") << "2026-11-15T10:00:00.000+0300" << at("2026-11-15T07:00:00Z");
    QTest::newRow("minus") << "2026-11-15T10:00:00-05:00" << at("2026-11-15T15:00:00Z");
    // Spaces around the text are ignored and a missing zone counts as UTC, whereas missing seconds
    // or a missing T, in the rows below, make the text unreadable.
    QTest::newRow("no zone") << " 2026-11-15T10:00:00 " << at("2026-11-15T10:00:00Z");
    QTest::newRow("no seconds") << "2026-11-15T10:00" << qint64(-1);
    QTest::newRow("no T") << "2026-11-15 10:00:00" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    // clang-format on
}

void TestHomeTabRules::iso_reading()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const std::optional<qint64> read = read_iso(text);
    // An empty optional is folded into -1 to fit one column, so no row can expect the real moment
    // one second before the epoch.
    QCOMPARE(read.value_or(-1), expected);
}

void TestHomeTabRules::upcoming_data()
{
    QTest::addColumn<QJsonArray>("slot_list");
    QTest::addColumn<QJsonArray>("schedule");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("ids");
    // Now is 2026-11-14 12:00 UTC throughout.
    QTest::newRow("statuses and past") << QJsonArray{slot("a", "2026-11-15", "10:00", "booked"),
                                                     slot("b", "2026-11-15", "12:30", "cancel_requested"),
                                                     slot("c", "2026-11-15", "14:00", "free"),
                                                     slot("d", "2026-11-13", "10:00", "booked")}
                                       << QJsonArray() << 0 << QStringList{"a", "b"};
    // The repeated id "a" is taken once. The event "e" starts at the same moment but has its own
    // id, so it stays, after the slot.
    QTest::newRow("same id once, slot beside event")
        << QJsonArray{slot("a", "2026-11-15", "10:00", "booked"), slot("a", "2026-11-15", "10:00", "booked")}
        << QJsonArray{QJsonObject{{"id", "e"}, {"startsAt", "2026-11-15T10:00:00Z"}}} << 0 << QStringList{"a", "e"};
    // "x" is cancelled, and "y" has no seconds, so its start cannot be read. "z" starts at 06:00
    // UTC on the 15th, which is after now.
    QTest::newRow("cancelled item, bad start")
        << QJsonArray()
        << QJsonArray{QJsonObject{{"id", "x"}, {"startsAt", "2026-11-15T10:00:00Z"}, {"status", "cancelled"}},
                      QJsonObject{{"id", "y"}, {"startsAt", "2026-11-15T10:00"}},
                      QJsonObject{{"id", "z"}, {"startsAt", "2026-11-15T09:00:00+03:00"}}}
        << 0 << QStringList{"z"};
    QJsonArray seven;
    for (int i = 0; i < 7; ++i)
        seven.append(slot(QByteArray::number(6 - i).constData(), "2026-11-16", "08:00", "booked"));
    // Gives each slot an hour that follows its id: the first, id 6, gets 14:00 and the last, id 0,
    // gets 08:00. The list thus arrives latest first, and the right answer needs sorting before
    // the cut to five. toObject() returns a copy, so the changed slot is written back.
    for (int i = 0; i < 7; ++i) {
        QJsonObject s = seven.at(i).toObject();
        s["time"] = QStringLiteral("%1:00").arg(8 + (6 - i), 2, 10, QLatin1Char('0'));
        seven[i] = s;
    }
    QTest::newRow("five of seven, earliest first")
        << seven << QJsonArray() << 0 << QStringList{"0", "1", "2", "3", "4"};
    // 10:00 on the wall clock three hours east is 07:00 UTC: still after now in UTC+3 terms.
    QTest::newRow("offset applied") << QJsonArray{slot("a", "2026-11-14", "14:00", "booked"),
                                                  slot("b", "2026-11-14", "16:00", "booked")}
                                    << QJsonArray() << 3 * 3600 << QStringList{"b"};
}

void TestHomeTabRules::upcoming()
{
    QFETCH(QJsonArray, slot_list);
    QFETCH(QJsonArray, schedule);
    QFETCH(int, offset);
    QFETCH(QStringList, ids);
    const QJsonArray entries = upcoming_entries(slot_list, schedule, at("2026-11-14T12:00:00Z"), offset);
    QStringList got;
    for (const QJsonValue &entry : entries)
        got << entry.toObject().value("id").toString();
    // The ids are compared in order, so this checks the sorting as well as the choice.
    QCOMPARE(got, ids);
}

void TestHomeTabRules::status_texts_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("booked") << "booked" << "записан";
    QTest::newRow("cancel") << "cancel_requested" << "запрошена отмена";
    QTest::newRow("completed") << "completed" << "проведено";
    QTest::newRow("planned") << "planned" << "запланировано";
    // A status without a wording of its own is shown as it came.
    QTest::newRow("other") << "moved" << "moved";
    // clang-format on
}

void TestHomeTabRules::status_texts()
{
    QFETCH(QString, status);
    QFETCH(QString, text);
    QCOMPARE(status_text(status), text);
}

void TestHomeTabRules::time_labels_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("label");
    QTest::newRow("today") << at("2026-11-14T08:00:00Z") << at("2026-11-14T10:00:00Z") << 0 << "Сегодня\n10:00";
    // Days are counted in local time: now is 00:30 on the 15th and the start 10:00 on the 16th, so
    // one day apart, although the UTC dates are two apart.
    QTest::newRow("tomorrow after local midnight east")
        << at("2026-11-14T21:30:00Z") << at("2026-11-16T07:00:00Z") << 3 * 3600 << "Завтра\n10:00";
    QTest::newRow("later") << at("2026-11-14T08:00:00Z") << at("2026-11-20T10:00:00Z") << 0 << "20.11\n10:00";
}

void TestHomeTabRules::time_labels()
{
    QFETCH(qint64, now);
    QFETCH(qint64, start);
    QFETCH(int, offset);
    QFETCH(QString, label);
    QCOMPARE(time_label(double(start), now, offset), label);
    // A missing start gives a dash, whatever the current moment and offset are.
    QCOMPARE(time_label(QJsonValue(), now, offset), QStringLiteral("—"));
}

void TestHomeTabRules::materials()
{
    QJsonArray instructor, theory;
    // Ids 0 to 4 are dated 1 to 5 January, so a higher id is newer.
    for (int i = 0; i < 5; ++i)
        instructor.append(
            QJsonObject{{"id", QString::number(i)}, {"updatedAt", QStringLiteral("2026-01-0%1").arg(i + 1)}});
    // Id "0" is already among the instructor's materials and is dropped. The two without an id are
    // both kept, though their titles match: 5 + 2 = 7.
    theory.append(QJsonObject{{"id", "0"}, {"title", "повтор"}});
    theory.append(QJsonObject{{"title", "без id"}});
    theory.append(QJsonObject{{"title", "без id"}});
    const QJsonArray merged = merge_materials({instructor, theory});
    QCOMPARE(merged.size(), 7);
    const QJsonArray latest = latest_materials(merged);
    QCOMPARE(latest.size(), MATERIALS_LIMIT);
    QCOMPARE(latest.at(0).toObject().value("id").toString(), QStringLiteral("4"));
    // Newest first gives ids 4, 3, 2, 1; the materials without a date do not push ahead of them.
    QCOMPARE(latest.at(3).toObject().value("id").toString(), QStringLiteral("1"));
    // A missing summary gets the stock wording, but one that is present and empty stays empty.
    QCOMPARE(material_summary(QJsonObject{}), QStringLiteral("Без описания"));
    QCOMPARE(material_summary(QJsonObject{{"summary", ""}}), QString());
    // Without a body the view falls back to the summary, and without a title to «Материал».
    QCOMPARE(material_view_text(QJsonObject{{"summary", "s"}, {"body", QJsonValue()}}),
             QStringLiteral("Материал\n\ns"));
    QCOMPARE(material_view_text(QJsonObject{{"title", "T"}}), QStringLiteral("T\n\nНет содержания"));
    // Seven materials are reported as 4, since the count stops at the limit of the list.
    QVERIFY(summary_line(QJsonObject{}, 5, 7).endsWith(QStringLiteral("ближайших: 5 · новых материалов: 4")));
    // 21:30 UTC is 00:30 on the 15th at +3 hours, so the window opens on the local date and ends
    // 14 days later.
    QCOMPARE(slot_window(at("2026-11-14T21:30:00Z"), 3 * 3600, DAYS_AHEAD),
             std::make_pair(QStringLiteral("2026-11-15"), QStringLiteral("2026-11-29")));
}

void TestHomeTabRules::export_records_skip_cancelled()
{
    // No current moment is passed, so unlike the nearest lessons the export keeps past items: the
    // one of 10 November stays and only the cancelled one is left out.
    const QJsonArray records =
        export_records(QJsonArray{slot("a", "2026-11-15", "10:00", "booked")},
                       QJsonArray{QJsonObject{{"startsAt", "2026-11-15T09:00:00Z"}, {"status", "cancelled"}},
                                  QJsonObject{{"startsAt", "2026-11-10T09:00:00Z"}}},
                       3 * 3600);
    QCOMPARE(records.size(), 2);
    const QJsonObject item = records.at(1).toObject();
    QCOMPARE(item.value("date").toString(), QStringLiteral("2026-11-10"));
    // The UTC start is written in local time: 09:00 plus three hours. The item names no place and
    // gets «Теория».
    QCOMPARE(item.value("time").toString(), QStringLiteral("12:00"));
    QCOMPARE(item.value("place").toString(), QStringLiteral("Теория"));
    QCOMPARE(status_line(2, 5), QStringLiteral("Непрочитанных чатов: 2"));
    // With no unread chats the second number decides: 4 gives the message and 3 gives an empty
    // line. Unread chats come first, even with 5.
    QCOMPARE(status_line(0, 4), QStringLiteral("Нет связи с сервером — данные не загрузились"));
    QCOMPARE(status_line(0, 3), QString());
}

// Runs without an application object, as the rules need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestHomeTabRules)
#include "tst_home_tab_rules.moc"
