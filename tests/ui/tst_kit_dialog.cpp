/*
 * Opens KitDialog over a host widget and checks how it reports a choice, closes, handles keys and
 * focus, and lays out its buttons. The dialog is a child of its host: it goes with the host, or
 * frees itself by a deferred delete after closing, which is why several tests hold it in a
 * QPointer. Buttons are added before open(), and a choice is reported by chosen with the button's
 * index, followed by closed. Tests that depend on layout or focus let posted events run before
 * they measure.
 */
#include "settings/ui_scale.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

class TestKitDialog : public QObject {
    Q_OBJECT
private slots:
    void button_reports_and_closes();
    void keep_open_button_stays();
    void follows_the_host_size();
    void handler_may_free_the_host();
    void back_keys_dismiss_data();
    void back_keys_dismiss();
    void tab_goes_round_the_dialog_only();
    void closing_gives_the_keys_back_data();
    void closing_gives_the_keys_back();
    void wrapped_caption_grows_its_button();
    void buttons_share_a_row_or_stack_data();
    void buttons_share_a_row_or_stack();
};

void TestKitDialog::button_reports_and_closes()
{
    QWidget host;
    host.resize(400, 600);
    host.show();
    QPointer<KitDialog> dialog = new KitDialog(&host, QStringLiteral("Удалить?"), QStringLiteral("<i>Сообщение</i>"));
    dialog->add_button(QStringLiteral("Отмена"));
    dialog->add_button(QStringLiteral("Удалить"), true, QStringLiteral("DeleteButton"));
    QSignalSpy chosen(dialog.data(), &KitDialog::chosen);
    QSignalSpy closed(dialog.data(), &KitDialog::closed);
    dialog->open();
    QVERIFY(dialog->isVisible());
    // The message holds tags on purpose: as plain text they are shown literally and not read as
    // markup.
    QCOMPARE(dialog->text_label()->textFormat(), Qt::PlainText);
    auto *button = dialog->findChild<KitButton *>(QStringLiteral("DeleteButton"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    // The index counts from zero in the order of add_button(), so the second button reports 1.
    QCOMPARE(chosen.at(0).at(0).toInt(), 1);
    QCOMPARE(closed.count(), 1);
    // A closed dialog is still alive until its deferred delete is delivered. Plain event
    // processing inside a test does not deliver it, so it is asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

void TestKitDialog::back_keys_dismiss_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("dismissed");
    QTest::newRow("escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
    QTest::newRow("system back") << int(Qt::Key_Back) << Qt::KeyboardModifiers() << true;
    QTest::newRow("alt+left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << true;
    // The last two rows pin the modifiers: Left needs Alt to dismiss, and Escape does not dismiss
    // with Ctrl held.
    QTest::newRow("plain left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << false;
    QTest::newRow("ctrl+escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

void TestKitDialog::back_keys_dismiss()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, dismissed);
    QWidget host;
    host.resize(400, 600);
    host.show();
    QPointer<KitDialog> dialog = new KitDialog(&host, QStringLiteral("Выход"));
    dialog->add_button(QStringLiteral("Отмена"));
    dialog->add_button(QStringLiteral("Выйти"), true);
    QSignalSpy chosen(dialog.data(), &KitDialog::chosen);
    QSignalSpy closed(dialog.data(), &KitDialog::closed);
    dialog->open();
    // The key goes straight to the dialog, so the result does not depend on which widget has the
    // focus.
    QTest::keyClick(dialog.data(), Qt::Key(key), modifiers);
    // Dismissed is not chosen: nothing is confirmed by a back key.
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(closed.count(), dismissed ? 1 : 0);
    QCOMPARE(dialog->isVisible(), !dismissed);
}

void TestKitDialog::keep_open_button_stays()
{
    QWidget host;
    auto *dialog = new KitDialog(&host, QStringLiteral("Код"));
    // The last argument keeps the dialog open after a click. With an empty name the button is
    // named after its index, here DialogButton0.
    KitButton *again = dialog->add_button(QStringLiteral("Ещё раз"), false, {}, true);
    QCOMPARE(again->objectName(), QStringLiteral("DialogButton0"));
    QSignalSpy closed(dialog, &KitDialog::closed);
    dialog->open();
    again->click();
    QCOMPARE(closed.count(), 0);
    dialog->close_dialog();
    // A second close must not report again. No events run between the two calls, so a deferred
    // delete cannot free the dialog before this one.
    dialog->close_dialog();
    QCOMPARE(closed.count(), 1);
}

void TestKitDialog::follows_the_host_size()
{
    QWidget host;
    host.resize(300, 500);
    host.show();
    auto *dialog = new KitDialog(&host, QStringLiteral("Заголовок"));
    dialog->open();
    host.resize(360, 640);
    // The dialog covers the whole host from its top left corner, and a visible widget gets its
    // resize event at once, so no event pass is needed first.
    QCOMPARE(dialog->geometry(), QRect(0, 0, 360, 640));
}

void TestKitDialog::handler_may_free_the_host()
{
    // A choice that leaves the screen (sign-out) frees the host, and the dialog with it.
    auto *host = new QWidget;
    host->resize(400, 600);
    host->show();
    QPointer<KitDialog> dialog = new KitDialog(host, QStringLiteral("Выйти?"));
    KitButton *leave = dialog->add_button(QStringLiteral("Выйти"), true);
    int chosen = 0;
    // The host is deleted while the dialog is still emitting chosen. Whatever the dialog does
    // after that signal must first find out whether it still exists. The counter is raised before
    // the delete and lives on the test's stack, so it outlives both widgets.
    connect(dialog.data(), &KitDialog::chosen, host, [host, &chosen] {
        ++chosen;
        delete host;
    });
    dialog->open();
    leave->click();
    QCOMPARE(chosen, 1);
    // No deferred delete is sent here: the dialog died at once as a child of the host, and the
    // button pointer dangles from then on.
    QVERIFY(!dialog);
}

// The dim takes every press meant for the screen behind, so Tab never leaves the dialog either.
void TestKitDialog::tab_goes_round_the_dialog_only()
{
    QWidget host;
    host.resize(400, 600);
    auto *behind = new KitButton(QStringLiteral("Позади"), LookKind::PushButton, &host);
    behind->setObjectName(QStringLiteral("Behind"));
    host.show();
    auto *dialog = new KitDialog(&host, QStringLiteral("Выбор"));
    KitButton *first = dialog->add_button(QStringLiteral("Первая"), false, QStringLiteral("First"));
    KitButton *second = dialog->add_button(QStringLiteral("Вторая"), true, QStringLiteral("Second"));
    dialog->open();
    QCoreApplication::processEvents();
    QList<QWidget *> visited;
    for (int step = 0; step < 4; ++step) {
        // The host's own focusWidget() names the focus child of this window even when the window
        // is not active, unlike QApplication::focusWidget().
        QTest::keyClick(host.focusWidget() ? host.focusWidget() : &host, Qt::Key_Tab);
        visited << host.focusWidget();
    }
    // The third step is the one that matters: from the last button Tab wraps to the first and
    // passes over the button behind.
    QCOMPARE(visited, (QList<QWidget *>{first, second, first, second}));
    QTest::keyClick(host.focusWidget(), Qt::Key_Backtab);
    QCOMPARE(host.focusWidget(), first);
    QVERIFY(!behind->hasFocus());
}

void TestKitDialog::closing_gives_the_keys_back_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("back_to_opener");
    QTest::newRow("opener still there") << QStringLiteral("kept") << true;
    QTest::newRow("opener hidden meanwhile") << QStringLiteral("hidden") << false;
    QTest::newRow("opener freed meanwhile") << QStringLiteral("freed") << false;
}

// Without this the keyboard is left on a hidden dialog, and the next Escape reaches no screen.
void TestKitDialog::closing_gives_the_keys_back()
{
    QFETCH(QString, opener);
    QFETCH(bool, back_to_opener);
    QWidget window;
    window.resize(400, 600);
    // The host is a child of the window, so focus handed to the host can be told from focus left
    // on the window.
    auto *host = new QWidget(&window);
    host->resize(400, 600);
    QPointer<KitButton> cell = new KitButton(QStringLiteral("11:00"), LookKind::PushButton, host);
    window.show();
    // QApplication::focusWidget() is null unless a window of the application is active.
    QApplication::setActiveWindow(&window);
    cell->setFocus();
    QCOMPARE(QApplication::focusWidget(), cell.data());
    auto *dialog = new KitDialog(host, QStringLiteral("31 декабря, 11:00"));
    KitButton *book = dialog->add_button(QStringLiteral("Записаться"), true);
    dialog->open();
    QVERIFY(dialog->hasFocus());
    if (opener == QLatin1String("hidden"))
        cell->hide();
    else if (opener == QLatin1String("freed"))
        delete cell.data();
    QTest::mouseClick(book, Qt::LeftButton);
    // A hidden or freed opener cannot take the keys, so they go to the host. Deleting the cell
    // also clears the QPointer, but its null is not used, because that row expects the host.
    QWidget *expected = back_to_opener ? static_cast<QWidget *>(cell.data()) : host;
    QCOMPARE(QApplication::focusWidget(), expected);
}

// A caption longer than the dialog is wide takes more lines, and the button their height.
void TestKitDialog::wrapped_caption_grows_its_button()
{
    QWidget host;
    host.resize(260, 600);
    host.show();
    auto *dialog = new KitDialog(&host, QStringLiteral("Слот"));
    const QString caption = QStringLiteral("Отменить занятие (ученику уйдёт уведомление об отмене)");
    auto *plain = new KitButton(caption);
    auto *wrapped = new KitButton(caption);
    wrapped->set_word_wrap(true);
    for (KitButton *button : {plain, wrapped}) {
        // The fixed vertical policy keeps the layout from stretching either button, so a
        // difference in height comes from the wrapping alone.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        UIKit::box_layout(dialog->body())->addWidget(button);
    }
    dialog->open();
    // Layout requests are posted events, and a button that changes height can post another, so one
    // pass may not settle the sizes.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    // Makes sure the case is real: the button got less width than the caption needs on one line.
    QVERIFY(wrapped->width() < plain->sizeHint().width());
    QVERIFY(wrapped->height() > plain->height());
    QCOMPARE(wrapped->height(), wrapped->heightForWidth(wrapped->width()));
}

void TestKitDialog::buttons_share_a_row_or_stack_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("in_a_row");
    QTest::newRow("wide phone, usual scale") << 400 << 1.0 << true;
    QTest::newRow("narrow phone, largest scale") << 360 << 1.2 << false;
}

// The cancel-request dialog's two choices: side by side while both captions fit, else one below
// the other; neither is ever cut short.
void TestKitDialog::buttons_share_a_row_or_stack()
{
    QFETCH(int, width);
    QFETCH(double, scale);
    QFETCH(bool, in_a_row);
    UiScale::set_factor(scale);
    QWidget host;
    host.resize(width, 700);
    host.show();
    auto *dialog = new KitDialog(&host, QStringLiteral("Запросить отмену"));
    KitButton *keep = dialog->add_button(QStringLiteral("Оставить"));
    KitButton *send = dialog->add_button(QStringLiteral("Запросить"), true);
    dialog->open();
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    // Put back before the first check, because a failed check returns at once and would leave the
    // factor set for later tests.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    QVERIFY(!keep->caption_cut());
    QVERIFY(!send->caption_cut());
    // Equal tops mean one row. At 360 wide and scale 1.2 the tops must differ, which means the
    // buttons are stacked.
    QCOMPARE(keep->y() == send->y(), in_a_row);
    // QRect::right() is the last column inside the rectangle, so in a 360 wide host the panel may
    // reach 359 at most.
    QVERIFY(dialog->panel()->geometry().right() < host.width());
}

QTEST_MAIN(TestKitDialog)
#include "tst_kit_dialog.moc"
