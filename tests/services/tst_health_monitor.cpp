/*
 * Tests how ApiClient probes /health and keeps its picture of the server, against a local fake
 * server and a clock that moves only when a test advances it. A fresh client, server and clock
 * stand ready before each test, with /health answering a healthy body. Probes are coroutines: a
 * test either blocks on one with QCoro::waitFor, or starts it through start() and then moves the
 * clock or changes the address while the reply is under way. Tests that count probes go through
 * settle(), which brings requests and timers to rest so that the next clock step acts on a known
 * state.
 */
#include "api_fixture.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_vault.h"
#include "memory_token_holder.h"
#include "platform/app_lifecycle.h"
#include "services/api_client.h"
#include "main/android_immersive.h"
#include "platform/clock.h"
#include "services/app_services.h"
#include "services/config.h"
#include "settings/settings_store.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

// QTest keeps data columns in QVariant, so FakeReply has to be a known metatype before addColumn
// and QFETCH can carry it.
Q_DECLARE_METATYPE(FakeReply)

namespace {

using Check = ApiClient::HealthCheck;
using PendingCheck = std::shared_ptr<std::optional<Check>>;

// Both parameters are taken by value so that the coroutine frame owns them. The frame outlives
// start(), and a reference would dangle at the first resume after it returned.
QCoro::Task<> capture(QCoro::Task<Check> task, PendingCheck out)
{
    *out = co_await std::move(task);
}

// The same for an ordinary request: out stays empty until the task completes, so an empty slot
// means "still waiting".
QCoro::Task<> capture_outcome(QCoro::Task<ApiOutcome> task, std::shared_ptr<std::optional<ApiOutcome>> out)
{
    *out = co_await std::move(task);
}

// Starts a probe and hands back a slot that fills when it completes, so the test can act
// (move the clock, change the address) while it is on its way.
PendingCheck start(QCoro::Task<Check> task)
{
    // Test and coroutine share the slot. A failed QVERIFY can leave the test while the probe still
    // runs, and the late write then goes to memory the coroutine keeps alive.
    auto out = std::make_shared<std::optional<Check>>();
    // A QCoro task runs at once up to its first suspension and goes on when the returned Task is
    // dropped, so the check is already under way when start() returns.
    capture(std::move(task), out);
    return out;
}

FakeReply never_answers()
{
    FakeReply reply;
    reply.never = true;
    return reply;
}

// All four values are strings. The outcome tests compare check.info with this object as a whole,
// so a field changed here changes what they expect.
const QJsonObject kHealthBody{
    {"status", "ok"}, {"mode", "normal"}, {"version", "2.4.1"}, {"time", "2026-12-31T09:00:00Z"}};

} // namespace

// The members used here without a declaration, such as server_, clock_, config_ and api_, come
// from ApiFixture.
class TestHealthMonitor : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void probe_outcomes_data();
    void probe_outcomes();
    void probe_carries_no_bearer_token();
    void latency_is_measured_on_the_clock();
    void probe_that_never_answers_times_out_after_four_seconds();
    void second_check_while_one_runs_answers_with_the_snapshot();
    void address_change_mid_check_discards_the_old_answer();
    void late_ordinary_reply_of_the_old_address_proves_nothing();
    void last_health_reads_texts_of_the_body();

    void monitor_interval_is_clamped_data();
    void monitor_interval_is_clamped();
    void monitor_probes_at_once_and_on_every_period();
    void new_period_applies_from_the_next_cycle();
    void stopped_monitor_keeps_the_last_state();
    void resume_reprobes_whether_or_not_the_monitor_runs();
    void client_going_away_ends_the_calls_that_wait_on_it();

private:
    // Waits until the server has seen that many probes and every probe has come back; the
    // clock may hold steady_timers that run for the whole run (the app's immersive keeper).
    void settle(int requests, const ApiClient *api = nullptr, int steady_timers = 0);
};

void TestHealthMonitor::init()
{
    // The client starts with a token pair, so the check that a probe carries no bearer token has
    // something to prove. If this QVERIFY fails, QTest skips the test function.
    QVERIFY(start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody));
}

void TestHealthMonitor::cleanup()
{
    stop_api();
}

// The timer sum counts only time-outs of running probes. With the monitor on and one probe under
// way the clock holds 2 timers, 2 - 1 = 1, and the wait goes on; once the probe is back, 1 - 1 =
// 0. A failed QTRY_COMPARE returns only from this helper, so the caller runs on with the test
// already marked as failed.
void TestHealthMonitor::settle(int requests, const ApiClient *api, int steady_timers)
{
    // The default is the fixture's client. A test that builds its own services must pass theirs,
    // or the monitor's timer would be judged by the wrong client.
    if (!api)
        api = api_.get();
    QTRY_COMPARE(server_->requests_to("/health").size(), requests);
    // A probe is done once its time-out no longer waits on the clock.
    QTRY_COMPARE(clock_->pending_timers() - (api->is_health_monitoring() ? 1 : 0) - steady_timers, 0);
    // Delivers what the last reply queued, so listeners have run before the test looks at the
    // state.
    QCoreApplication::processEvents();
}

// The status code alone decides online: a 2xx counts whatever its body holds, anything else is
// offline. The body only fills info, and only when it is a JSON object, so HTML, a list and an
// empty body all give {}.
void TestHealthMonitor::probe_outcomes_data()
{
    // clang-format off
    QTest::addColumn<QString>("where");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Each row must fill each column; the closed-port row passes this reply although its client
    // never reaches the server that would send it.
    const FakeReply unused;

    QTest::newRow("reachable") << "server" << FakeReply::json(200, kHealthBody) << true << kHealthBody << "" << "";
    // A failed probe keeps its body too, so info can carry "maintenance" next to the error.
    QTest::newRow("503 with a body")
        << "server" << FakeReply::json(503, QJsonObject{{"status", "maintenance"}}) << false
        << QJsonObject{{"status", "maintenance"}} << "SERVER_ERROR" << "Сервер недоступен";
    QTest::newRow("2xx that is not JSON") << "server" << FakeReply::raw(200, "<html>ok</html>", "text/html") << true
                                          << QJsonObject{} << "" << "";
    QTest::newRow("2xx with a list") << "server" << FakeReply::json(200, QJsonArray{"ok"}) << true << QJsonObject{}
                                     << "" << "";
    QTest::newRow("2xx with an empty body") << "server" << FakeReply::raw(204, "") << true << QJsonObject{} << ""
                                            << "";
    // The server's own "down" in the body does not overrule the 200.
    QTest::newRow("body says down, status says up")
        << "server" << FakeReply::json(200, QJsonObject{{"status", "down"}}) << true
        << QJsonObject{{"status", "down"}} << "" << "";
    QTest::newRow("404") << "server" << FakeReply::raw(404, "") << false << QJsonObject{} << "NOT_FOUND"
                         << "Не найдено";
    QTest::newRow("closed port") << "closed" << unused << false << QJsonObject{} << "NETWORK_ERROR"
                                 << "Не удалось подключиться к серверу";
    // clang-format on
}

// Checks one answer in three places that must agree: the returned Check, the client's getters and
// the arguments of health_changed.
void TestHealthMonitor::probe_outcomes()
{
    QFETCH(QString, where);
    QFETCH(FakeReply, reply);
    QFETCH(bool, online);
    QFETCH(QJsonObject, info);
    QFETCH(QString, code);
    QFETCH(QString, message);
    server_->route("GET", "/health", reply);
    if (where == "closed")
        config_->save_overrides(FakeSchoolServer::closed_base_url(), "");
    QCoreApplication::processEvents(); // the re-probe that an address change asks for
    // Zero requests fits the closed row as well, because its re-probe goes to the closed port and
    // never shows up on server_. What this waits for there is the end of that probe's time-out
    // timer.
    settle(0);
    server_->clear_requests();
    // The spies come after the settling, otherwise the signals of the re-probe would be counted
    // with those of the probe under test.
    QSignalSpy started(api_.get(), &ApiClient::health_check_started);
    QSignalSpy changed(api_.get(), &ApiClient::health_changed);

    const Check check = QCoro::waitFor(api_->check_health());
    QCOMPARE(check.ok, online);
    QCOMPARE(check.online, online);
    // The clock does not move during the probe, so a success measures 0 ms; -1 means that there is
    // no measurement.
    QCOMPARE(check.latency_ms, online ? 0 : -1);
    QCOMPARE(check.info, info);
    QCOMPARE(check.error.code, code);
    QCOMPARE(check.error.message, message);

    QCOMPARE(api_->health_online(), online);
    QCOMPARE(api_->health_latency_ms(), online ? 0 : -1);
    QVERIFY(api_->health_checked());
    QCOMPARE(started.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), online);
    QCOMPARE(changed.at(0).at(1).toInt(), online ? 0 : -1);
    QCOMPARE(changed.at(0).at(2).toJsonObject(), info);
    QCOMPARE(server_->requests_to("/health").size(), where == "closed" ? 0 : 1);

    // The same answer again still tells the listeners.
    QCoro::waitFor(api_->check_health());
    // health_changed reports each finished probe, not only a change of state.
    QCOMPARE(changed.count(), 2);
}

void TestHealthMonitor::probe_carries_no_bearer_token()
{
    QCoro::waitFor(api_->check_health());
    // value(0) yields a default entry when nothing was recorded, so a missing probe fails the
    // comparisons below and does not index past the end.
    const RecordedRequest probe = server_->requests_to("/health").value(0);
    QCOMPARE(probe.method, QByteArray("GET"));
    QCOMPARE(probe.target, QByteArray("/health"));
    QVERIFY(probe.header("Authorization").isEmpty());
    QCOMPARE(probe.header("Accept"), QByteArray("application/json"));
}

void TestHealthMonitor::latency_is_measured_on_the_clock()
{
    // The server's 150 ms pass in real time while the clock jumps by 120, so a result of 120 can
    // only have been read from the clock.
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody).after_ms(150));
    PendingCheck pending = start(api_->check_health());
    clock_->advance(120); // the reply is still on its way
    QTRY_VERIFY(*pending);
    QCOMPARE((*pending)->latency_ms, 120);
    QCOMPARE(api_->health_latency_ms(), 120);
    QCOMPARE(api_->last_health().value("latency_ms").toInt(), 120);
}

void TestHealthMonitor::probe_that_never_answers_times_out_after_four_seconds()
{
    // The route is recorded but never answered; the silent port is never even read.
    for (const QString &base : {server_->base_url(), server_->silent_base_url()}) {
        config_->save_overrides(base, "");
        server_->route("GET", "/health", never_answers());
        PendingCheck pending = start(api_->check_health());
        // HEALTH_TIMEOUT is in seconds and the clock counts milliseconds: 4 becomes 4000, hence
        // the steps of 3999 and 1 below.
        QCOMPARE(clock_->next_due_in(), qint64(ApiClient::HEALTH_TIMEOUT * 1000));
        clock_->advance(3999);
        // Runs the event loop for a moment, so that a time-out firing one millisecond early would
        // have filled the slot by the next line.
        QTest::qWait(20);
        QVERIFY2(!*pending, qPrintable(base));
        clock_->advance(1);
        QTRY_VERIFY(*pending);
        QCOMPARE((*pending)->online, false);
        QCOMPARE((*pending)->latency_ms, -1);
        QCOMPARE((*pending)->error.code, QString("TIMEOUT"));
        QCOMPARE((*pending)->error.message, QString("Сервер не ответил вовремя"));
        QVERIFY(api_->health_checked());
        QVERIFY(!api_->health_online());
        // The next round reads next_due_in() right after its start, so no timer of this round may
        // be left to fall due first.
        QTRY_COMPARE(clock_->pending_timers(), 0);
    }
}

void TestHealthMonitor::second_check_while_one_runs_answers_with_the_snapshot()
{
    // Leaves an online state behind that differs from the coming 503, so the snapshot cannot be
    // mistaken for the new answer.
    QCoro::waitFor(api_->check_health()); // online, with a body
    server_->clear_requests();
    server_->route("GET", "/health", FakeReply::json(503, QJsonObject{}).after_ms(100));
    QSignalSpy started(api_.get(), &ApiClient::health_check_started);
    QSignalSpy changed(api_.get(), &ApiClient::health_changed);

    PendingCheck first = start(api_->check_health());
    // Returns while the first probe is still held up by its 100 ms, with the state of the probe
    // before it: online, 0 ms, full body. It sends no request and emits neither signal.
    const Check snapshot = QCoro::waitFor(api_->check_health());
    QCOMPARE(snapshot.ok, true);
    QCOMPARE(snapshot.online, true);
    QCOMPARE(snapshot.latency_ms, 0);
    QCOMPARE(snapshot.info, kHealthBody);
    QVERIFY(snapshot.error.is_empty());
    QCOMPARE(started.count(), 1);
    QCOMPARE(changed.count(), 0);

    QTRY_VERIFY(*first);
    QCOMPARE((*first)->online, false);
    QCOMPARE(server_->requests_to("/health").size(), 1);
    QCOMPARE(changed.count(), 1);
}

void TestHealthMonitor::address_change_mid_check_discards_the_old_answer()
{
    FakeSchoolServer other;
    QVERIFY(other.start());
    other.route("GET", "/health", never_answers());
    // The delay makes the old server's good answer arrive after the address has changed.
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody).after_ms(150));
    QSignalSpy started(api_.get(), &ApiClient::health_check_started);
    QSignalSpy changed(api_.get(), &ApiClient::health_changed);

    PendingCheck old_probe = start(api_->check_health());
    QTRY_COMPARE(server_->requests_to("/health").size(), 1);
    config_->save_overrides(other.base_url(), "");
    // The reset itself emits health_check_started, which tells listeners that the state is unknown
    // again. The probe of the new address follows from the event loop and brings the count to 3.
    QCOMPARE(started.count(), 2); // the probe, then the reset
    QVERIFY(!api_->health_checked());
    QVERIFY(!api_->health_online());
    QCOMPARE(api_->health_latency_ms(), -1);
    QCOMPARE(api_->last_health().value("status").toString(), QString());

    // The old server answers "online"; that belongs to the old address.
    QTRY_VERIFY(*old_probe);
    // The waiting caller is still answered, with offline, though the reply was a 200. Nothing of
    // it reaches the client's state.
    QCOMPARE((*old_probe)->online, false);
    QVERIFY(!api_->health_checked());
    QVERIFY(!api_->health_online());
    QCOMPARE(changed.count(), 0);

    // Meanwhile the new address was probed at once; its own answer decides.
    QTRY_COMPARE(other.requests_to("/health").size(), 1);
    QCOMPARE(started.count(), 3);
    // The new address never replies, so its verdict can come only from the 4000 ms time-out. That
    // is the one health_changed of the whole test.
    clock_->advance(4000);
    QTRY_VERIFY(api_->health_checked());
    QVERIFY(!api_->health_online());
    QCOMPARE(changed.count(), 1);
}

// Any reply from the address in force proves the server reachable, not only a probe's. The request
// must therefore remember which address it was sent to.
void TestHealthMonitor::late_ordinary_reply_of_the_old_address_proves_nothing()
{
    FakeSchoolServer other;
    QVERIFY(other.start());
    other.route("GET", "/health", never_answers());
    server_->route("GET", "/slow", FakeReply::json(200, QJsonObject{}).after_ms(150));

    auto done = std::make_shared<std::optional<ApiOutcome>>();
    // The lambda is a temporary that is gone after this statement. It captures nothing and takes
    // its arguments by value, so the suspended coroutine does not depend on it.
    [](QCoro::Task<ApiOutcome> task, std::shared_ptr<std::optional<ApiOutcome>> out) -> QCoro::Task<> {
        *out = co_await std::move(task);
    }(api_->get_json("/slow"), done);
    QTRY_COMPARE(server_->requests_to("/slow").size(), 1);
    config_->save_overrides(other.base_url(), "");
    QTRY_VERIFY(*done);
    // The caller still gets its result; only the conclusion about the server's health is dropped.
    QVERIFY((*done)->ok);
    QVERIFY(!api_->health_online());
    QVERIFY(!api_->health_checked());

    // A reply from the address in force does count.
    other.route("GET", "/slow", FakeReply::raw(500, ""));
    // Even a 500 shows that somebody answers, so an ordinary reply turns the client online where a
    // 5xx to a probe would not. It measures no latency, which stays at -1.
    QCoro::waitFor(api_->get_json("/slow"));
    QVERIFY(api_->health_online());
    QCOMPARE(api_->health_latency_ms(), -1);
    clock_->advance(4000); // ends the probe of the address change
    QTRY_COMPARE(clock_->pending_timers(), 0);
}

void TestHealthMonitor::last_health_reads_texts_of_the_body()
{
    // Before the first probe the object already has its full set of keys, with empty texts, so
    // readers need no check for missing ones.
    QCOMPARE(api_->last_health(),
             QJsonObject(
                 {{"status", ""}, {"mode", ""}, {"version", ""}, {"time", ""}, {"online", false}, {"latency_ms", -1}}));
    // A scalar is turned into text, 3 becoming "3", while a list has no text form and gives "".
    server_->route(
        "GET", "/health",
        FakeReply::json(200, QJsonObject{{"status", "ok"}, {"mode", "demo"}, {"version", 3}, {"time", QJsonArray{}}}));
    QCoro::waitFor(api_->check_health());
    QCOMPARE(
        api_->last_health(),
        QJsonObject(
            {{"status", "ok"}, {"mode", "demo"}, {"version", "3"}, {"time", ""}, {"online", true}, {"latency_ms", 0}}));
}

void TestHealthMonitor::monitor_interval_is_clamped_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("used");
    QTest::newRow("default") << ApiClient::HEALTH_DEFAULT_INTERVAL << 30.0;
    QTest::newRow("below the floor") << 1.0 << 3.0;
    QTest::newRow("negative") << -10.0 << 3.0;
    QTest::newRow("above the ceiling") << 1000.0 << 300.0;
    QTest::newRow("fraction") << 4.5 << 4.5;
    // NaN compares false with both bounds, so clamping alone would not settle it: it falls back to
    // the default 30, while infinity is clamped to 300.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 30.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 300.0;
}

void TestHealthMonitor::monitor_interval_is_clamped()
{
    QFETCH(double, asked);
    QFETCH(double, used);
    api_->start_health_monitor(asked);
    QCOMPARE(api_->health_interval_sec(), used);
    auto *timer = api_->findChild<ClockTimer *>("HealthTimer");
    QVERIFY(timer);
    QVERIFY(timer->is_active());
    // The timer runs in whole milliseconds: 4.5 s gives 4500, which shows that the fraction is not
    // cut to 4 s.
    QCOMPARE(timer->interval_ms(), qint64(std::llround(used * 1000)));
    const QJsonObject described = api_->describe();
    QCOMPARE(described.value("health_interval_sec").toDouble(), used);
    QCOMPARE(described.value("health_default_interval_sec").toDouble(), 30.0);
    QCOMPARE(described.value("health_timeout_sec").toDouble(), 4.0);
    QCOMPARE(described.value("health_monitoring").toBool(), true);
    // The first probe goes out from the event loop, so health_online can be read only after this
    // wait.
    settle(1);
    QCOMPARE(api_->describe().value("health_online").toBool(), true);
    QCOMPARE(api_->describe().value("health_latency_ms").toInt(), 0);
}

void TestHealthMonitor::monitor_probes_at_once_and_on_every_period()
{
    QVERIFY(!api_->is_health_monitoring());
    api_->start_health_monitor(1);
    QVERIFY(api_->is_health_monitoring());
    QCOMPARE(server_->requests_to("/health").size(), 0); // at the end of the frame, not inside the call
    settle(1);
    // The asked 1 s is raised to the floor of 3 s: nothing at 2999 ms, the next probe at 3000.
    clock_->advance(2999);
    settle(1);
    clock_->advance(1);
    settle(2);
    clock_->advance(3000);
    settle(3);

    // Starting again probes once more at once and keeps the one timer.
    api_->start_health_monitor(1);
    settle(4);
    QCOMPARE(api_->findChildren<ClockTimer *>("HealthTimer").size(), 1);

    // A timer expiry during a slow probe makes no second request.
    server_->route("GET", "/health", FakeReply::json(200, kHealthBody).after_ms(200));
    clock_->advance(3000);
    // settle() cannot be used here, as it would wait until the slow probe is back, and the next
    // expiry has to hit it while it runs.
    QTRY_COMPARE(server_->requests_to("/health").size(), 5);
    // 3000 ms stays below the probe's own 4000 ms limit, so the probe is not timed out by this
    // step.
    clock_->advance(3000);
    QTRY_COMPARE(clock_->pending_timers(), 1); // the slow probe has come back
    QCoreApplication::processEvents();
    QCOMPARE(server_->requests_to("/health").size(), 5);
}

// A 10 s cycle starts, and after 4 s the period is set to 1000 s, clamped to 300. That call probes
// at once, yet the running cycle still ends 6 s later (5999 + 1), and only then does the 300 s
// cycle begin (299999 + 1).
void TestHealthMonitor::new_period_applies_from_the_next_cycle()
{
    api_->start_health_monitor(10);
    settle(1);
    clock_->advance(4000);
    api_->start_health_monitor(1000);
    settle(2); // probed at once
    clock_->advance(5999); // the running cycle keeps its 10 seconds
    settle(2);
    clock_->advance(1);
    settle(3);
    clock_->advance(299999);
    settle(3);
    clock_->advance(1);
    settle(4);
}

void TestHealthMonitor::stopped_monitor_keeps_the_last_state()
{
    api_->start_health_monitor(3);
    settle(1);
    api_->stop_health_monitor();
    QVERIFY(!api_->is_health_monitoring());
    QVERIFY(!api_->describe().value("health_monitoring").toBool());
    // 600 s would hold 200 periods of 3 s, so a timer still running would show.
    clock_->advance(600000);
    settle(1);
    QVERIFY(api_->health_online());
    QVERIFY(api_->health_checked());

    api_->start_health_monitor();
    QVERIFY(api_->is_health_monitoring());
    settle(2);
}

void TestHealthMonitor::resume_reprobes_whether_or_not_the_monitor_runs()
{
    // Wired as the app wires it: one lifecycle that every service shares.
    AppServices::Options options;
    options.data = dir_->folder();
    options.clock = clock_.get();
    options.system = system_.get();
    // Declared before the services, so it is destroyed after them; they hold only a pointer to it.
    MemoryTokenVault vault;
    options.vault = &vault;
    const std::unique_ptr<AppServices> owned = QCoro::waitFor(AppServices::create(options));
    AppServices &services = *owned;
    AppLifecycle &lifecycle = services.lifecycle();
    // The immersive timer, where it runs, sits on the same clock for the whole test. Without
    // leaving it out, settle() would never reach 0.
    const int keeper = services.immersive().timer()->is_active() ? 1 : 0;
    // The services read the fixture's data folder and so talk to its server. Otherwise the counts
    // below would look at a server nobody asks.
    QCOMPARE(services.config().api_base_url(), server_->base_url());
    QCOMPARE(services.settings().path(), dir_->path("settings.cfg"));

    struct Step {
        Qt::ApplicationState state;
        int probes_after;
    };
    // The counts are running totals. Suspended or Hidden marks the app as in the background, and
    // the next Active probes once. Inactive neither sets nor clears that mark, so Suspended,
    // Inactive, Active still counts as a return.
    const QList<Step> steps = {
        {Qt::ApplicationInactive, 0}, // focus lost: not the background
        {Qt::ApplicationActive, 0},   {Qt::ApplicationSuspended, 0}, {Qt::ApplicationInactive, 0}, // on the way back
        {Qt::ApplicationActive, 1}, // back in the foreground
        {Qt::ApplicationHidden, 1},   {Qt::ApplicationActive, 2},
    };
    for (const Step &step : steps) {
        lifecycle.notify_state(step.state);
        settle(step.probes_after, &services.api(), keeper);
    }
    QVERIFY(!services.api().is_health_monitoring());
    QVERIFY(services.api().health_online());

    // The start brings the third probe and the return to the foreground the fourth, so a running
    // monitor does not double the probe on resume.
    services.api().start_health_monitor();
    settle(3, &services.api(), keeper);
    lifecycle.notify_state(Qt::ApplicationSuspended);
    lifecycle.notify_state(Qt::ApplicationActive);
    settle(4, &services.api(), keeper);
}

// Creates a QCoreApplication, not a GUI one, so the tests run without a display.
QTEST_GUILESS_MAIN(TestHealthMonitor)
void TestHealthMonitor::client_going_away_ends_the_calls_that_wait_on_it()
{
    server_->route("GET", "/health", never_answers());
    server_->route("GET", "/slow", never_answers());
    api_->start_health_monitor();
    PendingCheck probe = start(api_->check_health());
    auto request = std::make_shared<std::optional<ApiOutcome>>();
    capture_outcome(api_->get_json("/slow"), request);
    // Two requests, not three: the monitor's first probe falls due while the explicit one is
    // running and sends nothing of its own.
    QTRY_COMPARE(server_->requests().size(), 2);
    QVERIFY(!*probe && !*request);

    // Neither may wait for good on a reply that the client's end deletes unfinished.
    api_.reset();
    // A plain QVERIFY, without waiting: both callers must have been answered by the time the
    // client's destructor returns.
    QVERIFY(*probe);
    QVERIFY(*request);
    QCOMPARE((*probe)->online, false);
    QCOMPARE((*request)->ok, false);
    // The monitor's timer and both time-outs have left the clock too, so none can fire into the
    // deleted client.
    QCOMPARE(clock_->pending_timers(), 0);
}

#include "tst_health_monitor.moc"
