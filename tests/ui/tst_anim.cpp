/*
 * Runs the Anim effects on real widgets and checks where they start, how they move and that they
 * end at rest. Each test builds its own LayerWindow, starts an effect, lets time pass with run_ms
 * and then reads the widget's position or its KitTransform. Widgets placed by hand are moved,
 * while widgets in a layout keep their position and are turned or scaled through the transform.
 * Where a layout is involved, settle comes before the resting position is read.
 */
#include "layer_fixture.h"
#include "ui/anim.h"
#include "ui/anim_motion.h"
#include "ui/kit_motion.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

class TestAnim : public QObject {
    Q_OBJECT
private slots:
    void fade_in_waits_for_the_tree();
    void minimum_durations_data();
    void minimum_durations();
    void shake_of_a_free_widget_moves_and_returns();
    void shake_in_a_layout_turns_in_place();
    void overlapping_shakes_end_at_rest_data();
    void overlapping_shakes_end_at_rest();
    void overlapping_flashes_return_to_the_first_tint();
    void shake_over_a_slide_rests_at_the_slide_target();
    void slide_in_inside_a_layout_grows_in_place();
    void spin_ends_unturned();
    void stagger_counts_every_item();
    void crossfade_leaves_a_detached_node_alone();
    void pop_in_and_pulse_end_at_rest();
    void fade_out_can_free();
    void scroll_to_bottom_reaches_the_end();
    void freed_or_detached_widgets_are_left_alone();

private:
    // The result of of() is used without a null check. Tests that want to show no transform was
    // made call find() instead, which can return null.
    static KitTransform *t(QWidget *w) { return KitTransform::of(w); }
};

namespace {
// No layout manages this widget, so effects may change its position. The default spot of (50, 300)
// is the rest position that later checks are worked out from. The parent owns the widget.
QWidget *free_widget(QWidget *parent, QPoint at = QPoint(50, 300))
{
    auto *w = new QLabel(QStringLiteral("Поле"), parent);
    w->setGeometry(QRect(at, QSize(200, 40)));
    w->show();
    return w;
}

// The counterpart of free_widget: the layout decides where the field sits, so an effect that moved
// it would fight the layout. The struct holds bare pointers, and the box belongs to the parent
// passed in.
struct Column {
    QWidget *box;
    QLabel *field;
    explicit Column(QWidget *parent)
    {
        box = new QWidget(parent);
        box->setGeometry(0, 200, 400, 200);
        auto *layout = new QVBoxLayout(box);
        field = new QLabel(QStringLiteral("Логин"));
        layout->addWidget(field);
        box->show();
    }
};
} // namespace

void TestAnim::fade_in_waits_for_the_tree()
{
    LayerWindow w;
    auto *card = new QWidget;
    auto *outer = new QWidget;
    card->setParent(outer);
    // The card has a parent but is not yet in a window, so the fade has to wait; the 500 ms that
    // follow must not use it up.
    Anim::fade_in(card);
    w.run_ms(500);
    QVERIFY(!KitTransform::find(card) || KitTransform::find(card)->opacity() == 1.0);
    outer->setParent(w.screen); // enters the tree with its parent
    w.settle();
    // Only the card's parent was moved, the card itself kept its parent, and still the fade starts
    // from 0 at this point. It is part-way after 120 ms and finished after 250 ms.
    QCOMPARE(t(card)->opacity(), 0.0);
    w.run_ms(120);
    QVERIFY(t(card)->opacity() > 0.0 && t(card)->opacity() < 1.0);
    w.run_ms(130);
    QCOMPARE(t(card)->opacity(), 1.0);
    // Only once.
    outer->setParent(nullptr);
    // Entering the window a second time must not replay the fade, or a screen put back would
    // blink.
    outer->setParent(w.screen);
    w.settle();
    QCOMPARE(t(card)->opacity(), 1.0);
    delete outer;
}

void TestAnim::minimum_durations_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("min_ms");
    QTest::newRow("fade_in") << QStringLiteral("fade_in") << 10;
    QTest::newRow("flash") << QStringLiteral("flash") << 50;
    QTest::newRow("spin") << QStringLiteral("spin") << 50;
}

// A duration of zero is raised to a minimum for each effect. After 16 ms a fade_in with its 10 ms
// is already over, while flash and spin with their 50 ms must still be running. The second wait
// takes the total past the minimum in each case.
void TestAnim::minimum_durations()
{
    QFETCH(QString, call);
    QFETCH(int, min_ms);
    LayerWindow w;
    QWidget *widget = free_widget(w.screen);
    if (call == QLatin1String("fade_in"))
        Anim::fade_in(widget, 0.0);
    else if (call == QLatin1String("flash"))
        Anim::flash(widget, Qt::red, 0.0);
    else
        Anim::spin(widget, 1, 0.0);
    QVERIFY(AnimMotion::running(widget, {}) == nullptr); // none owns a channel here
    // A running motion is a child of its widget and is gone once it ends, so looking for children
    // shows whether anything is still active.
    const auto running = [widget] { return !widget->findChildren<AnimMotion *>().isEmpty(); };
    w.run_ms(16);
    QCOMPARE(running(), min_ms > 16);
    w.run_ms(min_ms);
    QVERIFY(!running());
    QCOMPARE(t(widget)->opacity(), 1.0);
    QCOMPARE(t(widget)->tint(), QColor(Qt::white));
    QCOMPARE(t(widget)->rotation(), 0.0);
}

void TestAnim::shake_of_a_free_widget_moves_and_returns()
{
    LayerWindow w;
    QWidget *widget = free_widget(w.screen);
    Anim::shake(widget);
    int most_right = 50, most_left = 50;
    // Twenty steps of 16 ms cover 320 ms, sampled often enough to catch the widest swing on both
    // sides. The check on y shows the movement is sideways only.
    for (int i = 0; i < 20; ++i) {
        w.run_ms(16);
        most_right = std::max(most_right, widget->x());
        most_left = std::min(most_left, widget->x());
        QCOMPARE(widget->y(), 300);
    }
    // The swing is 7 pixels each way: 50 + 7 = 57 and 50 - 7 = 43.
    QCOMPARE(most_right, 57);
    QCOMPARE(most_left, 43);
    QCOMPARE(widget->pos(), QPoint(50, 300));
}

void TestAnim::shake_in_a_layout_turns_in_place()
{
    LayerWindow w;
    Column column(w.screen);
    w.settle();
    const QPoint before = column.field->pos();
    Anim::shake(column.field);
    double most = 0, least = 0;
    for (int i = 0; i < 20; ++i) {
        w.run_ms(16);
        most = std::max(most, t(column.field)->rotation());
        least = std::min(least, t(column.field)->rotation());
        QCOMPARE(column.field->pos(), before);
    }
    // In a layout the shake becomes a turn of 1.4 each way. The loop checks at every step that the
    // position given by the layout did not change.
    QCOMPARE(most, 1.4);
    QCOMPARE(least, -1.4);
    QCOMPARE(t(column.field)->rotation(), 0.0);
}

void TestAnim::overlapping_shakes_end_at_rest_data()
{
    QTest::addColumn<bool>("in_layout");
    QTest::newRow("free widget") << false;
    QTest::newRow("in a layout") << true;
}

void TestAnim::overlapping_shakes_end_at_rest()
{
    QFETCH(bool, in_layout);
    LayerWindow w;
    Column column(w.screen);
    QWidget *widget = in_layout ? column.field : free_widget(w.screen);
    w.settle();
    const QPoint before = widget->pos();
    // A shake that took the current, displaced position as its home would leave the widget a
    // little further off each time. All three must return to the position read before the first.
    for (int i = 0; i < 3; ++i) {
        Anim::shake(widget);
        w.run_ms(48); // each one starts mid-swing of the one before
    }
    w.run_ms(1000);
    QCOMPARE(widget->pos(), before);
    QCOMPARE(t(widget)->rotation(), 0.0);
}

void TestAnim::overlapping_flashes_return_to_the_first_tint()
{
    LayerWindow w;
    QWidget *widget = free_widget(w.screen);
    // A resting tint other than white tells a true return from a mere reset to the default.
    const QColor resting(200, 220, 255);
    t(widget)->set_tint(resting);
    Anim::flash(widget, Qt::red);
    w.run_ms(100);
    // The widget is part-way between red and its resting tint here, so this flash must remember
    // the first tint and not the mixture it finds.
    Anim::flash(widget, Qt::green);
    w.run_ms(100);
    Anim::flash(widget, Qt::red);
    w.run_ms(1000);
    QCOMPARE(t(widget)->tint(), resting);
}

void TestAnim::shake_over_a_slide_rests_at_the_slide_target()
{
    LayerWindow w;
    QWidget *widget = free_widget(w.screen);
    Anim::slide_in(widget);
    // The start state is set inside the call, before any time passes: 16 pixels below the target,
    // 300 + 16 = 316, and fully transparent. Nothing is seen at the final place first.
    QCOMPARE(widget->pos(), QPoint(50, 316));
    QCOMPARE(t(widget)->opacity(), 0.0);
    w.run_ms(100);
    // The slide is still under way, so the shake has to settle at the slide's target of y = 300,
    // not at the height where it interrupted it.
    Anim::shake(widget);
    w.run_ms(1000);
    QCOMPARE(widget->pos(), QPoint(50, 300));
    // The slide's fade is not the shake's to stop: the widget ends fully shown.
    QCOMPARE(t(widget)->opacity(), 1.0);

    // A second slide started mid-way rests at the first one's target and fades in afresh.
    Anim::slide_in(widget);
    w.run_ms(100);
    Anim::slide_in(widget);
    QCOMPARE(t(widget)->opacity(), 0.0);
    w.run_ms(1000);
    QCOMPARE(widget->pos(), QPoint(50, 300));
    QCOMPARE(t(widget)->opacity(), 1.0);
}

void TestAnim::slide_in_inside_a_layout_grows_in_place()
{
    LayerWindow w;
    Column column(w.screen);
    w.settle();
    const QPoint before = column.field->pos();
    Anim::slide_in(column.field);
    // Inside a layout the slide is replaced by growing in height from 0.97; the width stays at 1.0
    // and the position is left to the layout.
    QCOMPARE(t(column.field)->scale_y(), 0.97);
    QCOMPARE(t(column.field)->scale_x(), 1.0);
    QCOMPARE(t(column.field)->opacity(), 0.0);
    w.run_ms(150);
    QVERIFY(t(column.field)->scale_y() > 0.97 && t(column.field)->scale_y() < 1.0);
    w.run_ms(200);
    QCOMPARE(t(column.field)->scale_y(), 1.0);
    QCOMPARE(t(column.field)->opacity(), 1.0);
    QCOMPARE(column.field->pos(), before);
}

void TestAnim::spin_ends_unturned()
{
    LayerWindow w;
    QWidget *widget = free_widget(w.screen);
    Anim::spin(widget, 2);
    w.run_ms(200);
    // Two turns are 720 degrees, and the widget is already in the second one after 200 ms. At the
    // end the rotation must read 0, not 720, although both look the same.
    QVERIFY(t(widget)->rotation() > 360.0);
    w.run_ms(400);
    QCOMPARE(t(widget)->rotation(), 0.0);
}

void TestAnim::stagger_counts_every_item()
{
    LayerWindow w;
    QWidget *label = free_widget(w.screen, QPoint(0, 100));
    QObject plain;
    QWidget *button = free_widget(w.screen, QPoint(0, 200));
    // The plain QObject cannot be animated but still takes a place in the count. The button at
    // index 2 therefore waits two steps, not one.
    Anim::stagger({label, &plain, button});
    AnimMotion *motion = button->findChild<AnimMotion *>();
    QVERIFY(motion);
    QCOMPARE(motion->delay(), 2 * Anim::STAGGER_STEP);
    QCOMPARE(button->pos(), QPoint(0, 210));
    w.run_ms(80);
    // The delayed button is hidden from the start and still hidden after 80 ms; otherwise it would
    // show, vanish and fade in again.
    QCOMPARE(t(button)->opacity(), 0.0);
    w.run_ms(500);
    QCOMPARE(t(button)->opacity(), 1.0);
    QCOMPARE(button->pos(), QPoint(0, 200));
    QCOMPARE(label->pos(), QPoint(0, 100));
}

void TestAnim::crossfade_leaves_a_detached_node_alone()
{
    LayerWindow w;
    QPointer<QWidget> old_node = free_widget(w.screen);
    auto *fresh = new QWidget;
    // The new node has no parent, so there is nothing to fade in and it gets no transform. The old
    // node is still faded out and freed, which the QPointer shows by turning null. The new one
    // stays with the test, which deletes it.
    Anim::crossfade(old_node, fresh);
    w.run_ms(300);
    QVERIFY(!old_node);
    QVERIFY(!KitTransform::find(fresh));
    delete fresh;
}

void TestAnim::pop_in_and_pulse_end_at_rest()
{
    LayerWindow w;
    QWidget *widget = free_widget(w.screen);
    Anim::pop_in(widget);
    QCOMPARE(t(widget)->scale_x(), 0.9);
    w.run_ms(500);
    QCOMPARE(t(widget)->scale_x(), 1.0);
    QCOMPARE(t(widget)->opacity(), 1.0);

    Anim::pulse(widget);
    w.run_ms(250);
    // Half-way through the pulse the opacity is near its low of 0.55. The tolerance of 0.02 is
    // there because a frame need not fall exactly on the lowest point.
    QVERIFY(qAbs(t(widget)->opacity() - 0.55) < 0.02);
    w.run_ms(300);
    QCOMPARE(t(widget)->opacity(), 1.0);
    QVERIFY(t(widget)->at_rest());
}

void TestAnim::fade_out_can_free()
{
    LayerWindow w;
    QPointer<QWidget> kept = free_widget(w.screen);
    QPointer<QWidget> freed = free_widget(w.screen);
    Anim::fade_out(kept);
    // The last argument asks for the widget to be freed after the fade. Without it the widget
    // stays alive at opacity 0, as the other one shows.
    Anim::fade_out(freed, 0.18, true);
    w.run_ms(300);
    QVERIFY(kept);
    QCOMPARE(t(kept)->opacity(), 0.0);
    QVERIFY(!freed);
}

void TestAnim::scroll_to_bottom_reaches_the_end()
{
    LayerWindow w;
    auto *area = new QScrollArea(w.screen);
    area->setGeometry(0, 0, 400, 300);
    auto *content = new QWidget;
    content->setFixedSize(380, 2000);
    area->setWidget(content);
    area->show();
    w.settle();
    // The scroll range is known only once the layout has settled; with a maximum of 0 the checks
    // below would prove nothing.
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    Anim::scroll_to_bottom(area);
    w.run_ms(100);
    QVERIFY(area->verticalScrollBar()->value() > 0);
    w.run_ms(200);
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());

    // With the scroll bar switched off by policy the call must leave the value at 0, even though
    // the content is still taller than the area.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setValue(0);
    Anim::scroll_to_bottom(area);
    w.run_ms(300);
    QCOMPARE(area->verticalScrollBar()->value(), 0);
}

void TestAnim::freed_or_detached_widgets_are_left_alone()
{
    LayerWindow w;
    QPointer<QWidget> gone = free_widget(w.screen);
    // Deleting the widget turns the QPointer null, so the four calls below receive a null pointer
    // and must simply return.
    delete gone.data();
    Anim::shake(gone);
    Anim::flash(gone, Qt::red);
    Anim::fade_in(gone);
    Anim::offscreen_down(gone);
    QWidget detached;
    detached.move(10, 10);
    Anim::shake(&detached);
    Anim::offscreen_down(&detached);
    QCOMPARE(detached.pos(), QPoint(10, 10));
    QVERIFY(!KitTransform::find(&detached));

    QWidget *widget = free_widget(w.screen);
    Anim::offscreen_down(widget);
    // The shift is applied at once, with no time run: 300 + 20 = 320.
    QCOMPARE(widget->pos(), QPoint(50, 320));
    // A widget freed in the middle of its animation takes the animation with it.
    QPointer<QWidget> moving = free_widget(w.screen);
    Anim::shake(moving);
    w.run_ms(50);
    delete moving.data();
    // This is longer than a whole shake, so a motion that had outlived its widget would still get
    // its turn and touch freed memory.
    w.run_ms(500);
}

QTEST_MAIN(TestAnim)
#include "tst_anim.moc"
