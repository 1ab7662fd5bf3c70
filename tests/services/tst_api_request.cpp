/*
 * Checks the parts of an API call that need no network: building a URL, normalizing a method name,
 * assembling a request and turning a status and body into an outcome. Each data function fills a
 * table, and Qt Test runs the function of the same name once per row, so a new case is mostly a
 * new row. QFETCH finds columns by name and type, so a column and its fetch have to change
 * together. The tests share no state and may run in any order.
 */
#include "services/api_outcome.h"
#include "services/api_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Registers ApiQuery with Qt's meta type system, through which addColumn and QFETCH store and
// check the values of a column.
Q_DECLARE_METATYPE(ApiQuery)

class TestApiRequest : public QObject {
    Q_OBJECT
private slots:
    void url_data();
    void url();
    void method_data();
    void method();
    void headers_and_body();
    void outcome_of_reply_data();
    void outcome_of_reply();
};

void TestApiRequest::url_data()
{
    // clang-format off
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ApiQuery>("query");
    QTest::addColumn<QString>("url");
    const QString base = "http://127.0.0.1:8000";
    // The null status leaves no trace, so limit becomes the first pair and is joined with ?, not
    // &.
    QTest::newRow("null value skipped")
        << base << "/slots" << ApiQuery{{"status", QJsonValue::Null}, {"limit", 20}} << base + "/slots?limit=20";
    // The ? depends on pairs that are really written, not on the query being non-empty: both are
    // dropped here, so no bare ? is left.
    QTest::newRow("all null adds no ?")
        << base << "/slots" << ApiQuery{{"a", QJsonValue::Null}, {"b", QJsonValue::Null}} << base + "/slots";
    // An array becomes one pair per element in element order, and the next name follows the whole
    // run. Elements are turned into text one by one, so numbers and strings may mix.
    QTest::newRow("list repeats the name in order")
        << base << "/x" << ApiQuery{{"id", QJsonArray{3, "b", 1}}, {"z", 1}} << base + "/x?id=3&id=b&id=1&z=1";
    // A sorted container would put from before to, so this row fails if the query stops being an
    // ordered list of pairs.
    QTest::newRow("insertion order kept")
        << base << "/x" << ApiQuery{{"to", "2027-01-02"}, {"from", "2027-01-01"}}
        << base + "/x?to=2027-01-02&from=2027-01-01";
    // Escaping works on UTF-8 bytes: И is U+0418, two bytes, hence %D0%98. The space becomes %20,
    // not the + of form encoding.
    QTest::newRow("space and Cyrillic byte by byte")
        << base << "/students" << ApiQuery{{"q", "Иван П"}} << base + "/students?q=%D0%98%D0%B2%D0%B0%D0%BD%20%D0%9F";
    // Names are escaped like values; a raw & in a&b would end the pair early. The second pair
    // shows - _ . ~ passing through unchanged.
    QTest::newRow("reserved characters encoded, unreserved kept")
        << base << "/x" << ApiQuery{{"a&b", "1+1=2/?#"}, {"k", "A-z_0.9~"}}
        << base + "/x?a%26b=1%2B1%3D2%2F%3F%23&k=A-z_0.9~";
    // A whole number given as a double still prints as 20, without a fraction, while 1.5 keeps its
    // own.
    QTest::newRow("numbers and flags as text")
        << base << "/x" << ApiQuery{{"n", 20.0}, {"r", 1.5}, {"mine", true}} << base + "/x?n=20&r=1.5&mine=true";
    // One slash joins base and path whichever side brings it; the next row has three of them to
    // reduce to one.
    QTest::newRow("base with slash, path without") << base + "/" << "health" << ApiQuery{} << base + "/health";
    QTest::newRow("base with slashes, path with") << base + "//" << "/health" << ApiQuery{} << base + "/health";
    // The base keeps its own path. Resolving /auth/me as a URL reference against the base would
    // replace /api instead of extending it.
    QTest::newRow("base with a path") << "https://school.example/api" << "/auth/me" << ApiQuery{}
                                      << "https://school.example/api/auth/me";
    // clang-format on
}

void TestApiRequest::url()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(ApiQuery, query);
    QFETCH(QString, url);
    QCOMPARE(ApiRequests::build_url(base, path, query), url);
}

void TestApiRequest::method_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("lower post") << "post" << QByteArray("POST");
    QTest::newRow("mixed patch") << "PaTcH" << QByteArray("PATCH");
    QTest::newRow("delete") << "DELETE" << QByteArray("DELETE");
    QTest::newRow("put") << "put" << QByteArray("PUT");
    // A method outside the known ones falls back to GET rather than going out as given, and so
    // does an empty one in the next row.
    QTest::newRow("unknown is GET") << "BREW" << QByteArray("GET");
    QTest::newRow("empty is GET") << "" << QByteArray("GET");
}

void TestApiRequest::method()
{
    QFETCH(QString, given);
    QFETCH(QByteArray, sent);
    QCOMPARE(ApiRequests::normalize_method(given), sent);
}

void TestApiRequest::headers_and_body()
{
    const ApiRequest with_token = ApiRequests::build("post", "http://h", "/a", {}, QJsonObject{{"x", 1}}, "tok", 20000);
    QCOMPARE(with_token.method, QByteArray("POST"));
    // The pairs are byte arrays, so contains compares name and value exactly, including upper and
    // lower case.
    QVERIFY(with_token.headers.contains(std::pair<QByteArray, QByteArray>("Accept", "application/json")));
    QVERIFY(with_token.headers.contains(std::pair<QByteArray, QByteArray>("Content-Type", "application/json")));
    QVERIFY(with_token.headers.contains(std::pair<QByteArray, QByteArray>("Authorization", "Bearer tok")));
    // The body is dereferenced, so it has to be set here. It is compact JSON, without spaces or
    // line breaks.
    QCOMPARE(*with_token.body, QByteArray("{\"x\":1}"));
    QCOMPARE(with_token.timeout_ms, 20000);

    // With an empty token the Authorization header is left out altogether instead of being sent as
    // a bare Bearer.
    const ApiRequest anonymous = ApiRequests::build("GET", "http://h", "/a", {}, QJsonValue::Null, "", 4000);
    for (const auto &header : anonymous.headers)
        QVERIFY(header.first != "Authorization");
    QVERIFY(!anonymous.body);

    QCOMPARE(*ApiRequests::build("PUT", "http://h", "/a", {}, QJsonArray{1, 2}, "", 1).body, QByteArray("[1,2]"));
    // An empty object is still a body, the two characters {}, unlike the null value above, which
    // leaves the body unset.
    QCOMPARE(*ApiRequests::build("PUT", "http://h", "/a", {}, QJsonObject{}, "", 1).body, QByteArray("{}"));
}

// The rows cover successful replies, failures whose body holds an error record, and failures
// judged by their status alone. In failures too, data keeps the parsed body, so a caller can read
// more from it than the code and message.
void TestApiRequest::outcome_of_reply_data()
{
    // clang-format off
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    const QJsonValue null(QJsonValue::Null);
    const QByteArray totp = R"({"error":{"code":"TOTP_INVALID","message":"Неверный код"}})";

    QTest::newRow("200 record") << 200 << QByteArray(R"({"a":1})") << true << QJsonValue(QJsonObject{{"a", 1}}) << "" << "";
    QTest::newRow("201 list kept as it is") << 201 << QByteArray("[1]") << true << QJsonValue(QJsonArray{1}) << "" << "";
    // A success without a body is a valid reply with null data; the body of blanks in the next row
    // counts as empty too.
    QTest::newRow("200 empty body") << 200 << QByteArray() << true << null << "" << "";
    QTest::newRow("200 blank body") << 200 << QByteArray(" \n") << true << null << "" << "";
    // Text that is not JSON makes the call fail although the status stays 200, so a caller has to
    // look at ok rather than at the status.
    QTest::newRow("200 not JSON fails") << 200 << QByteArray("<html>") << false << null << "INVALID_RESPONSE"
                                        << "Некорректный ответ сервера";
    // QJsonDocument holds only an object or an array at the top, so a bare number needs handling
    // of its own.
    QTest::newRow("200 scalar JSON") << 200 << QByteArray("42") << true << QJsonValue(42) << "" << "";
    // Wrapping the text in brackets is a common way to read a scalar, and [1,2] would parse; this
    // row makes sure 1,2 is still refused.
    QTest::newRow("200 two values is not JSON") << 200 << QByteArray("1,2") << false << null << "INVALID_RESPONSE"
                                                << "Некорректный ответ сервера";
    // The same body fails with 401 in the next row: for a body that parses, the status decides
    // success, not an error key in it.
    QTest::newRow("200 with an error object is still ok")
        << 200 << totp << true << QJsonValue(QJsonDocument::fromJson(totp).object()) << "" << "";
    QTest::newRow("401 error object wins") << 401 << totp << false
                                           << QJsonValue(QJsonDocument::fromJson(totp).object()) << "TOTP_INVALID"
                                           << "Неверный код";
    QTest::newRow("401 bare") << 401 << QByteArray() << false << null << "UNAUTHORIZED" << "Требуется вход";
    QTest::newRow("404 empty") << 404 << QByteArray() << false << null << "NOT_FOUND" << "Не найдено";
    // Once error is a record, the texts tied to the status are not used: the missing code becomes
    // HTTP_ERROR, not the NOT_FOUND of the empty 404 above.
    QTest::newRow("404 error with message only")
        << 404 << QByteArray(R"({"error":{"message":"Нет такого слота"}})") << false
        << QJsonValue(QJsonObject{{"error", QJsonObject{{"message", "Нет такого слота"}}}}) << "HTTP_ERROR"
        << "Нет такого слота";
    // The mirror case: the code is kept, and the missing message becomes the general one with the
    // number, not the conflict text of a bare 409.
    QTest::newRow("409 error with code only")
        << 409 << QByteArray(R"({"error":{"code":"SLOT_TAKEN"}})") << false
        << QJsonValue(QJsonObject{{"error", QJsonObject{{"code", "SLOT_TAKEN"}}}}) << "SLOT_TAKEN"
        << "Ошибка запроса (HTTP 409)";
    // A value of the wrong kind counts as missing, so null and a record lead to the same fallbacks
    // as absent keys.
    QTest::newRow("422 error with a null code and a record message")
        << 422 << QByteArray(R"({"error":{"code":null,"message":{"ru":"x"}}})") << false
        << QJsonValue(QJsonObject{{"error", QJsonObject{{"code", QJsonValue()}, {"message", QJsonObject{{"ru", "x"}}}}}})
        << "HTTP_ERROR" << "Ошибка запроса (HTTP 422)";
    // Code and message differ here: a blank code is replaced, but a message that is text is taken
    // as given, even when empty.
    QTest::newRow("400 error with a blank code and an empty message")
        << 400 << QByteArray(R"({"error":{"code":" ","message":""}})") << false
        << QJsonValue(QJsonObject{{"error", QJsonObject{{"code", " "}, {"message", ""}}}}) << "HTTP_ERROR" << "";
    QTest::newRow("409 error with a numeric code")
        << 409 << QByteArray(R"({"error":{"code":4091,"message":"Занято"}})") << false
        << QJsonValue(QJsonObject{{"error", QJsonObject{{"code", 4091}, {"message", "Занято"}}}}) << "4091"
        << "Занято";
    // A string under error is passed over and the status decides, as if the body had no error at
    // all.
    QTest::newRow("403 error that is not a record")
        << 403 << QByteArray(R"({"error":"nope"})") << false << QJsonValue(QJsonObject{{"error", "nope"}})
        << "FORBIDDEN" << "Недостаточно прав";
    QTest::newRow("500 list body") << 500 << QByteArray("[]") << false << QJsonValue(QJsonArray{}) << "SERVER_ERROR"
                                   << "Сервер недоступен";
    QTest::newRow("400") << 400 << QByteArray() << false << null << "VALIDATION_ERROR" << "Проверьте введённые данные";
    QTest::newRow("422") << 422 << QByteArray() << false << null << "VALIDATION_ERROR" << "Проверьте введённые данные";
    QTest::newRow("409") << 409 << QByteArray() << false << null << "CONFLICT" << "Конфликт данных";
    QTest::newRow("429") << 429 << QByteArray() << false << null << "RATE_LIMITED"
                         << "Слишком много запросов, попробуйте позже";
    QTest::newRow("502") << 502 << QByteArray() << false << null << "SERVER_ERROR" << "Сервер недоступен";
    QTest::newRow("504") << 504 << QByteArray() << false << null << "SERVER_ERROR" << "Сервер недоступен";
    // A status without an entry of its own gets HTTP_ERROR with its number in the text. The 302
    // row shows that a redirect counts as a failure too.
    QTest::newRow("418") << 418 << QByteArray() << false << null << "HTTP_ERROR" << "Ошибка запроса (HTTP 418)";
    QTest::newRow("302") << 302 << QByteArray() << false << null << "HTTP_ERROR" << "Ошибка запроса (HTTP 302)";
    // clang-format on
}

void TestApiRequest::outcome_of_reply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, data);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const ApiOutcome outcome = outcome_from_reply(status, body);
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.data, data);
    QCOMPARE(outcome.error.code, code);
    QCOMPARE(outcome.error.message, message);
}

QTEST_GUILESS_MAIN(TestApiRequest)
#include "tst_api_request.moc"
