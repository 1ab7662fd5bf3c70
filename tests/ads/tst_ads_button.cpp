/*
 * Drives an AdsButton through an AdsService and checks its label, its enabled and busy states and
 * the toasts it causes. The plugin is played by two fake objects and time by a clock that the
 * tests move, so no test waits for a real advert. init() builds a fresh set of objects without the
 * plugin; tests that need it call add_plugin(), and show_button() puts the button into the window.
 * A test then presses the button and emits the fakes' signals in the order the plugin would.
 * cleanup() takes the set apart in dependency order.
 */
#include "ads/ads_button.h"
#include "ads/ads_service.h"
#include "fake_ads_plugin.h"
#include "fake_system_services.h"
#include "platform/plugin_registry.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/layer_host.h"
#include "ui/ui_kit.h"
#include "ui/window_toasts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTest>

#include <memory>

// Qt Test runs the private slots as tests, with init() and cleanup() around each run. A slot whose
// name ends in _data fills the table for the test of the same name, which then runs once for each
// row.
class TestAdsButton : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void starts_with_the_default_label();
    void without_the_plugin_the_press_explains_at_once();
    void a_failed_initialisation_is_not_waited_for_again();
    void pressed_while_initialised_goes_straight_to_loading();
    void waits_for_initialisation_then_asks_for_the_advert();
    void initialisation_that_times_out_restores_the_label();
    void second_press_while_busy_does_nothing();
    void no_advert_restores_the_base_label_with_a_toast_data();
    void no_advert_restores_the_base_label_with_a_toast();
    void a_close_after_the_reward_puts_the_base_label_back();
    void set_label_data();
    void set_label();
    void label_set_before_it_is_shown_data();
    void label_set_before_it_is_shown();
    void re_entering_the_screen_resets_a_busy_button();

private:
    // Registers the plugin's two objects; the service finds them at its next call.
    void add_plugin();
    // Puts the button on the screen of a window that has a layer host for toasts.
    void show_button();
    // The texts of the toasts now in the window; an empty list means that the press ended without
    // a message.
    QStringList toasts() const;

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<PluginRegistry> registry_;
    std::unique_ptr<FakeAdsNative> native_;
    std::unique_ptr<FakeAdsNode> node_;
    std::unique_ptr<AdsService> ads_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<WindowToasts> toasts_;
    // Owned by window_ through its parent, so it is not deleted by hand.
    QWidget *screen_ = nullptr;
    // Has no parent until show_button() puts it into the layout; from then on the window owns it.
    // cleanup() tells the two cases apart.
    AdsButton *button_ = nullptr;
};

void TestAdsButton::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    registry_ = std::make_unique<PluginRegistry>();
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 800);
    UIKit::apply_theme(window_.get());
    // Owned by the window through its parent; the pointer is not needed again.
    new LayerHost(window_.get());
    screen_ = new QWidget(window_.get());
    screen_->setGeometry(window_->rect());
    new QVBoxLayout(screen_);
    toasts_ = std::make_unique<WindowToasts>(window_.get());
    // Not the shared instance: the button follows the service it is given.
    ads_ = std::make_unique<AdsService>(*registry_, *clock_, dir_->folder(), [] { return false; });
    // Created without a parent so that a test can change it before it is first shown, as
    // label_set_before_it_is_shown() does.
    button_ = new AdsButton(*ads_, toasts_.get());
}

void TestAdsButton::cleanup()
{
    // A button that was never shown belongs to nobody and is deleted here. One in the layout has a
    // parent and goes with the window below; deleting it here as well would be wrong only in
    // order, so the parent decides.
    if (button_ && !button_->parent())
        delete button_;
    button_ = nullptr;
    // The window goes before the service, because a button inside it was built on that service.
    // The plugin objects follow the service, and the registry, clock and folder come after those.
    window_.reset();
    toasts_.reset();
    ads_.reset();
    node_.reset();
    native_.reset();
    registry_.reset();
    kit_.reset();
    clock_.reset();
    system_.reset();
    dir_.reset();
}

void TestAdsButton::add_plugin()
{
    native_ = std::make_unique<FakeAdsNative>();
    // The fake offers the ads-only initialisation, which is the path taken by the tests that write
    // no analytics key.
    native_->offered.insert(AdsPluginLink::ADS_ONLY_INIT_METHOD);
    // The registry is handed plain pointers; native_ and node_ stay the owners and must live as
    // long as the service may look them up.
    registry_->register_plugin(AdsPluginLink::NATIVE_NAMES.first(), native_.get());
    node_ = std::make_unique<FakeAdsNode>();
    registry_->register_plugin(AdsPluginLink::NODE_NAME, node_.get());
}

void TestAdsButton::show_button()
{
    // Adding the button to the layout gives it a parent inside the window, which takes over its
    // ownership.
    screen_->layout()->addWidget(button_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

QStringList TestAdsButton::toasts() const
{
    QStringList texts;
    // The search goes through the whole widget tree by object name, so the tests depend on the kit
    // naming its text label ToastText.
    for (const QLabel *label : window_->findChildren<QLabel *>(QStringLiteral("ToastText")))
        texts << label->text();
    return texts;
}

void TestAdsButton::starts_with_the_default_label()
{
    QCOMPARE(button_->text(), AdsButton::DEFAULT_TEXT);
    QCOMPARE(button_->default_text(), AdsButton::DEFAULT_TEXT);
    QCOMPARE(button_->objectName(), QStringLiteral("AdsButton"));
    QVERIFY(!button_->is_busy());
}

void TestAdsButton::without_the_plugin_the_press_explains_at_once()
{
    show_button();
    button_->set_label(QStringLiteral("Посмотреть рекламу"));
    QStringList seen;
    // The lambda runs inside click(), while init_ready is being emitted. It catches the preparing
    // label, which has already been replaced when click() returns.
    connect(ads_.get(), &AdsService::init_ready, this, [&] { seen << button_->text(); });
    button_->click();
    QCOMPARE(seen, QStringList{AdsButton::PREPARING_TEXT});
    QCOMPARE(button_->text(), QStringLiteral("Посмотреть рекламу"));
    QVERIFY(button_->isEnabled());
    QVERIFY(!button_->is_busy());
    QCOMPARE(toasts(), QStringList{QStringLiteral("Реклама недоступна: плагин рекламы не подключён в этой сборке")});
}

void TestAdsButton::a_failed_initialisation_is_not_waited_for_again()
{
    add_plugin();
    dir_->write(AdsUnits::CONFIG_FILE, "[yandex]\nmetrica_api_key=\"k\"\n");
    ads_->init_sdk();
    // The failure arrives before the button is pressed, so the press finds an initialisation that
    // has already ended. It must explain at once instead of waiting, and the count of 1 below
    // shows that no second attempt is made.
    emit node_->init_failed(QString());
    show_button();
    button_->click();
    QVERIFY(button_->isEnabled());
    QCOMPARE(button_->text(), AdsButton::DEFAULT_TEXT);
    QCOMPARE(toasts(), QStringList{QStringLiteral("Реклама недоступна: SDK рекламы не инициализирован")});
    QCOMPARE(node_->count("initialize"), 1);
}

void TestAdsButton::pressed_while_initialised_goes_straight_to_loading()
{
    add_plugin();
    // The node reports itself ready, so init_sdk() succeeds at once and the later press skips the
    // preparing label.
    node_->initialized_flag = true;
    ads_->init_sdk();
    QVERIFY(ads_->is_inited());
    show_button();
    button_->click();
    QCOMPARE(button_->text(), AdsButton::LOADING_TEXT);
    QVERIFY(!button_->isEnabled());
    QVERIFY(button_->is_busy());
    QCOMPARE(node_->count("load_rewarded"), 1);
    QCOMPARE(button_->bound_service(), ads_.get());

    emit node_->rewarded_loaded();
    emit node_->rewarded_opened();
    // The reward alone ends the busy state: the button is enabled and thanks the user before the
    // advert has been closed.
    emit node_->rewarded(QStringLiteral("coins"), 1);
    QCOMPARE(button_->text(), AdsButton::THANKS_TEXT);
    QVERIFY(button_->isEnabled());
    QVERIFY(!button_->is_busy());
    QVERIFY(toasts().isEmpty());
}

void TestAdsButton::waits_for_initialisation_then_asks_for_the_advert()
{
    add_plugin();
    show_button();
    button_->click();
    QCOMPARE(button_->text(), AdsButton::PREPARING_TEXT);
    QVERIFY(!button_->isEnabled());
    // No advert may be requested while initialisation is still running; the load follows the
    // native object's answer below.
    QCOMPARE(node_->count("load_rewarded"), 0);
    emit native_->ads_only_init_finished(QVariantList{true, QString()});
    QCOMPARE(button_->text(), AdsButton::LOADING_TEXT);
    QCOMPARE(node_->count("load_rewarded"), 1);
}

void TestAdsButton::initialisation_that_times_out_restores_the_label()
{
    add_plugin();
    show_button();
    button_->click();
    // Initialisation gives up after 20 seconds, and the button leaves its busy state with the
    // toast for that reason.
    clock_->advance(20000);
    QCOMPARE(button_->text(), AdsButton::DEFAULT_TEXT);
    QVERIFY(button_->isEnabled());
    QCOMPARE(toasts(), QStringList{QStringLiteral("Реклама недоступна: SDK рекламы не инициализирован")});
    // A late success of the plugin does not start an advert for a press that has ended.
    emit native_->ads_only_init_finished(QVariantList{true, QString()});
    QCOMPARE(node_->count("load_rewarded"), 0);
    QCOMPARE(button_->text(), AdsButton::DEFAULT_TEXT);
}

void TestAdsButton::second_press_while_busy_does_nothing()
{
    add_plugin();
    node_->initialized_flag = true;
    ads_->init_sdk();
    show_button();
    button_->click();
    // Disabled buttons ignore clicks; a press delivered anyway is kept out by the busy state.
    QMetaObject::invokeMethod(button_, "clicked", Q_ARG(bool, false));
    // One load in total: the direct signal reached the button's handler although the button is
    // disabled, and added no request.
    QCOMPARE(node_->count("load_rewarded"), 1);
    QVERIFY(button_->is_busy());
}

void TestAdsButton::no_advert_restores_the_base_label_with_a_toast_data()
{
    // clang-format off
    QTest::addColumn<QString>("how");
    // The column how picks the events that the test emits; toast is the full text, made of a fixed
    // beginning and the reason.
    QTest::addColumn<QString>("toast");
    QTest::newRow("load failed") << "load_failed" << QStringLiteral("Реклама недоступна: нет доступного объявления");
    QTest::newRow("never opens") << "show_timeout" << QStringLiteral("Реклама недоступна: истекло время загрузки объявления");
    QTest::newRow("plugin text") << "show_failed" << QStringLiteral("Реклама недоступна: окно занято");
    // clang-format on
}

void TestAdsButton::no_advert_restores_the_base_label_with_a_toast()
{
    QFETCH(QString, how);
    QFETCH(QString, toast);
    add_plugin();
    node_->initialized_flag = true;
    ads_->init_sdk();
    show_button();
    // A label of its own, so that the check below tells the restored base label from the default
    // one.
    button_->set_label(QStringLiteral("Поддержать"));
    button_->click();
    if (how == "load_failed") {
        emit node_->rewarded_load_failed(QString());
    } else if (how == "show_timeout") {
        emit node_->rewarded_loaded();
        // The advert has loaded but never opens; 15 seconds after the show call the service gives
        // up.
        clock_->advance(15000);
    } else {
        emit node_->rewarded_loaded();
        // The plugin's own text ends up in the toast after the fixed beginning, where the other
        // two rows show the service's wording.
        emit node_->rewarded_show_failed(QStringLiteral("окно занято"));
    }
    QCOMPARE(button_->text(), QStringLiteral("Поддержать"));
    QVERIFY(button_->isEnabled());
    QCOMPARE(toasts(), QStringList{toast});
}

void TestAdsButton::a_close_after_the_reward_puts_the_base_label_back()
{
    add_plugin();
    node_->initialized_flag = true;
    ads_->init_sdk();
    show_button();
    button_->click();
    emit node_->rewarded_loaded();
    emit node_->rewarded(QStringLiteral("coins"), 1);
    QCOMPARE(button_->text(), AdsButton::THANKS_TEXT);
    emit node_->rewarded_closed();
    QCOMPARE(button_->text(), AdsButton::DEFAULT_TEXT);
    // Bound until it leaves: an interstitial's close also reaches it.
    button_->set_label(QStringLiteral("Ещё раз"));
    // The label set after the close must survive this event, since putting the base label back now
    // yields the new text.
    emit node_->interstitial_closed();
    QCOMPARE(button_->text(), QStringLiteral("Ещё раз"));
}

void TestAdsButton::set_label_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << QStringLiteral("Смотреть") << QStringLiteral("Смотреть");
    // A label of nothing but white space counts as no label, so the default takes its place both
    // on the button and as the base text.
    QTest::newRow("blank") << QStringLiteral(" \t ") << AdsButton::DEFAULT_TEXT;
    QTest::newRow("empty") << QString() << AdsButton::DEFAULT_TEXT;
}

void TestAdsButton::set_label()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    show_button();
    button_->set_label(text);
    QCOMPARE(button_->text(), shown);
    QCOMPARE(button_->default_text(), shown);
}

void TestAdsButton::label_set_before_it_is_shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("base");
    QTest::newRow("spaces") << QStringLiteral("   ") << AdsButton::DEFAULT_TEXT;
    QTest::newRow("own text") << QStringLiteral("Помочь проекту") << QStringLiteral("Помочь проекту");
}

void TestAdsButton::label_set_before_it_is_shown()
{
    QFETCH(QString, text);
    QFETCH(QString, base);
    // Plain setText() is used here, not set_label(): the button takes over such a text as its base
    // label when it is first shown, and replaces a blank one with the default.
    button_->setText(text);
    show_button();
    QCOMPARE(button_->text(), base);
    QCOMPARE(button_->default_text(), base);
}

void TestAdsButton::re_entering_the_screen_resets_a_busy_button()
{
    add_plugin();
    node_->initialized_flag = true;
    ads_->init_sdk();
    show_button();
    button_->set_label(QStringLiteral("Поддержать"));
    button_->click();
    QCOMPARE(button_->text(), AdsButton::LOADING_TEXT);

    // Hiding cuts the button off from the service but leaves its label and the pending request
    // alone. The label is reset when the button is shown again, not when it leaves.
    button_->hide(); // leaves the screen while the advert loads
    QVERIFY(!button_->bound_service());
    emit node_->rewarded_loaded();
    emit node_->rewarded(QStringLiteral("coins"), 1);
    QCOMPARE(button_->text(), AdsButton::LOADING_TEXT); // no longer listening

    button_->show();
    QVERIFY(!button_->is_busy());
    QVERIFY(button_->isEnabled());
    QCOMPARE(button_->text(), QStringLiteral("Поддержать"));
    QCOMPARE(button_->default_text(), QStringLiteral("Поддержать"));

    // Without this event the service would still hold the old request as pending, and the press
    // below would not lead to a second load.
    emit node_->rewarded_closed(); // the old request ends; the service is idle again
    button_->click();
    QCOMPARE(button_->text(), AdsButton::LOADING_TEXT);
    QCOMPARE(node_->count("load_rewarded"), 2);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestAdsButton)
#include "tst_ads_button.moc"
