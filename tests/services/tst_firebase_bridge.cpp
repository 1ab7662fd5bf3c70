/*
 * Drives FirebaseBridge with fake push plugins and checks how it finds their operations, turns
 * replies of many shapes into one token and relays their signals. A test registers its fakes in
 * registry_ under names the bridge knows, builds the bridge through make_bridge() and then calls
 * the bridge or emits the plugin's signals. The results are read from signal spies, from the
 * bridge's accessors and from the list of calls that the fakes keep. The fakes differ in their
 * naming style, in whether they declare operations at all and in the arguments of their signals,
 * which stands for the variety the bridge has to absorb. system_ decides whether the platform is
 * Android and which permissions are granted.
 */
#include "fake_push_plugins.h"
#include "fake_system_services.h"
#include "platform/plugin_registry.h"
#include "services/firebase_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString SECRET = QStringLiteral("tok-SECRET-98765-zz");

// True when no run of four characters of the token appears in the text.
bool holds_no_fragment_of(const QString &text, const QString &token)
{
    // Slides a window of four characters over the token: 19 characters give 16 windows, starting
    // at 0 to 15. A token shorter than four characters has no window, so the answer is true
    // whatever the text holds.
    for (qsizetype i = 0; i + 4 <= token.size(); ++i) {
        if (text.contains(token.mid(i, 4)))
            return false;
    }
    return true;
}

} // namespace

class TestFirebaseBridge : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void without_a_plugin_nothing_is_available();
    void token_shapes_data();
    void token_shapes();
    void later_token_candidates_are_not_tried();
    void initialise_and_permission_once_then_cache();
    void core_object_is_initialised_before_messaging();
    void plugin_without_declared_operations_answers_through_its_probe();
    void camel_signals_are_relayed();
    void snake_signals_are_relayed();
    void signals_with_default_arguments_are_relayed_once();
    void topics_data();
    void topics();
    void notification_permission_on_android_data();
    void notification_permission_on_android();
    void diagnostics_never_show_the_token();
    void sign_in_is_not_offered();

private:
    // Called after the plugins are registered. The bridge works on the registry and services made
    // by init(), and each test holds it in a local variable, so it is gone before cleanup()
    // destroys them.
    std::unique_ptr<FirebaseBridge> make_bridge() { return std::make_unique<FirebaseBridge>(*registry_, *system_); }

    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<PluginRegistry> registry_;
};

void TestFirebaseBridge::init()
{
    system_ = std::make_unique<FakeSystemServices>();
    registry_ = std::make_unique<PluginRegistry>();
}

void TestFirebaseBridge::cleanup()
{
    registry_.reset();
    system_.reset();
}

void TestFirebaseBridge::without_a_plugin_nothing_is_available()
{
    auto bridge = make_bridge();
    QSignalSpy tokens(bridge.get(), &FirebaseBridge::token_received);
    QVERIFY(!bridge->is_available());
    QVERIFY(!bridge->is_core_available());
    QVERIFY(!bridge->has_auth_module());
    QVERIFY(bridge->request_fcm_token().isEmpty());
    QVERIFY(bridge->current_fcm_token().isEmpty());
    QVERIFY(!bridge->subscribe_topic("news"));
    // Outside Android there is nothing to grant: both permissions count as held, and the request
    // below must not reach the platform.
    QVERIFY(bridge->has_notification_permission());
    QVERIFY(bridge->has_camera_permission());
    bridge->request_notification_permission();
    QCOMPARE(system_->permission_requests, 0);
    QCOMPARE(tokens.count(), 0);
    QVERIFY(bridge->describe_text().contains("нет (вход серверный)"));
}

void TestFirebaseBridge::token_shapes_data()
{
    // reply is what the plugin returns for its token operation, token is what the bridge must make
    // of it; an empty token means that the reply is unusable.
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QString>("token");

    // Text is trimmed first and then compared with the words "null" and "nil", so " nil " is no
    // token either.
    QTest::newRow("text with spaces") << QVariant("  abc  ") << "abc";
    QTest::newRow("text null") << QVariant("null") << "";
    QTest::newRow("text nil") << QVariant(" nil ") << "";
    QTest::newRow("empty text") << QVariant("") << "";
    QTest::newRow("nothing") << QVariant() << "";
    QTest::newRow("null value") << QVariant::fromValue(nullptr) << "";
    // QVariant could turn 12345 into text, but a number is not accepted as a token, and neither is
    // a list that contains one.
    QTest::newRow("number") << QVariant(12345) << "";
    QTest::newRow("list") << QVariant(QVariantList{"abc"}) << "";
    QTest::newRow("bytes") << QVariant(QByteArray(" raw ")) << "raw";
    QTest::newRow("fcm_token key") << QVariant(QVariantMap{{"fcm_token", "snake"}}) << "snake";
    QTest::newRow("fcmToken key") << QVariant(QVariantMap{{"fcmToken", "camel"}}) << "camel";
    // When a known key holds another record, the search goes on inside it. The next row goes down
    // two levels, from "value" to "result" to "fcmToken", and then trims " deep " to "deep".
    QTest::newRow("nested under result") << QVariant(QVariantMap{{"result", QVariantMap{{"token", "inner"}}}})
                                         << "inner";
    QTest::newRow("deeply nested") << QVariant(QVariantMap{
                                          {"value", QVariantMap{{"result", QVariantMap{{"fcmToken", " deep "}}}}}})
                                   << "deep";
    // An empty text does not end the search: "token" gives nothing, so "value" is tried and yields
    // "v". The text "null" in the next row is passed over in the same way.
    QTest::newRow("empty token, filled value") << QVariant(QVariantMap{{"token", ""}, {"value", "v"}}) << "v";
    QTest::newRow("token null text, then result") << QVariant(QVariantMap{{"token", "null"}, {"result", "r"}}) << "r";
    QTest::newRow("token a number, no other key") << QVariant(QVariantMap{{"token", 5}}) << "";
    QTest::newRow("record without known keys") << QVariant(QVariantMap{{"id", "x"}}) << "";
    // Hashes, JSON objects and JSON values follow the same rules as maps and plain text, including
    // the trimming.
    QTest::newRow("hash record") << QVariant(QVariantHash{{"token", "h"}}) << "h";
    QTest::newRow("json record") << QVariant(QJsonObject{{"token", "j"}}) << "j";
    QTest::newRow("json text") << QVariant::fromValue(QJsonValue(" jt ")) << "jt";
    QTest::newRow("json null") << QVariant::fromValue(QJsonValue()) << "";
}

void TestFirebaseBridge::token_shapes()
{
    QFETCH(QVariant, reply);
    QFETCH(QString, token);
    FakeCamelPushPlugin plugin;
    plugin.token_reply = reply;
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    auto bridge = make_bridge();
    QSignalSpy announced(bridge.get(), &FirebaseBridge::token_received);

    QCOMPARE(bridge->request_fcm_token(), token);
    QCOMPARE(bridge->current_fcm_token(), token);
    // An unusable reply must not be announced as an empty token; a usable one is announced once.
    QCOMPARE(announced.count(), token.isEmpty() ? 0 : 1);
    // The static helper must agree with the full path through the plugin.
    QCOMPARE(FirebaseBridge::extract_token(reply), token);
}

void TestFirebaseBridge::later_token_candidates_are_not_tried()
{
    FakeSnakePushPlugin plugin; // get_token answers nothing; fetchToken would answer
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.at(1), &plugin);
    auto bridge = make_bridge();
    QVERIFY(bridge->is_available());
    QVERIFY(bridge->request_fcm_token().isEmpty());
    // The first token operation found on the plugin decides. Its empty answer ends the request,
    // and fetchToken is not called as a second attempt. No permission call appears because the
    // platform here is not Android.
    QCOMPARE(plugin.calls, QStringList({"init", "get_token"}));
}

void TestFirebaseBridge::initialise_and_permission_once_then_cache()
{
    // Needed for requestPermission to appear below: the token request asks for it on Android only.
    system_->set_android(true);
    FakeCamelPushPlugin plugin;
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    auto bridge = make_bridge();

    QVERIFY(bridge->request_fcm_token().isEmpty());
    QVERIFY(bridge->request_fcm_token().isEmpty());
    // Initialisation and the permission question happen once per bridge, even when no token comes
    // back. Only getToken is repeated, because an empty answer is not cached.
    QCOMPARE(plugin.calls, QStringList({"initialize", "requestPermission", "getToken", "getToken"}));

    plugin.token_reply = "fresh";
    QCOMPARE(bridge->request_fcm_token(), QString("fresh"));
    // With the log cleared, an empty list after the next request proves that the token came from
    // the bridge's cache.
    plugin.calls.clear();
    QCOMPARE(bridge->request_fcm_token(), QString("fresh"));
    QVERIFY(plugin.calls.isEmpty());
}

void TestFirebaseBridge::core_object_is_initialised_before_messaging()
{
    FakeCorePushPlugin core;
    FakeSnakePushPlugin messaging;
    registry_->register_plugin(FirebaseBridge::CORE_NAMES.first(), &core);
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &messaging);
    auto bridge = make_bridge();
    QVERIFY(bridge->is_core_available());
    bridge->request_fcm_token();
    // The second request shows that neither object is initialised again. The messaging fake
    // returns no token, so this request does go back to the plugin instead of ending at the cache.
    bridge->request_fcm_token();
    QCOMPARE(core.calls, QStringList({"initialize"}));
    QCOMPARE(messaging.calls.count("init"), 1);

    // One object under the shared name fills both roles.
    PluginRegistry shared_registry;
    FakeCamelPushPlugin both;
    // The last messaging name is also one of the core names, so a single registration is found in
    // both lookups.
    shared_registry.register_plugin(FirebaseBridge::MESSAGING_NAMES.last(), &both);
    FirebaseBridge shared(shared_registry, *system_);
    QVERIFY(shared.is_available());
    QVERIFY(shared.is_core_available());
    shared.request_fcm_token();
    // Each role does its own initialisation, so an object that fills both sees "initialize" twice
    // before the token is asked for.
    QCOMPARE(both.calls, QStringList({"initialize", "initialize", "getToken"}));
}

void TestFirebaseBridge::plugin_without_declared_operations_answers_through_its_probe()
{
    FakeProbedPushPlugin plugin;
    // This fake declares no operations in its meta-object; the bridge can learn what it offers
    // only by asking it, and these two names are the whole answer.
    plugin.offered = {"token", "subscribe"};
    plugin.replies = {{"token", QVariantMap{{"result", QVariantMap{{"token", "probed"}}}}}};
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    auto bridge = make_bridge();
    QCOMPARE(bridge->request_fcm_token(), QString("probed"));
    QVERIFY(bridge->subscribe_topic(" news "));
    // The topic is trimmed before it is handed over: " news " arrives as "news".
    QCOMPARE(plugin.last_args, QVariantList({"news"}));
    // No unsubscribe operation is offered, so the answer is false and nothing is called, as the
    // list below confirms. No initialisation appears there either, for the same reason.
    QVERIFY(!bridge->unsubscribe_topic("news"));
    QCOMPARE(plugin.calls, QStringList({"token", "subscribe"}));
}

void TestFirebaseBridge::camel_signals_are_relayed()
{
    FakeCamelPushPlugin plugin;
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    auto bridge = make_bridge();
    QSignalSpy tokens(bridge.get(), &FirebaseBridge::token_received);
    QSignalSpy messages(bridge.get(), &FirebaseBridge::push_message_received);
    QSignalSpy permissions(bridge.get(), &FirebaseBridge::permission_result);
    QSignalSpy errors(bridge.get(), &FirebaseBridge::fcm_error);

    // Of these four emissions only the first two carry a token. The record is reduced to "t1" by
    // the same rules as a reply, while the text "null" and the invalid value are dropped without
    // an announcement and leave the cached token alone.
    emit plugin.tokenReceived(QVariantMap{{"token", " t1 "}});
    emit plugin.tokenReceived(QVariant("t1")); // the same token is announced again
    emit plugin.tokenReceived(QVariant("null"));
    emit plugin.tokenReceived(QVariant());
    // A message without a body is still relayed; the missing part arrives as empty text.
    emit plugin.messageReceived("Заголовок", QString());
    emit plugin.permissionGranted();
    emit plugin.permissionDenied();
    // An error without text is passed on as well, so two are counted, and last_error() keeps the
    // later one.
    emit plugin.error(QString());
    emit plugin.error("SERVICE_NOT_AVAILABLE");
    // A signal that is none of the token, message, permission or error kinds; the counts below
    // must not be affected by it.
    emit plugin.statusChanged(3);

    QCOMPARE(tokens.count(), 2);
    QCOMPARE(tokens.at(1).at(0).toString(), QString("t1"));
    QCOMPARE(bridge->current_fcm_token(), QString("t1"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), QVariantList({"Заголовок", ""}));
    QCOMPARE(permissions.count(), 2);
    QCOMPARE(permissions.at(0).at(0).toBool(), true);
    QCOMPARE(permissions.at(1).at(0).toBool(), false);
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.at(0).at(0).toString(), QString());
    QCOMPARE(bridge->last_error(), QString("SERVICE_NOT_AVAILABLE"));
    QVERIFY(bridge->describe_text().contains("SERVICE_NOT_AVAILABLE"));
}

void TestFirebaseBridge::snake_signals_are_relayed()
{
    FakeSnakePushPlugin plugin;
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.at(1), &plugin);
    auto bridge = make_bridge();
    QSignalSpy tokens(bridge.get(), &FirebaseBridge::token_received);
    QSignalSpy messages(bridge.get(), &FirebaseBridge::push_message_received);
    QSignalSpy errors(bridge.get(), &FirebaseBridge::fcm_error);

    emit plugin.token_received("a");
    // A refreshed token takes the same route as a received one: it is announced and replaces "a"
    // in the cache.
    emit plugin.tokenRefreshed({{"fcmToken", "b"}});
    // Arguments that are not text are converted: the invalid value becomes an empty title and 5
    // becomes "5". The error code 7 below becomes "7" in the same way.
    emit plugin.message_received(QVariant(), 5);
    emit plugin.errorOccurred(7);

    QCOMPARE(tokens.count(), 2);
    QCOMPARE(bridge->current_fcm_token(), QString("b"));
    QCOMPARE(messages.at(0), QVariantList({"", "5"}));
    QCOMPARE(errors.at(0).at(0).toString(), QString("7"));
}

void TestFirebaseBridge::signals_with_default_arguments_are_relayed_once()
{
    // Qt's meta-object lists a signal with default arguments once for each shorter signature as
    // well. Connecting to every listed signature would deliver a single emit several times, so the
    // bridge has to pick one for each signal.
    FakeDefaultArgsPushPlugin plugin;
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    auto bridge = make_bridge();
    QSignalSpy tokens(bridge.get(), &FirebaseBridge::token_received);
    QSignalSpy messages(bridge.get(), &FirebaseBridge::push_message_received);
    QSignalSpy errors(bridge.get(), &FirebaseBridge::fcm_error);

    emit plugin.tokenReceived("t1");
    emit plugin.messageReceived("Заголовок", "Текст");
    emit plugin.error("SERVICE_NOT_AVAILABLE");

    QCOMPARE(tokens.count(), 1);
    QCOMPARE(messages.count(), 1); // one push, one toast
    // Both parts must arrive, so the signature in use has to be the full one and not a shortened
    // form that would lose the body.
    QCOMPARE(messages.at(0), QVariantList({"Заголовок", "Текст"}));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QString("SERVICE_NOT_AVAILABLE"));
    QCOMPARE(bridge->last_error(), QString("SERVICE_NOT_AVAILABLE"));
}

void TestFirebaseBridge::topics_data()
{
    // clang-format off
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("calls");

    // The two fakes use different names for the same operations, and both have to be found. The
    // spaces around the topic are gone by the time the plugin sees it.
    QTest::newRow("first names") << "camel" << " news " << true << QStringList({"subscribeToTopic:news", "unsubscribeFromTopic:news"});
    QTest::newRow("later names") << "snake" << "news" << true << QStringList({"subscribe:news", "unsubscribe:news"});
    // A topic that is empty after trimming is refused before the plugin is reached, hence the
    // empty list of calls.
    QTest::newRow("blank topic") << "camel" << "   " << false << QStringList();
    QTest::newRow("no topic operations") << "core" << "news" << false << QStringList();
    // clang-format on
}

void TestFirebaseBridge::topics()
{
    QFETCH(QString, plugin);
    QFETCH(QString, topic);
    QFETCH(bool, answer);
    QFETCH(QStringList, calls);
    FakeCamelPushPlugin camel;
    FakeSnakePushPlugin snake;
    FakeCorePushPlugin core;
    // The three fakes are unrelated types, so each branch is cast to QObject * to give the
    // conditional expression one common type.
    QObject *object = plugin == "camel" ? static_cast<QObject *>(&camel)
        : plugin == "snake"             ? static_cast<QObject *>(&snake)
                                        : static_cast<QObject *>(&core);
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), object);
    auto bridge = make_bridge();
    QCOMPARE(bridge->subscribe_topic(topic), answer);
    QCOMPARE(bridge->unsubscribe_topic(topic), answer);
    const QStringList made = plugin == "camel" ? camel.calls : plugin == "snake" ? snake.calls : QStringList();
    QCOMPARE(made, calls);
}

void TestFirebaseBridge::notification_permission_on_android_data()
{
    // granted is the list of permissions the platform reports as given. The last two columns count
    // who was asked, the plugin or the platform; in no row are both asked.
    QTest::addColumn<bool>("with_plugin");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("plugin_requests");
    QTest::addColumn<int>("platform_requests");

    const QString notifications = FirebaseBridge::NOTIFICATIONS_PERMISSION;
    // A permission already held leads to no question at all, although a plugin that could ask is
    // present.
    QTest::newRow("held") << true << QStringList{notifications} << true << 0 << 0;
    QTest::newRow("missing, plugin asks") << true << QStringList{} << false << 1 << 0;
    // Only the camera is granted here, which shows that one permission does not stand for the
    // other and that the platform is asked only when no plugin can do it.
    QTest::newRow("missing, no plugin: the platform asks")
        << false << QStringList{FirebaseBridge::CAMERA_PERMISSION} << false << 0 << 1;
}

void TestFirebaseBridge::notification_permission_on_android()
{
    QFETCH(bool, with_plugin);
    QFETCH(QStringList, granted);
    QFETCH(bool, held);
    QFETCH(int, plugin_requests);
    QFETCH(int, platform_requests);
    system_->set_android(true);
    system_->set_granted(granted);
    FakeCamelPushPlugin plugin;
    if (with_plugin)
        registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    auto bridge = make_bridge();

    QCOMPARE(bridge->has_notification_permission(), held);
    bridge->request_notification_permission();
    QCOMPARE(int(plugin.calls.count("requestPermission")), plugin_requests);
    QCOMPARE(system_->permission_requests, platform_requests);
    QCOMPARE(bridge->has_camera_permission(), granted.contains(FirebaseBridge::CAMERA_PERMISSION));
}

void TestFirebaseBridge::diagnostics_never_show_the_token()
{
    FakeCamelPushPlugin plugin;
    // Registered under a QR name, this fake counts only by its presence. Its type plays no part,
    // so the core role below is still reported as not found.
    FakeCorePushPlugin qr;
    plugin.token_reply = SECRET;
    registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    registry_->register_plugin(FirebaseBridge::QR_PLUGIN_NAMES.first(), &qr);
    auto bridge = make_bridge();
    // The token has to be in the cache before the diagnostics are taken; with an empty cache the
    // checks for fragments would pass without proving anything.
    QCOMPARE(bridge->request_fcm_token(), SECRET);

    const QJsonObject facts = bridge->describe_plugins();
    const QString dumped = QString::fromUtf8(QJsonDocument(facts).toJson());
    const QString text = bridge->describe_text();
    QVERIFY(holds_no_fragment_of(dumped, SECRET));
    QVERIFY(holds_no_fragment_of(text, SECRET));

    const QJsonObject fcm = facts.value("fcm").toObject();
    // The length and the cached flag are the facts about the token that these checks expect in the
    // record; they help with a diagnosis without giving away any of its characters.
    QCOMPARE(fcm.value("token_length").toInt(), int(SECRET.size()));
    QCOMPARE(fcm.value("token_cached").toBool(), true);
    QCOMPARE(facts.value("singletons").toArray().size(), 2);
    const QJsonObject messaging = facts.value("messaging").toObject();
    QCOMPARE(messaging.value("found").toBool(), true);
    QCOMPARE(messaging.value("methods").toArray().first().toString(), QString("getToken"));
    // The list is meant to show the plugin's own operations, so names with a leading underscore
    // and slots inherited from QObject, such as deleteLater, are left out.
    QVERIFY(!messaging.value("methods").toArray().contains(QJsonValue("_internal")));
    QVERIFY(!messaging.value("methods").toArray().contains(QJsonValue("deleteLater")));
    QCOMPARE(facts.value("core").toObject().value("found").toBool(), false);
    // A role that was not found has no "methods" key at all, which differs from a plugin that was
    // found with an empty list.
    QVERIFY(!facts.value("core").toObject().contains("methods"));
    QCOMPARE(facts.value("known_plugins").toObject().value("qr").toBool(), true);
    QCOMPARE(facts.value("known_plugins").toObject().value("camera").toBool(), false);
    QCOMPARE(facts.value("auth_session").toObject().value("id_token_cached").toBool(), false);

    QVERIFY(text.contains("Токен устройства: есть"));
    QVERIFY(text.contains("Операции плагина: getToken, initialize"));
    QVERIFY(text.contains("Плагин QR: да"));
    QVERIFY(text.contains("Плагин камеры: нет"));
}

void TestFirebaseBridge::sign_in_is_not_offered()
{
    auto bridge = make_bridge();
    const QJsonObject answer = bridge->sign_in("a@b.c", "secret");
    // The defaults are the opposite of the expected values. A missing "ok" would read as true and
    // a missing "idToken" as "x", so the checks pass only if both keys are really in the answer.
    QCOMPARE(answer.value("ok").toBool(true), false);
    QCOMPARE(answer.value("idToken").toString("x"), QString());
    // The refusal must tell the user about the other way in, by QR, and no identity token may be
    // left behind by the attempt.
    QVERIFY(answer.value("error").toString().contains("QR"));
    QVERIFY(bridge->current_id_token().isEmpty());
}

QTEST_GUILESS_MAIN(TestFirebaseBridge)
#include "tst_firebase_bridge.moc"
