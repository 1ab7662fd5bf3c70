/*
 * Checks pull-to-refresh from the pointer down to the reload callback. A gesture on the list opens
 * a strip at the top of the content; letting go far enough down starts a refresh, the callback
 * runs later from the event loop, and finish() or a safety stop closes the strip. Time comes from
 * a test clock that moves only when a test advances it, so limits can be checked to the
 * millisecond. Some tests skip the gesture and call start_refresh() or update_pull() directly to
 * look at one rule alone.
 */
#include "kit_fixture.h"
#include "ui/pull_to_refresh.h"
#include "ui/touch_scroll.h"

#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QRegularExpression>

// A kit list with pull-to-refresh, pulled with real pointer events through the window.
struct PullScreen : KitScreen {
    PullToRefresh *pull = nullptr;
    int refreshes = 0;

    explicit PullScreen(int rows = 20) : KitScreen(rows)
    {
        // The callback holds this object's address, so a PullScreen has to stay where it was built
        // for as long as the pull may call it.
        pull = UIKit::attach_pull_to_refresh(area, content, [this] { ++refreshes; });
        settle();
    }
    // Looked up on each call instead of being stored, because the strip is freed when the area
    // gets new content.
    QWidget *strip() const { return content->findChild<QWidget *>(PullToRefresh::SPACER_NAME); }
    QLabel *caption() const { return content->findChild<QLabel *>(QStringLiteral("PullCaption")); }
    // A hidden widget keeps its last height, so a closed strip is counted as 0 by its visibility.
    int strip_height() const { return strip()->isVisible() ? strip()->height() : 0; }
};

// A plain scroll area made outside the kit, with one row of its own, on the screen, and a pull
// attached to it.
struct PlainArea {
    explicit PlainArea(KitScreen &screen) : area(new QScrollArea), content(new QWidget)
    {
        area->setWidgetResizable(true);
        auto *column = new QVBoxLayout(content);
        row = new QPushButton(QStringLiteral("Своя строка"));
        row->setFixedHeight(50);
        column->addWidget(row);
        // The stretch takes the spare height, which keeps the row at the top of the content.
        column->addStretch(1);
        area->setWidget(content);
        screen.window->layout()->addWidget(area);
        // Attached last: the content must already be inside the area, or the attach is refused
        // with a null result.
        pull = attach();
    }
    // May be called repeatedly on the same area, which is how a section that rebuilds itself
    // behaves.
    PullToRefresh *attach()
    {
        return UIKit::attach_pull_to_refresh(area, content, [this] { ++refreshes; });
    }
    QScrollArea *area;
    QWidget *content;
    QPushButton *row = nullptr;
    PullToRefresh *pull = nullptr;
    int refreshes = 0;
};

class TestPullToRefresh : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void release_arms_at_the_threshold_data();
    void release_arms_at_the_threshold();
    void long_pull_clamps_and_captions_follow();
    void finish_keeps_the_strip_for_the_minimum_time_data();
    void finish_keeps_the_strip_for_the_minimum_time();
    void safety_stop_without_finish();
    void late_finish_leaves_the_next_refresh_alone();
    // The shared rows have to supply the "pointer" column that the test fetches.
    void works_on_any_scroll_area_data() { add_pointer_rows(); }
    void works_on_any_scroll_area();
    void refresh_key_does_what_a_pull_does();
    void no_pull_where_the_content_is_not_in_the_area();
    void no_new_pull_during_a_refresh();
    void start_refresh_counts_once_per_refresh();
    void not_at_top_cannot_begin();
    void attach_twice_keeps_one_node_and_one_strip();
    void content_clear_keeps_the_strip();
    void strip_moves_to_new_content();
    void short_list_still_pulls();
    void callback_may_attach_again();
    void first_move_direction_decides_data();
    void first_move_direction_decides();

private:
    // Declared before kit_, which is built on both, so they are destroyed after it. They are not
    // renewed between tests: the clock keeps its time from one test to the next, so tests count
    // only in advances.
    FakeSystemServices system_;
    TestClock clock_;
    std::unique_ptr<KitPlatform> kit_;
};

void TestPullToRefresh::init()
{
    kit_ = std::make_unique<KitPlatform>(system_, clock_);
}

void TestPullToRefresh::cleanup()
{
    kit_.reset();
}

void TestPullToRefresh::release_arms_at_the_threshold_data()
{
    QTest::addColumn<Pointer>("pointer");
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("refreshes");
    // The border is tested from both sides for both pointers: 75 px closes again, 76 px refreshes.
    QTest::newRow("touch 75") << Pointer::Touch << 75 << false;
    QTest::newRow("touch 76") << Pointer::Touch << 76 << true;
    QTest::newRow("mouse 75") << Pointer::Mouse << 75 << false;
    QTest::newRow("mouse 76") << Pointer::Mouse << 76 << true;
}

void TestPullToRefresh::release_arms_at_the_threshold()
{
    QFETCH(Pointer, pointer);
    QFETCH(int, distance);
    QFETCH(bool, refreshes);
    PullScreen screen;
    QPushButton *button = screen.buttons.at(1);
    QSignalSpy clicked(button, &QPushButton::clicked);
    Gesture g(screen.handle(), pointer);
    const QPoint from = screen.at(button); // a pull that starts on a button never clicks it
    // The last argument keeps the pointer down, so the open strip can be measured before the
    // release.
    g.drag(from, QPoint(0, distance), 5, false);
    QCOMPARE(screen.pull->pull_distance(), double(distance));
    // Below its limit the strip follows the pointer one to one: 76 px of pull gives 76 px of
    // strip.
    QCOMPARE(screen.strip_height(), distance);
    QCOMPARE(screen.bar()->value(), 0);
    g.release();
    QCOMPARE(clicked.count(), 0);
    // The state and the count change within the release itself; the callback is counted only after
    // events have been processed.
    QCOMPARE(screen.pull->is_refreshing(), refreshes);
    QCOMPARE(screen.pull->refresh_count(), refreshes ? 1 : 0);
    QCoreApplication::processEvents();
    QCOMPARE(screen.refreshes, refreshes ? 1 : 0);
    if (refreshes) {
        // The strip shrinks from the 76 px it was pulled to down to its resting height while the
        // refresh runs.
        QCOMPARE(screen.strip_height(), 56);
        QCOMPARE(screen.caption()->text(), PullToRefresh::CAPTION_REFRESHING);
    } else {
        QCOMPARE(screen.strip_height(), 0);
        QVERIFY(!screen.caption()->isVisible());
    }
}

void TestPullToRefresh::long_pull_clamps_and_captions_follow()
{
    PullScreen screen;
    Gesture g(screen.handle(), Pointer::Touch);
    const QPoint from = screen.at_area(200, 60);
    g.drag(from, QPoint(0, 200), 4, false);
    // 200 px of travel is cut off at the strip's greatest height.
    QCOMPARE(screen.strip_height(), 120);
    QCOMPARE(screen.caption()->text(), PullToRefresh::CAPTION_ARMED);
    QCOMPARE(screen.caption()->palette().color(QPalette::WindowText), UIKit::ACCENT);
    // Distance is measured from the press point, not from where the clamp set in: moving from 200
    // back to 50 gives a strip of 50. That is under 76, so the caption and its colour go back as
    // well.
    g.move(from + QPoint(0, 50));
    QCOMPARE(screen.strip_height(), 50);
    QCOMPARE(screen.caption()->text(), PullToRefresh::CAPTION_PULL);
    QCOMPARE(screen.caption()->palette().color(QPalette::WindowText), UIKit::MUTED);
    // Above the press point the strip stays shut and nothing scrolls: a pull never turns into a drag.
    g.move(from + QPoint(0, -30));
    QCOMPARE(screen.strip_height(), 0);
    QCOMPARE(screen.bar()->value(), 0);
    g.release();
    // Only the position at release counts; having been past the threshold earlier starts nothing.
    QVERIFY(!screen.pull->is_refreshing());
}

void TestPullToRefresh::finish_keeps_the_strip_for_the_minimum_time_data()
{
    QTest::addColumn<int>("finish_at");
    QTest::addColumn<int>("ends_at");
    // A refresh lasts at least 900 ms: finished at 200 it stays until 900, finished at 3000 it
    // ends at once.
    QTest::newRow("finish at 0.2 s") << 200 << 900;
    QTest::newRow("finish at 3 s") << 3000 << 3000;
}

void TestPullToRefresh::finish_keeps_the_strip_for_the_minimum_time()
{
    QFETCH(int, finish_at);
    QFETCH(int, ends_at);
    PullScreen screen;
    Gesture g(screen.handle(), Pointer::Touch);
    // The drag ends with a release, so the refresh starts here and finish_at is counted from this
    // point.
    g.drag(screen.at_area(200, 60), QPoint(0, 100), 4);
    QVERIFY(screen.pull->is_refreshing());
    clock_.advance(finish_at);
    screen.pull->finish();
    if (ends_at > finish_at) {
        QVERIFY(screen.pull->is_refreshing());
        // For a finish at 200 this advances 699 ms, to 899, where the strip must still be open;
        // the single millisecond after it closes the strip.
        clock_.advance(ends_at - finish_at - 1);
        QVERIFY(screen.pull->is_refreshing());
        QCOMPARE(screen.strip_height(), 56);
        clock_.advance(1);
    }
    QVERIFY(!screen.pull->is_refreshing());
    QCOMPARE(screen.strip_height(), 0);
    // The turning arrow must be back at rest, or the next pull would begin with it askew.
    QCOMPARE(screen.pull->arrow()->angle(), 0.0);

    // The strip opens again on the next pull.
    g.drag(screen.at_area(200, 60), QPoint(0, 40), 4, false);
    QCOMPARE(screen.strip_height(), 40);
    g.release();
}

void TestPullToRefresh::safety_stop_without_finish()
{
    PullScreen screen;
    screen.pull->start_refresh();
    clock_.advance(1000);
    QVERIFY(screen.pull->arrow()->angle() > 0.0); // turning while it refreshes
    // Together with the first 1000 ms this stops one millisecond short of the limit.
    clock_.advance(PullToRefresh::MAX_REFRESH_MS - 1001);
    QVERIFY(screen.pull->is_refreshing());
    clock_.advance(1);
    QVERIFY(!screen.pull->is_refreshing());
    QCOMPARE(screen.strip_height(), 0);
    clock_.advance(5000);
    screen.pull->finish(); // a late finish changes nothing visible
    QCOMPARE(screen.strip_height(), 0);
    QVERIFY(!screen.pull->is_refreshing());
}

void TestPullToRefresh::late_finish_leaves_the_next_refresh_alone()
{
    PullScreen screen;
    QList<int> started;
    // Replaces the fixture's callback. The count read inside it identifies the refresh that the
    // reload belongs to, and is handed back to finish() later.
    UIKit::attach_pull_to_refresh(screen.area, screen.content, [&] { started.append(screen.pull->refresh_count()); });
    Gesture g(screen.handle(), Pointer::Touch);
    g.drag(screen.at(screen.buttons.at(1)), QPoint(0, 90), 5);
    QCoreApplication::processEvents();
    QCOMPARE(started, QList<int>{1});
    clock_.advance(PullToRefresh::MAX_REFRESH_MS); // the first reload hangs: the safety stop
    QVERIFY(!screen.pull->is_refreshing());

    g.drag(screen.at(screen.buttons.at(1)), QPoint(0, 90), 5);
    QCoreApplication::processEvents();
    QCOMPARE(started, (QList<int>{1, 2}));
    // Once the minimum time is over, an accepted finish would close the strip immediately. Without
    // this step the strip would stay open either way and the next check would prove nothing.
    clock_.advance(PullToRefresh::MIN_SPIN_MS);
    // Refresh 2 is running, so a finish that carries 1 is ignored.
    screen.pull->finish(started.first()); // the hung reload reports at last
    QVERIFY(screen.pull->is_refreshing());
    QCOMPARE(screen.strip_height(), 56);
    screen.pull->finish(started.last());
    QVERIFY(!screen.pull->is_refreshing());
    QCOMPARE(screen.strip_height(), 0);
}

void TestPullToRefresh::works_on_any_scroll_area()
{
    QFETCH(Pointer, pointer);
    KitScreen screen(3);
    PlainArea plain(screen);
    QVERIFY(plain.pull);
    screen.settle();
    Gesture g(screen.handle(), pointer);
    // 90 px is past the threshold, so the release at the end of the drag starts the refresh.
    g.drag(screen.at(plain.row), QPoint(0, 90), 5);
    QCoreApplication::processEvents();
    QVERIFY(plain.pull->is_refreshing());
    QCOMPARE(plain.refreshes, 1);
}

void TestPullToRefresh::refresh_key_does_what_a_pull_does()
{
    KitScreen screen(3);
    PlainArea plain(screen);
    // Attached again after each refresh, as the sections do: still one key.
    plain.attach();
    // With two shortcuts on the same key Qt reports an ambiguous activation instead of the normal
    // one, and F5 would stop refreshing.
    QCOMPARE(plain.area->findChildren<QShortcut *>().size(), 1);
    screen.settle();
    screen.window->activateWindow();
    // Qt delivers shortcuts only in the active window, so the key press has to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(screen.window.get()));
    plain.row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plain.row, Qt::Key_F5);
    QCoreApplication::processEvents();
    QVERIFY(plain.pull->is_refreshing());
    QCOMPARE(plain.refreshes, 1);
}

void TestPullToRefresh::no_pull_where_the_content_is_not_in_the_area()
{
    PullScreen screen;
    QWidget elsewhere;
    // Must be set before the call that warns. It also makes the warning compulsory: the test fails
    // if no such message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pull-to-refresh.*not inside"));
    QVERIFY(!UIKit::attach_pull_to_refresh(new QScrollArea(screen.window.get()), &elsewhere, [] {}));
}

void TestPullToRefresh::no_new_pull_during_a_refresh()
{
    PullScreen screen;
    screen.pull->start_refresh();
    // A running refresh bars a new pull even though the list is at its top.
    QVERIFY(!screen.pull->can_begin());
    auto *ts = screen.area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    Gesture g(screen.handle(), Pointer::Touch);
    const QPoint from = screen.at_area(200, 200);
    // Downward at the top becomes an ordinary drag, and the list, already at the top, stays put.
    g.drag(from, QPoint(0, 60), 3, false);
    QVERIFY(!ts->is_pulling());
    QVERIFY(ts->is_dragging());
    QCOMPARE(screen.bar()->value(), 0);
    QCOMPARE(screen.strip_height(), 56);
    g.move(from + QPoint(0, -40));
    // The pointer went from 60 below the press point to 40 above it. The list scrolls by all 100
    // px, not just the 40 above the press point, since the downward part left nothing to undo.
    QCOMPARE(screen.bar()->value(), 100);
    g.release();
    QCOMPARE(screen.pull->refresh_count(), 1);
}

void TestPullToRefresh::start_refresh_counts_once_per_refresh()
{
    PullScreen screen;
    screen.pull->start_refresh();
    QCOMPARE(screen.refreshes, 0); // the callback runs at the end of the frame, not inside the call
    // A start during a running refresh is ignored, so the count stays at 1.
    screen.pull->start_refresh();
    QCOMPARE(screen.pull->refresh_count(), 1);
    QVERIFY(!screen.pull->release());
    screen.pull->finish();
    // finish() came at once, so the strip stays for the whole minimum time before a new refresh
    // can start.
    clock_.advance(900);
    QVERIFY(!screen.pull->is_refreshing());
    screen.pull->start_refresh();
    QCOMPARE(screen.pull->refresh_count(), 2);
    QCoreApplication::processEvents();
    // Two refreshes give two calls; the repeated start in between adds none.
    QCOMPARE(screen.refreshes, 2);
}

void TestPullToRefresh::not_at_top_cannot_begin()
{
    PullScreen screen;
    screen.bar()->setValue(30);
    QVERIFY(!screen.pull->can_begin());
    QVERIFY(!screen.pull->begin());
    Gesture g(screen.handle(), Pointer::Touch);
    // 20 px is less than the 30 px already scrolled, so the list moves from 30 to 10 as an
    // ordinary drag and never reaches the top.
    g.drag(screen.at_area(200, 200), QPoint(0, 20), 2);
    QCOMPARE(screen.bar()->value(), 10);
    QCOMPARE(screen.strip_height(), 0);
}

void TestPullToRefresh::attach_twice_keeps_one_node_and_one_strip()
{
    PullScreen screen;
    int second = 0;
    // A second attach returns the same object but swaps its callback: later only the new counter
    // rises.
    PullToRefresh *again = UIKit::attach_pull_to_refresh(screen.area, screen.content, [&second] { ++second; });
    QCOMPARE(again, screen.pull);
    QCOMPARE(UIKit::pull_refresh_of(screen.area), screen.pull);
    QCOMPARE(screen.area->findChildren<PullToRefresh *>().size(), 1);
    QCOMPARE(screen.content->findChildren<QWidget *>(PullToRefresh::SPACER_NAME).size(), 1);
    screen.pull->start_refresh();
    QCoreApplication::processEvents();
    QCOMPARE(second, 1);
    QCOMPARE(screen.refreshes, 0);
    // A missing area or content gives null instead of a half-made pull.
    QCOMPARE(UIKit::attach_pull_to_refresh(nullptr, screen.content, {}), nullptr);
    QCOMPARE(UIKit::attach_pull_to_refresh(screen.area, nullptr, {}), nullptr);
    QCOMPARE(UIKit::pull_refresh_of(nullptr), nullptr);
}

void TestPullToRefresh::content_clear_keeps_the_strip()
{
    PullScreen screen;
    UIKit::clear_content(screen.content);
    screen.settle();
    QVERIFY(screen.strip());
    // The old rows have left the layout and the strip is its only item.
    QCOMPARE(UIKit::box_layout(screen.content)->count(), 1);
    QCOMPARE(UIKit::box_layout(screen.content)->itemAt(0)->widget(), screen.strip());
    // A new list built after the clear lies below the strip, and a pull still shows it.
    for (int i = 0; i < 20; ++i) {
        auto *row = new QPushButton(QStringLiteral("Новая %1").arg(i));
        row->setFixedHeight(50);
        UIKit::box_layout(screen.content)->addWidget(row);
    }
    screen.settle();
    Gesture g(screen.handle(), Pointer::Touch);
    g.drag(screen.at_area(200, 60), QPoint(0, 80), 4);
    QVERIFY(screen.pull->is_refreshing());
    QCOMPARE(screen.strip_height(), 56);
    // The strip must stay first, since anywhere else a pull would open a gap among the rows.
    QCOMPARE(UIKit::box_layout(screen.content)->itemAt(0)->widget(), screen.strip());
}

void TestPullToRefresh::strip_moves_to_new_content()
{
    PullScreen screen;
    QWidget *strip = screen.strip();
    QWidget *fresh = UIKit::vbox(0);
    UIKit::box_layout(fresh)->addWidget(new QLabel(QStringLiteral("Первая")));
    screen.area->setWidget(fresh); // frees the old content, the strip with it
    QPointer<QWidget> old_strip = strip;
    QVERIFY(!old_strip);
    // The pull belongs to the area, so the same object comes back and only its strip is made anew
    // in the fresh content.
    QCOMPARE(UIKit::attach_pull_to_refresh(screen.area, fresh, [] {}), screen.pull);
    QWidget *moved = fresh->findChild<QWidget *>(PullToRefresh::SPACER_NAME);
    QVERIFY(moved);
    QCOMPARE(UIKit::box_layout(fresh)->itemAt(0)->widget(), moved);
    // Drives the strip without a gesture, which shows that the pull now works on the new strip and
    // not on the freed one.
    screen.pull->update_pull(30);
    QCOMPARE(moved->height(), 30);

    // A screen that freed the strip along with its rows gets it back when it attaches again.
    delete moved;
    QCOMPARE(UIKit::attach_pull_to_refresh(screen.area, fresh, [] {}), screen.pull);
    QWidget *again = fresh->findChild<QWidget *>(PullToRefresh::SPACER_NAME);
    QVERIFY(again);
    QCOMPARE(UIKit::box_layout(fresh)->itemAt(0)->widget(), again);
    // The strip and the label: the deleted strip leaves no empty item behind in the layout.
    QCOMPARE(UIKit::box_layout(fresh)->count(), 2);
}

void TestPullToRefresh::short_list_still_pulls()
{
    PullScreen screen(3); // fits: no scrolling, but the partner lets a pull start at the top
    Gesture g(screen.handle(), Pointer::Mouse);
    g.drag(screen.at_area(200, 400), QPoint(0, 90), 3);
    QVERIFY(screen.pull->is_refreshing());
}

void TestPullToRefresh::callback_may_attach_again()
{
    // A screen's reload rebuilds its list and attaches again, from inside the callback.
    PullScreen screen;
    QStringList log;
    const QString tag = QStringLiteral("список перестроен после обновления");
    // The outer callback replaces itself while it is still running.
    UIKit::attach_pull_to_refresh(screen.area, screen.content, [&screen, &log, tag] {
        UIKit::attach_pull_to_refresh(screen.area, screen.content, [&log] { log << QStringLiteral("второй"); });
        // tag lives inside the running callback and is read after the replacement, so the pull has
        // to keep that callback alive until it returns.
        log << tag;
        // Finishing from inside the callback is allowed, but the minimum time still applies.
        UIKit::pull_refresh_of(screen.area)->finish();
    });
    screen.pull->start_refresh();
    QCoreApplication::processEvents();
    QCOMPARE(log, QStringList{tag});
    clock_.advance(900);
    QVERIFY(!screen.pull->is_refreshing());
    screen.pull->start_refresh();
    QCoreApplication::processEvents();
    // The second refresh runs the callback that was attached during the first.
    QCOMPARE(log.last(), QStringLiteral("второй"));
}

void TestPullToRefresh::first_move_direction_decides_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("pulls");
    QTest::addColumn<bool>("drags");
    // At the top of the list even 2 px downward begins a pull, however far the move goes sideways.
    // A level move starts nothing, and an upward one drags only when there are enough rows to
    // scroll.
    QTest::newRow("mostly sideways, slightly down") << 20 << QPoint(20, 2) << true << false;
    QTest::newRow("level on a short list") << 3 << QPoint(30, 0) << false << false;
    QTest::newRow("upward on a short list") << 3 << QPoint(0, -30) << false << false;
    QTest::newRow("upward on a long list") << 20 << QPoint(0, -30) << false << true;
}

void TestPullToRefresh::first_move_direction_decides()
{
    QFETCH(int, rows);
    QFETCH(QPoint, move);
    QFETCH(bool, pulls);
    QFETCH(bool, drags);
    PullScreen screen(rows);
    auto *ts = screen.area->findChild<TouchScroll *>(TouchScroll::NODE_NAME);
    Gesture g(screen.handle(), Pointer::Touch);
    // A single step, so the first move alone has to decide.
    g.drag(screen.at_area(150, 200), move, 1, false);
    QCOMPARE(ts->is_pulling(), pulls);
    QCOMPARE(ts->is_dragging(), drags);
    // Only the vertical part counts: a move of (20, 2) gives a distance of 2.
    QCOMPARE(screen.pull->pull_distance(), pulls ? double(move.y()) : 0.0);
    g.release();
    // None of these moves comes near the threshold, so letting go just closes the strip.
    QVERIFY(!screen.pull->is_refreshing());
    QCOMPARE(screen.strip_height(), 0);
}

QTEST_MAIN(TestPullToRefresh)
#include "tst_pull_to_refresh.moc"
