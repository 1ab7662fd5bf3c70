// The one road of every call: hook, client, the local failures, extra headers on the wire.
#include "api_fixture.h"
#include "services/api_call.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QTest>

// Each test gets a fresh server and client from ApiFixture and builds its own ApiRoute on top.
// QObject has to stay first in the base list, as moc requires.
class TestApiRoute : public QObject, private ApiFixture {
    Q_OBJECT
private slots:
    // When QVERIFY fails in init, Qt Test does not run the test function, so a test can rely on
    // api_ and server_.
    void init() { QVERIFY(start_api(QStringLiteral("token"))); }
    void cleanup() { stop_api(); }

    void unsendable_call_sends_nothing_data();
    void unsendable_call_sends_nothing();
    void no_client_is_a_network_failure();
    void hook_takes_the_servers_place();
    void call_reaches_the_server_with_its_headers();
    void route_freed_while_waiting_still_answers();
};

// Both ways out of a route have to refuse the call: the hook and the real client.
void TestApiRoute::unsendable_call_sends_nothing_data()
{
    QTest::addColumn<bool>("with_hook");
    QTest::newRow("client") << false;
    QTest::newRow("hook") << true;
}

void TestApiRoute::unsendable_call_sends_nothing()
{
    QFETCH(bool, with_hook);
    int hook_calls = 0;
    ApiRoute route(api_.get());
    if (with_hook)
        route.set_hook([&](QString, QString, ApiQuery, QJsonValue) -> QCoro::Task<ApiOutcome> {
            ++hook_calls;
            co_return ApiOutcome{true, 200, QJsonObject(), {}};
        });
    const ApiOutcome outcome = QCoro::waitFor(route.send(ApiCall::unsendable()));
    QVERIFY(!outcome.ok);
    // The failure is made locally but looks like a 404 from the server, so a caller can treat both
    // alike.
    QCOMPARE(outcome.status, 404);
    QCOMPARE(outcome.error.code, QStringLiteral("NOT_FOUND"));
    QVERIFY(!outcome.error.message.isEmpty());
    QVERIFY(ApiLocal::is_unusable_id(outcome));
    // Neither side saw the call, so the refusal comes before the choice between hook and client.
    QCOMPARE(hook_calls, 0);
    QVERIFY(server_->requests().isEmpty());
}

// With neither hook nor client, send still finishes with an outcome. Status 0 says that no HTTP
// reply came, and is_unusable_id keeps this failure apart from a refused id.
void TestApiRoute::no_client_is_a_network_failure()
{
    ApiRoute route;
    const ApiOutcome outcome = QCoro::waitFor(route.send(ApiCall::get(QStringLiteral("/slots"))));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.error.code, QStringLiteral("NETWORK_ERROR"));
    QVERIFY(!ApiLocal::is_unusable_id(outcome));
}

void TestApiRoute::hook_takes_the_servers_place()
{
    QString seen;
    ApiRoute route(api_.get());
    // The hook is a coroutine and takes its arguments by value: references could dangle once it is
    // suspended. What it captures by reference has to outlive the wait.
    route.set_hook([&](QString method, QString path, ApiQuery query, QJsonValue body) -> QCoro::Task<ApiOutcome> {
        seen = method + ' ' + path + ' ' + query.value(0).first + ' ' + body.toObject().value("a").toString();
        co_return ApiOutcome{true, 200, QJsonObject{{"x", 1}}, {}};
    });
    ApiCall call = ApiCall::post(QStringLiteral("/things"), QJsonObject{{"a", "b"}});
    call.query = {{QStringLiteral("q"), 1}};
    const ApiOutcome outcome = QCoro::waitFor(route.send(call));
    QVERIFY(outcome.ok);
    QCOMPARE(seen, QStringLiteral("POST /things q b"));
    QVERIFY(server_->requests().isEmpty());

    // Past the hook, the client is used.
    server_->route("GET", "/direct", FakeReply::json(200, QJsonObject{{"ok", true}}));
    QVERIFY(QCoro::waitFor(route.send_direct(ApiCall::get(QStringLiteral("/direct")))).ok);
    QCOMPARE(server_->requests_to("/direct").size(), 1);
}

void TestApiRoute::call_reaches_the_server_with_its_headers()
{
    // The fake server matches the decoded path, so the a%20b sent below finds the route for "a b".
    server_->route("PATCH", "/items/a b", FakeReply::json(200, QJsonObject{{"id", "a b"}}));
    const ApiRoute route(api_.get());
    const ApiCall call = ApiCall::patch(QStringLiteral("/items/a%20b"), QJsonObject{{"title", "Т"}})
                             .with_header("Idempotency-Key", "change-1")
                             .with_header("X-Empty", QByteArray());
    const ApiOutcome outcome = QCoro::waitFor(route.send(call));
    QVERIFY(outcome.ok);
    const QList<RecordedRequest> seen = server_->requests_to("/items/a b");
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().header("Idempotency-Key"), QByteArray("change-1"));
    QVERIFY(seen.first().header("X-Empty").isEmpty());
    // Headers added to the call go out beside the usual ones and do not replace the token.
    QCOMPARE(seen.first().header("Authorization"), QByteArray("Bearer token"));
    QCOMPARE(seen.first().json().value("title").toString(), QStringLiteral("Т"));
}

void TestApiRoute::route_freed_while_waiting_still_answers()
{
    // The 50 ms delay keeps the reply outstanding while the route is destroyed.
    server_->route("GET", "/slow", FakeReply::json(200, QJsonObject{{"ok", true}}).after_ms(50));
    auto route = std::make_unique<ApiRoute>(api_.get());
    QCoro::Task<ApiOutcome> task = route->send(ApiCall::get(QStringLiteral("/slow")));
    // From here on the task has to live on what its own coroutine frame holds. A read of a route
    // member after the wait would touch freed memory.
    route.reset();
    QVERIFY(QCoro::waitFor(std::move(task)).ok);
}

QTEST_GUILESS_MAIN(TestApiRoute)
#include "tst_api_route.moc"
