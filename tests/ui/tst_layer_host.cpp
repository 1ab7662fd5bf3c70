/*
 * Checks how a layer host stacks layers over a screen, which taps they take or let through, how
 * they follow the window, and how they leave. Each test builds its own LayerWindow, adds layers
 * through its host, and judges the outcome from the window's child list, the click counts of the
 * buttons, or the geometry. Several checks call settle() first, while others read the result
 * straight away because it has to hold at once.
 */
#include "layer_fixture.h"

#include <QSignalSpy>

class TestLayerHost : public QObject {
    Q_OBJECT
private slots:
    void layers_stack_in_their_order();
    void equal_orders_draw_in_attach_order();
    void screen_added_later_stays_below();
    void empty_layer_lets_taps_through();
    void panel_takes_taps_and_the_rest_passes_data();
    void panel_takes_taps_and_the_rest_passes();
    void layers_follow_the_window_size();
    void released_layer_leaves_its_group_at_once();
};

namespace {
// The window's child widgets from back to front.
QList<QWidget *> paint_order(QWidget *window)
{
    // Qt keeps a parent's child widgets in stacking order and moves a widget within that list when
    // it is raised or lowered, so the last entry is drawn on top.
    QList<QWidget *> result;
    for (QObject *child : window->children()) {
        // children() also holds layouts and other non-widgets, which have no place in the drawing
        // order.
        if (auto *w = qobject_cast<QWidget *>(child))
            result.append(w);
    }
    return result;
}
} // namespace

void TestLayerHost::layers_stack_in_their_order()
{
    LayerWindow w;
    // Added out of order, so merely appending each layer would fail the check below.
    for (int order :
         {LayerHost::TOASTS, LayerHost::MAINTENANCE_OVERLAY, LayerHost::LOGIN_NOTICE, LayerHost::MAINTENANCE_PLAN,
          LayerHost::HELP, LayerHost::MAINTENANCE_BANNER, LayerHost::ONBOARDING})
        w.host->add_layer(new Layer(order));
    QList<int> orders;
    for (QWidget *child : paint_order(w.window.get())) {
        if (auto *layer = qobject_cast<Layer *>(child))
            orders.append(layer->order());
        else
            QCOMPARE(child, w.screen); // the screen lies below every layer
    }
    // The literals pin the values of the constants as well as the sorting.
    QCOMPARE(orders, (QList<int>{60, 90, 100, 128, 190, 195, 200}));
    QCOMPARE(paint_order(w.window.get()).first(), w.screen);
}

void TestLayerHost::equal_orders_draw_in_attach_order()
{
    LayerWindow w;
    auto *first = new Layer(128);
    auto *plan = new Layer(195);
    auto *second = new Layer(128);
    w.host->add_layer(first);
    w.host->add_layer(plan);
    // This 128 arrives after 195 and must slot in beneath it, yet above the earlier 128.
    w.host->add_layer(second);
    QCOMPARE(w.host->layers(), (QList<Layer *>{first, second, plan}));
    const QList<QWidget *> order = paint_order(w.window.get());
    QVERIFY(order.indexOf(first) < order.indexOf(second));
    QVERIFY(order.indexOf(second) < order.indexOf(plan));
}

void TestLayerHost::screen_added_later_stays_below()
{
    LayerWindow w;
    auto *layer = new Layer(LayerHost::HELP);
    w.host->add_layer(layer);
    // A new child starts on top of its siblings, so the layer has to end up above it again.
    auto *next_screen = new QWidget(w.window.get());
    next_screen->setGeometry(w.window->rect());
    next_screen->show();
    w.settle();
    const QList<QWidget *> order = paint_order(w.window.get());
    QVERIFY(order.indexOf(next_screen) < order.indexOf(layer));
}

void TestLayerHost::empty_layer_lets_taps_through()
{
    LayerWindow w;
    w.host->add_layer(new Layer(LayerHost::MAINTENANCE_OVERLAY));
    w.host->add_layer(new Layer(LayerHost::TOASTS));
    QSignalSpy clicked(w.low_button, &QPushButton::clicked);
    w.tap(w.centre_of(w.low_button));
    QCOMPARE(clicked.count(), 1);
}

void TestLayerHost::panel_takes_taps_and_the_rest_passes_data()
{
    QTest::addColumn<bool>("blocking");
    QTest::newRow("panels only") << false;
    QTest::newRow("blocking layer") << true;
}

void TestLayerHost::panel_takes_taps_and_the_rest_passes()
{
    QFETCH(bool, blocking);
    LayerWindow w;
    auto *layer = new Layer(LayerHost::ONBOARDING);
    auto *panel = new QPushButton(QStringLiteral("Панель"), layer);
    panel->setGeometry(20, 680, 360, 100); // over the low button
    layer->add_panel(panel);
    if (blocking)
        layer->set_input(Layer::Input::Block);
    w.host->add_layer(layer);
    w.settle();

    QSignalSpy low(w.low_button, &QPushButton::clicked);
    QSignalSpy high(w.high_button, &QPushButton::clicked);
    QSignalSpy on_panel(panel, &QPushButton::clicked);
    w.tap(w.centre_of(w.low_button));
    QCOMPARE(on_panel.count(), 1);
    QCOMPARE(low.count(), 0);
    w.tap(w.centre_of(w.high_button));
    // The high button lies outside the panel, so the input mode alone decides: a blocking layer
    // swallows this tap.
    QCOMPARE(high.count(), blocking ? 0 : 1);

    // A hidden panel no longer takes anything.
    if (!blocking) {
        panel->hide();
        w.settle();
        w.tap(w.centre_of(w.low_button));
        QCOMPARE(low.count(), 1);
    }
}

void TestLayerHost::layers_follow_the_window_size()
{
    LayerWindow w;
    auto *layer = new Layer(LayerHost::HELP);
    w.host->add_layer(layer);
    QCOMPARE(layer->size(), w.window->size());
    w.window->resize(600, 500);
    w.settle();
    QCOMPARE(layer->size(), QSize(600, 500));
    // The offset moves the layer without shrinking it: at 14 it keeps the full height of 800 and
    // ends 14 px below the window.
    layer->set_offset_y(14);
    w.window->resize(400, 800);
    QCOMPARE(layer->geometry(), QRect(0, 14, 400, 800));
}

void TestLayerHost::released_layer_leaves_its_group_at_once()
{
    LayerWindow w;
    auto *layer = new Layer(LayerHost::TOASTS);
    layer->set_group(QStringLiteral("toast_ui"));
    w.host->add_layer(layer);
    QPointer<Layer> guard(layer);
    QCOMPARE(w.host->layers_in_group(QStringLiteral("toast_ui")).size(), 1);
    layer->release();
    // The group must be empty as soon as release() returns, while the object itself need only be
    // gone after settle().
    QCOMPARE(w.host->layers_in_group(QStringLiteral("toast_ui")).size(), 0);
    w.settle();
    QVERIFY(!guard);
}

QTEST_MAIN(TestLayerHost)
#include "tst_layer_host.moc"
