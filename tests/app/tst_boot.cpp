#include "app/boot.h"
#include "app/boot_logo.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "fake_school_server.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "test_app.h"
#include "ui/kit_motion.h"
#include "ui/layer_host.h"
#include "ui/toast.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QJsonObject kUser{{"id", 7}, {"name", "Анна"}, {"role", "student"}};

constexpr qint64 SPLASH_MIN_MS = qint64(Boot::SPLASH_MIN_SEC * 1000);
constexpr qint64 FADE_OUT_MS = qint64(Boot::FADE_OUT_SEC * 1000);
constexpr qint64 FRAME_MS = FrameLoop::FRAME_MS;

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
    void splash_is_up_before_the_credential_store_answers();
    void nobody_signed_in_goes_to_sign_in();
    void signed_in_routes_data();
    void signed_in_routes();
    void slow_checks_switch_without_a_further_wait();
    void probe_already_on_its_way_is_awaited();
    void missing_or_broken_screen_keeps_the_splash_data();
    void missing_or_broken_screen_keeps_the_splash();
    void splash_freed_while_awaiting_data();
    void splash_freed_while_awaiting();
    void splash_comes_in_on_the_kit_clock();
    void picture();

private:
    // Starts the services over the fake server's address, optionally signed in with a PIN.
    // With a PIN the services start again, as the app does, from the stored sign-in: nothing
    // the sign-in itself set going (the monitor, the push device) is left running.
    void start_app(const QString &base_url, bool signed_in, bool pin = false);
    // Shows the splash and lets its first frame pass, after which the route starts.
    void show_boot();
    // Waits for the checks the route needs to answer, then steps the test clock through the
    // rest of the minimum display time and the fade; true when the route has ended.
    bool finish_route();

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
    server_->route("GET", "/auth/me",
                   FakeReply::json(200, QJsonObject{{"user", kUser}, {"permissions", QJsonObject{}}}));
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
    if (pin) {
        QVERIFY(services.settings().set_pin(QStringLiteral("2580")));
        // What the sign-in sent (the probe, the inbox) has arrived before the restart, so that
        // nothing of it is counted against the app that starts next.
        if (base_url == server_->base_url()) {
            QTRY_VERIFY(!server_->requests_to("/health").isEmpty());
            QTRY_VERIFY(!server_->requests_to("/notifications").isEmpty());
        }
        app_->start();
    }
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
    app_->clock.advance(FRAME_MS);
}

bool TestBoot::finish_route()
{
    // The checks go over the loopback network; the clock stands still until they have answered.
    if (!QTest::qWaitFor([this] { return !boot_ || !boot_->target().isEmpty(); }))
        return false;
    app_->clock.advance(SPLASH_MIN_MS + FADE_OUT_MS + FRAME_MS);
    const bool done = !boot_ || boot_->routing_done();
    // The splash that switched away is freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done;
}

void TestBoot::pin_lock_opens_without_touching_the_server()
{
    start_app(server_->base_url(), true, true);
    QVERIFY(app_->services->session().is_logged_in());
    QVERIFY(!app_->services->api().is_health_monitoring());
    QSignalSpy probes(&app_->services->api(), &ApiClient::health_check_started);
    show_boot();
    QCOMPARE(boot_->status(), QStringLiteral("Введите PIN-код"));
    QCOMPARE(boot_->target(), Screens::LOCK);
    // Nothing switches before the minimum display time.
    app_->clock.advance(1100);
    QCOMPARE(navigator_->current_screen(), boot_.data());
    QVERIFY(finish_route());
    QCOMPARE(navigator_->current_path(), Screens::LOCK);
    QVERIFY(!boot_);
    QVERIFY(!app_->services->api().is_health_monitoring());
    QVERIFY(app_->services->session().is_logged_in());
    // The server is there and answers, yet the locked app has asked it nothing.
    QCOMPARE(probes.count(), 0);
    QCOMPARE(server_->requests().size(), 0);
}

void TestBoot::splash_is_up_before_the_credential_store_answers()
{
    start_app(server_->base_url(), true);
    // What the sign-in sent arrives before the restart, so that none of it is counted below.
    QTRY_VERIFY(!server_->requests_to("/health").isEmpty());
    QTRY_VERIFY(!server_->requests_to("/notifications").isEmpty());
    server_->clear_requests();
    // The app starts again over the stored sign-in; the credential store is slow to answer.
    app_->vault.hold();
    AppServices &services = app_->make();
    show_boot();
    services.start();
    QVERIFY(!services.ready());
    QVERIFY(window_->isVisible() && boot_->isVisible());
    QCOMPARE(boot_->status(), QStringLiteral("Загрузка…"));
    // The splash comes in while it waits, and decides nothing yet.
    app_->clock.advance(qint64(Boot::LOGO_IN_SEC * 1000));
    QCOMPARE(KitTransform::find(boot_->column())->opacity(), 1.0);
    QVERIFY(boot_->is_pulsing());
    QVERIFY(boot_->target().isEmpty());
    QVERIFY(server_->requests().isEmpty());
    QVERIFY(!window_->grab().isNull());

    app_->vault.release();
    QTRY_VERIFY(services.ready());
    QVERIFY(services.session().is_logged_in());
    QVERIFY(finish_route());
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
    QCOMPARE(server_->requests_to("/auth/me").size(), 1);
}

void TestBoot::nobody_signed_in_goes_to_sign_in()
{
    start_app(server_->base_url(), false);
    show_boot();
    QCOMPARE(boot_->status(), QStringLiteral("Требуется вход"));
    QVERIFY(app_->services->api().is_health_monitoring());
    QVERIFY(finish_route());
    QCOMPARE(navigator_->current_path(), Screens::LOGIN);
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
        << true
        << QList<FakeReply>{FakeReply::json(400, QJsonObject{{"error", QJsonObject{{"code", "BAD"}, {"message", ""}}}})}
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
    QVERIFY(finish_route());
    QCOMPARE(navigator_->current_path(), target);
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
        QVERIFY2(texts.contains(QStringLiteral("Сервер недоступен. Показаны сохранённые данные")),
                 qPrintable(texts.join('|')));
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
    QVERIFY(QTest::qWaitFor([this] { return !boot_->target().isEmpty(); }));
    // Only the fade is left: the switch comes well before another minimum display time.
    app_->clock.advance(FADE_OUT_MS + FRAME_MS);
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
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
    QVERIFY(finish_route());
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
    QCOMPARE(statuses_.constLast(), QStringLiteral("Проверка сессии…"));
    QVERIFY(window_->layers().layers_in_group(Toast::GROUP).isEmpty());
}

void TestBoot::missing_or_broken_screen_keeps_the_splash_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("status");
    QTest::newRow("missing") << true << QStringLiteral("Не найдена сцена scenes/auth/login");
    QTest::newRow("broken") << false
                            << QStringLiteral("Не удалось открыть экран (код %1)").arg(Navigator::ERR_CANT_CREATE);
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
    QVERIFY(finish_route());
    QVERIFY(boot_->routing_done());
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
    FakeReply slow =
        FakeReply::json(200, QJsonObject{{"user", kUser}, {"permissions", QJsonObject{}}, {"status", "ok"}});
    slow.after_ms(300);
    server_->route("GET", path, slow);
    start_app(server_->base_url(), true);
    show_boot();
    QTRY_COMPARE(server_->requests_to(path).size(), 1);
    QVERIFY(app_->services->api().is_health_monitoring());
    QSignalSpy probed(&app_->services->api(), &ApiClient::health_changed);
    QSignalSpy finished(&app_->services->api(), &ApiClient::request_finished);
    delete boot_.data();
    // Gone from the screen, it no longer keeps the monitor running.
    QVERIFY(!app_->services->api().is_health_monitoring());
    // The answer arrives for a splash that is gone: nothing is touched, nothing switches.
    QTRY_VERIFY((path == QStringLiteral("/health") ? probed : finished).count() > 0);
    app_->clock.advance(2000);
    QCOMPARE(navigator_->current_path(), QString());
    QVERIFY(app_->services->session().is_logged_in());
}

void TestBoot::splash_comes_in_on_the_kit_clock()
{
    start_app(FakeSchoolServer::closed_base_url(), true, true);
    show_boot();
    KitTransform *column = KitTransform::find(boot_->column());
    QVERIFY(column);
    BootLogo *logo = boot_->logo();
    QVERIFY(column->opacity() < 0.2);
    QVERIFY(logo->scale() < 0.7);
    QVERIFY(logo->opacity() < 0.2);

    app_->clock.advance(qint64(Boot::LOGO_IN_SEC * 1000));
    QCOMPARE(column->opacity(), 1.0);
    QCOMPARE(logo->scale(), 1.0);
    QCOMPARE(logo->opacity(), 1.0);
    QCOMPARE(logo->letter_tint(), QColor(Qt::white));

    // Once the logo is in, its letter shimmers; the dot swings between full and faint.
    app_->clock.advance(300);
    QVERIFY(logo->letter_tint() != QColor(Qt::white));
    QVERIFY(logo->glow_opacity() < 1.0);
    QVERIFY(boot_->is_pulsing());
    QVERIFY2(boot_->dot()->opacity() < 0.95 && boot_->dot()->opacity() >= 0.3,
             qPrintable(QString::number(boot_->dot()->opacity())));
    // A route left asleep on a clock that goes away would never end.
    QVERIFY(finish_route());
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
    QCOMPARE(boot_->status(), QStringLiteral("Введите PIN-код"));
    app_->clock.advance(700); // the column and the logo have come in
    QVERIFY(window_->grab().save(folder + QStringLiteral("/splash.png")));
    QVERIFY(finish_route());
}

QTEST_MAIN(TestBoot)
#include "tst_boot.moc"
