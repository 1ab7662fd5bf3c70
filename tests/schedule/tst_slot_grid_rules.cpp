/*
 * Checks how slot records become what a schedule grid shows: the state and caption of a cell,
 * whether the cell is enabled, the text of a day header and the index by day and time. Functions
 * ending in _data fill rows, and QTest runs the function of the same name without that ending once
 * per row, fetching columns by name. The computed state feeds the caption, and a DayMap feeds
 * day_counts, whose result feeds the header text. No test leaves state behind for another, so rows
 * can be added or reordered.
 */
#include "schedule/slot_grid_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace SlotGridRules;

namespace {

// Passed to slot_state as the viewer's id, so a row with this student id describes the viewer's
// own slot.
const QString SELF = QStringLiteral("me");

QJsonObject slot(const QString &status, const QString &student = {}, const QString &name = {})
{
    QJsonObject record{{"id", "s"}, {"date", "2026-03-10"}, {"time", "09:30"}, {"status", status}};
    // An empty argument leaves the key out, so such rows exercise a missing field and not an empty
    // text.
    if (!student.isEmpty())
        record.insert("studentId", student);
    if (!name.isEmpty())
        record.insert("studentName", name);
    return record;
}

} // namespace

class TestSlotGridRules : public QObject {
    Q_OBJECT

private slots:
    void state_and_caption_data();
    void state_and_caption();
    void empty_time_per_mode_data();
    void empty_time_per_mode();
    void header_text_data();
    void header_text();
    void index_keeps_what_the_grid_draws();
};

void TestSlotGridRules::state_and_caption_data()
{
    QTest::addColumn<QJsonObject>("slot");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("caption");

    // clang-format off
    QTest::newRow("free for a student") << slot("free") << "student" << "free" << "свободно";
    // Blanks around the status must not change the reading.
    QTest::newRow("free for a teacher") << slot(" free ") << "teacher" << "free" << "свободно";
    QTest::newRow("own booking") << slot("booked", SELF) << "student" << "mine" << "вы записаны";
    QTest::newRow("another student's booking") << slot("booked", "other") << "student" << "taken" << "занято";
    // The id equals the viewer's, yet the state is taken: ownership shows in student mode, not in
    // admin mode.
    QTest::newRow("booking seen by an admin") << slot("booked", SELF) << "admin" << "taken" << "занято";
    QTest::newRow("booking seen by its teacher") << slot("booked", "st1", "Петров Пётр") << "teacher" << "booked_teacher" << "Петров Пётр";
    QTest::newRow("booking without a name") << slot("booked", "st1") << "teacher" << "booked_teacher" << "Ученик";
    QTest::newRow("name of 12 characters") << slot("booked", "st1", "Абвгдеёжзийк") << "teacher" << "booked_teacher" << "Абвгдеёжзийк";
    // Twelve characters still fit whole. With 13 the caption keeps the first 11 and adds the
    // ellipsis, which makes 12 again.
    QTest::newRow("name of 13 characters") << slot("booked", "st1", "Абвгдеёжзийкл") << "teacher" << "booked_teacher" << "Абвгдеёжзий…";
    QTest::newRow("own cancellation request") << slot("cancel_requested", SELF) << "student" << "cancel_mine" << "запрошена отмена";
    QTest::newRow("another's cancellation request") << slot("cancel_requested", "other") << "student" << "cancel" << "отмена?";
    QTest::newRow("request seen by a teacher") << slot("cancel_requested", "st1") << "teacher" << "cancel" << "отмена?";
    QTest::newRow("completed") << slot("completed", SELF) << "student" << "completed" << "проведено";
    QTest::newRow("missed") << slot("missed") << "teacher" << "missed" << "пропуск";
    QTest::newRow("closed") << slot("cancelled") << "admin" << "cancelled" << "закрыто";
    // An unrecognized status reads as taken, so a slot in an unfamiliar state does not look free.
    QTest::newRow("unknown status") << slot("archived") << "teacher" << "taken" << "занято";
    // The record exists but has no status, and its caption is blank. With an empty record the next
    // test expects "+" for a teacher.
    QTest::newRow("empty status") << slot("") << "teacher" << "none" << "";
    // clang-format on
}

void TestSlotGridRules::state_and_caption()
{
    QFETCH(QJsonObject, slot);
    QFETCH(QString, mode);
    QFETCH(QString, state);
    QFETCH(QString, caption);
    const QString shown_state = slot_state(slot, mode, SELF);
    QCOMPARE(shown_state, state);
    // The caption is built from the computed state, not the expected one, so the two calls are
    // checked as a chain. A wrong state ends the row earlier, because QCOMPARE returns on failure.
    QCOMPARE(cell_caption(shown_state, slot, mode), caption);
    QVERIFY(cell_enabled(true, mode));
}

void TestSlotGridRules::empty_time_per_mode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("teacher") << "teacher"
                             << "+" << true;
    QTest::newRow("student") << "student"
                             << "—" << false;
    QTest::newRow("admin") << "admin"
                           << "—" << false;
}

void TestSlotGridRules::empty_time_per_mode()
{
    QFETCH(QString, mode);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    // The empty record stands for a time at which no slot exists.
    QCOMPARE(cell_caption(STATE_NONE, {}, mode), caption);
    // With false as the first argument the mode decides, and the teacher alone gets an enabled
    // cell. The previous test passes true and expects an enabled cell in each mode it uses.
    QCOMPARE(cell_enabled(false, mode), enabled);
}

void TestSlotGridRules::header_text_data()
{
    QTest::addColumn<QStringList>("statuses"); // by lesson time; "" leaves the time unopened
    QTest::addColumn<int>("pending"); // how many of them wait for a queued change
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("nothing opened") << QStringList{} << 0 << true << "▾ Сегодня, 10 марта · нет слотов";
    QTest::newRow("two of three free") << QStringList{"free", "booked", "free"} << 0 << true << "▾ Сегодня, 10 марта · свободно: 2";
    QTest::newRow("all booked") << QStringList{"booked", "booked", "booked"} << 0 << false << "▸ Сегодня, 10 марта · нет свободных";
    QTest::newRow("one changed offline") << QStringList{"booked", "booked", "booked"} << 1 << true << "▾ Сегодня, 10 марта · нет свободных · ⏳1";
    QTest::newRow("free and pending") << QStringList{"free", "free", "", "booked"} << 2 << false << "▸ Сегодня, 10 марта · свободно: 2 · ⏳2";
    // clang-format on
}

void TestSlotGridRules::header_text()
{
    QFETCH(QStringList, statuses);
    QFETCH(int, pending);
    QFETCH(bool, expanded);
    QFETCH(QString, text);
    DayMap day;
    for (int i = 0; i < statuses.size(); ++i) {
        // The place in the list selects the lesson time, so an unopened time has to be skipped by
        // place and cannot just be left out of the row.
        if (statuses.at(i).isEmpty())
            continue;
        QJsonObject record{{"time", TIMES.at(i)}, {"status", statuses.at(i)}};
        // Both forms of the mark must count, so even places get a text and odd places get true.
        // With pending 2, place 0 holds "book", place 1 holds true, and the header ends in ⏳2.
        // Blank places are skipped earlier, so they would add nothing to the count.
        if (i < pending)
            record.insert("pending", i % 2 == 0 ? QJsonValue("book") : QJsonValue(true));
        day.insert(TIMES.at(i), record);
    }
    // A slot at a time outside the nine is never counted.
    day.insert(QStringLiteral("10:00"), QJsonObject{{"time", "10:00"}, {"status", "free"}, {"pending", true}});
    QCOMPARE(day_header_text(QStringLiteral("Сегодня, 10 марта"), day_counts(day), expanded), text);
}

void TestSlotGridRules::index_keeps_what_the_grid_draws()
{
    const QJsonArray list{
        QJsonObject{{"id", "old"}, {"date", "2026-03-09"}, {"time", "08:00"}, {"status", "free"}},
        QJsonObject{{"id", "first"}, {"date", "2026-03-10"}, {"time", "08:00"}, {"status", "free"}},
        QJsonObject{{"id", "second"}, {"date", " 2026-03-10 "}, {"time", "08:00 "}, {"status", "booked"}},
        QJsonObject{{"id", "no time"}, {"date", "2026-03-11"}, {"time", "  "}},
        QJsonObject{{"id", "no date"}, {"time", "08:00"}},
        QJsonValue("not a record"),
        QJsonValue(),
        QJsonObject{{"id", "ten"}, {"date", "2026-03-12"}, {"time", "10:00"}, {"status", "free"}},
    };
    // "old" lies before the first day, while the first day itself is kept. "second" trims to the
    // same day and time as "first" and replaces it. Records with a blank time or no date, the text
    // and the null are dropped, which leaves two days.
    const QHash<QString, DayMap> days = index_slots(list, QStringLiteral("2026-03-10"));
    QCOMPARE(days.keys().size(), 2);
    QCOMPARE(days.value("2026-03-10").value("08:00").value("id").toString(), QStringLiteral("second"));
    QVERIFY(days.value("2026-03-12").contains("10:00"));
    // The index keeps the 10:00 slot although the day counts pass over it.
    QCOMPARE(day_counts(days.value("2026-03-12")).opened, 0);
}

// These rules need no event loop, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestSlotGridRules)
#include "tst_slot_grid_rules.moc"
