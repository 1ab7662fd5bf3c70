/*
 * Checks a name-to-object registry of plugins and the helpers that call operations and connect
 * signals on such objects by name. A test sets up a fake plugin, acts on it through PluginRegistry
 * or PluginProbe, and then reads the fake's own record of calls or the arguments a handler
 * collected. Call keeps two answers apart: whether an operation was invoked, and what it returned,
 * which may be nothing. Absent objects and unknown names are expected to give empty or negative
 * answers.
 */
#include "fake_push_plugins.h"
#include "platform/plugin_registry.h"

#include <QJsonObject>
#include <QTest>

#include <memory>

class TestPluginRegistry : public QObject {
    Q_OBJECT
private slots:
    void finds_plugins_by_first_registered_name();
    void destroyed_plugin_drops_out();
    void presence_of_operations_data();
    void presence_of_operations();
    void calls_declared_operations_with_converted_arguments();
    void calls_undeclared_operations_through_the_dispatcher();
    void call_first_stops_at_the_first_present_candidate();
    void lists_operation_and_signal_names();
    void relays_signals_of_any_parameter_types();
    void handler_may_delete_its_context();
    void find_signal_data();
    void find_signal();
    void a_named_signal_is_connected_once();
    void text_of_plugin_values_data();
    void text_of_plugin_values();
};

void TestPluginRegistry::finds_plugins_by_first_registered_name()
{
    // Declared before the plugins, the registry outlives them at the end of the test, so it also
    // sees registered objects being destroyed.
    PluginRegistry registry;
    FakeCamelPushPlugin a;
    FakeSnakePushPlugin b;
    FakeCorePushPlugin c;
    registry.register_plugin("Second", &b);
    registry.register_plugin("First", &a);
    // An empty name and a null object are both ignored; neither shows up in names() below.
    registry.register_plugin("", &c);
    registry.register_plugin("Null", nullptr);

    QString found;
    // The order of the candidates decides, not the order of registration: "First" wins although
    // "Second" was registered earlier.
    QCOMPARE(registry.first_of({"Missing", "First", "Second"}, &found), &a);
    QCOMPARE(found, QString("First"));
    // A failed search also clears the name left over from the previous one.
    QCOMPARE(registry.first_of({"Missing"}, &found), nullptr);
    QVERIFY(found.isEmpty());
    QCOMPARE(registry.names(), QStringList({"Second", "First"}));

    // Registering a name again replaces its object but keeps its place in the list.
    registry.register_plugin("First", &c);
    QCOMPARE(registry.find("First"), &c);
    QCOMPARE(registry.names(), QStringList({"Second", "First"}));
}

void TestPluginRegistry::destroyed_plugin_drops_out()
{
    PluginRegistry registry;
    auto plugin = std::make_unique<FakeCorePushPlugin>();
    registry.register_plugin("Core", plugin.get());
    // The registry doesn't own the plugin and is not told of its end by the caller, yet must drop
    // both the pointer and the name.
    plugin.reset();
    QCOMPARE(registry.find("Core"), nullptr);
    QVERIFY(registry.names().isEmpty());
}

void TestPluginRegistry::presence_of_operations_data()
{
    // clang-format off
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("present");

    QTest::newRow("declared invokable") << "camel" << "getToken" << true;
    QTest::newRow("declared with an argument") << "camel" << "subscribeToTopic" << true;
    QTest::newRow("not declared") << "camel" << "get_token" << false;
    // The meta-object lists signals among its methods too, so a match by name alone isn't enough.
    QTest::newRow("a signal is no operation") << "camel" << "tokenReceived" << false;
    QTest::newRow("empty name") << "camel" << "" << false;
    // Inherited slots count as present when asked for by name, although operation_names() leaves
    // them out.
    QTest::newRow("QObject's own slot") << "camel" << "deleteLater" << true;
    QTest::newRow("probe answers yes") << "probed" << "getToken" << true;
    QTest::newRow("probe answers no") << "probed" << "initialize" << false;
    // A declared method counts even when the plugin's own probe denies it, as only getToken is
    // offered in this test.
    QTest::newRow("probe no, but declared") << "probed" << "call" << true;
    QTest::newRow("absent object") << "none" << "getToken" << false;
    // clang-format on
}

void TestPluginRegistry::presence_of_operations()
{
    QFETCH(QString, plugin);
    QFETCH(QString, name);
    QFETCH(bool, present);
    FakeCamelPushPlugin camel;
    FakeProbedPushPlugin probed;
    probed.offered = {"getToken"};
    // The casts give the branches one common type; pointers to two unrelated fake classes could
    // not share a conditional expression.
    QObject *object = plugin == "camel" ? static_cast<QObject *>(&camel)
        : plugin == "probed"            ? static_cast<QObject *>(&probed)
                                        : nullptr;
    QCOMPARE(PluginProbe::has_operation(object, name), present);
}

void TestPluginRegistry::calls_declared_operations_with_converted_arguments()
{
    FakeCamelPushPlugin camel;
    camel.token_reply = QVariantMap{{"token", "abc"}};
    const PluginProbe::Call token = PluginProbe::call(&camel, "getToken");
    QVERIFY(token.called);
    QCOMPARE(token.result.toMap().value("token").toString(), QString("abc"));

    // The integer 42 arrives as the text recorded on the next line, so arguments are converted to
    // the type the method declares.
    QVERIFY(PluginProbe::call(&camel, "subscribeToTopic", {42}).called);
    QCOMPARE(camel.calls.last(), QString("subscribeToTopic:42"));

    const PluginProbe::Call done = PluginProbe::call(&camel, "initialize");
    QVERIFY(done.called);
    // An operation that returns nothing is still reported as called. Callers have to look at
    // called, because an invalid result alone doesn't mean failure.
    QVERIFY(!done.result.isValid());

    FakeSnakePushPlugin snake;
    const PluginProbe::Call typed = PluginProbe::call(&snake, "subscribe", {"news"});
    QVERIFY(typed.called);
    QCOMPARE(typed.result, QVariant(true));

    // Wrong number of arguments, missing names and absent objects call nothing.
    QVERIFY(!PluginProbe::call(&camel, "subscribeToTopic").called);
    QVERIFY(!PluginProbe::call(&camel, "nope").called);
    QVERIFY(!PluginProbe::call(nullptr, "getToken").called);
    // Just the three successful calls are on record, so the refused ones never reached the plugin.
    QCOMPARE(camel.calls, QStringList({"getToken", "subscribeToTopic:42", "initialize"}));
}

void TestPluginRegistry::calls_undeclared_operations_through_the_dispatcher()
{
    FakeProbedPushPlugin probed;
    // offered sets the names the probe says yes to, and replies what the dispatcher returns.
    // subscribeToTopic has no reply and still counts as called.
    probed.offered = {"getToken", "subscribeToTopic"};
    probed.replies = {{"getToken", "probed-token"}};

    const PluginProbe::Call token = PluginProbe::call(&probed, "getToken");
    QVERIFY(token.called);
    QCOMPARE(token.result.toString(), QString("probed-token"));
    QVERIFY(PluginProbe::call(&probed, "subscribeToTopic", {"news"}).called);
    QCOMPARE(probed.last_args, QVariantList({"news"}));
    // Not offered and not declared, so the dispatcher isn't even tried; the record below holds no
    // "initialize".
    QVERIFY(!PluginProbe::call(&probed, "initialize").called);
    QCOMPARE(probed.calls, QStringList({"getToken", "subscribeToTopic"}));
}

// The search ends at the first candidate that exists, whatever it returns. getToken is absent here
// and get_token returns nothing, yet fetchToken stays uncalled: going on after an empty answer
// would run a second operation.
void TestPluginRegistry::call_first_stops_at_the_first_present_candidate()
{
    FakeSnakePushPlugin snake; // get_token answers nothing, fetchToken would answer
    const PluginProbe::Call answer = PluginProbe::call_first(&snake, {"getToken", "get_token", "fetchToken"});
    QVERIFY(answer.called);
    QVERIFY(!answer.result.isValid());
    QCOMPARE(snake.calls, QStringList({"get_token"}));
    QVERIFY(!PluginProbe::call_first(&snake, {"a", "b"}).called);
    QVERIFY(!PluginProbe::call_first(&snake, {}).called);
}

void TestPluginRegistry::lists_operation_and_signal_names()
{
    FakeCamelPushPlugin camel;
    // Both lists are sorted by name. Operations omit what QObject itself brings along, while
    // signals include its destroyed and objectNameChanged.
    QCOMPARE(PluginProbe::operation_names(&camel),
             QStringList({"getToken", "initialize", "requestPermission", "subscribeToTopic", "unsubscribeFromTopic"}));
    QCOMPARE(PluginProbe::signal_names(&camel),
             QStringList({"destroyed", "error", "messageReceived", "objectNameChanged", "permissionDenied",
                          "permissionGranted", "statusChanged", "tokenReceived"}));
    QVERIFY(PluginProbe::operation_names(nullptr).isEmpty());
}

void TestPluginRegistry::relays_signals_of_any_parameter_types()
{
    FakeSnakePushPlugin snake;
    QObject context;
    QList<QVariantList> got;
    const auto record = [&got](const QVariantList &args) { got.append(args); };
    const QMetaObject *meta = snake.metaObject();
    for (const char *signature : {"token_received(QString)", "tokenRefreshed(QVariantMap)",
                                  "message_received(QVariant,QVariant)", "errorOccurred(int)"}) {
        // indexOfSignal() needs the full normalized signature and returns -1 when nothing matches,
        // which must not be passed on to method().
        const int index = meta->indexOfSignal(signature);
        QVERIFY2(index >= 0, signature);
        QVERIFY(PluginProbe::connect_signal(&snake, meta->method(index), &context, record));
    }
    // An ordinary method is refused as a source, even though it comes as a valid QMetaMethod.
    QVERIFY(!PluginProbe::connect_signal(&snake, meta->method(meta->indexOfMethod("init()")), &context, record));

    emit snake.token_received("t1");
    emit snake.tokenRefreshed({{"token", "t2"}});
    emit snake.message_received(QVariant(), 7);
    emit snake.errorOccurred(13);

    // Checked first, since the indexing below needs all four entries. Sender and context share a
    // thread, so the handler has already run by the time each emit returns.
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[0], QVariantList({"t1"}));
    QCOMPARE(got[1].value(0).toMap().value("token").toString(), QString("t2"));
    // An invalid QVariant is a real argument and keeps its place; if it were dropped, the 7 would
    // move to index 0.
    QVERIFY(!got[2].value(0).isValid());
    QCOMPARE(got[2].value(1).toInt(), 7);
    QCOMPARE(got[3].value(0).toInt(), 13);
}

// The handler destroys the object its own connection hangs on while the signal is still being
// delivered. The relay therefore can't use the context once the handler has returned, and a second
// run would delete it twice.
void TestPluginRegistry::handler_may_delete_its_context()
{
    FakeCamelPushPlugin camel;
    auto *context = new QObject;
    int calls = 0;
    const QMetaMethod signal = camel.metaObject()->method(camel.metaObject()->indexOfSignal("permissionGranted()"));
    QVERIFY(PluginProbe::connect_signal(&camel, signal, context, [&](const QVariantList &) {
        ++calls;
        delete context;
    }));
    emit camel.permissionGranted();
    emit camel.permissionGranted(); // the connection went with the context
    QCOMPARE(calls, 1);
}

void TestPluginRegistry::find_signal_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("signature");
    // For a signal with default arguments, moc also registers shorter forms such as
    // messageReceived(QString). The search must return the longest form, so that no argument is
    // lost.
    QTest::newRow("default argument") << QByteArray("messageReceived")
                                      << QByteArray("messageReceived(QString,QString)");
    QTest::newRow("shorter overload first") << QByteArray("error") << QByteArray("error(QString,QString)");
    QTest::newRow("no such signal") << QByteArray("permissionGranted") << QByteArray();
    QTest::newRow("an operation is no signal") << QByteArray("deleteLater") << QByteArray();
    QTest::newRow("empty name") << QByteArray() << QByteArray();
}

void TestPluginRegistry::find_signal()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, signature);
    FakeDefaultArgsPushPlugin plugin;
    // Where nothing is found the result is an invalid QMetaMethod, whose signature is empty and so
    // equals the empty column.
    QCOMPARE(PluginProbe::find_signal(&plugin, name).methodSignature(), signature);
    QVERIFY(!PluginProbe::find_signal(nullptr, name).isValid());
}

void TestPluginRegistry::a_named_signal_is_connected_once()
{
    FakeDefaultArgsPushPlugin plugin;
    QObject context;
    QList<QVariantList> got;
    const auto record = [&got](const QVariantList &args) { got.append(args); };
    QVERIFY(PluginProbe::connect_named_signal(&plugin, "messageReceived", &context, record));
    QVERIFY(PluginProbe::connect_named_signal(&plugin, "error", &context, record));
    QVERIFY(!PluginProbe::connect_named_signal(&plugin, "permissionGranted", &context, record));
    emit plugin.messageReceived("Заголовок");
    emit plugin.error("E1");
    // Each emission arrives once, with the omitted argument filled in as an empty text. Connecting
    // the shorter form as well would add further entries.
    QCOMPARE(got, QList<QVariantList>({{"Заголовок", ""}, {"E1", ""}}));
}

void TestPluginRegistry::text_of_plugin_values_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QVariant() << "";
    QTest::newRow("text") << QVariant("Привет") << "Привет";
    QTest::newRow("number") << QVariant(42) << "42";
    // Maps and lists have no plain text and give an empty string, in Qt's own types as well as in
    // JSON.
    QTest::newRow("record") << QVariant(QVariantMap{{"a", 1}}) << "";
    QTest::newRow("list") << QVariant(QVariantList{1, 2}) << "";
    // The variant holds a QJsonValue rather than a string, so the text has to be taken out of the
    // JSON value first.
    QTest::newRow("json text") << QVariant::fromValue(QJsonValue("x")) << "x";
    QTest::newRow("json record") << QVariant::fromValue(QJsonValue(QJsonObject{{"a", 1}})) << "";
}

void TestPluginRegistry::text_of_plugin_values()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(PluginProbe::text_of(value), text);
}

QTEST_GUILESS_MAIN(TestPluginRegistry)
#include "tst_plugin_registry.moc"
