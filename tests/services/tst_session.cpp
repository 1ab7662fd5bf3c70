/*
 * Drives the session through AppServices against a fake HTTP server, a clock moved by hand and an
 * in-memory token vault, and checks what sign-in, renewal, reload and sign-out leave in memory, in
 * the session file and in the vault. init() builds the fakes and ends with start_services(); a
 * test that calls start_services() again plays a restart, because the folder, the vault and the
 * server outlive the services. The fake links write to journal_, and so do some tests' own
 * handlers, so that one list shows the order of steps across them. Vault writes and removals
 * finish after the call that asked for them, so tests wait for vault_idle() before they read the
 * vault.
 */
#include "demo_school.h"
#include "fake_school_server.h"
#include "fake_session_links.h"
#include "fake_system_services.h"
#include "memory_token_vault.h"
#include "platform/ini_store.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

// Lets a FakeReply be a column of a QTest data table, which stores its cells by meta type. It has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Standard alphabet with padding, as the session file holds it: "acc-1" becomes "YWNjLTE=". Base64
// is plain ASCII, so fromLatin1 loses nothing.
QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Base64 of the compact JSON text. QJsonObject keeps its keys sorted, so equal records give the
// same text whatever order they were filled in; the comparisons with the stored file rest on that.
QString b64(const QJsonObject &record)
{
    return b64(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// The user and permissions of the made-up sign-in. Tests compare the session's records with these
// by value, so a test that needs other data builds its own record and leaves these as they are.
const QJsonObject kUser{
    {"id", "u-7"}, {"role", "teacher"}, {"fullName", "Сергей Волков"}, {"teacherKind", "instructor"}};
const QJsonObject kPermissions{
    {"tabs", QJsonArray{"slots", "home", "chat"}}, {"canChat", true}, {"canManageUsers", true}};

// A complete reply to a sign-in, without a redirect. It is returned by value, so a test can remove
// or replace one key and get a reply with just that one defect.
QJsonObject sign_in_reply(const QString &access = "acc-1", const QString &refresh = "ref-1")
{
    return QJsonObject{
        {"accessToken", access}, {"refreshToken", refresh}, {"user", kUser}, {"permissions", kPermissions}};
}

// The bytes of a session file. The profile and permissions go in exactly as given, so the caller
// encodes them, or passes damaged text on purpose. The two older tokens are the other way round:
// they come as plain text and are encoded here. If either is given, both keys are written.
QByteArray session_file(const QString &profile, const QString &permissions, const QString &legacy_access = {},
                        const QString &legacy_refresh = {})
{
    IniFile file;
    file.set_value("profile", "json", profile);
    file.set_value("permissions", "json", permissions);
    if (!legacy_access.isEmpty() || !legacy_refresh.isEmpty()) {
        file.set_value("tokens", "access", b64(legacy_access.toUtf8()));
        file.set_value("tokens", "refresh", b64(legacy_refresh.toUtf8()));
    }
    return file.to_bytes();
}

// The code may be any number, but the rest of the line must match from start to end. Each
// ignoreMessage() with this pattern covers one warning; a second one fails the test, and so does
// one that never comes.
const QRegularExpression
    kVaultWarning("^Защищённое хранилище недоступно \\(код \\d+\\): вход действует только до закрытия приложения$");

} // namespace

// QTest runs init() and cleanup() around each data row as well as each plain test, so no row sees
// the folder, vault or server of another. A function ending in _data fills the table for the test
// of the same name.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void login_calls_send_their_bodies_data();
    void login_calls_send_their_bodies();
    void sign_in_applies_the_reply();
    void refusals_reach_the_caller_data();
    void refusals_reach_the_caller();
    void bad_sign_in_replies_data();
    void bad_sign_in_replies();
    void qr_retry_data();
    void qr_retry();

    void guest_entry();
    void late_sign_in_reply_is_dropped_data();
    void late_sign_in_reply_is_dropped();
    void reload_data();
    void reload();
    void reload_overtaken_by_sign_out();
    void logout_runs_its_steps_in_order_data();
    void logout_runs_its_steps_in_order();
    void force_logout_repeats_harmlessly();
    void renewal_stores_tokens_only_while_signed_in();

    void tab_keys_data();
    void tab_keys();
    void permission_flags();
    void redirects();

    void restart_restores_the_sign_in();
    void stored_files_data();
    void stored_files();
    void a_damaged_file_is_logged_once_data();
    void a_damaged_file_is_logged_once();
    void failed_save_keeps_the_sign_in();
    void unreachable_vault_keeps_tokens_in_memory();
    void older_vault_entries_move_to_this_folder();
    void two_data_folders_keep_their_own_tokens();
    void slow_vault_at_start_data();
    void slow_vault_at_start();
    void silent_vault_is_reported_at_sign_in();
    void slow_vault_never_holds_up_sign_in_or_out();
    void no_token_text_in_files_or_log();

private:
    void start_services();
    // Looked up through services_ on each call. start_services() destroys the old services, so a
    // reference kept from before a restart would dangle.
    Session &session() const { return services_->session(); }
    ApiClient &api() const { return services_->api(); }
    // Reads the file from disk each time, so it shows what was really written and not what the
    // session holds in memory. Tests take an empty result to mean that no sign-in is stored.
    std::optional<IniFile> stored() const { return IniStore::load(dir_->path(Session::SESSION_PATH)); }
    void sign_in();

    // The services get raw pointers to the clock, system, vault and links below, so these must
    // live longer than services_. cleanup() therefore resets the members by hand instead of
    // leaving it to the order of declaration.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<MemoryTokenVault> vault_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> demo_;
    std::unique_ptr<AppServices> services_;
    // Filled by the fake chat and push links and by handlers that tests add. links_ writes into
    // this very list, so it has to exist for as long as links_ does.
    QStringList journal_;
    std::unique_ptr<FakeSessionLinks> links_;
};

void TestSession::init()
{
    // Makes any warning fail the test unless the test announced it with ignoreMessage(). That is
    // how tests here prove that something is logged once, or not at all.
    QTest::failOnWarning(QRegularExpression(".*"));
    dir_ = std::make_unique<TempDataFolder>();
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    vault_ = std::make_unique<MemoryTokenVault>();
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    // Puts the demo school's answers on the server. A test sets its own route for a path when it
    // needs a particular reply, and otherwise talks to the demo accounts.
    demo_ = std::make_unique<DemoSchool>(*server_);
    journal_.clear();
    links_ = std::make_unique<FakeSessionLinks>(journal_);
    // The address is kept in settings.cfg, so every restart finds the fake server.
    Config(dir_->folder(), *system_).save_overrides(server_->base_url(), "");
    // Comes last, because the services take the server's address from the settings just saved and
    // use the fakes made above. The folder holds no session file yet, so a test starts with nobody
    // signed in.
    start_services();
}

void TestSession::cleanup()
{
    // A test may end with the vault still on hold, for instance when a check fails halfway.
    // Releasing it first leaves no operation waiting when the services go.
    vault_->release();
    // The services go before whatever they point to. The demo school in turn goes before the
    // server it was built on.
    services_.reset();
    links_.reset();
    demo_.reset();
    server_.reset();
    vault_.reset();
    clock_.reset();
    system_.reset();
    dir_.reset();
}

// Starts the app's services on the current folder, vault, clock and server; a second call within a
// test is a restart. It waits until the stored sign-in has been read, so the vault must not be on
// hold here: nobody would move the clock and the wait would not end.
void TestSession::start_services()
{
    // The old services must be gone before new ones read the same folder and vault. The assignment
    // below would drop them only after create() had finished, so for a while two sessions would
    // work on one file.
    services_.reset();
    AppServices::Options options;
    options.data = dir_->folder();
    options.clock = clock_.get();
    options.system = system_.get();
    options.vault = vault_.get();
    services_ = QCoro::waitFor(AppServices::create(options));
    // The session is a new object after each start, so it needs its links again, and the fake
    // links need to be told which session to watch.
    session().set_chat_link(links_.get());
    session().set_push_link(links_.get());
    links_->watch(&session());
}

// Leaves the session signed in as kUser with the tokens acc-1 and ref-1. No server handed these
// out, so a test that needs them accepted sets a route for the path itself.
void TestSession::sign_in()
{
    // Applied the way the login calls apply a reply, leaving the demo routes as they are.
    session().save_login(sign_in_reply());
    QVERIFY(session().is_logged_in());
    QCoro::waitFor(session().vault_idle());
    // Drops what the sign-in itself caused, so that tests count journal entries and requests from
    // here on.
    journal_.clear();
    server_->clear_requests();
}

// The column "second" is the password and matters for password calls only; "otp" is the second
// factor for each kind of call.
void TestSession::login_calls_send_their_bodies_data()
{
    // clang-format off
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");

    // The login loses the white space at both ends, while the password is sent exactly as typed,
    // because a space may be part of it.
    QTest::newRow("password, no second factor")
        << "password" << "  student \n" << " pass word " << "" << "/auth/login"
        << QJsonObject{{"login", "student"}, {"password", " pass word "}};
    // Only the ends of the second factor are trimmed: " 123 456 " goes out as "123 456", with the
    // inner space kept.
    QTest::newRow("password with second factor")
        << "password" << "admin" << "pw" << " 123 456 " << "/auth/login"
        << QJsonObject{{"login", "admin"}, {"password", "pw"}, {"otp", "123 456"}};
    // A second factor of blanks counts as none, and the key is left out of the body rather than
    // sent empty.
    QTest::newRow("blank second factor is left out")
        << "password" << "admin" << "pw" << "   " << "/auth/login" << QJsonObject{{"login", "admin"}, {"password", "pw"}};
    // In this call the code that signs the user in goes under "code", and "otp" stays free for the
    // second factor, as the next row shows.
    QTest::newRow("one-time code") << "otp" << " 123456 " << "" << "" << "/auth/otp/login" << QJsonObject{{"code", "123456"}};
    QTest::newRow("one-time code with second factor")
        << "otp" << "123456" << "" << "RECOVERY-1" << "/auth/otp/login"
        << QJsonObject{{"code", "123456"}, {"otp", "RECOVERY-1"}};
    QTest::newRow("QR payload") << "qr" << "\tzorvel://login?t=abc " << "" << "" << "/auth/qr/login"
                                << QJsonObject{{"payload", "zorvel://login?t=abc"}};
    // clang-format on
}

void TestSession::login_calls_send_their_bodies()
{
    QFETCH(QString, call);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, otp);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    // Accepts whatever is sent, so a wrong body shows up in the comparison at the end and not as a
    // refused sign-in.
    server_->route("POST", path, FakeReply::json(200, sign_in_reply()));

    LoginResult result;
    if (call == "password")
        result = QCoro::waitFor(session().login_with_password(first, second, otp));
    else if (call == "otp")
        result = QCoro::waitFor(session().login_with_otp(first, otp));
    else
        result = QCoro::waitFor(session().login_with_qr(first, otp));

    QVERIFY(result.ok);
    const auto sent = server_->requests_to(path);
    // Exactly one request also shows that a QR payload the server accepts is not sent a second
    // time with its bare token.
    QCOMPARE(sent.size(), 1);
    // The body is compared as a whole, so an extra key fails the test just as a missing one does.
    QCOMPARE(sent[0].json(), body);
}

// Follows one successful sign-in to each place it reaches: the result, the signals, the API
// client, the two links, the file and the vault. It uses the demo school's own login route, so the
// tokens are ones the server really issued.
void TestSession::sign_in_applies_the_reply()
{
    QSignalSpy changed(&session(), &Session::login_changed);
    // Both signals write to one list, since two separate spies could not tell which of them came
    // first.
    QStringList order;
    connect(&session(), &Session::login_changed, this, [&] { order << "login_changed"; });
    connect(&session(), &Session::permissions_changed, this, [&] { order << "permissions_changed"; });

    const LoginResult result = QCoro::waitFor(session().login_with_password("student", "student"));
    QVERIFY(result.ok);
    QVERIFY(result.error.is_empty());
    QCOMPARE(result.user.value("id").toString(), QString("u-student"));
    QCOMPARE(result.user, session().user());
    // Listeners get the user with the signal, and it is the same record that the session holds.
    QCOMPARE(changed.at(0).at(0).toJsonObject(), session().user());
    QCOMPARE(order, QStringList({"login_changed", "permissions_changed"}));

    QVERIFY(session().is_logged_in());
    QVERIFY(!session().is_guest());
    QCOMPARE(session().role(), QString("student"));
    QVERIFY(session().token().startsWith("access-"));
    QVERIFY(session().refresh_token().startsWith("refresh-"));
    QCOMPARE(api().token(), session().token());
    QVERIFY(api().is_health_monitoring());
    // The chat socket is opened before the device is set up for push. The restart test shows that
    // restoring a stored sign-in does neither.
    QCOMPARE(journal_, QStringList({"connect_ws", "init_device"}));

    // The file names the user and the permissions; the tokens are in the vault only.
    QCoro::waitFor(session().vault_idle());
    const auto file = stored();
    QVERIFY(file);
    // Comparing the full list of sections rules out a tokens section such as older files have.
    QCOMPARE(file->sections(), QStringList({"profile", "permissions"}));
    QCOMPARE(file->value("profile", "json").toString(), b64(session().user()));
    QCOMPARE(file->value("permissions", "json").toString(), b64(session().permissions()));
    QCOMPARE(vault_->values.value(session().vault_access_key()), session().token());
    QCOMPARE(vault_->values.value(session().vault_refresh_key()), session().refresh_token());

    // The server knows the token it handed out.
    QVERIFY(QCoro::waitFor(session().reload()).ok);
}

void TestSession::refusals_reach_the_caller_data()
{
    // clang-format off
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QString>("code");

    // The rows run against the demo school, so the codes are the server's. A wrong password and an
    // unknown login give the same code, so the caller cannot tell them apart.
    QTest::newRow("wrong password") << "password" << "student" << "nope" << "" << "INVALID_CREDENTIALS";
    QTest::newRow("unknown login") << "password" << "nobody" << "student" << "" << "INVALID_CREDENTIALS";
    // This account has a second factor: leaving it out and getting it wrong are two different
    // refusals, and the caller needs the difference to know when to ask for the code.
    QTest::newRow("second factor required") << "password" << "super" << "super" << "" << "TOTP_REQUIRED";
    QTest::newRow("second factor wrong") << "password" << "super" << "super" << "111111" << "TOTP_INVALID";
    QTest::newRow("one-time code wrong") << "otp" << "999999" << "" << "" << "OTP_INVALID";
    QTest::newRow("one-time code expired") << "otp" << "000000" << "" << "" << "OTP_EXPIRED";
    // The link carries a token, so it is refused twice, first as a whole and then as the bare
    // "stale". The caller still gets a single result.
    QTest::newRow("QR code unknown") << "qr" << "zorvel://login?t=stale" << "" << "" << "QR_INVALID";
    // clang-format on
}

void TestSession::refusals_reach_the_caller()
{
    QFETCH(QString, call);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, otp);
    QFETCH(QString, code);

    // Somebody has to be signed in already, otherwise the checks below that a refusal changes
    // nothing would prove little.
    sign_in();
    const QJsonObject user_before = session().user();
    const QString token_before = session().token();
    QSignalSpy changed(&session(), &Session::login_changed);

    LoginResult result;
    if (call == "password")
        result = QCoro::waitFor(session().login_with_password(first, second, otp));
    else if (call == "otp")
        result = QCoro::waitFor(session().login_with_otp(first, otp));
    else
        result = QCoro::waitFor(session().login_with_qr(first, otp));

    QVERIFY(!result.ok);
    QCOMPARE(result.error.code, code);
    QVERIFY(!result.error.message.isEmpty());
    QVERIFY(result.user.isEmpty());
    // The user signed in before stays signed in.
    QVERIFY(changed.isEmpty());
    QCOMPARE(session().user(), user_before);
    QCOMPARE(session().token(), token_before);
    // The links were not called at all: a refused attempt neither closes the current user's chat
    // socket nor opens another.
    QVERIFY(journal_.isEmpty());
}

// Each row damages one part of an otherwise complete reply. A missing token or user makes the
// sign-in fail, while unusable permissions or an unusable redirect are dropped and the sign-in
// goes through.
void TestSession::bad_sign_in_replies_data()
{
    // clang-format off
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QJsonObject>("permissions");

    QJsonObject no_token = sign_in_reply();
    no_token.remove("accessToken");
    QJsonObject empty_token = sign_in_reply("");
    // A number in the token's place is not turned into text; it counts as no token.
    QJsonObject number_token = sign_in_reply();
    number_token.insert("accessToken", 42);
    QJsonObject user_text = sign_in_reply();
    user_text.insert("user", "u-7");
    QJsonObject permissions_list = sign_in_reply();
    permissions_list.insert("permissions", QJsonArray{"home"});
    QJsonObject redirect_text = sign_in_reply();
    redirect_text.insert("redirect", "chat");

    const QString no_token_text = "Сервер не вернул токен доступа";
    QTest::newRow("no access token") << FakeReply::json(200, no_token) << false << "SERVER_ERROR" << no_token_text
                                     << QJsonObject() << QJsonObject();
    QTest::newRow("empty access token") << FakeReply::json(200, empty_token) << false << "SERVER_ERROR"
                                        << no_token_text << QJsonObject() << QJsonObject();
    QTest::newRow("access token not text") << FakeReply::json(200, number_token) << false << "SERVER_ERROR"
                                           << no_token_text << QJsonObject() << QJsonObject();
    // The record inside the list is complete, but the reply itself must be a record, so the token
    // is not looked for inside.
    QTest::newRow("reply is a list") << FakeReply::json(200, QJsonArray{sign_in_reply()}) << false << "SERVER_ERROR"
                                     << no_token_text << QJsonObject() << QJsonObject();
    QTest::newRow("reply not JSON") << FakeReply::raw(200, "<html>") << false << "INVALID_RESPONSE"
                                    << "Некорректный ответ сервера" << QJsonObject() << QJsonObject();
    // The body is empty, so the message cannot have come from the server: the client supplies its
    // own text for the user.
    QTest::newRow("server down") << FakeReply::raw(503, "") << false << "SERVER_ERROR" << "Сервер недоступен"
                                 << QJsonObject() << QJsonObject();
    QJsonObject no_user = sign_in_reply();
    no_user.remove("user");
    QJsonObject empty_user = sign_in_reply();
    empty_user.insert("user", QJsonObject());
    // The token in this reply is good, yet without a usable user nothing is kept. The next two
    // rows, with no user and with an empty one, end the same way.
    QTest::newRow("user not a record") << FakeReply::json(200, user_text) << false << "NETWORK_ERROR"
                                       << "Сеть недоступна" << QJsonObject() << QJsonObject();
    QTest::newRow("tokens but no user") << FakeReply::json(200, no_user) << false << "NETWORK_ERROR"
                                        << "Сеть недоступна" << QJsonObject() << QJsonObject();
    QTest::newRow("tokens and an empty user") << FakeReply::json(200, empty_user) << false << "NETWORK_ERROR"
                                              << "Сеть недоступна" << QJsonObject() << QJsonObject();
    // The user is signed in with empty permissions, that is with no rights, instead of being
    // turned away.
    QTest::newRow("permissions not a record") << FakeReply::json(200, permissions_list) << true << "" << ""
                                              << kUser << QJsonObject();
    QTest::newRow("redirect not a record") << FakeReply::json(200, redirect_text) << true << "" << "" << kUser
                                           << kPermissions;
    // clang-format on
}

void TestSession::bad_sign_in_replies()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, ok);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QJsonObject, user);
    QFETCH(QJsonObject, permissions);
    server_->route("POST", "/auth/login", reply);
    QSignalSpy changed(&session(), &Session::login_changed);

    const LoginResult result = QCoro::waitFor(session().login_with_password("teacher", "pw"));
    // Without this wait an empty vault could just mean that a write was still on its way.
    QCoro::waitFor(session().vault_idle());
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.error.code, code);
    QCOMPARE(result.error.message, message);
    QCOMPARE(session().user(), user);
    QCOMPARE(session().permissions(), permissions);
    QVERIFY(result.redirect.isEmpty());
    // Holds for each row, including the one whose redirect is text: a redirect that is not a
    // record is not kept for later either.
    QVERIFY(session().take_redirect(false).isEmpty());
    if (ok) {
        QVERIFY(session().is_logged_in());
        QCOMPARE(changed.size(), 1);
        QVERIFY(stored());
    } else {
        // Nothing stored, nothing announced.
        QVERIFY(!session().is_logged_in());
        QVERIFY(changed.isEmpty());
        // A failed sign-in must leave no trace that a later start could take for a sign-in: no
        // file, no vault entry, and no call to the links.
        QVERIFY(!stored());
        QVERIFY(vault_->values.isEmpty());
        QVERIFY(journal_.isEmpty());
    }
}

// "sent" lists the payloads the server should see, in order. The first is the scanned text as it
// stands; a second one, if there is any, is the token taken out of it after the refusal.
void TestSession::qr_retry_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("ok");

    QTest::newRow("link, retried with its token")
        << "zorvel://login?t=tok-1" << QStringList{"zorvel://login?t=tok-1", "tok-1"} << true;
    // The token runs from "t=" up to the next "&" and is then trimmed, so "t= tok-1 &b=2" gives
    // "tok-1". The first request still carries the whole text untouched.
    QTest::newRow("link, token ends at &")
        << "https://x/qr?a=1&t= tok-1 &b=2" << QStringList{"https://x/qr?a=1&t= tok-1 &b=2", "tok-1"} << true;
    // Neither the scheme nor a "?" is needed; "t=" alone is enough to find the token.
    QTest::newRow("any scheme, only t= counts")
        << "otherapp:t=tok-1" << QStringList{"otherapp:t=tok-1", "tok-1"} << true;
    // There is no "t=" and no JSON here, so there is nothing to try again with and the refusal
    // stands after one request.
    QTest::newRow("six digits, not retried") << "123456" << QStringList{"123456"} << false;
    // When a record holds both keys, "t" wins over "token": the retry sends "tok-1" and not
    // "other".
    QTest::newRow("JSON with t and token")
        << R"({"token":"other","t":"tok-1"})" << QStringList{R"({"token":"other","t":"tok-1"})", "tok-1"} << true;
    QTest::newRow("JSON with token only")
        << R"({"token":"tok-1"})" << QStringList{R"({"token":"tok-1"})", "tok-1"} << true;
    // Text that parses as JSON is searched by its keys only. The "t=" inside the value of another
    // key is not picked up.
    QTest::newRow("JSON without either") << R"({"x":"t=tok-1"})" << QStringList{R"({"x":"t=tok-1"})"} << false;
    // The closing brace is missing, so no key can be read and no second request follows.
    QTest::newRow("broken JSON") << R"({"t":"tok-1")" << QStringList{R"({"t":"tok-1")"} << false;
    // Nothing stands between "t=" and "&". An empty token is not worth a request, so the first
    // refusal is the answer.
    QTest::newRow("empty token after t=") << "zorvel://login?t=&x=1" << QStringList{"zorvel://login?t=&x=1"} << false;
    QTest::newRow("token equal to payload") << "t=" << QStringList{"t="} << false;
    // Nothing is left after trimming, so the payload is refused on the spot and the server is not
    // asked.
    QTest::newRow("white space only") << " \t\n " << QStringList{} << false;
}

void TestSession::qr_retry()
{
    QFETCH(QString, payload);
    QFETCH(QStringList, sent);
    QFETCH(bool, ok);
    server_->route("POST", "/auth/qr/login", [](const RecordedRequest &r) {
        // Accepts the bare token alone. The payloads in the table are longer than that, so a row
        // can succeed only through the retry.
        if (r.json().value("payload").toString() == "tok-1")
            return FakeReply::json(200, sign_in_reply());
        return FakeReply::error(401, "QR_INVALID", "QR-код недействителен");
    });

    const LoginResult result = QCoro::waitFor(session().login_with_qr(payload));
    QStringList payloads;
    for (const RecordedRequest &r : server_->requests_to("/auth/qr/login"))
        payloads << r.json().value("payload").toString();
    QCOMPARE(payloads, sent);
    QCOMPARE(result.ok, ok);
    if (!ok) {
        QCOMPARE(result.error.code, QString("QR_INVALID"));
        // The code is the same in both cases, so the text tells them apart: an empty list of
        // requests means the refusal was made locally, otherwise it is the server's own message.
        QCOMPARE(result.error.message, sent.isEmpty() ? QString("Пустой код из QR") : QString("QR-код недействителен"));
    }
}

// Enters guest mode from a signed-in state, which must end that sign-in completely: tokens,
// pending redirect, file, vault entries and chat socket.
void TestSession::guest_entry()
{
    sign_in();
    QSignalSpy changed(&session(), &Session::login_changed);
    QSignalSpy permissions(&session(), &Session::permissions_changed);
    session().set_redirect({{"tab", "chat"}});

    session().login_as_guest();
    // login_as_guest() returns at once, but the removal of the old tokens from the vault finishes
    // later.
    QCoro::waitFor(session().vault_idle());

    QVERIFY(session().is_guest());
    QVERIFY(!session().is_logged_in());
    // role() is empty for a guest although the guest profile has the role "guest". Code that asks
    // for the role therefore sees a signed-in user's role or nothing.
    QCOMPARE(session().role(), QString());
    QCOMPARE(session().user(), Session::guest_profile());
    QCOMPARE(session().user().value("role").toString(), QString("guest"));
    QCOMPARE(session().user().value("fullName").toString(), QString("Гость"));
    QCOMPARE(session().tab_keys(), QStringList{"tickets"});
    QVERIFY(!session().can_chat());
    QVERIFY(!session().can_manage_users());
    QVERIFY(session().token().isEmpty());
    QVERIFY(api().token().isEmpty());
    QVERIFY(session().take_redirect(false).isEmpty());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(permissions.at(0).at(0).toJsonObject(), Session::guest_permissions());
    // No chat, no push, no server call; the stored sign-in is gone.
    QCOMPARE(journal_, QStringList{"disconnect_ws"});
    QVERIFY(server_->requests().isEmpty());
    QVERIFY(!stored());
    QVERIFY(vault_->values.isEmpty());

    // A guest is nobody after a restart.
    start_services();
    QVERIFY(!session().is_logged_in());
    QVERIFY(session().user().isEmpty());
}

// The value is read by its start and end: "guest, exit" first enters guest mode and then signs
// out, "guest" does only the first, and "other" makes a second sign-in.
void TestSession::late_sign_in_reply_is_dropped_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("guest entry, then sign-out") << "guest, exit";
    QTest::newRow("guest entry") << "guest";
    QTest::newRow("newer attempt succeeded") << "other";
}

// Two things overlap here: a sign-in whose reply is slow and something the user does in the
// meantime. The later action has to win, or the slow reply would replace the newer state.
void TestSession::late_sign_in_reply_is_dropped()
{
    QFETCH(QString, meanwhile);
    // Tokens and user id are made from the login, so "A" gets acc-A and "B" gets acc-B and the
    // checks can tell whose reply was applied. Only A's reply is delayed, so B's overtakes it.
    server_->route("POST", "/auth/login", [](const RecordedRequest &r) {
        const QString login = r.json().value("login").toString();
        QJsonObject reply = sign_in_reply("acc-" + login, "ref-" + login);
        reply.insert("user", QJsonObject{{"id", login}, {"role", "student"}});
        return FakeReply::json(200, reply).after_ms(login == "A" ? 300 : 0);
    });

    // The coroutine is started and not waited for, so its result goes into shared storage that it
    // keeps alive itself. The session and the storage are parameters and not captures: the lambda
    // is gone after this statement, and its captures with it, while parameters live in the
    // coroutine.
    auto first = std::make_shared<std::optional<LoginResult>>();
    [](Session &s, std::shared_ptr<std::optional<LoginResult>> out) -> QCoro::Task<> {
        *out = co_await s.login_with_password("A", "pw");
    }(session(), first);
    // Goes on only when A's request has reached the server. Acting earlier would test a request
    // not yet sent instead of a reply that comes late.
    QTRY_COMPARE(server_->requests_to("/auth/login").size(), 1);
    if (meanwhile.startsWith("guest"))
        session().login_as_guest();
    if (meanwhile.endsWith("exit"))
        session().force_logout();
    if (meanwhile == "other")
        QVERIFY(QCoro::waitFor(session().login_with_password("B", "pw")).ok);
    // The delay passes in real time, not on the test clock, so this runs the event loop until A's
    // attempt has ended.
    QTRY_VERIFY(first->has_value());
    QCoro::waitFor(session().vault_idle());

    QVERIFY(!(*first)->ok);
    // The server accepted A, but the caller is told the attempt was cancelled, so it does not go
    // on as if A were signed in.
    QCOMPARE((*first)->error.code, QString("CANCELLED"));
    if (meanwhile == "other") {
        QCOMPARE(session().user().value("id").toString(), QString("B"));
        QCOMPARE(session().token(), QString("acc-B"));
        QCOMPARE(api().token(), QString("acc-B"));
        // The vault is checked too: a late acc-A written there would bring the wrong user back at
        // the next start.
        QCOMPARE(vault_->values.value(session().vault_access_key()), QString("acc-B"));
    } else {
        QVERIFY(!session().is_logged_in());
        QCOMPARE(session().is_guest(), true);
        QVERIFY(api().token().isEmpty());
        QVERIFY(!stored());
        QVERIFY(vault_->values.isEmpty());
    }
}

void TestSession::reload_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QJsonObject>("permissions");

    const QJsonObject new_user{{"id", "u-7"}, {"role", "admin"}};
    const QJsonObject new_permissions{{"tabs", QJsonArray{"users"}}};
    QTest::newRow("both replaced") << FakeReply::json(200,
                                                      QJsonObject{{"user", new_user}, {"permissions", new_permissions}})
                                   << true << "" << new_user << new_permissions;
    // A key that is absent leaves the stored record as it is; only what the reply brings is
    // replaced.
    QTest::newRow("user only") << FakeReply::json(200, QJsonObject{{"user", new_user}}) << true << "" << new_user
                               << kPermissions;
    // This reply does have a user key, so the reload succeeds, but an empty record or one of the
    // wrong type does not overwrite good data. A reply with no user key at all fails, as a row
    // below shows.
    QTest::newRow("empty and wrong types keep what is stored")
        << FakeReply::json(200, QJsonObject{{"user", QJsonObject()}, {"permissions", "all"}}) << true << "" << kUser
        << kPermissions;
    QTest::newRow("server down") << FakeReply::raw(503, "") << false << "SERVER_ERROR" << kUser << kPermissions;
    // Status 200 alone does not make an answer: a login page put in between by a network must not
    // count as a reload, nor wipe the user.
    QTest::newRow("captive portal page") << FakeReply::raw(200, "<html>Войдите в сеть</html>", "text/html") << false
                                         << "INVALID_RESPONSE" << kUser << kPermissions;
    QTest::newRow("cut-off JSON") << FakeReply::raw(200, R"({"user":{"id":"u-7","role":"adm)", "application/json")
                                  << false << "INVALID_RESPONSE" << kUser << kPermissions;
    QTest::newRow("record without a user")
        << FakeReply::json(200, QJsonObject{{"ok", true}}) << false << "NETWORK_ERROR" << kUser << kPermissions;
    QTest::newRow("refused") << FakeReply::error(403, "FORBIDDEN", "Учётная запись отключена") << false << "FORBIDDEN"
                             << kUser << kPermissions;
}

// Whatever comes back, the user stays signed in; a failed reload only reports its error and leaves
// the records in memory and in the file as they were.
void TestSession::reload()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, ok);
    QFETCH(QString, code);
    QFETCH(QJsonObject, user);
    QFETCH(QJsonObject, permissions);
    sign_in();
    server_->route("GET", "/auth/me", reply);
    QSignalSpy changed(&session(), &Session::login_changed);

    const LoginResult result = QCoro::waitFor(session().reload());
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.error.code, code);
    // Unlike a refused sign-in, whose result has an empty user, a failed reload still returns the
    // user now in force.
    QCOMPARE(result.user, user);
    QVERIFY(result.redirect.isEmpty());
    QCOMPARE(session().user(), user);
    QCOMPARE(session().permissions(), permissions);
    QCOMPARE(changed.size(), ok ? 1 : 0);
    QVERIFY(session().is_logged_in());
    // The file follows the memory: a user replaced by the reload is also written, so a restart
    // does not bring back the older record.
    QCOMPARE(stored()->value("profile", "json").toString(), b64(user));
    QCOMPARE(server_->requests_to("/auth/me").at(0).header("Authorization"), QByteArray("Bearer acc-1"));
}

void TestSession::reload_overtaken_by_sign_out()
{
    // Without a token there is nothing to reload.
    LoginResult result = QCoro::waitFor(session().reload());
    // The session gives this refusal itself, as the empty list of requests just below confirms.
    QCOMPARE(result.error.code, QString("UNAUTHORIZED"));
    QCOMPARE(result.error.message, QString("Нет активной сессии"));
    QVERIFY(server_->requests().isEmpty());

    // The user signs out while the reply is on its way: it must not bring the user back.
    sign_in();
    // The handler signs out before it returns its reply, so the reply reaches a session that has
    // already let go of its user.
    server_->route("GET", "/auth/me", [this](const RecordedRequest &) {
        session().force_logout();
        return FakeReply::json(200, QJsonObject{{"user", kUser}, {"permissions", kPermissions}});
    });
    QSignalSpy changed(&session(), &Session::login_changed);
    result = QCoro::waitFor(session().reload());
    QCoro::waitFor(session().vault_idle());
    QVERIFY(!result.ok);
    // The reply itself was good. The caller gets the same code as when there is no sign-in, which
    // is the true state by then.
    QCOMPARE(result.error.code, QString("UNAUTHORIZED"));
    QVERIFY(changed.isEmpty());
    QVERIFY(!session().is_logged_in());
    QVERIFY(session().user().isEmpty());
    QVERIFY(!stored());
    QVERIFY(vault_->values.isEmpty());
}

// Signing out must not depend on the server, so the same journal is expected for an agreement, a
// failure and a refusal.
void TestSession::logout_runs_its_steps_in_order_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::newRow("server agrees") << FakeReply::json(200, QJsonObject{{"ok", true}});
    QTest::newRow("server fails") << FakeReply::raw(500, "");
    QTest::newRow("token already expired") << FakeReply::error(401, "UNAUTHORIZED", "Требуется вход");
}

void TestSession::logout_runs_its_steps_in_order()
{
    QFETCH(FakeReply, reply);
    sign_in();
    session().set_redirect({{"chatId", "c-1"}});
    // Writes to the same journal as the links, so the request's place among the other steps can be
    // checked, along with the token it carried.
    server_->route("POST", "/auth/logout", [this, reply](const RecordedRequest &r) {
        journal_ << QString("POST /auth/logout %1 %2")
                        .arg(QString::fromUtf8(r.header("Authorization")), QString::fromUtf8(r.body));
        return reply;
    });
    // Notes the state at the moment of the signal and not after the call: a listener must already
    // find the token cleared and the file gone.
    connect(&session(), &Session::logged_out, this, [this] {
        journal_ << QString("logged_out token=%1 file=%2").arg(session().token(), stored() ? "yes" : "no");
    });

    QCoro::waitFor(session().logout());
    // The order matters. The device is taken off push and the server is told while the token is
    // still there, since both happen on behalf of the user. Only then is the socket closed and the
    // sign-in cleared, and the signal comes last.
    QCOMPARE(journal_,
             QStringList({"unregister_device signed_in", "POST /auth/logout Bearer acc-1 {}", "disconnect_ws",
                          "logged_out token= file=no"}));
    QVERIFY(!api().is_health_monitoring());
    QVERIFY(api().token().isEmpty());
    QVERIFY(!session().is_logged_in());
    QVERIFY(session().user().isEmpty());
    QVERIFY(session().permissions().isEmpty());
    QVERIFY(session().refresh_token().isEmpty());
    QVERIFY(session().take_redirect(false).isEmpty());
    QCoro::waitFor(session().vault_idle());
    // The vault is emptied after logout() has returned, which is why vault_idle() is waited for
    // first.
    QVERIFY(vault_->values.isEmpty());

    // Signing out again without a token asks the server nothing.
    server_->clear_requests();
    QCoro::waitFor(session().logout());
    QVERIFY(server_->requests().isEmpty());
}

// force_logout() clears the sign-in without asking the server. It does its steps and sends its
// signal on each call, even when nobody is signed in, so listeners must be ready for a second
// logged_out.
void TestSession::force_logout_repeats_harmlessly()
{
    sign_in();
    QSignalSpy out(&session(), &Session::logged_out);
    session().force_logout();
    session().force_logout();
    QCOMPARE(out.size(), 2);
    QCOMPARE(journal_, QStringList({"disconnect_ws", "disconnect_ws"}));
    QVERIFY(server_->requests().isEmpty());
    QVERIFY(!session().is_logged_in());
    QVERIFY(!api().is_health_monitoring());
    QCoro::waitFor(session().vault_idle());
    QVERIFY(!stored());
    QVERIFY(vault_->values.isEmpty());

    // Still fully usable afterwards.
    QVERIFY(QCoro::waitFor(session().login_with_password("student", "student")).ok);
    QVERIFY(session().is_logged_in());
}

// Plays three renewals: one for the sign-in in force, one overtaken by a sign-out, and one in
// guest mode. New tokens are taken over in the first case only; otherwise a late reply would sign
// a user in again.
void TestSession::renewal_stores_tokens_only_while_signed_in()
{
    sign_in();
    // A renewal of the sign-in in force replaces and stores both tokens.
    server_->route_sequence(
        "GET", "/slots", {FakeReply::error(401, "TOKEN_EXPIRED", "Токен истёк"), FakeReply::json(200, QJsonArray{})});
    // The reply has no refresh token, so the one in use stays. The first /slots answer is a 401,
    // ref-1 is sent to /auth/refresh, acc-2 comes back, and /slots is asked again and succeeds.
    server_->route("POST", "/auth/refresh", FakeReply::json(200, QJsonObject{{"accessToken", "acc-2"}}));
    QVERIFY(QCoro::waitFor(api().get_json("/slots")).ok);
    QCoro::waitFor(session().vault_idle());
    QCOMPARE(session().token(), QString("acc-2"));
    QCOMPARE(session().refresh_token(), QString("ref-1"));
    QCOMPARE(vault_->values.value(session().vault_access_key()), QString("acc-2"));
    QCOMPARE(server_->requests_to("/auth/refresh").at(0).json(), QJsonObject({{"refreshToken", "ref-1"}}));

    // A renewal whose reply lands after the sign-out brings nothing back.
    server_->route_sequence("GET", "/slots", {FakeReply::error(401, "TOKEN_EXPIRED", "Токен истёк")});
    // The sign-out falls between the request for new tokens and their arrival, so acc-late belongs
    // to nobody when it comes in.
    server_->route("POST", "/auth/refresh", [this](const RecordedRequest &) {
        session().force_logout();
        return FakeReply::json(200, QJsonObject{{"accessToken", "acc-late"}, {"refreshToken", "ref-late"}});
    });
    QVERIFY(!QCoro::waitFor(api().get_json("/slots")).ok);
    // Hands tokens straight to the session as well, so that the refusal to take them is shown to
    // be its own and not just the API client's.
    session().set_tokens("acc-later", "ref-later");
    QCoro::waitFor(session().vault_idle());
    QVERIFY(!session().is_logged_in());
    QVERIFY(session().token().isEmpty());
    QVERIFY(api().token().isEmpty());
    QVERIFY(!stored());
    QVERIFY(vault_->values.isEmpty());

    // Nor does one in guest mode.
    session().login_as_guest();
    session().set_tokens("acc-guest", "ref-guest");
    QCoro::waitFor(session().vault_idle());
    QVERIFY(session().is_guest());
    QVERIFY(session().token().isEmpty());
    QVERIFY(vault_->values.isEmpty());
}

void TestSession::tab_keys_data()
{
    QTest::addColumn<QJsonValue>("tabs");
    QTest::addColumn<QStringList>("keys");
    // The result follows the app's own table and not the server's order, with each key once:
    // tickets, home, bogus, home becomes home, tickets.
    QTest::newRow("server order, unknown and repeated keys")
        << QJsonValue(QJsonArray{"tickets", "home", "bogus", "home"}) << QStringList{"home", "tickets"};
    // Every known key, sent out of order, gives the table itself. A tab added to Config::TABS has
    // to be added to this list too, or the row fails.
    QTest::newRow("every key in table order")
        << QJsonValue(QJsonArray{"exit", "authors", "settings", "help", "chat", "tickets", "users", "students", "slots",
                                 "journal", "theory", "instructor", "home"})
        << Config::TABS;
    // Text is not split at its commas; anything other than a list gives no tabs.
    QTest::newRow("not a list") << QJsonValue("home,tickets") << QStringList{};
    // Undefined stands for a permissions record that has no "tabs" key at all.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringList{};
    QTest::newRow("empty list") << QJsonValue(QJsonArray{}) << QStringList{};
}

void TestSession::tab_keys()
{
    QFETCH(QJsonValue, tabs);
    QFETCH(QStringList, keys);
    QCOMPARE(session().tab_keys(), QStringList{"tickets"}); // nobody

    QJsonObject reply = sign_in_reply();
    QJsonObject permissions;
    // A signed-in user without a usable list gets no tabs, whereas nobody at all gets "tickets",
    // as the check above shows.
    if (!tabs.isUndefined())
        permissions.insert("tabs", tabs);
    reply.insert("permissions", permissions);
    session().save_login(reply);
    QCOMPARE(session().tab_keys(), keys);
}

void TestSession::permission_flags()
{
    QJsonObject reply = sign_in_reply();
    // A right is given only by a JSON true. The text "true" and the number 1 both count as no, so
    // a malformed reply takes rights away and does not hand them out.
    reply.insert("permissions",
                 QJsonObject{{"canChat", true},
                             {"canManageUsers", "true"},
                             {"canCreateTeachers", 1},
                             {"canCreateAdmins", false},
                             {"canViewApplications", true},
                             {"canManageSchool", true}});
    session().save_login(reply);
    QVERIFY(session().can_chat());
    QVERIFY(session().can_view_applications());
    QVERIFY(!session().can_manage_users()); // not a bool
    QVERIFY(!session().can_create_teachers()); // not a bool
    QVERIFY(!session().can_create_admins());
    QCOMPARE(session().role(), QString("teacher"));

    // The rights go together with the user, so a check made after the sign-out finds none.
    session().force_logout();
    QVERIFY(!session().can_chat());
    QVERIFY(!session().can_view_applications());
    QCOMPARE(session().role(), QString());
}

// take_redirect() without an argument gives out explicit redirects only, and take_redirect(false)
// gives out the others too. Either way a redirect is handed out once.
void TestSession::redirects()
{
    // A sign-in reply's redirect reaches the caller but is never applied by the shell.
    QJsonObject reply = sign_in_reply();
    reply.insert("redirect", QJsonObject{{"chatId", "c-1"}});
    server_->route("POST", "/auth/login", FakeReply::json(200, reply));
    const LoginResult result = QCoro::waitFor(session().login_with_password("teacher", "pw"));
    QCOMPARE(result.redirect, QJsonObject({{"chatId", "c-1"}}));
    QVERIFY(!session().redirect_is_explicit());
    QVERIFY(session().take_redirect().isEmpty());
    QVERIFY(session().take_redirect(false).isEmpty());

    // save_login may be told the redirect is explicit.
    session().save_login(reply, true);
    QVERIFY(session().redirect_is_explicit());
    QCOMPARE(session().take_redirect(), QJsonObject({{"chatId", "c-1"}}));
    // Taking it has emptied the slot, so the same redirect cannot be followed twice.
    QVERIFY(session().take_redirect(false).isEmpty());

    session().set_redirect({{"tab", "slots"}});
    QVERIFY(session().redirect_is_explicit());
    QCOMPARE(session().take_redirect(), QJsonObject({{"tab", "slots"}}));

    session().set_redirect({{"peerId", "u-2"}}, false);
    QVERIFY(!session().redirect_is_explicit());
    QCOMPARE(session().take_redirect(false), QJsonObject({{"peerId", "u-2"}}));

    // An empty redirect is no redirect: even when it is set as explicit, the flag stays off.
    session().set_redirect({}, true);
    QVERIFY(!session().redirect_is_explicit());

    // Redirects live in memory only.
    session().set_redirect({{"tab", "slots"}});
    start_services();
    QVERIFY(session().take_redirect(false).isEmpty());
}

// Goes through a stored sign-in and a new start: the user and permissions come from the file, the
// tokens from the vault.
void TestSession::restart_restores_the_sign_in()
{
    sign_in();
    start_services();
    QVERIFY(session().is_logged_in());
    QCOMPARE(session().user(), kUser);
    QCOMPARE(session().permissions(), kPermissions);
    QCOMPARE(session().token(), QString("acc-1"));
    QCOMPARE(session().refresh_token(), QString("ref-1"));
    // The client started after the sign-in was read, and carries its token from the first request.
    QCOMPARE(api().token(), QString("acc-1"));
    server_->route("GET", "/slots", FakeReply::json(200, QJsonArray{}));
    // The result does not matter here, only the header that the request carried.
    QCoro::waitFor(api().get_json("/slots"));
    QCOMPARE(server_->requests_to("/slots").at(0).header("Authorization"), QByteArray("Bearer acc-1"));
    // Nothing is started by the restore itself.
    QVERIFY(journal_.isEmpty());
    // Health monitoring is started by a fresh sign-in, not by restoring a stored one.
    QVERIFY(!api().is_health_monitoring());
}

// Columns after the file: whether the vault holds tokens beforehand, whether the start ends signed
// in, and whether the vault holds tokens afterwards.
void TestSession::stored_files_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("vault_has_tokens");
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<bool>("vault_has_tokens_after");

    const QString user = b64(kUser);
    const QString permissions = b64(kPermissions);
    QTest::newRow("whole") << session_file(user, permissions) << true << true << true;
    // The file alone is not enough. Without an access token the user is not shown as signed in,
    // however good the profile is.
    QTest::newRow("profile but no token") << session_file(user, permissions) << false << false << false;
    // An unusable file prevents the sign-in but does not touch the vault: the tokens are still
    // there afterwards, in this row and in the damaged ones that follow.
    QTest::newRow("empty profile") << session_file("", permissions) << true << false << true;
    QTest::newRow("profile not Base64") << session_file("!!not base64!!", permissions) << true << false << true;
    QTest::newRow("profile JSON broken") << session_file(b64(QByteArray(R"({"id":"u-7",)")), permissions) << true
                                         << false << true;
    QTest::newRow("profile JSON a list") << session_file(b64(QByteArray("[1,2]")), permissions) << true << false
                                         << true;
    // The permissions count as much as the profile: if they are damaged, the user has to sign in
    // again and does not come back with unknown rights.
    QTest::newRow("permissions not Base64") << session_file(user, "%%%") << true << false << true;
    QTest::newRow("profile value not text")
        << QByteArray("[profile]\njson=12\n[permissions]\njson=\"\"\n") << true << false << true;
    // The length is given because the text contains a zero byte; taken as a C string it would end
    // after two bytes. It adds up as 3 + 7 + 1 + 3 + 1 = 15.
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x00garbage\n[[[\n", 15) << true << false << true;
    // The vault is empty and the tokens stand in the file itself. They are moved to the vault and
    // the sign-in goes on.
    QTest::newRow("older tokens section")
        << session_file(user, permissions, "acc-old", "ref-old") << false << true << true;
    // Without a usable profile the tokens belong to no known user, so they are not moved, and the
    // vault stays empty.
    QTest::newRow("older tokens section, broken profile")
        << session_file("@@", permissions, "acc-old", "ref-old") << false << false << false;
    QTest::newRow("older tokens section, tokens not Base64")
        << QByteArray("[profile]\njson=\"" + user.toLatin1() + "\"\n[tokens]\naccess=\"*\"\nrefresh=\"*\"\n") << false
        << false << false;
}

void TestSession::a_damaged_file_is_logged_once_data()
{
    QTest::addColumn<QByteArray>("file"); // "dir": a folder in the file's place
    QTest::addColumn<bool>("logged");
    const QString permissions = b64(kPermissions);
    QTest::newRow("whole") << session_file(b64(kUser), permissions) << false;
    // Empty bytes stand for no file at all. That is an ordinary first start, so nothing is logged.
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("profile JSON broken") << session_file(b64(QByteArray(R"({"id":"u-7",)")), permissions) << true;
    QTest::newRow("permissions not Base64") << session_file(b64(kUser), "%%%") << true;
    // The value has no quotes, so the file cannot be read at all; in the two rows above it can,
    // and only what it holds is damaged.
    QTest::newRow("line that is no literal") << QByteArray("[profile]\njson=eyJpZCI6\n") << true;
    QTest::newRow("larger than any session") << QByteArray(5 * 1024 * 1024, 'x') << true;
    QTest::newRow("a folder in its place") << QByteArray("dir") << true;
}

void TestSession::a_damaged_file_is_logged_once()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, logged);
    services_.reset();
    if (file == "dir")
        QVERIFY(QDir().mkpath(dir_->path(Session::SESSION_PATH)));
    else if (!file.isEmpty())
        dir_->write(Session::SESSION_PATH, file);
    // The tokens are in the vault for each row, so that the file alone decides whether the sign-in
    // comes back.
    vault_->values.insert(Session::vault_key(Session::VAULT_ACCESS, dir_->folder().root()), "acc-1");
    vault_->values.insert(Session::vault_key(Session::VAULT_REFRESH, dir_->folder().root()), "ref-1");
    // Two wordings are allowed because the file may be damaged or may not be readable, as with a
    // folder in its place.
    const QRegularExpression line("^Session: файл входа .*session\\.cfg (повреждён|не читается) — нужен новый вход$");
    // Any further warning fails the test (see init).
    if (logged)
        QTest::ignoreMessage(QtWarningMsg, line);
    start_services();
    QCOMPARE(session().is_logged_in(), !logged && !file.isEmpty());
}

void TestSession::stored_files()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, vault_has_tokens);
    QFETCH(bool, signed_in);
    QFETCH(bool, vault_has_tokens_after);
    // The services from init() have to be gone first, or they could still write to the file that
    // is being replaced here.
    services_.reset();
    dir_->write(Session::SESSION_PATH, file);
    if (vault_has_tokens) {
        vault_->values.insert(Session::vault_key(Session::VAULT_ACCESS, dir_->folder().root()), "acc-1");
        vault_->values.insert(Session::vault_key(Session::VAULT_REFRESH, dir_->folder().root()), "ref-1");
    }
    // A damaged file says so in the log at every start that meets it.
    static const QSet<QByteArray> damaged{"profile not Base64",     "profile JSON broken",
                                          "profile JSON a list",    "permissions not Base64",
                                          "profile value not text", "older tokens section, broken profile"};
    // Matched by the row's name, so a row renamed in the table must be renamed in this set too;
    // otherwise its warning comes unannounced and fails the test.
    const bool logs = damaged.contains(QTest::currentDataTag());
    const QRegularExpression line("^Session: файл входа .* повреждён — нужен новый вход$");
    if (logs)
        QTest::ignoreMessage(QtWarningMsg, line);

    start_services();
    QCOMPARE(session().is_logged_in(), signed_in);
    QCOMPARE(api().token(), signed_in ? session().token() : QString());
    if (signed_in) {
        QCOMPARE(session().user(), kUser);
        QCOMPARE(session().permissions(), kPermissions);
    } else {
        QVERIFY(session().user().isEmpty());
        QVERIFY(session().permissions().isEmpty());
        QVERIFY(session().token().isEmpty());
        QVERIFY(session().refresh_token().isEmpty());
        QCOMPARE(session().tab_keys(), QStringList{"tickets"});
    }
    // Compared with the table and not with the sign-in, since tokens may stay in the vault
    // although the start ended signed out.
    QCOMPARE(!vault_->values.isEmpty(), vault_has_tokens_after);

    // The file stays, but never with readable tokens in it; and it loads the same way again.
    const auto after = stored();
    QVERIFY(after);
    // Checked for each row, signed in or not: readable tokens are taken out of the file even when
    // they could not be used.
    QVERIFY(!after->has_section(Session::SECTION_TOKENS));
    if (file.contains("[tokens]") && signed_in) {
        QCOMPARE(session().token(), QString("acc-old"));
        QCOMPARE(session().refresh_token(), QString("ref-old"));
        QCOMPARE(vault_->values.value(session().vault_access_key()), QString("acc-old"));
        QCOMPARE(vault_->values.value(session().vault_refresh_key()), QString("ref-old"));
        QCOMPARE(after->value("profile", "json").toString(), b64(kUser));
    }
    // The second start is expected to warn again only if the file that is left still has a profile
    // section to find damaged.
    if (logs && after->has_section(Session::SECTION_PROFILE))
        QTest::ignoreMessage(QtWarningMsg, line);
    start_services();
    QCOMPARE(session().is_logged_in(), signed_in);
}

// A disk that refuses the file costs the user the next start, not this one: the sign-in works on
// in memory and in the API client, and the caller sees success.
void TestSession::failed_save_keeps_the_sign_in()
{
    // A folder where the file should be: every save of it fails.
    QVERIFY(QDir(dir_->folder().root()).mkdir(Session::SESSION_PATH));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Не удалось сохранить сессию \\(код \\d+\\)$"));

    QVERIFY(QCoro::waitFor(session().login_with_password("student", "student")).ok);
    QVERIFY(session().is_logged_in());
    QCOMPARE(api().token(), session().token());
    QCoro::waitFor(session().vault_idle());
    // The two stores are written independently: the tokens reach the vault even though the file
    // could not be saved.
    QCOMPARE(vault_->values.value(session().vault_access_key()), session().token());
    QVERIFY(QCoro::waitFor(api().get_json("/auth/me")).ok);
}

// With no vault the sign-in lasts until the app closes. Tokens are never put in the file instead,
// and the user is warned once per start and not at each sign-in.
void TestSession::unreachable_vault_keeps_tokens_in_memory()
{
    vault_->available = false;
    QTest::ignoreMessage(QtWarningMsg, kVaultWarning); // once for the whole run

    QVERIFY(QCoro::waitFor(session().login_with_password("student", "student")).ok);
    QCoro::waitFor(session().vault_idle());
    QVERIFY(session().is_logged_in());
    QVERIFY(session().tokens_in_memory_only());
    QVERIFY(QCoro::waitFor(session().reload()).ok);
    QCoro::waitFor(session().logout());
    // A second sign-in in the same run fails against the same vault but must not repeat the
    // warning, because only one was announced.
    QVERIFY(QCoro::waitFor(session().login_with_otp("123456")).ok);
    QCoro::waitFor(session().vault_idle());
    QVERIFY(!dir_->read(Session::SESSION_PATH).contains(session().token().toUtf8()));

    // After a restart the user signs in again.
    QTest::ignoreMessage(QtWarningMsg, kVaultWarning);
    // A new start means a new session, which finds the vault unreachable afresh and gives its own
    // warning.
    start_services();
    QVERIFY(!session().is_logged_in());

    // An older file with readable tokens loses them even though they cannot be moved.
    services_.reset();
    dir_->write(Session::SESSION_PATH, session_file(b64(kUser), b64(kPermissions), "acc-old", "ref-old"));
    QTest::ignoreMessage(QtWarningMsg, kVaultWarning);
    start_services();
    // The tokens read from the older file still serve for this run, though there is nowhere to
    // keep them for the next.
    QVERIFY(session().is_logged_in());
    QCOMPARE(session().token(), QString("acc-old"));
    QVERIFY(!dir_->read(Session::SESSION_PATH).contains("[tokens]"));
    QVERIFY(!dir_->read(Session::SESSION_PATH).contains(b64(QByteArray("acc-old")).toLatin1()));
}

void TestSession::slow_vault_at_start_data()
{
    // Milliseconds on the test clock before the vault answers; -1 means that it does not answer
    // within the limit.
    QTest::addColumn<qint64>("answer_after_ms");
    QTest::addColumn<bool>("signed_in");
    QTest::newRow("answers in time") << qint64(Session::VAULT_LOAD_TIMEOUT_MS - 1) << true;
    QTest::newRow("answers too late") << qint64(-1) << false;
}

void TestSession::slow_vault_at_start()
{
    QFETCH(qint64, answer_after_ms);
    QFETCH(bool, signed_in);
    sign_in();
    services_.reset();

    vault_->hold();
    // Built by hand because start_services() would wait for the vault to the end, while this test
    // has to move the clock in the middle of the start.
    AppServices::Options options;
    options.data = dir_->folder();
    options.clock = clock_.get();
    options.system = system_.get();
    options.vault = vault_.get();
    auto created = AppServices::create(options);
    QVERIFY(!created.isReady());
    if (answer_after_ms >= 0) {
        clock_->advance(answer_after_ms);
        // One millisecond short of the limit the start is still waiting, so a vault that is merely
        // slow does not cost the user the sign-in.
        QVERIFY(!created.isReady());
        vault_->release();
    } else {
        QTest::ignoreMessage(QtWarningMsg, kVaultWarning);
        // At exactly the limit the start gives up on the vault and goes on signed out, without
        // waiting for any answer.
        clock_->advance(Session::VAULT_LOAD_TIMEOUT_MS);
        QVERIFY(created.isReady());
    }
    // The task can only be moved. If it is already finished this returns at once, otherwise it
    // waits for the answer just released.
    services_ = QCoro::waitFor(std::move(created));
    QCOMPARE(session().is_logged_in(), signed_in);
    QCOMPARE(api().token(), signed_in ? QString("acc-1") : QString());
    // A late answer changes nothing.
    vault_->release();
    QCoro::waitFor(vault_->drained());
    QCOMPARE(session().is_logged_in(), signed_in);
}

// Sign-in does not wait for the vault, so a vault that never answers is noticed only when the time
// limit passes. Then the user is told that the tokens are held in memory only.
void TestSession::silent_vault_is_reported_at_sign_in()
{
    vault_->hold();
    QVERIFY(QCoro::waitFor(session().login_with_password("student", "student")).ok);
    clock_->advance(Session::VAULT_LOAD_TIMEOUT_MS - 1);
    QVERIFY(!session().tokens_in_memory_only());
    // Announced only now, so a warning given before the limit would still fail the test.
    QTest::ignoreMessage(QtWarningMsg, kVaultWarning);
    clock_->advance(1);
    QVERIFY(session().tokens_in_memory_only());
    QVERIFY(session().is_logged_in());
    vault_->release();
    QCoro::waitFor(session().vault_idle());
}

// Sign-in and sign-out both finish while the vault is on hold, and their vault work is left to run
// afterwards in the order it was asked for.
void TestSession::slow_vault_never_holds_up_sign_in_or_out()
{
    vault_->hold();
    QVERIFY(QCoro::waitFor(session().login_with_password("student", "student")).ok);
    QVERIFY(session().is_logged_in());
    QCoro::waitFor(session().logout());
    QVERIFY(!session().is_logged_in());
    // The file is already gone while the vault is still on hold, so a start at this point would
    // find nobody signed in.
    QVERIFY(!stored());

    // The write asked for first can never land after the removal.
    vault_->release();
    QCoro::waitFor(session().vault_idle());
    const QString access = session().vault_access_key();
    const QString refresh = session().vault_refresh_key();
    // The removals come after the writes. The other way round, the tokens of a user who has signed
    // out would stay in the vault.
    QCOMPARE(vault_->journal,
             QStringList({"write " + access, "write " + refresh, "remove " + access, "remove " + refresh}));
    QVERIFY(vault_->values.isEmpty());
}

namespace {
// A Qt message handler is a plain function and cannot carry state, so the list it fills is reached
// through this pointer. While it is null, nothing is recorded.
QStringList *g_log = nullptr;
QtMessageHandler g_previous = nullptr;
// Keeps each line for the search later on. Debug and info lines stop here, since the test turns
// them all on; warnings and worse go on to the previous handler, so that an unexpected one still
// fails the test.
void capture_log(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log)
        g_log->append(message);
    if (type != QtDebugMsg && type != QtInfoMsg && g_previous)
        g_previous(type, context, message);
}
} // namespace

// Older entries lie in the vault under the bare names, the same for any data folder. At the first
// start they are written under keys of this folder's own and the old ones removed, so no other
// folder can pick them up.
void TestSession::older_vault_entries_move_to_this_folder()
{
    services_.reset();
    dir_->write(Session::SESSION_PATH, session_file(b64(kUser), b64(kPermissions)));
    vault_->values.insert(Session::VAULT_ACCESS, "acc-old");
    vault_->values.insert(Session::VAULT_REFRESH, "ref-old");

    start_services();
    QCoro::waitFor(session().vault_idle());
    QVERIFY(session().is_logged_in());
    QCOMPARE(session().token(), QString("acc-old"));
    QCOMPARE(session().refresh_token(), QString("ref-old"));
    QVERIFY(session().vault_access_key() != Session::VAULT_ACCESS);
    QCOMPARE(vault_->values.value(session().vault_access_key()), QString("acc-old"));
    QCOMPARE(vault_->values.value(session().vault_refresh_key()), QString("ref-old"));
    QVERIFY(!vault_->values.contains(Session::VAULT_ACCESS));
    QVERIFY(!vault_->values.contains(Session::VAULT_REFRESH));

    start_services(); // and the next run finds them where they now are
    QVERIFY(session().is_logged_in());
    QCOMPARE(session().token(), QString("acc-old"));
}

// Two copies of the app with separate folders share one vault. Their keys are made from the
// folder's root, so a sign-in in one must not replace the tokens of the other.
void TestSession::two_data_folders_keep_their_own_tokens()
{
    sign_in();
    // Declared before the services that use it, so that it is destroyed after them.
    TempDataFolder other_dir;
    Config(other_dir.folder(), *system_).save_overrides(server_->base_url(), "");
    AppServices::Options options;
    options.data = other_dir.folder();
    options.clock = clock_.get();
    options.system = system_.get();
    options.vault = vault_.get(); // the one credential store of the desktop
    std::unique_ptr<AppServices> other = QCoro::waitFor(AppServices::create(options));
    // If the two shared their keys, this would overwrite acc-1, and the restart below would come
    // up with acc-other.
    other->session().save_login(sign_in_reply("acc-other", "ref-other"));
    QCoro::waitFor(other->session().vault_idle());
    QVERIFY(other->session().vault_access_key() != session().vault_access_key());

    other.reset();
    start_services();
    QVERIFY(session().is_logged_in());
    QCOMPARE(session().token(), QString("acc-1"));
    QCOMPARE(session().refresh_token(), QString("ref-1"));
}

void TestSession::no_token_text_in_files_or_log()
{
    QStringList log;
    g_log = &log;
    g_previous = qInstallMessageHandler(capture_log);
    // Everything the app may log, at every level. The fake server's own tracing is left out:
    // it prints the requests it receives, headers and all, and is not part of the app.
    QLoggingCategory::setFilterRules("*.debug=true\nqt.httpserver*=false");

    QStringList secrets;
    QVERIFY(QCoro::waitFor(session().login_with_password("super", "super", "246810")).ok);
    // Noted before the renewal, which replaces them: a token no longer in use must not be found
    // anywhere either.
    secrets << session().token() << session().refresh_token();
    // A renewal, a reload and a restart write the sign-in again.
    server_->route_sequence(
        "GET", "/slots", {FakeReply::error(401, "TOKEN_EXPIRED", "Токен истёк"), FakeReply::json(200, QJsonArray{})});
    QVERIFY(QCoro::waitFor(api().get_json("/slots")).ok);
    secrets << session().token() << session().refresh_token();
    QVERIFY(QCoro::waitFor(session().reload()).ok);
    QCoro::waitFor(session().vault_idle());
    // A restart reads the stored sign-in back, so anything logged while loading is searched as
    // well.
    start_services();
    QVERIFY(session().is_logged_in());

    // Logging is put back before the checks, so their own output is not recorded and log can go
    // out of scope with nothing pointing to it.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(g_previous);
    g_log = nullptr;

    QVERIFY(secrets.size() == 4 && !secrets.contains(QString()));
    QStringList files;
    // Hidden files and subfolders are included, so a temporary or backup file left by a save would
    // be searched too.
    QDirIterator it(dir_->folder().root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Makes sure that the search really reached the session file; in an empty folder the checks
    // below would pass without looking at anything.
    QVERIFY(files.contains(dir_->path(Session::SESSION_PATH)));
    for (const QString &path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QString &secret : secrets) {
            const QByteArray raw = secret.toUtf8();
            // Each token is looked for as it is and in Base64 with and without padding: for
            // "acc-1" that would be "acc-1", "YWNjLTE=" and "YWNjLTE".
            QVERIFY2(!bytes.contains(raw) && !bytes.contains(raw.toBase64()) &&
                         !bytes.contains(raw.toBase64(QByteArray::OmitTrailingEquals)),
                     qPrintable(path));
        }
    }
    for (const QString &line : log) {
        for (const QString &secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

// Runs on a QCoreApplication, which gives the network and the coroutines their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
