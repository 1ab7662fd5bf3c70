/*
 * Drives PanelDialogs through real widgets: a test opens a dialog for a slot, finds its controls
 * by object name, presses them and reads the signals and toasts that come out. init() builds a
 * window, a panel and the dialogs anew for each test function or data row, and cleanup() destroys
 * them and flushes pending deletions. Closing and replacing a layer can take time, so a test lets
 * the window settle before it counts layers after such a change. The dialogs hand a request on as
 * a signal, and the checks stop there.
 */
#include "layer_fixture.h"
#include "recording_toasts.h"
#include "schedule/panel_dialogs.h"
#include "schedule/slot_grid_rules.h"
#include "ui/kit_motion.h"
#include "ui/kit_widgets.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A booked slot whose rating, feedback and note are JSON nulls. Tests change their own copy, and
// the untouched record serves as the expected signal argument.
QJsonObject lesson()
{
    return QJsonObject{{"id", "s1"},
                       {"date", "2026-03-12"},
                       {"time", "09:30"},
                       {"status", "booked"},
                       {"studentId", "st1"},
                       {"studentName", "Петров Пётр"},
                       {"teacherName", "Инструктор Иванов"},
                       {"rating", QJsonValue::Null},
                       {"feedback", QJsonValue::Null},
                       {"teacherNote", QJsonValue::Null}};
}

QStringList some_dates()
{
    return {"2026-03-10", "2026-03-11", "2026-03-12"};
}

} // namespace

// The panel's dialogs over a panel in a phone-sized window: one layer at a time, what each one
// starts with and what it hands on when its button is pressed.
class TestPanelDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void one_layer_at_a_time();
    void backdrop_press_closes_and_a_press_inside_does_not();
    void open_slots_checks_its_choice_data();
    void open_slots_checks_its_choice();
    void book_on_behalf_offers_the_students_data();
    void book_on_behalf_offers_the_students();
    void cancel_dialog_hands_on_the_reason_unchanged();
    void rating_dialog_starts_from_the_slot();
    void fields_start_from_the_slot_data();
    void fields_start_from_the_slot();
    void confirmation_closes_before_it_runs();

private:
    // Searches the whole window, not just the panel. It gives null when no widget of that name and
    // type exists, which tests also use to check that a control is absent.
    template <typename T = QAbstractButton>
    T *find(const QString &name) const
    {
        return window_->window->findChild<T *>(name);
    }
    // Counts modals and sheets together by object name. A closed layer is still counted while it
    // remains a child of the panel.
    int layers() const
    {
        return int(panel_->findChildren<QWidget *>(PanelDialogs::MODAL_NAME).size() +
                   panel_->findChildren<QWidget *>(PanelDialogs::SHEET_NAME).size());
    }

    std::unique_ptr<LayerWindow> window_;
    // Borrowed: the panel is a child of the window's screen, so the test does not delete it, and
    // init() sets it anew before each use.
    QWidget *panel_ = nullptr;
    RecordingToasts toasts_;
    PanelDialogs *dialogs_ = nullptr;
};

void TestPanelDialogs::init()
{
    window_ = std::make_unique<LayerWindow>();
    panel_ = new QWidget(window_->screen);
    panel_->setGeometry(window_->screen->rect());
    panel_->show();
    // The toasts live as long as the test object, so those of an earlier test must be removed
    // here.
    toasts_.shown.clear();
    dialogs_ = new PanelDialogs(panel_, &toasts_);
}

void TestPanelDialogs::cleanup()
{
    window_.reset();
    // Widgets given to deleteLater() are destroyed now instead of waiting for an event loop, so
    // none of them reaches the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestPanelDialogs::one_layer_at_a_time()
{
    QWidget *sheet = dialogs_->begin_sheet(QStringLiteral("12 марта, 09:30"), QStringLiteral("Петров Пётр"));
    QVERIFY(sheet);
    for (const QString &caption : {QStringLiteral("Запросить отмену"), QStringLiteral("Заметка")}) {
        KitButton *action = UIKit::button(caption);
        // The mark is what lets modal_state() list a button among its actions; the captions come
        // back in the order in which they were added.
        action->setProperty(PanelDialogs::ACTION_MARK, true);
        UIKit::box_layout(sheet)->addWidget(action);
    }
    window_->settle();
    PanelDialogs::ModalState state = dialogs_->modal_state();
    QVERIFY(state.open);
    QCOMPARE(state.title, QStringLiteral("12 марта, 09:30"));
    QCOMPARE(state.actions, (QStringList{"Запросить отмену", "Заметка"}));
    QVERIFY(state.times.isEmpty());
    QCOMPARE(layers(), 1);

    // The sheet's action opens its dialog in the sheet's place.
    dialogs_->show_cancel_dialog(lesson());
    // The new dialog is the current one at once, before the window settles; after settling the
    // sheet must be gone, leaving one layer.
    QCOMPARE(dialogs_->modal()->objectName(), PanelDialogs::MODAL_NAME);
    window_->settle();
    QCOMPARE(layers(), 1);
    state = dialogs_->modal_state();
    QCOMPARE(state.title, QStringLiteral("Запросить отмену"));
    QVERIFY(state.actions.isEmpty());

    dialogs_->close_modal();
    window_->settle();
    QCOMPARE(layers(), 0);
    // Once closed, the state equals a default one in every field that to_map() gives, so no title
    // or action of the last dialog lingers.
    QCOMPARE(dialogs_->modal_state().to_map(), PanelDialogs::ModalState{}.to_map());
}

void TestPanelDialogs::backdrop_press_closes_and_a_press_inside_does_not()
{
    QSignalSpy cancel(dialogs_, &PanelDialogs::cancel_requested);
    dialogs_->show_cancel_dialog(lesson());
    // Gives the opening 400 ms to run, so that the dimming is read at its final value.
    window_->run_ms(400);
    KitDialog *dialog = dialogs_->modal();
    QVERIFY(dialog);
    QCOMPARE(dialog->dim_opacity(), 0.66);
    // A press on the title lands inside the dialog and must not count as a press on the backdrop.
    window_->tap(window_->centre_of(dialog->title_label()));
    QVERIFY(dialogs_->is_open());
    // A point near the top edge, outside the dialog.
    window_->tap(QPoint(200, 12));
    QVERIFY(!dialogs_->is_open());
    QCOMPARE(layers(), 0);
    // Dismissing the dialog is not a request: no cancellation is sent.
    QCOMPARE(cancel.count(), 0);
}

void TestPanelDialogs::open_slots_checks_its_choice_data()
{
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QStringList>("pressed"); // in the order of the presses
    QTest::addColumn<QString>("warning"); // empty: the dialog hands the choice on
    QTest::addColumn<QStringList>("sent");

    // clang-format off
    QTest::newRow("no time") << some_dates() << QStringList{} << "Выберите хотя бы одно время" << QStringList{};
    // A time button is a toggle, so the second press takes 11:00 out again and the choice is
    // empty.
    QTest::newRow("a time pressed twice") << some_dates() << QStringList{"11:00", "11:00"} << "Выберите хотя бы одно время" << QStringList{};
    // A time is chosen here, so the warning is about the date alone.
    QTest::newRow("no date to choose") << QStringList{} << QStringList{"11:00"} << "Выберите дату" << QStringList{};
    // Pressed as 20:00, 08:00, 12:30 but sent in the order of the day, whatever the order of the
    // presses.
    QTest::newRow("times in grid order") << some_dates() << QStringList{"20:00", "08:00", "12:30"} << "" << QStringList{"08:00", "12:30", "20:00"};
    // clang-format on
}

void TestPanelDialogs::open_slots_checks_its_choice()
{
    QFETCH(QStringList, dates);
    QFETCH(QStringList, pressed);
    QFETCH(QString, warning);
    QFETCH(QStringList, sent);
    QSignalSpy opened(dialogs_, &PanelDialogs::open_slots_requested);
    dialogs_->show_open_slots_dialog(dates, dates, QStringLiteral("2026-03-11"));
    // The suggested date is taken when there are dates to choose from; with an empty list it is
    // not, and the date stays empty.
    QCOMPARE(dialogs_->modal_state().date, dates.isEmpty() ? QString() : QStringLiteral("2026-03-11"));
    for (const QString &time : pressed)
        find(QStringLiteral("ScheduleTime_") + time)->click();
    find(QStringLiteral("ScheduleOpenSend"))->click();
    window_->settle();
    // A refused choice gives one warning and keeps the dialog open without a signal, so the user
    // can correct it.
    if (!warning.isEmpty()) {
        QCOMPARE(toasts_.texts(), QStringList{warning});
        QCOMPARE(toasts_.shown.at(0).kind, ToastKind::Warning);
        QVERIFY(dialogs_->is_open());
        QCOMPARE(opened.count(), 0);
        return;
    }
    QVERIFY(toasts_.shown.isEmpty());
    QVERIFY(!dialogs_->is_open());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("2026-03-11"));
    QCOMPARE(opened.at(0).at(1).toStringList(), sent);
}

void TestPanelDialogs::book_on_behalf_offers_the_students_data()
{
    QTest::addColumn<QJsonArray>("students");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("captions"); // empty: the empty-list text and "Закрыть" alone
    QTest::addColumn<QString>("chosen_id");

    const QJsonArray two{QJsonObject{{"id", "st1"}, {"fullName", " Петров Пётр "}},
                         QJsonObject{{"id", "  "}, {"fullName", "Без номера"}}, QJsonValue("not a record"),
                         QJsonObject{{"id", "st2"}, {"fullName", QJsonValue::Null}}};
    QTest::newRow("none") << QJsonArray{} << QString() << QStringList{} << QString();
    // The selected id cannot bring back a list whose entries all lack an id, so this row ends like
    // an empty list.
    QTest::newRow("only entries without an id")
        << QJsonArray{QJsonObject{{"id", ""}}} << "st1" << QStringList{} << QString();
    // The list keeps its own order; the selection merely starts on st2.
    QTest::newRow("the selected student first") << two << "st2" << QStringList{"Петров Пётр", "Ученик"} << "st2";
    // An unknown selection falls back to the first usable student, st1.
    QTest::newRow("a selection not in the list") << two << "gone" << QStringList{"Петров Пётр", "Ученик"} << "st1";
}

void TestPanelDialogs::book_on_behalf_offers_the_students()
{
    QFETCH(QJsonArray, students);
    QFETCH(QString, selected);
    QFETCH(QStringList, captions);
    QFETCH(QString, chosen_id);
    QSignalSpy booked(dialogs_, &PanelDialogs::book_on_behalf_requested);
    QJsonObject slot = lesson();
    slot.insert("status", "free");
    dialogs_->show_book_on_behalf_dialog(slot, students, selected);
    auto *list = find<QComboBox>(QStringLiteral("ScheduleStudentList"));
    if (captions.isEmpty()) {
        QVERIFY(!list);
        QVERIFY(find<QLabel>(QStringLiteral("ScheduleStudentsEmpty")));
        QVERIFY(find(QStringLiteral("ScheduleBookClose")));
        // With nobody to book, closing is the one button left in the dialog, so no request can be
        // sent.
        QCOMPARE(dialogs_->modal()->findChildren<QAbstractButton *>().size(), 1);
        find(QStringLiteral("ScheduleBookClose"))->click();
        QVERIFY(!dialogs_->is_open());
        return;
    }
    QVERIFY(list);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    QCOMPARE(shown, captions);
    // The id travels as the item's data, apart from the visible caption, so students with equal
    // names stay distinct.
    QCOMPARE(list->currentData().toString(), chosen_id);
    find(QStringLiteral("ScheduleBookSend"))->click();
    QVERIFY(!dialogs_->is_open());
    QCOMPARE(booked.count(), 1);
    // The signal carries the slot unchanged, then the student's id and the trimmed name.
    QCOMPARE(booked.at(0).at(0).toJsonObject(), slot);
    QCOMPARE(booked.at(0).at(1).toString(), chosen_id);
    QCOMPARE(booked.at(0).at(2).toString(), list->currentText().trimmed());
}

void TestPanelDialogs::cancel_dialog_hands_on_the_reason_unchanged()
{
    QSignalSpy cancel(dialogs_, &PanelDialogs::cancel_requested);
    dialogs_->show_cancel_dialog(lesson());
    // The button that keeps the lesson closes the dialog without a request.
    find(QStringLiteral("ScheduleCancelKeep"))->click();
    QVERIFY(!dialogs_->is_open());
    QCOMPARE(cancel.count(), 0);

    dialogs_->show_cancel_dialog(lesson());
    auto *reason = find<QLineEdit>(QStringLiteral("ScheduleCancelReason"));
    // This is QLineEdit's default limit, so the dialog imposes no shorter one on the reason.
    QCOMPARE(reason->maxLength(), 32767);
    reason->setText(QStringLiteral("  заболел "));
    find(QStringLiteral("ScheduleCancelSend"))->click();
    QVERIFY(!dialogs_->is_open());
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(cancel.at(0).at(0).toJsonObject(), lesson());
    // The blanks around the reason survive; trimming is not done in the dialog.
    QCOMPARE(cancel.at(0).at(1).toString(), QStringLiteral("  заболел "));
}

void TestPanelDialogs::rating_dialog_starts_from_the_slot()
{
    QSignalSpy feedback(dialogs_, &PanelDialogs::feedback_requested);
    QJsonObject slot = lesson();
    slot.insert("status", "completed");
    slot.insert("rating", 3);
    slot.insert("feedback", "Всё понятно");
    dialogs_->show_rating_dialog(slot);
    // Reads the stars as drawn: 1 for a lit star and 0.38 for a dimmed one. A rating of 3
    // therefore gives three ones and two times 0.38. It asks for the buttons on each call, so it
    // shows the current state.
    auto opacities = [this] {
        QList<double> values;
        for (const QPointer<KitButton> &star : dialogs_->rating_buttons())
            values << KitTransform::of(star)->opacity();
        return values;
    };
    QCOMPARE(dialogs_->rating_draft(), 3);
    QCOMPARE(opacities(), (QList<double>{1, 1, 1, 0.38, 0.38}));
    QCOMPARE(find<QLineEdit>(QStringLiteral("ScheduleRatingComment"))->text(), QStringLiteral("Всё понятно"));

    // Sent unchanged, the rating and the comment go again; the request closes the dialog itself.
    find(QStringLiteral("ScheduleRatingSend"))->click();
    QCOMPARE(feedback.count(), 1);
    // The request carries the slot's id rather than the whole slot, then the rating and the
    // comment.
    QCOMPARE(feedback.at(0), (QVariantList{QStringLiteral("s1"), 3, QStringLiteral("Всё понятно")}));
    QVERIFY(dialogs_->is_open());

    find(QStringLiteral("ScheduleStar5"))->click();
    QCOMPARE(opacities(), (QList<double>{1, 1, 1, 1, 1}));
    // The draft is held between 0 and 5: -4 becomes 0 with every star dimmed, and 9 becomes 5.
    dialogs_->set_rating_draft(-4);
    QCOMPARE(dialogs_->rating_draft(), 0);
    QCOMPARE(opacities(), (QList<double>{0.38, 0.38, 0.38, 0.38, 0.38}));
    dialogs_->set_rating_draft(9);
    QCOMPARE(dialogs_->rating_draft(), 5);

    // Closed, the draft waits for the next dialog, which starts from the slot's own rating.
    find(QStringLiteral("ScheduleRatingLater"))->click();
    QVERIFY(!dialogs_->is_open());
    QCOMPARE(dialogs_->rating_draft(), 5);
    dialogs_->show_rating_dialog(slot);
    QCOMPARE(dialogs_->rating_draft(), 3);
}

// A null and a missing value must both leave the field empty rather than show some text for them.
// The undefined value in the last row stands for a missing key.
void TestPanelDialogs::fields_start_from_the_slot_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("note null") << "note" << QJsonValue(QJsonValue::Null) << "";
    QTest::newRow("note written") << "note" << QJsonValue("Парковка") << "Парковка";
    QTest::newRow("comment null") << "rating" << QJsonValue(QJsonValue::Null) << "";
    QTest::newRow("comment missing") << "rating" << QJsonValue(QJsonValue::Undefined) << "";
}

void TestPanelDialogs::fields_start_from_the_slot()
{
    QFETCH(QString, dialog);
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QJsonObject slot = lesson();
    const QString key = dialog == "note" ? "teacherNote" : "feedback";
    // The base slot already holds a null under this key, so the key has to be taken out to make
    // the missing case.
    if (value.isUndefined())
        slot.remove(key);
    else
        slot.insert(key, value);
    if (dialog == "note")
        dialogs_->show_note_dialog(slot);
    else
        dialogs_->show_rating_dialog(slot);
    auto *field = find<QLineEdit>(dialog == "note" ? "ScheduleNoteField" : "ScheduleRatingComment");
    QVERIFY(field);
    QCOMPARE(field->text(), text);
    // The length limit and the saving below belong to the note dialog; for the rating dialog the
    // starting text is all that is checked.
    if (dialog != "note")
        return;
    QCOMPARE(field->maxLength(), 2000);
    QSignalSpy saved(dialogs_, &PanelDialogs::note_save_requested);
    field->setText(QStringLiteral("Слепая зона"));
    find(QStringLiteral("ScheduleNoteSave"))->click();
    QCOMPARE(saved.count(), 1);
    // The text is the second argument of the signal and is what the user typed, not the note that
    // the slot came with.
    QCOMPARE(saved.at(0).at(1).toString(), QStringLiteral("Слепая зона"));
}

void TestPanelDialogs::confirmation_closes_before_it_runs()
{
    // Starts as true, so the check below fails both when the dialog is still open during the
    // request and when the request never comes.
    bool open_when_run = true;
    QJsonObject seen;
    // The slot runs directly inside the emission, so is_open() tells the state at that very
    // moment. A handler may thus open another layer without the confirmation closing it
    // afterwards.
    connect(dialogs_, &PanelDialogs::unbook_on_behalf_requested, this, [&](const QJsonObject &slot) {
        open_when_run = dialogs_->is_open();
        seen = slot;
    });
    dialogs_->show_unbook_on_behalf_confirm(lesson());
    QCOMPARE(dialogs_->modal_state().title, QStringLiteral("Снять запись?"));
    const QList<QLabel *> labels = dialogs_->modal()->findChildren<QLabel *>();
    // The text is built from the slot: 2026-03-12 and 09:30 become a readable day and time,
    // followed by the student's name. It may stand in any label of the dialog.
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->text() == QStringLiteral("12 марта, 09:30 · Петров Пётр. Слот снова станет свободным.");
    }));
    find(QStringLiteral("ScheduleConfirmOk"))->click();
    QVERIFY(!open_when_run);
    QCOMPARE(seen, lesson());
    window_->settle();
    QCOMPARE(layers(), 0);
}

// Widgets need a full QApplication, which this macro creates when widgets are linked in.
QTEST_MAIN(TestPanelDialogs)
#include "tst_panel_dialogs.moc"
