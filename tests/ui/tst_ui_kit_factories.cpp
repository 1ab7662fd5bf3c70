/*
 * Checks the widgets built by the UIKit factories: text conversion, palette colours, layout, press
 * motion, vibration, focus hand-over and entrance motion. Most interactive tests put a widget into
 * a Stage, show it, send input to the window and step the TestClock, then read the scale, rotation
 * or opacity from the widget's KitTransform. Such a transform may not exist until something has
 * animated the widget, so several checks accept null. FakeSystemServices records vibrations. The
 * theme mode is global, and cleanup() returns it to dark after each test.
 */
#include "kit_fixture.h"
#include "ui/flow_layout.h"
#include "ui/haptics.h"
#include "ui/kit_widgets.h"

#include <QAbstractItemView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <limits>

// A shown, themed window to hold the widgets under test.
struct Stage {
    // Must stay above layout, whose initializer uses it. The window owns the layout and the
    // widgets added to it, so tests do not delete what they put here.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *layout = new QVBoxLayout(window.get());

    Stage()
    {
        window->resize(400, 600);
        UIKit::apply_theme(window.get());
    }
    // Returns the same pointer with its own type, so a widget can be created, handed to the window
    // and kept in one statement.
    template <typename W>
    W *put(W *w)
    {
        layout->addWidget(w);
        return w;
    }
    // Failing to appear gives a warning and not a test failure, so a later check may be the first
    // to report it.
    void show()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the test window was never exposed");
    }
    // Null until the window has a native handle, so tests call it after show().
    QWindow *handle() const { return window->windowHandle(); }
    // The widget's centre in window coordinates. It is right once the layout has placed the
    // widget, so it too belongs after show().
    QPoint at(QWidget *w) const { return w->mapTo(window.get(), w->rect().center()); }
};

class TestUiKitFactories : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void text_of_data();
    void text_of();
    void unbroken_addresses_data();
    void unbroken_addresses();
    void labels_show_plain_text();
    void wrapped_labels_break_into_lines_data();
    void wrapped_labels_break_into_lines();
    void tinted_buttons_follow_the_palette_data();
    void tinted_buttons_follow_the_palette();
    void flow_layout_starts_a_new_line_when_full();
    void wheel_over_a_closed_option_list_scrolls_the_page();
    void press_returns_to_rest_after_overlapping_presses();
    void every_activation_ends_at_rest_data();
    void every_activation_ends_at_rest();
    void focused_button_can_be_deleted();
    void freed_focus_goes_to_its_screen_data();
    void freed_focus_goes_to_its_screen();
    void back_keys_pass_from_a_button_to_its_screen();
    void press_gives_one_tap_per_press();
    void disabled_button_neither_animates_nor_vibrates();
    // The rows come from the fixture: one per kind of pointer.
    void drag_off_a_button_brings_it_back_data() { add_pointer_rows(); }
    void drag_off_a_button_brings_it_back();
    void refresh_button_spins_one_turn();
    void primary_and_info_colours();
    void card_style_round_trips();
    void progress_clamps_data();
    void progress_clamps();
    void skeleton_lists_data();
    void skeleton_lists();
    void tile_styles_are_cached_per_palette();
    void icon_texture_fallbacks();
    void invalid_marks_and_clears();
    void animate_in_grows_in_a_box_and_rises_when_free();
    void animate_in_waits_for_the_screen();
    void section_and_empty_state_parts();
    void option_list_opens_in_the_menu_look_data();
    void option_list_opens_in_the_menu_look();

private:
    FakeSystemServices system_;
    TestClock clock_;
    // Declared after the system and the clock it is built from, so it is destroyed before them.
    std::unique_ptr<KitPlatform> kit_;
};

void TestUiKitFactories::init()
{
    // system_ lives as long as the test object, so pulses recorded by an earlier test would still
    // be in the list.
    system_.vibrations.clear();
    system_.set_android(true);
    system_.set_can_vibrate(true);
    // No vibration store: the switch is on and kept in memory.
    kit_ = std::make_unique<KitPlatform>(system_, clock_);
    // Reset after the platform is built, so each test starts counting at zero.
    Haptics::reset_count();
}

void TestUiKitFactories::cleanup()
{
    // Tests that switch to light can leave in the middle when a check fails; restoring here covers
    // that case too.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    kit_.reset();
}

void TestUiKitFactories::text_of_data()
{
    // clang-format off
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QJsonValue() << "нет" << "нет";
    // A missing key gives an undefined value, which is not the same as JSON null in the row above,
    // yet both take the fallback.
    QTest::newRow("missing key") << QJsonObject().value("name") << "—" << "—";
    // The literal text "<null>" is treated as no value, while an empty string is a value and is
    // kept.
    QTest::newRow("<null> text") << QJsonValue("<null>") << "нет" << "нет";
    QTest::newRow("empty text stays empty") << QJsonValue("") << "нет" << "";
    QTest::newRow("text") << QJsonValue("Анна") << "нет" << "Анна";
    QTest::newRow("zero") << QJsonValue(0) << "нет" << "0";
    // Whole numbers lose the decimal point: 12.0 becomes "12", while 1.5 keeps its fraction.
    QTest::newRow("whole double") << QJsonValue(12.0) << "" << "12";
    QTest::newRow("negative") << QJsonValue(-7) << "" << "-7";
    QTest::newRow("fraction") << QJsonValue(1.5) << "" << "1.5";
    QTest::newRow("tenth") << QJsonValue(0.1) << "" << "0.1";
    // This is 2^53 - 1, the top of the range in which a double holds every whole number exactly.
    // It must come out in full, without an exponent.
    QTest::newRow("large id") << QJsonValue(qint64(9007199254740991)) << "" << "9007199254740991";
    QTest::newRow("true") << QJsonValue(true) << "" << "true";
    // The fallback "x" must not appear: false is a value, not a missing one.
    QTest::newRow("false") << QJsonValue(false) << "x" << "false";
    QTest::newRow("array") << QJsonValue(QJsonArray{1, "a"}) << "" << "[1,\"a\"]";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"k", "v"}}) << "" << "{\"k\":\"v\"}";
    // clang-format on
}

void TestUiKitFactories::text_of()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(UIKit::text_of(value, fallback), expected);
}

void TestUiKitFactories::unbroken_addresses_data()
{
    // clang-format off
    // "~" marks a word joiner and "_" a no-break space in the expected text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Without a scheme nothing changes, although the text holds a colon and slash-free address
    // that could still break.
    QTest::newRow("no address") << "Wi-Fi: введите IP (например 192.168.1.10:8000)"
                                << "Wi-Fi: введите IP (например 192.168.1.10:8000)";
    // From the scheme on, a joiner follows each colon and slash, and the space inside the angle
    // brackets becomes a no-break space. The comma after the port and the text around the address
    // stay as they were.
    QTest::newRow("placeholder") << "Wi-Fi — http://<IP компьютера>:8000, прод"
                                 << "Wi-Fi — http:~/~/~<IP_компьютера>:~8000, прод";
    // Hyphens get a joiner as well, dots do not, and each address in the text is treated.
    QTest::newRow("two addresses") << "http://my-school.ru/a и https://10.0.2.2:8000"
                                   << "http:~/~/~my-~school.ru/~a и https:~/~/~10.0.2.2:~8000";
    // A bracket that never closes leaves the whole text unchanged, and so does a scheme with
    // nothing after it.
    QTest::newRow("unclosed placeholder") << "http://<IP компьютера" << "http://<IP компьютера";
    QTest::newRow("scheme alone") << "адрес http:// пуст" << "адрес http:// пуст";
    // clang-format on
}

void TestUiKitFactories::unbroken_addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The joiner and the no-break space cannot be seen in source, so the rows use visible marks
    // that are swapped here. A row's expected text therefore cannot contain a real "~" or "_".
    expected.replace(u'~', QChar(0x2060)).replace(u'_', QChar(0x00A0));
    QCOMPARE(UIKit::unbroken_addresses(text), expected);
}

void TestUiKitFactories::labels_show_plain_text()
{
    const QString markup = QStringLiteral("<b>Жирный</b>");
    for (QLabel *l : {UIKit::label(markup), UIKit::title(markup), UIKit::muted(markup)}) {
        // The factories return labels without a parent, so each one is owned here for its pass of
        // the loop.
        std::unique_ptr<QLabel> owner(l);
        QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(l->text(), markup);
    }
    // A button shows its text as written: "&" is a character, not a keyboard mark.
    std::unique_ptr<KitButton> amp(UIKit::button(QStringLiteral("Вопросы & ответы")));
    std::unique_ptr<KitButton> gap(UIKit::button(QStringLiteral("Вопросы  ответы")));
    // Taken as a keyboard mark, "&" would vanish and leave two spaces, the same width as the
    // second button. Being wider proves that the character is drawn.
    QVERIFY(amp->sizeHint().width() > gap->sizeHint().width());
    std::unique_ptr<QLabel> t(UIKit::title(QStringLiteral("Заголовок")));
    QCOMPARE(t->font().pixelSize(), UIKit::TITLE_FONT_SIZE);
    QVERIFY(t->font().bold());
    std::unique_ptr<QLabel> m(UIKit::muted(QStringLiteral("серый")));
    QCOMPARE(m->palette().color(QPalette::WindowText), UIKit::MUTED);
    QCOMPARE(m->font().pixelSize(), UIKit::CAPTION_FONT_SIZE);
}

void TestUiKitFactories::wrapped_labels_break_into_lines_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("font_size");
    QTest::addColumn<bool>("muted");
    // wrap() turns an existing label into a wrapping one, so the title's font size has to survive;
    // the other two kinds build their label from the text.
    QTest::newRow("wrap keeps its label's font") << "wrap" << UIKit::TITLE_FONT_SIZE << false;
    QTest::newRow("wrapped body") << "wrapped" << UIKit::BODY_FONT_SIZE << false;
    QTest::newRow("wrapped muted caption") << "wrapped_muted" << UIKit::CAPTION_FONT_SIZE << true;
}

void TestUiKitFactories::wrapped_labels_break_into_lines()
{
    QFETCH(QString, kind);
    QFETCH(int, font_size);
    QFETCH(bool, muted);
    const QString text = QStringLiteral("<i>Длинный</i> текст, который не помещается в одну строку узкого окна");
    const auto make = [&] {
        if (kind == QLatin1String("wrap"))
            return UIKit::wrap(UIKit::title(text));
        return kind == QLatin1String("wrapped") ? UIKit::wrapped(text) : UIKit::wrapped_muted(text);
    };
    Stage stage;
    QLabel *label = stage.put(make());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->font().pixelSize(), font_size);
    QCOMPARE(label->palette().color(QPalette::WindowText), muted ? UIKit::MUTED : UIKit::TEXT);
    // Narrowed before showing, so the first layout already has to break the text.
    stage.window->resize(240, 600);
    stage.show();
    // The whole text is there in more lines, none cut at the edge.
    QVERIFY(label->height() >= 2 * label->fontMetrics().lineSpacing());
    // A label that refused to wrap would push itself wider than the window.
    QVERIFY(label->width() <= 240);
}

void TestUiKitFactories::tinted_buttons_follow_the_palette_data()
{
    // The tone travels as an int and is cast back in the test, which spares the enum a metatype
    // declaration.
    QTest::addColumn<int>("tone");
    QTest::addColumn<bool>("filled");
    QTest::newRow("accent outlined") << int(UIKit::Tone::Accent) << false;
    QTest::newRow("success filled") << int(UIKit::Tone::Success) << true;
    QTest::newRow("danger outlined") << int(UIKit::Tone::Danger) << false;
    QTest::newRow("warning filled") << int(UIKit::Tone::Warning) << true;
    QTest::newRow("muted filled") << int(UIKit::Tone::Muted) << true;
}

void TestUiKitFactories::tinted_buttons_follow_the_palette()
{
    QFETCH(int, tone);
    QFETCH(bool, filled);
    const auto kit_tone = UIKit::Tone(tone);
    std::unique_ptr<KitButton> button(UIKit::tinted_button(QStringLiteral("Подтвердить"), kit_tone, filled));
    QVERIFY(button->word_wrap());
    // One button goes through both palettes, so its colours must be worked out anew and not kept
    // from when it was made.
    for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT}) {
        UIKit::set_theme_mode(mode);
        // The look is rebuilt explicitly, so that what is read next belongs to the mode just set.
        button->refresh_look();
        const ControlLook look = button->look();
        const QColor color = UIKit::tone_color(kit_tone);
        QCOMPARE(look.normal->border_color, color);
        QCOMPARE(look.normal->fill, filled ? color : UIKit::SURFACE_ALT);
        // The colour behind the text: the tone itself on a filled button, the plain surface on an
        // outlined one.
        const QColor ground = filled ? color : UIKit::SURFACE_ALT;
        if (filled) // the text that reads best on the tone
            QVERIFY2(UIKit::contrast_ratio(look.text, ground) >= 3.0, qPrintable(mode));
        else
            QCOMPARE(look.text, color);
    }
}

void TestUiKitFactories::flow_layout_starts_a_new_line_when_full()
{
    Stage stage;
    auto *row = stage.put(new QWidget);
    auto *flow = new FlowLayout(row, 8);
    QList<KitButton *> buttons;
    for (const char *text : {"Слоты", "Билеты", "Чат", "Помощь"}) {
        buttons.append(UIKit::button(QString::fromUtf8(text)));
        flow->addWidget(buttons.last());
    }
    const int one = buttons.first()->sizeHint().height();
    // Four buttons have three gaps of 8 px between them, so the line needs 24 px plus the sum of
    // the button widths.
    int total = 8 * 3;
    for (KitButton *b : buttons)
        total += b->sizeHint().width();
    // Wide enough: one line; narrower than all four: more lines, each button whole.
    QCOMPARE(flow->heightForWidth(total + 1), one);
    QVERIFY(flow->heightForWidth(total - 1) > one);
    // Room for little more than the first button, so the real layout has to wrap and not just the
    // height calculation.
    stage.window->resize(buttons.first()->sizeHint().width() + 40, 600);
    stage.show();
    for (KitButton *b : buttons) {
        QCOMPARE(b->width(), b->sizeHint().width());
        // right() is the last pixel inside the rectangle, so staying below the row's width means
        // that nothing is cut off.
        QVERIFY(b->geometry().right() < row->width());
    }
    QVERIFY(row->height() >= flow->heightForWidth(row->width()));
}

void TestUiKitFactories::wheel_over_a_closed_option_list_scrolls_the_page()
{
    Stage stage;
    QScrollArea *scroll = stage.put(UIKit::scroll());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // Space above and below makes the page taller than the 500 px window, so there is somewhere to
    // scroll.
    column->addSpacing(400);
    KitOptionButton *option = UIKit::option_button({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    column->addWidget(option);
    column->addSpacing(900);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    stage.window->resize(360, 500);
    stage.show();
    scroll->ensureWidgetVisible(option);
    QSignalSpy activated(option, &QComboBox::activated);
    QScrollBar *bar = scroll->verticalScrollBar();
    const int start = bar->value();
    // One notch of an ordinary wheel is 120 units, and a negative delta scrolls down. No pixel
    // delta is given, as with a plain mouse wheel.
    const auto notch = [option](int delta) {
        const QPointF at = QPointF(option->rect().center());
        QWheelEvent wheel(at, option->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Spontaneous, as from the mouse, so that an ignored notch goes on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Despite its name, the helper above can mark a wheel event too; notify() then delivers it
        // along the application's normal path.
        qApp->notify(option, &wheel);
    };
    // Three notches down and one up: the net movement is two down, so the page cannot end where it
    // started.
    for (const int delta : {-120, -120, 120, -120})
        notch(delta);
    // A plain QComboBox steps through its entries on the wheel even when closed. Here neither the
    // index nor the activated signal may react.
    QCOMPARE(option->currentIndex(), 0);
    QCOMPARE(activated.size(), 0);
    QVERIFY(bar->value() != start);

    // A choice made on purpose still counts: the keys, and the open list.
    option->setFocus();
    QTest::keyClick(option, Qt::Key_Down);
    QCOMPARE(option->currentIndex(), 1);
    option->showPopup();
    QTRY_VERIFY(option->view()->isVisible());
    // This just moves the highlight in the open list; the Return key below makes the choice.
    option->view()->setCurrentIndex(option->view()->model()->index(2, 0));
    QTest::keyClick(option->view(), Qt::Key_Return);
    QTRY_COMPARE(option->currentIndex(), 2);
}

void TestUiKitFactories::press_returns_to_rest_after_overlapping_presses()
{
    Stage stage;
    KitButton *b = stage.put(UIKit::button(QStringLiteral("Записаться"), true));
    stage.show();
    const QPoint p = stage.at(b);
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, p);
    clock_.advance(50);
    // find() gives null when the widget has no transform, so a result here shows that the press
    // has started a motion.
    KitTransform *t = KitTransform::find(b);
    QVERIFY(t);
    // 50 ms into the press the scale is still on its way from 1.0 to PRESS_SCALE.
    QVERIFY(t->scale_x() < 1.0 && t->scale_x() > UIKit::PRESS_SCALE);
    // The next presses interrupt motions at different points: 30 ms into a return, and once with
    // no time at all between release and press. A motion that took the current scale as its
    // resting value would end below 1.0.
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, p);
    clock_.advance(30);
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, p);
    clock_.advance(40);
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, p);
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, p);
    clock_.advance(10);
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, p);
    clock_.advance(1000);
    QCOMPARE(t->scale_x(), 1.0);
    QCOMPARE(t->scale_y(), 1.0);
    QVERIFY(t->at_rest());

    // Held down, it settles at the pressed scale.
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, p);
    // Long enough for the motion to finish; the scale then holds while the button is down.
    clock_.advance(1000);
    QCOMPARE(t->scale_x(), UIKit::PRESS_SCALE);
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, p);
    clock_.advance(1000);
    QCOMPARE(t->scale_x(), 1.0);

    // A click quicker than a frame leaves nothing of its press behind.
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, p);
    clock_.advance(1000);
    QVERIFY(t->at_rest());
}

void TestUiKitFactories::every_activation_ends_at_rest_data()
{
    QTest::addColumn<QString>("how");
    // At 16 ms a frame the counts stand for 0, 16, 80 and 640 ms, from a release in the same
    // instant to one after the press motion should have settled.
    QTest::addColumn<int>("frames"); // frames of the kit clock between press and release
    // Enter is no activation of a button outside a dialog, and leaves no press behind either.
    for (const QString &how :
         {QStringLiteral("click"), QStringLiteral("animateClick"), QStringLiteral("space"), QStringLiteral("enter")}) {
        for (int frames : {0, 1, 5, 40})
            QTest::newRow(qPrintable(QStringLiteral("%1 after %2 frames").arg(how).arg(frames))) << how << frames;
    }
}

void TestUiKitFactories::every_activation_ends_at_rest()
{
    QFETCH(QString, how);
    QFETCH(int, frames);
    Stage stage;
    KitButton *b = stage.put(UIKit::button(QStringLiteral("Записаться"), true));
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    stage.show();
    stage.window->activateWindow();
    // Key events sent to the window go to its focus widget, so the button must have the focus for
    // the space and enter rows.
    b->setFocus(Qt::TabFocusReason);
    // Time moves one frame after another and not in a single jump, so the steps in between run as
    // well.
    const auto frame_by_frame = [this](int n) {
        for (int i = 0; i < n; ++i)
            clock_.advance(16);
    };
    if (how == "click") {
        frame_by_frame(frames); // frames of an earlier motion still running
        b->click();
    } else if (how == "animateClick") {
        b->animateClick();
        frame_by_frame(frames);
        // animateClick() releases on a real timer that the test clock does not drive, so this
        // waits in real time.
        QTRY_VERIFY(!b->isDown()); // Qt lets it go on its own timer
    } else {
        const Qt::Key key = how == "space" ? Qt::Key_Space : Qt::Key_Enter;
        QTest::keyPress(stage.handle(), key);
        frame_by_frame(frames);
        QTest::keyRelease(stage.handle(), key);
    }
    clock_.advance(1000);
    QCOMPARE(clicked.count(), how == "enter" ? 0 : 1);
    KitTransform *t = KitTransform::find(b);
    // Enter starts no press, so the button may have no transform at all; the other ways must have
    // created one.
    QVERIFY(t || how == "enter");
    if (!t)
        return;
    QCOMPARE(t->scale_x(), 1.0);
    QVERIFY(t->at_rest());
}

void TestUiKitFactories::focused_button_can_be_deleted()
{
    // Its press motion used to look at the half-destroyed button (caught by UBSan).
    Stage stage;
    KitButton *b = stage.put(UIKit::button(QStringLiteral("Повторить")));
    stage.show();
    stage.window->activateWindow();
    b->setFocus(Qt::TabFocusReason);
    // Without the focus, the deletion below would not go through the path under test.
    QVERIFY(b->hasFocus());
    QPointer<KitButton> alive(b);
    // A deleted widget leaves its parent and layout by itself, so the Stage does not delete it a
    // second time.
    delete b;
    QVERIFY(!alive);
}

void TestUiKitFactories::freed_focus_goes_to_its_screen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the focused button is freed") << "free button";
    QTest::newRow("its row is freed") << "free row";
    QTest::newRow("the focus is taken away, the button stays") << "clear focus";
    QTest::newRow("the whole screen is freed") << "free screen";
}

// A list rebuilt under the button just pressed: the keys go on reaching the screen, whose back
// keys step back at once, rather than going nowhere until Tab is pressed.
void TestUiKitFactories::freed_focus_goes_to_its_screen()
{
    QFETCH(QString, how);
    // Stands in for an app screen: it counts and accepts back keys and passes the rest to QWidget.
    struct Screen : QWidget {
        int backs = 0;
        void keyPressEvent(QKeyEvent *event) override
        {
            if (UIKit::is_back_key(event)) {
                ++backs;
                event->accept();
                return;
            }
            QWidget::keyPressEvent(event);
        }
    };
    Stage stage;
    auto *screen = stage.put(new Screen);
    UIKit::apply_theme(screen);
    auto *row = new QWidget(screen);
    auto *row_layout = new QVBoxLayout(row);
    KitButton *button = UIKit::button(QStringLiteral("Проведено"));
    row_layout->addWidget(button);
    (new QVBoxLayout(screen))->addWidget(row);
    stage.show();
    stage.window->activateWindow();
    // A widget has the focus in Qt's sense just while its window is active, so the check below
    // would fail on an inactive window.
    QVERIFY(QTest::qWaitForWindowActive(stage.window.get()));
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    // Needed for the last case, where the raw pointer says nothing about whether the screen still
    // exists.
    QPointer<QWidget> screen_alive(screen);

    if (how == QLatin1String("free button"))
        delete button;
    else if (how == QLatin1String("free row"))
        delete row;
    else if (how == QLatin1String("clear focus"))
        button->clearFocus();
    else
        delete screen;
    // Lets work posted during the deletion run before the focus is examined.
    QCoreApplication::processEvents();

    if (how == QLatin1String("clear focus")) {
        // Taken on purpose (or by the window going inactive): not handed anywhere.
        QCOMPARE(QApplication::focusWidget(), nullptr);
        return;
    }
    if (how == QLatin1String("free screen")) {
        QVERIFY(!screen_alive);
        QVERIFY(QApplication::focusWidget() != screen); // nothing freed takes it
        return;
    }
    QCOMPARE(QApplication::focusWidget(), screen);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    // Escape and Alt+Left count once each. QTest also sends a press of Alt on its own, and that
    // must not count as a third.
    QCOMPARE(screen->backs, 2);
}

void TestUiKitFactories::back_keys_pass_from_a_button_to_its_screen()
{
    // Records the keys that the button leaves unhandled: Qt passes an ignored key press on to the
    // parent widget.
    struct Screen : QWidget {
        QList<int> keys;
        void keyPressEvent(QKeyEvent *event) override
        {
            if (event->key() != Qt::Key_Alt) // QTest presses the modifier on its own first
                keys << event->key();
        }
    };
    Screen screen;
    auto *layout = new QVBoxLayout(&screen);
    KitButton *first = UIKit::button(QStringLiteral("Первая"));
    layout->addWidget(first);
    layout->addWidget(UIKit::button(QStringLiteral("Вторая")));
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(first, Qt::Key_Escape);
    // The comparison covers the order and the number too, so a key that arrived twice would show.
    QCOMPARE(screen.keys, QList<int>({Qt::Key_Left, Qt::Key_Escape}));
}

void TestUiKitFactories::press_gives_one_tap_per_press()
{
    Stage stage;
    KitButton *b = stage.put(UIKit::button(QStringLiteral("Готово")));
    UIKit::animate_press(b); // already wired by the factory: stays one tap per press
    stage.show();
    // The mark on the button shows that it is already wired, which is what lets the second
    // animate_press() call do no harm.
    QVERIFY(b->property(UIKit::PRESS_MARK).toBool());
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, stage.at(b));
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, stage.at(b));
    QCOMPARE(Haptics::tap_count(), 2);
    // The counter and the fake system are checked separately: one counts the taps, the other holds
    // the duration of each pulse that reached the device.
    QCOMPARE(system_.vibrations, (QList<int>{Haptics::TAP_MS, Haptics::TAP_MS}));
}

void TestUiKitFactories::disabled_button_neither_animates_nor_vibrates()
{
    Stage stage;
    KitButton *b = stage.put(UIKit::button(QStringLiteral("Недоступна"), true));
    b->setEnabled(false);
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    stage.show();
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, stage.at(b));
    clock_.advance(200);
    KitTransform *t = KitTransform::find(b);
    // Both outcomes are fine: no transform was made, or there is one that has not moved.
    QVERIFY(!t || t->at_rest());
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, stage.at(b));
    QCOMPARE(Haptics::tap_count(), 0);
    QVERIFY(system_.vibrations.isEmpty());
    QCOMPARE(clicked.count(), 0);
}

void TestUiKitFactories::drag_off_a_button_brings_it_back()
{
    KitScreen screen;
    screen.bar()->setValue(100);
    KitButton *b = UIKit::button(QStringLiteral("В списке"));
    // Inserted among the list's own rows, so the drag that starts on it scrolls the list.
    UIKit::box_layout(screen.content)->insertWidget(5, b);
    screen.settle();
    QFETCH(Pointer, pointer);
    const QPoint from = screen.at(b);
    Gesture g(screen.handle(), pointer);
    g.press(from);
    clock_.advance(200);
    // After 200 ms the press has fully settled, so the way back starts from the smallest scale.
    QCOMPARE(KitTransform::find(b)->scale_x(), UIKit::PRESS_SCALE);
    g.move(from + QPoint(0, -20)); // the drag takes the press away
    g.release();
    clock_.advance(1000);
    QCOMPARE(KitTransform::find(b)->scale_x(), 1.0);

    // Pressed near its edge, and left by that edge in the same move that starts the drag.
    screen.settle();
    // A point 3 px below the top edge: for a height of 48 it lies 48 / 2 - 3 = 21 px above the
    // centre. Moving up by 20 then leaves the button and starts the drag at once.
    const QPoint edge = screen.at(b) - QPoint(0, b->height() / 2 - 3);
    Gesture near(screen.handle(), pointer);
    near.press(edge);
    clock_.advance(200);
    near.move(edge + QPoint(0, -20));
    near.release();
    clock_.advance(1000);
    QVERIFY(!b->isDown());
    QCOMPARE(KitTransform::find(b)->scale_x(), 1.0);
}

void TestUiKitFactories::refresh_button_spins_one_turn()
{
    Stage stage;
    KitButton *b = stage.put(UIKit::refresh_button());
    QCOMPARE(b->toolTip(), QStringLiteral("Обновить"));
    QCOMPARE(b->text(), QStringLiteral("⟳"));
    stage.show();
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, stage.at(b));
    clock_.advance(200);
    KitTransform *t = KitTransform::find(b);
    // 200 ms after the press the turn is under way and not yet complete.
    QVERIFY(t->rotation() > 0.0 && t->rotation() < 360.0);
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, stage.at(b));
    clock_.advance(1000);
    // A finished turn ends at 0 and not at 360, so the next one starts from the same angle.
    QCOMPARE(t->rotation(), 0.0);
    // Not on screen: no spin.
    std::unique_ptr<KitButton> loose(UIKit::refresh_button());
    UIKit::spin(loose.get());
    // A button that was never shown may have no transform; if it has one, it must not have turned.
    QVERIFY(!KitTransform::find(loose.get()) || KitTransform::find(loose.get())->rotation() == 0.0);
}

void TestUiKitFactories::primary_and_info_colours()
{
    for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT}) {
        // Set before the widgets are made, so each look and the colour it is compared with come
        // from the same palette.
        UIKit::set_theme_mode(mode);
        std::unique_ptr<KitButton> primary(UIKit::button(QStringLiteral("Войти"), true));
        QCOMPARE(primary->look().normal->fill, UIKit::ACCENT);
        // The call-to-action colour and the informational one are separate roles; a primary button
        // must not take the second.
        QVERIFY(primary->look().normal->fill != UIKit::ACCENT_INFO);
        QCOMPARE(primary->look().text, UIKit::ACCENT_TEXT);
        QCOMPARE(primary->look().text_disabled, UIKit::MUTED);
        QCOMPARE(primary->minimumHeight(), UIKit::CONTROL_HEIGHT);
        std::unique_ptr<KitButton> plain(UIKit::button(QStringLiteral("Назад")));
        QCOMPARE(plain->look().normal->fill, UIKit::SURFACE_ALT);
        QCOMPARE(plain->look().text_hover, UIKit::ACCENT);
        std::unique_ptr<KitPanel> chip(UIKit::info_chip(QStringLiteral("Теория")));
        QCOMPARE(chip->style()->fill, UIKit::ACCENT_INFO_SOFT);
        QCOMPARE(chip->findChild<QLabel *>()->palette().color(QPalette::WindowText), UIKit::ACCENT_INFO);
        std::unique_ptr<KitProgress> bar(UIKit::progress(0.5));
        // The progress bar has no look of its own to ask, so its fill is read from the theme that
        // applies to it.
        QCOMPARE(KitLook::theme_for(bar.get())->progress.fill->fill, UIKit::ACCENT_INFO);
        std::unique_ptr<KitButton> icon(UIKit::icon_button(QStringLiteral("☰"), QStringLiteral("Меню")));
        QCOMPARE(icon->minimumSize(), QSize(UIKit::ICON_SIZE, UIKit::ICON_SIZE));
        QCOMPARE(icon->font().pixelSize(), 18);
        QCOMPARE(icon->toolTip(), QStringLiteral("Меню"));
    }
}

void TestUiKitFactories::card_style_round_trips()
{
    std::unique_ptr<KitPanel> card(UIKit::card());
    // Keeping this reference is what allows the card to be put back exactly after a temporary
    // style.
    const StyleRef original = UIKit::card_style(card.get());
    QVERIFY(original);
    QCOMPARE(original->fill, UIKit::SURFACE);
    QCOMPARE(original->border_color, UIKit::BORDER);
    QCOMPARE(original->radius_top_left, UIKit::RADIUS);
    QCOMPARE(original->content_margin, QMargins(16, 16, 16, 16));
    QCOMPARE(original->shadow_size, 10);
    // Noted before the style changes: switching to the danger box and back must not leave the
    // content shifted.
    const QMargins margins = card->column()->contentsMargins();
    UIKit::set_card_style(card.get(), UIKit::_danger_box());
    QCOMPARE(UIKit::card_style(card.get())->border_color, UIKit::DANGER);
    UIKit::set_card_style(card.get(), original);
    QCOMPARE(UIKit::card_style(card.get()), original);
    QCOMPARE(card->column()->contentsMargins(), margins);
    // A null card gives an empty reference and not a crash.
    QCOMPARE(UIKit::card_style(nullptr), StyleRef());
}

void TestUiKitFactories::progress_clamps_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");
    QTest::newRow("above") << 1.7 << 1.0;
    QTest::newRow("below") << -0.2 << 0.0;
    QTest::newRow("inside") << 0.42 << 0.42;
    // Values that are not finite show as empty: infinity gives 0, unlike 1.7, which is cut to 1.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
}

void TestUiKitFactories::progress_clamps()
{
    QFETCH(double, value);
    QFETCH(double, shown);
    std::unique_ptr<KitProgress> bar(UIKit::progress(value));
    QCOMPARE(bar->value(), shown);
    // A valid value in between makes the next check count: a setter that merely ignored NaN would
    // leave 0.25 here and fail.
    bar->set_value(0.25);
    QCOMPARE(bar->value(), 0.25);
    bar->set_value(value); // set later, the same limits
    QCOMPARE(bar->value(), shown);
    QCOMPARE(bar->minimumSizeHint().height(), 8);
}

void TestUiKitFactories::skeleton_lists_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expected_rows");
    // Zero and negative counts still give one row, so a loading screen is not left blank.
    QTest::newRow("none asked") << 0 << 64 << 1;
    QTest::newRow("negative") << -3 << 64 << 1;
    QTest::newRow("three tall") << 3 << 118 << 3;
}

void TestUiKitFactories::skeleton_lists()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QFETCH(int, expected_rows);
    std::unique_ptr<QWidget> list(UIKit::skeleton_list(rows, height));
    const auto shimmers = list->findChildren<KitShimmer *>();
    QCOMPARE(shimmers.size(), expected_rows);
    for (KitShimmer *s : shimmers) {
        QCOMPARE(s->minimumHeight(), height);
        // Mouse events pass through the placeholder to whatever lies beneath it.
        QVERIFY(s->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(s->style()->fill, UIKit::SKELETON);
    }
    // Pulses only while shown, between 0.62 and 0.88.
    Stage stage;
    KitShimmer *shimmer = stage.put(UIKit::skeleton());
    // 0.6 lies just outside the range checked below, so that check also proves that the pulse has
    // started.
    QCOMPARE(shimmer->opacity(), 0.6);
    stage.show();
    clock_.advance(500);
    QVERIFY(shimmer->opacity() >= 0.62 && shimmer->opacity() <= 0.88);
    stage.window->hide();
    // Read after hiding: the phase must then stand still while the clock runs on.
    const double phase = shimmer->phase();
    clock_.advance(500);
    QCOMPARE(shimmer->phase(), phase);
}

void TestUiKitFactories::tile_styles_are_cached_per_palette()
{
    const StyleRef active = UIKit::tile_style(true);
    // Asking again gives the same reference as long as the palette stays the same.
    QCOMPARE(UIKit::tile_style(true), active);
    QVERIFY(UIKit::tile_style(false) != active);
    QCOMPARE(active->border_width, 2);
    QCOMPARE(active->fill, UIKit::ACCENT_SOFT);
    QCOMPARE(UIKit::tile_style_danger(false)->border_color, KitColor::at_opacity(UIKit::DANGER, 0.55));
    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    const StyleRef light = UIKit::tile_style(true);
    QVERIFY(light != active);
    QCOMPARE(light->border_color, UIKit::ACCENT);
    // Written as a literal because UIKit::ACCENT has changed with the mode by now.
    QCOMPARE(active->border_color, QColor(0xFF, 0x6B, 0x00)); // a tile holding the old one keeps it
}

void TestUiKitFactories::icon_texture_fallbacks()
{
    QVERIFY(UIKit::icon_texture(QString()).isNull());
    QVERIFY(UIKit::icon_texture(QStringLiteral(":/test/missing.png")).isNull());
    const QPixmap fallback =
        UIKit::icon_texture(QStringLiteral(":/test/missing.png"), QStringLiteral(":/test/fallback_icon.png"));
    QCOMPARE(fallback.size(), QSize(4, 4));
    QCOMPARE(UIKit::icon_texture(QStringLiteral("res://test/fallback_icon.png")).size(), QSize(4, 4));
    // Files outside the app package are never read as icons.
    QVERIFY(UIKit::icon_texture(QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/fallback_icon.png")).isNull());
}

void TestUiKitFactories::invalid_marks_and_clears()
{
    Stage stage;
    KitLineEdit *field = stage.put(UIKit::line_edit(QStringLiteral("Логин")));
    KitCheckBox *check = stage.put(UIKit::check_box(QStringLiteral("Согласен")));
    KitOptionButton *option = stage.put(UIKit::option_button({QStringLiteral("Один")}));
    QWidget *other = stage.put(UIKit::label(QStringLiteral("Прочее")));
    UIKit::invalid(field);
    UIKit::invalid(check);
    UIKit::invalid(option);
    // A plain label has no control look to give a red border to, so the mark shows as a tint on
    // its transform.
    UIKit::invalid(other);
    QCOMPARE(field->look().normal->border_color, UIKit::DANGER);
    QCOMPARE(field->look().normal->border_width, 2);
    QCOMPARE(field->look().focus->border_color, UIKit::ACCENT); // focus keeps the accent border
    // A check box is marked by its text colour, where the field above gets a border.
    QCOMPARE(check->look().text, UIKit::DANGER);
    QCOMPARE(option->look().normal->content_margin, QMargins(16, 16, 16, 16));
    QCOMPARE(KitTransform::find(other)->tint(), KitColor::rgba(1.0, 0.82, 0.82));
    QVERIFY(UIKit::is_invalid(field));

    QObject not_a_control;
    // A mixed list is fine: an object that is not a widget and a null entry are passed over, and
    // the entries after them are still cleared.
    UIKit::clear_invalid({field, check, &not_a_control, option, other, nullptr});
    // The boxes are compared by content, through the references, since the cleared field may hold
    // a different object with equal values.
    QCOMPARE(*field->look().normal, *UIKit::_box(UIKit::SURFACE_ALT, 10, 12));
    QCOMPARE(field->look().focus->border_color, UIKit::ACCENT);
    QCOMPARE(check->look().text, UIKit::TEXT);
    QCOMPARE(*option->look().normal, *UIKit::_box(UIKit::SURFACE_ALT));
    // At rest means that the tint is gone as well, not just any motion.
    QVERIFY(KitTransform::find(other)->at_rest());
    QVERIFY(!UIKit::is_invalid(field));
    UIKit::invalid(nullptr);
}

void TestUiKitFactories::animate_in_grows_in_a_box_and_rises_when_free()
{
    Stage stage;
    QLabel *boxed = stage.put(UIKit::label(QStringLiteral("В колонке")));
    // A child of the window that is in no layout, so its position is its own and can be animated.
    auto *free_node = new QLabel(QStringLiteral("Свободный"), stage.window.get());
    free_node->move(20, 300);
    stage.show();
    UIKit::animate_in(boxed, 0.1);
    UIKit::animate_in(free_node);
    KitTransform *t = KitTransform::find(boxed);
    QCOMPARE(t->opacity(), 0.0);
    // In a layout the position belongs to the layout, so the label grows in height from 0.97 and
    // its width scale stays at 1.
    QCOMPARE(t->scale_y(), 0.97);
    QCOMPARE(t->scale_x(), 1.0);
    // The free label starts 14 px below its place, 300 + 14 = 314, and rises back to 300.
    QCOMPARE(free_node->y(), 314);
    // The delay is given in seconds: 0.1 is 100 ms, and 50 have passed.
    clock_.advance(50); // still inside the delay
    QCOMPARE(t->opacity(), 0.0);
    clock_.advance(1000);
    QCOMPARE(t->opacity(), 1.0);
    QCOMPARE(t->scale_y(), 1.0);
    QCOMPARE(free_node->y(), 300);
    QCOMPARE(KitTransform::find(free_node)->opacity(), 1.0);
}

void TestUiKitFactories::animate_in_waits_for_the_screen()
{
    Stage stage;
    QLabel *later = UIKit::label(QStringLiteral("Позже"));
    UIKit::animate_in(later);
    // The label is not in a window yet, so nothing has begun; the motion waits until it is shown.
    QVERIFY(!KitTransform::find(later));
    stage.put(later);
    stage.show();
    QCOMPARE(KitTransform::find(later)->opacity(), 0.0);
    clock_.advance(500);
    QCOMPARE(KitTransform::find(later)->opacity(), 1.0);
    later->hide();
    later->show(); // once only
    // Read without moving the clock: a second run would have put the opacity back to 0, as after
    // the first show().
    QCOMPARE(KitTransform::find(later)->opacity(), 1.0);
}

void TestUiKitFactories::section_and_empty_state_parts()
{
    std::unique_ptr<QWidget> section(UIKit::section(QStringLiteral("Расписание"), QStringLiteral("на неделю")));
    // The title comes first and the subtitle second; without a subtitle no empty label is left
    // behind.
    const auto labels = section->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0)->font().pixelSize(), 20);
    QVERIFY(labels.at(0)->wordWrap());
    std::unique_ptr<QWidget> bare(UIKit::section(QStringLiteral("Без подписи")));
    QCOMPARE(bare->findChildren<QLabel *>().size(), 1);

    std::unique_ptr<QWidget> empty(UIKit::empty_state(QStringLiteral("✉"), QStringLiteral("Пусто"), {}, UIKit::DANGER));
    auto *badge = empty->findChild<KitPanel *>(QStringLiteral("EmptyBadge"));
    QVERIFY(badge);
    QCOMPARE(badge->size(), QSize(56, 56));
    QCOMPARE(badge->style()->fill, KitColor::at_opacity(UIKit::DANGER, 0.12));
    // The glyph and the title make two labels.
    QCOMPARE(empty->findChildren<QLabel *>().size(), 2); // no hint line without a hint

    std::unique_ptr<KitSpinner> spinner(UIKit::spinner());
    QCOMPARE(spinner->size(), QSize(28, 28));
    QCOMPARE(spinner->color(), UIKit::ACCENT);
    // Like the skeletons, the spinner and the divider do not take presses from what lies under
    // them.
    QVERIFY(spinner->testAttribute(Qt::WA_TransparentForMouseEvents));
    std::unique_ptr<QWidget> divider(UIKit::divider());
    QCOMPARE(divider->height(), 1);
    QVERIFY(divider->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void TestUiKitFactories::option_list_opens_in_the_menu_look_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("dark") << UIKit::MODE_DARK;
    QTest::newRow("light") << UIKit::MODE_LIGHT;
}

void TestUiKitFactories::option_list_opens_in_the_menu_look()
{
    QFETCH(QString, mode);
    UIKit::set_theme_mode(mode);
    Stage stage;
    KitOptionButton *option = stage.put(UIKit::option_button(
        {QStringLiteral("Тёмная тема"), QStringLiteral("Светлая тема"), QStringLiteral("Как в системе")}));
    stage.show();
    option->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView *list = option->view();
    // The open list lives in a window of its own, and that is what gets grabbed, frame included.
    QWidget *popup = list->window();
    QVERIFY(popup->isVisible());
    const QImage picture = popup->grab().toImage();
    // Reads the colour near the right end of a row, away from the start of the text. The row's
    // rectangle is in viewport coordinates and is mapped to the popup first. The grabbed image is
    // in device pixels: at a ratio of 2, the point (100, 20) is read at (200, 40).
    auto colour_at = [&](int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        const QPoint p = list->viewport()->mapTo(popup, QPoint(r.right() - 4, r.center().y()));
        return QColor(picture.pixel(p * picture.devicePixelRatio()));
    };
    // A row at rest lies on the menu's panel; the current one on the hover fill.
    QCOMPARE(colour_at(1), UIKit::SURFACE_ALT);
    QCOMPARE(colour_at(2), UIKit::SURFACE_ALT);
    // Row 0 is the current one, because nothing else has been chosen since the button was made.
    QVERIFY(colour_at(0) != UIKit::SURFACE_ALT);
    QCOMPARE(list->font().pixelSize(), UIKit::BODY_FONT_SIZE);
    option->hidePopup();
}

// Provides main() for this test program; the .moc include after it is needed for the Q_OBJECT
// class declared above.
QTEST_MAIN(TestUiKitFactories)
#include "tst_ui_kit_factories.moc"
