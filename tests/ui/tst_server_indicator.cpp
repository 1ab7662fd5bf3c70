/*
 * Drives a ServerIndicator in a shown window against a fake server and checks its state, caption,
 * colours, input handling and details dialog. The config points the ApiClient at the server, the
 * client probes /health, and the indicator follows what the client reports. Two kinds of time are
 * in play: replies arrive through the event loop, so tests wait for them with QTRY macros, while
 * latencies, long presses, timeouts and animation frames move only when a test advances the
 * TestClock. Tests that leave a probe or timer running call settle() so that it ends before the
 * next step or the teardown.
 */
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "platform/app_lifecycle.h"
#include "services/api_client.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "ui/kit_dialog.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "ui/server_indicator.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>
#include <QTextLayout>

#include <memory>

Q_DECLARE_METATYPE(FakeReply)

namespace {

// The three fields are the ones that the details dialog joins into its server line.
const QJsonObject kHealthBody{{"status", "ok"}, {"mode", "normal"}, {"version", "2.4.1"}};

QString text_of(const QWidget *root, const QString &name)
{
    // A missing root and a missing label both give an empty string, so comparing with a non-empty
    // text also proves that the label exists.
    const auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QString();
}

// A shown text with the invisible line-break controls taken out, as a reader would type it.
QString as_typed(QString text)
{
    // U+2060 forbids a break without being visible and U+00A0 is a space that does not break;
    // neither would match text typed with plain characters.
    return text.remove(QChar(0x2060)).replace(QChar(0x00A0), u' ');
}

// The lines, by first character, that the characters [from, to) fall on at a wrapping width.
QSet<int> lines_of(const QString &text, const QFont &font, int width, qsizetype from, qsizetype to)
{
    // Repeats the wrapping of a label at a chosen width without having to show and resize one.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
    QSet<int> lines;
    // The range is half open. Each line is known by the position of its first character, so the
    // set holds one entry per line touched, and a size of 1 means that the range was not split.
    for (qsizetype i = from; i < to; ++i)
        lines.insert(layout.lineForTextPosition(int(i)).textStart());
    return lines;
}

} // namespace

class TestServerIndicator : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void before_any_check_it_is_muted_and_steady();
    void follows_the_monitor_through_a_check();
    void full_captions();
    void alive_through_an_ordinary_request();
    void offline_server();
    void details_hint_keeps_the_address_on_one_line();
    void details_server_line_data();
    void details_server_line();
    void tap_runs_a_check_and_long_press_opens_the_details();
    void info_button_opens_the_details();
    void info_button_is_a_finger_sized_target();
    void clicks_near_the_info_corners_open_the_details_data();
    void clicks_near_the_info_corners_open_the_details();
    void clicks_through_the_window_data();
    void clicks_through_the_window();
    void copy_puts_the_address_on_the_clipboard();
    void check_button_hides_and_the_same_dialog_comes_back();
    void close_frees_the_dialog();
    void reopened_dialog_stays_below_the_layers_above_it();
    void dismissing_frees_the_dialog_data();
    void dismissing_frees_the_dialog();
    void returning_to_the_app_shows_the_monitor_state();
    void a_check_that_ends_after_the_indicator_is_gone_is_ignored();
    void pulse_moves_the_dot_between_full_and_faint();
    void a_theme_switch_recolours_the_chip_data();
    void a_theme_switch_recolours_the_chip();

private:
    // Waits until every probe sent so far has come back.
    void settle();
    void press(int hold_ms);
    // Handed out for reading; the window keeps the ownership.
    ServerIndicator *indicator() const { return indicator_; }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<MemoryTokenHolder> holder_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<QWidget> window_;
    // Becomes a child of window_ when the layout takes it, so the window deletes it. Valid from
    // init() until cleanup() resets the window.
    ServerIndicator *indicator_ = nullptr;
};

// Builds the whole chain from the data folder up to a visible window, each object after the ones
// it refers to.
void TestServerIndicator::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    // The mode is shared by the whole process, so it is set here for every test rather than
    // inherited from the one before.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    server_ = std::make_unique<FakeSchoolServer>();
    // When this fails, Qt Test skips the test function, so no test runs against a server that did
    // not start.
    QVERIFY(server_->start());
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody));
    config_ = std::make_unique<Config>(dir_->folder(), *system_);
    config_->save_overrides(server_->base_url(), "");
    holder_ = std::make_unique<MemoryTokenHolder>();
    // Client and holder need each other: the client gets the holder's pointer first, and attach()
    // then closes the loop.
    api_ = std::make_unique<ApiClient>(*config_, *clock_, holder_.get());
    holder_->attach(api_.get());

    window_ = std::make_unique<QWidget>();
    window_->resize(400, 700);
    UIKit::apply_theme(window_.get());
    auto *layout = new QVBoxLayout(window_.get());
    indicator_ = new ServerIndicator(*api_, *config_);
    // The layout is installed on the window, so adding the indicator also makes the window its
    // parent.
    layout->addWidget(indicator_, 0, Qt::AlignCenter);
    window_->show();
    // Later tests send events through the window's native handle and need it on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestServerIndicator::cleanup()
{
    // Exact reverse of the order in init(): each object goes before the ones it holds references
    // to, and the indicator goes with the window while the client and the config still exist.
    window_.reset();
    api_.reset();
    holder_.reset();
    config_.reset();
    server_.reset();
    kit_.reset();
    clock_.reset();
    system_.reset();
    dir_.reset();
}

void TestServerIndicator::settle()
{
    // Health monitoring keeps one timer pending for as long as it runs, so that one is left out.
    // With monitoring on, two pending timers count as 1 and the wait goes on; one counts as 0 and
    // ends it.
    QTRY_COMPARE(clock_->pending_timers() - (api_->is_health_monitoring() ? 1 : 0), 0);
    // Delivers what the last finished timer or reply has queued.
    QCoreApplication::processEvents();
}

void TestServerIndicator::press(int hold_ms)
{
    // A quarter of the width left of the middle, on a chip 200 wide 50 to the left, which keeps
    // clear of the info button at the right edge.
    const QPoint centre = indicator_->rect().center() - QPoint(indicator_->width() / 4, 0);
    QTest::mousePress(indicator_, Qt::LeftButton, {}, centre);
    // The hold passes on the test clock between press and release, so a long press costs no real
    // time.
    clock_->advance(hold_ms);
    QTest::mouseRelease(indicator_, Qt::LeftButton, {}, centre);
}

// The fixture starts no probe, so the first state can be seen. Its caption is the same as during a
// check; only the state, the colour and the still dot tell the two apart.
void TestServerIndicator::before_any_check_it_is_muted_and_steady()
{
    QCOMPARE(indicator_->state(), ServerIndicator::State::UNKNOWN);
    QCOMPARE(indicator_->dot()->dot_color(), UIKit::MUTED);
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Проверка…"));
    QVERIFY(!indicator_->is_pulsing());
    QCOMPARE(indicator_->style()->border_color, KitColor::at_opacity(UIKit::MUTED, 0.55));
    QCOMPARE(indicator_->info_button()->toolTip(), QStringLiteral("Подробнее о сервере"));
    // The button never takes the keyboard focus, so using it leaves the focus where it was.
    QCOMPARE(indicator_->info_button()->focusPolicy(), Qt::NoFocus);
}

void TestServerIndicator::follows_the_monitor_through_a_check()
{
    // The delayed reply keeps the probe open long enough to read the checking state and to move
    // the clock.
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody).after_ms(100));
    api_->check_health();
    QCOMPARE(indicator_->state(), ServerIndicator::State::CHECKING);
    QCOMPARE(indicator_->dot()->dot_color(), UIKit::WARNING);
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Проверка…"));
    QVERIFY(indicator_->is_pulsing());
    clock_->advance(42);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    QCOMPARE(indicator_->dot()->dot_color(), UIKit::SUCCESS);
    // The latency is measured on the test clock: 42 ms were advanced, whatever the reply's own
    // delay was.
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Онлайн · 42 мс"));
    QCOMPARE(indicator_->caption()->palette().color(QPalette::WindowText), UIKit::SUCCESS);
    QCOMPARE(indicator_->style()->border_color, KitColor::at_opacity(UIKit::SUCCESS, 0.55));
    QVERIFY(!indicator_->is_pulsing());
    // The dot has to return to full opacity, at whatever point of the pulse the check ended.
    QCOMPARE(indicator_->dot()->opacity(), 1.0);
}

void TestServerIndicator::full_captions()
{
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody).after_ms(100));
    // False selects the long captions, true the short ones.
    indicator_->setup(false);
    api_->check_health();
    clock_->advance(42);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Сервер онлайн · 42 мс"));
    // Switching rewrites the caption at once and keeps the measured latency, without another
    // check.
    indicator_->setup(true);
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Онлайн · 42 мс"));
}

void TestServerIndicator::alive_through_an_ordinary_request()
{
    server_->route("GET", "/materials", FakeReply::json(200, QJsonObject{{"items", QJsonArray()}}));
    auto task = api_->get_json("/materials");
    // The test asks for no probe: a successful answer to any request is enough for the monitor to
    // report the server as online.
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    // No latency was measured, so the chip shows none, while the details below print 0 мс.
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Онлайн"));
    indicator_->setup(false);
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Сервер онлайн"));
    indicator_->open_details();
    QCOMPARE(text_of(indicator_->details(), "DetailsStatus"), QStringLiteral("онлайн · 0 мс"));
    settle();
}

void TestServerIndicator::offline_server()
{
    // The client was built before this change and the first server still runs, so reaching OFFLINE
    // also proves that the probe takes its address from the config when it is sent.
    config_->save_overrides(server_->closed_base_url(), "");
    api_->check_health();
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::OFFLINE);
    QCOMPARE(indicator_->dot()->dot_color(), UIKit::DANGER);
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Нет связи"));
    indicator_->open_details();
    KitDialog *details = indicator_->details();
    QVERIFY(details && details->isVisible());
    QCOMPARE(details->title_label()->text(), QStringLiteral("Сервер"));
    QCOMPARE(text_of(details, "DetailsStatus"), QStringLiteral("нет связи с сервером"));
    // Without a health body there is nothing to describe, so the label is not created at all.
    QVERIFY(!details->findChild<QLabel *>("DetailsServer"));
    QCOMPARE(text_of(details, "DetailsApi"), config_->api_base_url());
    QCOMPARE(text_of(details, "DetailsWs"), config_->ws_url());
    // The hint carries invisible break controls inside the address, so it only matches after
    // as_typed().
    QVERIFY(as_typed(text_of(details, "DetailsHint")).contains(QStringLiteral("http://<IP компьютера>:8000.")));
    auto *field = details->findChild<KitLineEdit *>("DetailsAddressField");
    // Read-only, so the address can be selected but not changed here.
    QVERIFY(field && field->isReadOnly());
    QCOMPARE(field->text(), config_->api_base_url());
    settle();
}

void TestServerIndicator::details_hint_keeps_the_address_on_one_line()
{
    indicator_->open_details();
    auto *hint = indicator_->details()->findChild<QLabel *>("DetailsHint");
    QVERIFY(hint && hint->wordWrap());
    const QString shown = hint->text();
    const qsizetype from = shown.indexOf(QStringLiteral("http:"));
    // Adding the 4 characters of the port makes this an exclusive end.
    const qsizetype to = shown.indexOf(QStringLiteral("8000")) + 4;
    // A missing port would give -1 + 4 = 3, which the second condition catches, because the
    // address starts further into the text.
    QVERIFY(from >= 0 && to > from);
    const QString typed = as_typed(shown);
    // Taking out the controls shifts the positions, so they are looked up again in the cleaned
    // text.
    const qsizetype typed_from = typed.indexOf(QStringLiteral("http:"));
    const qsizetype typed_to = typed.indexOf(QStringLiteral("8000")) + 4;
    bool typed_splits = false;
    // Goes through 91 widths in steps of 2, because where a line breaks depends on the font and
    // the width.
    for (int width = 240; width <= 420; width += 2) {
        QCOMPARE(lines_of(shown, hint->font(), width, from, to).size(), 1);
        // One split is enough; after it the second layout is skipped.
        typed_splits = typed_splits || lines_of(typed, hint->font(), width, typed_from, typed_to).size() > 1;
    }
    // The same text as typed does split the address at some of these widths.
    QVERIFY(typed_splits);
}

void TestServerIndicator::details_server_line_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("line"); // empty: no line
    QTest::newRow("all three") << kHealthBody << QStringLiteral("ok · режим: normal · версия: 2.4.1");
    // Absent fields leave neither their label nor a separator behind.
    QTest::newRow("only a mode") << QJsonObject{{"mode", "dev"}} << QStringLiteral("режим: dev");
    // Empty values count as absent, and with none left the line itself disappears.
    QTest::newRow("all empty") << QJsonObject{{"status", ""}, {"mode", ""}, {"version", ""}} << QString();
    // Markup from the server has to appear as literal characters.
    QTest::newRow("status as it came") << QJsonObject{{"status", "<b>OK</b>"}} << QStringLiteral("<b>OK</b>");
}

void TestServerIndicator::details_server_line()
{
    QFETCH(QJsonObject, body);
    QFETCH(QString, line);
    // The delay keeps the reply away until the clock has moved by the 17 ms expected below.
    server_->route("GET", "/health", FakeReply::json(200, body).after_ms(50));
    api_->check_health();
    clock_->advance(17);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    indicator_->open_details();
    KitDialog *details = indicator_->details();
    QCOMPARE(text_of(details, "DetailsStatus"), QStringLiteral("онлайн · 17 мс"));
    auto *server_line = details->findChild<QLabel *>("DetailsServer");
    // The label must exist exactly when a text is expected; an empty expected line stands for no
    // label.
    QCOMPARE(server_line != nullptr, !line.isEmpty());
    if (server_line) {
        QCOMPARE(server_line->text(), line);
        // With the default automatic format, a QLabel would render the tags of the last row as
        // bold text.
        QCOMPARE(server_line->textFormat(), Qt::PlainText);
    }
    settle();
}

void TestServerIndicator::tap_runs_a_check_and_long_press_opens_the_details()
{
    // 300 ms stays under the long-press limit of 450, so the release counts as a tap and starts a
    // check.
    press(300);
    QCOMPARE(indicator_->state(), ServerIndicator::State::CHECKING);
    QVERIFY(!indicator_->details());
    QTRY_COMPARE(server_->requests_to("/health").size(), 1);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    // Ends the first probe completely, so that advancing the clock below moves only the long
    // press.
    settle();

    // Pressed step by step instead of through press(), because the dialog has to be looked at
    // while the button is still down.
    const QPoint centre = indicator_->rect().center() - QPoint(indicator_->width() / 4, 0);
    QTest::mousePress(indicator_, Qt::LeftButton, {}, centre);
    // The last millisecond before the limit: 449 opens nothing, one more does.
    clock_->advance(449);
    QVERIFY(!indicator_->details());
    clock_->advance(1);
    // Open while still held.
    QVERIFY(indicator_->details() && indicator_->details()->isVisible());
    // Letting go after the long press starts no check of its own.
    QSignalSpy probes(api_.get(), &ApiClient::health_check_started);
    QTest::mouseRelease(indicator_, Qt::LeftButton, {}, centre);
    QCOMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    // The spy was created after the dialog had opened, so it counts only what the release causes.
    // It reacts at once, whereas a request would reach the server later.
    QCOMPARE(probes.count(), 0);
    // Still the single request from the tap: opening the details does not probe either.
    QCOMPARE(server_->requests_to("/health").size(), 1);
}

void TestServerIndicator::info_button_opens_the_details()
{
    QTest::mouseClick(indicator_->info_button(), Qt::LeftButton);
    QVERIFY(indicator_->details() && indicator_->details()->isVisible());
    // The state is unchanged, so the click was not also taken as a tap on the chip.
    QCOMPARE(indicator_->state(), ServerIndicator::State::UNKNOWN);
    QVERIFY(indicator_->details()->findChild<QWidget *>("ServerDetailsContent")->minimumWidth() >= 330);
}

void TestServerIndicator::info_button_is_a_finger_sized_target()
{
    // Pins the scale to one to one, so the plain 44s below are in the same unit as the widget
    // sizes.
    QCOMPARE(UIKit::px(44), 44);
    KitButton *info = indicator_->info_button();
    QVERIFY(info->width() >= 44 && info->height() >= 44);
    QVERIFY(indicator_->height() >= 44);
    // The target reaches the chip's edges: a press beside it falls on nothing but the "i".
    const QRect in_chip(info->mapTo(indicator_, QPoint(0, 0)), info->size());
    // QRect::right() and bottom() name the last pixel inside, on both sides of the comparison, so
    // equal values mean that the edges coincide.
    QCOMPARE(in_chip.right(), indicator_->rect().right());
    QCOMPARE(in_chip.top(), 0);
    QCOMPARE(in_chip.bottom(), indicator_->rect().bottom());
    // The large target must not enlarge the glyph: its font stays at size 12.
    QCOMPARE(info->font().pixelSize(), UIKit::font(12).pixelSize());
}

void TestServerIndicator::clicks_near_the_info_corners_open_the_details_data()
{
    QTest::addColumn<QPoint>("corner"); // 0 or 1 on each axis: which side of the button
    QTest::newRow("top left") << QPoint(0, 0);
    QTest::newRow("top right") << QPoint(1, 0);
    QTest::newRow("bottom left") << QPoint(0, 1);
    QTest::newRow("bottom right") << QPoint(1, 1);
}

void TestServerIndicator::clicks_near_the_info_corners_open_the_details()
{
    QFETCH(QPoint, corner);
    KitButton *info = indicator_->info_button();
    const int inset = 3;
    // Each point lies 3 pixels inside its corner. On a button 44 wide, the left one is at 3 and
    // the right one at 44 - 1 - 3 = 40.
    const QPoint local(corner.x() ? info->width() - 1 - inset : inset, corner.y() ? info->height() - 1 - inset : inset);
    // Far from the glyph, yet still the button's: delivered through the window's hit test.
    const QPoint at = info->mapTo(window_.get(), local);
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QVERIFY(indicator_->details() && indicator_->details()->isVisible());
    QCOMPARE(indicator_->state(), ServerIndicator::State::UNKNOWN);
    // No request either, so the chip under the button did not treat the press as a tap.
    QCOMPARE(server_->requests_to("/health").size(), 0);
}

void TestServerIndicator::clicks_through_the_window_data()
{
    QTest::addColumn<QString>("target");
    // True when the click should open the dialog, false when it should reach the chip and start a
    // check.
    QTest::addColumn<bool>("details");
    QTest::newRow("info button") << QStringLiteral("ServerInfoButton") << true;
    QTest::newRow("caption") << QStringLiteral("ServerCaption") << false;
    QTest::newRow("dot") << QStringLiteral("StatusDot") << false;
}

void TestServerIndicator::clicks_through_the_window()
{
    QFETCH(QString, target);
    QFETCH(bool, details);
    // Delivered as the platform does it, so the window's hit test picks the receiver.
    auto *widget = indicator_->findChild<QWidget *>(target);
    QVERIFY(widget);
    const QPoint at = widget->mapTo(window_.get(), widget->rect().center());
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // No dialog at all counts as closed, so the rows that expect none need no separate check.
    QCOMPARE(indicator_->details() && indicator_->details()->isVisible(), details);
    QCOMPARE(indicator_->state(), details ? ServerIndicator::State::UNKNOWN : ServerIndicator::State::CHECKING);
    // The caption and dot rows have started a probe that must end before the teardown.
    settle();
}

void TestServerIndicator::copy_puts_the_address_on_the_clipboard()
{
    indicator_->open_details();
    auto *copy = indicator_->details()->findChild<KitButton *>("DetailsCopy");
    QVERIFY(copy);
    QCOMPARE(copy->text(), QStringLiteral("Скопировать адрес"));
    copy->click();
    // Expects the address that the config currently holds, the same one the dialog shows.
    QCOMPARE(QGuiApplication::clipboard()->text(), config_->api_base_url());
    // The changed label is the confirmation; the dialog stays open.
    QCOMPARE(copy->text(), QStringLiteral("Скопировано"));
    QVERIFY(indicator_->details()->isVisible());
}

void TestServerIndicator::check_button_hides_and_the_same_dialog_comes_back()
{
    indicator_->open_details();
    // A QPointer turns null when its object is deleted, which tells a hidden dialog from a
    // destroyed one.
    QPointer<KitDialog> first = indicator_->details();
    first->findChild<KitButton *>("DetailsCopy")->click();
    first->findChild<KitButton *>("DetailsCheck")->click();
    QVERIFY(first);
    QVERIFY(!first->isVisible());
    QCOMPARE(indicator_->state(), ServerIndicator::State::CHECKING);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    clock_->advance(400); // the buttons' press motion ends
    settle();

    // The same dialog comes back with the copied button, and with what the check found: the
    // chip and the dialog never disagree.
    press(450);
    QCOMPARE(indicator_->details(), first.data());
    QVERIFY(first->isVisible());
    // The clock stood still between the probe and its reply, so the latency is 0; the 400 ms above
    // passed after the result.
    QCOMPARE(text_of(first, "DetailsStatus"), QStringLiteral("онлайн · 0 мс"));
    QCOMPARE(text_of(first, "DetailsServer"), QStringLiteral("ok · режим: normal · версия: 2.4.1"));
    QCOMPARE(first->findChild<KitButton *>("DetailsCopy")->text(), QStringLiteral("Скопировано"));
}

void TestServerIndicator::reopened_dialog_stays_below_the_layers_above_it()
{
    auto *layers = new LayerHost(window_.get());
    auto *maintenance = new Layer(LayerHost::MAINTENANCE_OVERLAY);
    layers->add_layer(maintenance);
    auto *toasts = new Layer(LayerHost::TOASTS);
    layers->add_layer(toasts);
    auto *help = new Layer(LayerHost::HELP);
    layers->add_layer(help);
    // A parent lists its child widgets from bottom to top, so a smaller index lies lower. The
    // dialog must be among the window's children, above the help layer and below the toasts and
    // the maintenance overlay. It is looked up anew on each call, so the check also fits the
    // reopened dialog.
    const auto below_layers_above = [&] {
        const QObjectList stack = window_->children();
        const qsizetype at = stack.indexOf(indicator_->details());
        return at >= 0 && at < stack.indexOf(toasts) && at < stack.indexOf(maintenance) && at > stack.indexOf(help);
    };
    indicator_->open_details();
    QVERIFY(below_layers_above());
    QPointer<KitDialog> first = indicator_->details();
    // Pressed from the keyboard, the check leaves the keys with the chip, not with whatever
    // control follows the dialog.
    indicator_->window()->activateWindow();
    // Keyboard focus is only reported inside the active window, so the focus check below depends
    // on this wait.
    QVERIFY(QTest::qWaitForWindowActive(indicator_->window()));
    KitButton *check = first->findChild<KitButton *>("DetailsCheck");
    check->setFocus(Qt::TabFocusReason);
    // Space triggers a focused button when it is released; keyClick() sends both the press and the
    // release.
    QTest::keyClick(check, Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), indicator_);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    clock_->advance(400);
    settle();
    indicator_->open_details();
    QCOMPARE(indicator_->details(), first.data());
    // Raising the dialog to the very top on reopening would move it to the end of the child list
    // and fail here.
    QVERIFY(below_layers_above());
}

void TestServerIndicator::dismissing_frees_the_dialog_data()
{
    QTest::addColumn<QString>("how");
    // Each row names a branch in dismissing_frees_the_dialog(); the touch row is the one that
    // falls through to the last.
    QTest::newRow("escape") << "escape";
    QTest::newRow("back") << "back";
    QTest::newRow("tap outside") << "tap";
    QTest::newRow("touch outside") << "touch";
}

void TestServerIndicator::dismissing_frees_the_dialog()
{
    QFETCH(QString, how);
    indicator_->open_details();
    QPointer<KitDialog> dialog = indicator_->details();
    QWindow *handle = window_->windowHandle();
    window_->activateWindow();
    // Created before the first click, so a close signal caused by the tap on the panel would be
    // counted too.
    QSignalSpy closed(dialog.data(), &KitDialog::closed);
    // A tap on the panel itself keeps it.
    const QPoint on_panel = dialog->panel()->mapTo(window_.get(), dialog->panel()->rect().center());
    QTest::mouseClick(handle, Qt::LeftButton, {}, on_panel);
    QVERIFY(dialog->isVisible());
    // Halfway across and 4 pixels below the dialog's top edge: still on the dialog widget, but
    // outside its panel.
    const QPoint outside = dialog->mapTo(window_.get(), QPoint(dialog->width() / 2, 4));
    if (how == "escape") {
        QTest::keyClick(handle, Qt::Key_Escape);
    } else if (how == "back") {
        QTest::keyClick(handle, Qt::Key_Back);
    } else if (how == "tap") {
        QTest::mouseClick(handle, Qt::LeftButton, {}, outside);
    } else {
        // Static, so that one touch device serves the whole process.
        static QPointingDevice *screen = QTest::createTouchDevice();
        // The temporary event sequence is sent when the statement ends, so press and release
        // arrive as two separate events.
        QTest::touchEvent(handle, screen).press(0, outside, handle);
        QTest::touchEvent(handle, screen).release(0, outside, handle);
    }
    // The signal comes at once and exactly once; the deletion follows through the event loop,
    // which is why the next line waits.
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(!dialog);
    QVERIFY(!indicator_->details());
}

void TestServerIndicator::close_frees_the_dialog()
{
    indicator_->open_details();
    QPointer<KitDialog> first = indicator_->details();
    first->findChild<KitButton *>("DetailsClose")->click();
    QTRY_VERIFY(!first);
    // After the deletion the indicator reports no dialog instead of keeping the old pointer.
    QVERIFY(!indicator_->details());
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody));
    api_->check_health();
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    settle();
    // Has to build a new dialog, and fill it with the result of a check that ran while none was
    // open.
    indicator_->open_details();
    QVERIFY(indicator_->details());
    QCOMPARE(text_of(indicator_->details(), "DetailsStatus"), QStringLiteral("онлайн · 0 мс"));
}

void TestServerIndicator::returning_to_the_app_shows_the_monitor_state()
{
    AppLifecycle lifecycle;
    // Client and indicator listen to the same lifecycle: the client starts the probe on return,
    // and the indicator refreshes what it shows.
    api_->watch_lifecycle(lifecycle);
    indicator_->watch_lifecycle(lifecycle);
    api_->check_health();
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    settle();

    // The server stops answering while the app is away: the return shows the last known state
    // at once, then follows the probe that the return starts.
    FakeReply silent;
    // The server takes the request but never replies, so only the client's time limit can end the
    // probe.
    silent.never = true;
    server_->route("GET", "/health", silent);
    lifecycle.notify_state(Qt::ApplicationSuspended);
    lifecycle.notify_state(Qt::ApplicationActive);
    // Read before the event loop runs again, so this is the remembered state and not the result of
    // a new probe.
    QCOMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    // One request from the check above and one from the return.
    QTRY_COMPARE(server_->requests_to("/health").size(), 2);
    QCOMPARE(indicator_->state(), ServerIndicator::State::CHECKING);
    // Uses up the probe's time limit on the test clock, without four real seconds of waiting.
    clock_->advance(4000);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::OFFLINE);
    QCOMPARE(indicator_->caption()->text(), QStringLiteral("Нет связи"));
    settle();
}

void TestServerIndicator::a_check_that_ends_after_the_indicator_is_gone_is_ignored()
{
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody).after_ms(50));
    // A second indicator on the same client, without a parent, so the test can delete it while its
    // probe is open.
    auto *loose = new ServerIndicator(*api_, *config_);
    QPointer<ServerIndicator> guard(loose);
    loose->check_now();
    QCOMPARE(loose->state(), ServerIndicator::State::CHECKING);
    delete loose;
    // The fixture's own indicator follows the same client. Its change to ONLINE proves that the
    // reply was processed after the other one had been deleted.
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::ONLINE);
    QVERIFY(!guard);
    settle();
}

void TestServerIndicator::pulse_moves_the_dot_between_full_and_faint()
{
    // The long delay keeps the check open while the frames are stepped through.
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody).after_ms(5000));
    api_->check_health();
    QVERIFY(indicator_->is_pulsing());
    // The pulse starts from full opacity, so the first half only fades.
    QCOMPARE(indicator_->dot()->opacity(), 1.0);
    double lowest = 1.0;
    for (int i = 0; i < 28; ++i) { // 16 ms frames up to about 0.45 s
        clock_->advance(16);
        // Keeps the minimum over all frames, because the lowest point need not fall on the last
        // one.
        lowest = std::min(lowest, indicator_->dot()->opacity());
    }
    // 28 frames of 16 ms make 448 ms, about half a cycle. The dot must come close to its floor of
    // 0.3 and never go below it; a failure prints the value reached.
    QVERIFY2(lowest < 0.35 && lowest >= 0.3, qPrintable(QString::number(lowest)));
    for (int i = 0; i < 28; ++i)
        clock_->advance(16);
    // Another 448 ms bring the dot back near full, about 0.9 s after the start.
    QVERIFY(indicator_->dot()->opacity() > 0.9);
    // Takes the clock past the probe's time limit, which ends the check and with it the pulse.
    clock_->advance(4000);
    QTRY_COMPARE(indicator_->state(), ServerIndicator::State::OFFLINE);
    QVERIFY(!indicator_->is_pulsing());
    QCOMPARE(indicator_->dot()->opacity(), 1.0);
}

void TestServerIndicator::a_theme_switch_recolours_the_chip_data()
{
    QTest::addColumn<int>("reach"); // 0: not checked yet, 1: the server answers, 2: it does not
    QTest::addColumn<ServerIndicator::State>("state");
    QTest::newRow("before a check") << 0 << ServerIndicator::State::UNKNOWN;
    QTest::newRow("online") << 1 << ServerIndicator::State::ONLINE;
    QTest::newRow("offline") << 2 << ServerIndicator::State::OFFLINE;
}

void TestServerIndicator::a_theme_switch_recolours_the_chip()
{
    QFETCH(int, reach);
    QFETCH(ServerIndicator::State, state);
    if (reach == 2)
        config_->save_overrides(server_->closed_base_url(), "");
    // With reach 0 no check runs, so the chip keeps its first state and muted colour.
    if (reach > 0) {
        api_->check_health();
        QTRY_COMPARE(indicator_->state(), state);
    }
    // color_of() follows the current theme, so the dark value has to be read before the switch.
    const QColor dark = ServerIndicator::color_of(state);
    UIKit::set_theme_mode(UIKit::MODE_LIGHT);
    // Carries the new theme to widgets that were built and coloured under the old one.
    UIKit::refresh_theme_nodes(window_.get());
    const QColor color = ServerIndicator::color_of(state);
    // If both themes used the same colour, the comparisons below would pass without any
    // recolouring.
    QVERIFY(color != dark);
    QCOMPARE(indicator_->caption()->palette().color(QPalette::WindowText), color);
    QCOMPARE(indicator_->dot()->dot_color(), color);
    QCOMPARE(indicator_->style()->fill, UIKit::SURFACE_ALT);
    QCOMPARE(indicator_->style()->border_color, KitColor::at_opacity(color, ServerIndicator::BORDER_ALPHA));
    QCOMPARE(indicator_->info_button()->look().text, UIKit::MUTED);
    // What is painted: the caption on the chip's fill, read back from the gap before the caption.
    QLabel *caption = indicator_->caption();
    // 3 pixels left of the caption and halfway down, where the chip's fill shows and no letter
    // covers it.
    const QPoint gap = caption->mapTo(indicator_, QPoint(-UIKit::px(3), caption->height() / 2));
    const QColor fill = indicator_->grab().toImage().pixelColor(gap);
    // 4.5 is the usual minimum contrast for text of normal size; a failure prints both colours.
    QVERIFY2(UIKit::contrast_ratio(color, fill) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2").arg(color.name(), fill.name())));
    // Restores the shared mode. A failed check above returns before this line, and init() sets the
    // dark mode again for the next row.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

QTEST_MAIN(TestServerIndicator)
#include "tst_server_indicator.moc"
