/*
 * Puts a real main window and navigator over two stub screens and checks the layers above them. A
 * toast must outlive the screen it was raised from and stay above the next one, and layers with no
 * content must not swallow a click meant for the screen. Each test builds its own app, window and
 * navigator in init, and cleanup takes them down.
 */
#include "app/main_window.h"
#include "app/navigator.h"
#include "test_app.h"
#include "ui/layer_host.h"
#include "ui/toast.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The main window's layers over the navigator's screens.
class TestWindowLayers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void toast_outlives_a_screen_switch();
    void empty_layers_let_the_screen_take_taps();

private:
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Navigator> navigator_;
};

void TestWindowLayers::init()
{
    app_ = std::make_unique<TestApp>();
    AppServices &services = app_->start();
    window_ = std::make_unique<MainWindow>(services);
    ScreenRegistry registry;
    for (const QString &path : {QStringLiteral("splash"), QStringLiteral("shell")}) {
        registry.add(path, [path](ScreenContext &) {
            auto *screen = new QWidget;
            auto *button = new QPushButton(path, screen);
            button->setObjectName(QStringLiteral("ScreenButton"));
            button->setGeometry(20, 700, 360, 60);
            return screen;
        });
    }
    navigator_ = std::make_unique<Navigator>(services, *window_, std::move(registry));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestWindowLayers::cleanup()
{
    // Reverse order of creation: the navigator was given the window, and both were given the
    // services that app_ started.
    navigator_.reset();
    window_.reset();
    app_.reset();
}

void TestWindowLayers::toast_outlives_a_screen_switch()
{
    QCOMPARE(navigator_->change_screen(QStringLiteral("splash")), Navigator::OK);
    QPointer<QWidget> splash = navigator_->current_screen();
    Toast::info(splash, QStringLiteral("Сервер недоступен. Показаны сохранённые данные"));
    QCOMPARE(navigator_->change_screen(QStringLiteral("shell")), Navigator::OK);
    QTRY_VERIFY(!splash);
    // Time moves by hand here. At 1500 the toast must still be up; the second 1500 below brings
    // the total to 3000, by which it must be gone.
    app_->clock.advance(1500);
    const QList<Layer *> toasts = window_->layers().layers_in_group(Toast::GROUP);
    QCOMPARE(toasts.size(), 1);
    QVERIFY(toasts.first()->isVisible());
    const QList<QObject *> children = window_->children();
    // Sibling widgets are stacked in child order, so a later index means the toast is drawn above
    // the new screen.
    QVERIFY(children.indexOf(navigator_->current_screen()) < children.indexOf(toasts.first()));
    app_->clock.advance(1500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window_->layers().layers_in_group(Toast::GROUP).size(), 0);
}

void TestWindowLayers::empty_layers_let_the_screen_take_taps()
{
    for (int order : {LayerHost::MAINTENANCE_OVERLAY, LayerHost::TOASTS, LayerHost::HELP})
        window_->layers().add_layer(new Layer(order));
    navigator_->change_screen(QStringLiteral("shell"));
    QCoreApplication::processEvents();
    auto *button = navigator_->current_screen()->findChild<QPushButton *>(QStringLiteral("ScreenButton"));
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Sent to the native window, not to the button, so that Qt itself finds the widget under the
    // point (199, 729). A layer that caught the mouse would take this click.
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestWindowLayers)
#include "tst_window_layers.moc"
