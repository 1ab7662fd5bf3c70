// The shell in the app: the real session signs in against the demo school on loopback, the
// navigator opens the shell, and logout goes back to the sign-in screen.
#include "app_screens.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "authors/authors_tab.h"
#include "help/help_screen.h"
#include "onboarding/onboarding_overlay.h"
#include "demo_school.h"
#include "fake_school_server.h"
#include "main/content_area.h"
#include "main/launcher_tile.h"
#include "main/main_shell.h"
#include "main/main_shell_screen.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "tabs/tickets_tab.h"
#include "test_app.h"
#include "settings/ui_scale.h"
#include "ui/haptics.h"
#include "ui/kit_motion.h"
#include "ui/layer_host.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Keys = QStringList;

// Runs the shell inside a whole app: a fake school server on loopback, demo data, real services, a
// window and a navigator. Qt Test calls init() before and cleanup() after each test function, and
// again for each data row, so a sign-in or a saved setting does not carry over to the next row.
// Most tests sign in through open_shell_as(), then drive the returned shell by method calls or
// clicks on named child widgets. Tests that need the real sign-in screen or real section pages
// first replace the navigator with one built from app_screens().
class TestMainShellApp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signed_in_users_get_their_tiles_data();
    void signed_in_users_get_their_tiles();
    void logout_reaches_the_server_and_switches_once();
    void forced_sign_out_leaves_the_shell();
    void sign_in_screen_to_shell_and_back_data();
    void sign_in_screen_to_shell_and_back();
    void guest_practises_a_whole_ticket();
    void launcher_pictures_data();
    void launcher_pictures();
    void shell_rereads_the_vibration_switch();
    void tour_and_help_are_layers_of_the_window();

private:
    MainShell *open_shell_as(const QString &login);

    // Declared from the bottom layer up: the school uses the server, the window uses the app's
    // services, the navigator uses the window. Members are destroyed in reverse order, so this
    // order also suits teardown; a new member belongs after whatever it refers to.
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> school_;
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Navigator> navigator_;
};

void TestMainShellApp::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    school_ = std::make_unique<DemoSchool>(*server_);
    app_ = std::make_unique<TestApp>();
    {
        // The loopback address has to be in the app's folder before start(), so that the services
        // come up pointing at the fake server. The inner scope ends this temporary Config before
        // they are created.
        Config config(app_->dir.folder(), app_->system);
        config.save_overrides(server_->base_url(), QString());
    }
    AppServices &services = app_->start();
    // The theme mode is static state of the kit, and the light rows of launcher_pictures change
    // it, so it is set again for every test.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    // With onboarding marked as done the shell opens straight on its launcher. The tour test
    // undoes this with reset_onboarding().
    services.settings().set_onboarding_done(true);
    window_ = std::make_unique<MainWindow>(services);
    window_->resize(400, 800);
    // The sign-in path gets a bare placeholder here, enough to show where the navigator went. Fill
    // the registry before the navigator is built, because it is moved into it.
    ScreenRegistry registry;
    registry.add(Screens::LOGIN,
                 [](ScreenContext &) -> QWidget * { return new PlaceholderScreen(QStringLiteral("Вход")); });
    MainShellScreens::register_screens(registry);
    navigator_ = std::make_unique<Navigator>(services, *window_, std::move(registry));
}

void TestMainShellApp::cleanup()
{
    // Takes things down in the reverse order of init(): the navigator and the window refer to the
    // services, so they go while the services still exist.
    navigator_.reset();
    window_.reset();
    // Waits for the session's vault to finish its work before app_.reset() destroys the services
    // it belongs to. The test on app_ and services skips the wait when the app was not created or
    // not started.
    if (app_ && app_->services)
        QCoro::waitFor(app_->services->session().vault_idle());
    app_.reset();
    school_.reset();
    server_.reset();
}

// An empty login means a guest; any other login is also used as its own password, as the demo
// accounts expect. Gives null when the sign-in is refused, the navigator does not switch, or the
// screen is not a MainShell, so callers check the result with QVERIFY. The helper cannot use
// QVERIFY itself, since by default that macro ends in a bare return, which does not fit a function
// with a result.
MainShell *TestMainShellApp::open_shell_as(const QString &login)
{
    Session &session = app_->services->session();
    if (login.isEmpty()) {
        session.login_as_guest();
    } else {
        // waitFor runs an event loop until the sign-in is finished, so the result is ready on the
        // next line.
        const LoginResult result = QCoro::waitFor(session.login_with_password(login, login));
        if (!result.ok)
            return nullptr;
    }
    if (navigator_->change_screen(Screens::MAIN) != Navigator::OK)
        return nullptr;
    return qobject_cast<MainShell *>(navigator_->current_screen());
}

void TestMainShellApp::signed_in_users_get_their_tiles_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<Keys>("tiles");
    // The order in each list counts as well as its content: the test compares whole lists and then
    // opens the first key, "tickets" for a guest and "home" for the other roles.
    QTest::newRow("guest") << "" << Keys{"tickets", "settings", "authors", "exit"};
    QTest::newRow("student") << "student" << Keys{"home", "instructor", "theory",   "slots",   "tickets",
                                                  "chat", "help",       "settings", "authors", "exit"};
    QTest::newRow("instructor") << "teacher" << Keys{"home", "instructor", "journal", "slots", "students",
                                                     "chat", "settings",   "authors", "exit"};
    QTest::newRow("administrator") << "admin" << Keys{"home",     "instructor", "theory",  "journal", "slots",
                                                      "students", "users",      "tickets", "chat",    "help",
                                                      "settings", "authors",    "exit"};
}

void TestMainShellApp::signed_in_users_get_their_tiles()
{
    QFETCH(QString, login);
    QFETCH(Keys, tiles);
    MainShell *shell = open_shell_as(login);
    QVERIFY(shell);
    QCOMPARE(shell->tile_keys(), tiles);
    // Sections of later subsystems stand in with their titles.
    QVERIFY(shell->_open_section(tiles.first()));
    // With the navigator from init() even "tickets" gives a placeholder page, while under
    // app_screens() the same key gives a TicketsTab, as the guest practice test shows.
    auto *page = qobject_cast<PlaceholderScreen *>(shell->page_of(tiles.first()));
    QVERIFY(page);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("PlaceholderTitle"))->text(), Config::tab_title(tiles.first()));
    // Checked on every row, so a guest session has to start health monitoring just as a password
    // sign-in does.
    QVERIFY(app_->services->api().is_health_monitoring());
}

void TestMainShellApp::logout_reaches_the_server_and_switches_once()
{
    MainShell *shell = open_shell_as(QStringLiteral("student"));
    QVERIFY(shell);
    // The spies are attached after the shell is open; attached earlier, the switch to the shell
    // would be counted too and the expected 1 would become 2.
    QSignalSpy switches(navigator_.get(), &Navigator::screen_changed);
    QSignalSpy logged_out(&app_->services->session(), &Session::logged_out);
    QVERIFY(shell->_open_section(QStringLiteral("exit")));
    auto *confirm = shell->findChild<QAbstractButton *>(QStringLiteral("LogoutConfirm"));
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Logout talks to the server, so the switch comes later, from the event loop. The shell may be
    // gone once the path has changed, so the checks below use the services, the spies and the
    // server.
    QTRY_COMPARE(navigator_->current_path(), Screens::LOGIN);
    QCOMPARE(logged_out.size(), 1);
    QCOMPARE(switches.size(), 1);
    QCOMPARE(server_->requests_to(QStringLiteral("/auth/logout")).size(), 1);
    QVERIFY(!app_->services->session().is_logged_in());
    QVERIFY(!app_->services->api().is_health_monitoring());
}

void TestMainShellApp::forced_sign_out_leaves_the_shell()
{
    MainShell *shell = open_shell_as(QStringLiteral("admin"));
    QVERIFY(shell);
    app_->services->session().force_logout();
    // A plain comparison without waiting: the switch has to be complete when force_logout()
    // returns. The server must have seen no logout request, unlike in the logout by button.
    QCOMPARE(navigator_->current_path(), Screens::LOGIN);
    QVERIFY(server_->requests_to(QStringLiteral("/auth/logout")).isEmpty());
}

void TestMainShellApp::sign_in_screen_to_shell_and_back_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("tiles");
    // The counts match the lengths of the key lists above: 4 for the guest and 10 for the student.
    // Change them together when a role gains or loses a tile.
    QTest::newRow("guest") << "" << 4;
    QTest::newRow("student by password") << "student" << 10;
}

void TestMainShellApp::sign_in_screen_to_shell_and_back()
{
    QFETCH(QString, login);
    QFETCH(int, tiles);
    // The app's own screens: the real sign-in screen and the shell.
    navigator_ = std::make_unique<Navigator>(*app_->services, *window_, app_screens());
    window_->show();
    QCOMPARE(navigator_->change_screen(Screens::LOGIN), Navigator::OK);
    QWidget *sign_in = navigator_->current_screen();
    if (login.isEmpty()) {
        QTest::mouseClick(sign_in->findChild<QAbstractButton *>(QStringLiteral("GuestButton")), Qt::LeftButton);
    } else {
        sign_in->findChild<QLineEdit *>(QStringLiteral("LoginEdit"))->setText(login);
        sign_in->findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))->setText(login);
        QTest::mouseClick(sign_in->findChild<QAbstractButton *>(QStringLiteral("LoginButton")), Qt::LeftButton);
    }
    // Signing in is asynchronous, so the path is polled until the shell is up; the cast below
    // would give null on the sign-in screen.
    QTRY_COMPARE(navigator_->current_path(), Screens::MAIN);
    auto *shell = qobject_cast<MainShell *>(navigator_->current_screen());
    QVERIFY(shell);
    QCOMPARE(shell->tile_keys().size(), tiles);

    QTest::mouseClick(shell->tile_of(QStringLiteral("exit")), Qt::LeftButton);
    auto *confirm = shell->findChild<QAbstractButton *>(QStringLiteral("LogoutConfirm"));
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_COMPARE(navigator_->current_path(), Screens::LOGIN);
    // The path alone would also match the placeholder from init(); the guest button shows that the
    // real sign-in screen is back.
    QVERIFY(navigator_->current_screen()->findChild<QAbstractButton *>(QStringLiteral("GuestButton")));
}

void TestMainShellApp::guest_practises_a_whole_ticket()
{
    navigator_ = std::make_unique<Navigator>(*app_->services, *window_, app_screens());
    window_->show();
    QCOMPARE(navigator_->change_screen(Screens::LOGIN), Navigator::OK);
    QTest::mouseClick(navigator_->current_screen()->findChild<QAbstractButton *>(QStringLiteral("GuestButton")),
                      Qt::LeftButton);
    QTRY_COMPARE(navigator_->current_path(), Screens::MAIN);
    auto *shell = qobject_cast<MainShell *>(navigator_->current_screen());
    QVERIFY(shell);
    QCOMPARE(shell->tile_keys().first(), QStringLiteral("tickets"));
    QTest::mouseClick(shell->tile_of(QStringLiteral("tickets")), Qt::LeftButton);
    auto *tab = qobject_cast<TicketsTab *>(shell->page_of(QStringLiteral("tickets")));
    QVERIFY(tab);
    // isVisible() is true only when all ancestors are shown as well, which is why the window was
    // shown at the start.
    QTRY_VERIFY(tab->isVisible());
    auto *open = tab->findChild<QAbstractButton *>(QStringLiteral("TicketOpen"));
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    TicketView *view = tab->ticket_view();
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("TicketTitle"))->text(), QStringLiteral("Билет 1"));
    // Looked up once and used for the whole ticket: the same button first checks the answer and
    // then moves on. The answers are looked up again for each question.
    auto *action = view->findChild<QAbstractButton *>(QStringLiteral("TicketAction"));
    for (int i = 0; i < view->question_count(); ++i) {
        // The first answer every time, by tap, then "Проверить" and "Далее".
        QCoreApplication::processEvents();
        auto *answer = view->findChild<QAbstractButton *>(QStringLiteral("TicketAnswer0"));
        QVERIFY(answer);
        QTest::mouseClick(answer, Qt::LeftButton);
        QTest::mouseClick(action, Qt::LeftButton);
        QTest::mouseClick(action, Qt::LeftButton);
    }
    // Two action clicks belong to each question, so a ticket of 20 would take 40, and the very
    // last one leads to the result instead of another question.
    QCOMPARE(view->state(), TicketView::State::Result);
    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("TicketResultBack")), Qt::LeftButton);
    QVERIFY(!view->isVisible());
    // Finishing the ticket must store one attempt under its id, and the tab then offers the
    // continue block checked below.
    QCOMPARE(tab->store().best(QStringLiteral("ab-01")).value(QStringLiteral("attempts")).toInt(), 1);
    QVERIFY(tab->findChild<QLabel *>(QStringLiteral("TicketsContinueTitle")));

    // A search result opens its ticket by name through the shell.
    shell->_open_ticket(QStringLiteral(" ab-02 "));
    // The id passed above has a space on each side, so the lookup has to ignore them. The view was
    // checked to be hidden after the result, so being visible now means it was opened again.
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("TicketTitle"))->text(), QStringLiteral("Билет 2"));
}

void TestMainShellApp::launcher_pictures_data()
{
    // clang-format off
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("scale");
    // Scales are written as 1.0 because Qt Test wants the exact column type; an int 1 would not be
    // accepted in a double column.
    QTest::newRow("student dark") << "student" << "dark" << 1.0;
    QTest::newRow("student light") << "student" << "light" << 1.0;
    QTest::newRow("admin dark") << "admin" << "dark" << 1.0;
    QTest::newRow("admin light") << "admin" << "light" << 1.0;
    QTest::newRow("admin dark largest") << "admin" << "dark" << SettingsStore::SCALE_MAX;
    QTest::newRow("student dark largest") << "student" << "dark" << SettingsStore::SCALE_MAX;
    QTest::newRow("student light largest") << "student" << "light" << SettingsStore::SCALE_MAX;
    // clang-format on
}

void TestMainShellApp::launcher_pictures()
{
    QFETCH(QString, login);
    QFETCH(QString, mode);
    QFETCH(double, scale);
    // Theme and scale are set before the shell is opened, so it is built with them. The comparison
    // further down checks that the saved mode has reached the kit.
    app_->services->settings().save_theme_mode(mode);
    SettingsStore::apply_scale(window_.get(), scale);
    MainShell *shell = open_shell_as(login);
    QVERIFY(shell);
    window_->show();
    QCOMPARE(UIKit::theme_mode(), mode);
    // The launcher's scroll bar shows once the laid-out column asks for it.
    QCoreApplication::processEvents();
    const QString folder = QDir::current().filePath(QStringLiteral("shots"));
    QDir().mkpath(folder);
    // Keeps the large pictures apart from the normal ones: "admin dark" gives
    // launcher_admin_dark.png, and without the suffix "admin dark largest" would overwrite it.
    const QString suffix = scale == 1.0 ? QString() : QStringLiteral("_x%1").arg(scale);
    QVERIFY(window_->grab().save(QStringLiteral("%1/launcher_%2_%3%4.png").arg(folder, login, mode, suffix)));
    QVERIFY(shell->_open_section(QStringLiteral("home")));
    // Moves the test clock past the opening animation so the picture shows the section at rest.
    // SECTION_ANIM is in seconds: 0.25 would give 250 ms, and the extra frame covers the fraction
    // cut off by the conversion.
    app_->clock.advance(qint64(MainShell::SECTION_ANIM * 1000) + FrameLoop::FRAME_MS);
    QVERIFY(window_->grab().save(QStringLiteral("%1/section_%2_%3%4.png").arg(folder, login, mode, suffix)));
    shell->_confirm_logout();
    QVERIFY(window_->grab().save(QStringLiteral("%1/logout_%2_%3%4.png").arg(folder, login, mode, suffix)));
    // The factor is static and outlives the window, so it is put back for the tests that follow.
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
}

void TestMainShellApp::shell_rereads_the_vibration_switch()
{
    // The window hands the kit the settings store's switch.
    SettingsStore *settings = &app_->services->settings();
    QVERIFY(Haptics::enabled());
    // Written behind the haptics' back, as another screen or an earlier run may do.
    settings->save_vibration(false);
    QVERIFY(Haptics::enabled());
    // Opening the shell is the step under test here: saving the switch left the haptics on, and
    // they must be off once the shell exists.
    QVERIFY(open_shell_as(QString()));
    QVERIFY(!Haptics::enabled());
}

void TestMainShellApp::tour_and_help_are_layers_of_the_window()
{
    navigator_ = std::make_unique<Navigator>(*app_->services, *window_, app_screens());
    window_->show();
    // Has to come before the shell is opened, since init() marked the tour as done and the shell
    // would then start without it.
    app_->services->settings().reset_onboarding();
    MainShell *shell = open_shell_as(QStringLiteral("teacher"));
    QVERIFY(shell);
    // Finds a layer that is still in use. A released one may stay in the list until it is deleted,
    // and finding it would make a closed layer look open.
    const auto layer_named = [this](const QString &name) -> Layer * {
        for (Layer *layer : window_->layers().layers()) {
            if (layer->objectName() == name && !layer->released())
                return layer;
        }
        return nullptr;
    };
    // Lets closing animations run for 30 frames and then delivers the pending deleteLater() calls,
    // which would otherwise wait for the event loop. After this the QPointers to closed layers
    // read null.
    const auto run_frames = [this] {
        for (int i = 0; i < 30; ++i)
            app_->clock.advance(FrameLoop::FRAME_MS);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // The tour of the signed-in role lies on the window, above the shell, with the launcher hidden.
    QPointer<OnboardingOverlay> tour = qobject_cast<OnboardingOverlay *>(shell->onboarding());
    QVERIFY(tour);
    QCOMPARE(layer_named(QStringLiteral("OnboardingOverlay")), tour.data());
    QCOMPARE(tour->order(), LayerHost::ONBOARDING);
    QCOMPARE(tour->slide_count(), 9);
    QVERIFY(shell->findChild<QWidget *>(QStringLiteral("Launcher"))->isHidden());
    QTest::mouseClick(tour->findChild<QAbstractButton *>(QStringLiteral("OnboardingSkip")), Qt::LeftButton);
    QVERIFY(app_->services->settings().onboarding_done());
    // Skipping takes effect at once for the shell and the launcher, though the overlay object
    // itself may live on until its frames have run.
    QVERIFY(!shell->onboarding());
    QVERIFY(!shell->findChild<QWidget *>(QStringLiteral("Launcher"))->isHidden());
    run_frames();
    QVERIFY(!tour);

    // Asked again (the settings' replay): a new tour from its first slide.
    QMetaObject::invokeMethod(shell, "_on_onboarding_requested");
    QPointer<OnboardingOverlay> replay = qobject_cast<OnboardingOverlay *>(shell->onboarding());
    QVERIFY(replay);
    QCOMPARE(replay->current_index(), 0);
    // Asking for the replay clears the done mark that skipping had set.
    QVERIFY(!app_->services->settings().onboarding_done());

    // Help lies below the tour and is never shown twice; once closed it can come again.
    QMetaObject::invokeMethod(shell, "_on_help_requested");
    QMetaObject::invokeMethod(shell, "_on_help_requested");
    QPointer<Layer> help = layer_named(HelpScreen::NAME);
    QVERIFY(qobject_cast<HelpScreen *>(help.data()));
    QCOMPARE(help->order(), LayerHost::HELP);
    // Counts released layers too, unlike layer_named(), so a second help screen would show up here
    // even if it had already been let go.
    int helps = 0;
    for (Layer *layer : window_->layers().layers())
        helps += layer->objectName() == HelpScreen::NAME ? 1 : 0;
    QCOMPARE(helps, 1);
    const QList<Layer *> stack = window_->layers().layers();
    // The list runs from the bottom up, so a smaller index lies lower. The replayed tour is still
    // open at this point, which makes the comparison possible.
    QVERIFY(stack.indexOf(help.data()) < stack.indexOf(replay.data()));
    QTest::mouseClick(help->findChild<QAbstractButton *>(QStringLiteral("HelpCloseButton")), Qt::LeftButton);
    run_frames();
    QVERIFY(!help);
    QMetaObject::invokeMethod(shell, "_on_help_requested");
    QVERIFY(layer_named(HelpScreen::NAME));

    // The authors section is the real one.
    QVERIFY(shell->_open_section(QStringLiteral("authors")));
    QVERIFY(qobject_cast<AuthorsTab *>(shell->page_of(QStringLiteral("authors"))));

    // The layers go with the shell.
    QPointer<Layer> open_help = layer_named(HelpScreen::NAME);
    // Help and the replayed tour are both open here. They lie on the window, not inside the shell,
    // so leaving the shell has to remove them explicitly.
    navigator_->change_screen(Screens::LOGIN);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A second pass for deletions that may be queued while the first one destroys objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!replay);
    QVERIFY(!open_help);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMainShellApp)
#include "tst_main_shell_app.moc"
