// One run of the app's services over loopback as a user would make it: sign in with the second
// factor, open the chats, book a slot, open the security data, sign out. Afterwards no token,
// password, second-factor secret, recovery code or one-time code of the run stands in any file
// of the data folder or in any line the app logged, in the clear or in the usual encodings.
#include "demo_school.h"
#include "fake_school_server.h"
#include "test_app.h"

#include "qr/qr_show_rules.h"
#include "schedule/slot_cache.h"
#include "schedule/slot_records.h"
#include "schedule/slots_api.h"
#include "security/security_records.h"
#include "services/api_call.h"
#include "services/api_client.h"
#include "services/chat_api.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "services/session.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTest>
#include <QUrl>

namespace {

QStringList *g_log = nullptr;
QtMessageHandler g_previous = nullptr;

void capture_log(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log)
        g_log->append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
    if (type != QtDebugMsg && type != QtInfoMsg && g_previous)
        g_previous(type, context, message);
}

// A secret as it could end up written: as it is, percent-encoded (an address), or in Base64.
QList<QByteArray> forms_of(const QString &secret)
{
    const QByteArray raw = secret.toUtf8();
    return {raw, QUrl::toPercentEncoding(secret), raw.toBase64(), raw.toBase64(QByteArray::OmitTrailingEquals),
            raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)};
}

const QString kPassword = QStringLiteral("Пароль-сквозной-7Qx");
const QString kAppCode = QStringLiteral("246810");

} // namespace

class TestSecretFreeRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void no_secret_of_the_run_in_files_or_log();

private:
    void collect(const QString &secret);
    ApiOutcome send(ApiCall call) { return QCoro::waitFor(ApiRoute::send_with(&app_->services->api(), {}, call)); }

    std::unique_ptr<TestApp> app_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> demo_;
    QStringList secrets_;
    QStringList log_;
};

void TestSecretFreeRun::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    demo_ = std::make_unique<DemoSchool>(*server_);
    // The demo super's password is its login; one of its own shows where it would be kept.
    SchoolModel::Account super = *demo_->model().account(QStringLiteral("super"));
    super.password = kPassword;
    QCOMPARE(super.app_code, kAppCode);
    demo_->model().add_account(super);
    app_ = std::make_unique<TestApp>();
    Config(app_->dir.folder(), app_->system).save_overrides(server_->base_url(), QString());
    secrets_.clear();
    log_.clear();
}

void TestSecretFreeRun::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
    if (g_log) {
        qInstallMessageHandler(g_previous);
        g_log = nullptr;
    }
    app_.reset();
    demo_.reset();
    server_.reset();
}

void TestSecretFreeRun::collect(const QString &secret)
{
    if (!secret.isEmpty() && !secrets_.contains(secret))
        secrets_.append(secret);
}

void TestSecretFreeRun::no_secret_of_the_run_in_files_or_log()
{
    g_log = &log_;
    g_previous = qInstallMessageHandler(capture_log);
    // Everything the app may log, at every level; the fake server's own tracing prints the
    // requests it receives, headers and all, and is not part of the app.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.httpserver*=false"));

    AppServices &services = app_->start();
    Session &session = services.session();

    // Sign-in: the password alone is answered with a request for the second factor.
    const LoginResult without_code = QCoro::waitFor(session.login_with_password(QStringLiteral("super"), kPassword));
    QVERIFY(!without_code.ok);
    QVERIFY(QCoro::waitFor(session.login_with_password(QStringLiteral("super"), kPassword, kAppCode)).ok);
    collect(kPassword);
    collect(kAppCode);
    collect(session.token());
    collect(session.refresh_token());
    for (const QString &code : demo_->model().account(QStringLiteral("super"))->recovery_codes)
        collect(code);

    // A renewal on the way writes the sign-in again.
    server_->route_sequence(
        "GET", "/notifications",
        {FakeReply::error(401, "TOKEN_EXPIRED", "Токен истёк"), FakeReply::json(200, QJsonArray{})});
    QVERIFY(send(ApiCall::get(QStringLiteral("/notifications"))).ok);
    collect(session.token());
    collect(session.refresh_token());

    // Chats: the list, one conversation, and the socket that the sign-in opened.
    const ApiOutcome chats = send(ApiCall::get(QStringLiteral("/chats")));
    QVERIFY(chats.ok);
    const QJsonArray chat_list = ChatReplies::chats(chats.data);
    QVERIFY(!chat_list.isEmpty());
    const QString chat_id = ChatRecords::text_of(chat_list.first().toObject().value(QStringLiteral("id")));
    QVERIFY(send(ApiCall::get(ChatApi::chat_path(chat_id, QStringLiteral("/messages")))).ok);
    QTRY_VERIFY(services.chat().is_connected_ws());
    services.chat().subscribe(chat_id);
    QVERIFY(!services.chat().send_message(chat_id, QStringLiteral("Проверка связи")).isEmpty());

    // A slot: the week's list kept in the cache, a free one booked for a student, and a change
    // queued in the file as the offline panel queues it.
    // The demo school lays its slots around the real today; two days on none has begun.
    const QDate from = QDate::currentDate().addDays(2);
    const ApiOutcome listed =
        send(SlotsApi::list_call(from.toString(Qt::ISODate), from.addDays(7).toString(Qt::ISODate)));
    QVERIFY(listed.ok);
    SlotCache cache = services.slot_cache();
    cache.save_snapshot(listed.data, session.user().value(QStringLiteral("id")).toString());
    QString free_id;
    for (const QJsonValue &slot : SlotRecords::slots_of(listed.data)) {
        if (SlotRecords::status_of(slot.toObject()) == SlotRecords::Status::Free) {
            free_id = SlotRecords::field(slot.toObject(), QStringLiteral("id"));
            break;
        }
    }
    QVERIFY(!free_id.isEmpty());
    QVERIFY(send(SlotsApi::book_on_behalf_call(free_id, QStringLiteral("u-student"))).ok);
    QVERIFY(!cache
                 .enqueue(QJsonObject{{QStringLiteral("kind"), QStringLiteral("note")},
                                      {QStringLiteral("slotId"), free_id},
                                      {QStringLiteral("note"), QStringLiteral("Проверка")}})
                 .isEmpty());

    // The security screen's data: the factor's state, the journal, and a new setup begun (its
    // secret and codes are shown once and must go nowhere else).
    QVERIFY(send(ApiCall::get(QStringLiteral("/auth/2fa/status"))).ok);
    QVERIFY(send(ApiCall::get(QStringLiteral("/audit/logins"), {{QStringLiteral("limit"), 20}})).ok);
    const ApiOutcome setup = send(ApiCall::post(QStringLiteral("/auth/2fa/setup")));
    if (setup.ok) {
        const TwoFactorSetup made = TwoFactorSetup::from_json(setup.data);
        collect(made.secret);
        collect(made.otpauth_url);
        for (const QString &code : made.recovery_codes)
            collect(code);
    }
    const SchoolModel::TwoFactor &factor = demo_->model().two_factor_of(QStringLiteral("u-super"));
    collect(factor.secret);
    collect(factor.pending_secret);
    for (const QString &code : factor.recovery_codes + factor.pending_codes)
        collect(code);

    // A student's sign-in data handed out: their password, one-time code and QR payload.
    const ApiOutcome handed = send(ApiCall::post(QStringLiteral("/users/u-student/credentials"),
                                                 QJsonObject{{QStringLiteral("includeQr"), true}}));
    QVERIFY(handed.ok);
    const Credentials credentials = QrShowRules::read(handed.data.toObject());
    QVERIFY(!credentials.otp.isEmpty() && !credentials.password.isEmpty() && !credentials.payload.isEmpty());
    collect(credentials.password);
    collect(credentials.otp);
    collect(credentials.payload);

    // Sign-out, with every vault and file write done.
    QCoro::waitFor(session.logout());
    QCoro::waitFor(session.vault_idle());
    QVERIFY(!session.is_logged_in());
    app_->services.reset();

    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(g_previous);
    g_log = nullptr;

    QVERIFY2(secrets_.size() >= 8, qPrintable(secrets_.join(QLatin1Char(' '))));
    QStringList files;
    QDirIterator it(app_->dir.folder().root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    QVERIFY(files.contains(app_->dir.path(SlotStore::FILE_NAME)));
    for (const QString &path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QString &secret : secrets_) {
            for (const QByteArray &form : forms_of(secret))
                QVERIFY2(!bytes.contains(form), qPrintable(path + QStringLiteral(" holds ") + secret));
        }
    }
    QVERIFY(!log_.isEmpty());
    for (const QString &line : log_) {
        for (const QString &secret : secrets_) {
            for (const QByteArray &form : forms_of(secret))
                QVERIFY2(!line.toUtf8().contains(form), qPrintable(line));
        }
    }
}

QTEST_GUILESS_MAIN(TestSecretFreeRun)
#include "tst_secret_free_run.moc"
