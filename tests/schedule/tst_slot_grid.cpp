/*
 * Tests the schedule panel's slot grid with Qt Test, mostly through a whole panel that loads its
 * slots from a fake school server. A usual test signs in, puts slots into the server's model,
 * opens the panel and waits for the load, then moves a test clock forward frame by frame and reads
 * back days, cells and geometry. Sign-in, slots and replaced routes come before the opening,
 * because the first load already uses them. The long-text tests skip the server and hand a bare
 * grid its slots directly. Theme and scale outlive a test, so they are put back after each one.
 */
#include "panel_fixture.h"
#include "picture_rows.h"
#include "schedule/panel_dialogs.h"
#include "schedule/slot_grid.h"
#include "school_slot_routes.h"
#include "settings/ui_scale.h"
#include "ui/kit_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QCoroTask>
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

#include <memory>

namespace {

// Counts from the test clock's date, not the machine's: with the time set in init, offset 0 is 10
// March 2026 and offset 59 the last of the sixty days.
QDate day(const Clock &clock, int offset)
{
    return clock.local_now().date().addDays(offset);
}

// The ISO form, such as 2026-03-11 for offset 1, is how slots carry their date and how the grid
// looks up a day.
QString date_text(const Clock &clock, int offset)
{
    return day(clock, offset).toString(Qt::ISODate);
}

// Days with the longest texts a day shows: the longest labels, every count, every caption.
const QStringList kLongDates{"2026-12-31", "2027-01-01", "2029-09-30"};

// Gives the first date one slot per status or owner, so its nine cells all differ, and leaves the
// second date without any slot. These slots never pass through the server, so "st2" can bear
// another name here than the one init gives it.
QJsonArray long_text_slots()
{
    const QString student = "Константинопольская Анна";
    // clang-format off
    const QList<QJsonObject> today{
        {{"status", "cancel_requested"}, {"studentId", "me"}, {"studentName", student}},
        {{"status", "booked"}, {"studentId", "me"}, {"studentName", student}},
        {{"status", "booked"}, {"studentId", "st2"}, {"studentName", "Петров Пётр"}},
        {{"status", "cancel_requested"}, {"studentId", "st2"}},
        {{"status", "free"}, {"pending", true}},
        {{"status", "completed"}, {"studentId", "me"}},
        {{"status", "missed"}, {"studentId", "me"}},
        {{"status", "cancelled"}},
        {{"status", "archived"}},
    };
    // clang-format on
    QJsonArray list;
    // The index pairs each entry with a time, so the list must not grow longer than TIMES. Nine
    // entries make eighteen slots: nine on the first date and nine on the third.
    for (int i = 0; i < today.size(); ++i) {
        QJsonObject slot = today.at(i);
        slot.insert("date", kLongDates.at(0));
        slot.insert("time", SlotGridRules::TIMES.at(i));
        list.append(slot);
        // The third day has every time taken and waiting to be sent.
        list.append(QJsonObject{{"date", kLongDates.at(2)},
                                {"time", SlotGridRules::TIMES.at(i)},
                                {"status", "booked"},
                                {"studentId", "st2"},
                                {"pending", true}});
    }
    return list;
}

// A grid of those days at the width given, laid out as the panel lays it out; the second day is
// collapsed.
SlotGrid *long_text_grid(QWidget *host, const QString &mode, int width)
{
    host->resize(width, 1400);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *grid = new SlotGrid(host);
    column->addWidget(grid);
    // The stretch takes the spare height of the 1400 pixel host, so the days keep the height they
    // ask for instead of being pulled apart.
    column->addStretch();
    grid->build_overlay(kLongDates,
                        SlotGrid::Input{mode,
                                        "me",
                                        long_text_slots(),
                                        {kLongDates.at(0), kLongDates.at(1)},
                                        [](const QString &date) { return date != kLongDates.at(1); },
                                        true});
    host->show();
    // Layouts settle lazily. Activating the column and running the events once makes the geometry
    // final before the caller measures it.
    column->activate();
    QCoreApplication::processEvents();
    return grid;
}

} // namespace

// The panel's grid fed by the fake school server: how it is built, what its cells show, how it
// follows a change of the slots and what a press on a cell leads to.
class TestSlotGrid : public QObject, public PanelFixture {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared, with init and cleanup around each data
    // row as well as each plain test. A slot ending in _data fills the table for the test of the
    // same name and is not run as a test itself.
    void init();
    void cleanup();

    void embedded_grid_builds_eight_days_a_frame();
    void later_frames_leave_the_days_on_screen_alone();
    void folding_a_day_moves_the_days_below_it();
    void redraw_changes_only_the_changed_day();
    void overlay_draws_cells_of_expanded_days_only();
    void cards_replace_the_grid_data();
    void cards_replace_the_grid();
    void empty_slots_hint_data();
    void empty_slots_hint();
    void press_on_a_cell_data();
    void press_on_a_cell();
    void header_tap_and_key_toggle_the_day();
    void journal_has_no_grid();
    void open_slots_dialog_state_data();
    void open_slots_dialog_state();
    void hiding_the_panel_closes_its_dialog();
    void book_on_behalf_falls_back_on_cached_students();
    void day_texts_wrap_instead_of_being_cut_data();
    void day_texts_wrap_instead_of_being_cut();
    void pictures_data();
    void pictures();
    void long_text_pictures_data();
    void long_text_pictures();

private:
    SchedulePanel *open_embedded(const QString &how);
    void add(int offset, const QString &time, const QString &status, const QString &student = {},
             const QString &teacher = QString::fromLatin1(SELF));
    void frames(int count);
    // Null for a day that is not built yet, so a test needing a late day has to run enough frames
    // first.
    SlotDayBlock *block(int offset) const { return panel_->slot_grid()->day_block(date_text(*clock_, offset)); }

    // The host owns the panel; the guarded pointer turns null once the panel is deleted, instead
    // of dangling into the next test.
    QPointer<SchedulePanel> panel_;
};

void TestSlotGrid::init()
{
    // A fixed start makes texts such as "Завтра, 11 марта" the same on any day the tests run.
    QVERIFY(start_panels(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)));
    add_school_people();
    // This name has 24 characters, too long for a teacher's cell, so tests can tell a shortened
    // caption from a whole one.
    school_->model().add_user(
        QJsonObject{{"id", "st2"}, {"fullName", "Константинопольская Анна"}, {"role", "student"}});
}

void TestSlotGrid::cleanup()
{
    // Both settings are static and some tests change them. Without the reset a row at a large
    // scale would alter the sizes measured by the next one.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    UiScale::set_factor(1.0);
    stop_panels();
}

// Opens the panel inside the host by calling the slot named in "how", then waits for the load to
// end. It returns a value, so it cannot use QVERIFY, which returns nothing on failure; it warns
// instead, and the caller's own checks then fail.
SchedulePanel *TestSlotGrid::open_embedded(const QString &how)
{
    // Awaited first, so the panel opens with the connection state already known.
    QCoro::waitFor(api_->check_health());
    UIKit::apply_theme(host_.get());
    panel_ = new SchedulePanel(panel_context(), host_.get());
    panel_->resize(host_->size());
    panel_->set_embedded(true);
    host_->show();
    // The slot is found by its name at run time. A misspelt name still compiles and makes
    // invokeMethod return false.
    if (!QMetaObject::invokeMethod(panel_, how.toLatin1().constData()))
        qWarning("no such operation");
    if (!QTest::qWaitFor([this] { return !panel_->model()->is_loading(); }))
        qWarning("the panel did not finish loading");
    return panel_;
}

// Writes to the fake server's model only. A panel that is already open learns of the slot at its
// next load.
void TestSlotGrid::add(int offset, const QString &time, const QString &status, const QString &student,
                       const QString &teacher)
{
    SchoolSlots::add_slot(
        school_->model(),
        SchoolSlots::make_slot(school_->model(), teacher, day(*clock_, offset), time, status, student));
}

// Steps one frame at a time, because the grid adds one chunk of days a frame and tests count those
// chunks. After the eight days built at once, seven frames complete the sixty.
void TestSlotGrid::frames(int count)
{
    for (int i = 0; i < count; ++i)
        clock_->advance(FrameLoop::FRAME_MS);
}

void TestSlotGrid::embedded_grid_builds_eight_days_a_frame()
{
    sign_in_as("teacher");
    add(0, "08:00", "free");
    // Day 50 lies far beyond the first chunk, so its slot arrives before there is a widget to show
    // it.
    add(50, "12:30", "booked", "st1");
    open_embedded("open_for_teacher");
    QVERIFY(panel_->has_slot_grid());

    // The first eight days at once; the others one chunk a frame.
    QCOMPARE(panel_->rendered_day_count(), 8);
    // Eight days of nine times each: 8 × 9 = 72.
    QCOMPARE(panel_->rendered_cell_count(), 72);
    QCOMPARE(block(0)->cell(0).caption, QStringLiteral("свободно"));
    QVERIFY(!block(8));
    // Each frame adds eight days up to 56; the last chunk has just the remaining four.
    const QList<int> ends{16, 24, 32, 40, 48, 56, 60};
    for (int end : ends) {
        frames(1);
        QCOMPARE(panel_->rendered_day_count(), end);
    }
    QCOMPARE(panel_->rendered_cell_count(), 540);
    QCOMPARE(panel_->net_state().value("rendered_cells").toInt(), 540);
    QCOMPARE(panel_->slot_grid()->findChildren<SlotDayBlock *>().size(), 60);
    // Further frames must add nothing once all sixty days stand.
    frames(3);
    QCOMPARE(panel_->rendered_day_count(), 60);

    // Days built after the slots came are filled by the last chunk's update pass.
    QCOMPARE(block(50)->cell(3).caption, QStringLiteral("Петров Пётр"));
    QVERIFY(block(50)->header_text().endsWith(QStringLiteral(" · нет свободных")));
    QVERIFY(block(0)->header_is_today());
    QVERIFY(!block(1)->header_is_today());
    QVERIFY(block(1)->header_text().startsWith(QStringLiteral("▾ Завтра, 11 марта · нет слотов")));
    // A teacher may open any empty time.
    QCOMPARE(block(1)->cell(4).caption, QStringLiteral("+"));
    QVERIFY(block(1)->cell(4).enabled);
}

namespace {

// Counts the paints of the days it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the day, so counting does not stop the painting. The
        // filters need no removal: Qt drops them when the counter is destroyed.
        return false;
    }
};

} // namespace

// The days after the first chunk are made below the screen: the grid is as tall from the first
// frame on, so a later chunk neither moves nor repaints the days already shown.
void TestSlotGrid::later_frames_leave_the_days_on_screen_alone()
{
    sign_in_as("teacher");
    add(0, "08:00", "free");
    add(40, "12:30", "booked", "st1");
    open_embedded("open_for_teacher");
    // Lets the first paints and layout happen now, so that they are neither counted nor taken for
    // a move later on.
    QCoreApplication::processEvents();
    SlotGrid *grid = panel_->slot_grid();
    // Taken with only eight days built, then compared when all sixty are: the room for the later
    // days must already be reserved.
    const int height = grid->height();
    PaintCounter counter;
    QList<QRect> places;
    for (int offset = 0; offset < 8; ++offset) {
        places << block(offset)->geometry();
        block(offset)->installEventFilter(&counter);
    }
    for (int i = 0; i < 7; ++i) {
        frames(1);
        // Pending paints are delivered here, after each chunk. Without this the counter could stay
        // at zero just because no paint had been processed.
        QCoreApplication::processEvents();
    }
    QCOMPARE(panel_->rendered_day_count(), 60);
    QCOMPARE(counter.paints, 0);
    QCOMPARE(grid->height(), height);
    for (int offset = 0; offset < 8; ++offset)
        QCOMPARE(block(offset)->geometry(), places.at(offset));
    // One under the other at the column's spacing, the last one at the grid's foot.
    for (int offset = 1; offset < 60; ++offset)
        QCOMPARE(block(offset)->y(), block(offset - 1)->geometry().bottom() + 1 + UIKit::px(6));
    QCOMPARE(block(59)->geometry().bottom() + 1, grid->height());
    QCOMPARE(block(59)->height(), block(59)->heightForWidth(grid->width()));
}

// A folded day gives its room back: the days below move up by what it lost, at the column's
// spacing, and the grid is that much shorter.
void TestSlotGrid::folding_a_day_moves_the_days_below_it()
{
    sign_in_as("teacher");
    add(1, "08:00", "free");
    open_embedded("open_for_teacher");
    // All sixty days are needed, as the last check looks at day 59.
    frames(7);
    QCoreApplication::processEvents();
    SlotGrid *grid = panel_->slot_grid();
    const int height = grid->height();
    const int open_height = block(2)->height();
    const int below = block(3)->y();
    panel_->collapse_day(date_text(*clock_, 2));
    QCoreApplication::processEvents();
    QVERIFY(!block(2)->expanded());
    // Say a day 200 high folds to 50: then lost is 150, day 3 must stand 150 higher and the whole
    // grid be 150 shorter. Deriving it from the day itself keeps the test free of fixed pixel
    // sizes.
    const int lost = open_height - block(2)->height();
    QVERIFY(lost > 0);
    QCOMPARE(block(3)->y(), below - lost);
    QCOMPARE(block(3)->y(), block(2)->geometry().bottom() + 1 + UIKit::px(6));
    QCOMPARE(grid->height(), height - lost);
    QCOMPARE(block(59)->geometry().bottom() + 1, grid->height());
}

void TestSlotGrid::redraw_changes_only_the_changed_day()
{
    sign_in_as("teacher");
    add(2, "09:30", "free");
    add(3, "11:00", "free");
    open_embedded("open_for_teacher");
    frames(7);
    QCOMPARE(panel_->rendered_day_count(), 60);
    // Guarded pointers, because a plain address could match by chance if a day were deleted and a
    // new one made in the same place. A deleted day leaves a null here and fails the check below.
    QList<QPointer<SlotDayBlock>> before;
    QList<int> repaints;
    for (int offset = 0; offset < 60; ++offset) {
        before << block(offset);
        repaints << block(offset)->repaint_requests();
    }

    // A reference into the server's own data, so the edit is what the next load returns. The panel
    // knows nothing of it until sync_now.
    QJsonArray &list = school_->model().lesson_slots;
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject slot = list.at(i).toObject();
        if (slot.value("date").toString() == date_text(*clock_, 3)) {
            slot.insert("status", "booked");
            slot.insert("studentId", "st2");
            slot.insert("studentName", "Константинопольская Анна");
            // toObject() gave a copy, so the changed slot has to be put back into the list.
            list.replace(i, slot);
        }
    }
    panel_->sync_now();
    QTRY_VERIFY(!panel_->model()->is_loading());

    // The full name is cut to its first eleven letters and an ellipsis. "Петров Пётр", eleven
    // characters with its space, is shown whole in the first test.
    QCOMPARE(block(3)->cell(2).caption, QStringLiteral("Константино…"));
    QCOMPARE(block(3)->cell(2).state, QStringLiteral("booked_teacher"));
    QVERIFY(block(3)->header_text().endsWith(QStringLiteral("нет свободных")));
    // The same sixty widgets, and only the changed day asked to be painted again.
    QCOMPARE(panel_->slot_grid()->findChildren<SlotDayBlock *>().size(), 60);
    for (int offset = 0; offset < 60; ++offset) {
        QVERIFY(before.at(offset));
        QCOMPARE(before.at(offset).data(), block(offset));
        // The count of repaint requests shows that a day was left alone even where its texts would
        // have come out the same after a needless update.
        if (offset != 3)
            QCOMPARE(block(offset)->repaint_requests(), repaints.at(offset));
    }
    QVERIFY(block(3)->repaint_requests() > repaints.at(3));
}

void TestSlotGrid::overlay_draws_cells_of_expanded_days_only()
{
    sign_in_as("teacher");
    add(1, "08:00", "free");
    add(1, "10:00", "free"); // off the nine times: neither drawn nor counted
    open_embedded("open_for_teacher");
    panel_->set_embedded(false);
    panel_->set_collapsed_mode(true);
    // In this layout all sixty days are there without a frame being run, and the cell count starts
    // at zero because collapsed days draw none.
    QCOMPARE(panel_->rendered_day_count(), 60);
    QCOMPARE(panel_->rendered_cell_count(), 0);
    QVERIFY(!block(1)->expanded());
    QCOMPARE(block(1)->header_text(), QStringLiteral("▸ Завтра, 11 марта · свободно: 1"));

    // Guarded, so the comparison at the end holds both when the old day is already deleted, and
    // the pointer null, and when it is still waiting for deletion.
    const QPointer<SlotDayBlock> old = block(1);
    panel_->toggle_day(date_text(*clock_, 1));
    // One expanded day brings its nine cells; the other fifty-nine still draw none.
    QCOMPARE(panel_->rendered_cell_count(), 9);
    QVERIFY(block(1)->expanded());
    QCOMPARE(block(1)->header_text(), QStringLiteral("▾ Завтра, 11 марта · свободно: 1"));
    // Laid over a section, every redraw builds the days anew.
    QVERIFY(block(1) != old.data());
}

void TestSlotGrid::cards_replace_the_grid_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("grid");

    // clang-format off
    QTest::newRow("student without a teacher") << "student" << QJsonObject{} << false << "ScheduleNoTeacher" << false;
    QTest::newRow("slots failed to load") << "teacher" << QJsonObject{} << true << "ScheduleSlotsError" << false;
    // The only row where card and grid are shown together: the student has a teacher, but that
    // teacher has no slots.
    QTest::newRow("no slots at all") << "student" << QJsonObject{{"teacherInstructorId", "i1"}} << false << "ScheduleEmptySlots" << true;
    // clang-format on
}

void TestSlotGrid::cards_replace_the_grid()
{
    QFETCH(QString, role);
    QFETCH(QJsonObject, extra);
    QFETCH(bool, failing);
    QFETCH(QString, card);
    QFETCH(bool, grid);
    sign_in_as(role, extra);
    // Replaced before the panel opens, so its very first load gets the error and there are no
    // earlier slots to fall back on.
    if (failing)
        server_->route("GET", "/slots", [](const RecordedRequest &) { return FakeReply::json(500, QJsonObject{}); });
    open_embedded(role == "teacher" ? "open_for_teacher" : "open_for_student");
    auto *shown = panel_->findChild<QWidget *>(card);
    QVERIFY(shown);
    // isVisibleTo asks whether the widget would show if the panel did, so the answer does not
    // depend on the window really being on screen.
    QVERIFY(shown->isVisibleTo(panel_));
    QCOMPARE(panel_->has_slot_grid(), grid);
    QCOMPARE(panel_->slot_grid()->isVisibleTo(panel_), grid);
    if (grid) {
        // The last day is built by the seventh frame; before that block(59) would be null.
        frames(7);
        // A student cannot press a time that has no slot.
        QCOMPARE(block(59)->cell(8).caption, QStringLiteral("—"));
        QVERIFY(!block(59)->cell(8).enabled);
    }
}

// With no slot at all the card says why; offline it says so whoever looks, in either layout.
void TestSlotGrid::empty_slots_hint_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("hint");
    const QString offline = QStringLiteral("Нет связи — показать пока нечего. Данные подтянутся при подключении");
    const QString plus = QStringLiteral("Нажмите «+» сверху, чтобы открыть время для записи");
    // clang-format off
    for (const QString role : {"student", "teacher", "admin"}) {
        for (const bool embedded : {true, false}) {
            const QString where = embedded ? QStringLiteral("embedded") : QStringLiteral("overlay");
            QTest::newRow(qPrintable(role + " offline " + where)) << role << false << embedded << offline;
        }
    }
    QTest::newRow("student online") << "student" << true << true
                                    << "Учитель ещё не открыл время для записи — загляните позже";
    QTest::newRow("teacher online") << "teacher" << true << true << plus;
    QTest::newRow("admin online overlay") << "admin" << true << false << plus;
    // clang-format on
}

void TestSlotGrid::empty_slots_hint()
{
    QFETCH(QString, role);
    QFETCH(bool, online);
    QFETCH(bool, embedded);
    QFETCH(QString, hint);
    // Given to every role so that the student has a teacher; a student without one gets the
    // ScheduleNoTeacher card instead.
    sign_in_as(role, QJsonObject{{"teacherInstructorId", "i1"}});
    // The route must be in place before the health check below, which is what makes the client
    // count as offline.
    if (!online)
        server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    QCoro::waitFor(api_->check_health());
    QCOMPARE(api_->health_online(), online);
    // Built by hand rather than with open_embedded, because the layout differs from row to row and
    // the connection state is checked before the panel exists.
    panel_ = new SchedulePanel(panel_context(), host_.get());
    panel_->resize(host_->size());
    panel_->set_embedded(embedded);
    host_->show();
    const QString how = QStringLiteral("open_for_") + role;
    QVERIFY(QMetaObject::invokeMethod(panel_, how.toLatin1().constData()));
    QVERIFY(QTest::qWaitFor([this] { return !panel_->model()->is_loading(); }));
    QCOMPARE(panel_->model()->is_offline(), !online);
    auto *card = panel_->findChild<QWidget *>("ScheduleEmptySlots");
    QVERIFY(card);
    QVERIFY(card->isVisibleTo(panel_));
    // All texts are gathered first so that a failure prints what the card really said.
    QStringList texts;
    for (const QLabel *label : card->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral("Слотов пока нет")), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains(hint), qPrintable(texts.join(" | ")));
}

void TestSlotGrid::press_on_a_cell_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("keyboard");
    // Cell 0 holds a slot and cell 1 does not. An empty status therefore means that the sheet
    // opens for a time without a slot, which only the teacher may do.
    QTest::addColumn<QString>("status"); // "-": nothing opens

    QTest::newRow("teacher taps an empty time") << "teacher" << 1 << false << "";
    QTest::newRow("teacher taps a slot") << "teacher" << 0 << false << "free";
    QTest::newRow("teacher presses Enter on an empty time") << "teacher" << 1 << true << "";
    QTest::newRow("student presses Enter on a slot") << "student" << 0 << true << "free";
    QTest::newRow("student taps an empty time") << "student" << 1 << false << "-";
    QTest::newRow("student presses Enter on an empty time") << "student" << 1 << true << "-";
}

void TestSlotGrid::press_on_a_cell()
{
    QFETCH(QString, role);
    QFETCH(int, cell);
    QFETCH(bool, keyboard);
    QFETCH(QString, status);
    sign_in_as(role, QJsonObject{{"teacherInstructorId", "i1"}});
    // A student sees the slots of their own teacher, so the slots have to belong to "i1" there and
    // to the signed-in user for a teacher.
    const QString teacher = role == "teacher" ? QString::fromLatin1(SELF) : QStringLiteral("i1");
    add(0, "08:00", "booked", "st1", teacher);
    add(0, "08:00", "free", {}, teacher); // the later of two at one time is the one shown
    open_embedded(role == "teacher" ? "open_for_teacher" : "open_for_student");
    // Listens from before the press, since a signal sent earlier would be missed.
    QSignalSpy sheet(panel_.data(), &SchedulePanel::slot_sheet_requested);
    SlotDayBlock *today = block(0);
    QVERIFY(today);
    if (keyboard) {
        // Focus gained by Tab starts on the header, so one Down and then "cell" times Right reach
        // the cell: for cell 1 that is Down, Right.
        today->setFocus(Qt::TabFocusReason);
        QTest::keyClick(today, Qt::Key_Down); // from the header to the first time
        for (int i = 0; i < cell; ++i)
            QTest::keyClick(today, Qt::Key_Right);
        QCOMPARE(today->focused_part(), cell);
        // Alt+Left is the screen's back: it leaves the cell where it is.
        QTest::keyClick(today, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(today->focused_part(), cell);
        QTest::keyClick(today, Qt::Key_Return);
    } else {
        QTest::mouseClick(today, Qt::LeftButton, {}, today->part_rect(cell).center());
    }
    if (status == "-") {
        QCOMPARE(sheet.count(), 0);
        return;
    }
    QCOMPARE(sheet.count(), 1);
    const QJsonObject slot = sheet.at(0).at(0).toJsonObject();
    QCOMPARE(slot.value("date").toString(), date_text(*clock_, 0));
    QCOMPARE(slot.value("time").toString(), SlotGridRules::TIMES.at(cell));
    QCOMPARE(slot.value("status").toString(), status);
    // value() also gives an empty string for a missing key, so the status alone proves little. The
    // key count makes sure that nothing beyond the three fields of an empty time is passed on.
    if (status.isEmpty())
        QCOMPARE(slot.keys().size(), 3);
}

void TestSlotGrid::header_tap_and_key_toggle_the_day()
{
    sign_in_as("teacher");
    add(1, "08:00", "free");
    open_embedded("open_for_teacher");
    frames(7);
    SlotDayBlock *tomorrow = block(1);
    const QString date = date_text(*clock_, 1);
    // The size hint rather than the height, as it changes with the fold without waiting for a
    // layout pass.
    const int open_height = tomorrow->sizeHint().height();
    QTest::mouseClick(tomorrow, Qt::LeftButton, {}, tomorrow->part_rect(SlotDayBlock::HEADER).center());
    QVERIFY(!panel_->is_day_expanded(date));
    QVERIFY(!tomorrow->expanded());
    QVERIFY(tomorrow->sizeHint().height() < open_height);
    QCOMPARE(tomorrow->header_text(), QStringLiteral("▸ Завтра, 11 марта · свободно: 1"));
    // Only the mark and the grid's visibility change: the same day, all cells still there.
    QCOMPARE(block(1), tomorrow);
    // Embedded, a collapsed day keeps its cells and they still count, unlike in the overlay
    // layout, where they are not drawn at all.
    QCOMPARE(panel_->rendered_cell_count(), 540);
    // A collapsed day's cells cannot be reached by a tap.
    QCOMPARE(tomorrow->part_at(tomorrow->part_rect(0).center()), -2);

    tomorrow->setFocus(Qt::TabFocusReason);
    QCOMPARE(tomorrow->focused_part(), int(SlotDayBlock::HEADER));
    // Key_Enter is the keypad's key and Key_Return the main one, used in press_on_a_cell; both
    // must work.
    QTest::keyClick(tomorrow, Qt::Key_Enter);
    QVERIFY(panel_->is_day_expanded(date));
    QCOMPARE(tomorrow->header_text(), QStringLiteral("▾ Завтра, 11 марта · свободно: 1"));
}

void TestSlotGrid::journal_has_no_grid()
{
    sign_in_as("teacher");
    add(0, "08:00", "free");
    open_embedded("open_journal");
    QVERIFY(!panel_->has_slot_grid());
    QCOMPARE(panel_->rendered_day_count(), 0);
    QCOMPARE(panel_->rendered_cell_count(), 0);
    QVERIFY(!panel_->slot_grid()->isVisibleTo(panel_));
    // The server does have a slot at this very date and time, so the empty answer shows that the
    // journal never filled the grid.
    QVERIFY(panel_->slot_grid()->slot_at(date_text(*clock_, 0), "08:00").isEmpty());
}

void TestSlotGrid::open_slots_dialog_state_data()
{
    QTest::addColumn<int>("offset"); // -1: no date given
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<int>("chosen"); // the offset of the selected date

    QTest::newRow("nothing preselected") << -1 << QStringList{} << 0;
    QTest::newRow("a date and two times") << 12 << QStringList{"09:30", "18:30"} << 12;
    QTest::newRow("the last day") << 59 << QStringList{"20:00"} << 59;
    // Offsets run from 0 to 59, so 60 is the first date outside and the choice falls back to
    // today. "13:00" is not one of the nine times either.
    QTest::newRow("a date past the sixty days") << 60 << QStringList{"11:00", "13:00"} << 0;
}

void TestSlotGrid::open_slots_dialog_state()
{
    QFETCH(int, offset);
    QFETCH(QStringList, times);
    QFETCH(int, chosen);
    sign_in_as("teacher");
    open_embedded("open_for_teacher");
    // Before a dialog is opened the state equals a default ModalState, field for field.
    QCOMPARE(panel_->modal_state(), (PanelDialogs::ModalState{}.to_map()));
    QCOMPARE(panel_->modal_state().value("open").toBool(), false);

    panel_->open_slots_dialog(offset < 0 ? QString() : date_text(*clock_, offset), times);
    const QVariantMap state = panel_->modal_state();
    QCOMPARE(state.value("open").toBool(), true);
    QCOMPARE(state.value("title").toString(), QStringLiteral("Открыть слоты"));
    QCOMPARE(state.value("times").toStringList(), SlotGridRules::TIMES);
    QVERIFY(state.value("actions").toStringList().isEmpty());
    QCOMPARE(state.value("date").toString(), date_text(*clock_, chosen));
    QStringList pressed;
    // Walks the times in grid order, so the times in a data row must be listed in that order for
    // the comparison to hold. It also proves that every time has its button.
    for (const QString &time : SlotGridRules::TIMES) {
        auto *button = panel_->findChild<QAbstractButton *>(QStringLiteral("ScheduleTime_") + time);
        QVERIFY(button);
        if (button->isChecked())
            pressed << time;
    }
    QStringList expected = times;
    // A time outside the nine has no button to press and is dropped: "11:00" and "13:00" leave
    // "11:00", even though the date fell back to today. For the other rows this removes nothing.
    expected.removeAll(QStringLiteral("13:00"));
    QCOMPARE(pressed, expected);
}

void TestSlotGrid::hiding_the_panel_closes_its_dialog()
{
    sign_in_as("teacher");
    open_embedded("open_for_teacher");
    panel_->open_slots_dialog();
    QVERIFY(panel_->modal_state().value("open").toBool());
    panel_->hide();
    QVERIFY(!panel_->modal_state().value("open").toBool());
    // The state closes at once, but a widget given to deleteLater goes only when its deferred
    // delete event is handled, which processEvents alone would not do here. Sending those events
    // by hand lets the next line see whether the card is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(panel_->findChildren<QWidget *>(PanelDialogs::MODAL_NAME).size(), 0);
}

void TestSlotGrid::book_on_behalf_falls_back_on_cached_students()
{
    sign_in_as("teacher");
    // The server has no list of students to give: the panel holds none of its own.
    server_->route("GET", "/students", [](const RecordedRequest &) { return FakeReply::json(500, QJsonObject{}); });
    // The cache is filled under the teacher's own id before the panel opens.
    SlotCache(store_).bind_owner(QString::fromLatin1(SELF));
    SlotCache(store_).save_students(QJsonArray{QJsonObject{{"id", "st2"}, {"fullName", "Константинопольская Анна"}}});
    open_embedded("open_for_teacher");
    // With the model empty, the single entry in the list below can only come from the cache.
    QVERIFY(panel_->model()->students().isEmpty());
    panel_->show_book_on_behalf_dialog(QJsonObject{{"id", "s9"}, {"date", date_text(*clock_, 1)}, {"time", "08:00"}});
    auto *list = panel_->findChild<QComboBox *>(QStringLiteral("ScheduleStudentList"));
    QVERIFY(list);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentData().toString(), QStringLiteral("st2"));
}

void TestSlotGrid::day_texts_wrap_instead_of_being_cut_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    // Two modes, three widths and two scales make twelve rows; the narrowest width at the largest
    // scale is the hardest case.
    for (const char *mode : {"student", "teacher"}) {
        for (int width : {360, 400, 1280}) {
            for (double scale : {1.0, SettingsStore::SCALE_MAX})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 px at %3").arg(mode).arg(width).arg(scale)))
                    << QString::fromLatin1(mode) << width << scale;
        }
    }
}

void TestSlotGrid::day_texts_wrap_instead_of_being_cut()
{
    QFETCH(QString, mode);
    QFETCH(int, width);
    QFETCH(double, scale);
    // Set before the grid is built, so that fonts and spacing are measured at the scale under
    // test.
    UiScale::set_factor(scale);
    QWidget host;
    SlotGrid *grid = long_text_grid(&host, mode, width);
    const QFontMetrics header_metrics(SlotDayLayout::header_font());
    // Wrapping swallows the space it breaks at: "запрошена отмена" on two lines joins to
    // "запрошенаотмена". Removing spaces from both sides compares the letters alone, so a lost or
    // cut letter still shows.
    const auto letters = [](QString text) { return text.remove(QLatin1Char(' ')); };
    // Below any real coordinate, so the first day passes the check even at y = 0.
    int bottom = -1;
    for (const QString &date : kLongDates) {
        SlotDayBlock *day = grid->day_block(date);
        QVERIFY(day);
        const QString header = day->header_text();
        // The whole header, broken only where its parts join, and no line past the day's edge.
        QCOMPARE(day->header_lines().join(SlotGridRules::HEADER_JOIN), header);
        for (const QString &line : day->header_lines())
            QVERIFY2(header_metrics.horizontalAdvance(line) <= day->width(), qPrintable(line));
        QVERIFY(int(day->header_lines().size()) * header_metrics.height() <=
                day->part_rect(SlotDayBlock::HEADER).height());
        // Guards the test itself: if the longest header fitted on one line even here, wrapping
        // would never be exercised.
        if (width == 360 && date == kLongDates.at(0))
            QVERIFY2(day->header_lines().size() > 1, qPrintable(header));

        // The day stands below the one before, as tall as its header and cells need.
        QVERIFY(day->y() > bottom);
        bottom = day->geometry().bottom();
        QCOMPARE(day->height(), day->heightForWidth(day->width()));
        QCOMPARE(day->part_at(day->part_rect(SlotDayBlock::HEADER).center()), int(SlotDayBlock::HEADER));
        // The second date is collapsed and has no cells to tap; only its header and place are
        // checked.
        if (!day->expanded())
            continue;
        QVERIFY(day->part_rect(8).bottom() < day->height());
        for (int i = 0; i < int(SlotGridRules::TIMES.size()); ++i) {
            // A tap and the keyboard's ring land on the cell painted there.
            QCOMPARE(day->part_at(day->part_rect(i).center()), i);
            const QString caption = day->cell(i).caption;
            const SlotDayLayout::Caption laid = day->caption_layout(i);
            QVERIFY2(laid.lines.size() <= SlotDayLayout::CAPTION_LINES, qPrintable(caption));
            QCOMPARE(letters(laid.lines.join(QString())), letters(caption));
            // Never more than a size or two smaller than the others.
            QVERIFY(laid.font.pixelSize() >= UIKit::font(SlotDayLayout::SMALLEST_CAPTION_SIZE).pixelSize());
            const QFontMetrics metrics(laid.font);
            for (const QString &line : laid.lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= SlotDayLayout(day->width(), header).caption_width(),
                         qPrintable(line));
        }
    }
    if (mode == "student")
        QCOMPARE(grid->day_block(kLongDates.at(0))->cell(0).caption, QStringLiteral("запрошена отмена"));
    // All nine times of this date are booked and pending: none is free, and the count after the
    // hourglass is 9.
    QCOMPARE(grid->day_block(kLongDates.at(2))->header_text(),
             QStringLiteral("▾ 30 сентября, воскресенье · нет свободных · ⏳9"));
}

void TestSlotGrid::pictures_data()
{
    PictureRows::add();
}

void TestSlotGrid::pictures()
{
    PICTURE_ROW(theme, scale);
    sign_in_as("teacher");
    // Today shows one cell for each status, all in one picture; the two times left over stay
    // empty.
    add(0, "08:00", "completed", "st1");
    add(0, "09:30", "missed", "st2");
    add(0, "11:00", "free");
    add(0, "12:30", "booked", "st2");
    add(0, "14:00", "cancel_requested", "st1");
    add(0, "15:30", "cancelled");
    add(0, "17:00", "archived");
    add(1, "08:00", "free");
    add(1, "11:00", "booked", "st1");
    open_embedded("open_for_teacher");
    frames(7);
    // Puts a folded day between open ones in the picture.
    panel_->collapse_day(date_text(*clock_, 2));
    // The keyboard's ring on tomorrow's third time.
    block(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(block(1), Qt::Key_Down);
    QTest::keyClick(block(1), Qt::Key_Right);
    QTest::keyClick(block(1), Qt::Key_Right);
    QCoreApplication::processEvents();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("slot_grid"), theme, scale));

    panel_->open_slots_dialog(date_text(*clock_, 1), {QStringLiteral("09:30"), QStringLiteral("17:00")});
    frames(30); // the card's entrance
    QCoreApplication::processEvents();
    QVERIFY(PictureRows::save(host_.get(), QStringLiteral("open_slots"), theme, scale));
}

void TestSlotGrid::long_text_pictures_data()
{
    PictureRows::add();
}

void TestSlotGrid::long_text_pictures()
{
    PICTURE_ROW(theme, scale);
    for (const char *mode : {"student", "teacher"}) {
        // A failed QVERIFY leaves the function, so one bad picture ends the remaining sizes of
        // this row.
        for (int width : {360, 400, 1024}) {
            QWidget host;
            // This host is not the fixture's, so it has to be given the theme itself.
            UIKit::apply_theme(&host);
            SlotGrid *grid = long_text_grid(&host, QString::fromLatin1(mode), width);
            grid->day_block(kLongDates.at(0))->take_focus(0, true);
            QCoreApplication::processEvents();
            QWidget *shown = grid;
            // Mode and width are part of the name, otherwise the six pictures of a row would
            // overwrite one another.
            QVERIFY(
                PictureRows::save(shown, QStringLiteral("slot_grid_long_%1_%2").arg(mode).arg(width), theme, scale));
        }
    }
}

// The moc file has to be included after the class, because a Q_OBJECT class defined in a .cpp file
// has no header from which its meta-object code could be built.
QTEST_MAIN(TestSlotGrid)
#include "tst_slot_grid.moc"
