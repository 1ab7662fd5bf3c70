/*
 * Drives toast messages through a LayerWindow: a test shows a toast, moves time on with run_ms(),
 * and reads the result back from layer properties, child labels and the haptics counter. Toasts
 * are found by group in the window's layer host. A kind name and an error flag together decide
 * glyph, colour and vibration. A toast's life has three stages: a rise, a hold that ends 2.6 s
 * after showing, and a short exit after which its layer is gone. The haptics count and the theme
 * mode outlive a single test, hence the resets.
 */
#include "layer_fixture.h"
#include "ui/kit_widgets.h"
#include "ui/haptics.h"
#include "ui/kit_motion.h"
#include "ui/toast.h"
#include "ui/window_toasts.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

// addColumn and QFETCH look column types up in the metatype system, so the enum has to be known
// there for the window sink rows.
Q_DECLARE_METATYPE(ToastKind)

class TestToast : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before every test function and again before each data row. A slot
    // ending in _data fills the table for the slot of the same name without the suffix, so the two
    // must be renamed together.
    void init();
    void kind_resolution_data();
    void kind_resolution();
    void kinds_show_their_glyph_and_vibration_data();
    void kinds_show_their_glyph_and_vibration();
    void kinds_are_told_apart_by_colour_data();
    void kinds_are_told_apart_by_colour();
    void nothing_for_empty_text_or_outside_the_tree();
    void rises_in_and_expires_on_time();
    void fifth_toast_is_dropped_until_one_is_freed();
    void tap_dismisses_once_data();
    void tap_dismisses_once();
    void taps_outside_the_panel_reach_the_screen();
    void outlives_a_screen_switch();
    void maintenance_overlay_hides_it_and_it_still_expires();
    void line_break_gives_two_lines();
    void window_sink_shows_each_kind_data();
    void window_sink_shows_each_kind();
};

namespace {
// The list is fetched afresh on each call and runs from the oldest toast to the newest: tests take
// first() for the earliest and last() for the latest. A toast on its way out is still listed until
// its layer is freed.
QList<Layer *> toasts(const LayerWindow &w)
{
    return w.host->layers_in_group(Toast::GROUP);
}
QWidget *panel_of(Layer *layer)
{
    return layer->findChild<QWidget *>(QStringLiteral("ToastPanel"));
}
// Precondition: the layer holds a QLabel with this object name.
QString text_of(Layer *layer, const char *name)
{
    return layer->findChild<QLabel *>(QString::fromLatin1(name))->text();
}
// The widget that fades is stored on the layer as a QObject pointer in a dynamic property, so it
// is cast back to QWidget before its transform is read.
double holder_opacity(Layer *layer)
{
    auto *holder = qobject_cast<QWidget *>(layer->property(Toast::HOLDER_PROPERTY).value<QObject *>());
    return KitTransform::of(holder)->opacity();
}
} // namespace

void TestToast::init()
{
    // No vibration store is installed: the switch lives in memory.
    Haptics::refresh();
    Haptics::set_enabled(true);
    // Counting restarts for each data row, so the rows can state plain totals such as 1 for an
    // error toast.
    Haptics::reset_count();
}

void TestToast::kind_resolution_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("is_error");
    QTest::addColumn<QString>("expected");
    // With an empty kind the flag alone decides: false gives info, true gives error.
    QTest::newRow("plain message") << QString() << false << QStringLiteral("info");
    QTest::newRow("plain error") << QString() << true << QStringLiteral("error");
    // Padding and letter case are ignored, so "  SUCCESS " resolves to success, and because that
    // is a known kind the true flag has no say.
    QTest::newRow("kind wins over the error flag") << QStringLiteral("  SUCCESS ") << true << QStringLiteral("success");
    QTest::newRow("warning") << QStringLiteral("Warning") << false << QStringLiteral("warning");
    // An unknown name counts as no name at all: "fatal" falls back to the flag, just as the empty
    // kind does.
    QTest::newRow("unknown kind, no error") << QStringLiteral("fatal") << false << QStringLiteral("info");
    QTest::newRow("unknown kind, error") << QStringLiteral("fatal") << true << QStringLiteral("error");
}

void TestToast::kind_resolution()
{
    QFETCH(QString, kind);
    QFETCH(bool, is_error);
    QFETCH(QString, expected);
    QCOMPARE(Toast::resolve_kind(kind, is_error), expected);
}

void TestToast::kinds_show_their_glyph_and_vibration_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("is_error");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<int>("pulses");
    // Success and error vibrate once, info and warning not at all. The success row also passes
    // untidy text with a true flag, and the error row passes no kind, so the resolution is checked
    // through show_message() as well.
    QTest::newRow("info") << QStringLiteral("info") << false << QStringLiteral("i") << 0;
    QTest::newRow("success") << QStringLiteral(" Success ") << true << QStringLiteral("✓") << 1;
    QTest::newRow("error") << QString() << true << QStringLiteral("✕") << 1;
    QTest::newRow("warning") << QStringLiteral("warning") << false << QStringLiteral("!") << 0;
}

void TestToast::kinds_show_their_glyph_and_vibration()
{
    QFETCH(QString, kind);
    QFETCH(bool, is_error);
    QFETCH(QString, glyph);
    QFETCH(int, pulses);
    LayerWindow w;
    Toast::show_message(w.screen, QStringLiteral("Сервер доступен"), is_error, kind);
    QCOMPARE(toasts(w).size(), 1);
    Layer *layer = toasts(w).first();
    QCOMPARE(layer->order(), 128);
    QCOMPARE(text_of(layer, "ToastGlyph"), glyph);
    QCOMPARE(text_of(layer, "ToastText"), QStringLiteral("Сервер доступен"));
    QCOMPARE(layer->property(Toast::DISMISSING_PROPERTY).toBool(), false);
    QCOMPARE(Haptics::tap_count(), pulses);
}

void TestToast::kinds_are_told_apart_by_colour_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("dark") << UIKit::MODE_DARK;
    QTest::newRow("light") << UIKit::MODE_LIGHT;
}

// Every kind tints its whole panel with its colour, and info takes the informational accent, so
// an info toast no longer differs from a warning or an error by its glyph alone.
void TestToast::kinds_are_told_apart_by_colour()
{
    QFETCH(QString, mode);
    UIKit::set_theme_mode(mode);
    QList<QColor> fills;
    // The order fixes the indexes used below: 0 info, 1 success, 2 error, 3 warning.
    for (const QString &kind : {Toast::KIND_INFO, Toast::KIND_SUCCESS, Toast::KIND_ERROR, Toast::KIND_WARNING}) {
        // A window per kind keeps one toast on each, so first() is the toast just shown.
        LayerWindow w;
        Toast::show_message(w.screen, QStringLiteral("Сообщение"), false, kind);
        auto *panel = qobject_cast<KitPanel *>(panel_of(toasts(w).first()));
        QVERIFY(panel && panel->style());
        // The check against SURFACE_ALT below uses rgb(), which leaves alpha out, so a fill that
        // differed in opacity alone would not pass.
        const QColor fill = panel->style()->fill;
        QCOMPARE(panel->style()->border_color, Toast::accent_of(kind));
        // The panel's fill is not the plain surface: it carries the kind.
        QVERIFY(fill.rgb() != UIKit::SURFACE_ALT.rgb());
        // The colour is copied out because the panel goes away with its window at the end of this
        // pass.
        fills.append(fill);
    }
    // Sum of the three channel differences, from 0 to 765. For (10,20,30) and (14,12,34) it is 4 +
    // 8 + 4 = 16, which just meets the limit below.
    auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Info against the warm kinds, whose hues lie next to the call-to-action orange.
    for (int other : {2, 3})
        QVERIFY2(distance(fills[0], fills[other]) >= 16,
                 qPrintable(QStringLiteral("%1 and %2").arg(fills[0].name(), fills[other].name())));
    // The mode is static and would carry over into the test functions that follow.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

void TestToast::nothing_for_empty_text_or_outside_the_tree()
{
    LayerWindow w;
    // Each of these calls must return quietly: empty text, a widget with no layer host around it,
    // and null for the widget or the tree.
    Toast::error(w.screen, QString());
    QWidget detached;
    Toast::error(&detached, QStringLiteral("Модуль чата недоступен"));
    Toast::error(nullptr, QStringLiteral("Модуль чата недоступен"));
    Toast::show_on_tree(nullptr, QStringLiteral("Модуль чата недоступен"));
    QCOMPARE(toasts(w).size(), 0);
    // An error toast normally vibrates once, so zero shows that a refused message stops before the
    // haptics.
    QCOMPARE(Haptics::tap_count(), 0);
}

void TestToast::rises_in_and_expires_on_time()
{
    LayerWindow w;
    Toast::info(w.screen, QStringLiteral("Данные скопированы в буфер обмена"));
    // QPointer turns null when the layer is deleted, which is how the end of the exit is seen
    // below.
    QPointer<Layer> layer = toasts(w).first();
    // Before time moves, the toast sits 26 px low and fully transparent; 200 ms later it has
    // reached its place.
    QCOMPARE(layer->offset_y(), 26.0);
    QCOMPARE(holder_opacity(layer), 0.0);
    w.run_ms(200);
    QCOMPARE(layer->offset_y(), 0.0);
    QCOMPARE(holder_opacity(layer), 1.0);

    // The two checks around the next step fall at 2590 ms and 2610 ms, so they bracket the 2600 ms
    // hold.
    w.run_ms(2390); // 2.59 s after it was shown
    QCOMPARE(layer->property(Toast::DISMISSING_PROPERTY).toBool(), false);
    w.run_ms(20);
    QCOMPARE(layer->property(Toast::DISMISSING_PROPERTY).toBool(), true);
    // Roughly 150 ms into the exit the toast is part of the way down, and its layer still exists.
    w.run_ms(140);
    QVERIFY(layer);
    QVERIFY(layer->offset_y() > 0.0 && layer->offset_y() < 14.0);
    w.run_ms(160);
    QVERIFY(!layer);
    QCOMPARE(toasts(w).size(), 0);
}

void TestToast::fifth_toast_is_dropped_until_one_is_freed()
{
    LayerWindow w;
    // Four toasts 100 ms apart: the first is 400 ms old after the loop, far from its 2600 ms, so
    // none expires by itself during this test.
    for (int i = 0; i < 4; ++i) {
        Toast::info(w.screen, QStringLiteral("Сообщение %1").arg(i));
        w.run_ms(100);
    }
    // The oldest is on its way out; it still counts.
    w.tap(w.centre_of(panel_of(toasts(w).first())));
    QCOMPARE(toasts(w).size(), 4);
    Toast::success(w.screen, QStringLiteral("Пятое"));
    QCOMPARE(toasts(w).size(), 4);
    QCOMPARE(Haptics::tap_count(), 0);

    w.run_ms(300); // the tapped one is freed
    QCOMPARE(toasts(w).size(), 3);
    Toast::success(w.screen, QStringLiteral("Пятое"));
    QCOMPARE(toasts(w).size(), 4);
    QCOMPARE(text_of(toasts(w).last(), "ToastText"), QStringLiteral("Пятое"));
    // Two success calls but one pulse: the refused one did not vibrate.
    QCOMPARE(Haptics::tap_count(), 1);
}

void TestToast::tap_dismisses_once_data()
{
    QTest::addColumn<bool>("touch");
    QTest::newRow("mouse") << false;
    QTest::newRow("touch") << true;
}

void TestToast::tap_dismisses_once()
{
    QFETCH(bool, touch);
    LayerWindow w;
    // Static, so the touch device is created once and serves later rows too.
    static QPointingDevice *screen = QTest::createTouchDevice();
    const auto press = [&](QPoint at) {
        if (touch) {
            // Each touchEvent() temporary sends its event when it is destroyed at the end of the
            // statement, so press and release arrive as two separate events.
            QTest::touchEvent(w.handle(), screen).press(0, at, w.handle());
            QTest::touchEvent(w.handle(), screen).release(0, at, w.handle());
            w.settle();
        } else {
            w.tap(at);
        }
    };
    Toast::info(w.screen, QStringLiteral("Сервер доступен"));
    QPointer<Layer> layer = toasts(w).first();
    w.run_ms(50); // still rising in
    const QPoint on_panel = w.centre_of(panel_of(layer));
    // Other buttons do nothing.
    QTest::mouseClick(w.handle(), Qt::RightButton, {}, on_panel);
    QCOMPARE(layer->property(Toast::DISMISSING_PROPERTY).toBool(), false);
    press(on_panel);
    QCOMPARE(layer->property(Toast::DISMISSING_PROPERTY).toBool(), true);
    w.run_ms(100);
    // Noted 100 ms into the exit: a second tap that restarted the motion would show up as a jump
    // in this offset.
    const double halfway = layer->offset_y();
    press(on_panel); // during the exit: nothing changes
    QCOMPARE(layer->offset_y(), halfway);
    w.run_ms(200);
    QVERIFY(!layer);
    w.run_ms(3000); // the timer went with its layer
    QCOMPARE(toasts(w).size(), 0);
}

void TestToast::taps_outside_the_panel_reach_the_screen()
{
    LayerWindow w;
    Toast::warning(w.screen, QStringLiteral("Проверьте данные"));
    // Past the rise, so the panel is in its final place when it is measured.
    w.run_ms(200);
    Layer *layer = toasts(w).first();
    QSignalSpy high(w.high_button, &QPushButton::clicked);
    w.tap(w.centre_of(w.high_button));
    QCOMPARE(high.count(), 1);
    // The panel lies over the low button and takes the tap for itself.
    QWidget *panel = panel_of(layer);
    // The button's geometry() is relative to its parent, so the overlap check holds as long as
    // that parent starts at the window's origin.
    const QRect on_window(panel->mapTo(w.window.get(), QPoint(0, 0)), panel->size());
    // Without an overlap, the zero clicks below would prove nothing.
    QVERIFY(on_window.intersects(w.low_button->geometry()));
    QSignalSpy low(w.low_button, &QPushButton::clicked);
    w.tap(w.centre_of(panel));
    QCOMPARE(low.count(), 0);
    QCOMPARE(layer->property(Toast::DISMISSING_PROPERTY).toBool(), true);
}

void TestToast::outlives_a_screen_switch()
{
    LayerWindow w;
    Toast::info(w.screen, QStringLiteral("Сервер недоступен. Показаны сохранённые данные"));
    delete w.screen;
    // The fixture's pointer is replaced so that it does not go on naming the deleted widget. The
    // new screen joins the window's children after the toast's layer and would cover it if nothing
    // raised the layer again.
    w.screen = new QWidget(w.window.get());
    w.screen->setGeometry(w.window->rect());
    w.screen->show();
    w.run_ms(1000);
    QCOMPARE(toasts(w).size(), 1);
    QVERIFY(toasts(w).first()->isVisible());
    const QList<QObject *> children = w.window->children();
    // Later children are painted on top. indexOf() gives -1 for a layer that is not a direct
    // child, and the comparison fails then as well.
    QVERIFY(children.indexOf(w.screen) < children.indexOf(toasts(w).first()));
}

void TestToast::maintenance_overlay_hides_it_and_it_still_expires()
{
    LayerWindow w;
    auto *maintenance = new Layer(LayerHost::MAINTENANCE_OVERLAY);
    maintenance->set_input(Layer::Input::Block);
    w.host->add_layer(maintenance);
    Toast::info(w.screen, QStringLiteral("Сервер доступен"));
    QPointer<Layer> toast = toasts(w).first();
    // The overlay keeps the last place although the toast was added after it, so the time of
    // adding does not decide the stacking.
    QCOMPARE(w.host->layers().last(), maintenance);
    // The hold of 2600 ms plus 300 ms for the exit: being covered does not stop the toast's clock.
    w.run_ms(2600 + 300);
    QVERIFY(!toast);
}

void TestToast::line_break_gives_two_lines()
{
    LayerWindow w;
    Toast::info(w.screen, QStringLiteral("Сервер доступен"));
    Toast::info(w.screen, QStringLiteral("Новое сообщение\nЗанятие перенесено на завтра"));
    w.run_ms(200);
    QWidget *one = toasts(w).first()->findChild<QLabel *>(QStringLiteral("ToastText"));
    QWidget *two = toasts(w).last()->findChild<QLabel *>(QStringLiteral("ToastText"));
    // Half as tall again is enough to tell two lines from one. In whole numbers a 21 px label
    // gives 21 * 3 / 2 = 31, so 32 px would pass.
    QVERIFY(two->height() > one->height() * 3 / 2);
    // Both sit on the same bottom margin; the taller panel grows upward.
    QWidget *p1 = panel_of(toasts(w).first());
    QWidget *p2 = panel_of(toasts(w).last());
    QCOMPARE(p1->mapTo(w.window.get(), p1->rect().bottomLeft()).y(),
             p2->mapTo(w.window.get(), p2->rect().bottomLeft()).y());
    QVERIFY(p2->height() > p1->height());
}

void TestToast::window_sink_shows_each_kind_data()
{
    QTest::addColumn<ToastKind>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("info") << ToastKind::Info << QStringLiteral("info");
    QTest::newRow("success") << ToastKind::Success << QStringLiteral("success");
    QTest::newRow("error") << ToastKind::Error << QStringLiteral("error");
    QTest::newRow("warning") << ToastKind::Warning << QStringLiteral("warning");
}

void TestToast::window_sink_shows_each_kind()
{
    QFETCH(ToastKind, kind);
    QFETCH(QString, shown);
    LayerWindow w;
    WindowToasts sink(w.window.get());
    // Called through the interface, the way code that knows just ToastSink would call it.
    ToastSink &as_sink = sink;
    as_sink.show(kind, QStringLiteral("Новое уведомление"));
    QCOMPARE(toasts(w).size(), 1);
    // The kind is kept on the layer as a string property, which ties each enum value to the names
    // used by the string-based calls.
    QCOMPARE(toasts(w).first()->property("toast_kind").toString(), shown);
    QCOMPARE(text_of(toasts(w).first(), "ToastText"), QStringLiteral("Новое уведомление"));
}

// QTEST_MAIN supplies main(). The .moc include after it must stay, because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(TestToast)
#include "tst_toast.moc"
