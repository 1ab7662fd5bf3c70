/*
 * Checks, on fixed inputs, what a student, teacher or admin is offered on a lesson slot, which
 * texts the slot sheet shows, and which records the panel lists keep. Slots are built as JSON and
 * judged through a viewer; both share one user id and one frozen moment, so no result depends on
 * the wall clock. For the table-driven tests Qt Test calls the _data slot first to fill the rows,
 * then runs the slot of the same name once per row. Actions and records are compared as sequences
 * of ids, so a changed order fails just as a missing entry does.
 */
#include "schedule/panel_block_rules.h"
#include "schedule/slot_actions.h"
#include "schedule/slot_grid_rules.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Ownership in these tests is a string match: a slot whose studentId is "me" belongs to the
// viewer, while "other" stands for another student.
const QString kSelf = QStringLiteral("me");
// The named moments in slot_at are written out against this date and hour: 08:00 on this day is
// one hour past, 09:00 is exactly now. Moving this value without changing them shifts the meaning
// of the rows.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));

// A slot at a moment named by `when`: "past" (today 08:00), "start" (today 09:00, its start
// minute is now), "future" (tomorrow 12:30) or "undated" (a time without a date, never past).
QJsonObject slot_at(const QString &status, const QString &when, bool own, bool by_teacher = false)
{
    // Base for the two moments of today. The future and undated branches assign a whole new object
    // instead of inserting, so they also drop teacherName, and undated has no date key. An empty
    // status is still stored, as an empty string.
    QJsonObject slot{{"id", "s1"}, {"status", status}, {"date", "2026-03-10"}, {"teacherName", "Иванов"}};
    if (when == QLatin1String("past"))
        slot.insert("time", "08:00");
    else if (when == QLatin1String("start"))
        slot.insert("time", "09:00");
    else if (when == QLatin1String("future"))
        slot = QJsonObject{{"id", "s1"}, {"status", status}, {"date", "2026-03-11"}, {"time", "12:30"}};
    else
        slot = QJsonObject{{"id", "s1"}, {"status", status}, {"time", "08:00"}};
    // The student id is written for these four statuses alone. For "free", "cancelled", "archived"
    // or an empty status the own argument has no effect, so the false in those rows is just a
    // filler.
    if (status == QLatin1String("booked") || status == QLatin1String("cancel_requested") ||
        status == QLatin1String("completed") || status == QLatin1String("missed"))
        slot.insert("studentId", own ? kSelf : QStringLiteral("other"));
    // The key is left out rather than set to false, so the rows without it also check that a
    // missing bookedByTeacher reads as not booked by the teacher.
    if (by_teacher)
        slot.insert("bookedByTeacher", true);
    return slot;
}

// Fills the aggregate in the order mode, user id, current moment. The id is the same kSelf that
// slot_at writes for own slots, which is what makes own mean "the viewer's".
SlotActions::Viewer viewer(const QString &mode)
{
    return SlotActions::Viewer{mode, kSelf, kNow};
}

// A value that is not an object, or an object without an id, adds an empty string instead of being
// skipped, so a stray record in a result shows up as a mismatch.
QStringList ids(const QJsonArray &records)
{
    QStringList list;
    for (const QJsonValue &value : records)
        list << value.toObject().value("id").toString();
    return list;
}

} // namespace

// The action table of the slot sheet and the sheet's texts; the lists of the panel's blocks.
class TestSlotActions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds tests by walking the private slots, and pairs a table with its test by the
    // _data suffix. Rename both together, or the test runs without its rows and QFETCH fails.
    void actions_data();
    void actions();
    void rating_is_offered_only_on_an_unrated_own_lesson_data();
    void rating_is_offered_only_on_an_unrated_own_lesson();
    void every_action_has_its_caption_and_look();
    void sheet_texts_data();
    void sheet_texts();
    void note_and_rating_lines();
    void rating_lists_keep_the_history_order();
    void cancel_requests_and_past_lessons();
};

void TestSlotActions::actions_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("by_teacher");
    // Expected action ids joined by commas, in the order the sheet must list them; an empty string
    // means no action at all. QFETCH looks columns up by these names, with the same types.
    QTest::addColumn<QString>("ids");

    // clang-format off
    QTest::newRow("student none") << "student" << "" << false << "future" << false << "";
    QTest::newRow("student free future") << "student" << "free" << false << "future" << false << "book";
    QTest::newRow("student free begun: offered, the server decides") << "student" << "free" << false << "past" << false << "book";
    QTest::newRow("student own booked future") << "student" << "booked" << true << "future" << false
                                               << "cancel_request,calendar";
    // The boundary case: the slot is at 09:00 and now is 09:00, so the lesson does not count as
    // begun and the cancel request stays. At 08:00, in the next row, it is gone.
    QTest::newRow("student own booked at its start") << "student" << "booked" << true << "start" << false
                                                     << "cancel_request,calendar";
    QTest::newRow("student own booked begun") << "student" << "booked" << true << "past" << false << "calendar";
    QTest::newRow("student other's booked") << "student" << "booked" << false << "future" << false << "calendar";
    // Without a date the slot cannot be past, so the cancel request remains, but the calendar
    // action is dropped. The undated rows for the teacher and admin lose the calendar too, and the
    // teacher's also lose the note.
    QTest::newRow("student own booked undated") << "student" << "booked" << true << "undated" << false
                                                << "cancel_request";
    QTest::newRow("student own cancel requested") << "student" << "cancel_requested" << true << "future" << false
                                                  << "calendar";
    QTest::newRow("student other's cancel requested") << "student" << "cancel_requested" << false << "future"
                                                      << false << "calendar";
    QTest::newRow("student own completed") << "student" << "completed" << true << "past" << false << "calendar,rate";
    QTest::newRow("student other's completed") << "student" << "completed" << false << "past" << false << "calendar";
    QTest::newRow("student own completed undated") << "student" << "completed" << true << "undated" << false << "rate";
    // A missed lesson leaves the student with nothing, not even the calendar, although the teacher
    // and the admin still get it for the same status.
    QTest::newRow("student missed") << "student" << "missed" << true << "past" << false << "";
    QTest::newRow("student cancelled") << "student" << "cancelled" << false << "future" << false << "";

    QTest::newRow("teacher none future") << "teacher" << "" << false << "future" << false << "open";
    QTest::newRow("teacher none begun") << "teacher" << "" << false << "past" << false << "open";
    QTest::newRow("teacher free future") << "teacher" << "free" << false << "future" << false
                                         << "book_on_behalf,close,reopen,calendar,note";
    // Compared with the future row, just book_on_behalf disappears once the slot has begun;
    // closing and reopening do not depend on the time.
    QTest::newRow("teacher free begun") << "teacher" << "free" << false << "past" << false
                                        << "close,reopen,calendar,note";
    QTest::newRow("teacher free undated") << "teacher" << "free" << false << "undated" << false
                                          << "book_on_behalf,close,reopen";
    QTest::newRow("teacher booked by student") << "teacher" << "booked" << false << "future" << false
                                               << "attended,missed,cancel_lesson,calendar,note";
    // unbook_on_behalf needs both conditions: the flag bookedByTeacher and a start that has not
    // passed. The row above lacks the flag, the row below lacks the time, and in both the other
    // five entries stay as they are.
    QTest::newRow("teacher booked by teacher future") << "teacher" << "booked" << false << "future" << true
                                                      << "unbook_on_behalf,attended,missed,cancel_lesson,calendar,note";
    QTest::newRow("teacher booked by teacher begun") << "teacher" << "booked" << false << "past" << true
                                                     << "attended,missed,cancel_lesson,calendar,note";
    QTest::newRow("teacher cancel requested") << "teacher" << "cancel_requested" << false << "future" << false
                                              << "approve_cancel,decline_cancel,calendar,note";
    QTest::newRow("teacher completed") << "teacher" << "completed" << false << "past" << false << "calendar,note";
    QTest::newRow("teacher missed") << "teacher" << "missed" << false << "past" << false << "calendar,note";
    QTest::newRow("teacher missed undated") << "teacher" << "missed" << false << "undated" << false << "";
    QTest::newRow("teacher cancelled") << "teacher" << "cancelled" << false << "future" << false
                                       << "reopen,calendar,note";
    // A status outside the known set must still give the dated slot its calendar and note, but no
    // action that changes the lesson.
    QTest::newRow("teacher unknown status") << "teacher" << "archived" << false << "future" << false
                                            << "calendar,note";

    QTest::newRow("admin none") << "admin" << "" << false << "future" << false << "";
    QTest::newRow("admin free") << "admin" << "free" << false << "future" << false << "calendar";
    QTest::newRow("admin booked by teacher") << "admin" << "booked" << false << "future" << true << "calendar";
    QTest::newRow("admin cancel requested") << "admin" << "cancel_requested" << false << "past" << false
                                            << "calendar";
    QTest::newRow("admin missed") << "admin" << "missed" << false << "past" << false << "calendar";
    QTest::newRow("admin undated") << "admin" << "booked" << false << "undated" << false << "";
    // clang-format on
}

void TestSlotActions::actions()
{
    QFETCH(QString, mode);
    QFETCH(QString, status);
    QFETCH(bool, own);
    QFETCH(QString, when);
    QFETCH(bool, by_teacher);
    QFETCH(QString, ids);
    const QJsonObject slot = slot_at(status, when, own, by_teacher);
    // Splitting an empty QString gives a list with one empty string, not an empty list, so rows
    // that expect no actions need their own branch.
    const QStringList expected = ids.isEmpty() ? QStringList() : ids.split(QLatin1Char(','));
    // The fetched variable ids hides the helper function of the same name here, which is why the
    // result is turned into ids by SlotActions::ids_of.
    QCOMPARE(SlotActions::ids_of(SlotActions::actions_for(slot, viewer(mode))), expected);
}

void TestSlotActions::rating_is_offered_only_on_an_unrated_own_lesson_data()
{
    QTest::addColumn<QJsonValue>("rating");
    QTest::addColumn<bool>("offered");
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
    // What counts is whether the value yields a rating, not whether the key exists: unreadable
    // text and 0 leave the lesson unrated, while the text "2" below counts as a rating.
    QTest::newRow("not a number") << QJsonValue(QStringLiteral("хорошо")) << true;
    QTest::newRow("zero") << QJsonValue(0) << true;
    QTest::newRow("rated") << QJsonValue(4) << false;
    QTest::newRow("rated as text") << QJsonValue(QStringLiteral("2")) << false;
}

void TestSlotActions::rating_is_offered_only_on_an_unrated_own_lesson()
{
    QFETCH(QJsonValue, rating);
    QFETCH(bool, offered);
    QJsonObject slot = slot_at("completed", "past", true);
    // The undefined row stands for a slot with no rating key at all, as opposed to the null row,
    // where the key is present.
    if (!rating.isUndefined())
        slot.insert("rating", rating);
    const QStringList ids = SlotActions::ids_of(SlotActions::actions_for(slot, viewer("student")));
    QCOMPARE(ids.contains(SlotActions::ACTION_RATE), offered);
}

void TestSlotActions::every_action_has_its_caption_and_look()
{
    using SlotActions::Tone;
    // The list is kept by hand and has the same ids that the action table above expects. A new
    // action is not covered until it is added here, since the loop walks this list and not the ids
    // known to SlotActions.
    const QList<SlotActions::Action> expected{
        {"open", "Открыть слот", Tone::Accent, true},
        {"close", "Закрыть слот", Tone::Muted, false},
        {"reopen", "Открыть снова", Tone::Success, false},
        {"attended", "Проведено", Tone::Success, true},
        {"missed", "Пропуск", Tone::Danger, false},
        {"cancel_lesson", "Отменить занятие (ученику уйдёт уведомление)", Tone::Danger, false},
        {"approve_cancel", "Подтвердить отмену", Tone::Warning, true},
        {"decline_cancel", "Отклонить", Tone::Muted, false},
        {"book", "Записаться", Tone::Accent, true},
        {"cancel_request", "Запросить отмену", Tone::Warning, false},
        {"book_on_behalf", "Записать ученика", Tone::Accent, true},
        {"unbook_on_behalf", "Снять запись", Tone::Warning, false},
        {"calendar", "Скачать расписание", Tone::Accent, false},
        {"note", "Заметка", Tone::Muted, false},
        {"rate", "Оценить занятие", Tone::Warning, true},
    };
    for (const SlotActions::Action &entry : expected) {
        const SlotActions::Action got = SlotActions::action(entry.id);
        QCOMPARE(got.title, entry.title);
        // All entries run inside one test function, so the id in the message tells which one has
        // the wrong tone. The first failure leaves the function and the rest go unchecked.
        QVERIFY2(got.tone == entry.tone, qPrintable(entry.id));
        QCOMPARE(got.filled, entry.filled);
    }
    // The empty action must not borrow a caption from a real one; it has to come back with a blank
    // title.
    QVERIFY(SlotActions::action(SlotActions::ACTION_NONE).title.isEmpty());
}

void TestSlotActions::sheet_texts_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("hint");

    // clang-format off
    QTest::newRow("student none") << "student" << "" << false << "future"
        << "время не открыто — откройте его для записи" << "Слот недоступен";
    // No slot built here carries a length, so the 90 minutes come from the code under test. The
    // hint is also asked for where actions exist: this slot offers "book", yet its hint is the
    // same as for a slot not opened.
    QTest::newRow("student free") << "student" << "free" << false << "future" << "свободно · 90 мин" << "Слот недоступен";
    QTest::newRow("student own booked begun") << "student" << "booked" << true << "past" << "вы записаны · 90 мин"
        << "Занятие уже прошло — отмена после начала недоступна";
    QTest::newRow("student other's booked") << "student" << "booked" << false << "future"
        << "занято другим учеником · 90 мин" << "Это время уже занято другим учеником";
    QTest::newRow("student own cancel requested") << "student" << "cancel_requested" << true << "future"
        << "запрошена отмена · 90 мин" << "Запрос отмены уже отправлен — ждём ответа учителя";
    QTest::newRow("student other's cancel requested") << "student" << "cancel_requested" << false << "future"
        << "запрошена отмена · 90 мин" << "Это время занято другим учеником";
    QTest::newRow("student completed") << "student" << "completed" << false << "past" << "проведено · 90 мин"
        << "Занятие уже проведено";
    QTest::newRow("student missed") << "student" << "missed" << true << "past" << "пропуск · 90 мин"
        << "Занятие отмечено как пропуск";
    QTest::newRow("student cancelled") << "student" << "cancelled" << false << "future" << "закрыто · 90 мин"
        << "Слот закрыт учителем";
    QTest::newRow("teacher booked") << "teacher" << "booked" << false << "future" << "занято учеником · 90 мин"
        << "Действий нет";
    QTest::newRow("teacher completed") << "teacher" << "completed" << false << "past" << "проведено · 90 мин"
        << "Занятие отмечено как проведённое";
    QTest::newRow("admin missed") << "admin" << "missed" << false << "past" << "пропуск · 90 мин"
        << "Занятие отмечено как пропуск";
    QTest::newRow("admin none") << "admin" << "" << false << "future"
        << "время не открыто — откройте его для записи" << "Это время ещё не открыто";
    // An unknown status takes the subtitle of a slot held by another student, while the hint falls
    // back to the neutral "no actions" text.
    QTest::newRow("teacher unknown status") << "teacher" << "archived" << false << "future" << "занято другим учеником · 90 мин"
        << "Действий нет";
    // clang-format on
}

void TestSlotActions::sheet_texts()
{
    QFETCH(QString, mode);
    QFETCH(QString, status);
    QFETCH(bool, own);
    QFETCH(QString, when);
    QFETCH(QString, subtitle);
    QFETCH(QString, hint);
    const QJsonObject slot = slot_at(status, when, own);
    // The state is worked out once by the grid rules for this mode and user, then handed to both
    // text functions, so the rows check the two modules together.
    const QString state = SlotGridRules::slot_state(slot, mode, kSelf);
    QCOMPARE(SlotActions::sheet_subtitle(slot, state), subtitle);
    QCOMPARE(SlotActions::sheet_hint(slot, viewer(mode), state), hint);
}

void TestSlotActions::note_and_rating_lines()
{
    QJsonObject slot = slot_at("completed", "past", false);
    // The padding checks trimming. The note is shown to the teacher alone; the other two modes get
    // an empty line from the same slot.
    slot.insert("teacherNote", "  парковка  ");
    slot.insert("rating", 3);
    slot.insert("feedback", " Спасибо ");
    QCOMPARE(SlotActions::note_line(slot, "teacher"), QStringLiteral("Заметка: парковка"));
    QVERIFY(SlotActions::note_line(slot, "student").isEmpty());
    QVERIFY(SlotActions::note_line(slot, "admin").isEmpty());
    QCOMPARE(SlotActions::rating_line(slot), QStringLiteral("Оценка ученика: ★★★ — Спасибо"));
    slot.insert("feedback", QJsonValue::Null);
    // A huge rating must be capped at five stars and not drawn one star per unit. The feedback was
    // set to null just before, so the dash and the text after it must vanish as well.
    slot.insert("rating", 900000);
    QCOMPARE(SlotActions::rating_line(slot), QStringLiteral("Оценка ученика: ★★★★★"));
    slot.insert("rating", QJsonValue::Null);
    slot.insert("teacherNote", "   ");
    QVERIFY(SlotActions::rating_line(slot).isEmpty());
    QVERIFY(SlotActions::note_line(slot, "teacher").isEmpty());
}

void TestSlotActions::rating_lists_keep_the_history_order()
{
    QJsonArray history;
    history.append(QJsonObject{{"slotId", "a"}, {"status", "completed"}, {"rating", 5}});
    // A plain string among the records must be passed over without breaking the list. Lesson "b"
    // is left out for its status, and "a", rated 5, appears among the completed but not among the
    // unrated.
    history.append("no record");
    history.append(QJsonObject{{"slotId", "b"}, {"status", "missed"}});
    for (const char *id : {"c", "d", "e", "f", "g"})
        history.append(QJsonObject{{"slotId", id}, {"status", "completed"}, {"rating", QJsonValue::Null}});
    const QJsonObject stats{{"history", history}};
    // The input records name their key slotId while the helper reads id, so this match also
    // requires the returned records to carry the id under "id".
    QCOMPARE(ids(PanelBlockRules::completed_lessons(stats)), (QStringList{"a", "c", "d", "e", "f", "g"}));
    QCOMPARE(ids(PanelBlockRules::unrated_lessons(stats)), (QStringList{"c", "d", "e", "f", "g"}));
    // Here the history is text that looks like an array; it is not parsed and gives an empty list.
    QVERIFY(PanelBlockRules::completed_lessons(QJsonObject{{"history", "[]"}}).isEmpty());
}

void TestSlotActions::cancel_requests_and_past_lessons()
{
    // The records are out of date order on purpose, so both results show sorting by time: "late"
    // comes before "before" in the input and after it in the output. "held" and "nodate" must
    // appear in neither list.
    const QJsonArray records{
        QJsonObject{{"id", "late"}, {"status", "cancel_requested"}, {"date", "2026-03-12"}, {"time", "08:00"}},
        QJsonObject{{"id", "before"}, {"status", "cancel_requested"}, {"date", "2026-03-01"}, {"time", "14:00"}},
        QJsonObject{{"id", "past"}, {"status", "booked"}, {"date", "2026-03-10"}, {"time", "08:00"}},
        QJsonObject{{"id", "now"}, {"status", "booked"}, {"date", "2026-03-10"}, {"time", "09:00"}},
        QJsonObject{{"id", "early"}, {"status", "booked"}, {"date", "2026-03-09"}, {"time", " "}},
        QJsonObject{{"id", "nodate"}, {"status", "booked"}, {"time", "08:00"}},
        QJsonObject{{"id", "held"}, {"status", "completed"}, {"date", "2026-03-09"}, {"time", "08:00"}},
    };
    // No current moment is passed, so a request dated 1 March is kept next to one dated 12 March,
    // whether or not its lesson time has gone by.
    QCOMPARE(ids(PanelBlockRules::cancel_requests(records)), (QStringList{"before", "late"}));
    // A missing time counts as midnight; the start minute itself has not passed.
    QCOMPARE(ids(PanelBlockRules::past_lessons(records, kNow)), (QStringList{"early", "past"}));
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below, after
// the definition; otherwise the meta-object code is missing at link time.
QTEST_MAIN(TestSlotActions)
#include "tst_slot_actions.moc"
