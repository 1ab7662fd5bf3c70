#include "fake_system_services.h"
#include "settings/ui_scale.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/painted_cards.h"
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

const QString HELD = QStringLiteral("Held");
const QString MISSED = QStringLiteral("Missed");

// The records under a list: two decisions on even rows, none on odd ones, so the keys must
// skip rows. A record's caption may be changed in place.
struct Records {
    int count = 0;
    QHash<int, QString> changed;
    QString suffix;

    CardSketch sketch(int index) const
    {
        CardSketch sketch;
        sketch.text(changed.value(index, QStringLiteral("Занятие %1 · Константинопольская Анна Сергеевна").arg(index)) +
                        suffix,
                    UIKit::MUTED, 14);
        if (index % 2 == 0) {
            sketch.action(HELD, QStringLiteral("Подтвердить"))
                .tinted(UIKit::Tone::Success, true)
                .action(MISSED, QStringLiteral("Отклонить"));
        } else {
            sketch.text(QStringLiteral("Без отметки"), UIKit::MUTED, 13);
        }
        return sketch;
    }
};

} // namespace

// The painted cards of the long lists, as the panel's bare rows: their buttons by pointer and
// keys, their looks, and what is measured.
class TestPaintedCards : public QObject {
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
    void shared_heights_spare_a_new_list_its_measures();

private:
    PaintedCards *make_list(int count, std::shared_ptr<PaintedCards::KeptHeights> kept = {});

    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<Screen> screen_;
    std::shared_ptr<Records> records_;
    QScrollArea *scroll_ = nullptr;
    QPushButton *before_ = nullptr;
    QPushButton *after_ = nullptr;
};

void TestPaintedCards::init()
{
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    UiScale::set_factor(1.0);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    records_ = std::make_shared<Records>();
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

void TestPaintedCards::cleanup()
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    UiScale::set_factor(1.0);
    screen_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kit_.reset();
    clock_.reset();
    system_.reset();
}

PaintedCards *TestPaintedCards::make_list(int count, std::shared_ptr<PaintedCards::KeptHeights> kept)
{
    records_->count = count;
    PaintedCards::Source source;
    const std::shared_ptr<Records> records = records_;
    source.count = [records] { return records->count; };
    source.id = [](int index) { return QString::number(index); };
    source.sketch = [records](int index) { return records->sketch(index); };
    auto *list = new PaintedCards(std::move(source), PaintedCards::Look::Rows);
    list->share_heights(std::move(kept));
    list->reset();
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
void TestPaintedCards::buttons_answer_pointer_and_keys_data()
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
    QTest::newRow("up skips a row without buttons") << "tab tab tab up space" << 0 << 0 << 0;
    QTest::newRow("backtab from below reaches the last") << "backtab enter" << 4 << 1 << 0;
    QTest::newRow("backtab goes back through the buttons") << "backtab backtab backtab enter" << 2 << 1 << 0;
    QTest::newRow("escape steps back") << "tab escape" << -1 << 0 << int(Qt::Key_Escape);
    QTest::newRow("alt+left steps back") << "tab altleft" << -1 << 0 << int(Qt::Key_Left);
}

void TestPaintedCards::buttons_answer_pointer_and_keys()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(int, button);
    QFETCH(int, screen_key);
    PaintedCards *list = make_list(5);
    QVERIFY(list);
    QSignalSpy triggered(list, &PaintedCards::action_triggered);
    const QStringList steps = how.split(' ');
    if (steps.first() == "click") {
        const QRect at = steps.at(1) == "caption" ? QRect(list->row_rect(0).topLeft(), QSize(20, 4))
                                                  : list->action_rect(steps.at(1).toInt(), steps.at(2).toInt());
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
            else if (step == "up")
                QTest::keyClick(focus, Qt::Key_Up);
            else if (step == "right")
                QTest::keyClick(focus, Qt::Key_Right);
            else if (step == "escape")
                QTest::keyClick(focus, Qt::Key_Escape);
            else if (step == "altleft")
                QTest::keyClick(focus, Qt::Key_Left, Qt::AltModifier);
        }
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->focus_ring_shown());
        // A screen reader hears the button with the row it acts on.
        const CardSketch sketch = list->sketch_of(list->current_row());
        QCOMPARE(list->accessibleName(),
                 sketch.actions().at(list->current_action()).text + QStringLiteral(": ") + sketch.name());
    }
    if (row < 0) {
        QCOMPARE(triggered.size(), 0);
    } else {
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(triggered.first().at(0).toInt(), row);
        QCOMPARE(triggered.first().at(1).toString(), button == 0 ? HELD : MISSED);
    }
    QCOMPARE(screen_->keys, screen_key ? QList<int>{screen_key} : QList<int>{});
}

// A painted button takes the fill of the kit button's state: at rest, under the pointer, pressed.
void TestPaintedCards::buttons_wear_the_kit_looks_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("theme");
    for (const char *theme : {"dark", "light"}) {
        for (const char *state : {"normal", "hover", "pressed"})
            QTest::addRow("%s, %s", state, theme) << QString::fromLatin1(state) << QString::fromLatin1(theme);
    }
}

void TestPaintedCards::buttons_wear_the_kit_looks()
{
    QFETCH(QString, state);
    QFETCH(QString, theme);
    UIKit::set_theme_mode(theme == "light" ? UIKit::MODE_LIGHT : UIKit::MODE_DARK);
    UIKit::apply_theme(screen_.get());
    PaintedCards *list = make_list(3);
    QVERIFY(list);
    const QRect held = list->action_rect(0, 0);
    const QPoint inside(held.left() + held.width() / 10, held.center().y());
    if (state == "hover") {
        // From elsewhere first: a move to where the pointer already is brings no event; the
        // enter the window gets comes before the move that counts.
        QTest::mouseMove(list, QPoint(1, 1));
        QCoreApplication::processEvents();
        QTest::mouseMove(list, inside - QPoint(1, 0));
        QTest::mouseMove(list, inside);
    } else if (state == "pressed") {
        QTest::mousePress(list, Qt::LeftButton, {}, inside);
    }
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
// background, each measured once, and the list's height ends as the sum of the rows.
void TestPaintedCards::a_long_list_measures_what_is_in_sight()
{
    PaintedCards *list = make_list(10'000);
    QVERIFY(list);
    QVERIFY(list->painted_rows() > 0);
    QVERIFY2(list->painted_rows() < 40, qPrintable(QString::number(list->painted_rows())));
    QVERIFY(!list->all_measured());
    QTRY_VERIFY_WITH_TIMEOUT(list->all_measured(), 60'000);
    // Rows all new at the width the list has: each is measured once.
    const int before = list->layouts_made();
    records_->suffix = QStringLiteral(" (новые)");
    list->reset();
    QTRY_VERIFY_WITH_TIMEOUT(list->all_measured(), 60'000);
    QCOMPARE(list->layouts_made() - before, 10'000);
    QTRY_COMPARE(list->height(), list->row_rect(9'999).bottom() + 1 - (list->row_rect(0).height() -
                                                                     list->action_rect(0, 0).bottom() - 1));
    // Scrolled to the end, the paint still draws only what is in view.
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
    list->repaint();
    QVERIFY(list->painted_rows() > 0 && list->painted_rows() < 40);
}

void TestPaintedCards::append_and_update_measure_one_row()
{
    PaintedCards *list = make_list(2'000);
    QVERIFY(list);
    QTRY_VERIFY(list->all_measured());
    const int measured = list->layouts_made();
    records_->count = 2'001;
    list->append_row();
    QCOMPARE(list->row_count(), 2'001);
    QCOMPARE(list->layouts_made(), measured + 1);
    QVERIFY(list->all_measured());
    records_->changed.insert(1'500, QStringLiteral("Перенесено на завтра"));
    list->update_row(1'500);
    QCOMPARE(list->layouts_made(), measured + 2);
    // The rows below follow the new height.
    QCOMPARE(list->row_rect(1'501).top(), list->row_rect(1'500).bottom() + 1);
}

// At each width and scale a long caption breaks into lines inside its row, and the row grows by
// as much; the buttons sit side by side while each caption fits, else one above the other.
void TestPaintedCards::a_new_width_measures_again_and_wraps_whole_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    for (const double scale : {0.9, 1.0, 1.1, 1.15, 1.2, 1.3})
        for (const int width : {360, 400})
            QTest::addRow("%d px at %.2f", width, scale) << scale << width;
}

void TestPaintedCards::a_new_width_measures_again_and_wraps_whole()
{
    QFETCH(double, scale);
    QFETCH(int, width);
    UiScale::set_factor(scale);
    screen_->resize(480, 700);
    PaintedCards *list = make_list(3);
    QVERIFY(list);
    QTRY_VERIFY(list->all_measured());
    const int before = list->layouts_made();
    screen_->resize(width, 700);
    QTRY_VERIFY(list->all_measured());
    QVERIFY(list->layouts_made() > before);
    const QFontMetrics caption(UIKit::font(14));
    const QString text = list->sketch_of(0).name();
    const QRect lines = caption.boundingRect(QRect(0, 0, list->width(), 1 << 20), Qt::TextWordWrap, text);
    QVERIFY(lines.width() <= list->width());
    // The buttons start below every line of the caption.
    QVERIFY2(list->action_rect(0, 0).top() >= list->row_rect(0).top() + lines.height(),
             qPrintable(QStringLiteral("%1 lines").arg(lines.height() / caption.height())));
    // Each caption fits inside its button's margins: side by side while they can, else one
    // above the other, each the whole width.
    const std::unique_ptr<KitButton> kit(UIKit::tinted_button(QString(), UIKit::Tone::Success, true));
    const QFontMetrics font(kit->font());
    const QMargins margin = StylePaint::scaled(kit->look().normal->content_margin, UIKit::scale_factor());
    const QRect held = list->action_rect(0, 0);
    QVERIFY2(held.width() - margin.left() - margin.right() >= font.horizontalAdvance(QStringLiteral("Подтвердить")),
             qPrintable(QStringLiteral("%1 px").arg(held.width())));
    const QRect missed = list->action_rect(0, 1);
    const bool stacked = missed.top() > held.bottom();
    QVERIFY(missed.top() == held.top() || stacked);
    QVERIFY(missed.right() <= list->width());
    if (stacked)
        QCOMPARE(held.width(), list->width());
}

// A list made again over the same rows (a redraw of the panel after a decision) measures none
// of them when it shares the heights of the one before.
void TestPaintedCards::shared_heights_spare_a_new_list_its_measures()
{
    const auto kept = std::make_shared<PaintedCards::KeptHeights>();
    PaintedCards *list = make_list(500, kept);
    QVERIFY(list);
    QTRY_VERIFY(list->all_measured());
    QVERIFY(list->layouts_made() >= 500);
    // The same list reset over the same rows measures nothing either.
    const int made = list->layouts_made();
    list->reset();
    QTRY_VERIFY(list->all_measured());
    QCOMPARE(list->layouts_made(), made);
    delete list;
    // The column as the first list found it, so the new one is laid out at the same width.
    delete scroll_->widget()->layout()->takeAt(0);
    QCoreApplication::processEvents();
    QVERIFY(!kept->isEmpty());
    PaintedCards *again = make_list(500, kept);
    QVERIFY(again);
    QTRY_VERIFY(again->all_measured());
    QCOMPARE(again->layouts_made(), 0);
}

QTEST_MAIN(TestPaintedCards)
#include "tst_painted_cards.moc"
