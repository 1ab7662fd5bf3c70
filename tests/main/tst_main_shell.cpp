/*
 * Drives a real MainShell and checks what it shows and what it asks of its neighbours. init()
 * builds the neighbours, a test scripts the session, and make_shell() hands everything over in a
 * ShellContext; the session comes first because the shell reads it while it is built. Pages come
 * from the factories in registry_, which note them in stubs_, so a test can emit a page's signals
 * and watch the result. Animations follow the test clock, but deferred deletion and the health
 * probe need the event loop, hence the QTRY macros.
 */
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "main/content_area.h"
#include "main/launcher_tile.h"
#include "main/main_shell.h"
#include "main/shell_contract.h"
#include "main/tab_keys.h"
#include "memory_token_holder.h"
#include "platform/app_lifecycle.h"
#include "services/api_client.h"
#include "services/config.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "shell_fixtures.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "ui/busy_overlay.h"
#include "ui/kit_dialog.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using Keys = QStringList;

namespace {

// The one layout that has_screen accepts in make_shell(), so a switch to another layout would end
// in an error toast and not in switches_.
const QString LOGIN = QStringLiteral("scenes/auth/login");

// Returns a new widget without a parent, owned by whoever asked for it. A layout that is not
// listed still gets a plain section and not null, so a test that wants a page to fail has to
// change registry_ instead.
QWidget *make_stub_for(const QString &layout)
{
    if (layout == QLatin1String("scenes/tabs/home_tab"))
        return new HomeStub;
    if (layout == QLatin1String("scenes/tabs/instructor_tab") || layout == QLatin1String("scenes/tabs/theory_tab"))
        return new ContentStub;
    if (layout == QLatin1String("scenes/tabs/tickets_tab"))
        return new TicketsStub;
    if (layout == QLatin1String("scenes/tabs/help_tab"))
        return new HelpStub;
    if (layout == QLatin1String("scenes/staff/students_tab"))
        return new StudentsStub;
    if (layout == QLatin1String("scenes/chat/chat_tab"))
        return new ChatTabStub;
    if (layout == QLatin1String("scenes/settings/settings_tab"))
        return new SettingsStub;
    if (layout == QLatin1String("scenes/chat/chat_window"))
        return new ChatWindowStub;
    if (layout == QLatin1String("scenes/onboarding/onboarding_overlay"))
        return new OnboardingStub;
    if (layout == QLatin1String("scenes/schedule/journal_tab") ||
        layout == QLatin1String("scenes/schedule/schedule_tab") || layout == QLatin1String("scenes/staff/users_tab"))
        return new LoginOnlyStub;
    // authors, the help screen: nothing to declare.
    return new StubSection;
}

// Holds just the keys that a session can permit. The chat depends on can_chat(), and settings,
// authors and exit are added by the shell itself, so they are not part of this list.
const Keys ALL_PERMITTED = {"home", "instructor", "theory", "journal", "slots", "students", "users", "tickets", "help"};

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each row of a
// function that has a _data partner. The object itself lives through the whole run, so plain
// members such as toasts_ and switches_ keep their contents unless init() empties them.
class TestMainShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tab_keys_data();
    void tab_keys();
    void guest_launcher_has_four_tiles_with_exit_in_danger();
    void failing_sections_get_placeholders_and_one_toast();
    void no_keys_gives_the_empty_page_and_label();
    void exit_and_unknown_keys_data();
    void exit_and_unknown_keys();
    void rebuild_keeps_or_leaves_the_open_section();
    void column_rule_data();
    void column_rule();
    void resize_switches_columns_without_rebuilding_tiles();
    void captions_fit_their_tiles_at_every_scale_data();
    void captions_fit_their_tiles_at_every_scale();
    void open_and_return_slide_and_pulse();
    void tile_press_pulses_twice_and_opens();
    void theme_switch_rebuilds_the_shell_and_keeps_its_layers();
    void sections_declare_signal_subsets_data();
    void sections_declare_signal_subsets();
    void shell_signals_data();
    void shell_signals();
    void redirect_rules_data();
    void redirect_rules();
    void peer_and_chat_rules_data();
    void peer_and_chat_rules();
    void chat_window_without_operations();
    void chat_window_closed_hides_it();
    void tickets_are_opened_by_id();
    void onboarding_is_shown_finished_and_restarted();
    void help_screen_does_not_stack();
    void logout_confirm_switches_once_while_logged_out_arrives();
    void logout_cancel_discards_the_dialog();
    void sign_out_covers_the_shell_until_it_ends();
    void forced_logout_switches_to_sign_in();
    void failed_screen_switch_toasts_data();
    void failed_screen_switch_toasts();
    void back_from_a_section_data();
    void back_from_a_section();
    void back_keys_dismiss_the_logout_question();
    void start_up_connects_chat_fetches_inbox_and_watches_health();
    void offline_banner_follows_the_server();
    void saved_theme_is_applied_at_start();
    void resume_refreshes_the_shell();

private:
    void make_shell();
    // Gives the page most recently made for the key, or null if there was none or it has been
    // deleted since. After a rebuild the same key names the new page, so a test that needs the old
    // one has to keep its own pointer.
    QWidget *stub(const QString &key) const { return stubs_.value(key); }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<MemoryTokenHolder> holder_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<FakeShellSession> session_;
    std::unique_ptr<RecordingChatLink> chat_;
    RecordingToasts toasts_;
    // Maps a layout path to the factory that makes its widget. Tests remove an entry, or put in
    // another factory, before make_shell() to play a broken or different page.
    QHash<QString, std::function<QWidget *()>> registry_;
    // Sections are filed under their tab key; the chat window, the tour and the help screen under
    // their layout path. QPointer turns null by itself when the shell deletes the page, so a dead
    // entry can be told from a live one.
    QHash<QString, QPointer<QWidget>> stubs_;
    QStringList switches_;
    // What change_screen answers: 0 for a screen that opened, anything else for a failure whose
    // code the shell puts into its toast.
    int switch_code_ = 0;
    int taps_ = 0;
    int inbox_fetches_ = 0;
    // Zero stands for a width not measured yet, and the shell then goes by its own width.
    double visible_width_ = 0.0;
    // True from health_check_started until the next health_changed; cleanup() waits on it before
    // it takes the client apart.
    bool probe_pending_ = false;
    // Declared last and so destroyed first: the shell holds plain pointers to the objects above,
    // and its callbacks write to the counters.
    std::unique_ptr<MainShell> shell_;
};

void TestMainShell::init()
{
    dir_ = std::make_unique<TempDataFolder>();
    clock_ = std::make_unique<TestClock>();
    system_ = std::make_unique<FakeSystemServices>();
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    config_ = std::make_unique<Config>(dir_->folder(), *system_);
    config_->save_overrides(server_->base_url(), QString());
    holder_ = std::make_unique<MemoryTokenHolder>();
    api_ = std::make_unique<ApiClient>(*config_, *clock_, holder_.get());
    // Client and holder refer to each other. The client takes the holder in its constructor, so
    // the way back can only be closed once the client exists.
    holder_->attach(api_.get());
    probe_pending_ = false;
    connect(api_.get(), &ApiClient::health_check_started, this, [this] { probe_pending_ = true; });
    connect(api_.get(), &ApiClient::health_changed, this, [this] { probe_pending_ = false; });
    settings_ = std::make_unique<SettingsStore>(config_->settings_path(), *clock_, 1);
    // A fresh data folder would count as a first start, and the tour would then cover the launcher
    // of a signed-in shell. The onboarding test takes this back for itself.
    settings_->set_onboarding_done(true);
    session_ = std::make_unique<FakeShellSession>();
    chat_ = std::make_unique<RecordingChatLink>();
    toasts_.shown.clear();
    registry_.clear();
    stubs_.clear();
    // Registers a factory for each section that has a layout; a key without one has no page to
    // make.
    for (const QString &key : Config::TABS) {
        const QString layout = Config::scene_for_tab(key);
        if (layout.isEmpty())
            continue;
        // key and layout are captured by value because the factory runs long after the loop
        // variables are gone. Each call makes a new page and overwrites the entry in stubs_, which
        // is how a rebuild becomes visible to a test.
        registry_.insert(layout, [this, key, layout] {
            QWidget *page = make_stub_for(layout);
            stubs_.insert(key, page);
            return page;
        });
    }
    for (const QString &layout :
         {MainShell::CHAT_WINDOW_LAYOUT, MainShell::ONBOARDING_LAYOUT, MainShell::HELP_LAYOUT}) {
        registry_.insert(layout, [this, layout] {
            QWidget *page = make_stub_for(layout);
            stubs_.insert(layout, page);
            return page;
        });
    }
    switches_.clear();
    switch_code_ = 0;
    taps_ = 0;
    inbox_fetches_ = 0;
    visible_width_ = 0.0;
    kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
    // The theme mode is static state of UIKit and outlives the shell. Without this line, a test
    // that switched to light would decide the colours of the next one.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

void TestMainShell::cleanup()
{
    // The shell goes first, while the session, the client and the settings that it points to still
    // exist.
    shell_.reset();
    // The factor is shared by the whole process, and a failed check leaves its test at once,
    // before the test's own reset at the end.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    // A probe on its way is let finish, so that no request outlives the client.
    QTRY_VERIFY(!probe_pending_);
    chat_.reset();
    session_.reset();
    settings_.reset();
    // The client goes before the holder, the configuration and the clock, which it was given by
    // reference or pointer.
    api_.reset();
    holder_.reset();
    config_.reset();
    server_.reset();
    kit_.reset();
    system_.reset();
    clock_.reset();
    dir_.reset();
}

// Builds the shell from the state the fixture has at this moment. A test that needs a second shell
// resets shell_ first: the assignment alone would build the new one before destroying the old, and
// both would then be connected to the same session.
void TestMainShell::make_shell()
{
    ShellContext context;
    context.session = session_.get();
    context.toasts = &toasts_;
    // A layout with no entry yields an empty function and so null, the same answer as a factory
    // that returns null. The shell has to put up with both.
    context.create_screen = [this](const QString &layout) -> QWidget * {
        const auto factory = registry_.value(layout);
        return factory ? factory() : nullptr;
    };
    context.has_screen = [](const QString &layout) { return layout == LOGIN; };
    // The request is noted before the code is returned, so a refused switch is listed in switches_
    // too.
    context.change_screen = [this](const QString &layout) {
        switches_ << layout;
        return switch_code_;
    };
    context.chat = chat_.get();
    context.api = api_.get();
    context.settings = settings_.get();
    context.fetch_inbox = [this] { ++inbox_fetches_; };
    context.haptic_tap = [this] { ++taps_; };
    context.visible_width = [this] { return visible_width_; };
    shell_ = std::make_unique<MainShell>(std::move(context));
    // At this size the launcher starts on the phone side of the column rule.
    shell_->resize(400, 800);
}

// --- tab keys --------------------------------------------------------------------------------

void TestMainShell::tab_keys_data()
{
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<QString>("role");
    QTest::addColumn<Keys>("permitted");
    QTest::addColumn<bool>("can_chat");
    QTest::addColumn<Keys>("expected");

    // The signed-out session still offers "tickets"; the other three keys come from the shell.
    QTest::newRow("guest") << false << QString() << Keys{} << false << Keys{"tickets", "settings", "authors", "exit"};
    // The chat key is put in its place between tickets and help, not added at the end: the order
    // follows the shell's own table.
    QTest::newRow("student with chat") << true << "student" << Keys{"home", "slots", "tickets", "help"} << true
                                       << Keys{"home", "slots",    "tickets", "chat",
                                               "help", "settings", "authors", "exit"};
    QTest::newRow("student without chat") << true << "student" << Keys{"home", "tickets"} << false
                                          << Keys{"home", "tickets", "settings", "authors", "exit"};
    // A student is not given the journal unasked, but keeps it when the server permits it.
    QTest::newRow("student permitted the journal") << true << "student" << Keys{"home", "journal"} << false
                                                   << Keys{"home", "journal", "settings", "authors", "exit"};
    // The journal appears although the permitted list lacks it: the teacher role brings it. The
    // administrator rows below show that a higher role does not.
    QTest::newRow("teacher without chat")
        << true << "teacher" << Keys{"slots", "students", "tickets"} << false
        << Keys{"journal", "slots", "students", "tickets", "settings", "authors", "exit"};
    QTest::newRow("teacher with chat") << true << "teacher" << Keys{"home", "instructor", "slots"} << true
                                       << Keys{"home", "instructor", "journal", "slots",
                                               "chat", "settings",   "authors", "exit"};
    QTest::newRow("administrator") << true << "admin" << Keys{"home", "students", "users", "help"} << true
                                   << Keys{"home", "students", "users", "chat", "help", "settings", "authors", "exit"};
    QTest::newRow("administrator not journal")
        << true << "superadmin" << Keys{"users"} << false << Keys{"users", "settings", "authors", "exit"};
    // The server's order is ignored. Here "help" comes first and "home" third, and the result
    // still runs home, journal, slots, tickets, chat, help.
    QTest::newRow("scrambled server order")
        << true << "teacher" << Keys{"help", "tickets", "home", "slots"} << true
        << Keys{"home", "journal", "slots", "tickets", "chat", "help", "settings", "authors", "exit"};
    // The server names settings and chat, which the shell would add anyway; each must appear once.
    QTest::newRow("local keys permitted already") << true << "student" << Keys{"settings", "chat", "home"} << true
                                                  << Keys{"home", "chat", "settings", "authors", "exit"};
}

void TestMainShell::tab_keys()
{
    QFETCH(bool, logged_in);
    QFETCH(QString, role);
    QFETCH(Keys, permitted);
    QFETCH(bool, can_chat);
    QFETCH(Keys, expected);
    // The guest row skips sign_in, because signing in would give the session a profile and a list
    // of keys.
    if (logged_in)
        session_->sign_in(role, permitted, can_chat);
    make_shell();
    QCOMPARE(shell_->_resolve_tab_keys(), expected);
    QCOMPARE(shell_->tile_keys(), expected);
    for (const QString &key : expected) {
        QVERIFY2(shell_->findChild<LauncherTile *>(QStringLiteral("tile_") + key), qPrintable(key));
        if (key != QLatin1String("exit"))
            QVERIFY2(shell_->_tab_index_of(key) >= 0, qPrintable(key));
    }
    // Exit has a tile and an action but no page, so it has no index among the tabs.
    QCOMPARE(shell_->_tab_index_of(QStringLiteral("exit")), -1);
    // Every section that should have a page got one: a failed page would have raised a toast
    // during construction.
    QVERIFY(toasts_.shown.isEmpty());
}

void TestMainShell::guest_launcher_has_four_tiles_with_exit_in_danger()
{
    make_shell();
    const QList<LauncherTile *> tiles = shell_->findChildren<LauncherTile *>();
    QCOMPARE(tiles.size(), 4);
    QStringList titles;
    for (const QString &key : shell_->tile_keys())
        titles << shell_->tile_of(key)->findChild<QLabel *>(QStringLiteral("Title"))->text();
    QCOMPARE(titles, (QStringList{"Билеты ПДД", "Настройки", "Авторы", "Выход"}));
    for (const QString &key : shell_->tile_keys()) {
        LauncherTile *tile = shell_->tile_of(key);
        // The caption's colour is read from the label's palette, because a tile can take the
        // danger style and still leave its text in the ordinary colour.
        const QColor caption =
            tile->findChild<QLabel *>(QStringLiteral("Title"))->palette().color(QPalette::WindowText);
        QCOMPARE(tile->danger(), key == QLatin1String("exit"));
        // Compares two conditions, so it fails for an exit tile that is not red as well as for
        // another tile that is.
        QCOMPARE(caption == UIKit::DANGER, key == QLatin1String("exit"));
        QCOMPARE(tile->style_in_force(),
                 key == QLatin1String("exit") ? UIKit::tile_style_danger() : UIKit::tile_style());
        // Every key has an icon of its own in the package.
        QVERIFY(!tile->findChild<QLabel *>(QStringLiteral("Icon"))->pixmap().isNull());
    }
    QCOMPARE(shell_->findChild<QLabel *>(QStringLiteral("GreetingName"))->text(), QStringLiteral("Здравствуйте"));
}

void TestMainShell::failing_sections_get_placeholders_and_one_toast()
{
    session_->sign_in(QStringLiteral("student"), {"home", "tickets"}, false);
    // The two ways to fail: home has no factory at all, while the factory for tickets exists and
    // returns null.
    registry_.remove(Config::scene_for_tab(QStringLiteral("home")));
    registry_.insert(Config::scene_for_tab(QStringLiteral("tickets")), [] { return nullptr; });
    make_shell();

    // Both failures are gathered into one toast that lists the titles in the order of the tiles.
    QCOMPARE(toasts_.texts(), QStringList{"Модуль недоступен: Главная, Билеты ПДД"});
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Error);
    // The tiles stay; opening one shows the placeholder text.
    QVERIFY(shell_->tile_of(QStringLiteral("home")));
    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    QLabel *text = shell_->page_of(QStringLiteral("home"))->findChild<QLabel *>(QStringLiteral("PlaceholderText"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Модуль «Главная» недоступен"));
    // Opening the placeholder must not repeat the complaint made at start-up.
    QCOMPARE(toasts_.shown.size(), 1);
}

void TestMainShell::no_keys_gives_the_empty_page_and_label()
{
    // Only a section table without its local keys can leave nothing.
    ShellContext context;
    context.session = session_.get();
    context.toasts = &toasts_;
    // The empty table also takes away settings, authors and exit, which would otherwise be there
    // for everyone.
    context.tab_order = QStringList{};
    session_->sign_in(QStringLiteral("student"), {}, false);
    shell_ = std::make_unique<MainShell>(std::move(context));
    QCOMPARE(shell_->_resolve_tab_keys(), QStringList{});
    QLabel *label = shell_->findChild<QLabel *>(QStringLiteral("Empty"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Нет доступных разделов"));
    QWidget *page = shell_->page_of(QStringLiteral("empty"));
    QVERIFY(page);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("PlaceholderText"))->text(),
             QStringLiteral("Нет доступных разделов"));
    QVERIFY(shell_->tile_keys().isEmpty());
    QVERIFY(toasts_.shown.isEmpty());
}

void TestMainShell::exit_and_unknown_keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("drop_exit_handler");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<bool>("dialog");

    QTest::newRow("exit asks for logout") << "exit" << false << false << true << QStringList{} << true;
    // The result is still true: exit is a known action, and the toast says that nothing stands
    // behind it. A false result is kept for keys that cannot be opened.
    QTest::newRow("exit without a handler")
        << "exit" << false << true << true << QStringList{"Действие недоступно"} << false;
    // No title is known for this key, so the toast shows the key itself; the next row has a known
    // key and shows its title.
    QTest::newRow("unknown key") << "nowhere" << false << false << false << QStringList{"Раздел «nowhere» недоступен"}
                                 << false;
    QTest::newRow("known but not permitted")
        << "users" << false << false << false << QStringList{"Раздел «Пользователи» недоступен"} << false;
    // Quiet takes away the toast but not the false result.
    QTest::newRow("unknown key, quiet") << "nowhere" << true << false << false << QStringList{} << false;
}

void TestMainShell::exit_and_unknown_keys()
{
    QFETCH(QString, key);
    QFETCH(bool, quiet);
    QFETCH(bool, drop_exit_handler);
    QFETCH(bool, result);
    QFETCH(QStringList, toasts);
    QFETCH(bool, dialog);
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    make_shell();
    if (drop_exit_handler)
        shell_->set_action_handler(QStringLiteral("exit"), {});
    // A section is opened first so that the checks at the end have something to protect: a failed
    // or redirected request must leave it on show.
    QVERIFY(shell_->_open_section(QStringLiteral("home")));

    QCOMPARE(shell_->_open_section(key, quiet), result);
    QCOMPARE(toasts_.texts(), toasts);
    QCOMPARE(shell_->findChild<QWidget *>(QStringLiteral("LogoutDialog")) != nullptr, dialog);
    // The shown section does not change.
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("home"));
    QVERIFY(shell_->section_open());
}

void TestMainShell::rebuild_keeps_or_leaves_the_open_section()
{
    session_->sign_in(QStringLiteral("teacher"), {"slots", "students"}, false);
    make_shell();
    QVERIFY(shell_->_open_section(QStringLiteral("students")));
    // Kept as a QPointer, because the rebuild replaces the page and the stub map will then name
    // the new one.
    QPointer<QWidget> first = stub(QStringLiteral("students"));
    QCOMPARE(static_cast<StubSection *>(first.data())->shown, 1);

    // Still permitted: a new page of the same key is opened again, quietly.
    emit session_->permissions_changed({});
    // The signal is handled at once, so the rebuilt shell can be checked on the next line without
    // waiting.
    QVERIFY(toasts_.shown.isEmpty());
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("students"));
    auto *second = static_cast<StubSection *>(stub(QStringLiteral("students")));
    QVERIFY(second != first);
    // A count of 1 on the new page shows that it was really opened again, and not just made the
    // current one.
    QCOMPARE(second->shown, 1);
    QCOMPARE(shell_->page_of(QStringLiteral("students")), second);
    // The old page is deleted later through the event loop, so the test has to wait for it.
    QTRY_VERIFY(!first);

    // No longer permitted: the launcher at once.
    session_->keys = {"slots"};
    emit session_->permissions_changed({});
    QVERIFY(!shell_->section_open());
    QVERIFY(shell_->_current_section_key().isEmpty());
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for both
    // views here, because the shell window was never shown in this test.
    QVERIFY(!shell_->findChild<QScrollArea *>(QStringLiteral("Launcher"))->isHidden());
    // A section that is taken away is left without the return animation.
    QVERIFY(!shell_->launcher_slide()->running());
    QVERIFY(toasts_.shown.isEmpty());
}

void TestMainShell::column_rule_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("phone") << 360.0 << 3;
    // Together with the next row this fixes the limit: 899.9 is still a phone, and 900.0 itself
    // already counts as a tablet.
    QTest::newRow("just below the tablet width") << 899.9 << 3;
    QTest::newRow("tablet width") << 900.0 << 4;
    QTest::newRow("wide tablet") << 1280.0 << 4;
    QTest::newRow("zero") << 0.0 << 3;
}

void TestMainShell::column_rule()
{
    QFETCH(double, width);
    QFETCH(int, columns);
    make_shell();
    QCOMPARE(shell_->launcher_columns(width), columns);
    // With no width given, the visible width in layout units counts.
    visible_width_ = width;
    // The zero row is left out, because a visible width of zero means unmeasured and the shell
    // would fall back to its own width.
    if (width > 0.0)
        QCOMPARE(shell_->launcher_columns(), columns);
}

void TestMainShell::resize_switches_columns_without_rebuilding_tiles()
{
    session_->sign_in(QStringLiteral("admin"), ALL_PERMITTED, true);
    make_shell();
    // A widget that has not been shown receives its resize event only when it is, so without this
    // call the resizes below would not reach the layout.
    shell_->show();
    // At 400 px three columns beside the scroll bar would cut "Пользователи".
    QCOMPARE(shell_->grid_columns(), 2);
    // Held to the end of the test, to prove that the grid moves its tiles about and does not make
    // new ones.
    QPointer<LauncherTile> tile = shell_->tile_of(QStringLiteral("home"));
    shell_->resize(420, 700);
    QCOMPARE(shell_->grid_columns(), 3);

    // Without a measured visible width the screen's own width counts.
    shell_->resize(900, 700);
    QCOMPARE(shell_->grid_columns(), 4);
    // Set before the resize, since the shell asks for the visible width while it lays out the
    // tiles.
    visible_width_ = 899.0;
    shell_->resize(899, 700);
    QCOMPARE(shell_->grid_columns(), 3);
    // The pointer is still alive after four different layouts, and the next line checks that the
    // key leads to this same tile.
    QVERIFY(tile);
    QCOMPARE(shell_->tile_of(QStringLiteral("home")), tile.data());
}

void TestMainShell::captions_fit_their_tiles_at_every_scale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    QList<QPair<QString, double>> scales;
    // The presets are read from the settings, so a preset added later is tested without a change
    // here.
    for (const QJsonObject &preset : SettingsStore::scale_presets()) {
        const double scale = SettingsStore::scale_of(preset.value(QStringLiteral("value")));
        scales.append({preset.value(QStringLiteral("title")).toString(), scale});
    }
    // The largest factor a user can set by hand is the hardest case for the captions.
    scales.append({QStringLiteral("largest own"), SettingsStore::SCALE_MAX});
    // A narrow phone, and widths where one more column only just fits beside the scroll bar.
    for (const auto &[title, scale] : std::as_const(scales)) {
        // Each factor is paired with each width, and the row name carries both, so a failure says
        // which combination cut a caption.
        for (const int width : {360, 400, 424, 488})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 px").arg(title).arg(width))) << scale << width;
    }
}

void TestMainShell::captions_fit_their_tiles_at_every_scale()
{
    QFETCH(double, scale);
    QFETCH(int, width);
    // Set before the shells are built, so that their fonts, icons and tiles take the factor from
    // the start.
    UiScale::set_factor(scale);
    // Between them a teacher and an administrator see every section there is, a long launcher
    // that scrolls; the student's few sections give wider columns, where "Билеты ПДД" wraps.
    const QList<QPair<QString, Keys>> who = {{QStringLiteral("teacher"), ALL_PERMITTED},
                                             {QStringLiteral("admin"), ALL_PERMITTED},
                                             {QStringLiteral("student"), {"home", "slots", "tickets", "help"}}};
    for (const auto &[role, permitted] : who) {
        // The same session is signed in again for each role, and sign_in overwrites everything
        // that the previous role had set.
        session_->sign_in(role, permitted, true);
        make_shell();
        shell_->resize(width, 800);
        shell_->show();
        // Positions and font measurements count only after the window has been laid out, which its
        // exposure makes certain.
        QVERIFY(QTest::qWaitForWindowExposed(shell_.get()));
        // The scroll area shows its bar once the laid-out column asks for it.
        QCoreApplication::processEvents();
        // However large the scale, the launcher must not shrink to a single column at these
        // widths.
        QVERIFY(shell_->grid_columns() >= 2);
        auto *launcher = shell_->findChild<QScrollArea *>(QStringLiteral("Launcher"));
        const QScrollBar *bar = launcher->verticalScrollBar();
        // The first x that a tile may not reach: the left edge of the scroll bar, or the
        // launcher's whole width when there is no bar. With a launcher 360 px wide and the bar at
        // x 348, a tile may end at 347 at most.
        const int lane = bar->isVisible() ? bar->mapTo(launcher, QPoint()).x() : launcher->width();
        // Content wider than the viewport would have to be scrolled sideways.
        QVERIFY(launcher->widget()->width() <= launcher->viewport()->width());
        const QString where = QStringLiteral("%1 at %2 columns").arg(role).arg(shell_->grid_columns());
        for (const QString &key : shell_->tile_keys()) {
            LauncherTile *tile = shell_->tile_of(key);
            QLabel *caption = tile->caption();
            // The tile's own sizes follow the scale too.
            QCOMPARE(tile->findChild<QLabel *>(QStringLiteral("Icon"))->width(),
                     UIKit::px(LauncherTile::TILE_ICON_SIZE));
            QCOMPARE(caption->font().pixelSize(), UIKit::font(LauncherTile::TILE_CAPTION_FONT_SIZE).pixelSize());
            const int room = caption->contentsRect().width();
            // Word wrap breaks lines at spaces, so the longest single word decides whether a
            // caption fits. "Билеты ПДД" may take two lines, but "Пользователи" has to fit on one.
            for (const QString &word : caption->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const int need = caption->fontMetrics().horizontalAdvance(word);
                QVERIFY2(need <= room,
                         qPrintable(QStringLiteral("%1: %2 > %3, %4").arg(word).arg(need).arg(room).arg(where)));
            }
            // Wrapped, it has the height of all its lines.
            QVERIFY2(caption->heightForWidth(caption->width()) <= caption->height(),
                     qPrintable(caption->text() + QStringLiteral(", ") + where));
            // No tile, nor a part of one, lies under the scroll bar.
            const int right = tile->mapTo(launcher, QPoint(tile->width() - 1, 0)).x();
            // right is the tile's last pixel and lane the first one that is taken, so being equal
            // already means an overlap of one pixel.
            QVERIFY2(right < lane,
                     qPrintable(QStringLiteral("%1: %2 >= %3, %4").arg(key).arg(right).arg(lane).arg(where)));
        }
        // Destroyed before the next pass signs in another role and builds its own shell.
        shell_.reset();
    }
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
}

void TestMainShell::open_and_return_slide_and_pulse()
{
    session_->sign_in(QStringLiteral("student"), {"home", "tickets"}, false);
    make_shell();
    shell_->show();
    auto *content = shell_->findChild<ContentArea *>(QStringLiteral("ContentArea"));
    auto *tabs = shell_->findChild<QStackedWidget *>(QStringLiteral("Tabs"));
    auto *launcher = shell_->findChild<QScrollArea *>(QStringLiteral("Launcher"));
    QWidget *back = shell_->findChild<QWidget *>(QStringLiteral("BackButton"));
    QWidget *info = shell_->findChild<QWidget *>(QStringLiteral("HeaderInfo"));
    // Over the launcher the header card has nothing to hold: it leaves no empty strip.
    QWidget *header = shell_->findChild<QWidget *>(QStringLiteral("Header"));
    QVERIFY(back->isHidden() && info->isHidden() && tabs->isHidden());
    QVERIFY(header->isHidden());

    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    QVERIFY(shell_->section_open());
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("home"));
    QVERIFY(launcher->isHidden() && !tabs->isHidden());
    QVERIFY(!header->isHidden() && !back->isHidden() && !info->isHidden());
    // The clock stands still between the call and these checks, so the slide is seen at its very
    // first position: fully transparent and shifted by the whole distance.
    QVERIFY(shell_->section_slide()->running());
    QCOMPARE(content->opacity(tabs), 0.0);
    QCOMPARE(content->offset(tabs), MainShell::SECTION_SLIDE);
    QCOMPARE(shell_->section_slide()->seconds(), MainShell::SECTION_ANIM);
    // The tile pulses although nobody pressed it: opening a section does this itself, and gives
    // one haptic tap with it.
    QCOMPARE(shell_->tile_of(QStringLiteral("home"))->scale(), LauncherTile::TILE_PRESS_SCALE);
    QCOMPARE(taps_, 1);
    // Cubic, easing out: well past half way at half the time.
    clock_->advance(100);
    // The slide takes 200 ms, so half the time has passed. Easing out on a cubic curve gives 1 -
    // 0.5³ = 0.875, while a linear slide would stand near 0.5 and fail.
    QVERIFY(content->opacity(tabs) > 0.8 && content->opacity(tabs) < 1.0);
    // The extra frame makes sure that a tick falls at or after the end, even when the duration is
    // no whole number of frames.
    clock_->advance(100 + FrameLoop::FRAME_MS);
    QVERIFY(!shell_->section_slide()->running());
    QCOMPARE(content->opacity(tabs), 1.0);
    QCOMPARE(content->offset(tabs), 0.0);

    // The same section again: shown again and the slide replays.
    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    // Opening the current section is not skipped: the page is told a second time that it is on
    // show, so that it can refresh.
    QCOMPARE(static_cast<StubSection *>(stub(QStringLiteral("home")))->shown, 2);
    QVERIFY(shell_->section_slide()->running());

    // Called while the replayed slide is still running, which is the case the next checks are
    // about.
    shell_->_show_launcher();
    QVERIFY(!shell_->section_open());
    QVERIFY(!shell_->section_slide()->running());
    // The slide was cut off near its start. Its opacity has to be put back to full, or the pages
    // would stay faint.
    QCOMPARE(content->opacity(tabs), 1.0);
    QVERIFY(tabs->isHidden() && !launcher->isHidden());
    QVERIFY(header->isHidden() && back->isHidden() && info->isHidden());
    QVERIFY(shell_->launcher_slide()->running());
    // The minus sign makes the launcher come in from the side opposite to the one a section comes
    // from.
    QCOMPARE(content->offset(launcher), -MainShell::LAUNCHER_SLIDE);
    QCOMPARE(shell_->launcher_slide()->seconds(), MainShell::LAUNCHER_ANIM);
    clock_->advance(160 + FrameLoop::FRAME_MS);
    QVERIFY(!shell_->launcher_slide()->running());
    QCOMPARE(content->offset(launcher), 0.0);
    QCOMPARE(content->opacity(launcher), 1.0);

    // With true, the launcher is put up at once and no slide is started.
    shell_->_show_launcher(true);
    QVERIFY(!shell_->launcher_slide()->running());
}

void TestMainShell::tile_press_pulses_twice_and_opens()
{
    session_->sign_in(QStringLiteral("student"), {"home", "tickets"}, false);
    make_shell();
    shell_->show();
    LauncherTile *tile = shell_->tile_of(QStringLiteral("tickets"));
    QVERIFY(tile);

    // A press with another button must have no effect at all, neither the pulse nor the tap nor
    // the opening.
    QTest::mousePress(tile, Qt::RightButton);
    QTest::mouseRelease(tile, Qt::RightButton);
    QCOMPARE(taps_, 0);
    QVERIFY(!shell_->section_open());

    // The press gives the feedback, the release opens the section.
    QTest::mousePress(tile, Qt::LeftButton);
    QCOMPARE(taps_, 1);
    QCOMPARE(tile->scale(), LauncherTile::TILE_PRESS_SCALE);
    QVERIFY(tile->pulsing());
    QVERIFY(!shell_->section_open());
    QTest::mouseRelease(tile, Qt::LeftButton);
    // The second tap comes from opening the section, which taps on its own account as well.
    QCOMPARE(taps_, 2);
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("tickets"));
    // Half of the 150 ms pulse: the scale has left its smallest value and not yet come back to 1.
    clock_->advance(75);
    QVERIFY(tile->scale() > LauncherTile::TILE_PRESS_SCALE && tile->scale() < 1.0);
    clock_->advance(75 + FrameLoop::FRAME_MS);
    QCOMPARE(tile->scale(), 1.0);
    QVERIFY(!tile->pulsing());

    // A finger does the same as the left button.
    shell_->_show_launcher(true);
    LauncherTile *home = shell_->tile_of(QStringLiteral("home"));
    // QTest hands over a new device that the caller has to delete.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice *finger = device.get();
    const QPoint centre = home->rect().center();
    // The touch sequence is a temporary object that sends its events when it is destroyed, at the
    // end of the statement. Press and release thus arrive separately, and the state between them
    // can be checked.
    QTest::touchEvent(home, finger).press(0, centre, home);
    // The mouse press and release made two taps; the finger adds a third on the press and a fourth
    // on the release.
    QCOMPARE(taps_, 3);
    QVERIFY(!shell_->section_open());
    QTest::touchEvent(home, finger).release(0, centre, home);
    QCOMPARE(taps_, 4);
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("home"));

    // A press carried off the tile before it is let go opens nothing.
    shell_->_show_launcher(true);
    QTest::mousePress(tile, Qt::LeftButton);
    // The point is in the tile's own coordinates, so -10, -10 lies outside its top left corner.
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(-10, -10));
    QVERIFY(!shell_->section_open());
    // Brought by Tab, Enter opens it as a tap does; a tile that took the focus any other way
    // opens nothing on a stray key.
    shell_->activateWindow();
    // Keyboard focus is given only within an active window, so the checks with keys have to wait
    // for it.
    QVERIFY(QTest::qWaitForWindowActive(shell_.get()));
    tile->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tile, Qt::Key_Return);
    QVERIFY(!shell_->section_open());
    // Setting the focus on a widget that already has it sends no new focus event, so the tile
    // would not learn of the Tab reason without losing it first.
    tile->clearFocus();
    tile->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile, Qt::Key_Space);
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("tickets"));
    // Focus lent to a dialog and handed back keeps the ring, and the keys with it.
    shell_->_show_launcher(true);
    QVERIFY(!shell_->section_open());
    tile->clearFocus();
    tile->setFocus(Qt::TabFocusReason);
    // The focus leaves for a reason that means "lent to a popup" and returns with a neutral one.
    // That return alone would not arm the keys, as shown above; the tile has to remember that it
    // was armed when the focus left.
    home->setFocus(Qt::PopupFocusReason);
    tile->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tile, Qt::Key_Return);
    QVERIFY(shell_->section_open());
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("tickets"));
}

void TestMainShell::theme_switch_rebuilds_the_shell_and_keeps_its_layers()
{
    session_->sign_in(QStringLiteral("student"), {"home", "tickets"}, true);
    make_shell();
    // The chat window is made on first use, so it has to be opened before the switch to be there
    // for the comparison.
    shell_->_open_chat_list();
    QPointer<QWidget> window = shell_->chat_window();
    QPointer<LauncherTile> old_tile = shell_->tile_of(QStringLiteral("home"));
    QVERIFY(shell_->_open_section(QStringLiteral("settings")));
    // Signals are invokable methods, so calling this one by name emits it as the page would. The
    // shell is then rebuilt while the page is still inside its own signal.
    QMetaObject::invokeMethod(stub(QStringLiteral("settings")), "appearance_changed",
                              Q_ARG(QString, QStringLiteral("light")));

    QCOMPARE(UIKit::theme_mode(), UIKit::MODE_LIGHT);
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("settings"));
    // The wait also lets the other widgets of the old shell go, so that the header counted below
    // is the new one alone.
    QTRY_VERIFY(!old_tile);
    QCOMPARE(shell_->tile_of(QStringLiteral("home"))->style_in_force(), UIKit::tile_style());
    QCOMPARE(shell_->findChildren<QWidget *>(QStringLiteral("Header")).size(), 1);
    // The window lives outside the part that is rebuilt, so an open chat survives a change of
    // theme as the same object.
    QVERIFY(window);
    QCOMPARE(shell_->chat_window(), window.data());
    QVERIFY(toasts_.shown.isEmpty());
}

// --- the section contract ------------------------------------------------------------------

void TestMainShell::sections_declare_signal_subsets_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("connected");
    // The order within a list does not matter, as the test sorts both sides.
    QTest::newRow("home") << "home" << QStringList{"chat_requested", "open_login_requested", "open_tab_requested"};
    QTest::newRow("theory") << "theory" << QStringList{"chat_requested", "open_login_requested"};
    QTest::newRow("tickets") << "tickets" << QStringList{"open_login_requested"};
    QTest::newRow("help") << "help" << QStringList{"open_login_requested", "open_tickets_requested"};
    QTest::newRow("students") << "students" << QStringList{"slots_requested", "open_login_requested"};
    QTest::newRow("chat") << "chat" << QStringList{"chat_open_requested", "open_login_requested"};
    QTest::newRow("settings") << "settings"
                              << QStringList{"open_tab_requested", "logout_requested",     "pin_changed",
                                             "appearance_changed", "onboarding_requested", "help_requested",
                                             "maintenance_changed"};
    // A page that declares no signal of the contract is allowed: there is just nothing to connect.
    QTest::newRow("authors") << "authors" << QStringList{};
}

void TestMainShell::sections_declare_signal_subsets()
{
    QFETCH(QString, key);
    QFETCH(QStringList, connected);
    make_shell();
    // This page is made apart from the shell and belongs to the test, so connect_section() is
    // checked on its own, without opening a section.
    std::unique_ptr<QWidget> page(make_stub_for(Config::scene_for_tab(key)));
    QStringList names = ShellContract::connect_section(page.get(), shell_.get());
    names.sort();
    connected.sort();
    QCOMPARE(names, connected);

    // A same-named signal with other arguments is not part of the contract.
    OddStub odd;
    // OddStub uses two names of the contract, but with an int for the text and with no argument
    // for the bool. Matching by name alone would connect them.
    QCOMPARE(ShellContract::connect_section(&odd, shell_.get()), QStringList{});
}

void TestMainShell::shell_signals_data()
{
    // clang-format off
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariant>("argument");
    // The text says what must follow. After "chat:" comes the exact entry the chat window stub
    // should record, so "chat:chat:c1" expects the call "chat:c1"; "section:" and "toast:" are
    // read the same way. A bare word names a single effect.
    QTest::addColumn<QString>("expect");

    QTest::newRow("chat_requested") << "home" << "chat_requested" << QVariant("u7") << "chat:peer:{\"id\":\"u7\"}";
    QTest::newRow("chat_requested by theory") << "theory" << "chat_requested" << QVariant("u8") << "chat:peer:{\"id\":\"u8\"}";
    QTest::newRow("chat_open_requested") << "chat" << "chat_open_requested" << QVariant("c1") << "chat:chat:c1";
    QTest::newRow("slots_requested") << "students" << "slots_requested" << QVariant() << "section:slots";
    QTest::newRow("open_login_requested") << "journal" << "open_login_requested" << QVariant() << "switch:login";
    QTest::newRow("open_login_requested of home") << "home" << "open_login_requested" << QVariant() << "switch:login";
    QTest::newRow("open_tickets_requested") << "help" << "open_tickets_requested" << QVariant() << "section:tickets";
    QTest::newRow("open_tab_requested") << "home" << "open_tab_requested" << QVariant("slots") << "section:slots";
    // The chat key opens the chat window with its list and leaves the current section as it is.
    QTest::newRow("open_tab_requested chat") << "home" << "open_tab_requested" << QVariant("chat") << "chat:list";
    // An empty key is dropped without a toast, unlike a key that exists but is not permitted.
    QTest::newRow("open_tab_requested empty") << "home" << "open_tab_requested" << QVariant("") << "nothing";
    QTest::newRow("open_tab_requested authors") << "settings" << "open_tab_requested" << QVariant("authors") << "section:authors";
    // "users" is the one section missing from the list that the test signs in with.
    QTest::newRow("open_tab_requested unavailable") << "home" << "open_tab_requested" << QVariant("users") << "toast:Раздел «Пользователи» недоступен";
    QTest::newRow("logout_requested") << "settings" << "logout_requested" << QVariant() << "dialog";
    QTest::newRow("pin_changed") << "settings" << "pin_changed" << QVariant(true) << "pin";
    QTest::newRow("appearance_changed") << "settings" << "appearance_changed" << QVariant("light") << "light";
    QTest::newRow("onboarding_requested") << "settings" << "onboarding_requested" << QVariant() << "onboarding";
    QTest::newRow("help_requested") << "settings" << "help_requested" << QVariant() << "help";
    QTest::newRow("maintenance_changed") << "settings" << "maintenance_changed" << QVariant(false) << "maintenance";
    // clang-format on
}

void TestMainShell::shell_signals()
{
    QFETCH(QString, section);
    QFETCH(QString, signal);
    QFETCH(QVariant, argument);
    QFETCH(QString, expect);
    session_->sign_in(QStringLiteral("student"), {"home", "theory", "journal", "slots", "students", "tickets", "help"},
                      true);
    make_shell();
    // Created after the shell, so a check that is asked for during start-up is not counted.
    QSignalSpy maintenance(shell_.get(), &MainShell::maintenance_check_wanted);
    QVERIFY(shell_->_open_section(section));
    // The change of appearance deletes this page, and the test waits for the pointer to turn null.
    QPointer<QWidget> page = stub(section);
    QVERIFY(page);

    // Kept in a variable because invokeMethod is given a pointer into it.
    const QByteArray name = signal.toLatin1();
    bool emitted = false;
    // invokeMethod finds the signal by its name and its argument types, so a bool has to be passed
    // as a bool. It returns false when nothing fits, and a slip in the data then fails here and
    // not further down.
    if (!argument.isValid())
        emitted = QMetaObject::invokeMethod(page, name.constData());
    else if (argument.typeId() == QMetaType::Bool)
        emitted = QMetaObject::invokeMethod(page, name.constData(), Q_ARG(bool, argument.toBool()));
    else
        emitted = QMetaObject::invokeMethod(page, name.constData(), Q_ARG(QString, argument.toString()));
    QVERIFY(emitted);

    auto *window = qobject_cast<ChatWindowStub *>(shell_->chat_window());
    if (expect.startsWith(QLatin1String("chat:"))) {
        QVERIFY(window);
        QVERIFY(!window->isHidden());
        QCOMPARE(window->calls, QStringList{expect.mid(5)});
    } else {
        // The window is made on first use, so finding none shows that the signal did not touch the
        // chat.
        QVERIFY(!window);
    }
    if (expect.startsWith(QLatin1String("section:")))
        QCOMPARE(shell_->_current_section_key(), expect.mid(8));
    if (expect == QLatin1String("switch:login"))
        QCOMPARE(switches_, QStringList{LOGIN});
    else
        QVERIFY(switches_.isEmpty());
    // From here on each effect is checked in both directions: present in the row that expects it
    // and absent in the others.
    if (expect.startsWith(QLatin1String("toast:")))
        QCOMPARE(toasts_.texts(), QStringList{expect.mid(6)});
    else
        QVERIFY(toasts_.shown.isEmpty());
    if (expect == QLatin1String("nothing"))
        QCOMPARE(shell_->_current_section_key(), section);
    QCOMPARE(shell_->findChild<QWidget *>(QStringLiteral("LogoutDialog")) != nullptr,
             expect == QLatin1String("dialog"));
    if (expect == QLatin1String("pin"))
        QVERIFY(shell_->pin_set());
    if (expect == QLatin1String("light")) {
        QCOMPARE(UIKit::theme_mode(), QStringLiteral("light"));
        QCOMPARE(UIKit::BG,
                 UIKit::PALETTES().value(QStringLiteral("light")).value(QStringLiteral("bg")).value<QColor>());
        // Rebuilt, with the settings section open again.
        QCOMPARE(shell_->_current_section_key(), QStringLiteral("settings"));
        // The page that sent the signal is deleted later, once its own call has returned.
        QTRY_VERIFY(!page);
    }
    QCOMPARE(shell_->onboarding() != nullptr, expect == QLatin1String("onboarding"));
    // Starting the tour again also clears the mark that init() had set.
    if (expect == QLatin1String("onboarding"))
        QVERIFY(!settings_->onboarding_done());
    QCOMPARE(shell_->findChild<QWidget *>(QStringLiteral("HelpScreen")) != nullptr, expect == QLatin1String("help"));
    QCOMPARE(maintenance.size(), expect == QLatin1String("maintenance") ? 1 : 0);
}

void TestMainShell::redirect_rules_data()
{
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<QJsonObject>("redirect");
    QTest::addColumn<bool>("explicit_redirect");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("chat_calls");

    // The redirect is well formed and its section is permitted, so it can only be its implicit
    // nature that stops it.
    QTest::newRow("implicit is never applied")
        << true << QJsonObject{{"tab", "students"}} << false << "" << QStringList{};
    QTest::newRow("explicit tab") << true << QJsonObject{{"tab", "students"}} << true << "students" << QStringList{};
    // A chat goes before a peer and a peer before a tab, and just the first one found is followed.
    // The id is trimmed on the way, from " c9 " to "c9".
    QTest::newRow("chat and tab: only the chat")
        << true << QJsonObject{{"chatId", " c9 "}, {"tab", "students"}} << true << "" << QStringList{"chat:c9"};
    // A number is accepted as an id and reaches the chat window as text.
    QTest::newRow("peer") << true << QJsonObject{{"peerId", 42}} << true << "" << QStringList{"peer:{\"id\":\"42\"}"};
    // Far beyond the 64-bit range: written in 'g' form, with no cast that has no defined result.
    QTest::newRow("peer 1e300") << true << QJsonObject{{"peerId", 1e300}} << true << ""
                                << QStringList{"peer:{\"id\":\"1.0000000000000001e+300\"}"};
    QTest::newRow("peer -1e300") << true << QJsonObject{{"peerId", -1e300}} << true << ""
                                 << QStringList{"peer:{\"id\":\"-1.0000000000000001e+300\"}"};
    QTest::newRow("chat 1e300") << true << QJsonObject{{"chatId", 1e300}} << true << ""
                                << QStringList{"chat:1.0000000000000001e+300"};
    // The text "<null>" counts as an absent id, so the next kind of target gets its turn.
    QTest::newRow("missing chat id falls to the peer") << true << QJsonObject{{"chatId", "<null>"}, {"peerId", "p1"}}
                                                       << true << "" << QStringList{"peer:{\"id\":\"p1\"}"};
    // A JSON null and a string of blanks are passed over in the same way, which leaves the tab.
    QTest::newRow("null values fall to the tab")
        << true << QJsonObject{{"chatId", QJsonValue()}, {"peerId", "  "}, {"tab", "slots"}} << true << "slots"
        << QStringList{};
    // A redirect is not something the user just asked for, so a section that is not permitted
    // raises no toast.
    QTest::newRow("unavailable tab is quiet") << true << QJsonObject{{"tab", "users"}} << true << "" << QStringList{};
    // "tickets" is open to guests, and the redirect is explicit; it is still not applied while
    // nobody is signed in.
    QTest::newRow("nobody signed in") << false << QJsonObject{{"tab", "tickets"}} << true << "" << QStringList{};
}

void TestMainShell::redirect_rules()
{
    QFETCH(bool, logged_in);
    QFETCH(QJsonObject, redirect);
    QFETCH(bool, explicit_redirect);
    QFETCH(QString, section);
    QFETCH(QStringList, chat_calls);
    if (logged_in)
        session_->sign_in(QStringLiteral("teacher"), {"slots", "students", "tickets"}, true);
    // Stored before the shell is built, because the shell takes the redirect while it starts.
    session_->set_redirect(redirect, explicit_redirect);
    make_shell();

    QCOMPARE(shell_->_current_section_key(), section);
    QCOMPARE(shell_->section_open(), !section.isEmpty());
    auto *window = qobject_cast<ChatWindowStub *>(shell_->chat_window());
    // Rows that expect no chat accept that the window does not exist.
    QCOMPARE(window ? window->calls : QStringList{}, chat_calls);
    QVERIFY(toasts_.shown.isEmpty());
    // The redirect is used up even where it was refused or led nowhere, so it cannot come back on
    // the next start.
    if (logged_in)
        QVERIFY(session_->redirect.isEmpty());

    // Later, the shell's own explicit redirect applies at once.
    if (logged_in && section.isEmpty() && chat_calls.isEmpty()) {
        // Runs for the implicit row and the row with an unavailable tab, which both left the
        // launcher on show. This redirect does not pass through the session.
        shell_->open_explicit_redirect({{"tab", "students"}});
        QCOMPARE(shell_->_current_section_key(), QStringLiteral("students"));
        QVERIFY(shell_->findChild<QScrollArea *>(QStringLiteral("Launcher"))->isHidden());
        QVERIFY(!shell_->findChild<QStackedWidget *>(QStringLiteral("Tabs"))->isHidden());
    }
}

void TestMainShell::peer_and_chat_rules_data()
{
    QTest::addColumn<bool>("by_chat");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("toasts");

    QTest::newRow("peer") << false << " u5 " << QStringList{"peer:{\"id\":\"u5\"}"} << QStringList{};
    // No id means that the caller just wants the chat: the list opens without a complaint.
    QTest::newRow("peer empty") << false << "" << QStringList{"list"} << QStringList{};
    // Here an id was meant but is void, so the list opens together with a toast that explains why.
    QTest::newRow("peer null text") << false << "<null>" << QStringList{"list"}
                                    << QStringList{"Собеседник не найден — выберите чат из списка"};
    QTest::newRow("chat") << true << "c2" << QStringList{"chat:c2"} << QStringList{};
    QTest::newRow("chat blank") << true << "   " << QStringList{"list"} << QStringList{};
    // Trimmed before it is compared, so the blanks around "<null>" do not turn it into a real id.
    QTest::newRow("chat null text") << true << " <null> " << QStringList{"list"}
                                    << QStringList{"Диалог не найден — выберите его в списке чатов"};
}

void TestMainShell::peer_and_chat_rules()
{
    QFETCH(bool, by_chat);
    QFETCH(QString, id);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, toasts);
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    // Created after start-up, so it counts only what opening the chat asks for.
    QSignalSpy unread(shell_.get(), &MainShell::unread_recount_wanted);
    if (by_chat)
        shell_->_open_chat_by_id(id);
    else
        shell_->_open_chat_with(id);
    auto *window = qobject_cast<ChatWindowStub *>(shell_->chat_window());
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("ChatWindow"));
    QCOMPARE(window->parentWidget(), shell_.get());
    QCOMPARE(window->calls, calls);
    QCOMPARE(toasts_.texts(), toasts);
    // One recount for each opening, whichever of the ways into the window was taken.
    QCOMPARE(unread.size(), 1);

    // One window for the shell's life.
    shell_->_open_chat_list();
    // The list is opened in the window that is already there; a second window would miss the state
    // of the first.
    QCOMPARE(shell_->chat_window(), window);
}

void TestMainShell::chat_window_without_operations()
{
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    registry_.remove(MainShell::CHAT_WINDOW_LAYOUT);
    make_shell();
    shell_->_open_chat_list();
    shell_->_open_chat_with(QStringLiteral("u1"));
    shell_->_open_chat_by_id(QStringLiteral("c1"));
    // Each way in reports the failure for itself, which makes three equal toasts.
    QCOMPARE(toasts_.texts(), QStringList(3, QStringLiteral("Модуль чата недоступен")));
    // A failed attempt leaves no half-made window behind, so a later call tries again.
    QVERIFY(!shell_->chat_window());
    shell_.reset();
    toasts_.shown.clear();

    // A window that knows only its list opens it for every way in.
    registry_.insert(MainShell::CHAT_WINDOW_LAYOUT, [] { return new ListOnlyChatWindow; });
    make_shell();
    shell_->_open_chat_with(QStringLiteral("u1"));
    shell_->_open_chat_by_id(QStringLiteral("c1"));
    // An operation the window lacks falls back to open_list: once for the peer and once for the
    // chat, without a toast.
    QCOMPARE(static_cast<ListOnlyChatWindow *>(shell_->chat_window())->lists, 2);
    QVERIFY(toasts_.shown.isEmpty());
    shell_.reset();

    // A window with no operations at all.
    registry_.insert(MainShell::CHAT_WINDOW_LAYOUT, [] { return new QWidget; });
    make_shell();
    shell_->_open_chat_list();
    // A widget was made, but it has none of the operations, so it is treated like a window that
    // could not be loaded.
    QCOMPARE(toasts_.texts(), QStringList{"Модуль чата недоступен"});
}

void TestMainShell::chat_window_closed_hides_it()
{
    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    shell_->_open_chat_list();
    auto *window = qobject_cast<ChatWindowStub *>(shell_->chat_window());
    QVERIFY(window && !window->isHidden());
    // Created after the window was opened, because opening asks for a recount as well.
    QSignalSpy unread(shell_.get(), &MainShell::unread_recount_wanted);
    emit window->closed();
    // Closing hides the window and does not delete it; the next opening finds the same one.
    QVERIFY(window->isHidden());
    QCOMPARE(unread.size(), 1);
    // A window that has been closed is still connected, and its request to sign in leads to the
    // same screen as a section's.
    emit window->open_login_requested();
    QCOMPARE(switches_, QStringList{LOGIN});
}

void TestMainShell::tickets_are_opened_by_id()
{
    make_shell();
    // A blank id opens nothing, not even the section, although a title was given.
    shell_->_open_ticket(QStringLiteral("  "), QStringLiteral("Билет 1"));
    QVERIFY(!shell_->section_open());
    // Nobody is signed in here, which is enough, since tickets are open to guests.
    shell_->_open_ticket(QStringLiteral(" t-3 "), QStringLiteral("Билет 3"));
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("tickets"));
    QCOMPARE(static_cast<TicketsStub *>(stub(QStringLiteral("tickets")))->opened, QStringList{"t-3"});
    QVERIFY(toasts_.shown.isEmpty());
    shell_.reset();

    // A placeholder page names the ticket instead.
    registry_.remove(Config::scene_for_tab(QStringLiteral("tickets")));
    make_shell();
    // Drops the toast about the unavailable section that start-up has just raised.
    toasts_.shown.clear();
    shell_->_open_ticket(QStringLiteral("t-4"), QStringLiteral("Билет 4"));
    // The placeholder has no open_ticket to call, so the title is all that can be shown, as
    // information and not as an error.
    QCOMPARE(toasts_.texts(), QStringList{"Билет: Билет 4"});
    QCOMPARE(toasts_.shown.first().kind, ToastKind::Info);
}

void TestMainShell::onboarding_is_shown_finished_and_restarted()
{
    // Takes back the mark that init() set, so this shell starts as if for the first time.
    settings_->reset_onboarding();
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    make_shell();
    QPointer<QWidget> tour = shell_->onboarding();
    QVERIFY(tour);
    QVERIFY(shell_->findChild<QScrollArea *>(QStringLiteral("Launcher"))->isHidden());

    emit static_cast<OnboardingStub *>(tour.data())->finished();
    QVERIFY(settings_->onboarding_done());
    // The shell lets go of the tour at once, even if the widget itself is deleted only later.
    QVERIFY(!shell_->onboarding());
    QVERIFY(!shell_->findChild<QScrollArea *>(QStringLiteral("Launcher"))->isHidden());

    // Asked again while one is up: the old one goes, a new one starts from the beginning.
    QVERIFY(shell_->_open_section(QStringLiteral("settings")));
    QMetaObject::invokeMethod(stub(QStringLiteral("settings")), "onboarding_requested");
    QPointer<QWidget> second = shell_->onboarding();
    QVERIFY(second);
    QMetaObject::invokeMethod(stub(QStringLiteral("settings")), "onboarding_requested");
    // The replaced tour is still waiting to be deleted at this point, so the new one cannot have
    // been given the same address.
    QVERIFY(shell_->onboarding() != second);
    QTRY_VERIFY(!second);
    // The mark stays off until a tour reports that it is finished; being replaced does not count.
    QVERIFY(!settings_->onboarding_done());
    shell_.reset();

    // A guest never gets the tour.
    session_->logged_in = false;
    make_shell();
    QVERIFY(!shell_->onboarding());
}

void TestMainShell::help_screen_does_not_stack()
{
    make_shell();
    QVERIFY(shell_->_open_section(QStringLiteral("settings")));
    QMetaObject::invokeMethod(stub(QStringLiteral("settings")), "help_requested");
    QMetaObject::invokeMethod(stub(QStringLiteral("settings")), "help_requested");
    // Direct children only, since the help screen is laid over the whole shell and not placed
    // inside a section.
    QCOMPARE(shell_->findChildren<QWidget *>(QStringLiteral("HelpScreen"), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestMainShell::logout_confirm_switches_once_while_logged_out_arrives()
{
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    // Keeps the sign-out open after logged_out has been sent, so the time between the two can be
    // looked at.
    session_->hold_logout = true;
    make_shell();
    QVERIFY(shell_->_open_section(QStringLiteral("exit")));
    auto *dialog = shell_->findChild<KitDialog *>(QStringLiteral("LogoutDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->title_label()->text(), QStringLiteral("Выход"));
    // The wording for a signed-in user; a guest is asked whether to go to the sign-in screen
    // instead.
    QCOMPARE(dialog->text_label()->text(), QStringLiteral("Выйти из аккаунта?"));
    // A second ask does not stack a second question.
    shell_->_confirm_logout();
    QCOMPARE(shell_->findChildren<QWidget *>(QStringLiteral("LogoutDialog")).size(), 1);

    // The dialog may be deleted while the click is handled, and the button with it, so the later
    // use has to check the pointer.
    QPointer<QAbstractButton> confirm = dialog->findChild<QAbstractButton *>(QStringLiteral("LogoutConfirm"));
    QCOMPARE(confirm->text(), QStringLiteral("Выйти"));
    // The sign-out runs within this click as far as its wait: the session has been signed out and
    // has sent logged_out when the call returns.
    QTest::mouseClick(confirm, Qt::LeftButton);
    // logged_out has arrived; the sign-out is still running.
    QCOMPARE(session_->logouts, 1);
    QVERIFY(shell_->leaving());
    // logged_out would normally lead to the sign-in screen at once. While the shell itself is
    // signing out it must wait for the end, or the switch would happen during the work and perhaps
    // a second time after it.
    QVERIFY(switches_.isEmpty());
    // An impatient second press, if the button is still there to take it.
    if (confirm && confirm->isVisible())
        QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(session_->logouts, 1);
    // The exit tile while the sign-out runs asks nothing and signs out nobody a second time.
    QTRY_COMPARE(shell_->findChildren<KitDialog *>(QStringLiteral("LogoutDialog")).size(), 0);
    // The key is still handled, hence true, but no question appears.
    QVERIFY(shell_->_open_section(QStringLiteral("exit")));
    QCOMPARE(shell_->findChildren<KitDialog *>(QStringLiteral("LogoutDialog")).size(), 0);
    QCOMPARE(session_->logouts, 1);

    emit session_->released();
    // Exactly one entry, although both logged_out and the end of the sign-out could have asked for
    // the switch.
    QTRY_COMPARE(switches_, QStringList{LOGIN});
    // The switch succeeded, so this shell is on its way out and stops watching the server.
    QVERIFY(!api_->is_health_monitoring());
}

void TestMainShell::logout_cancel_discards_the_dialog()
{
    make_shell();
    shell_->_confirm_logout();
    QPointer<KitDialog> dialog = shell_->findChild<KitDialog *>(QStringLiteral("LogoutDialog"));
    QVERIFY(dialog);
    // Nobody is signed in, so the question does not speak of an account.
    QCOMPARE(dialog->text_label()->text(), QStringLiteral("Выйти на экран входа?"));
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("LogoutCancel")), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(session_->logouts, 0);
    QVERIFY(!shell_->leaving());
    // Asking again must bring up a new dialog; a shell that still remembered the cancelled one
    // would refuse.
    shell_->_confirm_logout();
    QVERIFY(shell_->findChild<QWidget *>(QStringLiteral("LogoutDialog")));
}

void TestMainShell::sign_out_covers_the_shell_until_it_ends()
{
    session_->sign_in(QStringLiteral("student"), {"home", "tickets"}, false);
    session_->hold_logout = true;
    switch_code_ = 1; // the sign-in screen does not open: the shell stays after the sign-out
    make_shell();
    shell_->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell_.get()));
    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    shell_->_confirm_logout();
    QTest::mouseClick(shell_->findChild<QAbstractButton *>(QStringLiteral("LogoutConfirm")), Qt::LeftButton);
    QCOMPARE(session_->logouts, 1);

    // Looked up through the shell, as the overlay is not kept by the fixture.
    BusyOverlay *overlay = BusyOverlay::of(shell_.get());
    QVERIFY(overlay && overlay->isVisible());
    QCOMPARE(overlay->geometry(), shell_->rect());
    QCOMPARE(overlay->text(), MainShell::LOGOUT_BUSY_TEXT);
    // Remembered here, because opening the section and the dialog may have tapped already.
    const int taps = taps_;
    // Neither the back keys nor the header's back button act under it.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Back), int(Qt::Key_Backspace)})
        QTest::keyClick(shell_.get(), Qt::Key(key));
    QTest::keyClick(shell_.get(), Qt::Key_Left, Qt::AltModifier);
    // QTest sends the click straight to the button, past the overlay that would catch a real one.
    // The shell therefore has to refuse the action itself and not rely on being covered.
    QTest::mouseClick(shell_->findChild<QAbstractButton *>(QStringLiteral("BackButton")), Qt::LeftButton);
    // True means that the request was dealt with. False would pass it on to the app, which could
    // then close in the middle of a sign-out.
    QVERIFY(shell_->handle_back_request());
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("home"));
    // Nor a tile, had the launcher been up when the sign-out began.
    shell_->_show_launcher(true);
    LauncherTile *tile = shell_->tile_of(QStringLiteral("tickets"));
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(!shell_->section_open());
    // Not even the haptic tap is given, so the press was turned down before any feedback.
    QCOMPARE(taps_, taps);

    emit session_->released();
    QTRY_COMPARE(switches_, QStringList{LOGIN});
    // The switch was refused and the shell stays in use, so the cover has to go or nothing could
    // be pressed again.
    QTRY_VERIFY(!BusyOverlay::of(shell_.get()));
}

void TestMainShell::forced_logout_switches_to_sign_in()
{
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    make_shell();
    QSignalSpy cleared(shell_.get(), &MainShell::unread_cleared);
    // Sent by the session alone, as when the server ends it: no question was asked and no sign-out
    // is running, so the switch is made at once.
    emit session_->logged_out();
    emit session_->logged_out();
    QCOMPARE(switches_, QStringList{LOGIN});
    // The unread counters are cleared on each signal, while the switch is made just for the first.
    QCOMPARE(cleared.size(), 2);
    QVERIFY(shell_->leaving());
    // Once leaving, only the sign-in screen may be asked for.
    shell_->_go(QStringLiteral("scenes/lock/lock_screen"));
    QCOMPARE(switches_, QStringList{LOGIN});
}

void TestMainShell::failed_screen_switch_toasts_data()
{
    QTest::addColumn<bool>("in_package");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("toast");
    // The code is 0 here because change_screen must not be asked at all.
    QTest::newRow("missing from the package") << false << 0 << "Экран недоступен";
    // The screen exists but does not open, and the toast carries the code so that the cause can be
    // told.
    QTest::newRow("refused") << true << 20 << "Не удалось открыть экран (код 20)";
}

void TestMainShell::failed_screen_switch_toasts()
{
    QFETCH(bool, in_package);
    QFETCH(int, code);
    QFETCH(QString, toast);
    make_shell();
    if (!in_package) {
        // The shell made above goes first, so that a single one answers logged_out.
        shell_.reset();
        ShellContext context;
        context.session = session_.get();
        context.toasts = &toasts_;
        context.api = api_.get();
        context.has_screen = [](const QString &) { return false; };
        // Still notes its calls, so that an attempt to switch in spite of has_screen would be
        // caught.
        context.change_screen = [this](const QString &layout) {
            switches_ << layout;
            return 0;
        };
        shell_ = std::make_unique<MainShell>(std::move(context));
    }
    toasts_.shown.clear();
    switch_code_ = code;
    // A forced sign-out is the shortest way to a switch, with no dialog between.
    emit session_->logged_out();
    QCOMPARE(toasts_.texts(), QStringList{toast});
    // A screen that is not in the package is found out before the switch, a refused one only by
    // trying it.
    QCOMPARE(switches_.size(), in_package ? 1 : 0);
    // The shell stays and keeps watching the server.
    QVERIFY(api_->is_health_monitoring());
}

void TestMainShell::back_from_a_section_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("in_text_field");
    QTest::addColumn<bool>("back");
    QTest::newRow("system back") << int(Qt::Key_Back) << Qt::KeyboardModifiers() << false << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false << true;
    QTest::newRow("alt+left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier) << false << true;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << false << true;
    // In a text field Backspace deletes a character, so it must not leave the section as well;
    // Escape has no such second meaning and still goes back.
    QTest::newRow("backspace in a text field") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("escape in a text field") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true << true;
    // The arrow goes back only together with Alt.
    QTest::newRow("plain left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << false << false;
}

void TestMainShell::back_from_a_section()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, in_text_field);
    QFETCH(bool, back);
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    make_shell();
    shell_->show();
    // The launcher is the lowest level, so there is nothing to go back to yet.
    QVERIFY(!shell_->handle_back_request());
    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    QWidget *target = shell_.get();
    if (in_text_field) {
        // Made as a child of the page, so a key that the field does not use travels up through the
        // page to the shell.
        auto *field = new QLineEdit(QStringLiteral("текст"), stub(QStringLiteral("home")));
        field->show();
        field->setFocus();
        target = field;
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QCOMPARE(shell_->section_open(), !back);
    if (!back)
        return;
    // On the launcher there is nothing to go back to: the key is left to the app.
    QVERIFY(!shell_->handle_back_request());
    // Built by hand because keyClick does not report whether the event was accepted. A new event
    // starts out as accepted, so the check below passes only if the shell gave it back.
    QKeyEvent again(QEvent::KeyPress, Qt::Key(key), modifiers);
    QApplication::sendEvent(shell_.get(), &again);
    QVERIFY(!again.isAccepted());

    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    // The button in the header has to do the same as the keys.
    QTest::mouseClick(shell_->findChild<QAbstractButton *>(QStringLiteral("BackButton")), Qt::LeftButton);
    QVERIFY(!shell_->section_open());
}

void TestMainShell::back_keys_dismiss_the_logout_question()
{
    session_->sign_in(QStringLiteral("student"), {"home"}, false);
    make_shell();
    shell_->show();
    QVERIFY(shell_->_open_section(QStringLiteral("home")));
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Back)}) {
        shell_->_confirm_logout();
        QPointer<KitDialog> dialog = shell_->findChild<KitDialog *>(QStringLiteral("LogoutDialog"));
        QVERIFY(dialog && dialog->isVisible());
        // Sent to the shell: the question goes, the section under it stays.
        QTest::keyClick(shell_.get(), Qt::Key(key));
        // Either state will do: the dialog may be gone already, or be hidden and waiting to be
        // deleted.
        QVERIFY(dialog.isNull() || !dialog->isVisible());
        QVERIFY(shell_->section_open());
        QCOMPARE(session_->logouts, 0);
        QVERIFY(!shell_->leaving());
        // Carries out the deletions that are waiting. Otherwise the next pass might find the old,
        // hidden dialog under the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Sent to the question itself.
    shell_->_confirm_logout();
    QPointer<KitDialog> dialog = shell_->findChild<KitDialog *>(QStringLiteral("LogoutDialog"));
    // The dialog handles the key itself and must not pass it on, or the section under it would
    // close too.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    QVERIFY(dialog.isNull() || !dialog->isVisible());
    QVERIFY(shell_->section_open());
    QCOMPARE(session_->logouts, 0);
}

void TestMainShell::start_up_connects_chat_fetches_inbox_and_watches_health()
{
    make_shell();
    // A guest has no chat and no inbox, so neither is asked for, but the server is watched from
    // the start.
    QCOMPARE(chat_->connects, 0);
    QCOMPARE(inbox_fetches_, 0);
    QVERIFY(api_->is_health_monitoring());
    shell_.reset();
    // Destroying the shell ends the watch, although the client itself lives on.
    QVERIFY(!api_->is_health_monitoring());

    session_->sign_in(QStringLiteral("student"), {"home"}, true);
    make_shell();
    QCOMPARE(chat_->connects, 1);
    QCOMPARE(inbox_fetches_, 1);
    QVERIFY(api_->is_health_monitoring());
    QCOMPARE(shell_->findChild<QLabel *>(QStringLiteral("GreetingName"))->text(),
             QStringLiteral("Здравствуйте, Анна Петрова"));
    // The caption comes from the role, which the shell turns from "student" into the word the user
    // reads.
    QCOMPARE(shell_->findChild<QLabel *>(QStringLiteral("HeaderCaption"))->text(), QStringLiteral("Ученик"));
}

void TestMainShell::offline_banner_follows_the_server()
{
    make_shell();
    QWidget *banner = shell_->findChild<QWidget *>(QStringLiteral("OfflineBanner"));
    // The banner is hidden before the first probe too, so checking it earlier would prove nothing.
    QTRY_VERIFY(api_->health_checked());
    QVERIFY(banner->isHidden());

    shell_.reset();
    // The client was built on this configuration, so the new address takes effect without making
    // another client.
    config_->save_overrides(FakeSchoolServer::closed_base_url(), QString());
    make_shell();
    banner = shell_->findChild<QWidget *>(QStringLiteral("OfflineBanner"));
    // health_checked() is still true from the first shell, so it cannot show by itself that the
    // new probe has ended; the offline state can.
    QTRY_VERIFY(api_->health_checked() && !api_->health_online());
    QTRY_VERIFY(!banner->isHidden());
    QTest::mouseClick(banner->findChild<QAbstractButton *>(QStringLiteral("OfflineDetailsButton")), Qt::LeftButton);
    // The details button leads to the settings section, which a guest has as well.
    QCOMPARE(shell_->_current_section_key(), QStringLiteral("settings"));
}

void TestMainShell::saved_theme_is_applied_at_start()
{
    // init() has set the dark mode, so light after the start can only come from the saved setting.
    settings_->save_theme_mode(QStringLiteral("light"));
    int haptics_refreshed = 0;
    // Without create_screen, api or chat in the context: the shell must start on the little that
    // is given here.
    ShellContext context;
    context.session = session_.get();
    context.toasts = &toasts_;
    context.settings = settings_.get();
    context.refresh_haptics = [&haptics_refreshed] { ++haptics_refreshed; };
    shell_ = std::make_unique<MainShell>(std::move(context));
    QCOMPARE(UIKit::theme_mode(), QStringLiteral("light"));
    // The haptics take their setting once during start-up, not again for each section.
    QCOMPARE(haptics_refreshed, 1);
    QVERIFY(UIKit::theme_of(shell_.get()));
}

void TestMainShell::resume_refreshes_the_shell()
{
    AppLifecycle lifecycle;
    int immersive = 0;
    ShellContext context;
    context.session = session_.get();
    context.toasts = &toasts_;
    context.lifecycle = &lifecycle;
    context.reapply_immersive = [&immersive] { ++immersive; };
    shell_ = std::make_unique<MainShell>(std::move(context));
    QSignalSpy unread(shell_.get(), &MainShell::unread_refresh_wanted);
    QSignalSpy maintenance(shell_.get(), &MainShell::maintenance_check_wanted);
    // Hidden first, because a resume is the change back to active; the active state alone might be
    // no change.
    lifecycle.notify_state(Qt::ApplicationHidden);
    lifecycle.notify_state(Qt::ApplicationActive);
    // One resume gives one call for each of the three tasks. A count of 2 would mean that leaving
    // the app had set them off as well.
    QCOMPARE(immersive, 1);
    QCOMPARE(unread.size(), 1);
    QCOMPARE(maintenance.size(), 1);
    // lifecycle and immersive are locals of this test, while shell_ would live on until cleanup().
    // Without the reset the shell would outlast the objects it refers to.
    shell_.reset();
}

// Widgets need a full QApplication, so the guiless variant of this macro would not do here.
QTEST_MAIN(TestMainShell)
#include "tst_main_shell.moc"
