/*
 * Checks that a busy overlay covers its host, stops taps and keys beneath it and goes away again,
 * and that the glow background does the opposite and lets taps through. Tests switch the overlay
 * with set_busy and look it up with BusyOverlay::of, since the host is the only handle they need.
 * Removal is not immediate, so settle comes between switching off and checking that the overlay is
 * gone. Input checks are repeated after removal, to show that it was the overlay that stopped
 * them.
 */
#include "layer_fixture.h"
#include "ui/busy_overlay.h"
#include "ui/glow_background.h"
#include "ui/kit_motion.h"
#include "ui/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

class TestBusyOverlay : public QObject {
    Q_OBJECT
private slots:
    void one_overlay_takes_the_latest_text();
    void overlay_blocks_taps_until_removed();
    void overlay_blocks_keys_until_removed();
    void off_then_on_in_one_frame_keeps_covering();
    void fades_in_and_fills_the_host();
    void stays_above_children_added_later();
    void window_overlay_stays_below_the_layers();
    void missing_host_does_nothing();
    void glow_fills_and_lets_taps_through();
    void glow_texture_follows_the_palette();
};

namespace {
// Only direct children count, so an overlay on a widget deeper down does not add to the host's
// number.
int overlays(const QWidget *host)
{
    return int(host->findChildren<BusyOverlay *>(QString(), Qt::FindDirectChildrenOnly).size());
}
// The host must have an overlay when this is called, as the result of of() is used unchecked. A
// missing label gives a null string.
QString busy_text(const QWidget *host)
{
    auto *label = BusyOverlay::of(host)->findChild<QLabel *>(QString::fromLatin1(BusyOverlay::TEXT_NAME));
    return label ? label->text() : QString();
}
} // namespace

void TestBusyOverlay::one_overlay_takes_the_latest_text()
{
    LayerWindow w;
    BusyOverlay::set_busy(w.screen, true);
    // No text was passed, so the default one is shown.
    QCOMPARE(busy_text(w.screen), QStringLiteral("Загрузка…"));
    BusyOverlay::set_busy(w.screen, true, QStringLiteral("Отправляем…"));
    BusyOverlay::set_busy(w.screen, true, QStringLiteral("Отправляем…"));
    BusyOverlay::set_busy(w.screen, true, QStringLiteral("Проверяем связь…"));
    // Four calls to switch on, one of them repeating the same text, must share one overlay that
    // shows the last text.
    QCOMPARE(overlays(w.screen), 1);
    QCOMPARE(busy_text(w.screen), QStringLiteral("Проверяем связь…"));
    QCOMPARE(BusyOverlay::of(w.screen)->objectName(), QStringLiteral("__busy_overlay"));

    BusyOverlay::set_busy(w.screen, false);
    w.settle();
    QCOMPARE(overlays(w.screen), 0);
    // Switching off when nothing is shown must be harmless, so callers need not keep track of the
    // state.
    BusyOverlay::set_busy(w.screen, false);
    w.settle();
    QCOMPARE(overlays(w.screen), 0);
}

void TestBusyOverlay::overlay_blocks_taps_until_removed()
{
    LayerWindow w;
    QSignalSpy clicked(w.low_button, &QPushButton::clicked);
    BusyOverlay::set_busy(w.screen, true);
    w.settle();
    w.tap(w.centre_of(w.low_button));
    w.tap(w.window->rect().center()); // on the panel in the middle
    QCOMPARE(clicked.count(), 0);

    BusyOverlay::set_busy(w.screen, false);
    w.settle();
    // The same spot is tapped as before. That it now counts shows the earlier tap was aimed
    // correctly and was stopped by the overlay.
    w.tap(w.centre_of(w.low_button));
    QCOMPARE(clicked.count(), 1);
}

void TestBusyOverlay::overlay_blocks_keys_until_removed()
{
    LayerWindow w;
    auto *field = new QLineEdit(w.screen);
    field->setGeometry(20, 300, 360, 40);
    field->show();
    QSignalSpy clicked(w.high_button, &QPushButton::clicked);
    QSignalSpy submitted(field, &QLineEdit::returnPressed);
    QSignalSpy outside(w.low_button, &QPushButton::clicked);
    w.window->activateWindow();
    // The button gets the focus before the overlay appears, so the test covers a control that
    // could already take keys. The field below is focused while covered, which must not open a way
    // in either.
    w.high_button->setFocus();
    BusyOverlay::set_busy(w.screen, true);
    w.settle();
    // Keys come through the window to the focus widget, as the platform delivers them.
    QTest::keyClick(w.handle(), Qt::Key_Space);
    field->setFocus();
    QTest::keyClick(w.handle(), Qt::Key_A);
    QTest::keyClick(w.handle(), Qt::Key_Return);
    w.settle();
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(submitted.count(), 0);
    QCOMPARE(field->text(), QString());

    // A control outside the covered screen keeps its keyboard.
    auto *free = new QPushButton(QStringLiteral("Снаружи"), w.window.get());
    free->setGeometry(0, 0, 10, 10);
    free->show();
    QSignalSpy free_clicked(free, &QPushButton::clicked);
    free->setFocus();
    QTest::keyClick(w.handle(), Qt::Key_Space);
    QCOMPARE(free_clicked.count(), 1);

    BusyOverlay::set_busy(w.screen, false);
    w.settle();
    field->setFocus();
    QTest::keyClick(w.handle(), Qt::Key_Return);
    QCOMPARE(submitted.count(), 1);
    w.high_button->setFocus();
    QTest::keyClick(w.handle(), Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(outside.count(), 0);
}

void TestBusyOverlay::off_then_on_in_one_frame_keeps_covering()
{
    LayerWindow w;
    BusyOverlay::set_busy(w.screen, true, QStringLiteral("Отправляем…"));
    // The QPointer tells whether this very overlay survives: it would turn null if the overlay
    // were deleted and replaced by a new one.
    QPointer<BusyOverlay> first = BusyOverlay::of(w.screen);
    // The first request ends and the next one starts before the frame ends.
    BusyOverlay::set_busy(w.screen, false);
    BusyOverlay::set_busy(w.screen, true, QStringLiteral("Проверяем связь…"));
    w.settle();
    // Switching on again has to cancel the pending removal. If it did not, the second request
    // would run with the screen uncovered.
    QVERIFY(first);
    QCOMPARE(overlays(w.screen), 1);
    QVERIFY(first->isVisible());
    QCOMPARE(busy_text(w.screen), QStringLiteral("Проверяем связь…"));

    QSignalSpy clicked(w.low_button, &QPushButton::clicked);
    w.tap(w.centre_of(w.low_button));
    QCOMPARE(clicked.count(), 0);

    BusyOverlay::set_busy(w.screen, false);
    w.settle();
    QVERIFY(!first);
}

void TestBusyOverlay::fades_in_and_fills_the_host()
{
    LayerWindow w;
    BusyOverlay::set_busy(w.screen, true);
    BusyOverlay *overlay = BusyOverlay::of(w.screen);
    QCOMPARE(overlay->geometry(), w.screen->rect());
    QCOMPARE(KitTransform::of(overlay)->opacity(), 0.0);
    w.run_ms(90);
    const double half = KitTransform::of(overlay)->opacity();
    // At half time the curve gives 1 - 0.5 * 0.5 = 0.75, where a linear fade would be at 0.5.
    QVERIFY(half > 0.5 && half < 1.0); // quadratic ease-out is past half at half time
    w.run_ms(120);
    QCOMPARE(KitTransform::of(overlay)->opacity(), 1.0);

    w.screen->resize(300, 500);
    // No settle comes in between, so the overlay has to follow the host's size as part of the
    // resize itself.
    QCOMPARE(overlay->geometry(), QRect(0, 0, 300, 500));
    auto *dim = overlay->findChild<QWidget *>(QStringLiteral("__busy_dim"), Qt::FindDirectChildrenOnly);
    QVERIFY(dim);
    QCOMPARE(dim->geometry(), overlay->rect());
}

void TestBusyOverlay::stays_above_children_added_later()
{
    LayerWindow w;
    BusyOverlay::set_busy(w.screen, true);
    // A new child is placed on top of its siblings, so this button would lie over the overlay and
    // take taps unless the overlay raised itself again.
    auto *late = new QPushButton(QStringLiteral("Позже"), w.screen);
    late->setGeometry(20, 300, 360, 60);
    late->show();
    w.settle();
    QSignalSpy clicked(late, &QPushButton::clicked);
    w.tap(w.centre_of(late));
    QCOMPARE(clicked.count(), 0);
    // The last child is drawn on top, so this checks the stacking order directly as well as
    // through the tap.
    QCOMPARE(w.screen->children().last(), BusyOverlay::of(w.screen));
}

void TestBusyOverlay::window_overlay_stays_below_the_layers()
{
    LayerWindow w;
    // Here the host is the window itself, so the overlay and the toast's layer are siblings and
    // their order decides which one is seen.
    BusyOverlay::set_busy(w.window.get(), true);
    w.settle();
    Toast::info(w.screen, QStringLiteral("Сохранено"));
    w.settle();
    const QObjectList stack = w.window->children();
    const QList<Layer *> layers = w.host->layers();
    QCOMPARE(layers.size(), 1);
    // Later siblings draw on top: the toast's layer lies over the window's busy overlay.
    QVERIFY(stack.indexOf(layers.first()) > stack.indexOf(BusyOverlay::of(w.window.get())));
}

void TestBusyOverlay::missing_host_does_nothing()
{
    LayerWindow w;
    QPointer<QWidget> gone = new QWidget;
    delete gone.data();
    // The deleted widget arrives as a null pointer, as can happen when a request ends after its
    // screen was closed. Both switching directions must accept it.
    BusyOverlay::set_busy(gone, true);
    BusyOverlay::set_busy(nullptr, false);
    QVERIFY(!BusyOverlay::of(nullptr));
}

void TestBusyOverlay::glow_fills_and_lets_taps_through()
{
    LayerWindow w;
    auto *glow = new GlowBackground(w.screen);
    glow->show();
    QCOMPARE(glow->geometry(), w.screen->rect());
    // The first child is drawn beneath all its siblings, so the glow stays behind the buttons
    // although it was added after them.
    QCOMPARE(w.screen->children().first(), glow);
    QSignalSpy clicked(w.high_button, &QPushButton::clicked);
    w.tap(w.centre_of(w.high_button));
    QCOMPARE(clicked.count(), 1);
    w.screen->resize(320, 640);
    QCOMPARE(glow->size(), QSize(320, 640));
}

void TestBusyOverlay::glow_texture_follows_the_palette()
{
    // The theme mode is shared by the whole program, so the test sets it before reading any colour
    // and puts dark back at the end for the tests that follow.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    const QImage dark = GlowBackground::glow_texture();
    QCOMPARE(dark.size(), QSize(256, 256));
    // A soft patch at the top centre, the plain background below it.
    QCOMPARE(dark.pixelColor(128, 255).rgb(), UIKit::BG.rgb());
    QVERIFY(dark.pixelColor(128, 0) != UIKit::BG);
    // Built while the dark theme is on. It must keep that texture after the switch, even though
    // glow_texture() then returns a different image.
    GlowBackground older;

    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    const QImage light = GlowBackground::glow_texture();
    // UIKit::BG is read again after the switch, so the bottom pixel is compared with the light
    // background and not with the earlier dark one.
    QCOMPARE(light.pixelColor(128, 255).rgb(), UIKit::BG.rgb());
    QVERIFY(light != dark);
    QVERIFY(older.texture() == dark);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

QTEST_MAIN(TestBusyOverlay)
#include "tst_busy_overlay.moc"
