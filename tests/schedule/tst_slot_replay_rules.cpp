/*
 * Runs three static rules over made-up changes, server slots and failed outcomes, with no server
 * and no event loop. One rule decides from the server's slots whether a refused change has in fact
 * taken effect, one whether a failure means the change is given up, and one words the warning for
 * a change given up. Each test has a _data function whose rows Qt Test passes to it one at a time,
 * the columns matched by name and type. The rows share no state, so their order carries no
 * meaning.
 */
#include "schedule/slot_replay_rules.h"

#include <QTest>

// Whether a refused repeat finds the change already on the server: the replay counts it as sent
// only then, so a change whose first answer was lost is neither applied twice nor reported as
// refused.
class TestSlotReplayRules : public QObject {
    Q_OBJECT

private slots:
    void already_applied_data();
    void already_applied();
    void drop_statuses_data();
    void drop_statuses();
    void drop_warnings_data();
    void drop_warnings();
};

void TestSlotReplayRules::already_applied_data()
{
    // The columns status and student describe the server's slot s1, not the change; the change
    // itself is in op.
    QTest::addColumn<QJsonObject>("op");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("student");
    QTest::addColumn<bool>("applied");

    // Builds a change for slot s1 on 2026-03-12 at 08:00. Entries of extra go in last and replace
    // those of the same key, which is how one row below swaps the slotId.
    const auto op = [](const QString &kind, const QJsonObject &extra = {}) {
        QJsonObject made{{"kind", kind}, {"slotId", "s1"}, {"date", "2026-03-12"}, {"times", QJsonArray{"08:00"}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            made.insert(it.key(), it.value());
        return made;
    };
    // clang-format off
    QTest::newRow("own booking") << op("book") << "booked" << "me" << true;
    // The status alone proves nothing for a booking: the slot must also be held by the account
    // passed in, which is "me" for all rows.
    QTest::newRow("booked by someone else") << op("book") << "booked" << "other" << false;
    // Here the student named in the change counts, not the signed-in account: st1 in both places
    // gives true, st2 in the next row false.
    QTest::newRow("booking on behalf") << op("book_on_behalf", {{"studentId", "st1"}}) << "booked" << "st1" << true;
    QTest::newRow("booking on behalf, other student") << op("book_on_behalf", {{"studentId", "st1"}}) << "booked" << "st2" << false;
    QTest::newRow("unbooked") << op("unbook_on_behalf") << "free" << "" << true;
    QTest::newRow("cancel asked") << op("cancel_request") << "cancel_requested" << "me" << true;
    QTest::newRow("closed") << op("close") << "cancelled" << "" << true;
    QTest::newRow("close, slot booked since") << op("close") << "booked" << "st1" << false;
    QTest::newRow("held") << op("attendance", {{"attended", true}}) << "completed" << "st1" << true;
    // The kind is not enough for attendance: "completed" answers attended = true only, so the same
    // status is a mismatch when the change said false.
    QTest::newRow("missed, but marked held") << op("attendance", {{"attended", false}}) << "completed" << "st1" << false;
    QTest::newRow("approved") << op("cancel_approve") << "cancelled" << "" << true;
    // Declining a cancellation leaves the lesson standing, so "booked" is the state that shows it
    // went through.
    QTest::newRow("declined") << op("cancel_decline") << "booked" << "st1" << true;
    // No server slot has this id, so the slot has to be found by the date and the first of the
    // times: 2026-03-12 with 08:00 leads to s1.
    QTest::newRow("local id, found by date and time") << op("close", {{"slotId", "local:2026-03-12:08:00"}}) << "cancelled" << "" << true;
    QTest::newRow("unknown kind") << op("teleport") << "free" << "" << false;
    // clang-format on
}

void TestSlotReplayRules::already_applied()
{
    QFETCH(QJsonObject, op);
    QFETCH(QString, status);
    QFETCH(QString, student);
    QFETCH(bool, applied);
    // The slot s0 shares the date and stands first, so a rule that took the first slot, or matched
    // by date alone, would read "free" instead of the status under test.
    const QJsonArray server{
        QJsonObject{{"id", "s0"}, {"date", "2026-03-12"}, {"time", "09:30"}, {"status", "free"}},
        QJsonObject{
            {"id", "s1"}, {"date", "2026-03-12"}, {"time", "08:00"}, {"status", status}, {"studentId", student}},
    };
    QCOMPARE(SlotReplayRules::already_applied(op, server, "me"), applied);
    // With no slot to look at, nothing can be confirmed, so the answer is false even for the rows
    // that expect true above.
    QVERIFY(!SlotReplayRules::already_applied(op, QJsonArray{}, "me"));
}

void TestSlotReplayRules::drop_statuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("drop");

    // clang-format off
    QTest::newRow("400") << 400 << "BAD" << true;
    QTest::newRow("403 FORBIDDEN") << 403 << "FORBIDDEN" << true;
    QTest::newRow("404") << 404 << "" << true;
    QTest::newRow("409") << 409 << "CONFLICT" << true;
    QTest::newRow("422") << 422 << "" << true;
    // The code decides here: a 500 with another code, as in the next row, keeps the change for a
    // later try.
    QTest::newRow("NOT_FOUND on 500") << 500 << "NOT_FOUND" << true;
    QTest::newRow("500") << 500 << "SERVER_ERROR" << false;
    // Not every 4xx gives the change up: an unauthorized answer keeps it, as do the two failures
    // with status 0 below, where no HTTP status came.
    QTest::newRow("401") << 401 << "UNAUTHORIZED" << false;
    QTest::newRow("no reply") << 0 << "NETWORK_ERROR" << false;
    QTest::newRow("time-out") << 0 << "TIMEOUT" << false;
    // clang-format on
}

void TestSlotReplayRules::drop_statuses()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(bool, drop);
    QCOMPARE(SlotReplayRules::is_drop_status(ApiOutcome::failure(status, code, "x")), drop);
}

// A denied right names the change and says so; it never claims the slot is taken or past.
void TestSlotReplayRules::drop_warnings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("warning");

    // The leading space joins this sentence to the one before it, which ends in a full stop.
    const QString denied = QStringLiteral(" Нет доступа к этому действию");
    // clang-format off
    QTest::newRow("close forbidden") << "close" << 403 << "FORBIDDEN" << "Закрытие слота 12 марта, 08:00 не отправлено." + denied;
    QTest::newRow("book forbidden") << "book" << 403 << "FORBIDDEN" << "Запись на 12 марта, 08:00 не отправлена." + denied;
    // Either sign of a denied right is enough: this row has the code without the 403, the next one
    // the 403 without the code.
    QTest::newRow("note, code alone") << "note" << 400 << "FORBIDDEN" << "Заметка к занятию 12 марта, 08:00 не сохранилась." + denied;
    QTest::newRow("opening, status alone") << "open_slots" << 403 << "HTTP_ERROR" << "Открытие слотов на 12 марта, 08:00 не отправлено." + denied;
    // An unknown kind has no wording of its own, so the warning leaves out the date and time too.
    QTest::newRow("unknown kind forbidden") << "teleport" << 403 << "FORBIDDEN" << "Изменение не отправлено." + denied;
    QTest::newRow("close taken") << "close" << 409 << "CONFLICT" << "Слот 12 марта, 08:00 уже занят или закрыт";
    QTest::newRow("book taken") << "book" << 409 << "CONFLICT" << "Не удалось записаться на 12 марта, 08:00 — слот уже занят или прошёл";
    // Neither a denied right nor a known kind: the text then carries the outcome's own message,
    // the "x" passed to failure() below.
    QTest::newRow("unknown kind refused") << "teleport" << 400 << "VALIDATION_ERROR" << "Изменение пропущено: x";
    // clang-format on
}

void TestSlotReplayRules::drop_warnings()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, code);
    // The date and time here are what the expected texts show as "12 марта, 08:00".
    const QJsonObject op{{"kind", kind}, {"slotId", "s1"}, {"date", "2026-03-12"}, {"times", QJsonArray{"08:00"}}};
    // QTEST fetches the expected value from the named column itself, so warning needs no QFETCH.
    QTEST(SlotReplayRules::drop_warning(op, ApiOutcome::failure(status, code, "x")), "warning");
}

// No application object is created; the rules have to work without one.
QTEST_APPLESS_MAIN(TestSlotReplayRules)
#include "tst_slot_replay_rules.moc"
