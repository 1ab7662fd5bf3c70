/*
 * Checks the kit's widgets by laying them out in a real window and comparing their geometry, the
 * style they report and the pixels they paint with the values of the active theme. Qt Test runs
 * init before and cleanup after each test and each data row, so a test starts with a fresh, themed
 * 400 by 600 window. The scale factor and theme mode are set through static calls, so init sets
 * them again each time. Tests show the window and wait for its exposure before they measure,
 * because sizes and positions are settled only then.
 */
#include "fake_system_services.h"
#include "settings/ui_scale.h"
#include "test_clock.h"
#include "ui/kit_parts.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>

#include <memory>

// The theme's tab container, separators and tooltip box, drawn on real widgets.
class TestKitParts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tabs_draw_each_state_in_its_box();
    void tabs_show_the_selected_page_in_the_panel();
    void separators_draw_the_theme_line_data();
    void separators_draw_the_theme_line();
    void tooltip_shows_the_theme_box();
    void widgets_outside_a_theme_keep_the_platform_tooltip();

private:
    QColor pixel(QWidget *widget, const QPoint &at) const;

    // Declared in build order: if cleanup did not run, members would still be destroyed in
    // reverse, the window first and the services last.
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<QWidget> window_;
};

void TestKitParts::init()
{
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    // The literal pixel values in the tests, such as the 10 and 24 of the tabs or the 12 of the
    // panel, are for factor 1.
    UiScale::set_factor(1.0);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 600);
    UIKit::apply_theme(window_.get());
}

void TestKitParts::cleanup()
{
    // The tip goes first, while the window and the kit are still there.
    KitToolTip::hide_tip();
    window_.reset();
    // Objects released with deleteLater wait for an event loop; sending their events here destroys
    // them while the kit, clock and services still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit_.reset();
    clock_.reset();
    system_.reset();
}

QColor TestKitParts::pixel(QWidget *widget, const QPoint &at) const
{
    // Renders the widget afresh on each call, so a state change since the last call is seen. The
    // point indexes image pixels, which equal widget coordinates at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(at);
}

void TestKitParts::tabs_draw_each_state_in_its_box()
{
    auto *tabs = new KitTabs(window_.get());
    tabs->setGeometry(0, 0, 400, 300);
    tabs->add_tab(new QWidget, QStringLiteral("Теория"));
    tabs->add_tab(new QWidget, QStringLiteral("Вождение"));
    tabs->add_tab(new QWidget, QStringLiteral("Экзамен"));
    KitTabBar *bar = tabs->tab_bar();
    // With the first tab selected and the last disabled, the three tabs cover three states in one
    // window.
    bar->setTabEnabled(2, false);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    const KitTheme &theme = *UIKit::theme();
    QCOMPARE(bar->style_of(0), theme.tabs.selected);
    QCOMPARE(bar->style_of(1), theme.tabs.unselected);
    QCOMPARE(bar->style_of(2), theme.tabs.disabled);
    QCOMPARE(bar->text_color_of(0), UIKit::ACCENT_TEXT);
    QCOMPARE(bar->text_color_of(1), UIKit::MUTED);
    QCOMPARE(bar->font().pixelSize(), UIKit::font(UIKit::CAPTION_FONT_SIZE).pixelSize());
    // The row is set in by the side margin; a tab is its text plus the tab box's margins.
    QCOMPARE(bar->mapTo(tabs, QPoint()).x(), 10);
    const QFontMetrics metrics(bar->font());
    QCOMPARE(bar->tabRect(1).width(), metrics.horizontalAdvance(QStringLiteral("Вождение")) + 24);

    // Painted, not the platform's tab: the inside of each tab is its box's fill.
    const QPoint inside(bar->tabRect(0).left() + 3, bar->tabRect(0).bottom() - 2);
    QCOMPARE(pixel(bar, inside), UIKit::ACCENT);
    const QPoint other(bar->tabRect(1).left() + 3, bar->tabRect(1).bottom() - 2);
    QCOMPARE(pixel(bar, other), UIKit::SURFACE_ALT);

    // Tab 1 is neither selected nor disabled, so the pointer is the only thing that changes its
    // style from the one checked above.
    QTest::mouseMove(bar, bar->tabRect(1).center());
    QCOMPARE(bar->hovered(), 1);
    QCOMPARE(bar->style_of(1), theme.tabs.hovered);
    QCOMPARE(bar->text_color_of(1), UIKit::TEXT);
}

void TestKitParts::tabs_show_the_selected_page_in_the_panel()
{
    auto *tabs = new KitTabs(window_.get());
    tabs->setGeometry(0, 0, 400, 300);
    auto *first = new QWidget;
    auto *second = new QWidget;
    tabs->add_tab(first, QStringLiteral("Теория"));
    tabs->add_tab(second, QStringLiteral("Вождение"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    QCOMPARE(tabs->panel()->style_in_force(), UIKit::theme()->tabs.panel);
    // The page lies inside the panel's inner margin of 12.
    QCOMPARE(tabs->pages()->geometry().topLeft(), QPoint(12, 12));
    // The point (6, 6) lies between the panel's edge and the page, which starts at (12, 12), so
    // the colour is the panel's own.
    QCOMPARE(pixel(tabs->panel(), QPoint(6, 6)), UIKit::BG);
    QTest::mouseClick(tabs->tab_bar(), Qt::LeftButton, {}, tabs->tab_bar()->tabRect(1).center());
    QCOMPARE(tabs->current_index(), 1);
    QCOMPARE(tabs->pages()->currentWidget(), second);
}

void TestKitParts::separators_draw_the_theme_line_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("line");
    // A 1 px line at y 5 in a height of 12 leaves 5 rows above it and 6 below.
    QTest::newRow("horizontal: 12 across") << Qt::Horizontal << QSize(200, 12) << QRect(0, 5, 200, 1);
    QTest::newRow("vertical: the line alone") << Qt::Vertical << QSize(1, 80) << QRect(0, 0, 1, 80);
}

void TestKitParts::separators_draw_the_theme_line()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(QRect, line);
    auto *holder = new QWidget(window_.get());
    // The layout runs across the line, so the separator stretches along its own length: 200 wide
    // in a column, 80 high in a row. The casts give both branches one type, which the conditional
    // operator needs.
    auto *layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout *>(new QVBoxLayout(holder))
                                                 : static_cast<QBoxLayout *>(new QHBoxLayout(holder));
    // The style's default margins would take space from the holder, and the separator would miss
    // the expected 200 or 80.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *separator = new KitSeparator(orientation);
    layout->addWidget(separator);
    // The stretch takes up the spare space, so the separator keeps its own thickness.
    layout->addStretch(1);
    holder->setGeometry(0, 0, 200, 80);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    QCOMPARE(separator->size(), size);
    QCOMPARE(separator->line_rect(), line);
    QCOMPARE(separator->look().line,
             orientation == Qt::Horizontal ? UIKit::theme()->h_separator.line : UIKit::theme()->v_separator.line);
    const QImage image = separator->grab().toImage();
    QCOMPARE(image.pixelColor(line.center()), UIKit::BORDER);
    // Only the horizontal separator has room beside its line: row 0 is above the line at y 5,
    // while the vertical one is 1 px wide and all line.
    if (orientation == Qt::Horizontal)
        QVERIFY(image.pixelColor(line.center().x(), 0) != UIKit::BORDER);
}

void TestKitParts::tooltip_shows_the_theme_box()
{
    auto *button = new QPushButton(QStringLiteral("?"), window_.get());
    button->setToolTip(QStringLiteral("Подробнее о сервере"));
    button->setGeometry(20, 20, 48, 48);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    // Sending the help event directly skips the hover delay; both positions name the same point,
    // once in the button's coordinates and once on the screen.
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(button, &help);
    QWidget *tip = KitToolTip::shown();
    QVERIFY(tip);
    QCOMPARE(tip->objectName(), QString::fromLatin1(KitToolTip::TIP_NAME));
    // The theme's tip must replace the platform's, not appear beside it.
    QVERIFY(!QToolTip::isVisible());
    auto *box = tip->findChild<KitPanel *>(QStringLiteral("TooltipBox"));
    QVERIFY(box);
    QCOMPARE(box->style_in_force(), UIKit::theme()->tooltip.normal);
    auto *text = tip->findChild<QLabel *>(QStringLiteral("TooltipText"));
    QCOMPARE(text->text(), QStringLiteral("Подробнее о сервере"));
    QCOMPARE(text->palette().color(QPalette::WindowText), UIKit::TEXT);
    QCOMPARE(text->font().pixelSize(), UIKit::font(UIKit::CAPTION_FONT_SIZE).pixelSize());
    // Inside the box's margin of 8 and 1 px border, the fill shows.
    QCOMPARE(box->grab().toImage().pixelColor(QPoint(box->width() / 2, 3)), UIKit::SURFACE_ALT);

    // A press anywhere puts it away.
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, QPoint(300, 300));
    // The press at (300, 300) is far from the button, which ends before 68 in both directions.
    QVERIFY(!KitToolTip::shown());
}

void TestKitParts::widgets_outside_a_theme_keep_the_platform_tooltip()
{
    QWidget plain;
    plain.setToolTip(QStringLiteral("без темы"));
    plain.resize(50, 50);
    // With the kit's tooltips installed, the missing tip below is due to the widget having no
    // theme.
    KitToolTip::install();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(&plain, &help);
    QVERIFY(!KitToolTip::shown());
    // The platform's tip is shared by the whole application, so it is put away before the next
    // test.
    QToolTip::hideText();
}

QTEST_MAIN(TestKitParts)
#include "tst_kit_parts.moc"
