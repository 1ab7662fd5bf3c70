/*
 * Tests the full help screen as a layer over a window that has a button of its own, to see that
 * clicks and keys stay with the screen until it is gone. Each test gets a fresh window from
 * init(), and open() puts a screen on its layer host. Motion is stepped with run_frames(), so the
 * tests can look at the screen in the middle of its fade.
 */
#include "help/help_screen.h"
#include "layer_fixture.h"
#include "picture_rows.h"
#include "ui/kit_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TstHelpScreen : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        UIKit::set_theme_mode(UIKit::MODE_DARK);
        window_ = std::make_unique<LayerWindow>();
    }
    void cleanup()
    {
        // The window goes first, then the deferred deletes still waiting are carried out. They are
        // not run by processEvents() alone, so without this line objects could live on into the
        // next test. The scale is not part of the window and has to be put back by hand.
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    }

    void ten_sections_of_thirty_eight_points()
    {
        HelpScreen *help = open();
        QCOMPARE(help->objectName(), QStringLiteral("HelpScreen"));
        QCOMPARE(help->order(), 90);
        QCOMPARE(help->section_count(), 10);
        const QStringList items = help->all_items();
        QCOMPARE(items.size(), 38);
        QCOMPARE(help->findChildren<QWidget *>(QStringLiteral("HelpSection")).size(), 10);
        // The first three points are those of "Быстрый старт", the first card.
        auto *first = help->findChildren<QWidget *>(QStringLiteral("HelpSection")).first();
        // The title and the points are looked up among all labels of the card, so the test does
        // not depend on how they are nested.
        const QList<QLabel *> labels = first->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Быстрый старт")));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(texts.contains(items.at(i)), qPrintable(items.at(i)));
        // The list scrolls; the page does not.
        auto *scroll = help->findChild<QScrollArea *>(QStringLiteral("HelpScroll"));
        // The range is above zero only after a layout pass, which open() has seen to by processing
        // events.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // The signal comes at once, but the object lives on while it fades: still there after 6
    // frames, gone after 16. The QPointer turns null on deletion, which makes both states visible.
    void closing_says_closed_and_the_screen_goes_after_the_fade()
    {
        QPointer<HelpScreen> help = open();
        QSignalSpy closed(help.data(), &HelpScreen::closed);
        QTest::mouseClick(help->findChild<QPushButton *>(QStringLiteral("HelpCloseButton")), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QVERIFY(help);
        window_->run_frames(6);
        QVERIFY(help);
        window_->run_frames(10);
        QVERIFY(!help);
    }

    void taps_on_the_backdrop_reach_nothing_below()
    {
        HelpScreen *help = open();
        QSignalSpy pressed(window_->high_button, &QPushButton::clicked);
        QSignalSpy closed(help, &HelpScreen::closed);
        auto *dim = help->findChild<KitPanel *>(QStringLiteral("HelpDim"));
        QCOMPARE(dim->geometry(), window_->window->rect());
        // Alpha is stored in whole steps, so 0.9 does not come back exactly and needs a tolerance.
        QVERIFY(qAbs(dim->style()->fill.alphaF() - 0.9f) < 0.01f);
        const QPoint over_button = window_->centre_of(window_->high_button);
        // childAt() gives the topmost widget at the point, so this proves the screen covers the
        // button before the tap is tried.
        QWidget *hit = window_->window->childAt(over_button);
        QVERIFY(hit && help->isAncestorOf(hit));
        window_->tap(over_button);
        QCOMPARE(pressed.size(), 0);
        // A tap on the backdrop does not close the screen either.
        QCOMPARE(closed.size(), 0);
    }

    // The keys go to the screen, not to the control below that had the focus: the back key
    // closes it, Tab stays among its own controls, and the focus goes back when it has gone.
    void the_keys_reach_the_screen_and_not_what_lies_below()
    {
        // Focus is only given out in an active window, so the test waits for that first.
        window_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_->window.get()));
        window_->high_button->setFocus();
        QPointer<HelpScreen> help = open();
        QSignalSpy closed(help.data(), &HelpScreen::closed);
        for (int i = 0; i < 4; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus && (focus == help || help->isAncestorOf(focus)));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(closed.size(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
        // More than the 16 frames the fade takes, so the screen has been deleted and the focus
        // handed back.
        window_->run_frames(20);
        QVERIFY(!help);
        QCOMPARE(QApplication::focusWidget(), window_->high_button);
    }

    void pictures_data() { PictureRows::add(); }
    void pictures()
    {
        PICTURE_ROW(theme, scale);
        UIKit::apply_theme(window_->window.get());
        open();
        window_->run_frames(40);
        QVERIFY(PictureRows::save(window_->window.get(), QStringLiteral("help_screen"), theme, scale));
    }

private:
    // The events processed here let the layout settle, so a caller can read geometry and focus at
    // once.
    HelpScreen *open()
    {
        auto *help = new HelpScreen;
        window_->host->add_layer(help);
        help->show();
        QCoreApplication::processEvents();
        return help;
    }

    std::unique_ptr<LayerWindow> window_;
};

QTEST_MAIN(TstHelpScreen)
#include "tst_help_screen.moc"
