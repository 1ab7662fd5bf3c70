// The shell's status surfaces driven over the real API client against the fake school server:
// the unread badge with its poll and debounce on the test clock, the notifications card, the
// advertising banner's room and the update card with its link.
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "main/chat_badge.h"
#include "main/launcher_tile.h"
#include "main/main_shell.h"
#include "main/shell_unread.h"
#include "memory_token_holder.h"
#include "platform/clock.h"
#include "school_app_routes.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "services/api_client.h"
#include "services/config.h"
#include "shell_fixtures.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Hands out whatever the test last put into "status". Changing the field tells nobody, so a test
// that wants the card to follow has to send push_state_changed itself, after the new value is in
// place.
class FakePushStatus : public ShellPushStatus {
public:
    QJsonObject status;
    QJsonObject describe() const override { return status; }
};

} // namespace

// Each test sets the session and the server's replies first and then builds the shell, which
// starts its health check, update check and unread count by itself. Two clocks matter here: timers
// and time-outs run on clock_ and move only when a test steps it, while replies travel over
// loopback in real time and are waited for with QTRY macros.
class TestMainShellStatus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void badge_follows_the_counts_data();
    void badge_follows_the_counts();
    void no_chat_no_request();
    void burst_of_events_gives_one_recount();
    void recount_asked_while_running_comes_after_the_debounce();
    void recount_asked_after_a_clear_is_not_lost();
    void recount_for_rights_taken_away_shows_nothing();
    void poll_ticks_and_stops_on_logout();
    void theme_rebuild_keeps_the_count_and_the_timers();
    void a_late_end_of_a_pull_leaves_the_next_one_running();
    void notifications_card_follows_push_and_health();
    void banner_room_follows_the_launcher();
    void update_card_data();
    void update_card();
    void update_is_checked_once_and_survives_a_rebuild();
    void update_button_opens_only_web_addresses_data();
    void update_button_opens_only_web_addresses();
    void pictures_data();
    void pictures();

private:
    void make_shell();
    ChatBadge *badge() const;
    QString status_text() const;

    // Declared in the order they are built, with the shell last. Each object is used by later ones
    // through a plain pointer or reference, so both cleanup() and the implicit destruction take
    // them down from the end.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<SchoolAppRoutes> routes_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<MemoryTokenHolder> holder_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<FakeShellSession> session_;
    std::unique_ptr<ShellChatEvents> events_;
    std::unique_ptr<FakePushStatus> push_;
    std::unique_ptr<FakeBanner> banner_;
    RecordingToasts toasts_;
    std::unique_ptr<KitPlatform> kit_;
    // True between the start of a health check and its result. cleanup() waits on it so that no
    // probe is under way when the client and server are deleted.
    bool probe_pending_ = false;
    std::unique_ptr<MainShell> shell_;
};

void TestMainShellStatus::init()
{
    // The version the update card compares with. update_card() sets others for its rows, so it is
    // put back before each test.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    system_ = std::make_unique<FakeSystemServices>();
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    routes_ = std::make_unique<SchoolAppRoutes>(*server_, QJsonObject());
    config_ = std::make_unique<Config>(dir_->folder(), *system_);
    // The server is started before this, since its address goes into the configuration that the
    // client is then built on.
    config_->save_overrides(server_->base_url(), QString());
    holder_ = std::make_unique<MemoryTokenHolder>();
    api_ = std::make_unique<ApiClient>(*config_, *clock_, holder_.get());
    // The client and the token holder need each other, so the holder is made first, given to the
    // client, and told about the client afterwards.
    holder_->attach(api_.get());
    probe_pending_ = false;
    // Connected before a shell exists, so the very first probe is seen as well.
    connect(api_.get(), &ApiClient::health_check_started, this, [this] { probe_pending_ = true; });
    connect(api_.get(), &ApiClient::health_changed, this, [this] { probe_pending_ = false; });
    session_ = std::make_unique<FakeShellSession>();
    events_ = std::make_unique<ShellChatEvents>();
    push_ = std::make_unique<FakePushStatus>();
    banner_ = std::make_unique<FakeBanner>();
    toasts_.shown.clear();
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

// The shell goes first, while the objects it points to are still alive. The wait in between keeps
// the client and the server up until a probe on its way has come back; the rest follows against
// the order of init().
void TestMainShellStatus::cleanup()
{
    shell_.reset();
    QTRY_VERIFY(!probe_pending_);
    kit_.reset();
    banner_.reset();
    push_.reset();
    events_.reset();
    session_.reset();
    api_.reset();
    holder_.reset();
    config_.reset();
    routes_.reset();
    server_.reset();
    system_.reset();
    clock_.reset();
    dir_.reset();
}

// May be called again within a test to start over with another user. The assignment builds the new
// shell before it deletes the old one, so for a moment both exist on the same client and session.
void TestMainShellStatus::make_shell()
{
    ShellContext context;
    context.session = session_.get();
    context.toasts = &toasts_;
    context.create_screen = [](const QString &layout) -> QWidget * {
        // The settings page needs a stub of its own, because the theme test sends
        // appearance_changed from it.
        if (layout == Config::scene_for_tab(QStringLiteral("settings")))
            return new SettingsStub;
        return new StubSection;
    };
    context.api = api_.get();
    context.clock = clock_.get();
    context.chat_events = events_.get();
    context.push_status = push_.get();
    context.banner = banner_.get();
    context.system = system_.get();
    // This shell has no parent and is not shown except for the pictures, so the tests ask
    // isHidden(), a widget's own flag, and not isVisible(), which would be false throughout.
    shell_ = std::make_unique<MainShell>(std::move(context));
    shell_->resize(400, 800);
}

// Looks the badge up anew on each call, because a theme rebuild replaces the tile. It gives null
// when there is no chat tile or the tile has no badge, which the tests accept as "nothing unread".
ChatBadge *TestMainShellStatus::badge() const
{
    LauncherTile *tile = shell_->tile_of(QStringLiteral("chat"));
    return tile ? tile->findChild<ChatBadge *>() : nullptr;
}

QString TestMainShellStatus::status_text() const
{
    return shell_->findChild<QLabel *>(QStringLiteral("NotificationsStatus"))->text();
}

// --- unread badge ----------------------------------------------------------------------------

void TestMainShellStatus::badge_follows_the_counts_data()
{
    // "counts" is the unread number of each chat as the server lists it. "chats" is how many of
    // them are above zero, "messages" their sum.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("chats");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("no chats") << QList<int>{} << 0 << 0 << QString() << QStringLiteral("Чаты");
    QTest::newRow("all read") << QList<int>{0, 0} << 0 << 0 << QString() << QStringLiteral("Чаты");
    QTest::newRow("seven chats") << QList<int>(7, 2) << 7 << 14 << QStringLiteral("7")
                                 << QStringLiteral("Чаты · непрочитанных: 7");
    // The badge counts chats and not messages: 250 unread in a single chat still read "1".
    QTest::newRow("one chat, many messages")
        << QList<int>{0, 250} << 1 << 250 << QStringLiteral("1") << QStringLiteral("Чаты · непрочитанных: 1");
    // A count of -3 is taken as 0, so the sum is 1 and not -2.
    QTest::newRow("negative counts as read")
        << QList<int>{-3, 1} << 1 << 1 << QStringLiteral("1") << QStringLiteral("Чаты · непрочитанных: 1");
    // From a hundred on the badge stops at "99+" to stay narrow, while the tooltip and the
    // counters keep the full number.
    QTest::newRow("a hundred") << QList<int>(100, 1) << 100 << 100 << QStringLiteral("99+")
                               << QStringLiteral("Чаты · непрочитанных: 100");
}

void TestMainShellStatus::badge_follows_the_counts()
{
    QFETCH(QList<int>, counts);
    QFETCH(int, chats);
    QFETCH(int, messages);
    QFETCH(QString, badge);
    QFETCH(QString, tooltip);
    routes_->serve_unread(counts);
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    QTRY_COMPARE(routes_->chat_list_requests(), 1);
    // The request reaching the server is not enough. The counters change only once the reply has
    // been worked through, which is when the refresh stops running.
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    QCOMPARE(shell_->unread_chat_count(), chats);
    QCOMPARE(shell_->unread_message_count(), messages);
    QCOMPARE(shell_->tile_of(QStringLiteral("chat"))->toolTip(), tooltip);
    if (badge.isEmpty()) {
        // "this->" is needed because the fetched column named "badge" hides the method of that
        // name.
        QVERIFY(!this->badge() || this->badge()->isHidden());
    } else {
        QVERIFY(this->badge() && !this->badge()->isHidden());
        QCOMPARE(this->badge()->text(), badge);
        // The badge lies on top of the tile, so it has to let presses through or a click on it
        // would not open the chat.
        QVERIFY(this->badge()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

// Tries each way a recount could start: the start of the shell, a message, a read receipt, opening
// the chat list, and 61 seconds, which is longer than both the debounce of 2 s and the poll of 60
// s. Neither the guest nor the student without the right to chat may cause a request, and no timer
// may be left running.
void TestMainShellStatus::no_chat_no_request()
{
    routes_->serve_unread({3});
    // A guest, then a student whom the server does not let chat (the tile exists all the same).
    make_shell();
    emit events_->message_received();
    clock_->advance(61000);
    session_->sign_in(QStringLiteral("student"), {"home", "chat"}, false);
    make_shell();
    QVERIFY(shell_->tile_of(QStringLiteral("chat")));
    emit events_->read_received();
    shell_->_open_chat_list();
    clock_->advance(61000);
    QTRY_VERIFY(!probe_pending_);
    QCOMPARE(routes_->chat_list_requests(), 0);
    QCOMPARE(shell_->unread_chat_count(), 0);
    QVERIFY(!badge() || badge()->isHidden());
    QVERIFY(!shell_->unread()->poll_timer()->is_active());
    QVERIFY(!shell_->unread()->debounce_timer()->is_active());
}

// Ten events come 100 ms apart, the last at 900 ms, and the clock stands at 1000 ms after the
// loop. Another 1899 ms make 1999 ms since the last event, so the recount is still due; one more
// completes the two seconds. Had the first event set the time, it would have gone out at 2000 ms,
// well inside that long step.
void TestMainShellStatus::burst_of_events_gives_one_recount()
{
    routes_->serve_unread({1});
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    QTRY_COMPARE(routes_->chat_list_requests(), 1);
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    routes_->serve_unread({1, 1});
    for (int i = 0; i < 10; ++i) {
        emit events_->message_received();
        clock_->advance(100);
    }
    // Two seconds after the last event, not after the first.
    clock_->advance(1899);
    QVERIFY(shell_->unread()->debounce_timer()->is_active());
    QCOMPARE(routes_->chat_list_requests(), 1);
    clock_->advance(1);
    QTRY_COMPARE(shell_->unread_chat_count(), 2);
    QCOMPARE(routes_->chat_list_requests(), 2);
}

void TestMainShellStatus::a_late_end_of_a_pull_leaves_the_next_one_running()
{
    // Each reply takes 400 ms of real time, which leaves room to step the test clock while a
    // recount is under way.
    server_->route("GET", QStringLiteral("/chats"), [](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{{"chats", QJsonArray{}}}).after_ms(400);
    });
    // The client's own time-out (on the same clock) stays out of the way of the pull's.
    api_->set_request_timeout_ms(10 * PullToRefresh::MAX_REFRESH_MS);
    session_->sign_in(QStringLiteral("student"), {"home", "chat"}, true);
    make_shell();
    // Lets the recount of the shell's start finish first, so that the next one seen running
    // belongs to the first pull.
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    PullToRefresh *pull = UIKit::pull_refresh_of(shell_->findChild<QScrollArea *>(QStringLiteral("Launcher")));
    QVERIFY(pull);
    // The first pull's recount hangs past the safety stop, which ends that pull.
    pull->start_refresh();
    QTRY_VERIFY(shell_->unread()->refresh_running());
    clock_->advance(PullToRefresh::MAX_REFRESH_MS);
    QVERIFY(!pull->is_refreshing());
    // The user pulls again just as that recount answers: the late end of the first pull must
    // not end the second, whose own recount goes out after it.
    bool pulled_again = false;
    connect(api_.get(), &ApiClient::request_finished, this, [&](int, bool, const QJsonValue &data) {
        // Other replies pass through the same signal, so the one with "chats" in it is picked out.
        // The flag lets only the first such reply pull again; otherwise each recount would start
        // another.
        if (!pulled_again && data.toObject().contains(QStringLiteral("chats"))) {
            pulled_again = true;
            pull->start_refresh();
        }
    });
    QTRY_VERIFY(pulled_again && shell_->unread()->refresh_running());
    QCOMPARE(pull->refresh_count(), 2);
    // With the shortest spin time over, nothing but the second recount can keep the pull going, so
    // it must still be refreshing here and end together with that recount.
    clock_->advance(PullToRefresh::MIN_SPIN_MS);
    QVERIFY(pull->is_refreshing());
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    QVERIFY(!pull->is_refreshing());
    // One request from the start of the shell and one from each of the two pulls.
    QCOMPARE(server_->requests_to(QStringLiteral("/chats")).size(), 3);
}

// Asks twice while the first recount is on its way. Neither call sends a request at once; together
// they leave one wish, which the end of the running recount turns into a started debounce. Two
// seconds later exactly one request follows, and the debounce is not started again after it.
void TestMainShellStatus::recount_asked_while_running_comes_after_the_debounce()
{
    int requests = 0;
    server_->route("GET", QStringLiteral("/chats"), [&requests](const RecordedRequest &) {
        ++requests;
        return FakeReply::json(200, QJsonObject{{"chats", QJsonArray{QJsonObject{{"unreadCount", requests}}}}})
            .after_ms(150);
    });
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    // The first recount comes from the start of the shell itself.
    QTRY_COMPARE(requests, 1);
    QVERIFY(shell_->unread()->refresh_running());
    shell_->_refresh_unread_chats();
    shell_->_refresh_unread_chats();
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    QCOMPARE(requests, 1);
    // The wanted recount waits for the debounce; asking twice gave one.
    QVERIFY(shell_->unread()->debounce_timer()->is_active());
    clock_->advance(2000);
    QTRY_COMPARE(requests, 2);
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    QVERIFY(!shell_->unread()->debounce_timer()->is_active());
}

// Differs from the test before in that the running reply has lost its worth: clear() must make the
// shell ignore it, while the wish voiced after the clear still has to survive its arrival.
void TestMainShellStatus::recount_asked_after_a_clear_is_not_lost()
{
    int requests = 0;
    server_->route("GET", QStringLiteral("/chats"), [&requests](const RecordedRequest &) {
        ++requests;
        return FakeReply::json(200, QJsonObject{{"chats", QJsonArray{QJsonObject{{"unreadCount", 3}}}}}).after_ms(150);
    });
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    QTRY_COMPARE(requests, 1);
    QVERIFY(shell_->unread()->refresh_running());
    // The counts are cleared while a recount is on its way, and a new one is asked for at once:
    // the old reply is dropped, the new recount still comes.
    shell_->unread()->clear();
    shell_->_refresh_unread_chats();
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    // The dropped reply reported an unread chat, so a count of zero shows that it was not applied.
    QCOMPARE(shell_->unread_chat_count(), 0);
    QVERIFY(shell_->unread()->debounce_timer()->is_active());
    clock_->advance(2000);
    QTRY_COMPARE(requests, 2);
    // One chat with three unread messages counts as 1.
    QTRY_COMPARE(shell_->unread_chat_count(), 1);
}

// The right is checked again when the reply lands and when a new recount is asked for. The reply
// under way is therefore not shown, and the second call sends nothing, so the server sees a single
// request.
void TestMainShellStatus::recount_for_rights_taken_away_shows_nothing()
{
    int requests = 0;
    server_->route("GET", QStringLiteral("/chats"), [&requests](const RecordedRequest &) {
        ++requests;
        return FakeReply::json(200, QJsonObject{{"chats", QJsonArray{QJsonObject{{"unreadCount", 3}}}}}).after_ms(150);
    });
    session_->sign_in(QStringLiteral("student"), {"home", "chat"}, true);
    make_shell();
    QTRY_COMPARE(requests, 1);
    QVERIFY(shell_->unread()->refresh_running());
    // The right to chat is taken away while the count is on its way.
    session_->sign_in(QStringLiteral("student"), {"home", "chat"}, false);
    shell_->_refresh_unread_chats();
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    QCOMPARE(shell_->unread_chat_count(), 0);
    QCOMPARE(requests, 1);
}

// Checks the one-minute poll through a tick and a logout. The timer pointer is kept across the
// logout, since signing out stops the timer and does not delete it.
void TestMainShellStatus::poll_ticks_and_stops_on_logout()
{
    routes_->serve_unread({4});
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    ClockTimer *poll = shell_->unread()->poll_timer();
    QCOMPARE(poll->objectName(), QStringLiteral("ChatPollTimer"));
    QCOMPARE(shell_->unread()->debounce_timer()->objectName(), QStringLiteral("ChatRefreshTimer"));
    QVERIFY(poll->is_active());
    QCOMPARE(poll->interval_ms(), 60000);
    // One chat with four unread messages gives a chat count of 1.
    QTRY_COMPARE(shell_->unread_chat_count(), 1);
    clock_->advance(60000);
    QTRY_COMPARE(routes_->chat_list_requests(), 2);
    QTRY_VERIFY(!shell_->unread()->refresh_running());

    // A recount on its way when the user signs out does not bring the count back. Its reply is
    // held back on the real clock, so stepping the test clock cannot let it land early.
    routes_->delay_chat_list(1500);
    clock_->advance(60000);
    QVERIFY(shell_->unread()->refresh_running());
    emit session_->logged_out();
    QVERIFY(!poll->is_active());
    // Checked twice: here the logout itself sets the count to zero, and below, after the late
    // reply has landed, it must still be zero.
    QCOMPARE(shell_->unread_chat_count(), 0);
    QTRY_VERIFY(!shell_->unread()->refresh_running());
    QCOMPARE(shell_->unread_chat_count(), 0);
    QVERIFY(badge()->isHidden());
}

// The unread counter lives apart from the widgets. A change of theme builds new tiles, but the
// poll timer stays the very same object and still runs, and the new tile shows the old count
// without waiting for a recount.
void TestMainShellStatus::theme_rebuild_keeps_the_count_and_the_timers()
{
    routes_->serve_unread(QList<int>(7, 1));
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    QTRY_COMPARE(shell_->unread_chat_count(), 7);
    ClockTimer *poll = shell_->unread()->poll_timer();
    // Turns null when the old tile is deleted, which is how the test sees that the rebuild has
    // really taken place.
    QPointer<LauncherTile> old_tile = shell_->tile_of(QStringLiteral("chat"));
    QVERIFY(shell_->_open_section(QStringLiteral("settings")));
    // Sends the stub's signal by name, as the settings page does when another theme is picked;
    // page_of() gives no more than a plain widget to call on.
    QMetaObject::invokeMethod(shell_->page_of(QStringLiteral("settings")), "appearance_changed",
                              Q_ARG(QString, UIKit::MODE_LIGHT));
    QTRY_VERIFY(!old_tile);
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("settings"));
    QCOMPARE(shell_->unread()->poll_timer(), poll);
    QVERIFY(poll->is_active());
    QCOMPARE(badge()->text(), QStringLiteral("7"));
    QCOMPARE(shell_->tile_of(QStringLiteral("chat"))->toolTip(), QStringLiteral("Чаты · непрочитанных: 7"));
}

// --- notifications card and banner ----------------------------------------------------------

void TestMainShellStatus::notifications_card_follows_push_and_health()
{
    make_shell();
    QCOMPARE(status_text(), QStringLiteral("Войдите, чтобы получать уведомления о занятиях и чате"));
    QCOMPARE(shell_->findChild<QLabel *>(QStringLiteral("NotificationsTitle"))->text(), QStringLiteral("Уведомления"));
    QVERIFY(!shell_->findChild<QWidget *>(QStringLiteral("NotificationsCard"))->isHidden());
    shell_.reset();
    // The probe of the first shell has to end before the address is changed below, so that its
    // good result is not mixed up with the failed one expected later.
    QTRY_VERIFY(!probe_pending_);

    // Before the first health result the card reads as online.
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    push_->status = {{"push_enabled", false}, {"fcm_available", false}};
    config_->save_overrides(FakeSchoolServer::closed_base_url(), QString());
    make_shell();
    QCOMPARE(status_text(), QStringLiteral("Уведомления приходят только в приложении"));
    push_->status = {{"push_enabled", true}};
    // The value is set before the signal is sent, because the card reads describe() again when it
    // hears it.
    emit push_->push_state_changed(true);
    QCOMPARE(status_text(), QStringLiteral("Уведомления включены"));
    QTRY_VERIFY(api_->health_checked() && !api_->health_online());
    QCOMPARE(status_text(), QStringLiteral("Нет сети"));
    QCOMPARE(shell_->notifications_status_text(), QStringLiteral("Нет сети"));
}

// Two things are followed here. The height kept free in the launcher depends on whether a banner
// is there, 120 or 0, and the show and hide calls depend on whether the launcher is in front.
void TestMainShellStatus::banner_room_follows_the_launcher()
{
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    make_shell();
    QWidget *space = shell_->findChild<QWidget *>(QStringLiteral("BannerSpace"));
    QCOMPARE(banner_->calls.first(), QStringLiteral("init"));
    QCOMPARE(banner_->calls.last(), QStringLiteral("show"));
    QCOMPARE(space->minimumHeight(), 0);
    banner_->visible = true;
    emit banner_->banner_changed(true);
    QCOMPARE(space->minimumHeight(), 120);
    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    QCOMPARE(banner_->calls.last(), QStringLiteral("hide"));
    // The banner goes away while a section covers the launcher, and the room is given back all the
    // same.
    banner_->visible = false;
    emit banner_->banner_changed(false);
    QCOMPARE(space->minimumHeight(), 0);
    shell_->_show_launcher(true);
    QCOMPARE(banner_->calls.last(), QStringLiteral("show"));
    // The first-run tour hides the launcher, and the banner with it.
    QVERIFY(QMetaObject::invokeMethod(shell_.get(), "_on_onboarding_requested"));
    QVERIFY(shell_->onboarding());
    QCOMPARE(banner_->calls.last(), QStringLiteral("hide"));
    shell_.reset();

    // Only a signed-in student starts the advertising service.
    banner_->calls.clear();
    session_->sign_in(QStringLiteral("teacher"), {"home"}, false);
    make_shell();
    QVERIFY(!banner_->calls.contains(QStringLiteral("init")));
    QCOMPARE(banner_->calls.last(), QStringLiteral("show"));
}

// --- update prompt -------------------------------------------------------------------------

void TestMainShellStatus::update_card_data()
{
    // "installed" is the application's own version and "android" the entry the server sends for
    // the platform. The card appears when "latest" is newer, 1.2.0 against 1.1.0, and adds the
    // mandatory sentence when the installed version is below "minSupported".
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QJsonObject>("android");
    QTest::addColumn<QString>("text"); // empty: no card
    const QString mandatory = QStringLiteral(" Обновление обязательное: эта версия больше не поддерживается.");
    QTest::newRow("up to date") << "1.1.0" << QJsonObject{{"latest", "1.1.0"}} << QString();
    QTest::newRow("optional") << "1.1.0" << QJsonObject{{"latest", "1.2.0"}}
                              << QStringLiteral(
                                     "Доступна новая версия — обновите приложение. У вас 1.1.0, доступна 1.2.0.");
    QTest::newRow("mandatory") << "1.1.0" << QJsonObject{{"latest", "1.2.0"}, {"minSupported", "1.2.0"}}
                               << QStringLiteral("Доступна новая версия — обновите приложение. У вас 1.1.0, доступна "
                                                 "1.2.0.") +
            mandatory;
    // A package without a version counts as 0.0.0, so even 0.1 is newer and brings the card up.
    QTest::newRow("package without a version") << "" << QJsonObject{{"latest", "0.1"}}
                                               << QStringLiteral("Доступна новая версия — обновите приложение. "
                                                                 "У вас 0.0.0, доступна 0.1.");
    QTest::newRow("no android entry") << "1.1.0" << QJsonObject() << QString();
}

void TestMainShellStatus::update_card()
{
    QFETCH(QString, installed);
    QFETCH(QJsonObject, android);
    QFETCH(QString, text);
    QCoreApplication::setApplicationVersion(installed);
    routes_->set_android(android);
    // Set up before the shell, because the update check starts with it and its reply might
    // otherwise be missed.
    QSignalSpy finished(api_.get(), &ApiClient::request_finished);
    const QJsonValue body = android.isEmpty() ? QJsonObject() : QJsonObject{{"android", android}};
    make_shell();
    // Several requests finish in this time, so the reply to the version check is recognised by its
    // body. A row without a card has no visible change to wait for; only the arrival of this reply
    // makes the check for a hidden card mean anything.
    QTRY_VERIFY(std::any_of(finished.cbegin(), finished.cend(),
                            [&body](const QList<QVariant> &args) { return args.at(2).toJsonValue() == body; }));
    QWidget *card = shell_->findChild<QWidget *>(QStringLiteral("UpdateCard"));
    QLabel *label = card->findChild<QLabel *>(QStringLiteral("UpdateText"));
    if (text.isEmpty()) {
        // The reply is in; the shell has its turn before we look.
        QCoreApplication::processEvents();
        QVERIFY(card->isHidden());
        QVERIFY(label->text().isEmpty());
    } else {
        QTRY_VERIFY(!card->isHidden());
        QCOMPARE(label->text(), text);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("UpdateTitle"))->text(),
                 QStringLiteral("Обновление приложения"));
        QCOMPARE(card->findChild<QAbstractButton *>(QStringLiteral("UpdateAction"))->text(),
                 QStringLiteral("Скачать обновление"));
    }
    // The update is announced by the card alone, without a toast.
    QVERIFY(toasts_.shown.isEmpty());
}

// The answer is kept by the shell and not by the card, so the second check sends nothing and the
// card built after the theme change appears filled, with its button still leading to the server's
// address.
void TestMainShellStatus::update_is_checked_once_and_survives_a_rebuild()
{
    routes_->set_android({{"latest", "2.0"}, {"url", "https://x.test/get"}});
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    make_shell();
    QTRY_VERIFY(!shell_->findChild<QWidget *>(QStringLiteral("UpdateCard"))->isHidden());
    QVERIFY(shell_->update_checked());
    shell_->_check_for_update();
    shell_->rebuild_for_theme();
    // The old card is deleted a little later than the new one is made. Waiting until one is left
    // makes sure that the lookup by name below finds the new one.
    QTRY_COMPARE(shell_->findChildren<QWidget *>(QStringLiteral("UpdateCard")).size(), 1);
    QWidget *card = shell_->findChild<QWidget *>(QStringLiteral("UpdateCard"));
    QVERIFY(!card->isHidden());
    QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("UpdateAction")), Qt::LeftButton);
    QCOMPARE(system_->opened_urls, QStringList{"https://x.test/get"});
    QCOMPARE(server_->requests_to("/app/version").size(), 1);
}

void TestMainShellStatus::update_button_opens_only_web_addresses_data()
{
    // "url" is what the server sends, "system_opens" whether the system says it opened the
    // address, and "opened" the address it must have been given. Both http and https count as web
    // addresses; anything else is replaced by the default.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("system_opens");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("server's page") << "https://x.test/get" << true << "https://x.test/get" << QStringList{};
    QTest::newRow("no page: the default") << "" << true << MainShell::DEFAULT_UPDATE_URL << QStringList{};
    QTest::newRow("not a web address: the default")
        << "file:///sdcard/app.apk" << true << MainShell::DEFAULT_UPDATE_URL << QStringList{};
    // The address is handed over all the same, and only the refusal of the system brings the
    // toast.
    QTest::newRow("system refuses") << "http://x.test/get" << false << "http://x.test/get"
                                    << QStringList{"Не удалось открыть ссылку на обновление"};
}

void TestMainShellStatus::update_button_opens_only_web_addresses()
{
    QFETCH(QString, url);
    QFETCH(bool, system_opens);
    QFETCH(QString, opened);
    QFETCH(QStringList, toasts);
    // The default takes the place of an address that is turned down, so it has to be a web address
    // itself.
    QVERIFY(MainShell::DEFAULT_UPDATE_URL.startsWith(QLatin1String("https://")));
    routes_->set_android({{"latest", "2.0"}, {"url", url}});
    system_->open_result = system_opens;
    make_shell();
    QWidget *card = shell_->findChild<QWidget *>(QStringLiteral("UpdateCard"));
    QTRY_VERIFY(!card->isHidden());
    shell_->_on_update_pressed();
    QCOMPARE(system_->opened_urls, QStringList{opened});
    QCOMPARE(toasts_.texts(), toasts);
}

// Pictures of the launcher with the offline banner, the badge and the update card, for a look
// by eye; written only when ZORVEL_PICTURES_DIR names a folder.
void TestMainShellStatus::pictures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("scale");
    // Starting at 1.0 keeps the result at normal size or above, whatever the presets hold. The
    // rows then cover both themes, each at normal size and at the largest preset, where text is
    // most likely to run out of room.
    double largest = 1.0;
    for (const QJsonObject &preset : SettingsStore::scale_presets())
        largest = qMax(largest, preset.value(QStringLiteral("value")).toDouble());
    for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT}) {
        for (const double scale : {1.0, largest})
            QTest::addRow("%s-%.2f", qPrintable(mode), scale) << mode << scale;
    }
}

void TestMainShellStatus::pictures()
{
    const QString folder = qEnvironmentVariable("ZORVEL_PICTURES_DIR");
    if (folder.isEmpty())
        QSKIP("ZORVEL_PICTURES_DIR is not set");
    QFETCH(QString, mode);
    QFETCH(double, scale);
    // Scale and theme are set before the shell is built, so its widgets are made with them from
    // the start.
    UiScale::set_factor(scale);
    UIKit::set_theme_mode(mode);
    // The server answers everything but its health, which times out: offline, with the card.
    FakeReply silent;
    silent.never = true;
    // Takes the place of the health route from init().
    server_->route("GET", "/health", silent);
    routes_->serve_unread(QList<int>(12, 1));
    // The installed 1.1.0 is below the supported 1.2.0, so the picture shows the longer, mandatory
    // text.
    routes_->set_android({{"latest", "1.4.0"}, {"minSupported", "1.2.0"}});
    session_->sign_in(QStringLiteral("student"), {"home", "slots", "tickets", "help"}, true);
    session_->profile.insert(QStringLiteral("schoolName"), QStringLiteral("Автошкола «Старт»"));
    push_->status = {{"fcm_available", false}};
    make_shell();
    shell_->resize(412, 915);
    shell_->show();
    // The card and the count have to be in before the clock is stepped: the client's time-outs run
    // on the same clock, and the long step below could end these requests too.
    QTRY_VERIFY(!shell_->findChild<QWidget *>(QStringLiteral("UpdateCard"))->isHidden());
    QTRY_COMPARE(shell_->unread_chat_count(), 12);
    // The time-out is given in seconds and the clock counts milliseconds.
    clock_->advance(qint64(ApiClient::HEALTH_TIMEOUT * 1000));
    QTRY_VERIFY(api_->health_checked() && !api_->health_online());
    QVERIFY(!shell_->findChild<QWidget *>(QStringLiteral("OfflineBanner"))->isHidden());
    // The launcher scrolled to its end, so the update card is in the picture too.
    auto *launcher = shell_->findChild<QScrollArea *>(QStringLiteral("Launcher"));
    // Lets the layout settle first, since the scroll bar's maximum used below depends on the final
    // height of the launcher.
    QCoreApplication::processEvents();
    const QString name = QStringLiteral("%1/launcher-%2-%3").arg(folder, mode).arg(scale, 0, 'f', 2);
    QVERIFY(shell_->grab().save(name + QStringLiteral("-top.png")));
    launcher->verticalScrollBar()->setValue(launcher->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QVERIFY(shell_->grab().save(name + QStringLiteral("-end.png")));
    shell_.reset();
    // cleanup() does not reset the scale in this class, so it is put back here, after the shell
    // drawn with it is gone.
    UiScale::set_factor(1.0);
}

// Runs the slots of the class under an application object. The generated meta-object code is
// included below it because the class is defined in this .cpp file.
QTEST_MAIN(TestMainShellStatus)
#include "tst_main_shell_status.moc"
