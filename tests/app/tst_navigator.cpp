/*
 * Checks how a Navigator swaps the screen shown inside a MainWindow, using bare widgets registered
 * under short paths such as "a" and "broken". Each test starts from the app, window and navigator
 * that init() builds, passes a path to change_screen(), then reads the result from the navigator,
 * the window and the screen widget itself. The safe-area override is set through static calls
 * rather than on those objects, so cleanup() has to reset it separately.
 */
#include "app/main_window.h"
#include "app/navigator.h"
#include "services/app_services.h"
#include "test_app.h"
#include "ui/safe_area.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

class TestNavigator : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void switch_frees_the_previous_screen();
    void failed_switch_keeps_the_current_screen_data();
    void failed_switch_keeps_the_current_screen();
    void screen_follows_the_window_size();
    void screen_lies_in_the_safe_area();
    void keys_do_not_fall_on_a_control_of_the_next_screen();

private:
    // Declared in order of dependence: the window uses the app's services and the navigator uses
    // both, so teardown must run from the last to the first.
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Navigator> navigator_;
};

void TestNavigator::init()
{
    app_ = std::make_unique<TestApp>();
    app_->start();
    window_ = std::make_unique<MainWindow>(*app_->services);
    ScreenRegistry registry;
    registry.add(QStringLiteral("a"), [](ScreenContext &) { return new QWidget; });
    registry.add(QStringLiteral("b"), [](ScreenContext &) { return new QWidget; });
    // The path is registered, so lookup succeeds and the failure comes from the factory's null
    // result, unlike a path that was never added.
    registry.add(QStringLiteral("broken"), [](ScreenContext &) { return nullptr; });
    registry.add(QStringLiteral("form"), [](ScreenContext &) {
        auto *screen = new QWidget;
        (new QLineEdit(screen))->setObjectName(QStringLiteral("Field"));
        return screen;
    });
    registry.add(QStringLiteral("tiles"), [](ScreenContext &) {
        auto *screen = new QWidget;
        auto *column = new QVBoxLayout(screen);
        // The layout already belongs to the screen, so adding a parentless button makes the screen
        // its owner.
        column->addWidget(new QPushButton(QStringLiteral("Настройки")));
        column->addWidget(new QPushButton(QStringLiteral("Выход")));
        return screen;
    });
    // The registry is moved away here; a test that needs another path adds it through
    // navigator_->registry().
    navigator_ = std::make_unique<Navigator>(*app_->services, *window_, std::move(registry));
}

void TestNavigator::cleanup()
{
    SafeArea::set_safe_area_override(QVariant());
    navigator_.reset();
    window_.reset();
    app_.reset();
}

void TestNavigator::switch_frees_the_previous_screen()
{
    QCOMPARE(navigator_->change_screen(QStringLiteral("a")), Navigator::OK);
    QPointer<QWidget> first = navigator_->current_screen();
    QVERIFY(first);
    QVERIFY(window_->isAncestorOf(first));

    QCOMPARE(navigator_->change_screen(QStringLiteral("b")), Navigator::OK);
    QCOMPARE(navigator_->current_path(), QStringLiteral("b"));
    // Right after the switch the old screen is hidden but still alive. QTRY_VERIFY then runs the
    // event loop until the QPointer turns null, which shows the widget was destroyed.
    QVERIFY(first && first->isHidden());
    QTRY_VERIFY(!first);
    QCOMPARE(window_->screen(), navigator_->current_screen());
}

// Qt Test pairs this with the test below by name and runs that test once per row, with init() and
// cleanup() around each.
void TestNavigator::failed_switch_keeps_the_current_screen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::newRow("no such screen") << QStringLiteral("missing") << Navigator::ERR_CANT_OPEN;
    QTest::newRow("factory built nothing") << QStringLiteral("broken") << Navigator::ERR_CANT_CREATE;
}

void TestNavigator::failed_switch_keeps_the_current_screen()
{
    QFETCH(QString, path);
    QFETCH(int, code);
    navigator_->change_screen(QStringLiteral("a"));
    QPointer<QWidget> current = navigator_->current_screen();

    QCOMPARE(navigator_->change_screen(path), code);
    QCOMPARE(navigator_->current_screen(), current.data());
    QCOMPARE(navigator_->current_path(), QStringLiteral("a"));
    QCoreApplication::processEvents();
    QVERIFY(current);
}

void TestNavigator::screen_follows_the_window_size()
{
    window_->resize(360, 640);
    // Qt holds back resize events while a widget is hidden, so the window is shown before sizes
    // are compared.
    window_->show();
    navigator_->change_screen(QStringLiteral("a"));
    // Less the minimum side margins, on a display without unsafe edges.
    const int sides = 2 * SafeArea::MIN_SCREEN_MARGIN;
    QCOMPARE(navigator_->current_screen()->size(), QSize(360 - sides, 640));
    window_->resize(800, 1280);
    QCOMPARE(navigator_->current_screen()->size(), QSize(800 - sides, 1280));
}

void TestNavigator::screen_lies_in_the_safe_area()
{
    // A cut-out of 30 px at the left, a notch of 40 px and a bar of 20 px.
    SafeArea::set_safe_area_override(QVariantList{30, 40, 0, 20});
    ScreenRegistry &registry = navigator_->registry();
    QPointer<QWidget> placed;
    // The lambda holds a reference to a local, so "hand" may be opened only while this test
    // function is running.
    registry.add(QStringLiteral("hand"), [&placed](ScreenContext &) {
        auto *screen = new QWidget;
        placed = new QWidget(screen);
        // Placed by hand with no layout, so contents margins on the screen would not move it; only
        // moving the screen does.
        placed->setGeometry(0, 0, 50, 30);
        // As the sign-in, lock and shell screens do with themselves.
        SafeArea::watch_safe_area(screen);
        return screen;
    });
    window_->resize(360, 640);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(navigator_->change_screen(QStringLiteral("hand")), Navigator::OK);
    QWidget *screen = navigator_->current_screen();
    const auto in_window = [this](QWidget *w) { return QRect(w->mapTo(window_.get(), QPoint()), w->size()); };
    const int side = SafeArea::MIN_SCREEN_MARGIN;
    // The left edge is the side margin plus 30, the top is 40, and the height is 640 - 40 - 20 =
    // 580.
    QCOMPARE(in_window(screen), QRect(side + 30, 40, 360 - 2 * side - 30, 640 - 60));
    QCOMPARE(in_window(placed), QRect(side + 30, 40, 50, 30));
    // Inset once, by the frame; not again by the screen's own call.
    QCOMPARE(screen->contentsMargins(), QMargins());
    QCOMPARE(SafeArea::apply_safe_area(screen), QMargins(30, 40, 0, 20));
    QCOMPARE(in_window(placed), QRect(side + 30, 40, 50, 30));

    // The display turns: the next size change follows it.
    SafeArea::set_safe_area_override(QVariantList{0, 0, 0, 0});
    window_->resize(640, 360);
    QTRY_COMPARE(in_window(screen), QRect(side, 0, 640 - 2 * side, 360));
    QCOMPARE(in_window(placed), QRect(side, 0, 50, 30));
}

// Signing in ends with Enter in a field of the sign-in screen; the shell that replaces it must
// not come up with a tile holding the keys, where the next Space would open a section.
void TestNavigator::keys_do_not_fall_on_a_control_of_the_next_screen()
{
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    navigator_->change_screen(QStringLiteral("form"));
    auto *field = navigator_->current_screen()->findChild<QLineEdit *>(QStringLiteral("Field"));
    field->setFocus(Qt::OtherFocusReason);
    // QWidget::focusWidget() reports the child last given focus even when the window is not
    // active, so the check does not hang on window activation.
    QCOMPARE(window_->focusWidget(), field);

    navigator_->change_screen(QStringLiteral("tiles"));
    // Focus rests on the screen itself, so a Space reaches no button, while one Tab still moves to
    // a tile.
    QCOMPARE(window_->focusWidget(), navigator_->current_screen());
    QTest::keyClick(window_.get(), Qt::Key_Tab);
    QCOMPARE(window_->focusWidget()->metaObject()->className(), "QPushButton");
}

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
