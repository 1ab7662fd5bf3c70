/*
 * Checks that sign-in tokens are kept in the system's credential store, survive a restart of the
 * app services and are gone after sign-out. One test drives KeychainTokenVault directly; the other
 * signs in through the services, builds them anew over the same data folder and looks into the
 * store behind their back. Vault work ends later than the call that causes it, so a restart or a
 * look into the store has to wait for vault_idle() first.
 */
#include "demo_school.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "platform/token_vault.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

// The real credential store: runs inside a private D-Bus session with a keyring daemon of its
// own (tests/support/with_keyring.sh), never against the user's keyring.
class TestKeychainVault : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void entries_round_trip();
    void sign_in_survives_a_restart_and_sign_out_removes_it();

private:
    void start_services();
    Session &session() const { return services_->session(); }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> demo_;
    std::unique_ptr<AppServices> services_;
};

void TestKeychainVault::init()
{
    // Stops the test at once when no session bus is set, instead of letting it fail later inside a
    // vault call.
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "run through tests/support/with_keyring.sh (ctest does)");
    dir_ = std::make_unique<TempDataFolder>();
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    demo_ = std::make_unique<DemoSchool>(*server_);
    // Writes the fake server's address into the data folder, where the services find it each time
    // they are created.
    Config(dir_->folder(), *system_).save_overrides(server_->base_url(), "");
}

void TestKeychainVault::cleanup()
{
    // Users go before what they use: the services hold pointers to the clock and the system, and
    // the demo school works on the server.
    services_.reset();
    demo_.reset();
    server_.reset();
    clock_.reset();
    system_.reset();
    dir_.reset();
}

void TestKeychainVault::start_services()
{
    // The earlier run must be gone before the next one opens the same folder and store, as in a
    // real restart.
    services_.reset();
    AppServices::Options options;
    options.data = dir_->folder();
    options.clock = clock_.get();
    options.system = system_.get();
    // No vault given: the services make the real one.
    services_ = QCoro::waitFor(AppServices::create(options));
}

void TestKeychainVault::entries_round_trip()
{
    // A service name of its own keeps these entries apart from those the app services write.
    KeychainTokenVault vault(QStringLiteral("zorvel-test-round-trip"));
    TokenVault::Result result = QCoro::waitFor(vault.read(QStringLiteral("absent")));
    QCOMPARE(result.status, TokenVault::Status::NotFound);

    // Cyrillic letters, spaces and symbols would show any loss in encoding on the way through the
    // store.
    const QString value = QStringLiteral("токен-1 with spaces & symbols =/+");
    result = QCoro::waitFor(vault.write(QStringLiteral("entry"), value));
    QCOMPARE(result.status, TokenVault::Status::Ok);
    result = QCoro::waitFor(vault.read(QStringLiteral("entry")));
    QCOMPARE(result.status, TokenVault::Status::Ok);
    QCOMPARE(result.value, value);

    // Each service keeps its own entries.
    KeychainTokenVault other(QStringLiteral("zorvel-test-other"));
    QCOMPARE(QCoro::waitFor(other.read(QStringLiteral("entry"))).status, TokenVault::Status::NotFound);

    QCOMPARE(QCoro::waitFor(vault.remove(QStringLiteral("entry"))).status, TokenVault::Status::Ok);
    QCOMPARE(QCoro::waitFor(vault.read(QStringLiteral("entry"))).status, TokenVault::Status::NotFound);
    // Removing what is not there is no failure.
    QCOMPARE(QCoro::waitFor(vault.remove(QStringLiteral("entry"))).status, TokenVault::Status::Ok);
}

void TestKeychainVault::sign_in_survives_a_restart_and_sign_out_removes_it()
{
    start_services();
    QVERIFY(!session().is_logged_in());
    QVERIFY(QCoro::waitFor(session().login_with_password("student", "student")).ok);
    // Waits for the token writes; without it the restart below could read the store before they
    // arrive.
    QCoro::waitFor(session().vault_idle());
    QVERIFY(!session().tokens_in_memory_only());
    const QString access = session().token();
    const QString refresh = session().refresh_token();
    QVERIFY(!access.isEmpty() && !refresh.isEmpty());
    // The session file in the data folder must hold neither token as text.
    QVERIFY(!dir_->read(Session::SESSION_PATH).contains(access.toUtf8()));
    QVERIFY(!dir_->read(Session::SESSION_PATH).contains(refresh.toUtf8()));

    // A new run over the same data folder reads both tokens back from the store.
    start_services();
    QVERIFY(session().is_logged_in());
    QVERIFY(!session().tokens_in_memory_only());
    QCOMPARE(session().token(), access);
    QCOMPARE(session().refresh_token(), refresh);
    QCOMPARE(services_->api().token(), access);
    // Shows that the restored access token is not just equal but still accepted by the server.
    QVERIFY(QCoro::waitFor(session().reload()).ok);

    QCoro::waitFor(session().logout());
    QCoro::waitFor(session().vault_idle());
    QVERIFY(!session().is_logged_in());

    // Gone from the store itself, not only from this run.
    KeychainTokenVault store(AppServices::VAULT_SERVICE);
    QCOMPARE(QCoro::waitFor(store.read(session().vault_access_key())).status, TokenVault::Status::NotFound);
    QCOMPARE(QCoro::waitFor(store.read(session().vault_refresh_key())).status, TokenVault::Status::NotFound);
    start_services();
    QVERIFY(!session().is_logged_in());
}

QTEST_GUILESS_MAIN(TestKeychainVault)
#include "tst_keychain_vault.moc"
