/*
 * Drives a real SchedulePanel inside a host widget while a fake school server, whose model the
 * tests can read and change directly, answers its requests. A test signs in, puts slots into the
 * server's model, opens the panel, acts through clicks, keys or the panel's own calls, and waits
 * until loading and actions are over. It then compares what the widgets and painted rows show,
 * what the model holds, which toasts appeared and how many requests were made. Slots must be in
 * the model before the panel opens, because the panel sees them only through its requests.
 */
#include "panel_fixture.h"
#include "picture_rows.h"
#include "schedule/panel_block_rules.h"
#include "schedule/panel_dialogs.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_panel.h"
#include "schedule/slot_grid.h"
#include "schedule/slot_sheet.h"
#include "school_slot_routes.h"
#include "settings/ui_scale.h"
#include "ui/painted_cards.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>

// The slot sheet and the information blocks of a panel fed by the fake school server: a tap or
// the keyboard opens the sheet, its action reaches the server, and the blocks list what the
// school holds in each layout.
class TestSlotSheet : public QObject, public PanelFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for each data row of
    // it, so no row builds on the slots of another.
    void init();
    void cleanup();

    void action_reaches_the_server_data();
    void action_reaches_the_server();
    void keys_come_back_to_the_cell_data();
    void keys_come_back_to_the_cell();
    void sheet_of_a_time_without_a_slot_data();
    void sheet_of_a_time_without_a_slot();
    void lesson_cancellation_asks_first();
    void rating_hint_lists_three_and_the_overlay_all();
    void rated_lesson_shows_its_stars_and_comment();
    void statistics_card_without_figures_data();
    void statistics_card_without_figures();
    void journal_blocks_and_their_empty_texts();
    void overlay_blocks_of_a_teacher();
    void block_buttons_reach_the_server_data();
    void block_buttons_reach_the_server();
    void a_decision_measures_no_row_again();
    void statistics_selector_moves_the_teacher_bar();
    void a_second_choice_replaces_the_statistics_waiting();
    void statistics_for_an_account_gone_are_not_used();
    void note_and_rating_dialogs_run_their_requests();
    void offline_export_uses_the_snapshot();
    void pictures_data();
    void pictures();

private:
    // The first argument is the name of the panel's operation as text, which lets a data row carry
    // it. The flag chooses between the slots section (true) and the overlay (false).
    SchedulePanel *open_panel(const QString &how, bool embedded);
    // The offset is in days from the test clock's local date: 1 is tomorrow, -1 yesterday. Without
    // a teacher given, the slot belongs to the signed-in account's id, SELF.
    QJsonObject add(int offset, const QString &time, const QString &status, const QString &student = {},
                    const QString &teacher = QString::fromLatin1(SELF), const QJsonObject &extra = {});
    QJsonObject model_slot(const QString &id) const;
    // The same ISO text serves as the slots' date and as the key for day_block(), and both come
    // from the test clock, so they agree.
    QString date_text(int offset) const { return clock_->local_now().date().addDays(offset).toString(Qt::ISODate); }
    void settle();
    void frames(int count);
    // Searches all descendants of the host by object name and gives null when there is none, which
    // is how the tests prove that something is absent. Buttons drawn inside PaintedCards are no
    // widgets, so they are reached through row_buttons() instead.
    template <typename T = QAbstractButton>
    T *find(const QString &name) const
    {
        return host_->findChild<T *>(name);
    }
    QStringList texts_of(const QString &card_name) const;
    // The painted rows' buttons of that name in a card (or anywhere), as list, row and place.
    QList<std::tuple<PaintedCards *, int, int>> row_buttons(const QString &name, const QString &card = {}) const;
    // Clicks the first of them with the mouse; false when there is none.
    bool click_row_button(const QString &name);
    QStringList toast_texts() const;
    int requests(const QByteArray &method, const QString &path) const;

    // Becomes null when the panel is deleted, whether by a test or together with its host, so
    // settle() can test it before use.
    QPointer<SchedulePanel> panel_;
};

void TestSlotSheet::init()
{
    // The fake server judges begun slots by the real time.
    QVERIFY(start_panels(QDateTime::currentDateTimeUtc()));
    // The student accounts name i1 as their teacher through teacherInstructorId; st1 and st2 are
    // the two students a teacher's statistics selector offers.
    school_->model().add_user(QJsonObject{{"id", "i1"}, {"fullName", "Инструктор Иванов"}, {"role", "teacher"}});
    school_->model().add_user(QJsonObject{{"id", "st1"}, {"fullName", "Петров Пётр"}, {"role", "student"}});
    school_->model().add_user(
        QJsonObject{{"id", "st2"}, {"fullName", "Константинопольская Анна"}, {"role", "student"}});
}

void TestSlotSheet::cleanup()
{
    // Theme and scale are static settings that outlive the widgets, and pictures() applies others,
    // so they are put back for whatever runs next.
    stop_panels();
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    UiScale::set_factor(1.0);
}

SchedulePanel *TestSlotSheet::open_panel(const QString &how, bool embedded)
{
    // The panel's online or offline state rests on this check, so it is finished before the panel
    // exists. A test that wants the panel offline replaces the /health route first and gets the
    // same answer again here.
    QCoro::waitFor(api_->check_health());
    UIKit::apply_theme(host_.get());
    // The host owns the panel. A test that opens a second one deletes the first before that, as
    // find() and row_buttons() search the whole host and would meet the widgets of both.
    panel_ = new SchedulePanel(panel_context([](const QString &) {}), host_.get());
    panel_->set_export_target(ExportTarget{&dir_->folder(), system_.get(), clock_.get()});
    panel_->resize(host_->size());
    panel_->set_embedded(embedded);
    host_->show();
    // Called through the meta-object, so the compiler does not check the name: one that matches no
    // invokable method gives the warning, and the panel stays unopened.
    if (!QMetaObject::invokeMethod(panel_, how.toLatin1().constData()))
        qWarning("no such operation");
    settle();
    return panel_;
}

// Runs the event loop until the panel's model neither loads nor has an action under way. Running
// out of time only warns; the comparisons that follow then decide. Not for use while a request is
// left unanswered on purpose, as the model stays loading.
void TestSlotSheet::settle()
{
    if (!QTest::qWaitFor(
            [this] { return panel_ && !panel_->model()->is_loading() && !panel_->model()->is_action_busy(); }))
        qWarning("the panel did not settle");
    // The flags may drop before the redraw they cause has been delivered; this handles what is
    // already queued, so a test reads the new widgets.
    QCoreApplication::processEvents();
}

void TestSlotSheet::frames(int count)
{
    // Moves the test clock by 16 ms and then delivers events, so frames(30) covers 480 ms of clock
    // time without waiting that long.
    for (int i = 0; i < count; ++i) {
        clock_->advance(16);
        QCoreApplication::processEvents();
    }
}

QJsonObject TestSlotSheet::add(int offset, const QString &time, const QString &status, const QString &student,
                               const QString &teacher, const QJsonObject &extra)
{
    // The fields of extra are written over the finished slot, so they can add a note or a name and
    // also replace what make_slot() filled in.
    QJsonObject slot = SchoolSlots::make_slot(school_->model(), teacher, clock_->local_now().date().addDays(offset),
                                              time, status, student);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        slot.insert(it.key(), it.value());
    // The returned object carries the id under which model_slot() finds the slot again.
    return SchoolSlots::add_slot(school_->model(), slot);
}

QJsonObject TestSlotSheet::model_slot(const QString &id) const
{
    // An unknown id gives an empty object, whose status reads as an empty text, so a comparison
    // fails with a message instead of reading outside the array.
    const int at = SchoolSlots::find_slot(school_->model(), id);
    return at < 0 ? QJsonObject() : school_->model().lesson_slots.at(at).toObject();
}

QStringList TestSlotSheet::texts_of(const QString &card_name) const
{
    // Gathers labels first, then button captions, then the painted rows from top to bottom, so
    // positions can be compared within the rows. A card that is not there gives an empty list: a
    // check that a text is missing needs another check that the card has content.
    QStringList texts;
    if (QWidget *card = find<QWidget>(card_name)) {
        for (const QLabel *label : card->findChildren<QLabel *>())
            texts << label->text();
        for (const QAbstractButton *button : card->findChildren<QAbstractButton *>())
            texts << button->text();
        // These rows paint their text and hold no labels for it, so it is read from the parts of
        // each row's sketch.
        for (PaintedCards *rows : card->findChildren<PaintedCards *>()) {
            for (int i = 0; i < rows->row_count(); ++i) {
                for (const CardSketch::Part &part : rows->sketch_of(i).parts) {
                    if (!part.text.isEmpty())
                        texts << part.text;
                }
            }
        }
    }
    return texts;
}

QList<std::tuple<PaintedCards *, int, int>> TestSlotSheet::row_buttons(const QString &name, const QString &card) const
{
    QList<std::tuple<PaintedCards *, int, int>> found;
    // Without a card name the whole host is searched. A named card that does not exist gives null,
    // which the loop below turns into an empty result.
    QWidget *within = card.isEmpty() ? static_cast<QWidget *>(host_.get()) : find<QWidget>(card);
    for (PaintedCards *rows : within ? within->findChildren<PaintedCards *>() : QList<PaintedCards *>()) {
        for (int i = 0; i < rows->row_count(); ++i) {
            // A negative index means that the row does not offer this action; the row is then left
            // out.
            if (const int b = rows->action_index(i, name); b >= 0)
                found.append({rows, i, b});
        }
    }
    return found;
}

bool TestSlotSheet::click_row_button(const QString &name)
{
    const QList<std::tuple<PaintedCards *, int, int>> found = row_buttons(name);
    if (found.isEmpty())
        return false;
    const auto [rows, row, button] = found.first();
    // The rectangle is in the list's own coordinates, so the click goes to the list widget, which
    // has to find the button under it just as for a real mouse.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->action_rect(row, button).center());
    return true;
}

QStringList TestSlotSheet::toast_texts() const
{
    return toasts_.texts();
}

int TestSlotSheet::requests(const QByteArray &method, const QString &path) const
{
    int count = 0;
    // One path can be asked with several methods, so the method is compared for each recorded
    // request.
    for (const RecordedRequest &request : server_->requests_to(path))
        count += request.method == method ? 1 : 0;
    return count;
}

// A tap on a time, or the arrows and Enter, opens its sheet; the action's button, pressed or
// reached with Tab and Space, sends its request and the server's slot changes.
void TestSlotSheet::action_reaches_the_server_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("keyboard");

    // The sheet's captions are compared as a list, so their order counts as well as their wording.
    const QStringList teacher_booked{"Проведено", "Пропуск", "Отменить занятие (ученику уйдёт уведомление)",
                                     "Скачать расписание", "Заметка"};
    for (bool keyboard : {false, true}) {
        const char *how = keyboard ? "keys" : "tap";
        // The column action holds the id that ends the button's object name, as in
        // ScheduleAction_book, while offered holds the visible captions.
        QTest::addRow("student books, %s", how) << "student"
                                                << "free"
                                                << "book" << QStringList{"Записаться"} << "booked" << keyboard;
        QTest::addRow("teacher marks held, %s", how) << "teacher"
                                                     << "booked"
                                                     << "attended" << teacher_booked << "completed" << keyboard;
        QTest::addRow("teacher approves, %s", how)
            << "teacher"
            << "cancel_requested"
            << "approve_cancel" << QStringList{"Подтвердить отмену", "Отклонить", "Скачать расписание", "Заметка"}
            << "cancelled" << keyboard;
    }
}

void TestSlotSheet::action_reaches_the_server()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QString, action);
    QFETCH(QStringList, offered);
    QFETCH(QString, after);
    QFETCH(bool, keyboard);
    sign_in_as(role, QJsonObject{{"teacherInstructorId", "i1"}});
    // A teacher acts on slots of their own, a student on those of i1, the teacher named in the
    // sign-in above.
    const QString teacher = role == "teacher" ? QString::fromLatin1(SELF) : QStringLiteral("i1");
    const QString student = status == "free" ? QString() : QStringLiteral("st1");
    // Tomorrow at 12:30 has not begun at whatever hour the test runs, which matters since the
    // server goes by the real time.
    const QJsonObject slot = add(1, "12:30", status, student, teacher);
    open_panel(role == "teacher" ? "open_for_teacher" : "open_for_student", true);
    frames(4);
    // The block fetched is tomorrow's, the day of the slot added above.
    SlotDayBlock *today = panel_->slot_grid()->day_block(date_text(1));
    QVERIFY(today);
    // The index in TIMES serves both ways in: it is the part to click with the mouse and the
    // number of steps to the right with the keys.
    const int cell = int(SlotGridRules::TIMES.indexOf("12:30"));
    if (keyboard) {
        today->setFocus(Qt::TabFocusReason);
        // Down goes from the day itself to its first time, part 0; with an index of 3, three
        // presses of Right would then reach the cell.
        QTest::keyClick(today, Qt::Key_Down);
        for (int i = 0; i < cell; ++i)
            QTest::keyClick(today, Qt::Key_Right);
        QTest::keyClick(today, Qt::Key_Return);
    } else {
        QTest::mouseClick(today, Qt::LeftButton, {}, today->part_rect(cell).center());
    }
    // Read without waiting: the sheet has to be open as soon as the tap or key has been handled.
    const QVariantMap state = panel_->modal_state();
    QVERIFY(state.value("open").toBool());
    QCOMPARE(state.value("actions").toStringList(), offered);
    const QString name = QStringLiteral("ScheduleAction_") + action;
    QAbstractButton *button = find(name);
    QVERIFY(button);
    if (keyboard) {
        // Tab walks the sheet from its top; nothing is pressed on the way.
        frames(2);
        // The bound keeps a sheet that never focuses the button from looping forever: one offered
        // action allows 3 steps, five allow 7. With no focus widget yet, the key goes to the host.
        for (int step = 0; step < offered.size() + 2 && host_->focusWidget() != button; ++step)
            QTest::keyClick(host_->focusWidget() ? host_->focusWidget() : host_.get(), Qt::Key_Tab);
        QCOMPARE(host_->focusWidget(), button);
        // The server's slot still has its first status, so walking with Tab triggered no action;
        // only Space does.
        QCOMPARE(model_slot(slot.value("id").toString()).value("status").toString(), status);
        QTest::keyClick(button, Qt::Key_Space);
    } else {
        button->click();
    }
    // The sheet closes at once, while the request is still on its way; that is why the server's
    // status is waited for on the next line but this is not.
    QVERIFY(!panel_->modal_state().value("open").toBool());
    QTRY_COMPARE(model_slot(slot.value("id").toString()).value("status").toString(), after);
    settle();
    // One action gives one toast, so a second message about the reload would fail here.
    QCOMPARE(toasts_.shown.size(), 1);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Success);
}

// The keyboard opens a sheet, maybe goes on to a dialog or an action, and comes back: the
// sheet or dialog closes before anything else hears the back key, and the keys are on the
// cell again with the ring, also after the redraw an action brings.
void TestSlotSheet::keys_come_back_to_the_cell_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("action");
    // A key of 0 means that none is pressed: in those rows the action itself closes the sheet.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("sheet, Escape") << true << QString() << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("sheet, Alt+Left") << true << QString() << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("note dialog, Escape") << true << "note" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("lesson cancellation, Alt+Left")
        << false << "cancel_lesson" << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("held, in the slots section") << true << "attended" << 0 << 0;
    QTest::newRow("held, in the overlay") << false << "attended" << 0 << 0;
}

void TestSlotSheet::keys_come_back_to_the_cell()
{
    QFETCH(bool, embedded);
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    sign_in_as("teacher");
    // The only slot is tomorrow's, so in the overlay its day starts folded and the branch below is
    // taken, while the slots section may show it open already.
    add(1, "12:30", "booked", "st1");
    open_panel("open_for_teacher", embedded);
    frames(4);
    SlotDayBlock *day = panel_->slot_grid()->day_block(date_text(1));
    QVERIFY(day);
    const int cell = int(SlotGridRules::TIMES.indexOf("12:30"));
    day->setFocus(Qt::TabFocusReason);
    if (!day->expanded()) {
        // The overlay folds the later days; the keys open this one, and it is drawn anew.
        QTest::keyClick(day, Qt::Key_Return);
        // The block held before may have been replaced by the redraw, so its pointer must not be
        // used again.
        day = panel_->slot_grid()->day_block(date_text(1));
        QVERIFY(day);
        QCOMPARE(host_->focusWidget(), day);
    }
    QVERIFY(day->expanded());
    QTest::keyClick(day, Qt::Key_Down);
    for (int i = 0; i < cell; ++i)
        QTest::keyClick(day, Qt::Key_Right);
    QTest::keyClick(day, Qt::Key_Return);
    QVERIFY(panel_->modal_state().value("open").toBool());
    if (!action.isEmpty()) {
        QAbstractButton *button = find(QStringLiteral("ScheduleAction_") + action);
        QVERIFY(button);
        frames(2);
        // Twelve steps are more than the sheet needs; if the button is never reached, the
        // comparison below fails instead of the loop hanging.
        for (int step = 0; step < 12 && host_->focusWidget() != button; ++step)
            QTest::keyClick(host_->focusWidget() ? host_->focusWidget() : host_.get(), Qt::Key_Tab);
        QCOMPARE(host_->focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Space);
    }
    if (key != 0) {
        // Still open after the action's button: the note and the cancellation go on to a dialog of
        // their own, which the key then has to close.
        QVERIFY(panel_->modal_state().value("open").toBool());
        QVERIFY(host_->focusWidget());
        // Sent to whatever holds the focus inside the dialog, as a real key would be, so the test
        // also covers how the key travels from there to the sheet.
        QTest::keyClick(host_->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    QVERIFY(!panel_->modal_state().value("open").toBool());
    settle();
    frames(2);
    // The back key was used up by the sheet or dialog; had it gone further, it could have closed
    // the panel as well.
    QVERIFY(panel_->isVisible());
    // Looked up once more, because the reload after an action can replace the day blocks.
    day = panel_->slot_grid()->day_block(date_text(1));
    QVERIFY(day);
    QCOMPARE(host_->focusWidget(), day);
    // Not just the day but the cell inside it is restored: the focused part has the index the
    // sheet was opened from.
    QCOMPARE(day->focused_part(), cell);
    QVERIFY(day->focus_ring_shown());
}

// A time without a slot, opened through open_slot_sheet: a teacher may open it at once, also
// earlier today; a student is told it cannot be had.
void TestSlotSheet::sheet_of_a_time_without_a_slot_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("hint");
    // A row with dated = false passes a blank as the date, to see what opening does when the day
    // cannot be told.
    QTest::addColumn<bool>("dated");
    QTest::newRow("teacher, earlier today") << "teacher"
                                            << "08:00" << QStringList{"Открыть слот"} << "" << true;
    QTest::newRow("teacher, no date") << "teacher"
                                      << "08:00" << QStringList{"Открыть слот"} << "" << false;
    QTest::newRow("student") << "student"
                             << "12:30" << QStringList() << "Слот недоступен" << true;
}

void TestSlotSheet::sheet_of_a_time_without_a_slot()
{
    QFETCH(QString, role);
    QFETCH(QString, time);
    QFETCH(QStringList, offered);
    QFETCH(QString, hint);
    QFETCH(bool, dated);
    sign_in_as(role, QJsonObject{{"teacherInstructorId", "i1"}});
    // This free slot is tomorrow's, so the panel has something to load while the time asked for
    // today stays without a slot.
    add(1, "08:00", "free", {}, role == "teacher" ? QString::fromLatin1(SELF) : QStringLiteral("i1"));
    open_panel(role == "teacher" ? "open_for_teacher" : "open_for_student", true);
    // The object has no id and an empty status: that is how a time without a slot is passed to the
    // sheet.
    panel_->open_slot_sheet(
        QJsonObject{{"date", dated ? date_text(0) : QStringLiteral(" ")}, {"time", time}, {"status", ""}});
    const QVariantMap state = panel_->modal_state();
    QVERIFY(state.value("open").toBool());
    QCOMPARE(state.value("actions").toStringList(), offered);
    QVERIFY(texts_of(PanelDialogs::SHEET_NAME).contains("время не открыто — откройте его для записи"));
    QLabel *hint_label = find<QLabel>("ScheduleSheetHint");
    // A missing label counts as an empty text, so the teacher rows pass whether the hint is left
    // out or blank.
    QCOMPARE(hint_label ? hint_label->text() : QString(), hint);
    // The student has no action to press, so the rest concerns the teacher only.
    if (offered.isEmpty())
        return;
    const int before = int(school_->model().lesson_slots.size());
    // Emptied so that the undated row can compare the whole list of toasts with its one warning.
    toasts_.shown.clear();
    find("ScheduleAction_open")->click();
    QVERIFY(!panel_->modal_state().value("open").toBool());
    // Without a date the panel refuses by itself: a warning appears and the server is never asked
    // to open anything.
    if (!dated) {
        settle();
        QCOMPARE(toast_texts(), QStringList{"Не удалось определить дату и время слота"});
        QCOMPARE(toasts_.shown.first().kind, ToastKind::Warning);
        QCOMPARE(requests("POST", "/slots/open"), 0);
        return;
    }
    // The model is watched rather than the panel, as the slot exists only once the server has
    // handled the request.
    QTRY_COMPARE(int(school_->model().lesson_slots.size()), before + 1);
    settle();
    QCOMPARE(requests("POST", "/slots/open"), 1);
    // The server appends new slots, so the one just opened is the last.
    const QJsonObject opened = school_->model().lesson_slots.last().toObject();
    QCOMPARE(opened.value("date").toString(), date_text(0));
    QCOMPARE(opened.value("time").toString(), time);
}

void TestSlotSheet::lesson_cancellation_asks_first()
{
    sign_in_as("teacher");
    const QJsonObject slot = add(1, "11:00", "booked", "st1", QString::fromLatin1(SELF),
                                 QJsonObject{{"studentName", "Петров Пётр"}, {"teacherNote", "парковка"}});
    open_panel("open_for_teacher", true);
    // Only one slot was added, so the first one shown is the lesson.
    panel_->open_slot_sheet(panel_->model()->slots_shown().at(0).toObject());
    QVERIFY(find<QLabel>("ScheduleSheetNote"));
    QCOMPARE(find<QLabel>("ScheduleSheetNote")->text(), QStringLiteral("Заметка: парковка"));
    // This first click only swaps the sheet for a question; the request waits for
    // ScheduleConfirmOk.
    find("ScheduleAction_cancel_lesson")->click();
    const QVariantMap state = panel_->modal_state();
    QCOMPARE(state.value("title").toString(), QStringLiteral("Отменить занятие?"));
    QVERIFY(texts_of(PanelDialogs::MODAL_NAME)
                .contains(PanelRules::slot_when(slot) +
                          QStringLiteral(" · Петров Пётр. Ученик увидит отмену в своём расписании и "
                                         "получит уведомление.")));
    // The lesson is still booked on the server while the question stands, which proves that asking
    // changes nothing.
    QCOMPARE(model_slot(slot.value("id").toString()).value("status").toString(), QStringLiteral("booked"));
    find("ScheduleConfirmOk")->click();
    QTRY_COMPARE(model_slot(slot.value("id").toString()).value("status").toString(), QStringLiteral("cancelled"));
    settle();
}

// Five held lessons without a rating: the hint above the slots names the first three, the
// statistics card of the overlay lists all five, each with its button.
void TestSlotSheet::rating_hint_lists_three_and_the_overlay_all()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    // Held on each of the five days before today, at the same time, with the signed-in account as
    // the student and no rating set.
    for (int day = 1; day <= 5; ++day) {
        SchoolSlots::add_slot(school_->model(),
                              SchoolSlots::make_slot(school_->model(), "i1", clock_->local_now().date().addDays(-day),
                                                     "09:30", "completed", QString::fromLatin1(SELF)));
    }
    add(1, "08:00", "free", {}, "i1");
    open_panel("open_for_student", true);
    // In the slots section the hint is the only block; the statistics card belongs to the overlay,
    // opened further down.
    QCOMPARE(panel_->aux_block_titles(), QStringList{PanelBlockRules::TITLE_RATING_HINT});
    QWidget *hint = find<QWidget>("ScheduleRatingHint");
    QVERIFY(hint);
    // Three of the five lessons, although all of them lack a rating.
    QCOMPARE(hint->findChildren<QWidget *>("ScheduleRatingHintRow").size(), 3);
    QVERIFY(texts_of("ScheduleRatingHint").contains("Как прошли прошедшие занятия?"));
    // The history runs oldest first on this server; the hint keeps its order.
    const QList<QAbstractButton *> buttons = hint->findChildren<QAbstractButton *>("ScheduleRatingHintRate");
    buttons.first()->click();
    QCOMPARE(panel_->modal_state().value("title").toString(), QStringLiteral("Оценить занятие"));
    // Closed and then deleted before the second opening, so that what is found afterwards belongs
    // to the overlay alone.
    panel_->close_panel();
    delete panel_;

    open_panel("open_for_student", false);
    QCOMPARE(panel_->aux_block_titles(), QStringList{"Статистика"});
    QWidget *stats = find<QWidget>("ScheduleStatsCard");
    QVERIFY(stats);
    // The card is named so that only its own rate buttons are counted.
    QCOMPARE(row_buttons("ScheduleLessonRate", "ScheduleStatsCard").size(), 5);
    const QStringList texts = texts_of("ScheduleStatsCard");
    // With five lessons held and none missed, the attendance reads 100%; the free slot is no
    // booking, so that count stays 0.
    for (const char *line :
         {"Оценка занятий", "Занятия: 5", "Пропуски: 0", "Отмены: 0", "Записей: 0", "Посещение: 100%", "Я"})
        QVERIFY2(texts.contains(QString::fromUtf8(line)), line);
    QVERIFY(!find<QWidget>("ScheduleRatingHint"));
}

void TestSlotSheet::rated_lesson_shows_its_stars_and_comment()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    // The function is called on the spot to add the rating and the comment to the slot before it
    // enters the model.
    SchoolSlots::add_slot(school_->model(), [&] {
        QJsonObject slot = SchoolSlots::make_slot(school_->model(), "i1", clock_->local_now().date().addDays(-2),
                                                  "09:30", "completed", QString::fromLatin1(SELF));
        slot.insert("rating", 4);
        // The spaces around the comment are there to be removed: the card is expected to show the
        // bare text.
        slot.insert("feedback", "  Спасибо, всё понятно  ");
        return slot;
    }());
    open_panel("open_for_student", false);
    const QStringList texts = texts_of("ScheduleStatsCard");
    QVERIFY(texts.contains("★ 4"));
    QVERIFY(texts.contains("Спасибо, всё понятно"));
    // A lesson that has its stars offers no button to rate it again.
    QVERIFY(row_buttons("ScheduleLessonRate").isEmpty());
    delete panel_;
    open_panel("open_for_student", true);
    // The only held lesson is rated, so there is nothing left for the hint to ask about.
    QVERIFY(!find<QWidget>("ScheduleRatingHint"));
}

// A card without figures says why, and one whose statistics failed offers to try again.
void TestSlotSheet::statistics_card_without_figures_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("failing"); // the statistics request fails
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("student, statistics failed")
        << "student"
        << "open_for_student" << true << QStringList{"Статистика", "Я", "Повторить"};
    QTest::newRow("journal, teacher without students")
        << "teacher"
        << "open_journal" << false
        << QStringList{"Статистика ученика", "Ученики не найдены", "Статистика пока недоступна"};
}

void TestSlotSheet::statistics_card_without_figures()
{
    QFETCH(QString, role);
    QFETCH(QString, how);
    QFETCH(bool, failing);
    QFETCH(QStringList, texts);
    sign_in_as(role, QJsonObject{{"teacherInstructorId", "i1"}});
    const QString stats_path = QStringLiteral("/students/%1/stats").arg(QString::fromLatin1(SELF));
    // Each row prepares its own reason for missing figures: an error from the statistics request,
    // or a student list that is empty, so that there is nobody to ask about.
    if (failing)
        server_->route("GET", stats_path, FakeReply::error(500, "INTERNAL", "Сбой статистики"));
    else
        server_->route("GET", "/students", FakeReply::json(200, QJsonObject{{"students", QJsonArray{}}}));
    // The journal is opened embedded, the student's statistics in the overlay.
    open_panel(how, how == QLatin1String("open_journal"));
    const QStringList shown = texts_of("ScheduleStatsCard");
    for (const QString &text : texts)
        QVERIFY2(shown.contains(text), qPrintable(text));
    QVERIFY(!find<QWidget>("ScheduleStatsChips"));
    QVERIFY(!find<QWidget>("ScheduleStatsStudent"));
    // No selector in either case: a student sees only their own figures, and this teacher has no
    // students to choose from.
    QVERIFY(!panel_->stats_student_option());
    auto *error = find<QLabel>("ScheduleStatsError");
    // The error label is there exactly when the request failed; having no students is no error.
    QCOMPARE(error != nullptr, failing);
    if (!failing)
        return;
    QCOMPARE(error->text(), panel_->model()->stats_error());
    QVERIFY(!error->text().isEmpty());
    // The count so far is kept, because opening may ask more than once; only a further request
    // proves that the button works.
    const int asked = requests("GET", stats_path);
    QVERIFY(asked >= 1);
    // "Повторить" loads again; the statistics now come.
    server_->unroute("GET", stats_path);
    find("ScheduleStatsRetry")->click();
    // The new request is waited for first. Going straight to settle() could find the model idle
    // before the retry had begun.
    QTRY_VERIFY(requests("GET", stats_path) > asked);
    settle();
    QTRY_VERIFY(find<QWidget>("ScheduleStatsChips"));
    QVERIFY(panel_->model()->stats_error().isEmpty());
    // The four chips stand in one row from the left while it has room, and carry on below it
    // in their order when it has not.
    for (const int width : {900, 360}) {
        host_->resize(width, 860);
        panel_->resize(host_->size());
        QWidget *chips = find<QWidget>("ScheduleStatsChips");
        // Fetched again for each width and waited for until it has one, as positions mean nothing
        // before the layout has run.
        QTRY_VERIFY(chips && chips->width() > 0);
        QCoreApplication::processEvents();
        QList<QWidget *> row;
        // The children include objects that are no widgets, such as the layout, so the cast keeps
        // the chips alone; their order of creation is the order checked below.
        for (QObject *child : chips->children()) {
            if (auto *chip = qobject_cast<QWidget *>(child))
                row << chip;
        }
        QCOMPARE(row.size(), 4);
        QCOMPARE(row.first()->x(), 0);
        for (int i = 1; i < row.size(); ++i) {
            const bool same_line = row.at(i)->y() == row.at(i - 1)->y();
            // Each chip is compared with the one before it: further right on the same line, or
            // else on a lower line. If two fit in a line, the third passes by its y and the others
            // by their x.
            QVERIFY(same_line ? row.at(i)->x() > row.at(i - 1)->x() : row.at(i)->y() > row.at(i - 1)->y());
            if (width == 900)
                QVERIFY(same_line);
        }
    }
}

void TestSlotSheet::journal_blocks_and_their_empty_texts()
{
    sign_in_as("teacher");
    add(1, "08:00", "free");
    open_panel("open_journal", true);
    // The list stands in brackets of its own because the macro would otherwise split it at the
    // commas between the braces.
    QCOMPARE(panel_->aux_block_titles(),
             (QStringList{PanelBlockRules::TITLE_CANCEL_REQUESTS, PanelBlockRules::TITLE_PAST_LESSONS,
                          QStringLiteral("Статистика ученика")}));
    QVERIFY(texts_of("ScheduleCancelRequests").contains("Запросов на отмену нет"));
    QVERIFY(texts_of("SchedulePastLessons").contains("Прошедших занятий без отметки нет"));
    QVERIFY(texts_of("SchedulePastLessons").contains("Отметьте, как прошло занятие"));
    // The journal has no grid even though a free slot exists, and it does not claim either that
    // there are no slots.
    QVERIFY(!panel_->has_slot_grid());
    QVERIFY(!find<QWidget>("ScheduleEmptySlots"));
    // Students exist: the selector picked the first one and its statistics are shown.
    KitOptionButton *list = panel_->stats_student_option();
    QVERIFY(list);
    // The selector and the model must name the same student; the next line rules out that both
    // agree on none.
    QCOMPARE(list->currentData().toString(), panel_->model()->selected_student_id());
    QVERIFY(!panel_->model()->selected_student_id().isEmpty());
}

void TestSlotSheet::overlay_blocks_of_a_teacher()
{
    sign_in_as("teacher");
    // The two requests lie on either side of today, three days back and two ahead, so both the
    // range and the order of the list are tested.
    const QJsonObject before = add(-3, "14:00", "cancel_requested", "st2", QString::fromLatin1(SELF),
                                   QJsonObject{{"studentName", "Константинопольская Анна"}});
    const QJsonObject later = add(2, "08:00", "cancel_requested", "st1", QString::fromLatin1(SELF),
                                  QJsonObject{{"studentName", "Петров Пётр"}});
    add(1, "08:00", "free");
    open_panel("open_for_teacher", false);
    // The past lessons card is left out, with nothing to mark, but not its title.
    QCOMPARE(panel_->aux_block_titles(),
             (QStringList{"Статистика", PanelBlockRules::TITLE_CANCEL_REQUESTS, PanelBlockRules::TITLE_PAST_LESSONS}));
    const QStringList texts = texts_of("ScheduleCancelRequests");
    // The request before today is listed although the grid shows no day of it; the older first.
    const int older = int(texts.indexOf(PanelRules::slot_when(before) + " · Константинопольская Анна"));
    const int newer = int(texts.indexOf(PanelRules::slot_when(later) + " · Петров Пётр"));
    QVERIFY(older >= 0 && newer > older);
    QVERIFY(!find<QWidget>("SchedulePastLessons"));
    QVERIFY(!find<QWidget>("ScheduleEmptySlots"));
}

// The buttons of the cancellation-request and past-lesson rows act on the slot they list, by a
// click or by the keys; the row gone, the keys' focus is on the panel, not nowhere.
void TestSlotSheet::block_buttons_reach_the_server_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("keys");
    // Cancellation requests are dated tomorrow, lessons to mark yesterday; the four buttons, each
    // by click and by keys, make eight rows.
    for (const bool keys : {false, true}) {
        const char *by = keys ? "keys" : "click";
        QTest::addRow("approve, %s", by) << 1 << "cancel_requested"
                                         << "ScheduleApproveCancel"
                                         << "cancelled" << keys;
        QTest::addRow("decline, %s", by) << 1 << "cancel_requested"
                                         << "ScheduleDeclineCancel"
                                         << "booked" << keys;
        QTest::addRow("held, %s", by) << -1 << "booked"
                                      << "ScheduleMarkHeld"
                                      << "completed" << keys;
        QTest::addRow("missed, %s", by) << -1 << "booked"
                                        << "ScheduleMarkMissed"
                                        << "missed" << keys;
    }
}

void TestSlotSheet::block_buttons_reach_the_server()
{
    QFETCH(int, offset);
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(QString, after);
    QFETCH(bool, keys);
    sign_in_as("teacher");
    const QJsonObject slot = add(offset, "11:00", status, "st1");
    open_panel("open_journal", true);
    if (keys) {
        // The last check reads the application's focus widget, which is null while no window of
        // the application is active.
        host_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host_.get()));
        const QList<std::tuple<PaintedCards *, int, int>> found = row_buttons(button);
        QCOMPARE(found.size(), 1);
        const auto [rows, row, place] = found.first();
        // The focus arrives at the first button of the only row, so the place of the button is
        // also the number of Tabs needed to reach it.
        rows->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < place; ++i)
            QTest::keyClick(rows, Qt::Key_Tab);
        QCOMPARE(rows->current_row(), row);
        QCOMPARE(rows->current_action(), place);
        // Only the approve rows ask for a prefix; the empty one used for the other buttons matches
        // any name.
        QVERIFY(rows->accessibleName().startsWith(button == "ScheduleApproveCancel" ? "Подтвердить: " : ""));
        QTest::keyClick(rows, Qt::Key_Return);
    } else {
        QVERIFY(click_row_button(button));
    }
    QTRY_COMPARE(model_slot(slot.value("id").toString()).value("status").toString(), after);
    settle();
    QCOMPARE(toasts_.shown.size(), 1);
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Success);
    // The row has left the card once the decision is made, so the same button cannot be pressed
    // for this slot again.
    QVERIFY(row_buttons(button).isEmpty());
    // The list that held the focus was rebuilt, so the panel has to take the focus over; waited
    // for, as it may happen after the redraw.
    if (keys)
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(panel_.data()));
}

// Marking one of the past lessons redraws the journal; the rows left keep the heights measured
// before, so the new list measures none of them.
void TestSlotSheet::a_decision_measures_no_row_again()
{
    sign_in_as("teacher");
    for (int day = 1; day <= 4; ++day)
        add(-day, "11:00", "booked", "st1");
    open_panel("open_journal", true);
    QList<PaintedCards *> lists = host_->findChildren<PaintedCards *>("SchedulePastLessonsRows");
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first()->row_count(), 4);
    // Rows are measured over several turns of the event loop, so the test waits until all heights
    // are known before it changes anything.
    QTRY_VERIFY(lists.first()->all_measured());
    // Proves that the counter counts; without it the 0 expected at the end could mean nothing.
    QVERIFY(lists.first()->layouts_made() > 0);
    QVERIFY(click_row_button("ScheduleMarkHeld"));
    QTRY_COMPARE(row_buttons("ScheduleMarkHeld").size(), 3);
    settle();
    // Marking redraws the journal, so the list is searched for again, and its counter belongs to
    // the new widget.
    lists = host_->findChildren<PaintedCards *>("SchedulePastLessonsRows");
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first()->row_count(), 3);
    QTRY_VERIFY(lists.first()->all_measured());
    // The three lessons left were measured in the first list, and their heights have to come from
    // there: a single new layout fails here.
    QCOMPARE(lists.first()->layouts_made(), 0);
}

void TestSlotSheet::statistics_selector_moves_the_teacher_bar()
{
    sign_in_as("teacher");
    open_panel("open_journal", true);
    KitOptionButton *list = panel_->stats_student_option();
    QVERIFY(list);
    // These are the students st1 and st2 from init(), so the one not selected is always at the
    // other index.
    QCOMPARE(list->count(), 2);
    const QString first = panel_->model()->selected_student_id();
    const int other = list->currentIndex() == 0 ? 1 : 0;
    const QString chosen = list->itemData(other).toString();
    QVERIFY(chosen != first);
    const int before = requests("GET", QStringLiteral("/students/%1/stats").arg(chosen));
    // A choice by the user is imitated in two steps: the index is set, then the signal the panel
    // listens to is sent by hand.
    list->setCurrentIndex(other);
    emit list->activated(other);
    // Counted from before the choice, so exactly one request must follow from it.
    QTRY_COMPARE(requests("GET", QStringLiteral("/students/%1/stats").arg(chosen)), before + 1);
    settle();
    QCOMPARE(panel_->model()->selected_student_id(), chosen);
    // The same choice is offered in the panel's bar and in the statistics card; both have to
    // follow the model.
    QCOMPARE(panel_->frame().student_choice->currentData().toString(), chosen);
    QVERIFY(panel_->stats_student_option());
    QCOMPARE(panel_->stats_student_option()->currentData().toString(), chosen);
    // The one request dates from the opening: another student means other statistics, not another
    // load of the slots.
    QCOMPARE(requests("GET", "/slots"), 1);
}

// The teacher picks one student and, before that one's figures come, the first again: the
// figures still awaited are not waited for, the latest choice's are shown.
void TestSlotSheet::a_second_choice_replaces_the_statistics_waiting()
{
    sign_in_as("teacher");
    open_panel("open_journal", true);
    KitOptionButton *list = panel_->stats_student_option();
    QVERIFY(list);
    const QString first = panel_->model()->selected_student_id();
    const int first_index = list->currentIndex();
    const int other = first_index == 0 ? 1 : 0;
    const QString other_id = list->itemData(other).toString();
    FakeReply silent;
    // The server records this request but never answers it, so the panel would stay loading for as
    // long as it waited for it.
    silent.never = true;
    server_->route("GET", QStringLiteral("/students/%1/stats").arg(other_id), silent);
    // The first student was asked about on opening, so the later request is counted from here.
    const int asked_first = requests("GET", QStringLiteral("/students/%1/stats").arg(first));
    list->setCurrentIndex(other);
    emit list->activated(other);
    QTRY_COMPARE(requests("GET", QStringLiteral("/students/%1/stats").arg(other_id)), 1);
    // Makes sure that the second choice really is made while the first is still pending.
    QVERIFY(panel_->model()->is_loading());
    // The card may have been redrawn when loading began, so the selector is fetched again before
    // it is used.
    list = panel_->stats_student_option();
    QVERIFY(list);
    list->setCurrentIndex(first_index);
    emit list->activated(first_index);
    QTRY_COMPARE(requests("GET", QStringLiteral("/students/%1/stats").arg(first)), asked_first + 1);
    // Reached only if the unanswered request no longer counts as loading; otherwise this wait runs
    // out.
    QTRY_VERIFY(!panel_->model()->is_loading());
    QCOMPARE(panel_->model()->selected_student_id(), first);
    QVERIFY(find<QWidget>("ScheduleStatsChips"));
    QCOMPARE(panel_->frame().student_choice->currentData().toString(), first);
    QCOMPARE(requests("GET", "/slots"), 1);
}

// Another user signs in while a student's figures are on their way: they are not shown, and
// the panel loads again for the new account.
void TestSlotSheet::statistics_for_an_account_gone_are_not_used()
{
    sign_in_as("teacher");
    open_panel("open_journal", true);
    KitOptionButton *list = panel_->stats_student_option();
    QVERIFY(list);
    const int other = list->currentIndex() == 0 ? 1 : 0;
    const QString other_id = list->itemData(other).toString();
    bool switched = false;
    // The handler runs between the request and its answer, which is the moment to change the
    // account: the panel asks as the first teacher and receives the answer when the second is
    // signed in.
    server_->route("GET", QStringLiteral("/students/%1/stats").arg(other_id),
                   [this, &switched](const RecordedRequest &) {
                       // The figures asked for the first teacher say 7, those asked again say 2.
                       const int held = switched ? 2 : 7;
                       if (!switched) {
                           switched = true;
                           user_ = QJsonObject{{"id", "u-next"}, {"fullName", "Другой"}, {"role", "teacher"}};
                           school_->model().add_user(user_);
                       }
                       return FakeReply::json(200, QJsonObject{{"completed", held}});
                   });
    list->setCurrentIndex(other);
    emit list->activated(other);
    QTRY_VERIFY(switched);
    // One load of the slots is from the opening, the second from the panel starting over for the
    // new account.
    QTRY_COMPARE(requests("GET", "/slots"), 2);
    settle();
    // The load starts again for the second teacher, whose own choice of student starts anew.
    const QStringList figures = texts_of("ScheduleStatsCard");
    QVERIFY(!figures.contains("Занятия: 7"));
    // Without this the check above would pass on an empty card too; some figure has to be there,
    // just not the 7.
    QVERIFY(std::any_of(figures.begin(), figures.end(),
                        [](const QString &text) { return text.startsWith(QStringLiteral("Занятия: ")); }));
    // The student picked by the first teacher is not carried over; the selection is back at the
    // first entry of the list.
    QCOMPARE(panel_->model()->selected_student_id(), panel_->stats_student_option()->itemData(0).toString());
    // The cached copy has changed hands too, so it is kept under the new account's id.
    QCOMPARE(cache().owner_id(), QStringLiteral("u-next"));
}

// The note dialog closes when it saves; the rating dialog stays open until stars are chosen,
// and once the rating is sent the next dialog starts from the slot again.
void TestSlotSheet::note_and_rating_dialogs_run_their_requests()
{
    sign_in_as("teacher");
    const QJsonObject lesson = add(1, "11:00", "booked", "st1");
    open_panel("open_for_teacher", true);
    panel_->open_slot_sheet(panel_->model()->slots_shown().at(0).toObject());
    find("ScheduleAction_note")->click();
    QCOMPARE(panel_->modal_state().value("title").toString(), QStringLiteral("Заметка к занятию"));
    // The spaces around the note test the trimming: the server is expected to receive the two
    // words alone.
    find<QLineEdit>("ScheduleNoteField")->setText("  слепая зона ");
    find("ScheduleNoteSave")->click();
    QVERIFY(!panel_->modal_state().value("open").toBool());
    // The dialog is already closed by now, so the note is waited for on the server.
    QTRY_COMPARE(model_slot(lesson.value("id").toString()).value("teacherNote").toString(),
                 QStringLiteral("слепая зона"));
    settle();
    delete panel_;

    // The same test goes on as a student; the panel of the teacher was deleted first, as it
    // belongs to the other role.
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    const QJsonObject held =
        SchoolSlots::add_slot(school_->model(),
                              SchoolSlots::make_slot(school_->model(), "i1", clock_->local_now().date().addDays(-1),
                                                     "09:30", "completed", QString::fromLatin1(SELF)));
    open_panel("open_for_student", false);
    QVERIFY(click_row_button("ScheduleLessonRate"));
    // No star has been chosen yet, so nothing is sent: the dialog stays and a toast asks for one
    // to five stars.
    find("ScheduleRatingSend")->click();
    QVERIFY(panel_->modal_state().value("open").toBool());
    QCOMPARE(toasts_.shown.last().text, QStringLiteral("Поставьте оценку: от 1 до 5 звёзд"));
    find("ScheduleStar4")->click();
    find("ScheduleRatingSend")->click();
    QVERIFY(!panel_->modal_state().value("open").toBool());
    QTRY_COMPARE(model_slot(held.value("id").toString()).value("rating").toInt(), 4);
    settle();
    // Zero means no stars chosen; a draft left at 4 would appear in the dialog of the next lesson.
    QCOMPARE(panel_->dialogs()->rating_draft(), 0);
    QVERIFY(texts_of("ScheduleStatsCard").contains("★ 4"));
}

// Without connection the schedule is written from the cached copy; the server is not asked.
void TestSlotSheet::offline_export_uses_the_snapshot()
{
    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    add(1, "11:00", "booked", QString::fromLatin1(SELF), "i1");
    add(2, "08:00", "free", {}, "i1");
    // The copy has to belong to this account before the first opening, so that what is loaded
    // online can be found again offline.
    cache().bind_owner(SELF);
    open_panel("open_for_student", true);
    // Both slots arrived online; this is the content the offline part relies on.
    QCOMPARE(panel_->model()->slots_shown().size(), 2);
    delete panel_;

    // From here on the health check fails, including the one open_panel() makes, so the second
    // panel opens offline.
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    QCoro::waitFor(api_->check_health());
    QVERIFY(!api_->health_online());
    // Taken before the offline opening, so the comparison further down covers both the opening and
    // the export.
    const int asked = requests("GET", "/slots");
    open_panel("open_for_student", true);
    QVERIFY(panel_->model()->is_offline());
    QJsonObject booked;
    // The two slots are told apart by status, so the test does not depend on their order in the
    // cached copy.
    for (const QJsonValue &value : panel_->model()->slots_shown()) {
        if (value.toObject().value("status").toString() == "booked")
            booked = value.toObject();
    }
    QVERIFY(!booked.isEmpty());
    panel_->open_slot_sheet(booked);
    find("ScheduleAction_calendar")->click();
    QTRY_VERIFY(toast_texts().join('\n').contains("Сохранено: "));
    QCOMPARE(requests("GET", "/slots"), asked);
    // The toast ends with the path of the file, so what follows the prefix is the name to open.
    const QString saved = toasts_.shown.last().text.mid(QStringLiteral("Сохранено: ").size());
    QFile file(saved);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(saved));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains("11:00"), qPrintable(text));
    QVERIFY2(!text.contains("08:00"), qPrintable(text)); // a free slot is no lesson
}

void TestSlotSheet::pictures_data()
{
    PictureRows::add();
}

void TestSlotSheet::pictures()
{
    QFETCH(QString, theme);
    QFETCH(double, scale);
    // Without a folder there is nowhere to save, so the row is skipped before anything is set up.
    const QString folder = PictureRows::folder();
    if (folder.isEmpty())
        QSKIP("ZORVEL_SHOTS_DIR names no folder");
    // Applied before the panel is built, so every widget in the pictures is made with this theme
    // and scale.
    PictureRows::apply(theme, scale);
    sign_in_as("teacher");
    add(-1, "14:00", "cancel_requested", "st2", QString::fromLatin1(SELF),
        QJsonObject{{"studentName", "Константинопольская Анна"}});
    add(0, "08:00", "booked", "st1", QString::fromLatin1(SELF), QJsonObject{{"studentName", "Петров Пётр"}});
    add(0, "11:00", "free");
    add(1, "09:30", "booked", "st1", QString::fromLatin1(SELF),
        QJsonObject{{"studentName", "Петров Пётр"}, {"bookedByTeacher", true}, {"teacherNote", "парковка задом"}});
    open_panel("open_for_teacher", false);
    frames(30);
    // Theme and scale are part of each file name, so the rows do not overwrite each other's
    // pictures.
    QVERIFY(host_->grab().save(QDir(folder).filePath(QStringLiteral("panel_blocks_%1_%2.png").arg(theme).arg(scale))));
    delete panel_;
    // A new panel on the same slots: they live in the server's model, not in the panel deleted
    // above.
    open_panel("open_journal", true);
    frames(30);
    QVERIFY(host_->grab().save(QDir(folder).filePath(QStringLiteral("journal_%1_%2.png").arg(theme).arg(scale))));
    // The narrowest phone: the rows' captions and buttons break into lines inside the row.
    const QSize wide = host_->size();
    // The host and the panel are resized separately, as no layout of the host does it for the
    // panel here.
    host_->resize(360, wide.height());
    panel_->resize(host_->size());
    frames(30);
    QVERIFY(
        host_->grab().save(QDir(folder).filePath(QStringLiteral("journal_360_%1_%2.png").arg(theme).arg(scale))));
    // The full width is restored because open_panel() takes the size of the next panel from the
    // host.
    host_->resize(wide);

    sign_in_as("student", QJsonObject{{"teacherInstructorId", "i1"}});
    // A held lesson without a rating, so the statistics card has a row with a button to show.
    SchoolSlots::add_slot(school_->model(),
                          SchoolSlots::make_slot(school_->model(), "i1", clock_->local_now().date().addDays(-2),
                                                 "09:30", "completed", QString::fromLatin1(SELF)));
    delete panel_;
    open_panel("open_for_student", false);
    frames(30);
    QVERIFY(host_->grab().save(QDir(folder).filePath(QStringLiteral("panel_stats_%1_%2.png").arg(theme).arg(scale))));
    // The lessons to rate on the narrowest phone.
    host_->resize(360, wide.height());
    panel_->resize(host_->size());
    frames(30);
    QVERIFY(
        host_->grab().save(QDir(folder).filePath(QStringLiteral("panel_stats_360_%1_%2.png").arg(theme).arg(scale))));
    host_->resize(wide);
    delete panel_;

    sign_in_as("teacher");
    open_panel("open_for_teacher", true);
    // Only the slot booked by the teacher is opened, the one with the parking note, so the sheet
    // shows its note as well.
    for (const QJsonValue &value : panel_->model()->slots_shown()) {
        if (value.toObject().value("bookedByTeacher").toBool())
            panel_->open_slot_sheet(value.toObject());
    }
    frames(30);
    QVERIFY(host_->grab().save(QDir(folder).filePath(QStringLiteral("slot_sheet_%1_%2.png").arg(theme).arg(scale))));
}

// The tests use real widgets, so a full QApplication is created for them, unlike for tests of
// plain rules.
QTEST_MAIN(TestSlotSheet)
#include "tst_slot_sheet.moc"
