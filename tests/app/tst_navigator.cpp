#include "app/main_window.h"
#include "app/navigator.h"
#include "services/app_services.h"
#include "test_app.h"

#include <QPointer>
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

private:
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
    registry.add(QStringLiteral("broken"), [](ScreenContext &) { return nullptr; });
    navigator_ = std::make_unique<Navigator>(*app_->services, *window_, std::move(registry));
}

void TestNavigator::cleanup()
{
    navigator_.reset();
    window_.reset();
    app_.reset();
}

void TestNavigator::switch_frees_the_previous_screen()
{
    QCOMPARE(navigator_->change_screen(QStringLiteral("a")), Navigator::OK);
    QPointer<QWidget> first = navigator_->current_screen();
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), window_.get());

    QCOMPARE(navigator_->change_screen(QStringLiteral("b")), Navigator::OK);
    QCOMPARE(navigator_->current_path(), QStringLiteral("b"));
    QVERIFY(first && first->isHidden());
    QTRY_VERIFY(!first);
    QCOMPARE(window_->screen(), navigator_->current_screen());
}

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
    window_->show();
    navigator_->change_screen(QStringLiteral("a"));
    QCOMPARE(navigator_->current_screen()->size(), QSize(360, 640));
    window_->resize(800, 1280);
    QCOMPARE(navigator_->current_screen()->size(), QSize(800, 1280));
}

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
