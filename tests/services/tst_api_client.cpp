/*
 * Runs an API client against a fake school server over real HTTP and checks the outcome, the wire
 * requests and the sign-in state left behind. The base fixture supplies the server, configuration,
 * token holder, hand-driven clock and client that the tests share as server_, config_, holder_,
 * clock_ and api_. A test sets up routes first, then either waits for one call to end or starts
 * several and steps in while they run: advancing the clock, changing the user or destroying the
 * client. Afterwards it compares the recorded requests with the replies the callers got. Tables of
 * rows cover the cases that differ only in reply and expected result.
 */
#include "api_fixture.h"
#include "endless_body_server.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "services/api_client.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

// Lets a FakeReply travel inside a QVariant, which the data tables need for their reply and
// renewal columns and QFETCH needs to read them back.
Q_DECLARE_METATYPE(FakeReply)

namespace {

using Pending = std::shared_ptr<std::optional<ApiOutcome>>;

// Both parameters are taken by value so that they live in the coroutine frame. The caller drops
// the returned task at once, and the frame's own copy of the pointer keeps the slot valid until
// the result is stored.
QCoro::Task<> capture(QCoro::Task<ApiOutcome> task, Pending out)
{
    *out = co_await std::move(task);
}

// Starts a request and hands back a slot that fills when it completes, so the test can act
// (advance the clock, sign out) while it runs.
Pending start(QCoro::Task<ApiOutcome> task)
{
    // Two layers with different meanings: the pointer is set from the start, while the optional
    // stays empty until the request ends. Hence tests write !*pending for "still running" and
    // (*pending)->status for the result.
    auto out = std::make_shared<std::optional<ApiOutcome>>();
    capture(std::move(task), out);
    return out;
}

// The code matters as much as the status: 401 together with TOKEN_EXPIRED starts a renewal, while
// a 401 without that code does not.
FakeReply expired()
{
    return FakeReply::error(401, "TOKEN_EXPIRED", "Токен истёк");
}

// Builds a renewal reply. With no refresh token given the key is left out altogether, which is how
// the case of a server that returns just a new access token is made.
FakeReply tokens(const QString &access, const QString &refresh = QString())
{
    QJsonObject body{{"accessToken", access}};
    if (!refresh.isEmpty())
        body.insert("refreshToken", refresh);
    return FakeReply::json(200, body);
}

// Returns the whole header value, scheme included, so comparisons read "Bearer access-1". It is
// empty when the request went out without a token.
QByteArray bearer(const RecordedRequest &r)
{
    return r.header("Authorization");
}

} // namespace

// Qt Test finds the tests through the private slots and pairs a function with its table by the
// _data suffix, so renaming one means renaming the other. init() and cleanup() run around every
// row of a table, not just once per function.
class TestApiClient : public QObject, protected ApiFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requests_carry_target_headers_and_body();
    void each_request_reads_the_address_in_force();
    void redirects_stay_on_the_servers_origin();
    void redirect_rule_data();
    void redirect_rule();
    void replies_over_the_wire_data();
    void replies_over_the_wire();
    void server_messages_are_told_from_the_clients_defaults_data();
    void server_messages_are_told_from_the_clients_defaults();
    void transport_failures_data();
    void transport_failures();
    void time_out_on_the_clock();
    void endless_reply_is_cut_off_at_the_limit();
    void declared_length_over_the_limit_is_refused();
    void redirect_loop_is_a_failed_request();

    void expired_token_is_renewed_once();
    void expired_again_after_renewal_signs_out();
    void failed_renewal_signs_out_data();
    void failed_renewal_signs_out();
    void bare_401_causes_no_renewal();
    void concurrent_requests_share_one_renewal();
    void waiter_outlasts_a_slow_renewal();
    void late_renewal_after_sign_out_brings_no_tokens_back();
    void client_going_away_ends_the_renewal_and_its_waiters();
    void expired_reply_of_an_earlier_sign_in_leaves_the_new_one_alone();
    void renewal_waiter_keeps_to_its_own_sign_in();
    void failed_shared_renewal_signs_out_once();
    void rate_limited_repeat_keeps_to_its_own_sign_in();

    void rate_limited_request_is_repeated_twice();
    void any_reply_marks_the_server_reachable();
    void request_finished_once_per_call_in_order();
    void test_hook_outcomes_data();
    void test_hook_outcomes();
    void test_hook_sees_the_call_unchanged();

private:
};

// Many expectations below rest on these two token values, for example the refresh-1 in the renewal
// body. If the start fails, Qt Test does not run the test function itself.
void TestApiClient::init()
{
    QVERIFY(start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
}

// Also runs after a failed test. The test that destroys the client leaves api_ empty, so
// stop_api() has to cope with that.
void TestApiClient::cleanup()
{
    stop_api();
}

void TestApiClient::requests_carry_target_headers_and_body()
{
    // One route with a wildcard method serves the GET, POST, DELETE and PATCH below.
    server_->route("*", "/slots", FakeReply::json(200, QJsonArray{}));
    // Covers three query rules at once: the null x is dropped, Cyrillic is sent as percent-encoded
    // UTF-8 (П becomes %D0%9F), and a space becomes %20 rather than a plus sign.
    QCoro::waitFor(api_->get_json("/slots", {{"from", "2027-01-01"}, {"q", "Пётр И"}, {"x", QJsonValue::Null}}));
    // The path has no leading slash here, yet the target must still come out as /slots.
    QCoro::waitFor(api_->post_json("slots", {{"time", "10:00"}}));
    QCoro::waitFor(api_->delete_json("/slots"));
    // The lower-case method must reach the wire as PATCH, and the boolean query value must be
    // written as the text true.
    QCoro::waitFor(api_->request_async("patch", "/slots", QJsonValue::Null, {{"mine", true}}));

    const auto &r = server_->requests();
    // The calls were awaited one after another, so the indexes below follow the order of the
    // calls.
    QCOMPARE(r.size(), 4);
    QCOMPARE(r[0].method, QByteArray("GET"));
    QCOMPARE(r[0].target, QByteArray("/slots?from=2027-01-01&q=%D0%9F%D1%91%D1%82%D1%80%20%D0%98"));
    QCOMPARE(r[0].header("Accept"), QByteArray("application/json"));
    QCOMPARE(r[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(bearer(r[0]), QByteArray("Bearer access-1"));
    QVERIFY(r[0].body.isEmpty());
    QCOMPARE(r[1].method, QByteArray("POST"));
    QCOMPARE(r[1].target, QByteArray("/slots"));
    QCOMPARE(r[1].body, QByteArray(R"({"time":"10:00"})"));
    QCOMPARE(r[2].method, QByteArray("DELETE"));
    // A DELETE called without a body still sends an empty JSON object, unlike the GET above, whose
    // body is empty.
    QCOMPARE(r[2].body, QByteArray("{}"));
    QCOMPARE(r[3].method, QByteArray("PATCH"));
    QCOMPARE(r[3].target, QByteArray("/slots?mine=true"));

    // Without a token the Authorization header must be absent or empty, not a bare "Bearer".
    api_->clear_token();
    QCoro::waitFor(api_->get_json("/slots"));
    QVERIFY(bearer(server_->requests().last()).isEmpty());
}

// The same client object is used before and after the change, so a base address remembered at
// construction would make the second call answer "first".
void TestApiClient::each_request_reads_the_address_in_force()
{
    FakeSchoolServer other;
    QVERIFY(other.start());
    server_->route("GET", "/a", FakeReply::json(200, QJsonObject{{"from", "first"}}));
    other.route("GET", "/a", FakeReply::json(200, QJsonObject{{"from", "second"}}));

    QCOMPARE(QCoro::waitFor(api_->get_json("/a")).data.toObject().value("from").toString(), QString("first"));
    // The slash added at the end checks that joining the address and "/a" still hits the route
    // instead of asking for "//a".
    config_->save_overrides(other.base_url() + "/", "");
    QCOMPARE(QCoro::waitFor(api_->get_json("/a")).data.toObject().value("from").toString(), QString("second"));
}

// Rows for the origin rule: scheme, host and port must match, with one exception, the step from
// http to https on default ports. Host case and a spelled-out default port make no difference.
void TestApiClient::redirect_rule_data()
{
    // clang-format off
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("followed");
    QTest::newRow("same origin") << "https://school.example/a" << "https://school.example/b" << true;
    QTest::newRow("explicit default port") << "https://school.example/a" << "https://school.example:443/b" << true;
    QTest::newRow("host in other case") << "https://school.example/a" << "https://SCHOOL.example/b" << true;
    // The ports differ here too, 80 against 443, but as both are the defaults of their schemes the
    // move counts as staying on the same server.
    QTest::newRow("plain to secure") << "http://school.example/a" << "https://school.example/a" << true;
    QTest::newRow("secure to plain") << "https://school.example/a" << "http://school.example/a" << false;
    QTest::newRow("other host") << "https://school.example/a" << "https://evil.example/a" << false;
    QTest::newRow("sub-domain") << "https://school.example/a" << "https://a.school.example/a" << false;
    QTest::newRow("other port") << "http://127.0.0.1:8000/a" << "http://127.0.0.1:8001/a" << false;
    // The counterpart of the plain upgrade: 8000 and 8443 are not default ports, so nothing ties
    // the two services together and the redirect is refused.
    QTest::newRow("plain to secure on other ports") << "http://school.example:8000/a"
                                                    << "https://school.example:8443/a" << false;
    QTest::newRow("other scheme") << "https://school.example/a" << "ftp://school.example/a" << false;
    // clang-format on
}

void TestApiClient::redirect_rule()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, followed);
    // The rule is a static function of two addresses, so these rows send no request.
    QCOMPARE(ApiClient::redirect_keeps_server(QUrl(from), QUrl(to)), followed);
}

// Checks the same rule end to end, with one redirect that leaves the server and one that stays.
// The second server listens at an address of its own, which makes it another origin.
void TestApiClient::redirects_stay_on_the_servers_origin()
{
    FakeSchoolServer elsewhere;
    QVERIFY(elsewhere.start());
    elsewhere.route("*", "/steal", FakeReply::json(200, QJsonObject{{"stolen", true}}));
    FakeReply away = FakeReply::raw(302, "");
    away.headers.append(std::pair<QByteArray, QByteArray>("Location", (elsewhere.base_url() + "/steal").toUtf8()));
    server_->route("GET", "/away", away);
    FakeReply home = FakeReply::raw(302, "");
    // A relative Location has to be resolved against the address of the request, so it lands on
    // the same server and is followed.
    home.headers.append(std::pair<QByteArray, QByteArray>("Location", "/here"));
    server_->route("GET", "/moved", home);
    server_->route("GET", "/here", FakeReply::json(200, QJsonObject{{"here", true}}));

    // The bearer token never travels to another origin; the refused redirect is the server's
    // own reply, with its status.
    const ApiOutcome refused = QCoro::waitFor(api_->get_json("/away"));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.status, 302);
    QCOMPARE(refused.error.code, QString("HTTP_ERROR"));
    QCOMPARE(refused.error.message, QString("Ошибка запроса (HTTP 302)"));
    // A refused redirect is still an answer from the school server, so it counts as proof that the
    // server is up.
    QVERIFY(api_->health_online());
    // No request at all may arrive there, which is stricter than checking that no token was sent.
    QVERIFY(elsewhere.requests().isEmpty());

    const ApiOutcome followed = QCoro::waitFor(api_->get_json("/moved"));
    QVERIFY(followed.ok);
    QCOMPARE(followed.data.toObject().value("here").toBool(), true);
    // value(0) gives an empty request when /here was never asked for, so the comparison fails
    // cleanly instead of reading past the end of the list.
    QCOMPARE(bearer(server_->requests_to("/here").value(0)), QByteArray("Bearer access-1"));
}

// Each row pairs a raw reply with the outcome the caller must see. Code and message are empty on
// success. The status is the one received even when the body cannot be used, so a failed row may
// well carry 200.
void TestApiClient::replies_over_the_wire_data()
{
    // clang-format off
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("data_type");

    // An empty or blank body on a 2xx status is a success without data, not a broken reply.
    QTest::newRow("empty body") << FakeReply::raw(200, "") << true << 200 << "" << "" << int(QJsonValue::Null);
    QTest::newRow("blank body") << FakeReply::raw(200, " \r\n") << true << 200 << "" << "" << int(QJsonValue::Null);
    QTest::newRow("body null") << FakeReply::raw(200, "null", "application/json") << true << 200 << "" << ""
                               << int(QJsonValue::Null);
    // A 200 alone does not make a success: a body that is not JSON must not pass for data from the
    // server.
    QTest::newRow("sign-in page of a public network")
        << FakeReply::raw(200, "<html>oops</html>", "text/html") << false << 200 << "INVALID_RESPONSE"
        << "Некорректный ответ сервера" << int(QJsonValue::Null);
    QTest::newRow("truncated JSON") << FakeReply::raw(201, R"({"slots":[{"id":"s-1"},{"id")", "application/json")
                                    << false << 201 << "INVALID_RESPONSE" << "Некорректный ответ сервера"
                                    << int(QJsonValue::Null);
    // The bytes FF and FE cannot occur in UTF-8, so the text must be rejected rather than read
    // with replacement characters.
    QTest::newRow("not UTF-8") << FakeReply::raw(200, "\"\xff\xfe\"", "application/json") << false << 200
                               << "INVALID_RESPONSE" << "Некорректный ответ сервера" << int(QJsonValue::Null);
    // The client does not judge the shape of the data. An array is passed on as it is and checking
    // it is left to the caller.
    QTest::newRow("array where a record is expected")
        << FakeReply::json(200, QJsonArray{1, 2}) << true << 200 << "" << "" << int(QJsonValue::Array);
    QTest::newRow("2 MB body")
        << FakeReply::json(200, QJsonObject{{"blob", QString(2 * 1024 * 1024, QLatin1Char('x'))}}) << true << 200 << ""
        << "" << int(QJsonValue::Object);
    // A 401 with a code other than TOKEN_EXPIRED reaches the caller with its own code and message.
    // On failures with a JSON body, data still holds that body.
    QTest::newRow("server error object")
        << FakeReply::error(401, "TOTP_INVALID", "Неверный код подтверждения") << false << 401 << "TOTP_INVALID"
        << "Неверный код подтверждения" << int(QJsonValue::Object);
    // With no error object to read, code and message are derived from the status.
    QTest::newRow("404 empty") << FakeReply::raw(404, "") << false << 404 << "NOT_FOUND" << "Не найдено"
                               << int(QJsonValue::Null);
    QTest::newRow("400 with an error object")
        << FakeReply::error(400, "OTP_INVALID", "Неверный код") << false << 400 << "OTP_INVALID" << "Неверный код"
        << int(QJsonValue::Object);
    QTest::newRow("400 empty") << FakeReply::raw(400, "") << false << 400 << "VALIDATION_ERROR"
                               << "Проверьте введённые данные" << int(QJsonValue::Null);
    // The code is usable but the message is an object, so the client's text for NOT_FOUND takes
    // its place.
    QTest::newRow("error message not text, known code")
        << FakeReply::json(404, QJsonObject{{"error", QJsonObject{{"code", "NOT_FOUND"}, {"message", QJsonObject()}}}})
        << false << 404 << "NOT_FOUND" << "Не найдено" << int(QJsonValue::Object);
    // The client has no text of its own for this code, so the message falls back to one built from
    // the status, while the server's code is kept.
    QTest::newRow("error message a number, own code")
        << FakeReply::json(418, QJsonObject{{"error", QJsonObject{{"code", "TEAPOT"}, {"message", 42}}}}) << false
        << 418 << "TEAPOT" << "Ошибка запроса (HTTP 418)" << int(QJsonValue::Object);
    QTest::newRow("503 not JSON") << FakeReply::raw(503, "down") << false << 503 << "SERVER_ERROR"
                                  << "Сервер недоступен" << int(QJsonValue::Null);
    // Bodies past 64 KB are read on a worker: the same outcomes.
    const QByteArray padding(100 * 1024, 'x');
    // 100 * 1024 is 102400 bytes, above the 65536 at which reading moves to the worker. These rows
    // repeat small cases from above, so that both ways of reading stay in step.
    QTest::newRow("100 KB blank body") << FakeReply::raw(200, QByteArray(100 * 1024, ' ')) << true << 200 << "" << ""
                                       << int(QJsonValue::Null);
    // The string is never closed, so the fault shows only once the whole body has been read.
    QTest::newRow("100 KB truncated JSON")
        << FakeReply::raw(200, "{\"blob\":\"" + padding, "application/json") << false << 200 << "INVALID_RESPONSE"
        << "Некорректный ответ сервера" << int(QJsonValue::Null);
    // The bad byte sits at the very end, so a check of just the first part of the body would miss
    // it.
    QTest::newRow("100 KB not UTF-8") << FakeReply::raw(200, "\"" + padding + "\xff\"", "application/json") << false
                                      << 200 << "INVALID_RESPONSE" << "Некорректный ответ сервера"
                                      << int(QJsonValue::Null);
    // The error object itself is tiny. The detail field is there to push the body over the
    // worker's threshold.
    QTest::newRow("100 KB server error object")
        << FakeReply::json(409, QJsonObject{{"error", QJsonObject{{"code", "CONFLICT"}, {"message", "Занято"}}},
                                            {"detail", QString::fromLatin1(padding)}})
        << false << 409 << "CONFLICT" << "Занято" << int(QJsonValue::Object);
    // clang-format on
}

void TestApiClient::replies_over_the_wire()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(int, data_type);
    server_->route("GET", "/x", reply);
    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/x"));
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.error.code, code);
    QCOMPARE(outcome.error.message, message);
    // Compared as a number because the column holds an int, and one column can then cover null,
    // array and object.
    QCOMPARE(int(outcome.data.type()), data_type);
    // An empty body and a literal null both give null data. null_body tells them apart and may be
    // set for that single row only.
    QCOMPARE(outcome.null_body, QByteArray(QTest::currentDataTag()) == "body null");
    // The type check would also pass for a shortened blob, so the full 2097152 characters are
    // counted as well.
    if (QByteArray(QTest::currentDataTag()) == "2 MB body")
        QCOMPARE(outcome.data.toObject().value("blob").toString().size(), 2 * 1024 * 1024);
}

// The stated column is what remains once general fallback texts are taken away. A text like
// "Ошибка запроса (HTTP 418)" yields nothing, whereas a message from the server, or a client text
// that tells the user something specific, is kept.
void TestApiClient::server_messages_are_told_from_the_clients_defaults_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("stated");
    const auto error_object = [](int status, const QJsonObject &error) {
        return FakeReply::json(status, QJsonObject{{"error", error}});
    };
    QTest::newRow("409 without a body") << FakeReply::raw(409, "") << "";
    QTest::newRow("418 without a body") << FakeReply::raw(418, "") << "";
    // This page has no error object, yet the text is kept: for a 500 the client's own wording
    // counts as a statement.
    QTest::newRow("500 page keeps the client's words")
        << FakeReply::raw(500, "<html>down</html>", "text/html") << "Сервер недоступен";
    QTest::newRow("400 keeps the client's words") << FakeReply::raw(400, "") << "Проверьте введённые данные";
    // A code alone is not a message, so nothing may be presented as the server's words.
    QTest::newRow("code without a message") << error_object(409, {{"code", "SLOT_TAKEN"}}) << "";
    QTest::newRow("blank message") << error_object(409, {{"code", "CONFLICT"}, {"message", "  "}}) << "";
    QTest::newRow("message not text") << error_object(404, {{"code", "NOT_FOUND"}, {"message", 7}}) << "";
    QTest::newRow("server's own message")
        << FakeReply::error(409, "CONFLICT", "Слот занят другим учеником") << "Слот занят другим учеником";
    QTest::newRow("client's own failure") << FakeReply::raw(200, "<html>", "text/html") << "Некорректный ответ сервера";
}

void TestApiClient::server_messages_are_told_from_the_clients_defaults()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, stated);
    server_->route("GET", "/x", reply);
    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/x"));
    QVERIFY(!outcome.ok);
    // Trimmed because the row with a message of two spaces expects an empty text, whether or not
    // stated_message() strips it itself.
    QCOMPARE(outcome.error.stated_message().trimmed(), stated);
}

// The where column does two jobs. It is the path requested in each row, and for "closed" and
// "silent" it also selects another server address. "drop" and "never" are routes on the ordinary
// server.
void TestApiClient::transport_failures_data()
{
    // clang-format off
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("closed port") << "closed" << "NETWORK_ERROR" << "Не удалось подключиться к серверу";
    QTest::newRow("connection closed mid-reply") << "drop" << "NETWORK_ERROR" << "Сеть недоступна";
    QTest::newRow("server that never answers") << "silent" << "TIMEOUT" << "Сервер не ответил вовремя";
    QTest::newRow("route that never answers") << "never" << "TIMEOUT" << "Сервер не ответил вовремя";
    // clang-format on
}

// Uses a client of its own, because the fixture's client runs on the hand-driven clock and its
// time-out would never come due here. Configuration and token holder are still the shared ones.
void TestApiClient::transport_failures()
{
    QFETCH(QString, where);
    QFETCH(QString, code);
    QFETCH(QString, message);
    // Real time here, shortened through the seam: the request must end by itself. Only the
    // silent cases wait for it; the others end sooner, and a time-out must not overtake them on
    // a loaded machine.
    SystemClock clock;
    // The clock is declared before the client, so it is destroyed after it and the reference the
    // client was given stays valid.
    ApiClient api(*config_, clock, holder_.get());
    api.set_request_timeout_ms(code == "TIMEOUT" ? 300 : 60'000);
    // Connected before the address changes below, so that a signal from the probe they set off is
    // recorded too.
    QSignalSpy alive(&api, &ApiClient::health_changed);

    // A body of 100000 characters leaves plenty to lose when the connection is dropped halfway,
    // after the reply has already begun.
    FakeReply drop = FakeReply::json(200, QJsonObject{{"blob", QString(100000, QLatin1Char('y'))}});
    drop.drop_mid_body = true;
    FakeReply never;
    never.never = true;
    server_->route("GET", "/drop", drop);
    server_->route("GET", "/never", never);
    if (where == "closed")
        config_->save_overrides(FakeSchoolServer::closed_base_url(), "");
    else if (where == "silent")
        config_->save_overrides(server_->silent_base_url(), "");

    const ApiOutcome outcome = QCoro::waitFor(api.get_json("/" + where));
    QCOMPARE(outcome.ok, false);
    QCOMPARE(outcome.error.code, code);
    QCOMPARE(outcome.error.message, message);
    QVERIFY(outcome.data.isNull());
    // No reply, no proof of life. The probe that follows an address change may report the
    // closed port as offline meanwhile; only "online" would be wrong.
    for (const QList<QVariant> &signal : alive)
        QCOMPARE(signal.at(0).toBool(), false);
    QVERIFY(!api.health_online());
}

// Checks the exact moment of the default time-out on the test clock: at 19999 ms the request still
// runs, one more millisecond makes 20000 and ends it.
void TestApiClient::time_out_on_the_clock()
{
    FakeReply never;
    never.never = true;
    server_->route("GET", "/never", never);
    Pending pending = start(api_->get_json("/never"));
    // The clock may move only once the request is under way. Advanced earlier, the time could pass
    // before the time-out had been set.
    QTRY_COMPARE(server_->requests().size(), 1);
    clock_->advance(19999);
    // Runs the event loop for a moment, so that a request ended too early would have the chance to
    // fill its slot before the check.
    QTest::qWait(20);
    QVERIFY(!*pending);
    clock_->advance(1);
    QTRY_VERIFY(*pending);
    QCOMPARE((*pending)->error.code, QString("TIMEOUT"));
    // Status 0 stands for "no HTTP reply at all", as opposed to a failure reported by the server.
    QCOMPARE((*pending)->status, 0);
}

void TestApiClient::endless_reply_is_cut_off_at_the_limit()
{
    // The server's own give-up point is eight times the client's limit, so if the client did not
    // cut the reply off, gave_up() would show it.
    EndlessBodyServer endless(8 * ApiClient::MAX_REPLY_BYTES);
    QVERIFY(endless.start());
    config_->save_overrides(endless.base_url(), "");
    QTRY_VERIFY(api_->health_checked()); // the probe after the address change meets it too

    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/x"));
    QCOMPARE(outcome.ok, false);
    // The headers had arrived before the body grew too long, so the real status is kept although
    // the data is thrown away.
    QCOMPARE(outcome.status, 200);
    QCOMPARE(outcome.error.code, QString("RESPONSE_TOO_LARGE"));
    QCOMPARE(outcome.error.message, QString("Слишком большой ответ сервера"));
    QVERIFY(outcome.data.isNull());

    const ApiClient::HealthCheck check = QCoro::waitFor(api_->check_health());
    // For the health check an oversized reply does not count as a working server, and the client
    // stays offline.
    QVERIFY(!check.online);
    QCOMPARE(check.error.code, QString("RESPONSE_TOO_LARGE"));
    QVERIFY(!api_->health_online());

    // Three replies were cut off near the limit each, long before the server gives up.
    QVERIFY(!endless.gave_up());
    // Three requests meet this server: the probe, the call to /x and the health check. Each may
    // cost the limit plus 16 MB, since the server can hand over more than the client has read. On
    // failure the byte count is printed.
    QVERIFY2(endless.bytes_sent() < 3 * (ApiClient::MAX_REPLY_BYTES + 16 * 1024 * 1024),
             qPrintable(QString::number(endless.bytes_sent())));
}

void TestApiClient::declared_length_over_the_limit_is_refused()
{
    api_->set_max_reply_bytes(64 * 1024);
    // A blank 200 body would otherwise be a success with null data, so only its size, 200 KB
    // against a limit of 64 KB, can make this call fail.
    server_->route("GET", "/big", FakeReply::raw(200, QByteArray(200 * 1024, ' ')));
    server_->route("GET", "/small", FakeReply::json(200, QJsonObject{{"n", 1}}));
    const ApiOutcome big = QCoro::waitFor(api_->get_json("/big"));
    QCOMPARE(big.error.code, QString("RESPONSE_TOO_LARGE"));
    QVERIFY(!big.ok);
    // One refused reply must not spoil the client for the next request.
    const ApiOutcome small = QCoro::waitFor(api_->get_json("/small"));
    QVERIFY(small.ok);
}

// Every hop stays on the same origin, so the origin rule alone would let it run forever. The chain
// has to be ended as a transport failure, with status 0 and not the 302 that a refused redirect
// reports.
void TestApiClient::redirect_loop_is_a_failed_request()
{
    FakeReply loop = FakeReply::raw(302, "");
    loop.headers.append(std::pair<QByteArray, QByteArray>("Location", "/loop"));
    server_->route("GET", "/loop", loop);
    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/loop"));
    QCOMPARE(outcome.ok, false);
    QCOMPARE(outcome.error.code, QString("NETWORK_ERROR"));
    QCOMPARE(outcome.error.message, QString("Сеть недоступна"));
    QCOMPARE(outcome.status, 0);
}

// Follows the whole path of a renewal: request, 401, refresh, repeat. That makes three requests on
// the wire, but the caller sees one successful outcome.
void TestApiClient::expired_token_is_renewed_once()
{
    server_->route_sequence("GET", "/auth/me", {expired(), FakeReply::json(200, QJsonObject{{"user", "me"}})});
    server_->route("POST", "/auth/refresh", tokens("access-2", "refresh-2"));
    QSignalSpy finished(api_.get(), &ApiClient::request_finished);

    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/auth/me"));
    QVERIFY(outcome.ok);
    const auto &r = server_->requests();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[1].target, QByteArray("/auth/refresh"));
    QCOMPARE(r[1].method, QByteArray("POST"));
    // The refresh token travels in the body while the header still carries the old access token.
    // Only the repeat of the original request uses the new one.
    QCOMPARE(r[1].json(), QJsonObject({{"refreshToken", "refresh-1"}}));
    QCOMPARE(bearer(r[1]), QByteArray("Bearer access-1"));
    QCOMPARE(bearer(r[2]), QByteArray("Bearer access-2"));
    QCOMPARE(holder_->access_token(), QString("access-2"));
    QCOMPARE(holder_->refresh_token(), QString("refresh-2"));
    QCOMPARE(api_->token(), QString("access-2"));
    QCOMPARE(holder_->forced_logouts, 0);
    // The signal belongs to the caller's request as a whole. The renewal and the repeat must not
    // be reported separately.
    QCOMPARE(finished.count(), 1);

    // A renewal reply without a refresh token keeps the one just used.
    server_->route_sequence("GET", "/auth/me", {expired(), FakeReply::json(200, QJsonObject{})});
    server_->route("POST", "/auth/refresh", tokens("access-3"));
    QVERIFY(QCoro::waitFor(api_->get_json("/auth/me")).ok);
    QCOMPARE(holder_->refresh_token(), QString("refresh-2"));
}

// The server rejects the new token as well. One renewal and one repeat are the limit, otherwise
// client and server would go round in circles, and the session is then ended.
void TestApiClient::expired_again_after_renewal_signs_out()
{
    server_->route("GET", "/auth/me", expired());
    server_->route("POST", "/auth/refresh", tokens("access-2", "refresh-2"));

    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/auth/me"));
    QCOMPARE(outcome.ok, false);
    QCOMPARE(outcome.status, 401);
    QCOMPARE(outcome.error.code, QString("TOKEN_EXPIRED"));
    // The client replaces the server's "Токен истёк" with a text that tells the user what to do.
    QCOMPARE(outcome.error.message, QString("Сессия истекла, войдите снова"));
    QVERIFY(outcome.data.isNull());
    QCOMPARE(server_->requests_to("/auth/refresh").size(), 1);
    QCOMPARE(server_->requests_to("/auth/me").size(), 2);
    QCOMPARE(holder_->forced_logouts, 1);
}

// Each row is a renewal that yields no usable access token. renewals_sent tells whether the
// refresh request may go out at all.
void TestApiClient::failed_renewal_signs_out_data()
{
    QTest::addColumn<QString>("refresh_token");
    QTest::addColumn<FakeReply>("renewal");
    QTest::addColumn<int>("renewals_sent");
    // Without a refresh token there is nothing to send. The route would return a usable token, so
    // a needless renewal would show up as a success.
    QTest::newRow("no refresh token") << "" << tokens("x") << 0;
    QTest::newRow("renewal refused") << "refresh-1" << FakeReply::error(401, "UNAUTHORIZED", "Нет") << 1;
    QTest::newRow("renewal without access token")
        << "refresh-1" << FakeReply::json(200, QJsonObject{{"refreshToken", "r"}}) << 1;
    QTest::newRow("renewal not a record") << "refresh-1" << FakeReply::json(200, QJsonArray{"access-2"}) << 1;
    // Plain text is not a JSON record, so it must not be taken for a token.
    QTest::newRow("renewal not JSON") << "refresh-1" << FakeReply::raw(200, "access-2") << 1;
}

void TestApiClient::failed_renewal_signs_out()
{
    QFETCH(QString, refresh_token);
    QFETCH(FakeReply, renewal);
    QFETCH(int, renewals_sent);
    // Replaces the tokens set by init(), with an empty refresh token in the first row.
    holder_->sign_in("access-1", refresh_token);
    server_->route("GET", "/auth/me", expired());
    server_->route("POST", "/auth/refresh", renewal);

    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/auth/me"));
    QCOMPARE(outcome.status, 401);
    QCOMPARE(outcome.error.code, QString("TOKEN_EXPIRED"));
    QCOMPARE(server_->requests_to("/auth/refresh").size(), renewals_sent);
    // With no new token there is no point in repeating the request, so it is sent just once.
    QCOMPARE(server_->requests_to("/auth/me").size(), 1);
    QCOMPARE(holder_->forced_logouts, 1);
    QVERIFY(api_->token().isEmpty());
}

// A 401 with no body gets the code UNAUTHORIZED from its status. It says nothing about an expired
// token, so the session must survive: no renewal and no sign-out.
void TestApiClient::bare_401_causes_no_renewal()
{
    server_->route("GET", "/auth/me", FakeReply::raw(401, ""));
    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/auth/me"));
    QCOMPARE(outcome.error.code, QString("UNAUTHORIZED"));
    QCOMPARE(server_->requests_to("/auth/refresh").size(), 0);
    QCOMPARE(holder_->forced_logouts, 0);
}

void TestApiClient::concurrent_requests_share_one_renewal()
{
    // The reply depends on the token sent, not on a fixed sequence, so the test holds in whatever
    // order the three requests and their repeats arrive.
    const auto by_token = [](const RecordedRequest &r) {
        return bearer(r) == "Bearer access-2" ? FakeReply::json(200, QJsonObject{{"path", r.path()}}) : expired();
    };
    server_->route("GET", "/a", by_token);
    server_->route("GET", "/b", by_token);
    server_->route("GET", "/c", by_token);
    // The delay keeps the renewal open long enough for the other two requests to get their 401 and
    // join it.
    server_->route("POST", "/auth/refresh", tokens("access-2", "refresh-2").after_ms(100));

    Pending a = start(api_->get_json("/a"));
    Pending b = start(api_->get_json("/b"));
    Pending c = start(api_->get_json("/c"));
    QTRY_VERIFY(*a && *b && *c);
    QVERIFY((*a)->ok && (*b)->ok && (*c)->ok);
    QCOMPARE(server_->requests_to("/auth/refresh").size(), 1);
    // Sent once with the old token and once with the new one.
    QCOMPARE(server_->requests_to("/a").size(), 2);
    QCOMPARE(holder_->forced_logouts, 0);
}

void TestApiClient::waiter_outlasts_a_slow_renewal()
{
    // The renewal takes longer than the old 2.5-second give-up; the waiter must not sign out.
    const auto by_token = [](const RecordedRequest &r) {
        return bearer(r) == "Bearer access-2" ? FakeReply::json(200, QJsonObject{}) : expired();
    };
    server_->route("GET", "/a", by_token);
    server_->route("GET", "/b", by_token);
    // This delay is real time on the server. The client's time-outs run on the test clock, which
    // stands still here, so they cannot cut the renewal short.
    server_->route("POST", "/auth/refresh", tokens("access-2", "refresh-2").after_ms(2700));

    Pending a = start(api_->get_json("/a"));
    // The second request may start only when the renewal is already on its way, otherwise it would
    // not be a waiter.
    QTRY_COMPARE(server_->requests_to("/auth/refresh").size(), 1);
    Pending b = start(api_->get_json("/b"));
    // Almost three seconds go to the renewal alone, so the usual five-second wait would leave
    // little room on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(*a && *b, 10000);
    QVERIFY((*a)->ok);
    QVERIFY((*b)->ok);
    QCOMPARE(holder_->forced_logouts, 0);
    QCOMPARE(server_->requests_to("/auth/refresh").size(), 1);
}

// The renewal succeeds on the server, but its tokens belong to a session that has ended. Storing
// them would sign the user back in behind their back.
void TestApiClient::late_renewal_after_sign_out_brings_no_tokens_back()
{
    server_->route("GET", "/a", expired());
    server_->route("POST", "/auth/refresh", tokens("access-2", "refresh-2").after_ms(300));

    Pending a = start(api_->get_json("/a"));
    QTRY_COMPARE(server_->requests_to("/auth/refresh").size(), 1);
    holder_->force_logout(); // the user signs out while the renewal is on its way
    QTRY_VERIFY(*a);

    QCOMPARE((*a)->error.code, QString("TOKEN_EXPIRED"));
    QVERIFY(holder_->access_token().isEmpty());
    QVERIFY(holder_->refresh_token().isEmpty());
    QVERIFY(api_->token().isEmpty());
    // force_logout() adds to the same counter as the client's own sign-out, so a second count
    // would mean the client had signed out once more.
    QCOMPARE(holder_->forced_logouts, 1); // only the user's own sign-out
}

// The renewal never gets an answer and the test clock does not move, so nothing but the client's
// destruction can end these two requests. Both must complete with a failure, not stay suspended
// for good.
void TestApiClient::client_going_away_ends_the_renewal_and_its_waiters()
{
    server_->route("GET", "/a", expired());
    server_->route("GET", "/b", expired());
    FakeReply silent;
    silent.never = true;
    server_->route("POST", "/auth/refresh", silent);

    Pending a = start(api_->get_json("/a"));
    QTRY_COMPARE(server_->requests_to("/auth/refresh").size(), 1);
    Pending b = start(api_->get_json("/b"));
    QTRY_COMPARE(server_->requests_to("/b").size(), 1);
    QTest::qWait(200); // lets the reply to /b arrive, so that /b waits for the renewal
    QVERIFY(!*a && !*b);

    // The slots are held by shared pointers outside the client, so they can still be filled and
    // read after it is gone.
    api_.reset();
    QTRY_VERIFY(*a && *b);
    QVERIFY(!(*a)->ok);
    QVERIFY(!(*b)->ok);
}

void TestApiClient::expired_reply_of_an_earlier_sign_in_leaves_the_new_one_alone()
{
    // The delay leaves time to change the user before the 401 for the old token arrives.
    server_->route("GET", "/a", expired().after_ms(300));
    // This refusal works as an alarm: if the late 401 started a renewal, it would fail and sign
    // the second user out.
    server_->route("POST", "/auth/refresh", FakeReply::error(401, "INVALID_REFRESH", "Нет"));

    Pending a = start(api_->get_json("/a"));
    QTRY_COMPARE(server_->requests_to("/a").size(), 1);
    holder_->force_logout(); // the first user signs out, another signs in while /a is on its way
    holder_->sign_in("access-B", "refresh-B");
    QTRY_VERIFY(*a);

    QCOMPARE((*a)->status, 401);
    QCOMPARE((*a)->error.code, QString("TOKEN_EXPIRED"));
    QCOMPARE(server_->requests_to("/auth/refresh").size(), 0);
    // A repeat would send the first user's request under the second user's token.
    QCOMPARE(server_->requests_to("/a").size(), 1);
    QCOMPARE(holder_->forced_logouts, 1); // only the first user's own sign-out
    QCOMPARE(holder_->access_token(), QString("access-B"));
    QCOMPARE(api_->token(), QString("access-B"));
}

void TestApiClient::renewal_waiter_keeps_to_its_own_sign_in()
{
    // The token of user B would get a success here, so a request of user A that is wrongly
    // repeated after the change shows up as ok instead of passing unnoticed.
    const auto by_token = [](const RecordedRequest &r) {
        return bearer(r) == "Bearer access-B" ? FakeReply::json(200, QJsonObject{{"owner", "B"}}) : expired();
    };
    server_->route("GET", "/a", by_token);
    server_->route("GET", "/b", by_token);
    server_->route("POST", "/auth/refresh", tokens("access-2", "refresh-2").after_ms(400));

    Pending a = start(api_->get_json("/a"));
    QTRY_COMPARE(server_->requests_to("/auth/refresh").size(), 1);
    Pending b = start(api_->get_json("/b"));
    QTRY_COMPARE(server_->requests_to("/b").size(), 1);
    QTest::qWait(100); // lets the reply to /b arrive, so that /b waits for the renewal
    // User A signs out and user B signs in while both requests of A wait.
    holder_->force_logout();
    holder_->sign_in("access-B", "refresh-B");
    QTRY_VERIFY(*a && *b);

    for (const Pending &p : {a, b}) {
        QCOMPARE((*p)->ok, false);
        QCOMPARE((*p)->status, 401);
        QCOMPARE((*p)->error.code, QString("TOKEN_EXPIRED"));
    }
    QCOMPARE(server_->requests_to("/a").size(), 1);
    QCOMPARE(server_->requests_to("/b").size(), 1);
    QCOMPARE(holder_->forced_logouts, 1); // only A's own sign-out
    // The renewal for A succeeds with access-2, which must not overwrite the token of the user
    // signed in now.
    QCOMPARE(holder_->access_token(), QString("access-B"));
    QCOMPARE(api_->token(), QString("access-B"));
}

void TestApiClient::failed_shared_renewal_signs_out_once()
{
    server_->route("GET", "/a", expired());
    server_->route("GET", "/b", expired());
    server_->route("GET", "/c", expired());
    // The delay lets /b and /c run into their 401 while the renewal is still open, so that all
    // three requests share its failure.
    server_->route("POST", "/auth/refresh", FakeReply::error(401, "INVALID_REFRESH", "Нет").after_ms(300));

    Pending a = start(api_->get_json("/a"));
    QTRY_COMPARE(server_->requests_to("/auth/refresh").size(), 1);
    Pending b = start(api_->get_json("/b"));
    Pending c = start(api_->get_json("/c"));
    QTRY_COMPARE(server_->requests_to("/c").size(), 1);
    QTRY_VERIFY(*a && *b && *c);

    for (const Pending &p : {a, b, c})
        QCOMPARE((*p)->error.code, QString("TOKEN_EXPIRED"));
    QCOMPARE(server_->requests_to("/auth/refresh").size(), 1);
    // Three callers are told that the session expired, but the sign-out itself happens a single
    // time.
    QCOMPARE(holder_->forced_logouts, 1);
}

void TestApiClient::rate_limited_repeat_keeps_to_its_own_sign_in()
{
    // As in the renewal tests, a repeat under B's token would be answered with B's data, and that
    // must never reach a request made by A.
    server_->route("GET", "/busy", [](const RecordedRequest &r) {
        return bearer(r) == "Bearer access-B" ? FakeReply::json(200, QJsonObject{{"owner", "B"}})
                                              : FakeReply::error(429, "RATE_LIMITED", "Подождите");
    });
    Pending pending = start(api_->get_json("/busy"));
    // A timer due in exactly the retry pause shows that the 429 has arrived and the client is
    // waiting. Changing the user earlier would test a different moment.
    QTRY_COMPARE(clock_->next_due_in(), qint64(ApiClient::RETRY_PAUSE_MS));
    holder_->force_logout();
    holder_->sign_in("access-B", "refresh-B");
    clock_->advance(ApiClient::RETRY_PAUSE_MS);
    QTRY_VERIFY(*pending);

    QCOMPARE((*pending)->ok, false);
    // The server never sent this code. The client ends the request itself because the sign-in it
    // was made under is gone.
    QCOMPARE((*pending)->error.code, QString("TOKEN_EXPIRED"));
    QCOMPARE(server_->requests_to("/busy").size(), 1);
    QCOMPARE(holder_->forced_logouts, 1);
}

// Two repeats after the first attempt give three requests in all, and then the 429 goes to the
// caller.
void TestApiClient::rate_limited_request_is_repeated_twice()
{
    server_->route("GET", "/busy", FakeReply::error(429, "RATE_LIMITED", "Подождите"));
    QSignalSpy finished(api_.get(), &ApiClient::request_finished);
    Pending pending = start(api_->get_json("/busy"));

    // In each round the request count equals the attempt number up to the last millisecond of the
    // pause. The final step of 1 ms releases the next request.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTRY_COMPARE(clock_->next_due_in(), qint64(ApiClient::RETRY_PAUSE_MS));
        QCOMPARE(server_->requests().size(), attempt);
        clock_->advance(ApiClient::RETRY_PAUSE_MS - 1);
        QCOMPARE(server_->requests().size(), attempt);
        clock_->advance(1);
    }
    QTRY_VERIFY(*pending);
    QCOMPARE(server_->requests().size(), 3);
    QCOMPARE((*pending)->status, 429);
    QCOMPARE((*pending)->error.code, QString("RATE_LIMITED"));
    QCOMPARE(finished.count(), 1);

    // A rate limit that lifts gives the later reply.
    server_->clear_requests();
    // The 429 has no body this time, so the repeat must depend on the status and not on a
    // RATE_LIMITED code in the reply.
    server_->route_sequence("GET", "/busy", {FakeReply::raw(429, ""), FakeReply::json(200, QJsonObject{{"n", 1}})});
    pending = start(api_->get_json("/busy"));
    QTRY_COMPARE(clock_->next_due_in(), qint64(ApiClient::RETRY_PAUSE_MS));
    clock_->advance(ApiClient::RETRY_PAUSE_MS);
    QTRY_VERIFY(*pending);
    QVERIFY((*pending)->ok);
    QCOMPARE(server_->requests().size(), 2);
}

// Even a 500 proves that the server can be reached. An ordinary request takes no latency
// measurement, so -1 stands for "not known".
void TestApiClient::any_reply_marks_the_server_reachable()
{
    QSignalSpy changed(api_.get(), &ApiClient::health_changed);
    QVERIFY(!api_->health_online());
    server_->route("GET", "/boom", FakeReply::raw(500, ""));

    QCoro::waitFor(api_->get_json("/boom"));
    QVERIFY(api_->health_online());
    QVERIFY(api_->health_checked());
    QCOMPARE(api_->health_latency_ms(), -1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(0).at(1).toInt(), -1);

    QCoro::waitFor(api_->get_json("/boom"));
    // The state was already online, so the signal must not be sent again: it reports changes, not
    // replies.
    QCOMPARE(changed.count(), 1);
}

// Numbers are given out when a call starts, signals are sent when it ends. /slow gets 1 and /fast
// gets 2, but the 404 comes back first, so the signals arrive as 2, 1.
void TestApiClient::request_finished_once_per_call_in_order()
{
    QSignalSpy finished(api_.get(), &ApiClient::request_finished);
    server_->route("GET", "/slow", FakeReply::json(200, QJsonObject{}).after_ms(150));
    server_->route("GET", "/fast", FakeReply::raw(404, ""));

    Pending slow = start(api_->get_json("/slow"));
    Pending fast = start(api_->get_json("/fast"));
    QTRY_VERIFY(*slow && *fast);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).at(0).toInt(), 2); // the fast one ends first
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    // The argument at index 3 carries the error as a JSON object, from which its code can be read.
    QCOMPARE(finished.at(0).at(3).toJsonObject().value("code").toString(), QString("NOT_FOUND"));
    QCOMPARE(finished.at(1).at(0).toInt(), 1);
    QCOMPARE(finished.at(1).at(1).toBool(), true);

    api_->set_test_hook([](QString, QString, ApiQuery, QJsonValue) -> QCoro::Task<QJsonObject> {
        co_return QJsonObject{{"ok", true}};
    });
    // A call answered by the hook is numbered in the same series and reported like a real one,
    // hence number 3.
    QCoro::waitFor(api_->get_json("/hooked"));
    QCOMPARE(finished.count(), 3);
    QCOMPARE(finished.at(2).at(0).toInt(), 3);
}

// Rows for turning a hook's object into an outcome. With neither ok nor error the whole object is
// the data and the status is 200. A failure without a status gets 400, and an error object alone
// is enough to make a failure.
void TestApiClient::test_hook_outcomes_data()
{
    // clang-format off
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Table cells must have exactly the type of their column, which is why null and the data
    // values below are spelled out as QJsonValue.
    const QJsonValue null(QJsonValue::Null);
    QTest::newRow("empty") << QJsonObject{} << false << 0 << null << "UNKNOWN" << "Пустой ответ проверки";
    QTest::newRow("bare body") << QJsonObject{{"items", QJsonArray{1}}} << true << 200
                               << QJsonValue(QJsonObject{{"items", QJsonArray{1}}}) << "" << "";
    QTest::newRow("ok with data") << QJsonObject{{"ok", true}, {"data", QJsonArray{1}}} << true << 200
                                  << QJsonValue(QJsonArray{1}) << "" << "";
    QTest::newRow("failure without error") << QJsonObject{{"ok", false}} << false << 400 << null << "HTTP_ERROR"
                                           << "Ошибка запроса (HTTP 400)";
    QTest::newRow("failure with status and error")
        << QJsonObject{{"ok", false}, {"status", 409}, {"error", QJsonObject{{"code", "SLOT_TAKEN"}, {"message", "Занято"}}}}
        << false << 409 << null << "SLOT_TAKEN" << "Занято";
    QTest::newRow("error without ok") << QJsonObject{{"error", QJsonObject{{"code", "X"}, {"message", "m"}}}} << false
                                      << 400 << null << "X" << "m";
    // clang-format on
}

void TestApiClient::test_hook_outcomes()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QJsonValue, data);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QSignalSpy alive(api_.get(), &ApiClient::health_changed);
    // The captured reply lives in the callable, not in the coroutine's frame, so the hook has to
    // stay installed until the call has ended.
    api_->set_test_hook(
        [reply](QString, QString, ApiQuery, QJsonValue) -> QCoro::Task<QJsonObject> { co_return reply; });

    const ApiOutcome outcome = QCoro::waitFor(api_->get_json("/x"));
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.data, data);
    QCOMPARE(outcome.error.code, code);
    QCOMPARE(outcome.error.message, message);
    // A successful hook call marks the server as reachable and sends one signal. A failed one
    // leaves the health state alone, unlike a failed reply from the real server.
    QCOMPARE(alive.count(), ok ? 1 : 0);
    QVERIFY(server_->requests().isEmpty());
}

void TestApiClient::test_hook_sees_the_call_unchanged()
{
    // Collects the hook's arguments. It is held through a shared pointer because both the stored
    // callable and the test use it.
    struct Seen {
        QString method, path;
        ApiQuery query;
        QJsonValue body;
    };
    auto seen = std::make_shared<Seen>();
    api_->set_test_hook(
        [seen](QString method, QString path, ApiQuery query, QJsonValue body) -> QCoro::Task<QJsonObject> {
            *seen = {method, path, query, body};
            co_return QJsonObject{{"ok", true}};
        });
    QVERIFY(api_->has_test_hook());
    QCoro::waitFor(api_->request_async("patch", "slots/7", QJsonObject{{"a", 1}}, {{"q", "x"}}));
    // The hook sees the arguments before the client tidies them: the method stays in lower case
    // and the path has no leading slash, although a real request would go out as PATCH with the
    // slash added.
    QCOMPARE(seen->method, QString("patch"));
    QCOMPARE(seen->path, QString("slots/7"));
    QCOMPARE(seen->query.size(), 1);
    QCOMPARE(seen->query.first().first, QString("q"));
    QCOMPARE(seen->body, QJsonValue(QJsonObject{{"a", 1}}));

    // An empty callable clears the hook: the server answers again.
    api_->set_test_hook(nullptr);
    QVERIFY(!api_->has_test_hook());
    // No route is set for /x, as the content of the reply does not matter here. The recorded
    // request alone shows that the call went to the server.
    QCoro::waitFor(api_->get_json("/x"));
    QCOMPARE(server_->requests().size(), 1);
}

// Provides a main() with an event loop but no GUI, which is enough for networking and signals. The
// moc output is included after it because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
