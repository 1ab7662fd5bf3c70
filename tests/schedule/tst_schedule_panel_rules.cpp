/*
 * Checks three decisions of the schedule panel from tables, with no model, server or widget: how
 * many lessons lie ahead, what a health report should start, and when an empty server list must
 * not replace the cached one. Each function ending in _data fills the rows, and the function of
 * the same name runs once for each row.
 */
#include "schedule/schedule_panel_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using SchedulePanelRules::HealthAction;

// Needed for the "expected" column of the health table, since test tables store their values by
// meta-type.
Q_DECLARE_METATYPE(SchedulePanelRules::HealthAction)

namespace {

// Builds a slot record for the tables. An empty date or time leaves the key out altogether, which
// is how the rows "no time" and "no date" get an incomplete record.
QJsonObject slot(const QString &status, const QString &date, const QString &time, const QString &student = "me")
{
    QJsonObject record{{"id", date + time}, {"status", status}, {"studentId", student}};
    if (!date.isEmpty())
        record.insert("date", date);
    if (!time.isEmpty())
        record.insert("time", time);
    return record;
}

} // namespace

class TestSchedulePanelRules : public QObject {
    Q_OBJECT

private slots:
    void upcoming_lessons_data();
    void upcoming_lessons();
    void health_report_data();
    void health_report();
    void empty_reply_keeps_cache_data();
    void empty_reply_keeps_cache();
};

void TestSchedulePanelRules::upcoming_lessons_data()
{
    QTest::addColumn<QJsonObject>("slot");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("expected");

    // "Now" is 2026-03-10 12:30 local time.
    // clang-format off
    QTest::newRow("booked later today") << slot("booked", "2026-03-10", "14:00") << "student" << 1;
    QTest::newRow("starting this minute") << slot("booked", "2026-03-10", "12:30") << "student" << 1;
    QTest::newRow("begun a minute ago") << slot("booked", "2026-03-10", "12:29") << "student" << 0;
    QTest::newRow("cancel asked tomorrow") << slot("cancel_requested", "2026-03-11", "08:00") << "student" << 1;
    // Without a time the lesson counts from 00:00, which lies before 12:30 on the same day, so the
    // result is 0.
    QTest::newRow("no time: from midnight") << slot("booked", "2026-03-10", "") << "student" << 0;
    // Without a date there is nothing to compare with "now", so the lesson still counts.
    QTest::newRow("no date: not begun") << slot("booked", "", "10:00") << "student" << 1;
    QTest::newRow("free slot") << slot("free", "2026-03-11", "10:00") << "student" << 0;
    QTest::newRow("completed") << slot("completed", "2026-03-11", "10:00") << "student" << 0;
    // Ownership matters in student mode alone: the same slot of "other" gives 0 here and 1 in the
    // two rows after it.
    QTest::newRow("another student's, student mode") << slot("booked", "2026-03-11", "10:00", "other") << "student" << 0;
    QTest::newRow("another student's, teacher mode") << slot("booked", "2026-03-11", "10:00", "other") << "teacher" << 1;
    QTest::newRow("another student's, admin mode") << slot("booked", "2026-03-11", "10:00", "other") << "admin" << 1;
    // clang-format on
}

void TestSchedulePanelRules::upcoming_lessons()
{
    QFETCH(QJsonObject, slot);
    QFETCH(QString, mode);
    QFETCH(int, expected);
    // The 40 seconds are deliberate: a lesson at 12:30 must still count at 12:30:40, while one at
    // 12:29 must not, so the comparison goes by whole minutes.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 30, 40));
    QCOMPARE(SchedulePanelRules::upcoming_lessons_count(QJsonArray{slot}, mode, "me", now), expected);
    // A student without an id owns nothing.
    if (mode == QLatin1String("student"))
        QCOMPARE(SchedulePanelRules::upcoming_lessons_count(QJsonArray{slot}, mode, QString(), now), 0);
}

void TestSchedulePanelRules::health_report_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("syncing");
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<HealthAction>("expected");

    // Both reasons to act are present here, two queued changes and the offline mark, and the
    // replay wins over the plain load.
    QTest::newRow("back with changes queued") << true << true << false << false << 2 << true << HealthAction::Replay;
    QTest::newRow("back, offline mark set") << true << true << false << false << 0 << true << HealthAction::Load;
    QTest::newRow("online and up to date") << true << true << false << false << 0 << false << HealthAction::Nothing;
    QTest::newRow("still offline") << false << true << false << false << 2 << true << HealthAction::Nothing;
    QTest::newRow("hidden") << true << false << false << false << 2 << true << HealthAction::Nothing;
    // A running load or replay blocks a second one even with changes queued, so two runs never
    // start from one report.
    QTest::newRow("a load runs") << true << true << true << false << 2 << true << HealthAction::Nothing;
    QTest::newRow("a replay runs") << true << true << false << true << 2 << true << HealthAction::Nothing;
}

void TestSchedulePanelRules::health_report()
{
    QFETCH(bool, online);
    QFETCH(bool, visible);
    QFETCH(bool, loading);
    QFETCH(bool, syncing);
    QFETCH(int, pending);
    QFETCH(bool, offline);
    QFETCH(HealthAction, expected);
    QCOMPARE(SchedulePanelRules::on_health_report(online, visible, loading, syncing, pending, offline), expected);
}

void TestSchedulePanelRules::empty_reply_keeps_cache_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("cached");
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("expected");

    // The cache is kept when three things hold together: the server's list is empty, the cache is
    // not, and a change is queued. Each later row breaks one of them.
    QTest::newRow("empty over cache with a change queued") << 0 << 1 << 1 << true;
    QTest::newRow("empty over cache, nothing queued") << 0 << 1 << 0 << false;
    QTest::newRow("empty over an empty cache") << 0 << 0 << 1 << false;
    QTest::newRow("a list over cache with changes") << 1 << 3 << 2 << false;
}

void TestSchedulePanelRules::empty_reply_keeps_cache()
{
    QFETCH(int, server);
    QFETCH(int, cached);
    QFETCH(int, pending);
    QFETCH(bool, expected);
    // Makes the given number of slots on one day: 3 gives 10:00, 11:00 and 12:00, and 0 gives an
    // empty list. The single digit put into the hour keeps times valid for up to ten slots.
    auto list = [](int count) {
        QJsonArray slots_list;
        for (int i = 0; i < count; ++i)
            slots_list.append(slot("free", "2026-03-11", QStringLiteral("1%1:00").arg(i)));
        return slots_list;
    };
    QCOMPARE(SchedulePanelRules::empty_reply_keeps_cache(list(server), list(cached), pending), expected);
}

QTEST_MAIN(TestSchedulePanelRules)
#include "tst_schedule_panel_rules.moc"
