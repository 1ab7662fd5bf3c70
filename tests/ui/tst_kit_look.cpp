// Rules of the kit's look that can be measured: where boxes sit beside each other, where texts
// start, the contrast of control outlines, and how quiet states compare with active ones, in
// both palettes.
#include "fake_system_services.h"
#include "settings/ui_scale.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A screen's column without margins of its own, on the theme's background.
QWidget *screen_column(QWidget &root)
{
    UIKit::apply_theme(&root);
    root.setAutoFillBackground(true);
    QPalette pal = root.palette();
    pal.setColor(QPalette::Window, UIKit::BG);
    root.setPalette(pal);
    auto *outer = new QVBoxLayout(&root);
    outer->setContentsMargins(16, 16, 16, 16);
    QWidget *column = UIKit::vbox(14);
    outer->addWidget(column);
    return column;
}

} // namespace

class TestKitLook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void palettes_data();
    void card_lines_up_with_its_neighbours_data() { palettes_data(); }
    void card_lines_up_with_its_neighbours();
    void field_and_option_texts_start_in_one_line_data();
    void field_and_option_texts_start_in_one_line();
    void control_outlines_stand_out_data() { palettes_data(); }
    void control_outlines_stand_out();
    void switch_outline_reads_as_drawn_data();
    void switch_outline_reads_as_drawn();
    void quiet_states_read_quieter_data() { palettes_data(); }
    void quiet_states_read_quieter();
    void shadow_shows_wherever_it_falls_data();
    void shadow_shows_wherever_it_falls();

private:
    void use_palette();

    FakeSystemServices system_;
    TestClock clock_;
    std::unique_ptr<KitPlatform> kit_;
};

void TestKitLook::init()
{
    kit_ = std::make_unique<KitPlatform>(system_, clock_);
}

void TestKitLook::cleanup()
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    UiScale::set_factor(1.0);
    kit_.reset();
}

void TestKitLook::palettes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("dark") << UIKit::MODE_DARK;
    QTest::newRow("light") << UIKit::MODE_LIGHT;
}

void TestKitLook::use_palette()
{
    QFETCH(QString, mode);
    UIKit::set_theme_mode(mode);
}

// A column without margins, as screens build them: the card's box spans the same width as the
// field and the button, and its shadow still shows below it, painted by the column.
void TestKitLook::card_lines_up_with_its_neighbours()
{
    use_palette();
    QWidget root;
    QWidget *column = screen_column(root);
    KitLineEdit *field = UIKit::line_edit(QStringLiteral("Логин"));
    KitPanel *card = UIKit::card();
    card->column()->addWidget(UIKit::label(QStringLiteral("Вождение")));
    KitButton *button = UIKit::button(QStringLiteral("Войти"));
    for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(card), static_cast<QWidget *>(button)})
        UIKit::box_layout(column)->addWidget(w);
    root.resize(360, 400);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    QCOMPARE(card->box_rect(), card->rect());
    QCOMPARE(card->geometry().left(), field->geometry().left());
    QCOMPARE(card->geometry().right(), field->geometry().right());
    QCOMPARE(card->geometry().left(), button->geometry().left());
    QCOMPARE(card->geometry().right(), button->geometry().right());

    const QImage picture = root.grab().toImage();
    const QPoint card_origin = card->mapTo(&root, QPoint(0, 0));
    // The box's own border at its left edge, half way down.
    const QColor edge = picture.pixelColor(card_origin + QPoint(0, card->height() / 2));
    QCOMPARE(edge, UIKit::BORDER);
    // Below the middle of the card, the shadow darkens the screen.
    const QColor below = picture.pixelColor(card_origin + QPoint(card->width() / 2, card->height() + 3));
    QVERIFY2(UIKit::relative_luminance(below) < UIKit::relative_luminance(UIKit::BG), qPrintable(below.name()));
}

void TestKitLook::field_and_option_texts_start_in_one_line_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("scale");
    QTest::newRow("dark") << UIKit::MODE_DARK << 1.0;
    QTest::newRow("light") << UIKit::MODE_LIGHT << 1.0;
    QTest::newRow("dark, large") << UIKit::MODE_DARK << 1.5;
}

// A field above a drop-down, as forms stack them: both texts start at the same column of pixels.
void TestKitLook::field_and_option_texts_start_in_one_line()
{
    use_palette();
    QFETCH(double, scale);
    UiScale::set_factor(scale);
    QWidget root;
    UIKit::apply_theme(&root);
    auto *column = new QVBoxLayout(&root);
    const QString text = QStringLiteral("Шина");
    KitLineEdit *field = UIKit::line_edit();
    field->setText(text);
    field->setCursorPosition(0);
    KitOptionButton *option = UIKit::option_button({text});
    column->addWidget(field);
    column->addWidget(option);
    // Unfocused, so the field's caret is not taken for its text.
    field->setFocusPolicy(Qt::NoFocus);
    option->setFocusPolicy(Qt::NoFocus);
    root.resize(UIKit::px(320), UIKit::px(200));
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QCOMPARE(field->geometry().left(), option->geometry().left());

    // The first column, past the box's border, where the middle rows leave the box's fill.
    const auto text_left = [](QWidget *w) {
        const QImage picture = w->grab().toImage();
        const int mid = picture.height() / 2;
        const int band = picture.height() / 5;
        const QColor fill = picture.pixelColor(UIKit::px(4), mid);
        for (int x = UIKit::px(4); x < picture.width() / 2; ++x) {
            for (int y = mid - band; y <= mid + band; ++y) {
                const QColor c = picture.pixelColor(x, y);
                if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                        std::abs(c.blue() - fill.blue()) >
                    60)
                    return x;
            }
        }
        return -1;
    };
    const int field_x = text_left(field);
    const int option_x = text_left(option);
    QVERIFY2(field_x > 0 && option_x > 0, qPrintable(QStringLiteral("%1, %2").arg(field_x).arg(option_x)));
    QCOMPARE(option_x, field_x);
}

// Unchecked check boxes and the off switch show their edge only by their outline: it keeps 3:1
// against every ground a control sits on, as the boundary of any control must.
void TestKitLook::control_outlines_stand_out()
{
    use_palette();
    const QColor outline = UIKit::control_outline();
    for (const QColor &ground : {UIKit::BG, UIKit::SURFACE, UIKit::SURFACE_ALT})
        QVERIFY2(UIKit::contrast_ratio(outline, ground) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(outline.name(), ground.name())
                                .arg(UIKit::contrast_ratio(outline, ground))));

    // The widgets paint it: the straight top edge of the check box and of the switch's track.
    QWidget root;
    UIKit::apply_theme(&root);
    auto *layout = new QVBoxLayout(&root);
    KitCheckBox *check = UIKit::check_box(QStringLiteral("Выключен"));
    KitSwitch *toggle = UIKit::switch_button(QStringLiteral("Вибрация"));
    layout->addWidget(check);
    layout->addWidget(toggle);
    root.resize(300, 120);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    const QImage check_picture = check->grab().toImage();
    const int box = UIKit::px(22);
    QCOMPARE(check_picture.pixelColor(box / 2, (check->height() - box) / 2).rgb(), outline.rgb());
    const QImage switch_picture = toggle->grab().toImage();
    const int track_h = UIKit::px(24), track_w = UIKit::px(44);
    QCOMPARE(switch_picture.pixelColor(toggle->width() - track_w / 2, (toggle->height() - track_h) / 2).rgb(),
             outline.rgb());
}

void TestKitLook::switch_outline_reads_as_drawn_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("scale");
    for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT}) {
        for (const double scale : {0.9, 1.0, 1.15, 1.2})
            QTest::addRow("%s at %.2f", qPrintable(mode), scale) << mode << scale;
    }
}

// The off track's outline as it comes out of the painter, antialiasing and all: along every ray
// from the track's centre out through its edge, the pixel of the outline that stands out most
// keeps 3:1 against the ground outside the track.
void TestKitLook::switch_outline_reads_as_drawn()
{
    QFETCH(QString, mode);
    QFETCH(double, scale);
    UIKit::set_theme_mode(mode);
    UiScale::set_factor(scale);
    QWidget root;
    UIKit::apply_theme(&root);
    auto *layout = new QVBoxLayout(&root);
    KitSwitch *toggle = UIKit::switch_button(QStringLiteral("Вибрация"));
    layout->addWidget(toggle);
    root.resize(300, 120);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    const QImage picture = root.grab().toImage();
    const QPoint origin = toggle->mapTo(&root, QPoint(0, 0));
    const int track_h = UIKit::px(24), track_w = UIKit::px(44);
    const QRect track(origin.x() + toggle->width() - track_w, origin.y() + (toggle->height() - track_h) / 2, track_w,
                      track_h);
    const QColor ground = picture.pixelColor(track.left() - 3, track.center().y());
    double worst = 100.0;
    QString where;
    // Rays over the straight edges and round both ends, every few degrees.
    const QPointF centre = QRectF(track).center();
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const double a = degrees * M_PI / 180.0;
        const QPointF step(std::cos(a), std::sin(a));
        double best = 1.0;
        for (double t = 0; t < track_w; t += 0.25) {
            const QPoint at = (centre + step * t).toPoint();
            if (!picture.rect().contains(at))
                break;
            // Only the ring near the edge, not the knob on the left.
            const QPointF local = QPointF(at) - centre;
            const double half_straight = (track_w - track_h) / 2.0;
            const double dx = std::max(0.0, std::abs(local.x()) - half_straight);
            const double distance_to_edge = track_h / 2.0 - std::hypot(dx, local.y());
            if (distance_to_edge > 2.5 || distance_to_edge < -1.5)
                continue;
            best = std::max(best, UIKit::contrast_ratio(picture.pixelColor(at), ground));
        }
        if (best < worst) {
            worst = best;
            where = QStringLiteral("%1°").arg(degrees);
        }
    }
    QVERIFY2(worst >= 3.0, qPrintable(QStringLiteral("%1 against %2 at %3").arg(worst).arg(ground.name(), where)));
}

// A disabled button or a read-only field stands out from the screen less than its active form:
// its fill lies nearer BG. The dark palette's own recipes already do and are kept.
void TestKitLook::quiet_states_read_quieter()
{
    use_palette();
    QFETCH(QString, mode);
    const ThemeRef theme = UIKit::theme();
    KitButton *icon = UIKit::icon_button(QStringLiteral("✎"));
    std::unique_ptr<QWidget> owner(icon);
    const QList<std::tuple<const char *, StyleRef, StyleRef>> pairs = {
        {"disabled button", theme->push_button.disabled, theme->push_button.normal},
        {"read-only field", theme->line_edit.read_only, theme->line_edit.normal},
        {"disabled icon button", icon->own_look().disabled, icon->own_look().normal},
    };
    for (const auto &[name, quiet, active] : pairs) {
        QVERIFY2(quiet && active, name);
        QVERIFY2(
            UIKit::contrast_ratio(quiet->fill, UIKit::BG) < UIKit::contrast_ratio(active->fill, UIKit::BG),
            qPrintable(
                QStringLiteral("%1: %2 against %3").arg(QLatin1String(name), quiet->fill.name(), active->fill.name())));
    }
    if (mode == UIKit::MODE_DARK) {
        QCOMPARE(theme->push_button.disabled->fill, KitColor::darkened(UIKit::SURFACE, 0.2));
        QCOMPARE(theme->line_edit.read_only->fill, UIKit::SURFACE);
    }
}

void TestKitLook::shadow_shows_wherever_it_falls_data()
{
    QTest::addColumn<double>("fill_opacity");
    QTest::newRow("opaque card") << 1.0;
    QTest::newRow("see-through card") << 0.5;
}

// The column paints its cards' shadows only where it repaints and leaves out what a card's box
// hides: a repaint of the strip below a card still draws the shadow there, and through a
// see-through box the shadow shows as before.
void TestKitLook::shadow_shows_wherever_it_falls()
{
    QFETCH(double, fill_opacity);
    const auto picture = [&](bool shadow, const QRegion &part) {
        QWidget root;
        QWidget *column = screen_column(root);
        for (int i = 0; i < 3; ++i) {
            KitPanel *card = UIKit::card();
            auto style = std::make_shared<StyleBox>(*UIKit::_card_box());
            style->fill = KitColor::at_opacity(style->fill, fill_opacity);
            if (!shadow)
                style->shadow_size = 0;
            card->set_style(style);
            card->setFixedHeight(60);
            card->setObjectName(QStringLiteral("Card%1").arg(i));
            UIKit::box_layout(column)->addWidget(card);
        }
        root.resize(360, 320);
        root.show();
        column->layout()->activate();
        QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Drawn in its place: a region is otherwise drawn from the target's corner.
        root.render(&image, part.boundingRect().topLeft(), part);
        const QRect middle = root.findChild<QWidget *>(QStringLiteral("Card1"))->geometry();
        return std::make_pair(image, QRect(middle.topLeft() + column->pos(), middle.size()));
    };
    const auto [whole, card] = picture(true, QRegion());
    // Just below the middle card, in the gap to the next one.
    const QRect strip(0, card.bottom() + 2, whole.width(), 4);
    const QImage partial = picture(true, QRegion(strip)).first;
    for (int x = card.left(); x <= card.right(); x += 7)
        QCOMPARE(partial.pixelColor(x, strip.top() + 1), whole.pixelColor(x, strip.top() + 1));
    QVERIFY(UIKit::relative_luminance(whole.pixelColor(card.center().x(), strip.top() + 1)) <
            UIKit::relative_luminance(UIKit::BG));
    // The middle of the box: the same as without a shadow under an opaque box, darker through a
    // see-through one.
    const QImage plain = picture(false, QRegion()).first;
    const QColor with = whole.pixelColor(card.center()), without = plain.pixelColor(card.center());
    if (fill_opacity < 1.0)
        QVERIFY2(UIKit::relative_luminance(with) < UIKit::relative_luminance(without),
                 qPrintable(with.name() + QLatin1Char(' ') + without.name()));
    else
        QCOMPARE(with, without);
}

QTEST_MAIN(TestKitLook)
#include "tst_kit_look.moc"
