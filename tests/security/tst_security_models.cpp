// The two-factor and journal models against the fake school: a real authenticator code over
// the setup secret, refusals, stale replies, and the journal's paging over 47 entries.
#include "api_fixture.h"
#include "school_security_routes.h"
#include "security/login_journal_model.h"
#include "security/two_factor_model.h"
#include "totp.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

// Each test builds its models over context() and awaits their coroutines, then compares three
// things: what the model shows, which requests the server recorded and what the school's model
// holds. Changing the school directly stands for a change made elsewhere, and a scripted route
// stands for a failing or slow server; unroute() gives the path back to the school.
class TestSecurityModels : public QObject, private ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { stop_api(); }

    void refused_roles_send_nothing_data();
    void refused_roles_send_nothing();
    void setup_and_enable_with_a_real_code();
    void wrong_and_malformed_codes();
    void disable_by_code_and_by_recovery_code_data();
    void disable_by_code_and_by_recovery_code();
    void server_state_changed_underneath();
    void status_failure_and_stale_status_reply();
    void closing_drops_replies();
    void journal_pages_through_47_entries();
    void journal_failure_keeps_the_last_page();
    void journal_follows_the_servers_limit();

private:
    // The role is passed as a callback that reads role_ when asked, not as a copy. It captures
    // this, so a model must not use it after the test object is gone; the models here live no
    // longer than one test.
    SecurityContext context()
    {
        return {ApiRoute(api_.get()), [this] { return role_; }};
    }
    // Queries of the journal requests in order of arrival, so at(1) belongs to the second request
    // sent.
    QList<QUrlQuery> journal_queries() const;

    QString role_ = QStringLiteral("admin");
};

void TestSecurityModels::init()
{
    QVERIFY(start_api(QStringLiteral("tok"), QStringLiteral("refresh"), true));
    // Qt Test uses one object for all functions and rows, so a role set by
    // refused_roles_send_nothing() would otherwise leak into the next test.
    role_ = QStringLiteral("admin");
    school_->model().add_user(QJsonObject{{"id", SELF}, {"role", "admin"}, {"login", "self"}});
    // 47 entries make two full pages of 20 and a last one of 7. The fixed UTC time keeps them
    // independent of the clock.
    fill_login_audit(school_->model(), 47, QDateTime(QDate(2026, 12, 30), QTime(12, 0), QTimeZone::utc()));
}

QList<QUrlQuery> TestSecurityModels::journal_queries() const
{
    QList<QUrlQuery> queries;
    for (const RecordedRequest &request : server_->requests_to("/audit/logins"))
        queries.append(QUrlQuery(request.query_text()));
    return queries;
}

void TestSecurityModels::refused_roles_send_nothing_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("teacher") << "teacher";
    QTest::newRow("student") << "student";
    // A guest is an empty role, which must be refused just like a known one without the right.
    QTest::newRow("guest") << "";
}

void TestSecurityModels::refused_roles_send_nothing()
{
    QFETCH(QString, role);
    // Set before the models are built, so they meet the refused role from the start.
    role_ = role;
    TwoFactorModel factor(context());
    LoginJournalModel journal(context());
    QVERIFY(!factor.allowed());
    // The tasks still finish when the role is refused; they end without a request, so a caller
    // awaiting them does not hang.
    QCoro::waitFor(factor.refresh_status());
    QCoro::waitFor(factor.start_setup());
    QCoro::waitFor(journal.load(0));
    QVERIFY(server_->requests().isEmpty());
    // The text is still the initial one: a refused refresh reports neither a state nor an error.
    QCOMPARE(factor.status_text(), QStringLiteral("Проверяем состояние…"));
}

void TestSecurityModels::setup_and_enable_with_a_real_code()
{
    TwoFactorModel factor(context());
    // Both spies are attached before the first call, so the counts below cover the whole run.
    QSignalSpy toasts(&factor, &TwoFactorModel::toast);
    QSignalSpy opened(&factor, &TwoFactorModel::setup_opened);
    QCoro::waitFor(factor.refresh_status());
    QVERIFY(factor.status_known());
    QVERIFY(!factor.enabled());
    QVERIFY(factor.show_enable_button());
    QCOMPARE(factor.status_text(), QStringLiteral("2FA выключена. Включите — вход будет требовать код из приложения."));

    QCoro::waitFor(factor.start_setup());
    QCOMPARE(opened.size(), 1);
    QVERIFY(factor.setup_active());
    // The button gives way while setup is open, even though 2FA is still off.
    QVERIFY(!factor.show_enable_button());
    QVERIFY(!factor.secret().isEmpty());
    QVERIFY(factor.otpauth_url().startsWith(QStringLiteral("otpauth://totp/")));
    QVERIFY(factor.otpauth_url().contains(factor.secret()));
    QCOMPARE(factor.recovery_codes().size(), 8);
    // The setup request has no arguments but still carries an empty object.
    QCOMPARE(server_->requests_to("/auth/2fa/setup").first().body, QByteArray("{}"));

    // Typed in pairs: the spaces never reach the server.
    QString code = Totp::code(factor.secret(), QDateTime::currentSecsSinceEpoch());
    // The later position goes in first: "123456" becomes "1234 56" and then "12 34 56". The other
    // way round, the first space would shift the digits and the second would land one place too
    // early.
    code.insert(4, ' ').insert(2, ' ');
    QCoro::waitFor(factor.enable(code));
    QCOMPARE(server_->requests_to("/auth/2fa/enable").last().json().value("code").toString(),
             QString(code).remove(' '));
    QVERIFY(factor.enabled());
    QVERIFY(!factor.setup_active());
    QCOMPARE(factor.recovery_left(), 8);
    QCOMPARE(factor.recovery_codes().size(), 8); // still on show to be copied
    QVERIFY(factor.show_disable_button());
    QCOMPARE(factor.status_text(), QStringLiteral("2FA включена · кодов восстановления: 8"));
    QVERIFY(factor.status_tone() == SecurityRules::Tone::Success);
    // One toast in all: neither the status read nor the opening of setup announces anything.
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("Двухфакторная аутентификация включена"));
    // Read from the school itself, so the model's own flag is not the only evidence.
    QVERIFY(school_->model().two_factor_of(SELF).enabled);
}

void TestSecurityModels::wrong_and_malformed_codes()
{
    TwoFactorModel factor(context());
    QSignalSpy rejected(&factor, &TwoFactorModel::field_rejected);
    QCoro::waitFor(factor.refresh_status());
    QCoro::waitFor(factor.start_setup());
    // Too short, then three of the right length that are not all digits. The signed ones matter
    // because a plain conversion to a number would accept them.
    for (const QString &typed :
         {QStringLiteral("12345"), QStringLiteral("12345a"), QStringLiteral("+12345"), QStringLiteral("-12345")}) {
        QCoro::waitFor(factor.enable(typed));
        QCOMPARE(factor.status_text(), QStringLiteral("Введите 6 цифр кода из приложения"));
    }
    QVERIFY(server_->requests_to("/auth/2fa/enable").isEmpty());
    // One rejection per typed text, each raised by the model without asking the server.
    QCOMPARE(rejected.size(), 4);

    const QString right = Totp::code(factor.secret(), QDateTime::currentSecsSinceEpoch());
    // Picks a code sure to differ from the current one: normally 000000, but 111111 should the
    // real code happen to be 000000.
    const QString wrong = right == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    QCoro::waitFor(factor.enable(wrong));
    QCOMPARE(server_->requests_to("/auth/2fa/enable").size(), 1);
    QCOMPARE(factor.status_text(), QStringLiteral("Неверный код — проверьте время на телефоне"));
    // A wrong code leaves setup open, so the user can try again with the same secret.
    QVERIFY(factor.setup_active());
    QVERIFY(!factor.enabled());
    QCOMPARE(rejected.size(), 5);
    QVERIFY(rejected.last().at(0).value<TwoFactorModel::Field>() == TwoFactorModel::Field::Code);

    // Abandoning setup wipes the recovery codes and brings the enable button back.
    factor.cancel_setup();
    QVERIFY(factor.recovery_codes().isEmpty());
    QVERIFY(factor.show_enable_button());
}

void TestSecurityModels::disable_by_code_and_by_recovery_code_data()
{
    QTest::addColumn<bool>("by_recovery");
    QTest::newRow("code") << false;
    QTest::newRow("recovery code") << true;
}

void TestSecurityModels::disable_by_code_and_by_recovery_code()
{
    QFETCH(bool, by_recovery);
    TwoFactorModel factor(context());
    QCoro::waitFor(factor.refresh_status());
    QCoro::waitFor(factor.start_setup());
    const QString secret = factor.secret();
    // Lowercased on purpose: the model must send it as typed and the server must still accept it.
    // Copied now, since disabling clears the list.
    const QString recovery = factor.recovery_codes().at(3).toLower();
    QCoro::waitFor(factor.enable(Totp::code(secret, QDateTime::currentSecsSinceEpoch())));
    QVERIFY(factor.enabled());

    QCoro::waitFor(factor.disable(QStringLiteral("123456"))); // the box is not open yet
    QVERIFY(server_->requests_to("/auth/2fa/disable").isEmpty());
    // From here on disable() takes codes; before it, the well-formed "123456" above sent nothing.
    factor.open_disable();
    QVERIFY(factor.disable_active());
    QVERIFY(!factor.show_disable_button());
    // Spaces alone count as empty, so the prompt appears and still no request is made.
    QCoro::waitFor(factor.disable(QStringLiteral("   ")));
    QCOMPARE(factor.status_text(), QStringLiteral("Введите код из приложения или код восстановления"));
    QVERIFY(server_->requests_to("/auth/2fa/disable").isEmpty());

    // The authenticator code is computed anew at this moment, because it depends on the time.
    const QString typed = by_recovery ? recovery : Totp::code(secret, QDateTime::currentSecsSinceEpoch());
    QCoro::waitFor(factor.disable(typed));
    const QJsonObject body = server_->requests_to("/auth/2fa/disable").last().json();
    // Exactly one key may be sent; the next check shows that the model chose between "code" and
    // "recoveryCode" by the form of the text.
    QCOMPARE(body.size(), 1);
    QCOMPARE(body.value(by_recovery ? "recoveryCode" : "code").toString(), typed);
    QVERIFY(!factor.enabled());
    QVERIFY(!factor.disable_active());
    QCOMPARE(factor.recovery_left(), 0);
    QVERIFY(factor.recovery_codes().isEmpty());
    QVERIFY(factor.show_enable_button());
    QVERIFY(!school_->model().two_factor_of(SELF).enabled);
}

void TestSecurityModels::server_state_changed_underneath()
{
    // Turned on elsewhere after the status came: setup meets "already enabled".
    TwoFactorModel factor(context());
    QCoro::waitFor(factor.refresh_status());
    school_->model().two_factor_of(SELF).enabled = true;
    // Two codes, unlike the eight of a normal setup, so recovery_left() can only reach 2 by
    // reading the server's state again.
    school_->model().two_factor_of(SELF).recovery_codes = {"A", "B"};
    QCoro::waitFor(factor.start_setup());
    QVERIFY(factor.enabled());
    QVERIFY(!factor.setup_active());
    QCOMPARE(factor.recovery_left(), 2);
    // The refusal stays on show although the status was read again; the fresh state must not
    // overwrite the message.
    QCOMPARE(factor.status_text(), QStringLiteral("2FA уже включена"));
    QVERIFY(factor.status_tone() == SecurityRules::Tone::Danger);

    // Turned off elsewhere while the disable box was open.
    factor.open_disable();
    // A default TwoFactor takes away the flag and the codes in one step.
    school_->model().two_factor_of(SELF) = SchoolModel::TwoFactor();
    QCoro::waitFor(factor.disable(QStringLiteral("123456")));
    QVERIFY(!factor.enabled());
    QVERIFY(!factor.disable_active());
    QCOMPARE(factor.status_text(), QStringLiteral("2FA уже отключена"));
    // A warning here and danger above: the user wanted 2FA off, and it is off.
    QVERIFY(factor.status_tone() == SecurityRules::Tone::Warning);
}

void TestSecurityModels::status_failure_and_stale_status_reply()
{
    server_->route("GET", "/auth/2fa/status", FakeReply::error(500, "SERVER_ERROR", ""));
    TwoFactorModel factor(context());
    QCoro::waitFor(factor.refresh_status());
    QVERIFY(factor.status_known()); // "Включить 2FA" is usable after a failed first load
    QVERIFY(factor.show_enable_button());
    // Built with the same error_text() as the model uses, so the test pins the frame and the
    // fallback hint, not the wording for each code.
    QCOMPARE(factor.status_text(),
             QStringLiteral("Состояние 2FA не получено: %1")
                 .arg(SecurityRules::error_text(ApiOutcome::failure(500, "SERVER_ERROR", ""),
                                                QStringLiteral("проверьте соединение"))));

    // A slow status read that says "off" arrives after a later setup found it on: dropped.
    server_->route("GET", "/auth/2fa/status",
                   FakeReply::json(200, QJsonObject{{"enabled", false}, {"recoveryCodesLeft", 0}}).after_ms(300));
    school_->model().two_factor_of(SELF).enabled = true;
    // A QCoro task starts running when it is called, so this read is under way before setup
    // begins; it is only awaited further down.
    QCoro::Task<> slow = factor.refresh_status();
    server_->unroute("GET", "/auth/2fa/status");
    QCoro::waitFor(factor.start_setup()); // "already enabled", then a fresh status read
    QVERIFY(factor.enabled());
    QCoro::waitFor(std::move(slow));
    // Checked again once the older read has finished, since that is when a late "off" could have
    // overwritten the newer state.
    QVERIFY(factor.enabled());
    QVERIFY(factor.show_disable_button());
}

void TestSecurityModels::closing_drops_replies()
{
    // The delay leaves time to close the model while its request is still open.
    server_->route(
        "POST", "/auth/2fa/setup",
        FakeReply::json(200, QJsonObject{{"secret", "ABCDEFGH"}, {"recoveryCodes", QJsonArray{"x"}}}).after_ms(100));
    auto factor = std::make_unique<TwoFactorModel>(context());
    QSignalSpy toasts(factor.get(), &TwoFactorModel::toast);
    QSignalSpy opened(factor.get(), &TwoFactorModel::setup_opened);
    QCoro::waitFor(factor->refresh_status());
    QCoro::Task<> setup = factor->start_setup();
    QVERIFY(factor->busy());
    // The reply is still outstanding here. The task has to finish all the same and clear busy(),
    // but without opening setup or showing a toast.
    factor->shut();
    QCoro::waitFor(std::move(setup));
    QVERIFY(!factor->busy());
    QCOMPARE(opened.size(), 0);
    QCOMPARE(toasts.size(), 0);

    // Freed while waiting: the reply finds nobody and nothing breaks.
    auto journal = std::make_unique<LoginJournalModel>(context());
    server_->route("GET", "/audit/logins", FakeReply::json(200, QJsonObject()).after_ms(100));
    QCoro::Task<> load = journal->load(0);
    // Destroys the model while its coroutine is suspended. The task object lives on its own and
    // must still run to its end.
    journal.reset();
    QCoro::waitFor(std::move(load));
}

void TestSecurityModels::journal_pages_through_47_entries()
{
    LoginJournalModel journal(context());
    // Before the first load there is no page to move to in either direction, but a refresh is
    // already allowed.
    QCOMPARE(journal.caption(), QStringLiteral("Загрузка…"));
    QVERIFY(!journal.can_go_newer());
    QVERIFY(!journal.can_go_older());
    QVERIFY(journal.can_refresh());

    QCoro::waitFor(journal.load(0));
    QCOMPARE(journal.entries().size(), 20);
    QCOMPARE(journal.total(), 47);
    // The caption counts from offset + 1 to offset + entries, here 0 + 1 to 0 + 20.
    QCOMPARE(journal.caption(), QStringLiteral("1–20 из 47 · стр. 1"));
    QVERIFY(!journal.can_go_newer());
    QVERIFY(journal.can_go_older());

    QCoro::waitFor(journal.older());
    QCOMPARE(journal.caption(), QStringLiteral("21–40 из 47 · стр. 2"));
    QVERIFY(journal.can_go_newer());
    QCoro::waitFor(journal.older());
    // 47 - 40 leaves seven entries on the third page, and with the total reached there is nothing
    // older.
    QCOMPARE(journal.entries().size(), 7);
    QCOMPARE(journal.caption(), QStringLiteral("41–47 из 47 · стр. 3"));
    QVERIFY(!journal.can_go_older());
    QCoro::waitFor(journal.newer());
    QCOMPARE(journal.offset(), 20);

    const QList<QUrlQuery> queries = journal_queries();
    // One request per step: load, older, older, newer.
    QCOMPARE(queries.size(), 4);
    QCOMPARE(queries.at(1).toString(), QStringLiteral("limit=20&offset=20"));
    QCOMPARE(queries.at(2).queryItemValue("offset"), QStringLiteral("40"));
    QCOMPARE(queries.at(3).queryItemValue("offset"), QStringLiteral("20"));

    // One load at a time: a second one while the first runs sends nothing.
    server_->route("GET", "/audit/logins", FakeReply::json(200, QJsonObject()).after_ms(100));
    // Started but not awaited, so the journal is still loading when the second load is tried.
    QCoro::Task<> first = journal.refresh();
    QVERIFY(!journal.can_refresh());
    QCoro::waitFor(journal.load(0));
    QCoro::waitFor(std::move(first));
    // Four from the paging plus the refresh; the load made in between added none.
    QCOMPARE(journal_queries().size(), 5);
}

void TestSecurityModels::journal_failure_keeps_the_last_page()
{
    LoginJournalModel journal(context());
    QCoro::waitFor(journal.load(0));
    server_->route("GET", "/audit/logins", FakeReply::error(503, "SERVER_ERROR", ""));
    // The step to the next page fails, yet the offset moves to 20 while the entries remain those
    // of the first page.
    QCoro::waitFor(journal.older());
    QCOMPARE(journal.caption(), QStringLiteral("Журнал недоступен"));
    QCOMPARE(journal.error_text(), QStringLiteral("Не удалось загрузить журнал входов"));
    QCOMPARE(journal.entries().size(), 20); // the first page stays on show
    QCOMPARE(journal.offset(), 20); // "Обновить" asks for the page that failed
    server_->unroute("GET", "/audit/logins");
    // Repeats the failed page at offset 20 and not the one on show, and a success clears the
    // error.
    QCoro::waitFor(journal.refresh());
    QVERIFY(journal.error_text().isEmpty());
    QCOMPARE(journal.caption(), QStringLiteral("21–40 из 47 · стр. 2"));
    QCOMPARE(journal_queries().last().queryItemValue("offset"), QStringLiteral("20"));
}

void TestSecurityModels::journal_follows_the_servers_limit()
{
    // Answers with a limit of 50 whatever the client asked for, and echoes the offset so that the
    // page can be told from the reply.
    server_->route("GET", "/audit/logins", [](const RecordedRequest &r) {
        const int offset = QUrlQuery(r.query_text()).queryItemValue("offset").toInt();
        return FakeReply::json(200,
                               QJsonObject{{"items", QJsonArray{QJsonObject{}, QJsonObject{}}},
                                           {"total", 120},
                                           {"limit", 50},
                                           {"offset", offset}});
    });
    LoginJournalModel journal(context());
    QCoro::waitFor(journal.load(0));
    QCoro::waitFor(journal.older());
    // The step follows the limit in the reply: 0 + 50, not 0 + 20.
    QCOMPARE(journal.offset(), 50);
    QCOMPARE(journal.limit(), 50);
    // Two entries from offset 50 give 51 to 52, and 50 / 50 + 1 makes it page 2.
    QCOMPARE(journal.caption(), QStringLiteral("51–52 из 120 · стр. 2"));
}

QTEST_GUILESS_MAIN(TestSecurityModels)
#include "tst_security_models.moc"
