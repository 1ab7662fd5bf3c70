/*
 * Runs Qt Test cases against the static theme state of UIKit: mode resolving, colour tokens,
 * contrast ratios, style recipes and the repainting of live widgets. That state is shared by the
 * whole process, so init() builds a fresh KitPlatform over a fake system and clock, and cleanup()
 * returns to the dark mode and a scale of 1.0 before dropping it. The widget tests build their
 * parts under the dark palette, switch with set_theme_mode, call refresh_theme_nodes on the root,
 * and then compare what the parts hold or paint with the tokens now in force.
 */
#include "fake_system_services.h"
#include "settings/ui_scale.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <memory>

// Qt Test runs the private slots in the order they are declared here, not in the order of their
// bodies below. A slot whose name ends in _data fills the table for the test of the same name,
// which then runs once per row, with init() and cleanup() around each row.
class TestUiKitTheme : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Keep this ahead of the other tests: it reads the tokens without setting a mode first, so a
    // test run earlier could hide a wrong starting state.
    void starts_dark();
    void resolve_mode_data();
    void resolve_mode();
    void same_mode_keeps_the_theme();
    void round_trip_restores_every_token();
    void accents_differ_and_switch();
    void light_theme_colours();
    void apply_palette_partial_and_wrong_kinds();
    void contrast_formula();
    void palettes_keep_contrast_data();
    void palettes_keep_contrast();
    void refresh_theme_nodes_counts_holders();
    void refreshed_nodes_keep_their_text_readable();
    void refreshed_parts_take_the_new_palette_data();
    void refreshed_parts_take_the_new_palette();
    void label_colours_hold_under_any_parent();
    void recipes();
    void sizes_follow_the_ui_scale();

private:
    FakeSystemServices system_;
    TestClock clock_;
    // Declared after the services and the clock it is built from, so it is destroyed before them.
    // Between tests it is empty.
    std::unique_ptr<KitPlatform> kit_;
};

// With nullopt the fake system gives no answer about dark mode, so each test starts from the
// "cannot tell" case, whatever an earlier row had set.
void TestUiKitTheme::init()
{
    system_.set_dark_mode(std::nullopt);
    kit_ = std::make_unique<KitPlatform>(system_, clock_);
}

void TestUiKitTheme::cleanup()
{
    // A failed check returns from the test at once, but Qt Test still calls cleanup(), so
    // resetting the mode and the scale here keeps a failure from spreading to later tests. Both
    // are reset while the KitPlatform still exists.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    UiScale::set_factor(1.0);
    kit_.reset();
}

// Runs first: the kit's state at start.
void TestUiKitTheme::starts_dark()
{
    QCOMPARE(UIKit::theme_mode(), QStringLiteral("dark"));
    QCOMPARE(UIKit::TEXT, QColor(0xF4, 0xF4, 0xF5));
    // The fourth number is the alpha: 0x20 is 32 of 255, so about 13% opaque.
    QCOMPARE(UIKit::ACCENT_SOFT, QColor(0xFF, 0x6B, 0x00, 0x20));
    QCOMPARE(UIKit::SHADOW_ALPHA, 0.35);
}

void TestUiKitTheme::resolve_mode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("os_dark"); // -1: the platform cannot tell
    QTest::addColumn<QString>("expected");
    // Spaces and case are dropped before the mode is matched: " LIGHT " gives "light" although the
    // platform has no answer.
    QTest::newRow("padded upper light") << " LIGHT " << -1 << "light";
    QTest::newRow("dark") << "dark" << 0 << "dark";
    QTest::newRow("system, no answer") << "system" << -1 << "dark";
    QTest::newRow("system, os light") << "system" << 0 << "light";
    QTest::newRow("system, os dark") << "system" << 1 << "dark";
    // A word that is no known mode is treated like "system", so the platform's answer of light
    // wins over the dark fallback. The empty word below meets a platform with no answer and ends
    // in dark.
    QTest::newRow("misspelt follows the os") << "lihgt" << 0 << "light";
    QTest::newRow("empty") << "" << -1 << "dark";
}

void TestUiKitTheme::resolve_mode()
{
    QFETCH(QString, mode);
    QFETCH(int, os_dark);
    QFETCH(QString, expected);
    // For -1 nothing is set, which leaves the nullopt from init() in place.
    if (os_dark >= 0)
        system_.set_dark_mode(os_dark == 1);
    QCOMPARE(UIKit::resolve_theme_mode(mode), expected);
    // The return value is the resolved mode, not the word passed in: "system" comes back as
    // "light" or "dark", and theme_mode() then reports the same.
    QCOMPARE(UIKit::set_theme_mode(mode), expected);
    QCOMPARE(UIKit::theme_mode(), expected);
    // The mode name alone would not show that the colours moved, so the live token is checked
    // against the entry of the palette table.
    QCOMPARE(UIKit::TEXT, UIKit::PALETTES().value(expected).value("text").value<QColor>());
}

// Asking for the mode already in force must leave theme() equal to the reference taken before the
// call. Code that relies on a full reload of the palette can't get it this way; see the end of
// apply_palette_partial_and_wrong_kinds.
void TestUiKitTheme::same_mode_keeps_the_theme()
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    const ThemeRef first = UIKit::theme();
    QCOMPARE(UIKit::set_theme_mode(QStringLiteral("dark")), QStringLiteral("dark"));
    QCOMPARE(UIKit::theme(), first);
}

void TestUiKitTheme::round_trip_restores_every_token()
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    const ThemeRef dark = UIKit::theme();
    // Copied by value before the switch, so that a change made inside the old theme object would
    // show up in the comparison below.
    const QColor dark_button_text = dark->push_button.text;
    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    const ThemeRef light = UIKit::theme();
    QVERIFY(light != dark);
    QCOMPARE(dark->push_button.text, dark_button_text); // the old theme keeps its colours
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    QVERIFY(UIKit::theme() != light);
    const QVariantMap palette = UIKit::PALETTES().value(UIKit::MODE_DARK);
    // The palette table and palette_keys() are counted apart, so a token added to one but not the
    // other fails here. A new token means raising both numbers.
    QCOMPARE(palette.size(), 22);
    QCOMPARE(UIKit::palette_keys().size(), 22);
    QCOMPARE(UIKit::BG, QColor(0x0A, 0x0A, 0x0C));
    QCOMPARE(UIKit::SURFACE, QColor(0x14, 0x14, 0x17));
    QCOMPARE(UIKit::GRABBER_HOVER, QColor(0x3E, 0x3E, 0x48));
    QCOMPARE(UIKit::ACCENT_INFO_SOFT, QColor(0x2D, 0xD4, 0xBF, 0x24));
    QCOMPARE(UIKit::DIM_ALPHA, 0.55);
}

void TestUiKitTheme::accents_differ_and_switch()
{
    for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT}) {
        UIKit::set_theme_mode(mode);
        QVERIFY(UIKit::ACCENT != UIKit::ACCENT_INFO);
        // info() and info_soft() are read after each switch, so they must follow the live tokens
        // and can't keep the colour of the first palette.
        QCOMPARE(UIKit::info(), UIKit::ACCENT_INFO);
        QCOMPARE(UIKit::info_soft(), UIKit::ACCENT_INFO_SOFT);
    }
    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    QCOMPARE(UIKit::ACCENT, QColor(0xC2, 0x41, 0x0C));
    QCOMPARE(UIKit::ACCENT_INFO, QColor(0x0D, 0x6A, 0x63));
    QCOMPARE(UIKit::SHADOW_ALPHA, 0.16);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    QCOMPARE(UIKit::ACCENT, QColor(0xFF, 0x6B, 0x00));
    QCOMPARE(UIKit::ACCENT_INFO, QColor(0x2D, 0xD4, 0xBF));
}

void TestUiKitTheme::light_theme_colours()
{
    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    const ThemeRef theme = UIKit::theme();
    // Links and the progress fill share the info accent, while the hover text of a button takes
    // the main accent. The literal numbers tie the theme to the light palette even if a token were
    // loaded wrongly.
    QCOMPARE(theme->link_button.text, QColor(0x0D, 0x6A, 0x63));
    QCOMPARE(theme->progress.fill->fill, QColor(0x0D, 0x6A, 0x63));
    QCOMPARE(theme->push_button.text_hover, QColor(0xC2, 0x41, 0x0C));
    QCOMPARE(theme->push_button.normal->fill, UIKit::SURFACE_ALT);
    QCOMPARE(theme->line_edit.focus->border_color, UIKit::ACCENT);
    QCOMPARE(theme->line_edit.focus->border_width, 2);
    // A QColor stores its alpha in whole steps, so 0.16 may come back slightly off. Even in steps
    // of 1/255 the nearest value is 41/255, about 0.1608, which is still within 0.001.
    QVERIFY(qAbs(theme->panel->shadow_color.alphaF() - 0.16) < 0.001);
    QCOMPARE(theme->font_size, UIKit::BODY_FONT_SIZE);

    // Tooltips are windows of their own: a themed root hands them the tooltip look.
    QWidget root;
    UIKit::apply_theme(&root);
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), UIKit::SURFACE_ALT);
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipText), UIKit::TEXT);
    QCOMPARE(QToolTip::font().pixelSize(), UIKit::CAPTION_FONT_SIZE);
}

void TestUiKitTheme::apply_palette_partial_and_wrong_kinds()
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    const ThemeRef before = UIKit::theme();
    const QColor text = UIKit::TEXT;
    // A partial palette changes the keys it names and leaves the others alone. A value of the
    // wrong kind is passed over, not converted: the string "0.9" does not become a number, so
    // SHADOW_ALPHA stays at 0.35.
    UIKit::apply_palette({{QStringLiteral("accent"), QColor(Qt::red)},
                          {QStringLiteral("text"), QStringLiteral("not a colour")},
                          {QStringLiteral("shadow_alpha"), QStringLiteral("0.9")}});
    QCOMPARE(UIKit::ACCENT, QColor(Qt::red));
    QCOMPARE(UIKit::TEXT, text);
    QCOMPARE(UIKit::SHADOW_ALPHA, 0.35);
    QCOMPARE(UIKit::theme_mode(), QStringLiteral("dark"));
    // The mode name is still "dark", yet the theme has to be a new one, since the old one was
    // built with the former accent.
    QVERIFY(UIKit::theme() != before);
    // Loads the full dark palette to take the red accent out again. cleanup() can't be relied on
    // for that: it asks for dark, which is already the mode, and the same mode keeps the current
    // theme.
    UIKit::apply_palette(UIKit::PALETTES().value(UIKit::MODE_DARK));
}

void TestUiKitTheme::contrast_formula()
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance. White is 1 and black
    // 0, so 1.05 / 0.05 gives 21, the largest value possible; equal colours give 1, the smallest.
    QCOMPARE(UIKit::contrast_ratio(Qt::black, Qt::white), 21.0);
    QCOMPARE(UIKit::contrast_ratio(QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99)), 1.0);
    const QColor a(0xFF, 0x6B, 0x00), b(0x1C, 0x1C, 0x21);
    // The order of text and background must not matter, as the formula puts the lighter colour on
    // top by itself.
    QCOMPARE(UIKit::contrast_ratio(a, b), UIKit::contrast_ratio(b, a));
    QCOMPARE(UIKit::relative_luminance(Qt::white), 1.0);
}

void TestUiKitTheme::palettes_keep_contrast_data()
{
    QTest::addColumn<QString>("mode");
    // The lowest ratio in each palette, to two decimals. Retuning a colour of the weakest pair
    // moves it, and the row has to be updated with it.
    QTest::addColumn<double>("lowest");
    QTest::newRow("dark") << "dark" << 5.94;
    QTest::newRow("light") << "light" << 4.56;
}

void TestUiKitTheme::palettes_keep_contrast()
{
    QFETCH(QString, mode);
    QFETCH(double, lowest);
    UIKit::set_theme_mode(mode);
    // An ordered list of pair name and ratio, the name written as text token, slash, background
    // token. The checks on size, first and last entry pin its order as well as its content.
    const auto report = UIKit::contrast_report();
    QCOMPARE(report.size(), 19);
    QCOMPARE(report.first().first, QStringLiteral("TEXT/BG"));
    QCOMPARE(report.last().first, QStringLiteral("WARNING/SURFACE"));
    for (const auto &[pair, ratio] : report)
        QVERIFY2(ratio >= 4.5, qPrintable(pair + QStringLiteral(" %1").arg(ratio)));
    QVERIFY(UIKit::min_contrast() >= 4.5);
    // The 4.5 above is the usual minimum for normal text; this line also catches a palette that
    // still passes but has drifted, for example dark falling from 5.94 to 5.5.
    QVERIFY(qAbs(UIKit::min_contrast() - lowest) < 0.01);
    // Starts above 21, the highest ratio there can be, so the first pair replaces it. The
    // comparison is strict, so on a tie the earlier pair keeps its place.
    double lowest_pair = 100.0;
    QString lowest_name;
    for (const auto &[pair, ratio] : report) {
        if (ratio < lowest_pair) {
            lowest_pair = ratio;
            lowest_name = pair;
        }
    }
    QCOMPARE(lowest_name, QStringLiteral("ACCENT/SURFACE_ALT"));
    // Info chip text on its translucent fill, laid over each background.
    for (const QColor &ground : {UIKit::BG, UIKit::SURFACE, UIKit::SURFACE_ALT}) {
        // Contrast needs the flat colour that reaches the eye, so the fill is blended by hand. It
        // is first made opaque and its own alpha is then used as the mixing weight, which keeps
        // the alpha from counting twice. In the dark palette 0x24 is 36 of 255, so about 14% of
        // the tint goes over the ground.
        const QColor fill =
            KitColor::mix(ground, KitColor::at_opacity(UIKit::ACCENT_INFO_SOFT, 1.0), UIKit::ACCENT_INFO_SOFT.alphaF());
        QVERIFY(UIKit::contrast_ratio(UIKit::ACCENT_INFO, fill) > 4.5);
    }
}

void TestUiKitTheme::refresh_theme_nodes_counts_holders()
{
    QWidget root;
    auto *dialog = new QWidget(&root);
    new QWidget(dialog);
    UIKit::apply_theme(&root);
    UIKit::apply_theme(dialog);
    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    // Three widgets stand in the tree, but the innermost one was never given a theme of its own,
    // so the count is 2. A null root is accepted and counts as 0.
    QCOMPARE(UIKit::refresh_theme_nodes(&root), 2);
    QCOMPARE(UIKit::theme_of(dialog), UIKit::theme());
    QCOMPARE(UIKit::refresh_theme_nodes(nullptr), 0);
}

void TestUiKitTheme::refreshed_nodes_keep_their_text_readable()
{
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    QWidget screen;
    screen.resize(400, 800);
    UIKit::apply_theme(&screen);
    auto *column = new QVBoxLayout(&screen);
    QList<QLabel *> labels{UIKit::label(QStringLiteral("Текст")), UIKit::title(QStringLiteral("Заголовок")),
                           UIKit::muted(QStringLiteral("Подпись"))};
    for (QLabel *l : labels)
        column->addWidget(l);
    KitLineEdit *field = UIKit::line_edit(QStringLiteral("Логин"));
    KitTextArea *area = UIKit::text_area(QStringLiteral("Сообщение"));
    QList<QWidget *> holders{field,
                             area,
                             UIKit::button(QStringLiteral("Кнопка")),
                             UIKit::button(QStringLiteral("Главная"), true),
                             UIKit::link_button(QStringLiteral("Ссылка")),
                             UIKit::check_box(QStringLiteral("Флажок")),
                             UIKit::switch_button(QStringLiteral("Выключатель")),
                             UIKit::option_button({QStringLiteral("Один")})};
    for (QWidget *w : holders)
        column->addWidget(w);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    field->setFocus();
    // Typing puts real text in the field, which Qt draws with the Text role of the widget's
    // palette and not with the kit's look. That is why both colours are checked further down.
    QTest::keyClicks(field, QStringLiteral("student"));
    area->setFocus();
    QTest::keyClicks(area, QStringLiteral("hello"));

    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    UIKit::refresh_theme_nodes(&screen);
    // Returns a bool and leaves QVERIFY to the caller, since that macro contains a plain return
    // and would not compile inside a lambda with a result. The warning names the colours, which a
    // bare failed check would not.
    const auto readable = [](const QString &what, const QColor &text, const QColor &fill) {
        const double ratio = UIKit::contrast_ratio(text, fill);
        if (ratio < 4.5)
            qWarning("%s: %s on %s is %.2f:1", qPrintable(what), qPrintable(text.name()), qPrintable(fill.name()),
                     ratio);
        return ratio >= 4.5;
    };
    // The labels are measured against BG, the ground of the themed screen they stand on.
    for (QLabel *l : labels)
        QVERIFY(readable(l->text(), l->palette().color(QPalette::WindowText), UIKit::BG));
    for (QWidget *w : holders) {
        // A cross-cast from the widget to its look interface. The result is used unchecked, so
        // what goes into the holders list must implement KitLookHolder.
        const ControlLook look = dynamic_cast<KitLookHolder *>(w)->look();
        // A link or a check box may have no fill, or one with alpha 0. The screen then shows
        // through, and BG is the colour the text has to be read on.
        const QColor fill = look.normal && look.normal->fill.alpha() > 0 ? look.normal->fill : UIKit::BG;
        // What Qt draws the typed text with, and what the kit paints its own text with.
        QVERIFY(readable(w->objectName() + w->metaObject()->className(), w->palette().color(QPalette::Text), fill));
        QVERIFY(readable(w->metaObject()->className(), w->palette().color(QPalette::WindowText), fill));
        QVERIFY(readable(w->metaObject()->className(), KitLook::text_for(look, true, false, false, false), fill));
    }
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

void TestUiKitTheme::refreshed_parts_take_the_new_palette_data()
{
    QTest::addColumn<QString>("part");
    // These names are both the row titles and the keys the test uses to pick what it builds. A
    // name with no branch there falls through to the pull-to-refresh case.
    for (const char *part :
         {"primary button", "icon button", "chip", "info chip", "divider", "spinner", "pull caption"})
        QTest::newRow(part) << QString::fromLatin1(part);
}

// Each part is built under the dark palette, then the light one comes in through
// refresh_theme_nodes: what it paints must be the light palette's, text readable on its fill.
void TestUiKitTheme::refreshed_parts_take_the_new_palette()
{
    QFETCH(QString, part);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    QWidget screen;
    screen.resize(400, 600);
    UIKit::apply_theme(&screen);
    auto *column = new QVBoxLayout(&screen);
    QWidget *node = nullptr;
    // Stays null except in the pull caption row, where it also tells the steps below that a pull
    // has to be started.
    PullToRefresh *pull = nullptr;
    if (part == QLatin1String("primary button")) {
        node = UIKit::button(QStringLiteral("Записаться"), true);
    } else if (part == QLatin1String("icon button")) {
        node = UIKit::icon_button(QStringLiteral("⟳"));
    } else if (part == QLatin1String("chip")) {
        node = UIKit::chip(QStringLiteral("Сдан"), UIKit::ACCENT);
    } else if (part == QLatin1String("info chip")) {
        node = UIKit::info_chip(QStringLiteral("Теория"));
    } else if (part == QLatin1String("divider")) {
        node = UIKit::divider();
    } else if (part == QLatin1String("spinner")) {
        node = UIKit::spinner();
    } else {
        QScrollArea *scroll = UIKit::scroll();
        QWidget *content = UIKit::vbox();
        UIKit::box_layout(content)->addWidget(UIKit::label(QStringLiteral("Строка")));
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        pull = UIKit::attach_pull_to_refresh(scroll, content, [] {});
        node = scroll;
    }
    // The scroll area gets stretch 1 to take up the free height; the other parts keep their own
    // height and leave the rest to the spacer.
    column->addWidget(node, part == QLatin1String("pull caption") ? 1 : 0);
    column->addStretch();
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    if (pull) {
        // Starts the pull before the switch, so the caption is already on screen in dark colours
        // when the palette changes. A pull of 40 is short of arming, as the caption text checked
        // below shows.
        QVERIFY(pull->begin());
        pull->update_pull(40);
    }

    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    UIKit::refresh_theme_nodes(&screen);
    const auto readable = [](const QColor &text, const QColor &fill) {
        const double ratio = UIKit::contrast_ratio(text, fill);
        if (ratio < 4.5)
            qWarning("%s on %s is %.2f:1", qPrintable(text.name()), qPrintable(fill.name()), ratio);
        return ratio >= 4.5;
    };
    // Gives the colour a translucent fill shows on the screen. An opaque fill has a weight of 1
    // and comes out unchanged.
    const auto over_bg = [](const QColor &fill) {
        return KitColor::mix(UIKit::BG, KitColor::at_opacity(fill, 1.0), fill.alphaF());
    };
    // One pixel of the fill as painted, off the border and the text.
    const auto painted_fill = [](QWidget *w) { return w->grab().toImage().pixelColor(UIKit::px(4), w->height() / 2); };
    // Blending rounds each channel, so a painted pixel may differ from the computed colour by a
    // step or two out of 255.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
    };
    // The branch is chosen by the widget's type where that is enough and by the part name for the
    // divider. The scroll area matches none of them and ends up in the last branch.
    if (auto *button = qobject_cast<KitButton *>(node)) {
        const ControlLook look = button->look();
        const bool primary = part == QLatin1String("primary button");
        QCOMPARE(look.normal->fill, primary ? UIKit::ACCENT : UIKit::SURFACE_ALT);
        QCOMPARE(look.normal->border_color, UIKit::BORDER);
        const QColor text = KitLook::text_for(look, true, false, false, false);
        QCOMPARE(text, primary ? UIKit::ACCENT_TEXT : UIKit::TEXT);
        QVERIFY(readable(text, look.normal->fill));
        QVERIFY(near(painted_fill(button), look.normal->fill));
    } else if (auto *chip = qobject_cast<KitPanel *>(node)) {
        const bool info = part == QLatin1String("info chip");
        const QColor color = info ? UIKit::ACCENT_INFO : UIKit::ACCENT;
        // The info chip takes its fill from a palette token, while a plain chip derives it from
        // the colour passed in, at 16% opacity. Both borders use the chip's colour at 55%.
        QCOMPARE(chip->style()->fill, info ? UIKit::ACCENT_INFO_SOFT : KitColor::at_opacity(UIKit::ACCENT, 0.16));
        QCOMPARE(chip->style()->border_color, KitColor::at_opacity(color, 0.55));
        // The chip's colour where it reads on the chip's tint, else that colour taken towards TEXT.
        const QColor text = chip->findChild<QLabel *>()->palette().color(QPalette::WindowText);
        QCOMPARE(text, UIKit::readable_on(color, chip->style()->fill));
        // The info accent must be readable on its own tint as it stands, so no shift towards TEXT
        // is allowed for it.
        if (info)
            QCOMPARE(text, color);
        const QColor fill = over_bg(chip->style()->fill);
        QVERIFY(readable(text, fill));
        QVERIFY2(near(painted_fill(chip), fill),
                 qPrintable(painted_fill(chip).name() + QLatin1Char(' ') + fill.name()));
    } else if (part == QLatin1String("divider")) {
        QCOMPARE(static_cast<KitDivider *>(node)->color(), UIKit::BORDER);
        // Row 0 at half the width is enough, because the divider has no border or text to avoid.
        // The match is exact here, as nothing is blended.
        QCOMPARE(node->grab().toImage().pixelColor(node->width() / 2, 0), UIKit::BORDER);
    } else if (auto *spinner = qobject_cast<KitSpinner *>(node)) {
        QCOMPARE(spinner->color(), UIKit::ACCENT);
    } else {
        QLabel *caption = node->findChild<QLabel *>(QStringLiteral("PullCaption"));
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->text(), PullToRefresh::CAPTION_PULL);
        QCOMPARE(caption->palette().color(QPalette::WindowText), UIKit::MUTED);
        QVERIFY(readable(UIKit::MUTED, UIKit::BG));
        // The captions set after the switch are the new palette's too.
        pull->update_pull(PullToRefresh::MAX_PULL);
        QCOMPARE(caption->text(), PullToRefresh::CAPTION_ARMED);
        // At the full pull the caption changes its text and also its colour, from MUTED to ACCENT,
        // so a colour remembered from the dark palette would show.
        QCOMPARE(caption->palette().color(QPalette::WindowText), UIKit::ACCENT);
    }
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

void TestUiKitTheme::recipes()
{
    // The arguments after the fill are the content margin, used on all four sides, and the corner
    // radius.
    const StyleRef box = UIKit::_box(UIKit::SURFACE_ALT, 10, 12);
    QCOMPARE(box->fill, UIKit::SURFACE_ALT);
    QCOMPARE(box->border_color, UIKit::BORDER);
    QCOMPARE(box->border_width, 1);
    QCOMPARE(box->radius_top_left, 12);
    QCOMPARE(box->content_margin, QMargins(10, 10, 10, 10));
    const StyleRef tab = UIKit::_tab_box(UIKit::ACCENT);
    // A tab is rounded at the top and square at the bottom, with a wider margin at the sides than
    // above and below.
    QCOMPARE(tab->radius_top_right, 10);
    QCOMPARE(tab->radius_bottom_left, 0);
    QCOMPARE(tab->content_margin, QMargins(12, 8, 12, 8));
    const StyleRef flat = UIKit::_flat_box(UIKit::BORDER, 1);
    QCOMPARE(flat->border_width, 0);
    QCOMPARE(flat->radius_bottom_right, 1);
    const StyleRef danger = UIKit::_danger_box(10, 12);
    QCOMPARE(danger->border_width, 2);
    QCOMPARE(danger->fill, KitColor::at_opacity(UIKit::DANGER, 0.08));
    const StyleRef card = UIKit::_card_box();
    QCOMPARE(card->shadow_size, 10);
    QCOMPARE(card->shadow_offset, QPoint(0, 4));
    QVERIFY(UIKit::_box(UIKit::BG) != UIKit::_box(UIKit::BG)); // each call makes a new style
    // Lightening moves each channel towards white by the given share: from 0, half the way is 0.5.
    // Darkening white by 0.2 leaves 0.8.
    QVERIFY(qAbs(KitColor::lightened(QColor(0, 0, 0, 128), 0.5).redF() - 0.5) < 0.001);
    QVERIFY(qAbs(KitColor::darkened(QColor(255, 255, 255), 0.2).greenF() - 0.8) < 0.001);
    // A weight above 1 is clamped, so 2.0 gives the second colour and does not overshoot.
    QCOMPARE(KitColor::mix(Qt::black, Qt::white, 2.0), QColor(Qt::white));
}

void TestUiKitTheme::sizes_follow_the_ui_scale()
{
    UiScale::set_factor(1.5);
    // 50 units at a factor of 1.5 make 75 pixels, and a font of 16 becomes 24.
    QCOMPARE(UIKit::px(UIKit::CONTROL_HEIGHT), 75);
    QCOMPARE(UIKit::font(16).pixelSize(), 24);
    // No mode is set in between: theme() has to follow the factor by itself, in both directions.
    QCOMPARE(UIKit::theme()->font.pixelSize(), 24);
    UiScale::set_factor(1.0);
    QCOMPARE(UIKit::theme()->font.pixelSize(), 16);
}

// A kit label keeps its text colour in every state under a parent of other colours, and takes
// the new theme's on a switch; a label given colours of its own keeps them when its text colour
// is set or refreshed.
void TestUiKitTheme::label_colours_hold_under_any_parent()
{
    QWidget root;
    UIKit::apply_theme(&root);
    auto *holder = new QWidget(&root);
    QPalette red = holder->palette();
    // Qt hands palette roles down from parent to child unless the child has set them itself. The
    // red parent would therefore show through in a label that doesn't hold its own text colour.
    red.setColor(QPalette::WindowText, Qt::red);
    holder->setPalette(red);
    QLabel *muted = UIKit::muted(QStringLiteral("серый"));
    // Reparented after it was built, since a new parent makes Qt work out the inherited palette
    // again, and the label's colour has to survive that.
    muted->setParent(holder);
    QLabel *accent = UIKit::label(QStringLiteral("акцент"));
    accent->setParent(holder);
    UIKit::set_text_color(accent, UIKit::ACCENT);
    auto *own = new QLabel(QStringLiteral("свой"), &root);
    QPalette blue = own->palette();
    blue.setColor(QPalette::Window, Qt::blue);
    own->setPalette(blue);
    UIKit::set_text_color(own, UIKit::DANGER);
    // Each palette group stores its own colour, so a label coloured for the active group alone
    // would change when its window loses focus or when it is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(muted->palette().color(group, QPalette::WindowText), UIKit::MUTED);
        QCOMPARE(accent->palette().color(group, QPalette::WindowText), UIKit::ACCENT);
    }
    QCOMPARE(own->palette().color(QPalette::WindowText), UIKit::DANGER);
    QCOMPARE(own->palette().color(QPalette::Window), QColor(Qt::blue));

    const QColor dark_muted = UIKit::MUTED;
    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    // Guards the check after the refresh: if both palettes had the same MUTED, that check would
    // pass without the label having been updated.
    QVERIFY(UIKit::MUTED != dark_muted);
    UIKit::refresh_theme_nodes(&root);
    QCOMPARE(muted->palette().color(QPalette::WindowText), UIKit::MUTED);
    // A label made by the kit takes over other roles of the new theme too, here Base, and not just
    // its text colour.
    QCOMPARE(muted->palette().color(QPalette::Base), UIKit::theme()->palette.color(QPalette::Base));
    QCOMPARE(accent->palette().color(QPalette::WindowText), UIKit::ACCENT);
    // DANGER is read after the switch, so this is the light palette's value: the text colour
    // follows the theme while the blue Window role set by hand stays.
    QCOMPARE(own->palette().color(QPalette::WindowText), UIKit::DANGER);
    QCOMPARE(own->palette().color(QPalette::Window), QColor(Qt::blue));
}

// Makes the main function with a QApplication, which widgets need. The moc file has to be included
// below because the Q_OBJECT class lives in this source file and not in a header.
QTEST_MAIN(TestUiKitTheme)
#include "tst_ui_kit_theme.moc"
