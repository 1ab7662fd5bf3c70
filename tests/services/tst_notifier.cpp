/*
 * Runs Notifier with a real ApiClient and FirebaseBridge against a fake school server, a scripted
 * push plugin and a clock moved by hand. News reaches the notifier from inbox fetches, chat
 * signals and plugin messages; the tests follow it to push_received, the announcement, and
 * separately to the toast, which the rules can withhold. The other half covers registering the
 * device's push token: what triggers it, what holds it back and what sign-out clears. Tests steer
 * all this through signed_in_, rules_ and the plugin's reply, which the notifier's side reads
 * live, and judge it by recorded requests, toasts and describe().
 */
#include "fake_push_plugins.h"
#include "fake_school.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "platform/app_lifecycle.h"
#include "memory_token_vault.h"
#include "memory_token_holder.h"
#include "platform/plugin_registry.h"
#include "recording_toasts.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/firebase_bridge.h"
#include "services/notifier.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Needed for the FakeReply columns of the data-driven tests, which QTest stores in QVariant.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString USER = QStringLiteral("u1"); // also the access token: the school admits it for this user
// Long enough to be searched for piece by piece: the log and describe() tests look for any four
// characters of it in a row.
const QString TOKEN = QStringLiteral("dev-TOKEN-4417-qx");

// File-wide because a Qt message handler is a plain function and cannot carry a pointer to the
// test object.
QStringList captured_log;
QtMessageHandler previous_handler = nullptr;

// Copies the lines of the push category and passes every message on, so normal test output is not
// lost. The category pointer is tested before it is compared, as a message may come without one.
void capture_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "zorvel.push")
        captured_log.append(message);
    if (previous_handler)
        previous_handler(type, context, message);
}

// An empty id or kind leaves the key out altogether, so item("4") has no "kind" at all and not an
// empty one.
QJsonObject item(const QString &id, const QString &kind = QString(), bool read = false)
{
    QJsonObject record{{"title", "Новость " + id}, {"body", "Текст " + id}, {"read", read}};
    if (!id.isEmpty())
        record.insert("id", id);
    if (!kind.isEmpty())
        record.insert("kind", kind);
    return record;
}

// Undefined, the default, leaves "unread" out, which differs from sending null or 0: the notifier
// then has to count for itself.
FakeReply inbox_reply(const QJsonArray &items, const QJsonValue &unread = QJsonValue::Undefined)
{
    QJsonObject body{{"notifications", items}};
    if (!unread.isUndefined())
        body.insert("unread", unread);
    return FakeReply::json(200, body);
}

// Slides a window of four characters over the token, so a shortened or masked token is caught as
// well as a full one. The 17 characters of TOKEN give 14 windows. A token under four characters
// has none and would pass unexamined.
bool holds_no_fragment_of(const QString &text, const QString &token)
{
    for (qsizetype i = 0; i + 4 <= token.size(); ++i) {
        if (text.contains(token.mid(i, 4)))
            return false;
    }
    return true;
}

} // namespace

class TestNotifier : public QObject {
    Q_OBJECT
private slots:
    // Installed for the whole run, so lines logged while init() builds the objects are captured
    // too.
    void initTestCase() { previous_handler = qInstallMessageHandler(capture_message); }
    void cleanupTestCase() { qInstallMessageHandler(previous_handler); }
    void init();
    void cleanup();

    void baseline_fetch_announces_but_never_toasts();
    void poll_toasts_data();
    void poll_toasts();
    void unread_count_data();
    void unread_count();
    void bad_inbox_replies_data();
    void bad_inbox_replies();
    void inbox_without_sign_in_sends_nothing();
    void polling_runs_only_while_started();

    void mark_all_read_data();
    void mark_all_read();
    void test_push_data();
    void test_push();

    void init_device_registers_with_platform_and_device();
    void early_token_registers_a_restored_sign_in();
    void early_token_without_plugin_or_sign_in();
    void failure_holds_routine_attempts_back();
    void routine_attempts_keep_a_gap();
    void reregisters_every_refresh_interval_while_online();
    void health_turning_online_registers_without_init();
    void token_signal_while_in_flight_adds_no_request();
    void permission_granted_starts_a_registration();
    void plugin_error_clears_the_registered_flag();
    void registration_reply_without_tokens();

    void unregister_device_data();
    void unregister_device();
    void sign_out_resets_everything_data();
    void sign_out_resets_everything();
    void reply_after_sign_out_changes_nothing();

    void chat_messages();
    void chat_message_bodies_data();
    void chat_message_bodies();
    void plugin_push_messages();

    void describe_keys_and_values();
    void log_lines_carry_the_prefix_and_never_the_token();
    void app_services_start_bridge_and_notifier();

private:
    void build(bool with_plugin);
    void settle();

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<FakeSchool> school_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<MemoryTokenHolder> holder_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<FakeCamelPushPlugin> plugin_;
    std::unique_ptr<PluginRegistry> registry_;
    std::unique_ptr<FirebaseBridge> bridge_;
    std::unique_ptr<Notifier> notifier_;
    RecordingToasts toasts_;
    ScriptedRules rules_;
    // Read by the callbacks handed to the notifier each time they are called, so assigning it
    // signs in or out at once without any signal.
    bool signed_in_ = true;
};

void TestNotifier::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    system_ = std::make_unique<FakeSystemServices>();
    clock_ = std::make_unique<TestClock>();
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    school_ = std::make_unique<FakeSchool>(*server_);
    // The same text serves as access token and user id, so the server resolves a request bearing
    // "u1" to the user "u1".
    school_->model().admit_token(USER, USER);
    config_ = std::make_unique<Config>(dir_->folder(), *system_);
    config_->save_overrides(server_->base_url(), "");
    holder_ = std::make_unique<MemoryTokenHolder>();
    holder_->sign_in(USER, "refresh-1");
    api_ = std::make_unique<ApiClient>(*config_, *clock_, holder_.get());
    // The two need each other: the client takes the holder when it is built, and only then can the
    // holder be given the client.
    holder_->attach(api_.get());
    // The toasts and rules are plain members that outlive a test, so what the last one left in
    // them must be wiped here.
    toasts_ = RecordingToasts();
    rules_ = ScriptedRules();
    signed_in_ = true;
    // Cleared before build(), so lines that building produces belong to the test about to run.
    captured_log.clear();
    build(true);
}

void TestNotifier::cleanup()
{
    settle(); // requests still under way come back before the server goes
    // The reverse of the order of building, because each object holds references or plain pointers
    // to earlier ones: notifier to bridge and client, bridge to registry, registry to plugin.
    notifier_.reset();
    bridge_.reset();
    registry_.reset();
    plugin_.reset();
    api_.reset();
    holder_.reset();
    config_.reset();
    school_.reset();
    server_.reset();
    clock_.reset();
    system_.reset();
    dir_.reset();
}

// The plugin answers the token at once unless a test changes its reply before the first request.
void TestNotifier::build(bool with_plugin)
{
    // These go first, since they refer to the registry and the plugin that the next lines replace
    // and would otherwise be left pointing at deleted objects.
    notifier_.reset();
    bridge_.reset();
    registry_ = std::make_unique<PluginRegistry>();
    plugin_ = std::make_unique<FakeCamelPushPlugin>();
    plugin_->token_reply = TOKEN;
    // Without this entry the bridge finds no plugin, and the notifier has only the polled inbox to
    // go by.
    if (with_plugin)
        registry_->register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), plugin_.get());
    bridge_ = std::make_unique<FirebaseBridge>(*registry_, *system_);
    notifier_ = std::make_unique<Notifier>(*api_, *bridge_, *system_, *clock_);
    // The first callback tells whether somebody is signed in, the second who; the id is empty
    // while signed out.
    notifier_->set_sign_in({[this] { return signed_in_; }, [this] { return signed_in_ ? USER : QString(); }});
    notifier_->set_toasts(&toasts_);
    notifier_->set_rules(&rules_);
    // The server counts as online from here on. The result comes while nobody is signed in, so
    // it starts no registration by itself.
    const bool signed_in = signed_in_;
    // Read through the callback while the signal below is being delivered, so the notifier sees
    // "online, but signed out".
    signed_in_ = false;
    emit api_->health_changed(true, 5, {});
    // Restores the earlier value and does not simply set true, because a test may rebuild while
    // signed out.
    signed_in_ = signed_in;
}

// Lets requests started without waiting reach the server and come back.
void TestNotifier::settle()
{
    // Twenty rounds with 2 ms of waiting each give at least 40 ms of real time. That is meant for
    // prompt replies; tests that delay a reply by 150 ms wait for its effect first.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(2);
    }
}

// --- Inbox -----------------------------------------------------------------------------------

void TestNotifier::baseline_fetch_announces_but_never_toasts()
{
    // Without a plugin push is never registered, so the missing toasts can only be due to this
    // being the first fetch.
    build(false);
    for (const char *id : {"a", "b", "c"})
        school_->model().add_notification(USER, item(id));
    QSignalSpy news(notifier_.get(), &Notifier::push_received);
    QSignalSpy unread(notifier_.get(), &Notifier::unread_changed);

    // The device start does the first fetch. Its three items are announced and remembered as seen.
    QCoro::waitFor(notifier_->init_device());
    QCOMPARE(news.count(), 3);
    QCOMPARE(news.at(0).at(0).toString(), QString("Новость a"));
    QVERIFY(toasts_.shown.isEmpty());
    QCOMPARE(notifier_->unread_count(), 3);
    QCOMPARE(unread.count(), 1);

    // One full poll period. The same three ids come back, are known and are not announced a second
    // time.
    clock_->advance(60'000);
    QTRY_COMPARE(server_->requests_to(Notifier::INBOX_PATH).size(), 2);
    settle();
    QCOMPARE(news.count(), 3);
    QVERIFY(toasts_.shown.isEmpty());
    // The page size is part of the request, so a change to it has to be made here as well.
    QCOMPARE(server_->requests_to(Notifier::INBOX_PATH).first().query_text(), QString("limit=50"));
}

// Five new items of kind "announcement" arrive in each row and are all announced; only the toasts
// differ. At most two are shown, and none while push is registered, in quiet hours or with "news"
// off. Switching off "chat" leaves the two, so this kind falls under "news".
void TestNotifier::poll_toasts_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("off");
    QTest::addColumn<int>("toasts");

    QTest::newRow("push not registered") << false << false << "" << 2;
    QTest::newRow("push registered") << true << false << "" << 0;
    QTest::newRow("quiet hours") << false << true << "" << 0;
    QTest::newRow("news switched off") << false << false << "news" << 0;
    QTest::newRow("another category off") << false << false << "chat" << 2;
}

void TestNotifier::poll_toasts()
{
    QFETCH(bool, registered);
    QFETCH(bool, quiet);
    QFETCH(QString, off);
    QFETCH(int, toasts);
    build(registered);
    rules_.quiet = quiet;
    if (!off.isEmpty())
        rules_.off.insert(off);
    // Takes the empty inbox as the baseline. Without it the five items would come with the first
    // fetch, which never makes a toast.
    QCoro::waitFor(notifier_->init_device());
    QTRY_COMPARE(notifier_->is_push_enabled(), registered);

    for (const char *id : {"n1", "n2", "n3", "n4", "n5"})
        school_->model().add_notification(USER, item(id, "announcement"));
    QSignalSpy news(notifier_.get(), &Notifier::push_received);
    const QJsonArray inbox = QCoro::waitFor(notifier_->fetch_inbox());
    QCOMPARE(inbox.size(), 5);
    QCOMPARE(news.count(), 5);
    QCOMPARE(toasts_.shown.size(), toasts);
    if (toasts > 0) {
        // The first item of the reply is the first toast, with title and body on separate lines.
        QCOMPARE(toasts_.texts().first(), QString("Новость n1\nТекст n1"));
        QCOMPARE(toasts_.shown.first().kind, ToastKind::Info);
    }
}

// A usable server count wins as long as at least one category is on, even when another is off.
// Digits in a string count as a number; a negative value or a word is refused, and the unread
// records are counted instead, which gives 5 here.
void TestNotifier::unread_count_data()
{
    QTest::addColumn<QJsonValue>("unread");
    QTest::addColumn<QStringList>("off");
    QTest::addColumn<int>("count");

    const QStringList all = ScriptedRules::CATEGORIES;
    QTest::newRow("server count, all on") << QJsonValue(7) << QStringList() << 7;
    QTest::newRow("server count, one category off") << QJsonValue(7) << QStringList{"news"} << 7;
    // With every category off the server's 7 no longer applies: of the five unread records, one
    // still counts.
    QTest::newRow("server count, every category off") << QJsonValue(7) << all << 1;
    QTest::newRow("no server count") << QJsonValue(QJsonValue::Undefined) << QStringList{"news"} << 5;
    QTest::newRow("server count as digits") << QJsonValue("9") << QStringList() << 9;
    QTest::newRow("server count negative") << QJsonValue(-3) << QStringList() << 5;
    QTest::newRow("server count a word") << QJsonValue("many") << QStringList() << 5;
    // Far beyond int, where a plain conversion would be undefined, so the result stops at the
    // largest int.
    QTest::newRow("server count huge") << QJsonValue(1e300) << QStringList() << std::numeric_limits<int>::max();
}

void TestNotifier::unread_count()
{
    QFETCH(QJsonValue, unread);
    QFETCH(QStringList, off);
    QFETCH(int, count);
    for (const QString &category : off)
        rules_.off.insert(category);
    // Unread are the records 1, 2, 3, 4 and 6, together 5. Record 5 is marked read, the bare
    // string is not a record, and record 6 has no "read" key, which counts as unread, with its
    // kind inside "data".
    const QJsonArray items{
        item("1", "announcement"),
        item("2", "chat_message"),
        item("3", "outside_the_table"),
        item("4"),
        item("5", "announcement", true),
        QJsonObject{{"id", "6"}, {"data", QJsonObject{{"kind", "slot_booked"}}}},
        "not a record",
    };
    server_->route("GET", Notifier::INBOX_PATH, inbox_reply(items, unread));
    QCoro::waitFor(notifier_->fetch_inbox());
    QCOMPARE(notifier_->unread_count(), count);
}

// A reply without a proper list changes nothing: the stored item stays, giving 1, 1 and 0. The
// server's count goes unused with it, as the rows with "unread": 3 show.
void TestNotifier::bad_inbox_replies_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("inbox_size");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("announced");

    // Before each row the inbox holds one unread item "keep".
    QTest::newRow("a list") << FakeReply::json(200, QJsonArray{item("x")}) << 1 << 1 << 0;
    QTest::newRow("record without notifications") << FakeReply::json(200, QJsonObject{{"unread", 3}}) << 1 << 1 << 0;
    QTest::newRow("notifications not a list")
        << FakeReply::json(200, QJsonObject{{"notifications", "x"}, {"unread", 3}}) << 1 << 1 << 0;
    QTest::newRow("server error") << FakeReply::error(500, "SERVER_ERROR", "Сбой") << 1 << 1 << 0;
    QTest::newRow("not JSON") << FakeReply::raw(200, "<html>") << 1 << 1 << 0;
    // All five records are stored and counted as unread, but only the one with the id 12 is
    // announced. A missing, null or empty id and an object give nothing to recognise the item by
    // later.
    QTest::newRow("items without ids or kinds")
        << inbox_reply({QJsonObject{{"title", "без id"}}, QJsonObject{{"id", QJsonValue::Null}},
                        QJsonObject{{"id", ""}}, QJsonObject{{"id", QJsonObject{}}}, QJsonObject{{"id", 12}}})
        << 5 << 5 << 1;
    QJsonArray many;
    for (int i = 0; i < 10'000; ++i)
        many.append(item(QString::number(i), i % 2 ? "announcement" : "chat_message"));
    // Each of the 10,000 ids is new and is announced, while the number of toasts stays bounded.
    QTest::newRow("10,000 items") << inbox_reply(many, 10'000) << 10'000 << 10'000 << 10'000;
}

void TestNotifier::bad_inbox_replies()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, inbox_size);
    QFETCH(int, unread);
    QFETCH(int, announced);
    // Without push, so that toasts are possible and their limit below is really tested.
    build(false);
    school_->model().add_notification(USER, item("keep"));
    // The baseline with "keep"; the reply under test is then the second fetch, whose new items may
    // make toasts.
    QCoro::waitFor(notifier_->init_device());
    QCOMPARE(notifier_->unread_count(), 1);

    server_->route("GET", Notifier::INBOX_PATH, reply);
    QSignalSpy news(notifier_.get(), &Notifier::push_received);
    const QJsonArray inbox = QCoro::waitFor(notifier_->fetch_inbox());
    QCOMPARE(inbox.size(), inbox_size);
    QCOMPARE(notifier_->inbox().size(), inbox_size);
    QCOMPARE(notifier_->unread_count(), unread);
    QCOMPARE(news.count(), announced);
    // Holds for every row, however many items were announced at once.
    QVERIFY(toasts_.shown.size() <= Notifier::MAX_POLL_TOASTS);
}

// All three calls must return by themselves when nobody is signed in, and init_device() must not
// mark the notifier as started.
void TestNotifier::inbox_without_sign_in_sends_nothing()
{
    signed_in_ = false;
    QVERIFY(QCoro::waitFor(notifier_->fetch_inbox()).isEmpty());
    QCoro::waitFor(notifier_->init_device());
    QCoro::waitFor(notifier_->mark_all_read());
    QVERIFY(!notifier_->is_started());
    // Looks at the whole request log, so a request on any path would fail the test.
    QVERIFY(server_->requests().isEmpty());
}

void TestNotifier::polling_runs_only_while_started()
{
    build(false);
    // Two poll periods go by before the device start, which shows that creating the notifier
    // starts no polling.
    clock_->advance(120'000);
    settle();
    QVERIFY(server_->requests().isEmpty());

    QCoro::waitFor(notifier_->init_device());
    QCOMPARE(server_->requests_to(Notifier::INBOX_PATH).size(), 1);
    // 59 s bring nothing and one more second completes the 60 s period, counted from the device
    // start.
    clock_->advance(59'000);
    settle();
    QCOMPARE(server_->requests_to(Notifier::INBOX_PATH).size(), 1);
    clock_->advance(1'000);
    QTRY_COMPARE(server_->requests_to(Notifier::INBOX_PATH).size(), 2);

    // Sign-out stops the timer: two more periods pass without a third request.
    notifier_->on_logged_out();
    clock_->advance(120'000);
    settle();
    QCOMPARE(server_->requests_to(Notifier::INBOX_PATH).size(), 2);
}

// Only the ids of unread items are sent, in the order of the inbox. With nothing unread the
// request still goes out, with an empty object. Bodies are compared byte for byte, so the JSON
// must stay compact.
void TestNotifier::mark_all_read_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("two unread, one read")
        << QJsonArray{item("a"), item("b", "", true), item("c")} << QByteArray(R"({"ids":["a","c"]})");
    QTest::newRow("nothing unread") << QJsonArray{item("a", "", true)} << QByteArray("{}");
}

void TestNotifier::mark_all_read()
{
    QFETCH(QJsonArray, items);
    QFETCH(QByteArray, body);
    for (const QJsonValue &value : items)
        school_->model().add_notification(USER, value.toObject());
    QCoro::waitFor(notifier_->fetch_inbox());
    QSignalSpy unread(notifier_.get(), &Notifier::unread_changed);

    server_->route("POST", Notifier::READ_PATH, FakeReply::error(500, "SERVER_ERROR", "Сбой"));
    // The server refuses, so nothing may change locally: no signal, and the items stay unread. The
    // second call relies on this, as it marks the same items again.
    QCoro::waitFor(notifier_->mark_all_read());
    QCOMPARE(unread.count(), 0);
    QCOMPARE(server_->requests_to(Notifier::READ_PATH).last().body, body);

    server_->route("POST", Notifier::READ_PATH, FakeReply::json(200, QJsonObject{{"ok", true}}));
    QCoro::waitFor(notifier_->mark_all_read());
    // One signal in both rows, including the one where the count was 0 already.
    QCOMPARE(unread.count(), 1);
    QCOMPARE(unread.at(0).at(0).toInt(), 0);
    QCOMPARE(notifier_->unread_count(), 0);
    // The stored records are marked as well, without another fetch, so the list agrees with the
    // count.
    for (const QJsonValue &value : notifier_->inbox())
        QVERIFY(value.toObject().value("read").toBool());
}

// The number of devices is taken from whichever of the keys "devices", "sent", "registered" or
// "tokens" the reply holds. Digits in a string are read as a number, and a negative or missing
// value gives 0 without making the push a failure.
void TestNotifier::test_push_data()
{
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // The 401 is made up on the spot: no request leaves the app while nobody is signed in.
    QTest::newRow("signed out") << false << FakeReply::json(200, QJsonObject{}) << false << 0 << 401 << "UNAUTHORIZED";
    QTest::newRow("sent 2") << true << FakeReply::json(200, QJsonObject{{"sent", 2}}) << true << 2 << 200 << "";
    // With both keys present "devices" wins: 3, not 1.
    QTest::newRow("devices before sent") << true << FakeReply::json(200, QJsonObject{{"devices", 3}, {"sent", 1}})
                                         << true << 3 << 200 << "";
    QTest::newRow("registered as digits")
        << true << FakeReply::json(200, QJsonObject{{"registered", "4"}}) << true << 4 << 200 << "";
    QTest::newRow("negative") << true << FakeReply::json(200, QJsonObject{{"tokens", -2}}) << true << 0 << 200 << "";
    QTest::newRow("nothing said") << true << FakeReply::json(200, QJsonArray{}) << true << 0 << 200 << "";
    QTest::newRow("not found") << true << FakeReply::raw(404, "") << false << 0 << 404 << "NOT_FOUND";
    QTest::newRow("server error object") << true << FakeReply::error(403, "FORBIDDEN", "Нет прав") << false << 0 << 403
                                         << "FORBIDDEN";
}

void TestNotifier::test_push()
{
    QFETCH(bool, signed_in);
    QFETCH(FakeReply, reply);
    QFETCH(bool, ok);
    QFETCH(int, devices);
    QFETCH(int, status);
    QFETCH(QString, code);
    signed_in_ = signed_in;
    server_->route("POST", Notifier::TEST_PATH, reply);

    const QJsonObject result = QCoro::waitFor(notifier_->test_push());
    QCOMPARE(result.value("ok").toBool(), ok);
    // The fallback -1 tells a missing key from a reported 0.
    QCOMPARE(result.value("devices").toInt(-1), devices);
    QCOMPARE(result.value("status").toInt(), status);
    QCOMPARE(result.value("error").toObject().value("code").toString(), code);
    QCOMPARE(server_->requests_to(Notifier::TEST_PATH).size(), signed_in ? 1 : 0);
    if (!signed_in)
        QCOMPARE(result.value("error").toObject().value("message").toString(), QString("Требуется вход"));
    else if (ok)
        QCOMPARE(server_->requests_to(Notifier::TEST_PATH).first().body, QByteArray("{}"));
    // Only the rows with a positive count are checked here: describe() must then report the same
    // number as the result.
    if (devices > 0)
        QCOMPARE(notifier_->describe().value("devices").toInt(), devices);
}

// --- Registration ----------------------------------------------------------------------------

void TestNotifier::init_device_registers_with_platform_and_device()
{
    QSignalSpy state(notifier_.get(), &Notifier::push_state_changed);
    QCoro::waitFor(notifier_->init_device());
    // Waits, because init_device() may return before the registration it started has been
    // answered.
    QTRY_VERIFY(notifier_->is_push_enabled());

    const auto registrations = server_->requests_to(Notifier::REGISTER_PATH);
    QCOMPARE(registrations.size(), 1);
    QCOMPARE(registrations.first().method, QByteArray("POST"));
    const QJsonObject body = registrations.first().json();
    QCOMPARE(body.value("fcmToken").toString(), TOKEN);
    QCOMPARE(body.value("platform").toString(), QString("linux"));
    QCOMPARE(body.value("deviceId").toString(), system_->device_id());
    QCOMPARE(school_->model().device_tokens.value(TOKEN), USER);
    QCOMPARE(state.count(), 1);
    QCOMPARE(notifier_->describe().value("registered_user_id").toString(), USER);
    QCOMPARE(notifier_->describe().value("devices").toInt(), 1);
    // On the desktop the plugin is not asked for a permission; on Android requestPermission comes
    // between these two calls.
    QCOMPARE(plugin_->calls, QStringList({"initialize", "getToken"}));

    // The same token announced again is not registered twice.
    emit plugin_->tokenReceived(TOKEN);
    settle();
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
}

void TestNotifier::early_token_registers_a_restored_sign_in()
{
    // Set before build(), so the new bridge and notifier see an Android system from their first
    // call.
    system_->set_android(true);
    build(true);
    notifier_->refresh_token_early();
    // The request went out before the early refresh returned, whatever route comes next.
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
    QTRY_VERIFY(notifier_->is_push_enabled());
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).first().json().value("platform").toString(),
             QString("android"));
    QCOMPARE(plugin_->calls, QStringList({"initialize", "requestPermission", "getToken"}));
    // The registration needed only a sign-in and a token; the device start, with its polling, has
    // still to come.
    QVERIFY(!notifier_->is_started());
}

void TestNotifier::early_token_without_plugin_or_sign_in()
{
    signed_in_ = false;
    notifier_->refresh_token_early();
    settle();
    QVERIFY(server_->requests().isEmpty());
    // The token is kept although it could not be sent. describe() shows its length and never its
    // text.
    QCOMPARE(notifier_->describe().value("fcm_token_length").toInt(), int(TOKEN.size()));

    // Signed in later: the waiting token goes out with the device start.
    signed_in_ = true;
    QCoro::waitFor(notifier_->init_device());
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);

    build(false);
    notifier_->refresh_token_early();
    QVERIFY(captured_log.contains("[FCM] плагин FCM недоступен (push через опрос уведомлений)"));
    QCOMPARE(notifier_->describe().value("fcm_available").toBool(), false);
}

// After a failure routine attempts wait 30 s, but a token not seen before overrides the wait,
// since the server cannot know it yet.
void TestNotifier::failure_holds_routine_attempts_back()
{
    server_->route("POST", Notifier::REGISTER_PATH, FakeReply::error(503, "SERVER_ERROR", "Сервер недоступен"));
    QCoro::waitFor(notifier_->init_device());
    QTRY_COMPARE(notifier_->describe().value("register_fail_count").toInt(), 1);
    QVERIFY(!notifier_->is_push_enabled());
    QCOMPARE(notifier_->describe().value("last_register_error").toString(), QString("SERVER_ERROR: Сервер недоступен"));
    // The hold-back counts down on the test clock: 30 right after the failure, 10 once 20 s have
    // passed.
    QCOMPARE(notifier_->describe().value("register_retry_in_sec").toInt(), 30);

    // A return to the foreground within the hold-back sends nothing.
    clock_->advance(20'000);
    QCOMPARE(notifier_->describe().value("register_retry_in_sec").toInt(), 10);
    notifier_->on_foreground();
    settle();
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);

    // A new token from the plugin is registered at once all the same.
    server_->route("POST", Notifier::REGISTER_PATH, FakeReply::json(200, QJsonObject{{"tokens", 2}}));
    emit plugin_->tokenReceived("dev-token-NEW-2");
    QTRY_VERIFY(notifier_->is_push_enabled());
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).last().json().value("fcmToken").toString(),
             QString("dev-token-NEW-2"));
    // The success clears the hold-back and the stored error; no wait outlives the failure that
    // caused it.
    QCOMPARE(notifier_->describe().value("register_retry_in_sec").toInt(), 0);
    QCOMPARE(notifier_->describe().value("last_register_error").toString(), QString());
}

// Routine attempts keep 15 s between them: a return to the foreground after 14 s sends nothing,
// and one after 14 + 1 s sends the second request.
void TestNotifier::routine_attempts_keep_a_gap()
{
    QCoro::waitFor(notifier_->init_device());
    QTRY_VERIFY(notifier_->is_push_enabled());
    clock_->advance(14'000);
    notifier_->on_foreground();
    settle();
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
    clock_->advance(1'000);
    notifier_->on_foreground();
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 2);

    // A wall clock set back does not hold attempts back until it catches up.
    settle();
    // The time since the last attempt now comes out at about minus one hour. Taken as "less than
    // 15 s" it would block attempts for that whole hour, so a negative span must not count as a
    // gap still running.
    clock_->set_utc(clock_->utc_now().addSecs(-3600));
    notifier_->on_foreground();
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 3);
}

// The registration is repeated every 900 s, shown by the steps of 899 and 1.
void TestNotifier::reregisters_every_refresh_interval_while_online()
{
    QCoro::waitFor(notifier_->init_device());
    QTRY_VERIFY(notifier_->is_push_enabled());
    clock_->advance(899'000);
    settle();
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
    clock_->advance(1'000);
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 2);

    // Offline at the next turn: no attempt.
    settle();
    // Emitted by the test in the client's name, so the notifier believes the server is offline
    // though it still answers. The second count therefore proves a decision and not a failed
    // request.
    emit api_->health_changed(false, -1, {});
    clock_->advance(900'000);
    settle();
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 2);
}

void TestNotifier::health_turning_online_registers_without_init()
{
    // build() left the notifier online, so it must go offline first: only the step from offline to
    // online starts a registration.
    emit api_->health_changed(false, -1, {});
    emit api_->health_changed(true, 12, {});
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
    QTRY_VERIFY(notifier_->is_push_enabled());
    QVERIFY(!notifier_->is_started());

    // Online again while online starts nothing.
    clock_->advance(20'000);
    emit api_->health_changed(true, 12, {});
    settle();
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
}

void TestNotifier::token_signal_while_in_flight_adds_no_request()
{
    // The delay keeps the registration under way while the two triggers below arrive.
    server_->route("POST", Notifier::REGISTER_PATH, FakeReply::json(200, QJsonObject{{"tokens", 1}}).after_ms(150));
    QCoro::waitFor(notifier_->init_device());
    emit plugin_->tokenReceived("another-token-77");
    notifier_->on_foreground();
    QTRY_VERIFY(notifier_->is_push_enabled());
    settle();
    // Neither trigger added a request, during the registration or after it ended. settle() before
    // this gives a queued one the time to show up.
    QCOMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
}

void TestNotifier::permission_granted_starts_a_registration()
{
    // An invalid QVariant is the plugin's "no token yet", so the device start has nothing to
    // register.
    plugin_->token_reply = QVariant();
    QCoro::waitFor(notifier_->init_device());
    QVERIFY(server_->requests_to(Notifier::REGISTER_PATH).isEmpty());
    emit plugin_->permissionDenied();
    settle();
    QVERIFY(server_->requests_to(Notifier::REGISTER_PATH).isEmpty());

    // The token is there only from now on, so the registration shows that the granted permission
    // made the notifier ask the plugin again.
    plugin_->token_reply = TOKEN;
    emit plugin_->permissionGranted();
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
}

void TestNotifier::plugin_error_clears_the_registered_flag()
{
    QCoro::waitFor(notifier_->init_device());
    QTRY_VERIFY(notifier_->is_push_enabled());
    QSignalSpy state(notifier_.get(), &Notifier::push_state_changed);
    // An error without text is ignored; the flag falls only for the named one below, and with a
    // single signal.
    emit plugin_->error(QString());
    QVERIFY(notifier_->is_push_enabled());
    emit plugin_->error("MISSING_INSTANCEID_SERVICE");
    QVERIFY(!notifier_->is_push_enabled());
    QCOMPARE(state.count(), 1);
    QVERIFY(captured_log.join('\n').contains("MISSING_INSTANCEID_SERVICE"));
}

void TestNotifier::registration_reply_without_tokens()
{
    // The reply has no "tokens", which leaves the device count at 0 but still counts as a success.
    // "movedFrom" mixes a string and a number to show that both reach the log line.
    server_->route("POST", Notifier::REGISTER_PATH,
                   FakeReply::json(200, QJsonObject{{"ok", true}, {"movedFrom", QJsonArray{"u7", 9}}}));
    QCoro::waitFor(notifier_->init_device());
    QTRY_VERIFY(notifier_->is_push_enabled());
    QCOMPARE(notifier_->describe().value("devices").toInt(), 0);
    const QString log = captured_log.join('\n');
    QVERIFY(log.contains("[FCM] токен перенесён с других аккаунтов: u7, 9"));
    QVERIFY(log.contains("[FCM] токен зарегистрирован: user=u1 tokens=0"));
}

// --- Unregistration and sign-out -------------------------------------------------------------

void TestNotifier::unregister_device_data()
{
    QTest::addColumn<bool>("with_token");
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<int>("requests");

    // The columns are: a token present, signed in at the time of the call, and the DELETE requests
    // expected. A request needs both a token and a sign-in.
    QTest::newRow("no token anywhere") << false << true << 0;
    QTest::newRow("token, signed in") << true << true << 1;
    QTest::newRow("token, signed out") << true << false << 0;
}

void TestNotifier::unregister_device()
{
    QFETCH(bool, with_token);
    QFETCH(bool, signed_in);
    QFETCH(int, requests);
    build(true);
    if (with_token) {
        QCoro::waitFor(notifier_->init_device());
        QTRY_VERIFY(notifier_->is_push_enabled());
    } else {
        // Set after build(), which installs TOKEN as the reply, and before init_device(), which
        // asks for it.
        plugin_->token_reply = QVariant();
        QCoro::waitFor(notifier_->init_device());
    }
    QSignalSpy state(notifier_.get(), &Notifier::push_state_changed);

    // Changed only now, since registering above needed the sign-in.
    signed_in_ = signed_in;
    // A failing unregistration clears the local state all the same.
    server_->route("DELETE", Notifier::REGISTER_PATH, FakeReply::error(500, "SERVER_ERROR", "Сбой"));
    QCoro::waitFor(notifier_->unregister_device());
    // Registering and unregistering share one path, so the DELETEs have to be picked out by
    // method.
    QList<RecordedRequest> deletes;
    for (const auto &request : server_->requests_to(Notifier::REGISTER_PATH)) {
        if (request.method == "DELETE")
            deletes << request;
    }
    QCOMPARE(deletes.size(), requests);
    if (requests > 0)
        QCOMPARE(deletes.first().json(), QJsonObject({{"fcmToken", TOKEN}}));
    QVERIFY(!notifier_->is_push_enabled());
    // The signal marks a change: without a registration there was no state to leave, so none is
    // emitted.
    QCOMPARE(state.count(), with_token ? 1 : 0);
    if (with_token)
        QCOMPARE(notifier_->describe().value("registered_user_id").toString(), QString());
}

// Sign-out must give the same clean state in both rows; only the push_state_changed signal depends
// on whether push was registered.
void TestNotifier::sign_out_resets_everything_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("push registered") << true;
    QTest::newRow("push not registered") << false;
}

void TestNotifier::sign_out_resets_everything()
{
    QFETCH(bool, registered);
    build(registered);
    for (const char *id : {"a", "b", "c", "d"})
        school_->model().add_notification(USER, item(id));
    QCoro::waitFor(notifier_->init_device());
    QTRY_COMPARE(notifier_->is_push_enabled(), registered);
    QCOMPARE(notifier_->unread_count(), 4);
    // Taken before the sign-out, to show afterwards which values were cleared and which were kept.
    const QJsonObject before = notifier_->describe();

    QSignalSpy unread(notifier_.get(), &Notifier::unread_changed);
    QSignalSpy state(notifier_.get(), &Notifier::push_state_changed);
    // Called while the callbacks still report a sign-in, so the reset has to come from this call
    // alone.
    notifier_->on_logged_out();
    signed_in_ = false;
    QCOMPARE(unread.count(), 1);
    QCOMPARE(unread.at(0).at(0).toInt(), 0);
    QCOMPARE(state.count(), registered ? 1 : 0);
    QVERIFY(!notifier_->is_started());
    QVERIFY(notifier_->inbox().isEmpty());
    const QJsonObject after = notifier_->describe();
    QCOMPARE(after.value("fcm_token_length").toInt(), 0);
    QCOMPARE(after.value("devices").toInt(), 0);
    QCOMPARE(after.value("registered_user_id").toString(), QString());
    QCOMPARE(after.value("register_retry_in_sec").toInt(), 0);
    // The statistics survive.
    for (const char *key : {"register_ok_count", "register_fail_count", "last_register_ok_at", "last_register_error"})
        QCOMPARE(after.value(key), before.value(key));

    // A second sign-out changes nothing more.
    notifier_->on_logged_out();
    // The count was 0 already, so a repeated sign-out does not announce it again.
    QCOMPARE(unread.count(), 1);

    // Signed in again: the first fetch is a new baseline that announces everything once more
    // and toasts nothing.
    signed_in_ = true;
    QSignalSpy news(notifier_.get(), &Notifier::push_received);
    QCoro::waitFor(notifier_->init_device());
    // All four ids are new once more, which means the sign-out also emptied the memory of seen
    // ids; otherwise the count here would be 0.
    QCOMPARE(news.count(), 4);
    QVERIFY(toasts_.shown.isEmpty());
}

// Each reply here is held back by 150 ms and overtaken by a sign-out or by the notifier's end. The
// waiting coroutine must finish in either case, but what the reply says may not be written into
// the state that follows.
void TestNotifier::reply_after_sign_out_changes_nothing()
{
    school_->model().add_notification(USER, item("a"));
    server_->route("POST", Notifier::REGISTER_PATH, FakeReply::json(200, QJsonObject{{"tokens", 3}}).after_ms(150));
    emit plugin_->tokenReceived(TOKEN); // a registration goes out
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 1);
    bool fetched = false;
    // This lambda captures, and its coroutine reads the captures after each suspension. It is
    // therefore a named variable that lives to the end of the test and not a temporary.
    auto fetch = [this, &fetched]() -> QCoro::Task<> {
        co_await notifier_->fetch_inbox();
        fetched = true;
    };
    server_->route("GET", Notifier::INBOX_PATH, inbox_reply({item("a")}, 1).after_ms(150));
    auto pending = fetch();

    // The registration and the fetch are both under way at this point.
    notifier_->on_logged_out();
    signed_in_ = false;
    // The fetch must return to its caller although its result is thrown away.
    QTRY_VERIFY(fetched);
    settle();
    QVERIFY(!notifier_->is_push_enabled());
    QVERIFY(notifier_->inbox().isEmpty());
    QCOMPARE(notifier_->unread_count(), 0);
    QCOMPARE(notifier_->describe().value("registered_user_id").toString(), QString());
    QCOMPARE(notifier_->describe().value("devices").toInt(), 0);

    // A test push answered after the sign-out leaves the next account's count alone.
    signed_in_ = true;
    server_->route("POST", Notifier::TEST_PATH, FakeReply::json(200, QJsonObject{{"sent", 5}}).after_ms(150));
    bool tested = false;
    auto push = [this, &tested]() -> QCoro::Task<> {
        co_await notifier_->test_push();
        tested = true;
    };
    auto testing = push();
    // signed_in_ stays true, as if the next account were in already. Asking "is somebody signed
    // in?" would let the old reply through, so the notifier has to know that a sign-out came
    // between.
    notifier_->on_logged_out();
    QTRY_VERIFY(tested);
    QCOMPARE(notifier_->describe().value("devices").toInt(), 0);

    // The service leaving the app while a reply is awaited drops the reply.
    signed_in_ = true;
    emit plugin_->tokenReceived("dev-token-LATE-3");
    // The second registration of this test; its route still has the 150 ms delay, so the notifier
    // is deleted while the reply is on its way.
    QTRY_COMPARE(server_->requests_to(Notifier::REGISTER_PATH).size(), 2);
    notifier_.reset();
    // Well over the 150 ms, so the late reply arrives inside the test, where a use of the deleted
    // notifier could show.
    QTest::qWait(300);
}

// --- News ------------------------------------------------------------------------------------

namespace {

// Declares the chat client's signal, as ChatClient does.
class FakeChatClient : public QObject {
    Q_OBJECT
signals:
    void message_received(const QString &chat_id, const QJsonObject &message);
};

// Offers nothing but the signal the notifier listens for, enough to check its wiring without a
// real session.
class FakeSession : public QObject {
    Q_OBJECT
signals:
    void logged_out();
};

// Ids are QJsonValue so that a test can pass a number or, with Undefined, leave the key out.
QJsonObject chat(const QJsonValue &id, const QJsonValue &sender, const QString &name, const QString &text)
{
    QJsonObject message{{"senderName", name}, {"text", text}};
    if (!id.isUndefined())
        message.insert("id", id);
    if (!sender.isUndefined())
        message.insert("senderId", sender);
    return message;
}

} // namespace

void TestNotifier::chat_messages()
{
    FakeChatClient chat_client;
    FakeSession session;
    QVERIFY(notifier_->listen_to_chat(&chat_client));
    QVERIFY(notifier_->listen_to_session(&session));
    QObject unrelated;
    // A plain QObject lacks the signal and is refused with false, and so is a null pointer;
    // neither disturbs the two connections made above.
    QVERIFY(!notifier_->listen_to_chat(&unrelated));
    QVERIFY(!notifier_->listen_to_session(nullptr));
    QSignalSpy news(notifier_.get(), &Notifier::push_received);

    // Before the device start nothing is shown.
    emit chat_client.message_received("c1", chat("m0", "u2", "Инструктор", "Рано"));
    QCOMPARE(news.count(), 0);

    QCoro::waitFor(notifier_->init_device());
    // Only chat news is to be counted from here on.
    news.clear();
    emit chat_client.message_received("c1", chat("m1", "u1", "Я", "Своё")); // own message
    emit chat_client.message_received("c1", chat("m1b", 1, "Я", "Своё числом")); // another user's numeric id
    emit chat_client.message_received("c1", chat("m2", "u2", "Инструктор", "Привет"));
    emit chat_client.message_received("c1", chat("m2", "u2", "Инструктор", "Привет")); // the same id again
    emit chat_client.message_received("c2", chat(QJsonValue::Undefined, "u2", "Инструктор", "Без id"));
    emit chat_client.message_received("c2", chat(QJsonValue::Undefined, "u2", "Инструктор", "Без id"));
    // Of the six messages the own one and the repeated "m2" drop out. The sender id 1 is not "u1"
    // and passes, and the two without an id both pass, as there is nothing to tell them apart by:
    // 6 - 2 = 4.
    QCOMPARE(news.count(), 4);
    QCOMPARE(toasts_.texts(),
             QStringList({"Новое сообщение\nЯ: Своё числом", "Новое сообщение\nИнструктор: Привет",
                          "Новое сообщение\nИнструктор: Без id", "Новое сообщение\nИнструктор: Без id"}));
    QCOMPARE(news.at(1).at(0).toString(), QString("Новое сообщение"));
    QCOMPARE(news.at(1).at(2).toJsonObject(), QJsonObject({{"source", "ws"}, {"chatId", "c1"}}));

    // Chat switched off or quiet hours: no toast, the news is still announced.
    rules_.off.insert("chat");
    emit chat_client.message_received("c1", chat("m3", "u2", "Инструктор", "Тихо"));
    rules_.off.clear();
    rules_.quiet = true;
    emit chat_client.message_received("c1", chat("m4", "u2", "Инструктор", "Ночью"));
    // Both were announced, 4 + 2 = 6, while the toasts stay at 4.
    QCOMPARE(news.count(), 6);
    QCOMPARE(toasts_.shown.size(), 4);

    // More than 300 ids remembered: all are forgotten, so an old one shows again.
    rules_.quiet = false;
    // These MAX_SEEN new ids come on top of the earlier ones and so carry the memory past its
    // limit.
    for (int i = 0; i < Notifier::MAX_SEEN; ++i)
        emit chat_client.message_received("c1", chat(QString("bulk-%1").arg(i), "u2", "И", "т"));
    // Read after the bulk messages, which made toasts of their own.
    const int shown = toasts_.shown.size();
    emit chat_client.message_received("c1", chat("m2", "u2", "Инструктор", "Привет"));
    QCOMPARE(toasts_.shown.size(), shown + 1);

    // After the session's sign-out nothing is shown.
    emit session.logged_out();
    QVERIFY(!notifier_->is_started());
    emit chat_client.message_received("c1", chat("m9", "u2", "Инструктор", "Поздно"));
    QCOMPARE(toasts_.shown.size(), shown + 1);
}

// Name and text are joined by ": " only when both are present; otherwise the one that exists
// stands alone.
void TestNotifier::chat_message_bodies_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("body");

    QTest::newRow("name and text") << chat("1", "u2", "Анна", "Жду") << "Анна: Жду";
    QTest::newRow("name only") << chat("2", "u2", "Анна", "") << "Анна";
    QTest::newRow("text only") << chat("3", "u2", "", "Жду") << "Жду";
    QTest::newRow("neither") << chat("4", "u2", "", "") << "";
    // A numeric name becomes "5" and a null text counts as empty. An object as id or a list as
    // sender neither stops the message nor makes it look like one's own.
    QTest::newRow("odd types") << QJsonObject{{"id", QJsonObject{}},
                                              {"senderId", QJsonArray{}},
                                              {"senderName", 5},
                                              {"text", QJsonValue::Null}}
                               << "5";
}

void TestNotifier::chat_message_bodies()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, body);
    QCoro::waitFor(notifier_->init_device());
    QSignalSpy news(notifier_.get(), &Notifier::push_received);
    notifier_->on_chat_message("c1", message);
    QCOMPARE(news.count(), 1);
    QCOMPARE(news.at(0).at(1).toString(), body);
    QCOMPARE(toasts_.shown.size(), 1);
    // With an empty body the toast is the title alone, without a trailing line break.
    QCOMPARE(toasts_.texts().first(), body.isEmpty() ? QString("Новое сообщение") : "Новое сообщение\n" + body);
}

void TestNotifier::plugin_push_messages()
{
    // There is no device start in this test: unlike chat messages, plugin messages are announced
    // and shown without one.
    QSignalSpy news(notifier_.get(), &Notifier::push_received);
    emit plugin_->messageReceived("Занятие перенесено", "На 10:00");
    emit plugin_->messageReceived("", "");
    QCOMPARE(news.count(), 2);
    QCOMPARE(news.at(0).at(2).toJsonObject(), QJsonObject({{"source", "fcm"}}));
    // An empty title is replaced by a general one, so a toast always has text.
    QCOMPARE(news.at(1).at(0).toString(), QString("Уведомление"));
    QCOMPARE(toasts_.texts(), QStringList({"Занятие перенесено\nНа 10:00", "Уведомление"}));

    // Quiet hours or every category off: announced, not shown.
    rules_.quiet = true;
    emit plugin_->messageReceived("Ночью", "");
    rules_.quiet = false;
    // A plugin message brings a title and a body but no category, so here all categories are
    // switched off to silence it.
    for (const QString &category : ScriptedRules::CATEGORIES)
        rules_.off.insert(category);
    emit plugin_->messageReceived("Всё выключено", "");
    QCOMPARE(news.count(), 4);
    QCOMPARE(toasts_.shown.size(), 2);

    // Without a toast sink nothing is shown and nothing breaks.
    rules_.off.clear();
    // The notifier holds only a pointer to the toast sink, and null has to mean "show nothing".
    notifier_->set_toasts(nullptr);
    notifier_->show_local("Без тостов", "");
    QCOMPARE(toasts_.shown.size(), 2);
}

void TestNotifier::describe_keys_and_values()
{
    const QJsonObject idle = notifier_->describe();
    // Equal numbers together with each key found mean that the two sets are the same, so a new key
    // must also be added to DESCRIBE_KEYS.
    QCOMPARE(QStringList(idle.keys()).size(), Notifier::DESCRIBE_KEYS.size());
    for (const QString &key : Notifier::DESCRIBE_KEYS)
        QVERIFY2(idle.contains(key), qPrintable(key));
    QCOMPARE(idle.value("push_enabled").toBool(), false);
    QCOMPARE(idle.value("fcm_available").toBool(), true);
    QCOMPARE(idle.value("notifications_permission").toBool(), true);
    QCOMPARE(idle.value("poll_interval_sec").toDouble(), 60.0);
    QCOMPARE(idle.value("register_refresh_interval_sec").toDouble(), 900.0);
    QCOMPARE(idle.value("ws_local_notifications").toBool(), true);
    // The fallback -5 tells a missing key from a real 0. In the two "ago" values below, -1 stands
    // for "has not happened yet".
    QCOMPARE(idle.value("last_register_ok_at").toInt(-5), 0);
    QCOMPARE(idle.value("last_register_ok_ago_sec").toInt(), -1);
    QCOMPARE(idle.value("last_register_attempt_ago_sec").toInt(), -1);

    school_->model().add_notification(USER, item("a"));
    QCoro::waitFor(notifier_->init_device());
    QTRY_VERIFY(notifier_->is_push_enabled());
    // 42 s is short of the 60 s poll and the 900 s refresh, so nothing else happens in between and
    // both "ago" values must read 42.
    clock_->advance(42'000);
    const QJsonObject started = notifier_->describe();
    QCOMPARE(started.value("push_enabled").toBool(), true);
    QCOMPARE(started.value("fcm_token_cached").toBool(), true);
    QCOMPARE(started.value("fcm_token_length").toInt(), int(TOKEN.size()));
    QCOMPARE(started.value("devices").toInt(), 1);
    QCOMPARE(started.value("unread").toInt(), 1);
    QCOMPARE(started.value("inbox_size").toInt(), 1);
    QCOMPARE(started.value("registered_user_id").toString(), USER);
    QVERIFY(started.value("last_register_ok_at").toInteger() > 0);
    QCOMPARE(started.value("last_register_ok_ago_sec").toInt(), 42);
    QCOMPARE(started.value("last_register_attempt_ago_sec").toInt(), 42);
    QCOMPARE(started.value("register_ok_count").toInt(), 1);
    QCOMPARE(started.value("register_fail_count").toInt(), 0);
    const QByteArray text = QJsonDocument(started).toJson();
    QVERIFY(!text.contains(TOKEN.toUtf8()));
    // Stricter than the line above: not even four characters of the token in a row may appear.
    QVERIFY(holds_no_fragment_of(QString::fromUtf8(text), TOKEN));

    // On Android without the permission to post notifications.
    system_->set_android(true);
    // The bridge and notifier are built anew to see the change to Android, where the fake system
    // has not granted the permission.
    build(true);
    QCOMPARE(notifier_->describe().value("notifications_permission").toBool(), false);
    build(false);
    QCOMPARE(notifier_->describe().value("fcm_available").toBool(), false);
}

// Walks through an early refresh, a success, a failure and a plugin error, so that the lines of
// each are in the log before it is searched.
void TestNotifier::log_lines_carry_the_prefix_and_never_the_token()
{
    notifier_->refresh_token_early();
    QCoro::waitFor(notifier_->init_device());
    QTRY_VERIFY(notifier_->is_push_enabled());
    server_->route("POST", Notifier::REGISTER_PATH, FakeReply::error(500, "", ""));
    // The new token contains the whole of TOKEN, so a leak of either one is found by the same
    // search.
    emit plugin_->tokenReceived(TOKEN + "-2");
    QTRY_COMPARE(notifier_->describe().value("register_fail_count").toInt(), 1);
    emit plugin_->error("SERVICE_NOT_AVAILABLE");

    // Makes sure that the loop below has lines to look at; with an empty log it would pass without
    // checking anything.
    QVERIFY(captured_log.size() >= 5);
    // as_const keeps the range-for from detaching the shared list, that is, from copying it.
    for (const QString &line : std::as_const(captured_log)) {
        QVERIFY2(line.startsWith("[FCM] "), qPrintable(line));
        QVERIFY2(holds_no_fragment_of(line, TOKEN), qPrintable(line));
    }
    const QString log = captured_log.join('\n');
    QVERIFY(log.contains("[FCM] токен устройства обновлён при запуске"));
    QVERIFY(log.contains(QString("token_len=%1").arg(TOKEN.size())));
    QVERIFY(log.contains("[FCM] токен зарегистрирован: user=u1 tokens=1"));
    QVERIFY(log.contains("— повтор через 30 с"));
    // The server sent an empty code, so the client puts in one of its own; the test accepts either
    // of two.
    QVERIFY(notifier_->describe().value("last_register_error").toString().startsWith("HTTP_ERROR: ") ||
            notifier_->describe().value("last_register_error").toString().startsWith("SERVER_ERROR: "));

    // No token yet at the early refresh.
    build(true);
    // Changed after build() and before the first request, so the early refresh finds the plugin
    // without a token.
    plugin_->token_reply = QVariant();
    captured_log.clear();
    notifier_->refresh_token_early();
    QVERIFY(captured_log.contains("[FCM] токен ещё не получен — ждём сигнал token_received"));
}

void TestNotifier::app_services_start_bridge_and_notifier()
{
    // The registry and the plugin are declared outside the inner block, so they outlive the
    // services, which are given only a pointer to the registry.
    PluginRegistry registry;
    FakeCamelPushPlugin plugin;
    plugin.token_reply = TOKEN;
    registry.register_plugin(FirebaseBridge::MESSAGING_NAMES.first(), &plugin);
    AppServices::Options options;
    options.data = dir_->folder();
    options.clock = clock_.get();
    options.system = system_.get();
    options.plugins = &registry;
    {
        // Declared before the services and thus destroyed after them at the end of the block.
        MemoryTokenVault vault;
        options.vault = &vault;
        const std::unique_ptr<AppServices> owned = QCoro::waitFor(AppServices::create(options));
        AppServices &services = *owned;
        QVERIFY(services.firebase().is_available());
        // Compares addresses: the services must use the registry they were given and not one of
        // their own.
        QCOMPARE(&services.plugins(), &registry);
        QCOMPARE(services.notifier().is_push_enabled(), false);
        // The app's return to the foreground reaches the notifier; while idle it starts nothing.
        services.lifecycle().notify_state(Qt::ApplicationSuspended);
        services.lifecycle().notify_state(Qt::ApplicationActive);
        // -1 means that no attempt was ever made. Nobody is signed in to these services, so the
        // return to the foreground has nothing to register.
        QCOMPARE(services.notifier().describe().value("last_register_attempt_ago_sec").toInt(), -1);
    }
    // The desktop build registers no push plugin.
    PluginRegistry desktop;
    register_platform_plugins(desktop);
    QVERIFY(desktop.names().isEmpty());
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
