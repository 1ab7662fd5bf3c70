// The PIN lock in the app: the splash routes a stored sign-in with a PIN to it, the real
// settings store checks the PIN and keeps the wrong guesses, and the forgotten-PIN path signs
// out through the real Session against the fake school server on loopback.
#include "app_screens.h"
#include "app/boot.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "fake_school_server.h"
#include "lock/lock_rules.h"
#include "lock/lock_screen.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/notifier.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "test_app.h"
#include "ui/kit_dialog.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Both PINs have four digits, so typing either one fills the last field and submits it without a
// press of the button.
const QString kPin = QStringLiteral("2580");
const QString kWrong = QStringLiteral("1111");
const QJsonObject kUser{{"id", 7}, {"fullName", "Анна Петрова"}, {"login", "anna"}, {"role", "student"}};

// The reply in the form that Session::save_login takes, so init can store a sign-in without going
// through the login screen.
QJsonObject sign_in_reply()
{
    return {{"accessToken", "acc-1"},
            {"refreshToken", "ref-1"},
            {"user", kUser},
            {"permissions", QJsonObject{{"tabs", QJsonArray{"home", "tickets", "settings"}}}}};
}

// The wording is spelled out here instead of being taken from LockRules, so a change of the text
// there makes these tests fail.
QString delay_text(const QString &countdown)
{
    return QStringLiteral("Слишком много попыток.\nПовторите через ") + countdown;
}

} // namespace

// Each test starts with a stored sign-in, a stored PIN, a fresh window and an empty request log,
// all prepared by init. A test then reaches the lock through open_lock, which goes there directly,
// or through run_splash, which lets the splash choose the route. Time in the app comes from
// app_->clock, so waits of many minutes are stepped through at once. The fake server stays up
// across restarts within a test and shows what was sent.
class TestLockScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pin_route_sends_no_request();
    void no_pin_set_unlocks_at_once();
    void wrong_pin_clears_the_fields();
    void keys_move_between_fields();
    void right_pin_opens_the_shell_and_fetches_the_inbox_once();
    void wrong_pins_wait_data();
    void wrong_pins_wait();
    void wait_survives_a_restart();
    void wait_is_not_shortened_by_the_device_clock_data();
    void wait_is_not_shortened_by_the_device_clock();
    void forgotten_pin_data();
    void forgotten_pin();
    void unreadable_settings_do_not_open_the_lock();
    void pictures_data();
    void pictures();

private:
    void make_window();
    // Closes the screens in the normal way and starts the services again over the same data
    // folder, clock and server.
    void restart();
    // As a kill would leave it: the screens go without writing anything more.
    void restart_without_closing();
    LockScreen *open_lock();
    // Routes from the splash until it has switched screens.
    void run_splash();
    // Types through whatever widget has the focus, as a keyboard would.
    void type(const QString &keys);
    void press(Qt::Key key);
    QLineEdit *field(int index) const;
    QLabel *status_line() const;
    QAbstractButton *button(const QString &name) const;
    QStringList field_texts() const;
    SettingsStore &settings() const { return app_->services->settings(); }
    void seed_failures(int count, qint64 at_ms);

    // Later members use earlier ones: the navigator refers to the window, the window to the
    // services, and the services talk to the server. Members are destroyed in reverse order, so
    // this order is also right when cleanup has not run.
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Navigator> navigator_;
    // Becomes null by itself when the screen is deleted, which can happen as soon as an unlock or
    // a sign-out switches screens. Helpers and tests can therefore check it after such a switch.
    QPointer<LockScreen> lock_;
};

void TestLockScreen::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    server_->route("POST", "/auth/logout", FakeReply::json(200, QJsonObject{{"ok", true}}));
    server_->route("GET", Notifier::INBOX_PATH,
                   FakeReply::json(200, QJsonObject{{"notifications", QJsonArray{}}, {"unread", 0}}));
    app_ = std::make_unique<TestApp>();
    // The address must be in the settings before start, because the services read it then. Saved
    // later, the requests would not go to the fake server.
    Config(app_->dir.folder(), app_->system).save_overrides(server_->base_url(), QString());
    AppServices &services = app_->start();
    services.session().save_login(sign_in_reply());
    // The sign-in is written in the background. Going on before the vault is idle could let the
    // second start below read an incomplete store.
    QCoro::waitFor(services.session().vault_idle());
    services.settings().set_onboarding_done(true);
    // Few rounds: the stored form carries its own work factor, which verify_pin follows.
    QVERIFY(SettingsStore(services.settings().path(), app_->clock, 100).set_pin(kPin));
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    // The sign-in itself starts the monitor and the inbox; the lock meets a stored sign-in at
    // the next start. Their requests are waited for, so that none of them lands among the
    // requests a test counts.
    QCoro::waitFor(services.session().vault_idle());
    QTRY_VERIFY(!server_->requests_to(Notifier::INBOX_PATH).isEmpty());
    QTRY_VERIFY(!server_->requests_to(ApiClient::HEALTH_PATH).isEmpty());
    // This second start drops the services that signed in and builds new ones, which know the user
    // only from what was stored. The check below fails if the sign-in was not kept.
    app_->start();
    QVERIFY(app_->services->session().is_logged_in());
    make_window();
    // Cleared last, so a test that expects an empty log or an exact count sees only its own
    // requests.
    server_->clear_requests();
}

void TestLockScreen::cleanup()
{
    // The navigator goes before the window it refers to, and the window before the services it was
    // built with. Pending vault writes are waited for before the app and its folder go, and the
    // server is last because the services may still hold connections to it.
    navigator_.reset();
    window_.reset();
    // Both can be null when a check in init failed early, as cleanup runs after that too.
    if (app_ && app_->services)
        QCoro::waitFor(app_->services->session().vault_idle());
    app_.reset();
    server_.reset();
    // Scale and theme belong to the process and not to the window, so without this the pictures
    // test would change how later tests look.
    UiScale::set_factor(1.0);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

void TestLockScreen::make_window()
{
    AppServices &services = *app_->services;
    window_ = std::make_unique<MainWindow>(services);
    window_->resize(412, 860);
    navigator_ = std::make_unique<Navigator>(services, *window_, app_screens());
    window_->show();
    window_->activateWindow();
    // The typing helpers need a focus widget, and QApplication has one only while a window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestLockScreen::restart()
{
    lock_ = nullptr;
    navigator_.reset();
    window_.reset();
    QCoro::waitFor(app_->services->session().vault_idle());
    // The settings file, the vault and the clock outlive this call, so a wait found afterwards
    // comes from what was stored and not from memory.
    app_->start();
    make_window();
}

void TestLockScreen::restart_without_closing()
{
    // The file is copied before the screens go and put back afterwards, which undoes whatever
    // closing them wrote. A wait last stored as 50000 ms stays 50000 even if the closing lock
    // stores 45000. It has to be back in place before start.
    const QByteArray settings_file = app_->dir.read(Config::SETTINGS_FILE);
    lock_ = nullptr;
    navigator_.reset();
    window_.reset();
    QCoro::waitFor(app_->services->session().vault_idle());
    app_->dir.write(Config::SETTINGS_FILE, settings_file);
    app_->start();
    make_window();
}

// Skips the splash and returns null if the navigator refuses the switch or shows another screen.
// The result may also be null if the lock has already unlocked and gone, as it does when no PIN is
// set.
LockScreen *TestLockScreen::open_lock()
{
    if (navigator_->change_screen(Screens::LOCK) != Navigator::OK)
        return nullptr;
    lock_ = qobject_cast<LockScreen *>(navigator_->current_screen());
    // The lock starts on the next turn of the event loop.
    QCoreApplication::processEvents();
    return lock_;
}

void TestLockScreen::run_splash()
{
    AppServices &services = *app_->services;
    ScreenContext context{services, *navigator_, *window_, window_->toasts()};
    QPointer<Boot> boot = new Boot(context);
    navigator_->show_screen(boot);
    // Moves the app's clock by up to 300 * 100 ms = 30 s, with a short real wait at each step so
    // that queued events and network replies get through. It stops once the splash has routed or
    // is gone.
    for (int step = 0; step < 300 && boot && !boot->routing_done(); ++step) {
        app_->clock.advance(100);
        QTest::qWait(5);
    }
    // The splash is deleted after the switch, so its pointer turning null shows that the new
    // screen is in place and can be asked for.
    QTRY_VERIFY(!boot);
    lock_ = qobject_cast<LockScreen *>(navigator_->current_screen());
    QCoreApplication::processEvents();
}

void TestLockScreen::type(const QString &keys)
{
    for (const QChar c : keys) {
        // The focus is looked up again for every key, because an accepted digit moves it to the
        // next field. A failed check here leaves only this helper, and the calling test goes on.
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "nothing holds the focus");
        QTest::keyClick(target, c.toLatin1());
    }
}

void TestLockScreen::press(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "nothing holds the focus");
    QTest::keyClick(target, key);
}

QLineEdit *TestLockScreen::field(int index) const
{
    return lock_ ? lock_->findChild<QLineEdit *>(QStringLiteral("PinField%1").arg(index)) : nullptr;
}

QLabel *TestLockScreen::status_line() const
{
    return lock_ ? lock_->findChild<QLabel *>(QStringLiteral("LockError")) : nullptr;
}

QAbstractButton *TestLockScreen::button(const QString &name) const
{
    return lock_ ? lock_->findChild<QAbstractButton *>(name) : nullptr;
}

// Needs an open lock: it uses the fields without a null check, so it must not be called after a
// switch to another screen.
QStringList TestLockScreen::field_texts() const
{
    QStringList texts;
    for (int i = 0; i < SettingsStore::PIN_LENGTH; ++i)
        texts << field(i)->text();
    return texts;
}

// Writes failures straight to the store, so it must run before the lock opens and reads them. With
// at_ms 0 any wait is long over and only the count matters; with the current time the wait has
// just begun.
void TestLockScreen::seed_failures(int count, qint64 at_ms)
{
    for (int i = 0; i < count; ++i)
        settings().record_pin_failure(at_ms);
}

// ---- the route

void TestLockScreen::pin_route_sends_no_request()
{
    run_splash();
    QCOMPARE(navigator_->current_path(), Screens::LOCK);
    QVERIFY(lock_);
    QCOMPARE(QApplication::focusWidget(), field(0));
    // A minute on the lock: it probes nothing, reloads nothing, registers nothing.
    for (int step = 0; step < 6; ++step) {
        app_->clock.advance(10'000);
        QTest::qWait(5);
    }
    QStringList targets;
    // The requests are gathered as text so that a failure names what was sent and not just how
    // many.
    for (const RecordedRequest &request : server_->requests())
        targets << QString::fromUtf8(request.method + ' ' + request.target);
    QVERIFY2(targets.isEmpty(), qPrintable(targets.join(QStringLiteral(", "))));
    QVERIFY(!app_->services->api().is_health_monitoring());
    QVERIFY(app_->services->session().is_logged_in());
}

void TestLockScreen::no_pin_set_unlocks_at_once()
{
    settings().disable_pin();
    // open_lock is not used here: it runs the event loop, and the lock would unlock before the spy
    // below is attached.
    QVERIFY(navigator_->change_screen(Screens::LOCK) == Navigator::OK);
    lock_ = qobject_cast<LockScreen *>(navigator_->current_screen());
    QVERIFY(lock_);
    QSignalSpy unlocked(lock_.data(), &LockScreen::unlocked);
    QTRY_COMPARE(navigator_->current_path(), Screens::MAIN);
    QCOMPARE(unlocked.count(), 1);
}

// ---- typing

void TestLockScreen::wrong_pin_clears_the_fields()
{
    QVERIFY(open_lock());
    QCOMPARE(QApplication::focusWidget(), field(0));
    QVERIFY(status_line()->isHidden());
    // The fourth digit submits the PIN by itself, so the button is not touched.
    type(kWrong);
    QCOMPARE(status_line()->text(), QStringLiteral("Неверный PIN"));
    // Asks whether the line would show inside the lock, whatever the state of the window around
    // it.
    QVERIFY(status_line()->isVisibleTo(lock_));
    QCOMPARE(field_texts(), QStringList(4, QString()));
    QCOMPARE(QApplication::focusWidget(), field(0));
    QCOMPARE(navigator_->current_path(), Screens::LOCK);
    QCOMPARE(settings().pin_failures(), 1);
    // The fields are masked and take digits from the numeric keyboard.
    QCOMPARE(field(0)->echoMode(), QLineEdit::Password);
    QVERIFY(field(0)->inputMethodHints() & Qt::ImhDigitsOnly);

    type(QStringLiteral("5"));
    QVERIFY(status_line()->isHidden());
    QCOMPARE(field(0)->text(), QStringLiteral("5"));
    QCOMPARE(QApplication::focusWidget(), field(1));
}

void TestLockScreen::keys_move_between_fields()
{
    QVERIFY(open_lock());
    // A letter leaves the field empty and the focus where it was.
    type(QStringLiteral("a"));
    QCOMPARE(field(0)->text(), QString());
    QCOMPARE(QApplication::focusWidget(), field(0));

    type(QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), field(1));
    // Backspace in the empty second field clears the first and goes back there.
    press(Qt::Key_Backspace);
    QCOMPARE(field(0)->text(), QString());
    QCOMPARE(QApplication::focusWidget(), field(0));

    type(QStringLiteral("12"));
    // After two digits the focus is on the empty third field, so Left goes back to the second,
    // which holds 2. The 7 typed next replaces that 2 and moves the focus on again.
    press(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), field(1));
    // A full field takes the new digit instead of refusing it.
    type(QStringLiteral("7"));
    QCOMPARE(field_texts(), (QStringList{"1", "7", "", ""}));
    QCOMPARE(QApplication::focusWidget(), field(2));

    // Escape with no dialog changes nothing.
    press(Qt::Key_Escape);
    QCOMPARE(field_texts(), (QStringList{"1", "7", "", ""}));

    // The button after two digits asks for four and starts again.
    QTest::mouseClick(button(QStringLiteral("UnlockButton")), Qt::LeftButton);
    QCOMPARE(status_line()->text(), QStringLiteral("Введите 4 цифры"));
    QCOMPARE(field_texts(), QStringList(4, QString()));
    QCOMPARE(QApplication::focusWidget(), field(0));
    // An incomplete PIN is not a guess, so it must not bring the user closer to a wait.
    QCOMPARE(settings().pin_failures(), 0);
    // Enter in a field does what the button does.
    type(QStringLiteral("5"));
    // Hiding the line can leave its old text in place. Emptying it first means the compare below
    // passes only if Enter set the message again.
    status_line()->clear();
    press(Qt::Key_Return);
    QCOMPARE(status_line()->text(), QStringLiteral("Введите 4 цифры"));
    QCOMPARE(field_texts(), QStringList(4, QString()));
    // The way out is reached by Tab only, so no key meant for the fields can start a sign-out,
    // and a key that does press it opens its question on "Отмена".
    QCOMPARE(button(QStringLiteral("ForgotPinButton"))->focusPolicy(), Qt::TabFocus);
}

void TestLockScreen::right_pin_opens_the_shell_and_fetches_the_inbox_once()
{
    // Three failures are still below the limit, so the lock opens without a wait and the reset to
    // zero after the right PIN can be seen.
    seed_failures(3, 0);
    QVERIFY(open_lock());
    QSignalSpy unlocked(lock_.data(), &LockScreen::unlocked);
    QSignalSpy switches(navigator_.get(), &Navigator::screen_changed);
    type(kPin);
    QCOMPARE(unlocked.count(), 1);
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
    QCOMPARE(settings().pin_failures(), 0);
    // A quick press of the button after the fourth digit: accepted, but no second switch.
    if (lock_)
        QVERIFY(lock_->submit_pin(kPin));
    QCOMPARE(switches.count(), 1);

    QTRY_COMPARE(server_->requests_to(Notifier::INBOX_PATH).size(), 1);
    // The inbox is not polled on this route.
    for (int step = 0; step < 15; ++step) {
        app_->clock.advance(10'000);
        QTest::qWait(5);
    }
    QCOMPARE(server_->requests_to(Notifier::INBOX_PATH).size(), 1);
    QVERIFY(server_->requests_to(QStringLiteral("/auth/me")).isEmpty());
}

// ---- waiting after wrong PINs

void TestLockScreen::wrong_pins_wait_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<qint64>("delay_ms");
    QTest::addColumn<QString>("countdown");
    QTest::newRow("first wrong") << 0 << qint64(0) << QString();
    QTest::newRow("fourth wrong") << 3 << qint64(0) << QString();
    QTest::newRow("fifth wrong") << 4 << qint64(30'000) << QStringLiteral("0:30");
    QTest::newRow("sixth wrong") << 5 << qint64(60'000) << QStringLiteral("1:00");
    QTest::newRow("seventh wrong") << 6 << qint64(120'000) << QStringLiteral("2:00");
    QTest::newRow("eighth wrong") << 7 << qint64(240'000) << QStringLiteral("4:00");
    QTest::newRow("ninth wrong") << 8 << qint64(480'000) << QStringLiteral("8:00");
    QTest::newRow("tenth wrong, at the ceiling") << 9 << qint64(900'000) << QStringLiteral("15:00");
    QTest::newRow("twentieth wrong") << 19 << qint64(900'000) << QStringLiteral("15:00");
}

void TestLockScreen::wrong_pins_wait()
{
    QFETCH(int, before);
    QFETCH(qint64, delay_ms);
    QFETCH(QString, countdown);
    // Earlier wrong guesses whose wait is long over.
    seed_failures(before, 0);
    QVERIFY(open_lock());
    QVERIFY(!lock_->is_waiting());
    type(kWrong);
    QCOMPARE(settings().pin_failures(), before + 1);
    if (delay_ms == 0) {
        QCOMPARE(status_line()->text(), QStringLiteral("Неверный PIN"));
        QVERIFY(field(0)->isEnabled());
        return;
    }
    QCOMPARE(status_line()->text(), delay_text(countdown));
    QVERIFY(lock_->is_waiting());
    for (int i = 0; i < SettingsStore::PIN_LENGTH; ++i)
        QVERIFY(!field(i)->isEnabled());
    QVERIFY(!button(QStringLiteral("UnlockButton"))->isEnabled());
    QVERIFY(button(QStringLiteral("ForgotPinButton"))->isEnabled());
    // Nothing typed now is checked, not even the right PIN.
    type(kPin);
    QCOMPARE(field_texts(), QStringList(4, QString()));
    QVERIFY(!lock_->submit_pin(kPin));
    QCOMPARE(navigator_->current_path(), Screens::LOCK);
    QCOMPARE(settings().pin_failures(), before + 1);

    app_->clock.advance(1000);
    QVERIFY(status_line()->text() != delay_text(countdown));
    // Together with the first second this leaves exactly 1 ms: for 30000 it is 1000 + 28999 =
    // 29999. The text rounds up to 0:01 and the lock still waits, and the last millisecond ends
    // it. No event loop runs in between, so advancing the clock has to update the lock directly.
    app_->clock.advance(delay_ms - 1001);
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("0:01")));
    QVERIFY(lock_->is_waiting());
    app_->clock.advance(1);
    QVERIFY(!lock_->is_waiting());
    QVERIFY(status_line()->isHidden());
    QVERIFY(field(0)->isEnabled());
    QCOMPARE(QApplication::focusWidget(), field(0));
    type(kPin);
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
}

void TestLockScreen::wait_survives_a_restart()
{
    QVERIFY(open_lock());
    // Four wrong PINs are free, so each one shows only the plain message. The fifth, typed after
    // the loop, starts the 30 s.
    for (int i = 0; i < 4; ++i) {
        type(kWrong);
        QCOMPARE(status_line()->text(), QStringLiteral("Неверный PIN"));
    }
    type(kWrong);
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("0:30")));
    app_->clock.advance(10'000);
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("0:20")));

    // The app is closed and started again over the same data folder.
    restart();
    QVERIFY(app_->dir.read(Config::SETTINGS_FILE).contains("pin_failures=5"));
    QVERIFY(open_lock());
    QVERIFY(lock_->is_waiting());
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("0:20")));
    app_->clock.advance(20'000);
    QVERIFY(!lock_->is_waiting());

    // The next wrong PIN waits twice as long, across a restart as well.
    type(kWrong);
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("1:00")));
    restart();
    QVERIFY(open_lock());
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("1:00")));
    app_->clock.advance(60'000);
    type(kPin);
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
    QCOMPARE(settings().pin_failures(), 0);
}

// A negative value sets the wall clock back. The second column chooses between a normal close,
// which stores the exact wait left, and a kill, which leaves the last value written while running.
void TestLockScreen::wait_is_not_shortened_by_the_device_clock_data()
{
    QTest::addColumn<qint64>("clock_moved_ms");
    QTest::addColumn<bool>("closed_in_order");
    QTest::newRow("clock an hour forward, closed") << qint64(3'600'000) << true;
    QTest::newRow("clock a day forward, killed") << qint64(86'400'000) << false;
    QTest::newRow("clock an hour back, closed") << qint64(-3'600'000) << true;
}

void TestLockScreen::wait_is_not_shortened_by_the_device_clock()
{
    QFETCH(qint64, clock_moved_ms);
    QFETCH(bool, closed_in_order);
    // Five old failures at time 0 carry no wait any more, so the wrong PIN below is the sixth and
    // starts a full minute.
    seed_failures(5, 0);
    QVERIFY(open_lock());
    type(kWrong);
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("1:00")));
    app_->clock.advance(15'000);
    QCOMPARE(status_line()->text(), delay_text(QStringLiteral("0:45")));
    if (!closed_in_order) {
        // Killed 5 s after the wait was last written down: those 5 s count for nothing.
        QVERIFY(app_->dir.read(Config::SETTINGS_FILE).contains("pin_wait_left_ms=50000"));
        restart_without_closing();
    }
    // Only the wall clock jumps here, and the time left must not follow it. A day forward would
    // otherwise use up the whole minute, and an hour back would bring the wait up to its full
    // length again.
    app_->clock.set_utc(app_->clock.utc_now().addMSecs(clock_moved_ms));
    if (closed_in_order)
        restart();
    QVERIFY(open_lock());
    QVERIFY(lock_->is_waiting());
    QCOMPARE(status_line()->text(), delay_text(closed_in_order ? QStringLiteral("0:45") : QStringLiteral("0:50")));
    // One millisecond short of the stored wait the lock must still hold, so a wait cut by even
    // that much fails the test.
    app_->clock.advance(closed_in_order ? 44'999 : 49'999);
    QVERIFY(lock_->is_waiting());
    app_->clock.advance(1);
    QVERIFY(!lock_->is_waiting());
    type(kPin);
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
}

// ---- the forgotten PIN

void TestLockScreen::forgotten_pin_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("signs_out");
    QTest::newRow("cancel") << QStringLiteral("ForgotPinCancel") << false << false;
    QTest::newRow("escape") << QString() << false << false;
    QTest::newRow("confirm") << QStringLiteral("ForgotPinConfirm") << false << true;
    QTest::newRow("confirm while waiting") << QStringLiteral("ForgotPinConfirm") << true << true;
    QTest::newRow("escape while waiting") << QString() << true << false;
}

void TestLockScreen::forgotten_pin()
{
    QFETCH(QString, answer);
    QFETCH(bool, waiting);
    QFETCH(bool, signs_out);
    if (waiting)
        seed_failures(LockRules::FREE_ATTEMPTS, app_->clock.utc_now().toMSecsSinceEpoch());
    QVERIFY(open_lock());
    QCOMPARE(lock_->is_waiting(), waiting);
    // Without a wait this digit lands in the first field and moves the focus to the second, which
    // is what must be found again after a cancel. During a wait it goes nowhere.
    type(QStringLiteral("1"));

    QTest::mouseClick(button(QStringLiteral("ForgotPinButton")), Qt::LeftButton);
    auto *dialog = lock_->findChild<KitDialog *>(QStringLiteral("ForgotPinDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->title_label()->text(), QStringLiteral("Забыли PIN?"));
    QCOMPARE(dialog->text_label()->text(), LockRules::FORGOT_TEXT);
    // The focus starts on the choice that changes nothing, and keys do not reach the fields.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ForgotPinCancel"));
    type(QStringLiteral("9"));
    // Tab must stay inside the dialog. If it reached a field behind it, the next key would change
    // the PIN being typed.
    press(Qt::Key_Tab);
    QVERIFY(!QApplication::focusWidget()->objectName().startsWith(QStringLiteral("PinField")));
    QCOMPARE(field(1)->text(), QString());

    if (answer.isEmpty())
        press(Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(answer), Qt::LeftButton);

    if (!signs_out) {
        // The dialog is not gone at once, so its end is waited for before the state behind it is
        // checked.
        QTRY_VERIFY(!lock_->findChild<KitDialog *>(QStringLiteral("ForgotPinDialog")));
        QVERIFY(settings().pin_enabled());
        QVERIFY(app_->services->session().is_logged_in());
        QCOMPARE(navigator_->current_path(), Screens::LOCK);
        QVERIFY(server_->requests().isEmpty());
        // Where the window's focus rests (the kit dialog's teardown may deactivate the window
        // on the offscreen platform): back on the fields, never on a button.
        if (!waiting) {
            QCOMPARE(field(0)->text(), QStringLiteral("1"));
            QCOMPARE(window_->focusWidget(), field(1));
        } else {
            // The fields are disabled during a wait and cannot take the focus, so the lock screen
            // itself holds it.
            QCOMPARE(window_->focusWidget(), lock_.data());
        }
        return;
    }
    // Signing out takes several turns of the event loop. Once the login screen shows, the PIN, the
    // failure count and the sign-in must all be gone, and the server must have been told exactly
    // once.
    QTRY_COMPARE(navigator_->current_path(), Screens::LOGIN);
    QVERIFY(!settings().pin_enabled());
    QCOMPARE(settings().pin_failures(), 0);
    QVERIFY(!app_->services->session().is_logged_in());
    QCOMPARE(server_->requests_to(QStringLiteral("/auth/logout")).size(), 1);
}

void TestLockScreen::unreadable_settings_do_not_open_the_lock()
{
    // The file is there but will not open. The server address was read at start.
    const QString path = settings().path();
    // A folder in place of the file makes it exist without being readable. The store then reports
    // no PIN, as in the test that unlocks at once, but here the lock has to stay shut.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));

    run_splash();
    QCOMPARE(navigator_->current_path(), Screens::LOCK);
    QVERIFY(lock_);
    // Gives an unlock that is only queued time to happen, so the path checked next is a settled
    // one.
    QTest::qWait(20);
    QCOMPARE(navigator_->current_path(), Screens::LOCK);
    QCOMPARE(status_line()->text(), LockRules::SETTINGS_UNREADABLE);
    QVERIFY(!field(0)->isEnabled());
    // Even the right PIN is refused, as there is nothing readable to check it against. Signing out
    // remains the way on, and the rest of the test takes it.
    QVERIFY(!lock_->submit_pin(kPin));
    QCOMPARE(navigator_->current_path(), Screens::LOCK);
    QVERIFY(server_->requests().isEmpty());

    QTest::mouseClick(button(QStringLiteral("ForgotPinButton")), Qt::LeftButton);
    auto *dialog = lock_->findChild<KitDialog *>(QStringLiteral("ForgotPinDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("ForgotPinConfirm")), Qt::LeftButton);
    QTRY_COMPARE(navigator_->current_path(), Screens::LOGIN);
    QVERIFY(!app_->services->session().is_logged_in());
}

// ---- pictures

void TestLockScreen::pictures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("scale");
    QTest::newRow("dark 1.0") << UIKit::MODE_DARK << 1.0;
    QTest::newRow("light 1.0") << UIKit::MODE_LIGHT << 1.0;
    // The largest preset is read from the store, so the rows follow when the list of scales
    // changes.
    const double largest = SettingsStore::scale_presets().constLast().value("value").toDouble();
    QTest::newRow("dark largest") << UIKit::MODE_DARK << largest;
    QTest::newRow("light largest") << UIKit::MODE_LIGHT << largest;
}

// With ZORVEL_PICTURES set, leaves pictures of the lock there for a reader to look at.
void TestLockScreen::pictures()
{
    QFETCH(QString, mode);
    QFETCH(double, scale);
    const QString folder = qEnvironmentVariable("ZORVEL_PICTURES");
    if (folder.isEmpty())
        QSKIP("ZORVEL_PICTURES is not set");
    QDir().mkpath(folder);
    UIKit::set_theme_mode(mode);
    // The returned factor and not the requested scale goes into the file name, so the name tells
    // what was really applied.
    const double factor = SettingsStore::apply_scale(window_.get(), QJsonValue(scale));
    const QString name = QStringLiteral("%1/lock_%2_%3.png").arg(folder, mode, QString::number(factor, 'f', 2));
    const auto shot = [&](const QString &state) {
        QTest::qWait(20);
        // The name is copied first because replace changes its string in place, and each state
        // needs the plain name to start from.
        return window_->grab().save(QString(name).replace(QStringLiteral(".png"), "_" + state + ".png"));
    };
    QVERIFY(open_lock());
    type(QStringLiteral("25"));
    QVERIFY(shot(QStringLiteral("typing")));
    // Completes 2511, the first wrong PIN. The four in the loop below make it five and start the
    // 30 s wait, so 3 s later the picture shows 0:27.
    type(QStringLiteral("11"));
    QVERIFY(shot(QStringLiteral("wrong")));
    for (int i = 0; i < 4; ++i)
        type(kWrong);
    app_->clock.advance(3000);
    QVERIFY(shot(QStringLiteral("wait")));
    QTest::mouseClick(button(QStringLiteral("ForgotPinButton")), Qt::LeftButton);
    QVERIFY(shot(QStringLiteral("dialog")));
}

// Widgets need a full QApplication, unlike the tests of the rules alone.
QTEST_MAIN(TestLockScreen)
#include "tst_lock_screen.moc"
