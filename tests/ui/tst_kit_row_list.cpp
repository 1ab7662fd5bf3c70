#include "fake_system_services.h"
#include "settings/ui_scale.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/kit_row_list.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The screen under the list: it records the keys that reach it (the modifiers QTest presses
// before a key aside).
class Screen : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Alt)
            keys << event->key();
        event->accept();
    }
};

// Two buttons on even rows, none on odd ones, so the keys must skip rows.
KitRowList::Row numbered(int index)
{
    KitRowList::Row row;
    row.caption = QStringLiteral("Занятие %1 · Константинопольская Анна Сергеевна").arg(index);
    if (index % 2 == 0)
        row.buttons = {0, 1};
    else
        row.note = QStringLiteral("Без отметки");
    return row;
}

} // namespace

// The painted rows of the long lists: their buttons by pointer and keys, and what is measured.
class TestKitRowList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buttons_answer_pointer_and_keys_data();
    void buttons_answer_pointer_and_keys();
    void buttons_wear_the_kit_looks_data();
    void buttons_wear_the_kit_looks();
    void a_long_list_measures_what_is_in_sight();
    void append_and_update_measure_one_row();
    void a_new_width_measures_again_and_wraps_whole_data();
    void a_new_width_measures_again_and_wraps_whole();
    void a_memo_spares_a_redraw_its_measures();

private:
    KitRowList *make_list(int count);

    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<Screen> screen_;
    QScrollArea *scroll_ = nullptr;
    QPushButton *before_ = nullptr;
    QPushButton *after_ = nullptr;
};

void TestKitRowList::init()
{
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    UiScale::set_factor(1.0);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    screen_ = std::make_unique<Screen>();
    screen_->resize(400, 700);
    UIKit::apply_theme(screen_.get());
    auto *column = new QVBoxLayout(screen_.get());
    before_ = new QPushButton(QStringLiteral("До"));
    column->addWidget(before_);
    // The kit's scroll area, which lets the back keys through to the screen.
    scroll_ = UIKit::scroll();
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(new QWidget);
    new QVBoxLayout(scroll_->widget());
    column->addWidget(scroll_, 1);
    after_ = new QPushButton(QStringLiteral("После"));
    column->addWidget(after_);
}

void TestKitRowList::cleanup()
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    screen_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit_.reset();
    clock_.reset();
    system_.reset();
}

KitRowList *TestKitRowList::make_list(int count)
{
    auto *list = new KitRowList({{QStringLiteral("Проведено"), QStringLiteral("Held"),
                                  [] { return UIKit::tinted_look(UIKit::Tone::Success, true); }, 44},
                                 {QStringLiteral("Пропуск"), QStringLiteral("Missed"), {}, 50}});
    list->set_rows(count, numbered);
    auto *column = static_cast<QVBoxLayout *>(scroll_->widget()->layout());
    column->addWidget(list);
    column->addStretch(1);
    QWidget::setTabOrder(before_, list);
    QWidget::setTabOrder(list, after_);
    screen_->show();
    screen_->activateWindow();
    if (!QTest::qWaitForWindowActive(screen_.get()))
        return nullptr;
    QCoreApplication::processEvents();
    return list;
}

// Each way of pressing reaches the row's button it names, and only that one; the back keys go
// on to the screen.
void TestKitRowList::buttons_answer_pointer_and_keys_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row");    // the row pressed, -1 for none
    QTest::addColumn<int>("button"); // its button
    QTest::addColumn<int>("screen_key"); // the key the screen gets, 0 for none
    QTest::newRow("click on the first") << "click 0 0" << 0 << 0 << 0;
    QTest::newRow("click on the second of a later row") << "click 2 1" << 2 << 1 << 0;
    QTest::newRow("click beside the buttons") << "click caption" << -1 << 0 << 0;
    QTest::newRow("tab in, enter") << "tab enter" << 0 << 0 << 0;
    QTest::newRow("tab twice, space") << "tab tab space" << 0 << 1 << 0;
    QTest::newRow("tab three times skips a row without buttons") << "tab tab tab enter" << 2 << 0 << 0;
    QTest::newRow("down skips a row without buttons") << "tab right down return" << 2 << 1 << 0;
    QTest::newRow("backtab from below reaches the last") << "backtab enter" << 4 << 1 << 0;
    QTest::newRow("escape steps back") << "tab escape" << -1 << 0 << int(Qt::Key_Escape);
    QTest::newRow("alt+left steps back") << "tab altleft" << -1 << 0 << int(Qt::Key_Left);
}

void TestKitRowList::buttons_answer_pointer_and_keys()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(int, button);
    QFETCH(int, screen_key);
    KitRowList *list = make_list(5);
    QVERIFY(list);
    QSignalSpy triggered(list, &KitRowList::triggered);
    const QStringList steps = how.split(' ');
    if (steps.first() == "click") {
        const QRect at = steps.at(1) == "caption" ? QRect(list->row_rect(0).topLeft(), QSize(20, 4))
                                                  : list->button_rect(steps.at(1).toInt(), steps.at(2).toInt());
        QVERIFY(!at.isEmpty());
        QTest::mouseClick(list, Qt::LeftButton, {}, at.center());
    } else {
        (steps.first() == "backtab" ? after_ : before_)->setFocus(Qt::OtherFocusReason);
        for (const QString &step : steps) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (step == "tab")
                QTest::keyClick(focus, Qt::Key_Tab);
            else if (step == "backtab")
                QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (step == "enter" || step == "return")
                QTest::keyClick(focus, step == "enter" ? Qt::Key_Enter : Qt::Key_Return);
            else if (step == "space")
                QTest::keyClick(focus, Qt::Key_Space);
            else if (step == "down")
                QTest::keyClick(focus, Qt::Key_Down);
            else if (step == "right")
                QTest::keyClick(focus, Qt::Key_Right);
            else if (step == "escape")
                QTest::keyClick(focus, Qt::Key_Escape);
            else if (step == "altleft")
                QTest::keyClick(focus, Qt::Key_Left, Qt::AltModifier);
        }
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->focus_ring_shown());
        QVERIFY(list->accessibleName().endsWith(list->row(list->focus_row()).caption));
    }
    if (row < 0) {
        QCOMPARE(triggered.size(), 0);
    } else {
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(triggered.first().at(0).toInt(), row);
        QCOMPARE(triggered.first().at(1).toInt(), button);
    }
    QCOMPARE(screen_->keys, screen_key ? QList<int>{screen_key} : QList<int>{});
}

// A painted button takes the fill of the kit button's state: at rest, under the pointer, pressed.
void TestKitRowList::buttons_wear_the_kit_looks_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("theme");
    for (const char *theme : {"dark", "light"}) {
        for (const char *state : {"normal", "hover", "pressed"})
            QTest::addRow("%s, %s", state, theme) << QString::fromLatin1(state) << QString::fromLatin1(theme);
    }
}

void TestKitRowList::buttons_wear_the_kit_looks()
{
    QFETCH(QString, state);
    QFETCH(QString, theme);
    UIKit::set_theme_mode(theme == "light" ? UIKit::MODE_LIGHT : UIKit::MODE_DARK);
    UIKit::apply_theme(screen_.get());
    KitRowList *list = make_list(3);
    QVERIFY(list);
    const QRect held = list->button_rect(0, 0);
    const QPoint inside(held.left() + held.width() / 10, held.center().y());
    if (state == "hover") {
        // From elsewhere first: a move to where the pointer already is brings no event.
        QTest::mouseMove(list, QPoint(1, 1));
        QTest::mouseMove(list, inside);
    }
    else if (state == "pressed")
        QTest::mousePress(list, Qt::LeftButton, {}, inside);
    const ControlLook look = UIKit::tinted_look(UIKit::Tone::Success, true);
    const StyleRef box = state == "hover" ? look.hover : state == "pressed" ? look.pressed : look.normal;
    const QImage picture = list->grab().toImage();
    const double ratio = picture.devicePixelRatio();
    const QColor seen = picture.pixelColor(QPoint(int(inside.x() * ratio), int(inside.y() * ratio)));
    QCOMPARE(seen.name(), box->fill.name());
    if (state == "pressed")
        QTest::mouseRelease(list, Qt::LeftButton, {}, inside);
}

// Opening ten thousand rows paints and measures about a screen of them; the rest follow in the
// background, and the list's height ends as the sum of the rows.
void TestKitRowList::a_long_list_measures_what_is_in_sight()
{
    KitRowList *list = make_list(10'000);
    QVERIFY(list);
    QVERIFY(list->painted_rows() > 0);
    QVERIFY2(list->painted_rows() < 40, qPrintable(QString::number(list->painted_rows())));
    QTRY_COMPARE(list->measured_rows(), 10'000);
    // New rows at the width the list has: each is measured once.
    const int before = list->measure_count();
    list->set_rows(10'000, numbered);
    QTRY_COMPARE(list->measured_rows(), 10'000);
    QCOMPARE(list->measure_count() - before, 10'000);
    QCOMPARE(list->height(), list->heightForWidth(list->width()));
    QVERIFY(list->height() >= list->row_rect(9'999).top() + list->button_rect(9'998, 1).height());
    // Scrolled to the end, the paint still draws only what is in view.
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
    list->repaint();
    QVERIFY(list->painted_rows() < 40);
}

void TestKitRowList::append_and_update_measure_one_row()
{
    KitRowList *list = make_list(2'000);
    QVERIFY(list);
    QTRY_COMPARE(list->measured_rows(), 2'000);
    const int measured = list->measure_count();
    list->set_rows(2'001, numbered); // a new count and source: the rows are all new
    list->update_row(7);
    QCOMPARE(list->measure_count(), measured + 2); // the first row as the stand-in, then row 7
    QTRY_COMPARE(list->measured_rows(), 2'001);
    const int all = list->measure_count();
    list->update_row(1'500);
    QCOMPARE(list->measure_count(), all + 1);
}

// At each width and scale a long caption breaks into lines inside its row, and the row grows by
// as much; a new width measures the rows again.
void TestKitRowList::a_new_width_measures_again_and_wraps_whole_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    for (const double scale : {0.9, 1.0, 1.1, 1.15, 1.2, 1.3})
        for (const int width : {360, 400})
            QTest::addRow("%d px at %.2f", width, scale) << scale << width;
}

void TestKitRowList::a_new_width_measures_again_and_wraps_whole()
{
    QFETCH(double, scale);
    QFETCH(int, width);
    UiScale::set_factor(scale);
    KitRowList *list = make_list(3);
    QVERIFY(list);
    screen_->resize(width, 700);
    QTRY_COMPARE(list->measured_rows(), 3);
    const QFontMetrics caption(UIKit::font(14));
    const QString text = list->row(0).caption;
    const QRect lines = caption.boundingRect(QRect(0, 0, list->width(), 1 << 20), Qt::TextWordWrap, text);
    QVERIFY(lines.width() <= list->width());
    // The buttons start below every line of the caption.
    QVERIFY2(list->button_rect(0, 0).top() >= list->row_rect(0).top() + lines.height(),
             qPrintable(QStringLiteral("%1 lines").arg(lines.height() / caption.height())));
    // Each caption's word fits inside its button's margins: side by side while they can,
    // else one above the other.
    const QFontMetrics button(UIKit::font(UIKit::BODY_FONT_SIZE));
    const QMargins margin = StylePaint::scaled(UIKit::tinted_look(UIKit::Tone::Success, true).normal->content_margin,
                                               UIKit::scale_factor());
    const QRect held = list->button_rect(0, 0);
    QVERIFY2(held.width() - margin.left() - margin.right() >= button.horizontalAdvance(QStringLiteral("Проведено")),
             qPrintable(QStringLiteral("%1 px").arg(held.width())));
    const QRect missed = list->button_rect(0, 1);
    QVERIFY(missed.top() == held.top() || missed.top() > held.bottom());
    QVERIFY(missed.right() <= list->width());
}

// A list made again over the same rows (a redraw of the panel) measures none of them.
void TestKitRowList::a_memo_spares_a_redraw_its_measures()
{
    auto memo = std::make_shared<KitRowList::HeightMemo>();
    KitRowList *list = make_list(500);
    QVERIFY(list);
    list->set_memo(memo);
    list->set_rows(500, numbered);
    QTRY_COMPARE(list->measured_rows(), 500);
    const int first = list->measure_count();
    QVERIFY(first > 0);
    auto *again = new KitRowList({{QStringLiteral("Проведено"), QStringLiteral("Held"), {}, 44},
                                  {QStringLiteral("Пропуск"), QStringLiteral("Missed"), {}, 50}});
    again->set_memo(memo);
    delete scroll_->widget()->layout()->replaceWidget(list, again);
    delete list;
    again->set_rows(500, numbered);
    QTRY_COMPARE(again->measured_rows(), 500);
    QCOMPARE(again->measure_count(), 0);
}

QTEST_MAIN(TestKitRowList)
#include "tst_kit_row_list.moc"
