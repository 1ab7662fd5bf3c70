/*
 * Tests AdsService from initialisation to rewarded adverts, paced interstitials and the banner,
 * against a fake plugin, a clock moved by hand and a temporary folder. A test usually calls
 * add_plugin(), then make_service(), then init_ok(), since init_ok() uses both the node and the
 * service. It then plays the plugin by emitting signals of node_ or native_, and checks the calls
 * the fakes recorded, the service's own signals and the state file. The service made here is also
 * the shared instance, which the static calls such as maybe_interstitial() reach.
 */
#include "ads/ads_service.h"
#include "fake_ads_plugin.h"
#include "platform/app_lifecycle.h"
#include "platform/ini_store.h"
#include "platform/plugin_registry.h"
#include "temp_data_folder.h"
#include "test_app.h"
#include "test_clock.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The clock's advance() takes milliseconds, so 15 * SEC is 15 seconds.
constexpr qint64 SEC = 1000;

// Loads the file afresh on each call, so the tests see what was really written. A missing file
// gives Undefined, which is how a value that was never stored differs from a stored 0.
QJsonValue state_value(const TempDataFolder &dir, const QString &section, const QString &key)
{
    const auto file = IniStore::load(dir.path(AdsStateFile::STATE_FILE));
    return file ? file->value(section, key) : QJsonValue(QJsonValue::Undefined);
}

} // namespace

class TestAdsService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void without_the_plugin_the_service_is_inert();
    void initialises_with_an_analytics_key();
    void ads_only_initialisation_data();
    void ads_only_initialisation();
    void initialisation_failed_event_data();
    void initialisation_failed_event();
    void initialisation_times_out_and_a_late_success_still_counts();
    void initialisation_runs_once();
    void a_failure_reported_after_success_is_ignored();
    void a_node_is_made_when_the_registry_has_none();
    void starting_initialises_whatever_the_role();

    void rewarded_advert_from_load_to_close();
    void a_loaded_rewarded_advert_is_shown_at_once();
    void rewarded_failures_data();
    void rewarded_failures();
    void an_opened_advert_has_no_time_limit();
    void second_rewarded_request_waits_until_the_first_is_stale();
    void rewarded_before_initialisation_succeeded();
    void forwarded_calls_reach_the_shared_instance();

    void interstitial_now_is_counted_and_announces_its_close();
    void cadence_data();
    void cadence();
    void cooldown_data();
    void cooldown();
    void daily_limit_by_utc_date();
    void a_stamp_in_the_future_holds_back_for_one_cooldown();
    void reasons_are_trimmed_and_blank_ones_ignored();
    void only_a_signed_in_student_is_paced();
    void paced_failures_are_silent();
    void watchdog_expiry_resolves_only_the_first_pending_request();

    void five_minute_timer();
    void five_minute_timer_counts_only_the_foreground_data();
    void five_minute_timer_counts_only_the_foreground();
    void describe_reads_the_shared_instance();
    void damaged_state_file_reads_clean_data();
    void damaged_state_file_reads_clean();
    void shown_date_is_cleaned_on_write_data();
    void shown_date_is_cleaned_on_write();
    void damaged_config_file_reads_as_defaults();
    void config_line_that_is_no_literal_is_one_warning_data();
    void config_line_that_is_no_literal_is_one_warning();
    void state_that_cannot_be_saved_is_a_warning();

    void banner_reserve_data();
    void banner_reserve();
    void banner_life_cycle();
    void banner_load_result_says_failure();
    void a_failed_banner_loads_again_data();
    void a_failed_banner_loads_again();
    void blank_banner_failures_data();
    void blank_banner_failures();
    void banner_that_cannot_show_stays_hidden();
    void banner_hide_without_a_node();
    void the_app_services_own_the_shared_instance();

private:
    void make_service();
    // Without a node the registry holds just the native object and node_ stays null, so init_ok()
    // can't be used after add_plugin(false).
    void add_plugin(bool with_node = true);
    void write_config(const QByteArray &text) { dir_->write(AdsUnits::CONFIG_FILE, text); }
    void write_state(const QByteArray &text) { dir_->write(AdsStateFile::STATE_FILE, text); }
    // Initialises through the analytics-key path and lets the node succeed at once.
    void init_ok();
    // Whole seconds since 1970 in UTC, the unit in which last_shown_at is stored.
    double now() const { return double(clock_->utc_now().toSecsSinceEpoch()); }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<PluginRegistry> registry_;
    // The fakes are owned here, not by the registry, so a test may destroy one in the middle of
    // its run, as banner_hide_without_a_node() does.
    std::unique_ptr<FakeAdsNative> native_;
    std::unique_ptr<FakeAdsNode> node_;
    std::unique_ptr<AdsService> ads_;
    // What the service is told when it asks whether a student is signed in. init() puts it back to
    // true because one test object serves the whole run.
    bool student_ = true;
};

void TestAdsService::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    registry_ = std::make_unique<PluginRegistry>();
    student_ = true;
}

void TestAdsService::cleanup()
{
    // The service goes first because it was built on the registry, the clock and the folder, and
    // works with the plugin objects. The folder goes last.
    ads_.reset();
    node_.reset();
    native_.reset();
    registry_.reset();
    clock_.reset();
    dir_.reset();
}

void TestAdsService::make_service()
{
    // The lambda reads student_ when it is called, not when the service is made, so a test can
    // sign the student out or in with a plain assignment.
    ads_ = std::make_unique<AdsService>(*registry_, *clock_, dir_->folder(), [this] { return student_; });
    // Static calls and calls on other instances end up at the shared one, so this must be the
    // service under test.
    ads_->make_shared();
}

void TestAdsService::add_plugin(bool with_node)
{
    native_ = std::make_unique<FakeAdsNative>();
    // A test that wants a plugin without the ads-only method clears this set before
    // initialisation.
    native_->offered.insert(AdsPluginLink::ADS_ONLY_INIT_METHOD);
    registry_->register_plugin(AdsPluginLink::NATIVE_NAMES.first(), native_.get());
    if (with_node) {
        node_ = std::make_unique<FakeAdsNode>();
        registry_->register_plugin(AdsPluginLink::NODE_NAME, node_.get());
    }
}

void TestAdsService::init_ok()
{
    // A key in the config selects initialisation through the node itself. The file is written
    // before init_sdk(), which reads it.
    write_config("[yandex]\nmetrica_api_key=\"key-1\"\n");
    // The fake node answers inside the initialize call, so init_ready has already been emitted
    // when init_sdk() returns and no time has to pass.
    node_->succeed_on_initialize = true;
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    ads_->init_sdk();
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), true);
    QVERIFY(ads_->is_inited());
}

void TestAdsService::without_the_plugin_the_service_is_inert()
{
    make_service();
    QSignalSpy banner(ads_.get(), &AdsService::banner_changed);
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);

    QVERIFY(!ads_->is_available());
    QVERIFY(!ads_->is_banner_available());
    QVERIFY(!ads_->is_banner_visible());
    QCOMPARE(ads_->banner_reserve(), 0.0);
    // With no plugin these two calls must leave the banner hidden and emit no banner_changed.
    ads_->show_banner();
    ads_->hide_banner();
    QVERIFY(!ads_->is_banner_visible());
    QCOMPARE(banner.count(), 0);

    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    AdsService::maybe_interstitial(AdsRules::REASON_SLOT_BOOKED);
    // An event that could never lead to an advert is not counted either, so the state file isn't
    // even created.
    QVERIFY(!QFile::exists(dir_->path(AdsStateFile::STATE_FILE)));

    // Unlike the paced calls above, a direct request has a user waiting for an answer, so each one
    // reports why there is no advert.
    ads_->show_rewarded();
    ads_->show_interstitial_now();
    QCOMPARE(unavailable.count(), 2);
    QCOMPARE(unavailable.at(0).first().toString(), AdsRules::NO_PLUGIN_TEXT);
    QCOMPARE(unavailable.at(1).first().toString(), AdsRules::NO_PLUGIN_TEXT);
    // Requests do not start initialisation without the plugin; asking for it fails at once.
    QCOMPARE(ready.count(), 0);
    ads_->init_sdk();
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), false);
    // The failure is remembered, not just announced, so later callers can tell that waiting is
    // pointless.
    QVERIFY(ads_->init_failed());

    const QJsonObject status = ads_->describe();
    QCOMPARE(status.value("available").toBool(), false);
    QCOMPARE(status.value("inited").toBool(), false);
    QCOMPARE(status.value("last_error").toString(), AdsRules::NO_PLUGIN_TEXT);
}

void TestAdsService::initialises_with_an_analytics_key()
{
    add_plugin();
    make_service();
    // The key is stored with blanks around it and must reach the node trimmed. Just one unit is
    // given; the other two fall back to the demo units.
    write_config("[yandex]\nmetrica_api_key=\"  key-1 \"\nrewarded_id=\"r-unit\"\ndebug=false\n");
    node_->succeed_on_initialize = true;
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    // Qt Test fails the test when an announced message does not appear, so this also checks the
    // text of the log line.
    QTest::ignoreMessage(
        QtInfoMsg,
        QRegularExpression(QStringLiteral("^\\[ADS\\] init ok: fullscreen=demo-interstitial-unit rewarded=r-unit "
                                          "banner=demo-banner-unit demo=false debug=false$")));
    ads_->init_sdk();

    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), true);
    QCOMPARE(node_->count("initialize"), 1);
    // With an analytics key the native object's ads-only method is not called at all.
    QVERIFY(native_->calls.isEmpty());
    QCOMPARE(node_->analytics_key, QStringLiteral("key-1"));
    QCOMPARE(node_->rewarded_unit, QStringLiteral("r-unit"));
    QCOMPARE(node_->interstitial_unit, QStringLiteral("demo-interstitial-unit"));
    QCOMPARE(node_->debug, false);
    QCOMPARE(ads_->describe().value("demo_mode").toBool(), false);
    // A student's banner is preloaded as soon as the plugin is ready.
    QCOMPARE(node_->count("load_banner"), 1);
}

void TestAdsService::ads_only_initialisation_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("node_inits");
    QTest::addColumn<bool>("inited");
    QTest::addColumn<QString>("error");

    // The offered column decides whether the native object has the method. In this first row the
    // method is absent, so the values for its answer play no part.
    QTest::newRow("method missing") << false << true << QString() << true << false
                                    << QStringLiteral("плагин без метода initAdsOnly");
    // The plugin's message is trimmed before it becomes the error. The next row has no message and
    // gets a fixed text instead.
    QTest::newRow("failed with message") << true << false << QStringLiteral(" нет сети ") << true << false
                                         << QStringLiteral("нет сети");
    QTest::newRow("failed silently") << true << false << QString() << true << false
                                     << QStringLiteral("initAdsOnly failed");
    // The native object reports success but the node is still not ready. The service trusts the
    // node's own state, so this counts as a failure.
    QTest::newRow("node not initialised after")
        << true << true << QString() << false << false << AdsRules::NOT_INITED_TEXT;
    QTest::newRow("success") << true << true << QString() << true << true << QString();
}

void TestAdsService::ads_only_initialisation()
{
    QFETCH(bool, offered);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(bool, node_inits);
    QFETCH(bool, inited);
    QFETCH(QString, error);

    add_plugin();
    if (!offered)
        native_->offered.clear();
    // The fake answers during the call, so init_ready is complete when init_sdk() returns.
    native_->answer_ads_only = true;
    native_->ads_only_ok = ok;
    native_->ads_only_message = message;
    node_->initialized_after_native = node_inits;
    make_service();
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    ads_->init_sdk();

    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), inited);
    QCOMPARE(ads_->is_inited(), inited);
    QCOMPARE(ads_->last_error(), error);
    // On the ads-only path the node is never asked to initialise, since that call belongs to the
    // analytics key.
    QCOMPARE(node_->count("initialize"), 0);
    // After a successful answer the node is given the native object and connected to its events
    // once, even in the row where it then turns out not to be ready.
    if (ok && offered) {
        QCOMPARE(node_->native, native_.get());
        QCOMPARE(node_->count("connect_native_events"), 1);
    }
    // Nothing is left armed: later time changes nothing.
    clock_->advance(60 * SEC);
    QCOMPARE(ready.count(), 1);
}

void TestAdsService::initialisation_failed_event_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("text") << QStringLiteral("ошибка ключа") << QStringLiteral("ошибка ключа");
    QTest::newRow("blank") << QStringLiteral("  ") << AdsRules::NOT_INITED_TEXT;
}

void TestAdsService::initialisation_failed_event()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    add_plugin();
    make_service();
    write_config("[yandex]\nmetrica_api_key=\"k\"\n");
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    ads_->init_sdk();
    // The fake node stays silent here, so initialisation is pending until the test itself emits
    // the failure.
    QVERIFY(ads_->is_init_pending());
    // The given text becomes the last error; a blank one is replaced by the service's own wording.
    emit node_->init_failed(text);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toBool(), false);
    QCOMPARE(ads_->last_error(), error);
    QVERIFY(ads_->init_failed());
    // An error event only records its text.
    emit node_->error(QStringLiteral("сбой сети"));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ads_->describe().value("last_error").toString(), QStringLiteral("сбой сети"));
}

void TestAdsService::initialisation_times_out_and_a_late_success_still_counts()
{
    add_plugin();
    make_service();
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    ads_->init_sdk(); // ads-only path; the native object never answers
    QCOMPARE(native_->calls, QStringList{AdsPluginLink::ADS_ONLY_INIT_METHOD});
    // One second short of the 20 s limit, so nothing may have been announced yet; the next second
    // brings the failure.
    clock_->advance(19 * SEC);
    QCOMPARE(ready.count(), 0);
    QTest::ignoreMessage(QtInfoMsg, "[ADS] init failed: SDK рекламы не инициализирован");
    clock_->advance(1 * SEC);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.last().first().toBool(), false);
    QCOMPARE(ads_->last_error(), AdsRules::NOT_INITED_TEXT);

    // The timeout ended the wait, not the connection to the plugin. A late success is announced
    // with a second init_ready, and adverts work from then on.
    emit native_->ads_only_init_finished(QVariantList{true, QString()});
    QCOMPARE(ready.count(), 2);
    QCOMPARE(ready.last().first().toBool(), true);
    QVERIFY(ads_->is_inited());
    ads_->show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), 1);
}

void TestAdsService::initialisation_runs_once()
{
    add_plugin();
    make_service();
    write_config("[yandex]\nmetrica_api_key=\"k\"\n");
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    ads_->init_sdk();
    emit node_->init_failed(QStringLiteral("нет"));
    // A failed attempt is final for callers: neither asking again nor requesting an advert calls
    // the node a second time or emits init_ready again.
    ads_->init_sdk();
    ads_->show_rewarded();
    QCOMPARE(node_->count("initialize"), 1);
    QCOMPARE(ready.count(), 1);
}

void TestAdsService::a_failure_reported_after_success_is_ignored()
{
    add_plugin();
    make_service();
    init_ok();
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    // Both sources of a failure are tried, the node and the native object. Once initialised, the
    // service keeps its state and still accepts requests.
    emit node_->init_failed(QStringLiteral("поздний отказ"));
    emit native_->ads_only_init_finished(QVariantList{false, QStringLiteral("поздний отказ")});
    QCOMPARE(ready.count(), 0);
    QVERIFY(ads_->is_inited());
    QVERIFY(!ads_->init_failed());
    ads_->show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), 1);
}

void TestAdsService::a_node_is_made_when_the_registry_has_none()
{
    add_plugin(false);
    make_service();
    FakeAdsNode *made = nullptr;
    // The factory is set before init_sdk(), which is when the service looks for a node and finds
    // none. It is handed the parent for the new node, so the test doesn't delete it.
    ads_->set_node_factory([&made](QObject *parent) {
        made = new FakeAdsNode(parent);
        made->initialized_flag = true;
        return made;
    });
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    ads_->init_sdk();
    QVERIFY(made);
    // The new node is put into the registry, where later lookups find the same object.
    QCOMPARE(registry_->find(AdsPluginLink::NODE_NAME), made);
    // It reported itself initialised already: success at once, no initialisation call.
    QCOMPARE(ready.count(), 1);
    QVERIFY(ads_->is_inited());
    QVERIFY(native_->calls.isEmpty());
}

void TestAdsService::starting_initialises_whatever_the_role()
{
    add_plugin();
    student_ = false;
    make_service();
    // start() merely queues the initialisation, so it runs once the event loop turns. Nothing is
    // pending before processEvents() and it is pending right after.
    ads_->start();
    QVERIFY(!ads_->is_init_pending());
    QCoreApplication::processEvents();
    QVERIFY(ads_->is_init_pending());
    // The role matters for paced adverts and the banner, not for initialisation, so it is started
    // although no student is signed in.
    QCOMPARE(native_->calls, QStringList{AdsPluginLink::ADS_ONLY_INIT_METHOD});
}

void TestAdsService::rewarded_advert_from_load_to_close()
{
    add_plugin();
    make_service();
    init_ok();
    QSignalSpy granted(ads_.get(), &AdsService::rewarded_granted);
    QSignalSpy closed(ads_.get(), &AdsService::ad_closed);
    QSignalSpy interstitial_closed(ads_.get(), &AdsService::interstitial_closed);
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);

    ads_->show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), 1);
    QCOMPARE(node_->count("show_rewarded"), 0);
    // A request for an advert that isn't loaded goes in two steps: load first, then show when the
    // loaded event arrives.
    emit node_->rewarded_loaded();
    QCOMPARE(node_->count("show_rewarded"), 1);
    emit node_->rewarded_opened();
    QTest::ignoreMessage(QtInfoMsg, "[ADS] rewarded: coins x5");
    emit node_->rewarded(QStringLiteral("coins"), 5);
    QCOMPARE(granted.count(), 1);
    QCOMPARE(granted.first().at(0).toString(), QStringLiteral("coins"));
    QCOMPARE(granted.first().at(1).toInt(), 5);
    // Closing a rewarded advert announces ad_closed alone; interstitial_closed is kept for
    // interstitials.
    emit node_->rewarded_closed();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(interstitial_closed.count(), 0);
    QCOMPARE(unavailable.count(), 0);
    // Rewarded adverts are neither paced nor counted.
    QVERIFY(state_value(*dir_, "state", "shown_today").isUndefined());
    // A loaded event with nothing pending starts nothing.
    emit node_->rewarded_loaded();
    QCOMPARE(node_->count("show_rewarded"), 1);
}

void TestAdsService::a_loaded_rewarded_advert_is_shown_at_once()
{
    add_plugin();
    make_service();
    init_ok();
    // An advert that is already loaded skips the load step and goes straight to the show call.
    node_->rewarded_ready = true;
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    ads_->show_rewarded_now();
    QCOMPARE(node_->count("load_rewarded"), 0);
    QCOMPARE(node_->count("show_rewarded"), 1);
    // The time limit also covers this direct show. The text differs from a load that never ends:
    // SHOW_TIMEOUT_TEXT here, NO_FILL_TEXT there.
    clock_->advance(15 * SEC);
    QCOMPARE(unavailable.count(), 1);
    QCOMPARE(unavailable.first().first().toString(), AdsRules::SHOW_TIMEOUT_TEXT);
}

void TestAdsService::rewarded_failures_data()
{
    // clang-format off
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    // Texts from the plugin are trimmed. Blank ones, whether empty or a single space, become
    // NO_FILL_TEXT.
    QTest::newRow("load failed") << "load_failed" << QStringLiteral(" no fill ") << QStringLiteral("no fill");
    QTest::newRow("load failed blank") << "load_failed" << QString() << AdsRules::NO_FILL_TEXT;
    QTest::newRow("show failed") << "show_failed" << QStringLiteral("занято") << QStringLiteral("занято");
    QTest::newRow("show failed blank") << "show_failed" << QStringLiteral(" ") << AdsRules::NO_FILL_TEXT;
    // Both rows wait 15 s, but the reason tells which step got stuck: the load in this row, the
    // opening in the next.
    QTest::newRow("nothing loads in 15 s") << "load_timeout" << QString() << AdsRules::NO_FILL_TEXT;
    QTest::newRow("loaded but never opens") << "show_timeout" << QString() << AdsRules::SHOW_TIMEOUT_TEXT;
    // clang-format on
}

void TestAdsService::rewarded_failures()
{
    QFETCH(QString, event);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    add_plugin();
    make_service();
    init_ok();
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    ads_->show_rewarded();

    if (event == "load_failed") {
        emit node_->rewarded_load_failed(text);
    } else if (event == "show_failed") {
        emit node_->rewarded_loaded();
        emit node_->rewarded_show_failed(text);
    } else if (event == "load_timeout") {
        // 14 s is still in time and the 15th second ends the request, so the limit is checked from
        // both sides.
        clock_->advance(14 * SEC);
        QCOMPARE(unavailable.count(), 0);
        clock_->advance(1 * SEC);
    } else if (event == "show_timeout") {
        // The load uses 10 s and the opening another 15, so the failure comes 25 s after the
        // request. A single limit for both steps would have struck at 15 s.
        clock_->advance(10 * SEC);
        emit node_->rewarded_loaded(); // the show call gets its own 15 s
        clock_->advance(14 * SEC);
        QCOMPARE(unavailable.count(), 0);
        clock_->advance(1 * SEC);
    }
    QCOMPARE(unavailable.count(), 1);
    QCOMPARE(unavailable.first().first().toString(), reason);
    QCOMPARE(ads_->last_error(), reason);

    // The request is over: a new one starts.
    const int loads = node_->count("load_rewarded");
    ads_->show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), loads + 1);
}

void TestAdsService::an_opened_advert_has_no_time_limit()
{
    add_plugin();
    make_service();
    init_ok();
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    ads_->show_rewarded();
    emit node_->rewarded_loaded();
    emit node_->rewarded_opened();
    // Opening switches the watchdog off, because a person may watch for longer than 15 s. Two
    // minutes later the request is still alive and ends normally with the close.
    clock_->advance(120 * SEC);
    QCOMPARE(unavailable.count(), 0);
    QSignalSpy closed(ads_.get(), &AdsService::ad_closed);
    emit node_->rewarded_closed();
    QCOMPARE(closed.count(), 1);
}

void TestAdsService::second_rewarded_request_waits_until_the_first_is_stale()
{
    add_plugin();
    make_service();
    init_ok();
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    ads_->show_rewarded();
    emit node_->rewarded_loaded();
    emit node_->rewarded_opened(); // on screen: the watchdog is off
    clock_->advance(299 * SEC);
    // The first request is still on screen at 299 s. The second is dropped without a load and
    // without a signal, so its caller hears nothing.
    ads_->show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), 1);
    QCOMPARE(unavailable.count(), 0);
    // This makes 301 s. A request older than five minutes is treated as stale, so a close event
    // that got lost can't block adverts for good.
    clock_->advance(2 * SEC);
    ads_->show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), 2);
}

void TestAdsService::rewarded_before_initialisation_succeeded()
{
    add_plugin();
    make_service();
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    // The first request starts initialisation, which hangs.
    ads_->show_rewarded();
    // A request does start initialisation but doesn't wait for it: it is refused at once with
    // NOT_INITED_TEXT, and nothing is loaded later on its behalf.
    QVERIFY(ads_->is_init_pending());
    QCOMPARE(unavailable.count(), 1);
    QCOMPARE(unavailable.first().first().toString(), AdsRules::NOT_INITED_TEXT);
    QCOMPARE(node_->count("load_rewarded"), 0);
}

void TestAdsService::forwarded_calls_reach_the_shared_instance()
{
    add_plugin();
    make_service();
    init_ok();
    // A second service on the same registry that is not the shared one. Its calls are passed on,
    // so the load and the reward show up at ads_, and its describe() reports ads_ as initialised.
    AdsService passing(*registry_, *clock_, dir_->folder(), [] { return false; });
    QCOMPARE(AdsService::get_instance(), ads_.get());
    QSignalSpy granted(ads_.get(), &AdsService::rewarded_granted);
    passing.show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), 1);
    emit node_->rewarded_loaded();
    emit node_->rewarded(QStringLiteral("coins"), 1);
    QCOMPARE(granted.count(), 1);
    QCOMPARE(passing.describe().value("inited").toBool(), true);
}

void TestAdsService::interstitial_now_is_counted_and_announces_its_close()
{
    add_plugin();
    make_service();
    init_ok();
    student_ = false; // no role test for an immediate interstitial
    QSignalSpy closed(ads_.get(), &AdsService::ad_closed);
    QSignalSpy interstitial_closed(ads_.get(), &AdsService::interstitial_closed);
    QList<QString> order;
    // Both signals are logged into one list, since two spies can count but can't show which signal
    // came first.
    connect(ads_.get(), &AdsService::interstitial_closed, this, [&order] { order << "interstitial_closed"; });
    connect(ads_.get(), &AdsService::ad_closed, this, [&order] { order << "ad_closed"; });

    ads_->show_interstitial_now();
    QCOMPARE(node_->count("load_interstitial"), 1);
    emit node_->interstitial_loaded();
    QCOMPARE(node_->count("show_interstitial"), 1);
    // The opening is the moment that counts: the number, the date and the stamp are written here,
    // before the advert is closed.
    emit node_->interstitial_opened();
    QCOMPARE(state_value(*dir_, "state", "shown_today").toInt(), 1);
    QCOMPARE(state_value(*dir_, "state", "shown_date").toString(), QStringLiteral("2026-12-31"));
    QCOMPARE(state_value(*dir_, "state", "last_shown_at").toDouble(), now());
    emit node_->interstitial_closed();
    // Listeners of interstitial_closed must run before those of the general ad_closed.
    QCOMPARE(order, (QList<QString>{"interstitial_closed", "ad_closed"}));
    QCOMPARE(ads_->describe().value("shown_today").toInt(), 1);
    // The clock hasn't moved since the opening, so the full cooldown of 180 s is left.
    QCOMPARE(ads_->describe().value("limiter_left_sec").toInt(), 180);
}

void TestAdsService::cadence_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("events");
    QTest::addColumn<QList<int>>("adverts_after");

    // adverts_after lists the numbers of the events that ask for an advert: of 4 bookings, the 2nd
    // and the 4th.
    QTest::newRow("slot_booked every 2nd") << AdsRules::REASON_SLOT_BOOKED << 4 << QList<int>{2, 4};
    QTest::newRow("ticket_finished every 3rd") << AdsRules::REASON_TICKET_FINISHED << 6 << QList<int>{3, 6};
    QTest::newRow("other reasons every time") << QStringLiteral("lesson_rated") << 3 << QList<int>{1, 2, 3};
}

void TestAdsService::cadence()
{
    QFETCH(QString, reason);
    QFETCH(int, events);
    QFETCH(QList<int>, adverts_after);
    add_plugin();
    make_service();
    init_ok();
    QList<int> got;
    for (int i = 1; i <= events; ++i) {
        // The count is compared before and after each event, which tells exactly which event led
        // to a load.
        const int before = node_->count("load_interstitial");
        AdsService::maybe_interstitial(reason);
        if (node_->count("load_interstitial") > before) {
            got << i;
            // Without an end to the request the next one would be held back as pending. A failed
            // load also leaves no opening behind, so neither the cooldown nor the daily limit
            // disturbs the cadence.
            emit node_->interstitial_load_failed(QStringLiteral("нет")); // ends the request, shows nothing
        }
    }
    QCOMPARE(got, adverts_after);
    // Events are counted whether or not they led to an advert: 4 bookings with 2 loads still store
    // 4.
    QCOMPARE(state_value(*dir_, "counters", reason).toInt(), events);
}

void TestAdsService::cooldown_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("seconds_ago");
    QTest::addColumn<bool>("shown");

    // The same 30 s blocks a finished ticket but not a booking two rows below, because the
    // cooldown depends on the reason. At exactly 180 s the ticket is allowed again.
    QTest::newRow("ticket 30 s after") << AdsRules::REASON_TICKET_FINISHED << 30 << false;
    QTest::newRow("ticket 180 s after") << AdsRules::REASON_TICKET_FINISHED << 180 << true;
    QTest::newRow("slot 30 s after") << AdsRules::REASON_SLOT_BOOKED << 30 << true;
    QTest::newRow("slot 5 s after") << AdsRules::REASON_SLOT_BOOKED << 5 << false;
    QTest::newRow("session 179 s after") << AdsRules::REASON_SESSION << 179 << false;
    // A negative age puts the stamp one hour ahead of the clock.
    QTest::newRow("stamp in the future holds back") << AdsRules::REASON_SESSION << -3600 << false;
}

void TestAdsService::cooldown()
{
    QFETCH(QString, reason);
    QFETCH(int, seconds_ago);
    QFETCH(bool, shown);
    add_plugin();
    make_service();
    init_ok();
    // The next event of each reason qualifies by its cadence.
    write_state(QStringLiteral("[state]\nlast_shown_at=%1\nshown_date=\"2026-12-31\"\nshown_today=1\n"
                               "[counters]\nslot_booked=1\nticket_finished=2\n")
                    .arg(qint64(now()) - seconds_ago)
                    .toUtf8());
    // The stored counters make this the 2nd booking or the 3rd finished ticket, so the age of the
    // stamp alone decides the outcome.
    AdsService::maybe_interstitial(reason);
    QCOMPARE(node_->count("load_interstitial"), shown ? 1 : 0);
}

void TestAdsService::daily_limit_by_utc_date()
{
    add_plugin();
    make_service();
    init_ok();
    // Six openings on the day before: the count belongs to that date, so today starts at 0 and the
    // next event may load.
    write_state("[state]\nlast_shown_at=1000\nshown_date=\"2026-12-30\"\nshown_today=6\n");
    QCOMPARE(ads_->describe().value("shown_today").toInt(), 0);
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    QCOMPARE(node_->count("load_interstitial"), 1);
    emit node_->interstitial_loaded();
    emit node_->interstitial_opened();
    emit node_->interstitial_closed();
    QCOMPARE(state_value(*dir_, "state", "shown_today").toInt(), 1);

    // The same six openings, now dated today. The stamp is ancient, so it is the daily limit and
    // not the cooldown that stops the event.
    write_state("[state]\nlast_shown_at=1000\nshown_date=\"2026-12-31\"\nshown_today=6\n");
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    QCOMPARE(node_->count("load_interstitial"), 1);

    // An immediate interstitial ignores the limit and is counted too.
    ads_->show_interstitial_now();
    QCOMPARE(node_->count("load_interstitial"), 2);
    emit node_->interstitial_loaded();
    emit node_->interstitial_opened();
    emit node_->interstitial_closed();
    // 6 stored plus this opening gives 7: direct requests can push the count past the limit for
    // paced ones.
    QCOMPARE(state_value(*dir_, "state", "shown_today").toInt(), 7);

    // A new UTC date starts the count again (cooldown long over by then).
    clock_->set_utc(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1), Qt::UTC));
    QCOMPARE(ads_->describe().value("shown_today").toInt(), 0);
    // The advert opened on the day before no longer counts, neither in the number for the day nor
    // in the cooldown, so the third load follows.
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    QCOMPARE(node_->count("load_interstitial"), 3);
}

void TestAdsService::a_stamp_in_the_future_holds_back_for_one_cooldown()
{
    add_plugin();
    make_service();
    init_ok();
    // The device clock was set back a year after the latest opening.
    const qint64 ahead = qint64(now()) + 365 * 24 * 3600;
    write_state(QStringLiteral("[state]\nlast_shown_at=%1\n").arg(ahead).toUtf8());
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    QCOMPARE(node_->count("load_interstitial"), 0);
    // The event showed no advert but rewrote the stamp to the present. Kept as it was, the stamp
    // would have blocked paced adverts for a whole year.
    QCOMPARE(state_value(*dir_, "state", "last_shown_at").toDouble(), now());
    QCOMPARE(ads_->describe().value("limiter_left_sec").toInt(), AdsRules::COOLDOWN_SEC);

    // Exactly one cooldown after the corrected stamp the next event goes through.
    clock_->advance(qint64(AdsRules::COOLDOWN_SEC) * SEC);
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    QCOMPARE(node_->count("load_interstitial"), 1);
}

void TestAdsService::reasons_are_trimmed_and_blank_ones_ignored()
{
    add_plugin();
    make_service();
    init_ok();
    // The reason is the key under which events are counted, so blanks around it would otherwise
    // start a counter of its own.
    AdsService::maybe_interstitial(QStringLiteral("  slot_booked \t"));
    AdsService::maybe_interstitial(QStringLiteral("   "));
    AdsService::maybe_interstitial(QString());
    QCOMPARE(state_value(*dir_, "counters", "slot_booked").toInt(), 1);
    const auto file = IniStore::load(dir_->path(AdsStateFile::STATE_FILE));
    // Neither blank reason has left a key behind in the file.
    QCOMPARE(file->keys("counters"), QStringList{"slot_booked"});
}

void TestAdsService::only_a_signed_in_student_is_paced()
{
    add_plugin();
    make_service();
    init_ok();
    // The student leaves after a successful initialisation, so the role alone accounts for what
    // follows: no counter, no load, no banner and no reserved space.
    student_ = false;
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    QVERIFY(!QFile::exists(dir_->path(AdsStateFile::STATE_FILE)));
    QCOMPARE(node_->count("load_interstitial"), 0);
    QVERIFY(!ads_->is_banner_available());
    QCOMPARE(ads_->banner_reserve(), 0.0);
}

void TestAdsService::paced_failures_are_silent()
{
    add_plugin();
    make_service();
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    // Counted while the plugin is not yet initialised: used up without an advert.
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    // The event is stored even though no advert can follow. It isn't made up for later, as the
    // number of loads at the end shows.
    QCOMPARE(state_value(*dir_, "counters", AdsRules::REASON_SESSION).toInt(), 1);
    QCOMPARE(unavailable.count(), 0);
    // The native object's answer completes the initialisation, and the next events can load.
    emit native_->ads_only_init_finished(QVariantList{true, QString()});
    QVERIFY(ads_->is_inited());

    // Three events follow, one for each way to fail: the load fails, the show fails, and nothing
    // answers within 15 s. No advert opens, so the cooldown never holds the next event back.
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    emit node_->interstitial_load_failed(QStringLiteral("нет рекламы"));
    QCOMPARE(ads_->last_error(), QStringLiteral("нет рекламы"));
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    emit node_->interstitial_loaded();
    emit node_->interstitial_show_failed(QStringLiteral("окно занято"));
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    clock_->advance(15 * SEC);
    QCOMPARE(unavailable.count(), 0);
    // The expired wait of the last event leaves the error of the failed show in place.
    QCOMPARE(ads_->last_error(), QStringLiteral("окно занято"));
    // Four events but three loads, since the first one came before the plugin was ready.
    QCOMPARE(node_->count("load_interstitial"), 3);
}

void TestAdsService::watchdog_expiry_resolves_only_the_first_pending_request()
{
    add_plugin();
    make_service();
    init_ok();
    QSignalSpy unavailable(ads_.get(), &AdsService::ad_unavailable);
    // The two kinds of advert are tracked separately, so both requests can be pending at once, but
    // they share one watchdog.
    ads_->show_interstitial_now();
    ads_->show_rewarded(); // the latest arming wins
    clock_->advance(15 * SEC);
    QCOMPARE(unavailable.count(), 1);
    QCOMPARE(unavailable.first().first().toString(), AdsRules::NO_FILL_TEXT);
    // The rewarded request was resolved; the interstitial stays pending until it is stale.
    ads_->show_rewarded();
    QCOMPARE(node_->count("load_rewarded"), 2);
    // The interstitial is still pending, so this request is dropped and the number of loads stays
    // at 1.
    ads_->show_interstitial_now();
    QCOMPARE(node_->count("load_interstitial"), 1);
    // A close event ends the pending interstitial even though it never opened here; the next
    // request then loads again.
    emit node_->interstitial_closed();
    ads_->show_interstitial_now();
    QCOMPARE(node_->count("load_interstitial"), 2);
}

void TestAdsService::five_minute_timer()
{
    add_plugin();
    make_service();
    ads_->start();
    QCoreApplication::processEvents(); // initialisation starts and hangs
    // More than five minutes pass without a ready plugin, and no session event is counted.
    // Initialisation itself has timed out by then; the answer below still completes it.
    clock_->advance(400 * SEC);
    QVERIFY(!QFile::exists(dir_->path(AdsStateFile::STATE_FILE)));
    emit native_->ads_only_init_finished(QVariantList{true, QString()});
    QVERIFY(ads_->is_inited());

    // The five minutes start with the initialisation: the 400 s before it would otherwise have
    // triggered an event by now.
    clock_->advance(299 * SEC);
    QCOMPARE(node_->count("load_interstitial"), 0);
    clock_->advance(1 * SEC);
    QCOMPARE(state_value(*dir_, "counters", AdsRules::REASON_SESSION).toInt(), 1);
    QCOMPARE(node_->count("load_interstitial"), 1);
    emit node_->interstitial_load_failed(QString());

    // Not a student: the count goes back to 0 and starts again once a student is signed in.
    clock_->advance(200 * SEC);
    // 200 s had been collected when the student left. If they were kept, the next event would come
    // after 100 s more; instead it takes a full 300 s once the student is back.
    student_ = false;
    clock_->advance(200 * SEC);
    student_ = true;
    clock_->advance(299 * SEC);
    QCOMPARE(state_value(*dir_, "counters", AdsRules::REASON_SESSION).toInt(), 1);
    clock_->advance(1 * SEC);
    QCOMPARE(state_value(*dir_, "counters", AdsRules::REASON_SESSION).toInt(), 2);
}

void TestAdsService::five_minute_timer_counts_only_the_foreground_data()
{
    QTest::addColumn<Qt::ApplicationState>("away");
    QTest::newRow("hidden") << Qt::ApplicationHidden;
    QTest::newRow("suspended") << Qt::ApplicationSuspended;
}

void TestAdsService::five_minute_timer_counts_only_the_foreground()
{
    QFETCH(Qt::ApplicationState, away);
    AppLifecycle lifecycle;
    add_plugin();
    make_service();
    // Must be connected before the state changes below, or the service would count the time in the
    // background as well.
    ads_->watch_lifecycle(lifecycle);
    ads_->start();
    init_ok();

    clock_->advance(200 * SEC);
    lifecycle.notify_state(away);
    // Twice the interval passes in the background and must add nothing to the 200 s collected so
    // far.
    clock_->advance(600 * SEC);
    // The app comes back in two steps, inactive and then active. Neither of them may restart the
    // count or add the time spent away.
    lifecycle.notify_state(Qt::ApplicationInactive);
    lifecycle.notify_state(Qt::ApplicationActive);
    clock_->advance(1 * SEC);
    QCOMPARE(node_->count("load_interstitial"), 0);
    QVERIFY(!QFile::exists(dir_->path(AdsStateFile::STATE_FILE)));
    // 200 + 1 + 98 = 299 s in the foreground, one second before the event is due.
    clock_->advance(98 * SEC);
    QCOMPARE(node_->count("load_interstitial"), 0);
    clock_->advance(1 * SEC); // 300 s in the foreground
    QCOMPARE(state_value(*dir_, "counters", AdsRules::REASON_SESSION).toInt(), 1);
    QCOMPARE(node_->count("load_interstitial"), 1);
}

void TestAdsService::describe_reads_the_shared_instance()
{
    add_plugin();
    make_service();
    init_ok();
    write_state(QStringLiteral("[state]\nlast_shown_at=%1\n").arg(qint64(now()) - 30).toUtf8());
    // Built without being made the shared instance and never initialised, so the values below can
    // just come from ads_. The 150 s are the cooldown of 180 less the 30 since the stamp.
    AdsService passing(*registry_, *clock_, dir_->folder(), [] { return true; });
    const QJsonObject status = passing.describe();
    QCOMPARE(status.value("inited").toBool(), true);
    QCOMPARE(status.value("limiter_left_sec").toInt(), 150);
    QCOMPARE(status.value("available").toBool(), true);
    QCOMPARE(status.value("banner_id").toString(), QStringLiteral("demo-banner-unit"));

    // Destroying the shared service clears the instance. The other service then answers for
    // itself, not initialised and without an error, and does not take over as the shared one.
    ads_.reset();
    QVERIFY(!AdsService::get_instance());
    const QJsonObject own = passing.describe();
    QCOMPARE(own.value("inited").toBool(), false);
    QCOMPARE(own.value("demo_mode").toBool(), true);
    QCOMPARE(own.value("last_error").toString(), QString());
    QVERIFY(!AdsService::get_instance());
}

void TestAdsService::damaged_state_file_reads_clean_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("shown_today");
    QTest::addColumn<int>("limiter_left");
    QTest::addColumn<int>("counter_after");

    // The columns after the file give the count for today, the seconds left, and the booking
    // counter after one more event. A date ahead of the clock voids its count of 4.
    QTest::newRow("date in the future") << QByteArray(
                                               "[state]\nlast_shown_at=1\nshown_date=\"2031-05-01\"\nshown_today=4\n")
                                        << 0 << 0 << 1;
    QTest::newRow("negative values") << QByteArray(
                                            "[state]\nlast_shown_at=-50\nshown_today=-3\n[counters]\nslot_booked=-7\n")
                                     << 0 << 0 << 1;
    // Text in place of a number is not converted: the quoted 6 reads as 0, as does the list in the
    // counter.
    QTest::newRow("wrong types") << QByteArray(
                                        "[state]\nlast_shown_at=\"yesterday\"\nshown_date=17\nshown_today=\"6\"\n"
                                        "[counters]\nslot_booked=[1]\n")
                                 << 0 << 0 << 1;
    QTest::newRow("huge values") << QByteArray(
                                        "[state]\nlast_shown_at=1e300\nshown_date=\"2026-12-31\"\nshown_today=1e40\n"
                                        "[counters]\nslot_booked=1e30\n")
                                 << 0 << 0 << 1;
    // A broken line costs just itself: the counter further down is still read, and 3 + 1 gives 4.
    QTest::newRow("garbage lines") << QByteArray("\xff\xfe garbage\n[state\nshown_today==\n[counters]\nslot_booked=3\n")
                                   << 0 << 0 << 4;
    // Counts lose their fraction: 2.7 reads as 2, and 1.5 reads as 1 and becomes 2 with the next
    // event.
    QTest::newRow("fractions")
        << QByteArray("[state]\nshown_date=\"2026-12-31\"\nshown_today=2.7\n[counters]\nslot_booked=1.5\n") << 2 << 0
        << 2;
}

void TestAdsService::damaged_state_file_reads_clean()
{
    QFETCH(QByteArray, state);
    QFETCH(int, shown_today);
    QFETCH(int, limiter_left);
    QFETCH(int, counter_after);
    add_plugin();
    make_service();
    init_ok();
    // Written after the initialisation, so this is the file that describe() and the next event
    // read.
    write_state(state);
    const QJsonObject status = ads_->describe();
    QCOMPARE(status.value("shown_today").toInt(), shown_today);
    QCOMPARE(status.value("limiter_left_sec").toInt(), limiter_left);

    // An event makes the service write the state again, and the checks after it look at that new
    // file.
    AdsService::maybe_interstitial(AdsRules::REASON_SLOT_BOOKED);
    QCOMPARE(state_value(*dir_, "counters", "slot_booked"), QJsonValue(counter_after));
    // The write left only clean values: whatever the file held reads back as its clean value.
    const auto file = IniStore::load(dir_->path(AdsStateFile::STATE_FILE));
    QVERIFY(file);
    for (const QString &key : file->keys("state")) {
        const QJsonValue value = file->value("state", key);
        if (key == "shown_date")
            QVERIFY(value.isString());
        else
            QVERIFY2(value.isDouble() && value.toDouble() >= 0 && value.toDouble() < 1e12, qPrintable(key));
    }
    QVERIFY(!dir_->read(AdsStateFile::STATE_FILE).contains("garbage"));
    // Parsing the file and writing it out again changes no byte, so it holds nothing that the
    // parser would skip or put differently.
    QCOMPARE(IniFile::parse(dir_->read(AdsStateFile::STATE_FILE)).to_bytes(), dir_->read(AdsStateFile::STATE_FILE));
}

void TestAdsService::shown_date_is_cleaned_on_write_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("written_date");
    QTest::addColumn<int>("written_count");
    QTest::newRow("today") << QStringLiteral("2026-12-31") << QStringLiteral("2026-12-31") << 3;
    // A date in the past is valid and stays together with its count, although it no longer limits
    // today.
    QTest::newRow("yesterday") << QStringLiteral("2026-12-30") << QStringLiteral("2026-12-30") << 3;
    // The clock stands at 2026-12-31, so this date is one day ahead. The date and its count are
    // cleared together, because a count without its day has no meaning.
    QTest::newRow("tomorrow") << QStringLiteral("2027-01-01") << QString() << 0;
    QTest::newRow("years ahead") << QStringLiteral("2031-05-01") << QString() << 0;
    QTest::newRow("not a date") << QStringLiteral("вчера") << QString() << 0;
    QTest::newRow("other format") << QStringLiteral("31.12.2026") << QString() << 0;
}

void TestAdsService::shown_date_is_cleaned_on_write()
{
    QFETCH(QString, date);
    QFETCH(QString, written_date);
    QFETCH(int, written_count);
    add_plugin();
    make_service();
    init_ok();
    write_state(QStringLiteral("[state]\nlast_shown_at=1000\nshown_date=\"%1\"\nshown_today=3\n").arg(date).toUtf8());
    AdsService::maybe_interstitial(AdsRules::REASON_SLOT_BOOKED); // counted, no advert
    QCOMPARE(state_value(*dir_, "state", "shown_date").toString(), written_date);
    QCOMPARE(state_value(*dir_, "state", "shown_today").toInt(), written_count);
    QCOMPARE(state_value(*dir_, "counters", "slot_booked").toInt(), 1);
}

void TestAdsService::damaged_config_file_reads_as_defaults()
{
    add_plugin();
    make_service();
    // Each known key has a value of the wrong type or a blank one, and there is a key and a
    // section the service doesn't know. The known ones fall back to their defaults one by one.
    write_config(
        "[yandex]\nmetrica_api_key=42\nfullscreen_id=true\nrewarded_id=\"   \"\nbanner_id=[\"x\"]\ndebug=\"no\"\n"
        "surprise=\"kept\"\n[other]\nx=1\n");
    // Kept to show at the end that reading, describing and initialising leave the file untouched,
    // unknown entries included.
    const QByteArray before = dir_->read(AdsUnits::CONFIG_FILE);
    const QJsonObject status = ads_->describe();
    QCOMPARE(status.value("demo_mode").toBool(), true);
    QCOMPARE(status.value("banner_id").toString(), QStringLiteral("demo-banner-unit"));
    QCOMPARE(status.value("debug").toBool(), true); // the debug build's default
    QSignalSpy ready(ads_.get(), &AdsService::init_ready);
    ads_->init_sdk();
    // No analytics key: the ads-only path.
    QCOMPARE(native_->calls, QStringList{AdsPluginLink::ADS_ONLY_INIT_METHOD});
    QCOMPARE(node_->rewarded_unit, QStringLiteral("demo-rewarded-unit"));
    // The app never writes its config.
    QCOMPARE(dir_->read(AdsUnits::CONFIG_FILE), before);
}

void TestAdsService::config_line_that_is_no_literal_is_one_warning_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    // Each line is a mistake that is easy to make by hand and leaves a value that can't be read as
    // a literal. The key column is the name expected in the warning.
    QTest::newRow("unit without quotes") << QByteArray("fullscreen_id=R-M-1") << QStringLiteral("fullscreen_id");
    QTest::newRow("single quotes") << QByteArray("rewarded_id='R-M-2'") << QStringLiteral("rewarded_id");
    QTest::newRow("unclosed quote") << QByteArray("banner_id=\"R-M-3") << QStringLiteral("banner_id");
    QTest::newRow("key without quotes") << QByteArray("metrica_api_key=abc-123") << QStringLiteral("metrica_api_key");
}

void TestAdsService::config_line_that_is_no_literal_is_one_warning()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    add_plugin();
    make_service();
    // The broken line is followed by a good one, which must still be read: debug becomes false
    // below instead of its default true.
    write_config("[yandex]\n" + line + "\ndebug=false\n[other]\nnote=text\n");
    // The value itself may be the analytics key: it is never logged.
    const QString warning = QStringLiteral("[ADS] ads_config.cfg: значение ключа %1 не прочитано (текст пишется "
                                           "в кавычках), используется значение по умолчанию")
                                .arg(key);
    // Must be set before describe(), since that is the first read of the config and so the moment
    // of the warning.
    QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    const QJsonObject status = ads_->describe();
    QCOMPARE(status.value("demo_mode").toBool(), true);
    QCOMPARE(status.value("banner_id").toString(), QStringLiteral("demo-banner-unit"));
    QCOMPARE(status.value("debug").toBool(), false); // the rest of the file still counts

    // Read again at initialisation and at every paced event, it warns no more.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("ads_config")));
    // From here on a further warning about the config fails the test, so these three calls show
    // that the repeated reads stay quiet.
    ads_->init_sdk();
    AdsService::maybe_interstitial(AdsRules::REASON_SLOT_BOOKED);
    ads_->describe();
    QCOMPARE(node_->interstitial_unit, QStringLiteral("demo-interstitial-unit"));
}

void TestAdsService::state_that_cannot_be_saved_is_a_warning()
{
    add_plugin();
    make_service();
    init_ok();
    // A folder in the place of the state file makes saving fail, whatever the platform's rights.
    QVERIFY(QDir().mkpath(dir_->path(AdsStateFile::STATE_FILE)));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^\\[ADS\\] не удалось сохранить состояние рекламы \\(код \\d+\\)$")));
    AdsService::maybe_interstitial(AdsRules::REASON_SESSION);
    // The call goes on with what it holds.
    QCOMPARE(node_->count("load_interstitial"), 1);
}

void TestAdsService::banner_reserve_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("reserve");
    // Between the limits the reserve is 28% of the width: 360 * 0.28 = 100.8. A width of 300 would
    // give 84 and is raised to 90; 1080 would give 302.4 and is cut to 260.
    QTest::newRow("300") << 300.0 << 90.0;
    QTest::newRow("360") << 360.0 << 100.8;
    QTest::newRow("768") << 768.0 << 215.04;
    QTest::newRow("1080") << 1080.0 << 260.0;
    // Widths of zero or less also get the lower limit, so a view that has no size yet still
    // reserves room.
    QTest::newRow("0") << 0.0 << 90.0;
    QTest::newRow("negative") << -10.0 << 90.0;
}

void TestAdsService::banner_reserve()
{
    QFETCH(double, width);
    QFETCH(double, reserve);
    add_plugin();
    make_service();
    // The banner unit is known once the config has been read.
    QCOMPARE(ads_->banner_reserve(), 0.0);
    // Called for its side effect, reading the config; until then the reserve is 0 whatever the
    // width.
    ads_->describe();
    ads_->set_view_width_source([width] { return width; });
    // The product with 0.28 isn't exact in binary, so the values are compared with a tolerance.
    QVERIFY(qFuzzyCompare(ads_->banner_reserve(), reserve));
}

void TestAdsService::banner_life_cycle()
{
    add_plugin();
    make_service();
    init_ok(); // preloads: the load goes on in the background
    QSignalSpy changed(ads_.get(), &AdsService::banner_changed);
    ads_->show_banner();
    QCOMPARE(node_->count("load_banner"), 1); // already loading
    emit node_->banner_load_result(QVariantList{true});
    QTest::ignoreMessage(QtInfoMsg, "[ADS] баннер загружен (demo-banner-unit)");
    // The banner was asked for while it was still loading. The service remembers that and shows it
    // as soon as it has loaded.
    emit node_->banner_loaded();
    QVERIFY(ads_->is_banner_ready());
    QVERIFY(ads_->is_banner_visible());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().first().toBool(), true);
    // The node's report confirms what is already known, so listeners are not told twice.
    emit node_->banner_shown(); // already visible: nothing new
    QCOMPARE(changed.count(), 1);

    ads_->hide_banner();
    QCOMPARE(node_->count("hide_banner"), 1);
    QVERIFY(ads_->is_banner_visible()); // until the node reports it
    // Hiding takes effect here: the call above just asks the node, and the state changes with its
    // answer.
    emit node_->banner_hidden();
    QVERIFY(!ads_->is_banner_visible());
    QCOMPARE(changed.last().first().toBool(), false);

    // Loaded stays loaded: shown again at once.
    ads_->show_banner();
    QCOMPARE(node_->count("load_banner"), 1);
    // The first show call came with the loaded event, this is the second. No load was needed in
    // between.
    QCOMPARE(node_->count("show_banner"), 2);
    QVERIFY(ads_->is_banner_visible());
    // A failed show hides the banner but keeps it loaded, as the status below says. A failed load,
    // further down, also discards the loaded state.
    emit node_->banner_show_failed(QStringLiteral("нет места"));
    QVERIFY(!ads_->is_banner_visible());
    QCOMPARE(ads_->last_error(), QStringLiteral("нет места"));
    const QJsonObject status = ads_->describe();
    QCOMPARE(status.value("banner_loaded").toBool(), true);
    QCOMPARE(status.value("banner_available").toBool(), true);

    // A failed load: the next show loads again.
    emit node_->banner_load_failed(QStringLiteral("сеть"));
    QVERIFY(!ads_->is_banner_ready());
    ads_->show_banner();
    QCOMPARE(node_->count("load_banner"), 2);
}

void TestAdsService::blank_banner_failures_data()
{
    QTest::addColumn<bool>("on_show");
    QTest::newRow("load failed") << false;
    QTest::newRow("show failed") << true;
}

void TestAdsService::blank_banner_failures()
{
    QFETCH(bool, on_show);
    add_plugin();
    make_service();
    init_ok();
    // An older error is set first, so the check shows that a blank failure replaces it rather than
    // leaving it in place.
    emit node_->error(QStringLiteral("прежняя ошибка"));
    if (on_show)
        emit node_->banner_show_failed(QStringLiteral("  "));
    else
        emit node_->banner_load_failed(QString());
    QCOMPARE(ads_->last_error(), AdsRules::NO_FILL_TEXT);
}

void TestAdsService::banner_load_result_says_failure()
{
    add_plugin();
    make_service();
    // Set before init_ok(), because the load happens during initialisation, when the banner is
    // loaded ahead. The call itself returns the failure; no event follows.
    node_->banner_load_reply = QVariantList{false, 3, QStringLiteral("no fill")};
    init_ok();
    QCOMPARE(node_->count("load_banner"), 1);
    QCOMPARE(ads_->last_error(), QStringLiteral("[ADS] баннер не загрузился: no fill"));
    QVERIFY(!ads_->is_banner_ready());
    // Not loading any more: a wanted banner is loaded again.
    ads_->show_banner();
    QCOMPARE(node_->count("load_banner"), 2);
}

void TestAdsService::a_failed_banner_loads_again_data()
{
    QTest::addColumn<QVariant>("load_reply");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error");
    // An invalid value as the reply means that the call doesn't yet know the outcome.
    const QVariant in_background; // the load goes on and ends with an event
    const QString no_fill = QStringLiteral("[ADS] баннер не загрузился: no fill");
    // A failure can come as the call's return value, as a result event, as a failed event, or as
    // two of these in a row. Whatever the way, the banner must end up not ready and free to load
    // again.
    QTest::newRow("the call's result") << QVariant(QVariantList{false, 3, QStringLiteral("no fill")}) << QStringList()
                                       << no_fill;
    QTest::newRow("result event") << in_background << QStringList{"result"} << no_fill;
    QTest::newRow("failed event while loading") << in_background << QStringList{"failed"} << QStringLiteral("сеть");
    QTest::newRow("failed event after the loaded event")
        << in_background << QStringList{"loaded", "failed"} << QStringLiteral("сеть");
    // The second report still replaces the error text, so the last one wins.
    QTest::newRow("result event, then failed event")
        << in_background << QStringList{"result", "failed"} << QStringLiteral("сеть");
}

void TestAdsService::a_failed_banner_loads_again()
{
    QFETCH(QVariant, load_reply);
    QFETCH(QStringList, events);
    QFETCH(QString, error);
    add_plugin();
    make_service();
    node_->banner_load_reply = load_reply;
    init_ok();
    QCOMPARE(node_->count("load_banner"), 1);
    for (const QString &event : events) {
        if (event == "result")
            emit node_->banner_load_result(QVariantList{false, 3, QStringLiteral("no fill")});
        else if (event == "loaded")
            emit node_->banner_loaded();
        else
            emit node_->banner_load_failed(QStringLiteral("сеть"));
    }
    // The error comes from the last report in the row, which tells whether each event was really
    // heard.
    QCOMPARE(ads_->last_error(), error);
    QVERIFY(!ads_->is_banner_ready());
    ads_->show_banner();
    QCOMPARE(node_->count("load_banner"), 2);
}

void TestAdsService::banner_that_cannot_show_stays_hidden()
{
    add_plugin();
    make_service();
    // The node refuses the show call by returning false.
    node_->banner_show_reply = false;
    init_ok();
    QSignalSpy changed(ads_.get(), &AdsService::banner_changed);
    ads_->show_banner();
    emit node_->banner_loaded();
    QCOMPARE(node_->count("show_banner"), 1);
    QVERIFY(!ads_->is_banner_visible());
    // The banner was never visible, so there is no change to announce; a signal here would make
    // listeners reserve room for nothing.
    QCOMPARE(changed.count(), 0);
}

void TestAdsService::banner_hide_without_a_node()
{
    add_plugin();
    make_service();
    init_ok();
    ads_->show_banner();
    emit node_->banner_loaded();
    QVERIFY(ads_->is_banner_visible());
    QSignalSpy changed(ads_.get(), &AdsService::banner_changed);
    // The node disappears while its banner is visible, so it can't report the banner as hidden.
    node_.reset();
    // With nobody left to answer, the call itself marks the banner hidden and announces it once.
    // Waiting for the node, as usual, would leave it visible for good.
    ads_->hide_banner();
    QVERIFY(!ads_->is_banner_visible());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toBool(), false);
}

void TestAdsService::the_app_services_own_the_shared_instance()
{
    TestApp app;
    FakeAdsNative native;
    native.offered.insert(AdsPluginLink::ADS_ONLY_INIT_METHOD);
    FakeAdsNode node;
    // Registered before the app starts, so the plugin is there when the services begin to
    // initialise it.
    app.plugins.register_plugin(AdsPluginLink::NATIVE_NAMES.first(), &native);
    app.plugins.register_plugin(AdsPluginLink::NODE_NAME, &node);
    AppServices &services = app.start();
    QCOMPARE(AdsService::get_instance(), &services.ads());
    // The plugin is initialised at start whatever the role; a guest sees no banner.
    QCoreApplication::processEvents();
    QVERIFY(services.ads().is_init_pending());
    // Reads the config, so the banner unit is known. Without this the banner would be unavailable
    // for lack of a unit and the check would say nothing about the guest.
    services.ads().describe();
    QVERIFY(!services.ads().is_banner_available());
    // Releasing the services destroys the shared service too. The reference taken above must not
    // be used after this line.
    app.services.reset();
    QVERIFY(!AdsService::get_instance());
}

// The service needs an event loop for its queued start but no widgets, so a plain core application
// is enough.
QTEST_GUILESS_MAIN(TestAdsService)
#include "tst_ads_service.moc"
