#include "app/boot.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "fake_school_server.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "test_app.h"
#include "ui/layer_host.h"
#include "ui/toast.h"

#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

const QJsonObject kUser{{"id", 7}, {"name", "Анна"}, {"role", "student"}};

QJsonObject sign_in_reply()
{
    return {{"accessToken", "acc-1"}, {"refreshToken", "ref-1"}, {"user", kUser}, {"permissions", QJsonObject{}}};
}

} // namespace

class TestBoot : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pin_lock_opens_without_touching_the_server();
    void nobody_signed_in_goes_to_sign_in();
    void signed_in_routes_data();
    void signed_in_routes();
    void slow_checks_switch_without_a_further_wait();
    void probe_already_on_its_way_is_awaited();
    void missing_or_broken_screen_keeps_the_splash_data();
    void missing_or_broken_screen_keeps_the_splash();
    void splash_freed_while_awaiting_data();
    void splash_freed_while_awaiting();
    void picture();

private:
    // Starts the services over the fake server's address, optionally signed in with a PIN.
    void start_app(const QString &base_url, bool signed_in, bool pin = false);
    void show_boot();
    // Lets the test clock run until the route has switched screens or given up.
    void finish_min_time();

    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Navigator> navigator_;
    QPointer<Boot> boot_;
    QStringList statuses_;
    ScreenRegistry registry_;
};

void TestBoot::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    server_->route("GET", "/auth/me", FakeReply::json(200, QJsonObject{{"user", kUser}, {"permissions", QJsonObject{}}}));
    registry_ = ScreenRegistry();
    for (const QString &path : {Screens::LOGIN, Screens::MAIN, Screens::LOCK})
        registry_.add(path, [path](ScreenContext &) { return new PlaceholderScreen(path); });
    statuses_.clear();
}

void TestBoot::cleanup()
{
    navigator_.reset();
    window_.reset();
    app_.reset();
    server_.reset();
}

void TestBoot::start_app(const QString &base_url, bool signed_in, bool pin)
{
    app_ = std::make_unique<TestApp>();
    Config(app_->dir.folder(), app_->system).save_overrides(base_url, "");
    AppServices &services = app_->start();
    if (signed_in) {
        services.session().save_login(sign_in_reply());
        QCoro::waitFor(services.session().vault_idle());
    }
    if (pin)
        QVERIFY(services.settings().set_pin(QStringLiteral("2580")));
    server_->clear_requests();
}

void TestBoot::show_boot()
{
    window_ = std::make_unique<MainWindow>(*app_->services);
    navigator_ = std::make_unique<Navigator>(*app_->services, *window_, registry_);
    ScreenContext context{*app_->services, *navigator_, *window_, window_->toasts()};
    boot_ = new Boot(context);
    QLabel *status = boot_->findChild<QLabel *>(QStringLiteral("BootStatus"));
    QVERIFY(status);
    statuses_ << status->text();
    connect(boot_, &Boot::status_changed, this, [this](const QString &text) { statuses_ << text; });
    navigator_->show_screen(boot_);
    window_->show();
}

void TestBoot::finish_min_time()
{
    // Other services tick on the same clock, so the splash's own wait cannot be told apart:
    // step time on until the route has ended.
    for (int step = 0; step < 300 && boot_ && !boot_->routing_done(); ++step) {
        app_->clock.advance(100);
        QTest::qWait(5);
    }
}

void TestBoot::pin_lock_opens_without_touching_the_server()
{
    start_app(FakeSchoolServer::closed_base_url(), true, true);
    show_boot();
    QTRY_COMPARE(boot_->status(), QStringLiteral("Введите PIN-код"));
    // Nothing switches before the minimum display time.
    app_->clock.advance(1100);
    QTest::qWait(50);
    QCOMPARE(navigator_->current_screen(), boot_.data());
    finish_min_time();
    QTRY_COMPARE(navigator_->current_path(), Screens::LOCK);
    QTRY_VERIFY(!boot_);
    QVERIFY(!app_->services->api().is_health_monitoring());
    QVERIFY(app_->services->session().is_logged_in());
}

void TestBoot::nobody_signed_in_goes_to_sign_in()
{
    start_app(server_->base_url(), false);
    show_boot();
    QTRY_COMPARE(boot_->status(), QStringLiteral("Требуется вход"));
    QVERIFY(app_->services->api().is_health_monitoring());
    finish_min_time();
    QTRY_COMPARE(navigator_->current_path(), Screens::LOGIN);
    // The splash stops the monitor as it leaves; the sign-in screen starts its own.
    QVERIFY(!app_->services->api().is_health_monitoring());
    QVERIFY(server_->requests_to("/auth/me").isEmpty());
}

void TestBoot::signed_in_routes_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QList<FakeReply>>("me");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("last_status");
    QTest::addColumn<bool>("still_signed_in");
    QTest::addColumn<bool>("toast");

    const QList<FakeReply> ok{FakeReply::json(200, QJsonObject{{"user", kUser}, {"permissions", QJsonObject{}}})};
    QTest::newRow("fresh data") << true << ok << Screens::MAIN << QStringLiteral("Проверка сессии…") << true << false;
    QTest::newRow("server unreachable") << false << ok << Screens::MAIN
                                        << QStringLiteral("Нет связи — показаны сохранённые данные") << true << true;
    QTest::newRow("reload 503") << true << QList<FakeReply>{FakeReply::raw(503, "busy")} << Screens::MAIN
                                << QStringLiteral("Нет связи — показаны сохранённые данные") << true << false;
    QTest::newRow("bare 401") << true << QList<FakeReply>{FakeReply::raw(401, "")} << Screens::LOGIN
                              << QStringLiteral("Требуется вход") << false << false;
    QTest::newRow("forbidden with a reason")
        << true << QList<FakeReply>{FakeReply::error(403, "FORBIDDEN", "Учётная запись заблокирована")}
        << Screens::LOGIN << QStringLiteral("Учётная запись заблокирована") << false << false;
    QTest::newRow("failure without a message")
        << true << QList<FakeReply>{FakeReply::json(400, QJsonObject{{"error", QJsonObject{{"code", "BAD"}, {"message", ""}}}})}
        << Screens::LOGIN << QStringLiteral("Сессия истекла, войдите снова") << false << false;
}

void TestBoot::signed_in_routes()
{
    QFETCH(bool, reachable);
    QFETCH(QList<FakeReply>, me);
    QFETCH(QString, target);
    QFETCH(QString, last_status);
    QFETCH(bool, still_signed_in);
    QFETCH(bool, toast);

    server_->route_sequence("GET", "/auth/me", me);
    start_app(reachable ? server_->base_url() : FakeSchoolServer::closed_base_url(), true);
    show_boot();
    finish_min_time();
    QTRY_COMPARE(navigator_->current_path(), target);
    QCOMPARE(statuses_.first(), QStringLiteral("Загрузка…"));
    QVERIFY(statuses_.contains(QStringLiteral("Проверка сервера…")));
    QCOMPARE(statuses_.constLast(), last_status);
    QCOMPARE(app_->services->session().is_logged_in(), still_signed_in);
    QCOMPARE(server_->requests_to("/auth/me").size(), reachable ? 1 : 0);
    // The offline toast stands over the shell, not the splash.
    const QList<Layer *> toasts = window_->layers().layers_in_group(Toast::GROUP);
    QCOMPARE(toasts.size(), toast ? 1 : 0);
    if (toast) {
        QStringList texts;
        for (QLabel *label : toasts.first()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Сервер недоступен. Показаны сохранённые данные")), qPrintable(texts.join('|')));
    }
}

void TestBoot::slow_checks_switch_without_a_further_wait()
{
    // The probe and the reload together take 3 seconds of the app's clock.
    server_->route("GET", "/auth/me", [this](const RecordedRequest &) {
        app_->clock.advance(3000);
        return FakeReply::json(200, QJsonObject{{"user", kUser}, {"permissions", QJsonObject{}}});
    });
    start_app(server_->base_url(), true);
    show_boot();
    // No clock advance here: the switch must come by itself.
    QTRY_COMPARE(navigator_->current_path(), Screens::MAIN);
}

void TestBoot::probe_already_on_its_way_is_awaited()
{
    // Another probe is still out when the splash asks: the client can only answer "not known
    // yet", which must not pass for "offline".
    FakeReply slow = FakeReply::json(200, QJsonObject{{"status", "ok"}});
    slow.after_ms(300);
    server_->route("GET", "/health", slow);
    start_app(server_->base_url(), true);
    // The sign-in's own calls have had their answers; a new chat address then clears what the
    // client knew of the server, and a probe goes out before the splash asks.
    QTest::qWait(100);
    const QString other_ws = Config::default_ws_for(server_->base_url()) + QStringLiteral("/other");
    app_->services->config().save_overrides(server_->base_url(), other_ws);
    QVERIFY(!app_->services->api().health_checked());
    app_->services->api().check_health();
    show_boot();
    // The clock stands still until the reload has gone out, so the probe cannot time out.
    QTRY_COMPARE(server_->requests_to("/auth/me").size(), 1);
    finish_min_time();
    QTRY_COMPARE(navigator_->current_path(), Screens::MAIN);
    QCOMPARE(statuses_.constLast(), QStringLiteral("Проверка сессии…"));
    QVERIFY(window_->layers().layers_in_group(Toast::GROUP).isEmpty());
}

void TestBoot::missing_or_broken_screen_keeps_the_splash_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("status");
    QTest::newRow("missing") << true << QStringLiteral("Не найдена сцена scenes/auth/login");
    QTest::newRow("broken") << false << QStringLiteral("Не удалось открыть экран (код %1)").arg(Navigator::ERR_CANT_CREATE);
}

void TestBoot::missing_or_broken_screen_keeps_the_splash()
{
    QFETCH(bool, missing);
    QFETCH(QString, status);
    registry_.remove(Screens::LOGIN);
    if (!missing)
        registry_.add(Screens::LOGIN, [](ScreenContext &) { return nullptr; });
    start_app(server_->base_url(), false);
    show_boot();
    finish_min_time();
    QTRY_VERIFY(boot_->routing_done());
    QCOMPARE(boot_->status(), status);
    QCOMPARE(navigator_->current_screen(), boot_.data());
    QVERIFY(boot_->isVisible());
    QVERIFY(boot_->is_pulsing());
}

void TestBoot::splash_freed_while_awaiting_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("during the probe") << QStringLiteral("/health");
    QTest::newRow("during the reload") << QStringLiteral("/auth/me");
}

void TestBoot::splash_freed_while_awaiting()
{
    QFETCH(QString, path);
    FakeReply slow = FakeReply::json(200, QJsonObject{{"user", kUser}, {"permissions", QJsonObject{}}, {"status", "ok"}});
    slow.after_ms(300);
    server_->route("GET", path, slow);
    start_app(server_->base_url(), true);
    show_boot();
    QTRY_COMPARE(server_->requests_to(path).size(), 1);
    QVERIFY(app_->services->api().is_health_monitoring());
    delete boot_.data();
    // Gone from the screen, it no longer keeps the monitor running.
    QVERIFY(!app_->services->api().is_health_monitoring());
    // The answer arrives for a splash that is gone: nothing is touched, nothing switches.
    QTest::qWait(500);
    app_->clock.advance(2000);
    QTest::qWait(50);
    QCOMPARE(navigator_->current_path(), QString());
    QVERIFY(app_->services->session().is_logged_in());
}

// With ZORVEL_PICTURES set, leaves a picture of the splash there for a reader to look at.
void TestBoot::picture()
{
    const QString folder = qEnvironmentVariable("ZORVEL_PICTURES");
    if (folder.isEmpty())
        QSKIP("ZORVEL_PICTURES is not set");
    start_app(FakeSchoolServer::closed_base_url(), true, true);
    show_boot();
    window_->resize(412, 860);
    QTRY_COMPARE(boot_->status(), QStringLiteral("Введите PIN-код"));
    QTest::qWait(700); // the column and the logo have come in
    QVERIFY(window_->grab().save(folder + QStringLiteral("/splash.png")));
}

QTEST_MAIN(TestBoot)
#include "tst_boot.moc"
