/*
 * Checks that dragging with a mouse or a finger scrolls a list by the distance moved, while short
 * taps still click the buttons in it. Gestures are sent to the window of a KitScreen, and the
 * outcome is read from the scroll bar's value, the buttons and the TouchScroll node found by name
 * under the scroll area. The value moves against the pointer: finger down lowers it, finger up
 * raises it, within 0 and the bar's maximum. Some tests build touch sequences or mouse events by
 * hand where the Gesture helper cannot express the case.
 */
#include "kit_fixture.h"
#include "ui/pull_to_refresh.h"
#include "ui/touch_scroll.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

class TestTouchScroll : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drag_scrolls_by_the_finger_distance_data();
    void drag_scrolls_by_the_finger_distance();
    // The fixture's helper fills the "pointer" column, so the test runs once per kind of pointer.
    void drag_from_a_button_never_clicks_it_data() { add_pointer_rows(); }
    void drag_from_a_button_never_clicks_it();
    void tap_within_threshold_clicks_data();
    void tap_within_threshold_clicks();
    void presses_that_start_no_drag_data();
    void presses_that_start_no_drag();
    void list_that_fits_ignores_drags_without_partner();
    void second_finger_changes_nothing();
    void lost_mouse_release_ends_on_next_motion();
    void fractions_wait_for_a_whole_pixel();
    void attach_reuses_node_and_refuses_foreign_child();

private:
    // kit_ is built from the two members above it. Members are destroyed in reverse order, so with
    // kit_ declared last the system and the clock outlive it.
    FakeSystemServices system_;
    TestClock clock_;
    std::unique_ptr<KitPlatform> kit_;
};

// Assigning a new platform would build it before the old one is destroyed; because cleanup() has
// already reset the pointer, two platforms never exist at once.
void TestTouchScroll::init()
{
    kit_ = std::make_unique<KitPlatform>(system_, clock_);
}

void TestTouchScroll::cleanup()
{
    kit_.reset();
}

void TestTouchScroll::drag_scrolls_by_the_finger_distance_data()
{
    QTest::addColumn<Pointer>("pointer");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    // Finger down by 20 lowers the position by 20: the first step covers the whole way.
    QTest::newRow("mouse down 20") << Pointer::Mouse << 200 << 20 << 1 << 180;
    QTest::newRow("touch down 20") << Pointer::Touch << 200 << 20 << 1 << 180;
    // Finger up raises the value: 100 + 37 = 137. The 37 px do not divide evenly by 5 steps, so
    // nothing may be lost to rounding between them.
    QTest::newRow("mouse up 37 in steps") << Pointer::Mouse << 100 << -37 << 5 << 137;
    QTest::newRow("touch up 90 in steps") << Pointer::Touch << 0 << -90 << 9 << 90;
    // 380 + 60 would be 440, but the bar ends at 400; in the next row 10 - 40 stops at 0.
    QTest::newRow("clamped at the end") << Pointer::Touch << 380 << -60 << 3 << 400;
    QTest::newRow("clamped at the top") << Pointer::Mouse << 10 << 40 << 2 << 0;
}

void TestTouchScroll::drag_scrolls_by_the_finger_distance()
{
    QFETCH(Pointer, pointer);
    QFETCH(int, start);
    QFETCH(int, dy);
    QFETCH(int, steps);
    QFETCH(int, expected);
    KitScreen screen;
    // The clamped row relies on this range, so a change in the fixture's content is caught here
    // first.
    QCOMPARE(screen.bar()->maximum(), 400);
    screen.bar()->setValue(start);
    auto *ts = screen.area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    QVERIFY(ts);

    Gesture g(screen.handle(), pointer);
    // The last argument keeps the pointer down, so the drag can be examined before the release.
    g.drag(screen.at_area(200, 300), QPoint(0, dy), steps, false);
    QVERIFY(ts->is_dragging());
    QCOMPARE(screen.bar()->value(), expected);
    g.release();
    QVERIFY(!ts->is_dragging());
    // The release itself moves nothing: the value stays where the last motion left it.
    QCOMPARE(screen.bar()->value(), expected);
}

void TestTouchScroll::drag_from_a_button_never_clicks_it()
{
    QFETCH(Pointer, pointer);
    KitScreen screen;
    screen.bar()->setValue(100);
    QPushButton *button = screen.buttons.at(5); // at 250..300 in the content, 150..200 on screen
    QSignalSpy clicked(button, &QPushButton::clicked);

    Gesture g(screen.handle(), pointer);
    const QPoint from = screen.at(button); // the button moves with the list; the finger does not
    // Three stages follow: the press reaches the button, a 3 px move leaves it pressed, and a 15
    // px move starts the drag and takes the press away for good.
    g.press(from);
    QVERIFY(button->isDown());
    g.move(from + QPoint(0, -3));
    QVERIFY(button->isDown()); // within the threshold the button keeps its press
    g.move(from + QPoint(0, -15));
    QVERIFY(!button->isDown());
    g.move(from + QPoint(0, -16));
    QVERIFY(!button->isDown());
    g.release();
    // The whole way from the press counts, including the part before the drag began: 100 + 16 =
    // 116.
    QCOMPARE(screen.bar()->value(), 116);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button->isDown());

    // The leftover release count never eats the release of the next tap.
    QPushButton *next = screen.buttons.at(6);
    QSignalSpy next_clicked(next, &QPushButton::clicked);
    Gesture tap(screen.handle(), pointer);
    tap.press(screen.at(next));
    tap.release();
    QCOMPARE(next_clicked.count(), 1);
}

void TestTouchScroll::tap_within_threshold_clicks_data()
{
    QTest::addColumn<Pointer>("pointer");
    QTest::addColumn<QPoint>("wobble");
    QTest::newRow("mouse still") << Pointer::Mouse << QPoint(0, 0);
    QTest::newRow("touch still") << Pointer::Touch << QPoint(0, 0);
    // Six pixels are still a tap, while fractions_wait_for_a_whole_pixel() shows a drag under way
    // at ten. The diagonal row below is about 5.7 px long.
    QTest::newRow("mouse 6 px") << Pointer::Mouse << QPoint(0, 6);
    QTest::newRow("touch 4,4 px") << Pointer::Touch << QPoint(4, 4);
}

void TestTouchScroll::tap_within_threshold_clicks()
{
    QFETCH(Pointer, pointer);
    QFETCH(QPoint, wobble);
    KitScreen screen;
    screen.bar()->setValue(50);
    QPushButton *button = screen.buttons.at(3);
    QSignalSpy clicked(button, &QPushButton::clicked);
    Gesture g(screen.handle(), pointer);
    // With the last argument left at its default the gesture also releases, so the click has been
    // counted by the next line.
    g.drag(screen.at(button), wobble, 2);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(screen.bar()->value(), 50);
}

void TestTouchScroll::presses_that_start_no_drag_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("text field") << "field";
    QTest::newRow("scroll bar") << "bar";
    QTest::newRow("overlay above the list") << "overlay";
    QTest::newRow("hidden list") << "hidden";
}

void TestTouchScroll::presses_that_start_no_drag()
{
    QFETCH(QString, where);
    KitScreen screen;
    screen.bar()->setValue(100);
    auto *field = new QLineEdit(QStringLiteral("поле"));
    // Put inside the list's own content, so the press lands on something that would otherwise
    // scroll.
    UIKit::box_layout(screen.content)->insertWidget(4, field);
    auto *overlay = new QLabel(QStringLiteral("Диалог"), screen.window.get());
    overlay->setGeometry(50, 300, 300, 200);
    // The label is a child of the window and not of the list. It exists in each row but is shown
    // in its own row alone, so it cannot block the others.
    overlay->setVisible(where == "overlay");
    screen.settle();

    // A point over the list, used as it stands for the hidden row; the other rows replace it.
    QPoint from = screen.at_area(150, 400);
    if (where == "field")
        from = screen.at(field);
    else if (where == "bar")
        from = screen.bar()->mapTo(screen.window.get(), screen.bar()->rect().center());
    else if (where == "overlay")
        from = overlay->mapTo(screen.window.get(), overlay->rect().center());
    else
        screen.area->hide();
    // If the bar were not visible, the press would land elsewhere and the row would prove nothing.
    QVERIFY(where != "bar" || screen.bar()->isVisible());
    const int before = screen.bar()->value();

    Gesture g(screen.handle(), Pointer::Touch);
    g.drag(from, QPoint(0, -40), 4, false);
    auto *ts = screen.area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    QVERIFY(!ts->is_dragging());
    g.release();
    // A drag on the scroll bar may move the value through the bar's own handling, so that row
    // checks the drag state alone.
    if (where != "bar")
        QCOMPARE(screen.bar()->value(), before);
}

void TestTouchScroll::list_that_fits_ignores_drags_without_partner()
{
    // Three rows fit the area, so the maximum is 0 and there is no way to go. With no pull partner
    // set up, dragging down must not start a pull either.
    KitScreen screen(3);
    QCOMPARE(screen.bar()->maximum(), 0);
    auto *ts = screen.area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    Gesture g(screen.handle(), Pointer::Mouse);
    g.drag(screen.at_area(200, 400), QPoint(0, 60), 3, false);
    QVERIFY(!ts->is_dragging());
    QVERIFY(!ts->is_pulling());
    g.release();
}

void TestTouchScroll::second_finger_changes_nothing()
{
    KitScreen screen;
    screen.bar()->setValue(200);
    auto *ts = screen.area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    QWindow *w = screen.handle();
    const QPoint from = screen.at_area(100, 300);
    const QPoint second = screen.at_area(300, 200);
    // One sequence for the whole gesture, so that resting fingers keep their positions.
    Gesture g(w, Pointer::Touch);
    // Passing false turns off sending on destruction: each commit() sends one event holding the
    // points set since the last.
    QTest::QTouchEventSequence touch = QTest::touchEvent(w, g.device(), false);
    touch.press(0, from, w).commit();
    for (int i = 1; i <= 3; ++i)
        touch.move(0, from + QPoint(0, -10 * i), w).commit();
    QCOMPARE(screen.bar()->value(), 230);

    // The second finger rests and later lifts while the first goes on: 230 becomes 250 from the
    // first finger's 50 px alone, and lifting the second does not end the drag.
    touch.stationary(0).press(1, second, w).commit();
    touch.move(0, from + QPoint(0, -50), w).stationary(1).commit();
    QCOMPARE(screen.bar()->value(), 250);
    touch.stationary(0).release(1, second, w).commit();
    QVERIFY(ts->is_dragging());
    touch.release(0, from + QPoint(0, -50), w).commit();
    QCoreApplication::processEvents();
    QVERIFY(!ts->is_dragging());
    QCOMPARE(screen.bar()->value(), 250);
}

void TestTouchScroll::lost_mouse_release_ends_on_next_motion()
{
    KitScreen screen;
    screen.bar()->setValue(200);
    auto *ts = screen.area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    const QPoint from = screen.at_area(100, 300);
    QTest::mousePress(screen.handle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(screen.handle(), from + QPoint(0, -20));
    QVERIFY(ts->is_dragging());
    // The release went elsewhere: the next motion arrives with no button held.
    QMouseEvent motion(QEvent::MouseMove, QPointF(from + QPoint(0, -25)),
                       QPointF(screen.handle()->mapToGlobal(from + QPoint(0, -25))), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(screen.handle(), &motion);
    QVERIFY(!ts->is_dragging());
    // The value stays at 200 + 20: the motion that ends the drag does not scroll by its extra 5
    // px.
    QCOMPARE(screen.bar()->value(), 220);
    // Pairs the press sent through QTest above, so no button stays down for the next test.
    QTest::mouseRelease(screen.handle(), Qt::LeftButton, {}, from + QPoint(0, -25));
}

void TestTouchScroll::fractions_wait_for_a_whole_pixel()
{
    KitScreen screen;
    screen.bar()->setValue(200);
    const QPointF from = screen.at_area(100, 300);
    // QTest::mouseMove() takes whole pixels, so fractional positions are sent as hand-made events
    // with the left button held.
    auto move_to = [&screen](QPointF p) {
        QMouseEvent motion(QEvent::MouseMove, p, screen.handle()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(screen.handle(), &motion);
    };
    QTest::mousePress(screen.handle(), Qt::LeftButton, {}, from.toPoint());
    move_to(from + QPointF(0, -10));
    QCOMPARE(screen.bar()->value(), 210);
    // 10.6 px gives 210 and not 211, so the distance is cut and not rounded. At 11.2 px the value
    // becomes 211: had each step's 0.6 been dropped separately, that pixel would never come.
    move_to(from + QPointF(0, -10.6));
    QCOMPARE(screen.bar()->value(), 210);
    move_to(from + QPointF(0, -11.2));
    QCOMPARE(screen.bar()->value(), 211);
    QTest::mouseRelease(screen.handle(), Qt::LeftButton, {}, (from + QPointF(0, -11.2)).toPoint());
}

void TestTouchScroll::attach_reuses_node_and_refuses_foreign_child()
{
    QScrollArea *area = UIKit::scroll();
    std::unique_ptr<QScrollArea> owner(area);
    TouchScroll *first = area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    QVERIFY(first);
    // A second attach hands back the node that the factory already made, so a drag is not handled
    // twice.
    QCOMPARE(UIKit::attach_touch_scroll(area), first);
    QCOMPARE(area->findChildren<TouchScroll *>().size(), 1);

    QScrollArea plain;
    auto *foreign = new QObject(&plain);
    // An object of another class holds the reserved name: attach gives up with null and adds no
    // node beside it.
    foreign->setObjectName(TouchScroll::NODE_NAME);
    QCOMPARE(UIKit::attach_touch_scroll(&plain), nullptr);
    QVERIFY(plain.findChildren<TouchScroll *>().isEmpty());
    QCOMPARE(UIKit::attach_touch_scroll(nullptr), nullptr);
}

QTEST_MAIN(TestTouchScroll)
#include "tst_touch_scroll.moc"
