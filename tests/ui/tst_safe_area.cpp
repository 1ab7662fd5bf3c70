/*
 * Checks how safe-area insets are worked out from the platform's report or from an override, and
 * how they end up as margins on widgets. The data-driven tests read safe_area_insets() directly;
 * the later ones build small widget trees, run apply_safe_area(), watch_safe_area() or
 * SafeAreaFrame on them and read back margins and geometry. The override and the scale factor are
 * set through static calls and outlive a test, so the fixture resets both before and after each
 * one.
 */
#include "fake_system_services.h"
#include "settings/ui_scale.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/safe_area.h"

#include <QLayout>
#include <QTest>
#include <QWidget>

#include <memory>

using Area = SystemServices::SafeArea;

class TestSafeArea : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void platform_insets_data();
    void platform_insets();
    void override_values_data();
    void override_values();
    void margin_container_gets_insets_once();
    void zero_insets_keep_the_minimum_side_margin();
    void root_without_container_is_inset();
    void ui_scale_converts_window_pixels();
    void watch_keeps_the_first_extra_top();
    void missing_root_gives_zeros();
    void frame_moves_the_whole_screen();

private:
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<KitPlatform> kit_;
};

void TestSafeArea::init()
{
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    // The kit is built on the two fakes, so both must exist before it.
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    SafeArea::set_safe_area_override(QVariant());
    UiScale::set_factor(1.0);
}

void TestSafeArea::cleanup()
{
    SafeArea::set_safe_area_override(QVariant());
    UiScale::set_factor(1.0);
    // Goes before the system and the clock it was built on.
    kit_.reset();
    system_.reset();
    clock_.reset();
}

void TestSafeArea::platform_insets_data()
{
    QTest::addColumn<std::optional<Area>>("area");
    QTest::addColumn<QMarginsF>("expected");
    QTest::newRow("desktop reports none") << std::optional<Area>() << QMarginsF();
    // Top is 96 and bottom is 2400 - (96 + 2256) = 48; the sides match the window, so they stay 0.
    QTest::newRow("notch and gesture bar")
        << std::optional<Area>(Area{QSize(1080, 2400), QRect(0, 96, 1080, 2256)}) << QMarginsF(0, 96, 0, 48);
    // Left is 120 and right is 2400 - (120 + 2200) = 80.
    QTest::newRow("landscape cutout") << std::optional<Area>(Area{QSize(2400, 1080), QRect(120, 0, 2200, 1080)})
                                      << QMarginsF(120, 0, 80, 0);
    QTest::newRow("whole window is safe")
        << std::optional<Area>(Area{QSize(1080, 2400), QRect(0, 0, 1080, 2400)}) << QMarginsF();
    // One zero dimension is enough to discard the report: the top would otherwise be 96.
    QTest::newRow("empty window") << std::optional<Area>(Area{QSize(0, 2400), QRect(0, 96, 1080, 2256)}) << QMarginsF();
    QTest::newRow("empty safe area") << std::optional<Area>(Area{QSize(1080, 2400), QRect(0, 96, 0, 2256)})
                                     << QMarginsF();
    // Each side is held within the window: left -50 becomes 0, top 3000 becomes 2000, right is
    // 1000 - (-50 + 500) = 550, and bottom 2000 - 3100 is negative and becomes 0.
    QTest::newRow("safe area past the window is limited")
        << std::optional<Area>(Area{QSize(1000, 2000), QRect(-50, 3000, 500, 100)}) << QMarginsF(0, 2000, 550, 0);
}

void TestSafeArea::platform_insets()
{
    QFETCH(std::optional<Area>, area);
    QFETCH(QMarginsF, expected);
    system_->set_safe_area(area);
    QCOMPARE(SafeArea::safe_area_insets(), expected);
}

void TestSafeArea::override_values_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QMarginsF>("expected");
    // Must equal the first override set in override_values(), since rejected values have to leave
    // that one in force.
    const QMarginsF before(1, 2, 3, 4);
    QTest::newRow("four numbers") << QVariant(QVariantList{0, 40, 0.5, 20}) << QMarginsF(0, 40, 0.5, 20);
    // Dropping the override uncovers the platform's report, hence 96 and 48 rather than zeros.
    QTest::newRow("null clears") << QVariant() << QMarginsF(0, 96, 0, 48);
    QTest::newRow("three numbers ignored") << QVariant(QVariantList{0, 40, 0}) << before;
    // A single string rejects the whole list, even when its text reads as a number.
    QTest::newRow("text inside ignored") << QVariant(QVariantList{0, QStringLiteral("40"), 0, 0}) << before;
    QTest::newRow("a number ignored") << QVariant(12) << before;
    QTest::newRow("a string ignored") << QVariant(QStringLiteral("0,40,0,20")) << before;
}

void TestSafeArea::override_values()
{
    QFETCH(QVariant, value);
    QFETCH(QMarginsF, expected);
    // Differs from the override below, so a cleared override and a kept one give different
    // results.
    system_->set_safe_area(Area{QSize(1080, 2400), QRect(0, 96, 1080, 2256)});
    SafeArea::set_safe_area_override(QVariantList{1, 2, 3, 4});
    SafeArea::set_safe_area_override(value);
    QCOMPARE(SafeArea::safe_area_insets(), expected);
}

void TestSafeArea::margin_container_gets_insets_once()
{
    QWidget root;
    root.resize(400, 800);
    QWidget *box = SafeArea::margin_container(QMargins(16, 16, 16, 16));
    box->setParent(&root);
    SafeArea::set_safe_area_override(QVariantList{0, 40, 0, 20});
    QCOMPARE(SafeArea::apply_safe_area(&root), QMargins(0, 40, 0, 20));
    // The container's own 16 is added to the insets: 16 + 40 = 56 on top, 16 + 20 = 36 below.
    QCOMPARE(box->layout()->contentsMargins(), QMargins(16, 56, 16, 36));
    // A second pass must start again from the container's own margins; adding to the current ones
    // would give a top of 96.
    QCOMPARE(SafeArea::apply_safe_area(&root), QMargins(0, 40, 0, 20));
    QCOMPARE(box->layout()->contentsMargins(), QMargins(16, 56, 16, 36));
    // The mark holds the original top of 16, not the inset 56.
    const QVariantMap mark = box->property(SafeArea::MARGIN_MARK).toMap();
    QCOMPARE(mark.value(QStringLiteral("top")).toInt(), 16);
}

void TestSafeArea::zero_insets_keep_the_minimum_side_margin()
{
    QWidget root;
    root.resize(400, 800);
    QWidget *box = SafeArea::margin_container();
    box->setParent(&root);
    QCOMPARE(SafeArea::apply_safe_area(&root), QMargins());
    // Without insets the sides still get 14, while top and bottom have no minimum.
    QCOMPARE(box->layout()->contentsMargins(), QMargins(14, 0, 14, 0));
}

void TestSafeArea::root_without_container_is_inset()
{
    QWidget root;
    root.resize(400, 800);
    SafeArea::set_safe_area_override(QVariantList{10, 40, 6, 20});
    SafeArea::apply_safe_area(&root);
    QCOMPARE(root.contentsMargins(), QMargins(10, 40, 6, 20));
    // Applying again replaces the earlier offsets; adding them up would give a top of 80.
    SafeArea::apply_safe_area(&root);
    QCOMPARE(root.contentsMargins(), QMargins(10, 40, 6, 20));
    QVERIFY(root.property(SafeArea::OFFSETS_MARK).isValid());
}

void TestSafeArea::ui_scale_converts_window_pixels()
{
    UiScale::set_factor(2.0);
    QWidget root;
    root.resize(400, 800);
    SafeArea::set_safe_area_override(QVariantList{0, 40, 0, 0});
    // The override counts window pixels and the result counts scaled units: 40 / 2.0 = 20.
    QCOMPARE(SafeArea::apply_safe_area(&root), QMargins(0, 20, 0, 0));
}

void TestSafeArea::watch_keeps_the_first_extra_top()
{
    QWidget root;
    root.resize(400, 800);
    QWidget *box = SafeArea::margin_container();
    box->setParent(&root);
    SafeArea::set_safe_area_override(QVariantList{0, 40, 0, 0});
    root.show(); // hidden widgets get their size changes only when shown
    SafeArea::watch_safe_area(&root, 30);
    // The inset of 40 plus the extra 30.
    QCOMPARE(box->layout()->contentsMargins().top(), 70);
    // This call applies its own extra of 0 at once, but the watch already in place keeps the 30
    // from the first call, as the resize below shows with 40 + 30 = 70.
    SafeArea::watch_safe_area(&root, 0);
    QCOMPARE(box->layout()->contentsMargins().top(), 40);
    QVERIFY(root.property(SafeArea::WATCH_MARK).toBool());
    root.resize(500, 800);
    QCOMPARE(box->layout()->contentsMargins().top(), 70);
    // The safe area changed (a rotation): the next size change follows it.
    SafeArea::set_safe_area_override(QVariantList{0, 10, 0, 0});
    root.resize(800, 500);
    // The new inset of 10 plus the kept extra of 30.
    QCOMPARE(box->layout()->contentsMargins().top(), 40);
}

void TestSafeArea::missing_root_gives_zeros()
{
    SafeArea::set_safe_area_override(QVariantList{0, 40, 0, 20});
    QCOMPARE(SafeArea::apply_safe_area(nullptr), QMargins());
    // Nothing to compare here: the call only has to return without touching the missing root.
    SafeArea::watch_safe_area(nullptr, 10);
}

void TestSafeArea::frame_moves_the_whole_screen()
{
    QWidget window;
    window.resize(400, 800);
    auto *frame = new SafeAreaFrame(&window);
    frame->setGeometry(window.rect());
    auto *screen = new QWidget;
    auto *placed = new QWidget(screen);
    placed->setGeometry(5, 6, 50, 30);
    SafeArea::set_safe_area_override(QVariantList{0, 40, 0, 20});
    frame->set_content(screen);
    QCOMPARE(frame->content(), screen);
    // The sides get the minimum of 14, so the width is 400 - 28 = 372; the height is 800 - 40 - 20
    // = 740.
    QCOMPARE(screen->geometry(), QRect(14, 40, 372, 740));
    // The child's own place (5, 6) moves with the screen by (14, 40).
    QCOMPARE(placed->mapTo(&window, QPoint()), QPoint(19, 46));

    // Below the frame the screen and its children are already clear: applying there forwards
    // to the frame, which finds the same margins, and insets nothing a second time.
    QCOMPARE(SafeArea::apply_safe_area(screen), QMargins(0, 40, 0, 20));
    SafeArea::watch_safe_area(placed);
    QCOMPARE(screen->contentsMargins(), QMargins());
    QCOMPARE(placed->contentsMargins(), QMargins());
    QCOMPARE(frame->container()->layout()->contentsMargins(), QMargins(14, 40, 14, 20));
    QCOMPARE(placed->mapTo(&window, QPoint()), QPoint(19, 46));

    // The next screen takes the place; the one before leaves the layout.
    auto *next = new QWidget;
    frame->set_content(next);
    QCOMPARE(next->geometry(), QRect(14, 40, 372, 740));
    // An index of -1 means the layout no longer holds the first screen.
    QCOMPARE(frame->container()->layout()->indexOf(screen), -1);
}

QTEST_MAIN(TestSafeArea)
#include "tst_safe_area.moc"
