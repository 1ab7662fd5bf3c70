/*
 * Drives the sign-in screen through real widgets in a MainWindow, against a fake school server on
 * the loopback and a clock the test moves by hand. init() prepares the server, the demo accounts,
 * the app and the screen registry, while the services, the window and the navigator come up in
 * open(), so whatever must hold from the first moment is set before that call. A test then types
 * and clicks into widgets found by object name, lets settle() wait out the work in flight, and
 * compares the status line, the focus, the current path and the requests the server recorded. The
 * rule tests call LoginRules directly and open no screen. cleanup() takes the objects down in the
 * reverse order of their dependence.
 */
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/placeholder_screen.h"
#include "auth/login.h"
#include "auth/login_rules.h"
#include "auth/login_view.h"
#include "maintenance/login_maintenance_notice.h"
#include "platform/app_lifecycle.h"
#include "demo_school.h"
#include "fake_school_server.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "test_app.h"
#include "ui/kit_motion.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace {

// Stands in for the QR scanner overlay: it only announces a payload.
class FakeScanner : public QWidget {
    Q_OBJECT
public:
    // A plain QWidget refuses keyboard focus. Without this policy scanned_payload_signs_in() could
    // not see the focus move to the overlay.
    FakeScanner() { setFocusPolicy(Qt::StrongFocus); }
signals:
    // Emitted by the test itself. The screen answers by switching to the QR card, filling its
    // field and starting the sign-in without a button press.
    void scanned(const QString &payload);
    // Announces only; the widget does not hide itself, so the test calls hide() after emitting it.
    void closed();
};

const QString kStatusError = QStringLiteral("status_error");

} // namespace

// Qt Test uses one object of this class for the whole run, but calls init() and cleanup() around
// each test function and around each row of its data table. State kept in members is therefore
// rebuilt in init(), and a slot named like a test with _data at the end supplies that test's rows.
class TestLogin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void error_texts_data();
    void error_texts();
    void address_normalisation_data();
    void address_normalisation();
    void recovery_cleaning_data();
    void recovery_cleaning();

    void starts_on_the_password_card();
    void follows_the_safe_area();
    void validation_sends_nothing_data();
    void validation_sends_nothing();
    void password_sign_in_opens_the_shell();
    void sign_in_refusals_data();
    void sign_in_refusals();
    void second_factor_flow();
    void second_factor_refusals_data();
    void second_factor_refusals();
    void recovery_code_is_sent_cleaned_data();
    void recovery_code_is_sent_cleaned();
    void recovery_toggle_twice_restores_the_app_code_face();
    void cancel_returns_to_the_password_card();
    void mode_switch_with_the_box_open();
    void one_time_code_and_qr_sign_in();
    void busy_disables_exactly_the_sign_in_buttons();
    void enter_keys();
    void focus_after_a_failed_sign_in_data();
    void focus_after_a_failed_sign_in();
    void address_is_saved_data();
    void address_is_saved();
    void invalid_address_saves_nothing_data();
    void invalid_address_saves_nothing();
    void presets_set_the_address();
    void wheel_over_the_presets_changes_nothing();
    void offline_card_at_start();
    void status_line_is_scrolled_into_view_data();
    void status_line_is_scrolled_into_view();
    void feedback_check_after_connect();
    void feedback_check_waits_for_a_probe_on_its_way();
    void guest_entry_without_server();
    void late_reply_after_guest_entry_is_dropped();
    void guest_entry_without_a_shell_keeps_the_screen_usable();
    void scanner_missing_shows_a_toast();
    void scanned_payload_signs_in();
    void leaving_stops_the_health_monitor();
    void maintenance_notice_during_the_night();
    void render_modes_data();
    void render_modes();

private:
    // Builds the app over the fake server at base and opens the sign-in screen.
    void open(const QString &base);
    // Null before the screen is up and also after a sign-in has opened the shell, because the
    // current screen is then no LoginScreen. settle() depends on that null to recognise a finished
    // sign-in.
    LoginScreen *login() const { return qobject_cast<LoginScreen *>(navigator_->current_screen()); }
    // Searches the object tree below window_, so it works only after open(), and it finds hidden
    // widgets as well as visible ones. For a name or type that does not match it warns and returns
    // null. Callers use the result directly, which makes the warning the clue when a widget has
    // been renamed in the screen.
    template <typename W>
    W *find(const char *name) const
    {
        W *widget = window_->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QPushButton *button_with_text(const QString &text) const;
    QString status() const { return find<QLabel>("StatusLabel")->text(); }
    // The screen marks an error by a dynamic property on the label, not by its text. A property
    // that was never set reads as an invalid QVariant, whose toBool() is false, so an untouched
    // status line counts as no error.
    bool status_is_error() const { return find<QLabel>("StatusLabel")->property("status_error").toBool(); }
    // The event goes to the button itself, at its centre, so a button scrolled out of the page's
    // view can still be pressed.
    void click(const char *name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // Sends key events instead of calling setText(), so the field sees edits as a user makes them
    // and its length limit applies: "1234567" typed into a field limited to six leaves "123456".
    // The old text is cleared first; without that the new keys would be added to it.
    void type(const char *name, const QString &text)
    {
        QLineEdit *edit = find<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    QList<RecordedRequest> auth_requests() const;
    QStringList toasts() const;
    // Waits until the screen has no sign-in and no check on its way.
    void settle();
    void reach_second_factor();

    // These members are declared in the order in which they build on one another: the demo school
    // works on the server, the window on the app's services, the navigator on both services and
    // window. Keep that order when adding one, and give it its place in cleanup() too.
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> demo_;
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Navigator> navigator_;
    // Tests that need a missing or an extra screen from the start change this before open(). Once
    // the navigator exists they go through navigator_->registry() instead.
    ScreenRegistry registry_;
};

// ---- fixture

void TestLogin::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    // Supplies the accounts and codes the tests sign in with, such as "student", "teacher" and
    // "super". A route that a test sets afterwards for the same path takes the place of the demo's
    // answer.
    demo_ = std::make_unique<DemoSchool>(*server_);
    app_ = std::make_unique<TestApp>();
    // Starts from an empty registry, since an earlier test may have removed the shell or added a
    // scanner to this same member.
    registry_ = ScreenRegistry();
    LoginScreen::register_screen(registry_);
    // A placeholder is enough for the shell: the tests look at the navigator's path, not at what
    // the screen shows. No QR scanner is registered here, and scanner_missing_shows_a_toast()
    // relies on that.
    registry_.add(Screens::MAIN,
                  [](ScreenContext &) -> QWidget * { return new PlaceholderScreen(QStringLiteral("Главный экран")); });
}

void TestLogin::cleanup()
{
    // The override is static and outlives the test that set it. Clearing it here keeps a test that
    // stopped halfway from insetting the screens of the next one.
    SafeArea::set_safe_area_override(QVariant());
    // The navigator was built over the window and the services, so it goes first, then the window,
    // and the services with app_ after them.
    navigator_.reset();
    window_.reset();
    // Widgets released with deleteLater() are still waiting for an event loop at this point.
    // Sending the deferred deletes now runs their destructors while the services in app_ are still
    // alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
    demo_.reset();
    server_.reset();
}

// Starts everything a screen test needs and returns with the sign-in screen shown and idle. Pass
// the fake server's address for an online start or closed_base_url() for an offline one; the
// address cannot be swapped later except through the screen or Config.
void TestLogin::open(const QString &base)
{
    // The address is in settings.cfg before the services start, as after an earlier run.
    app_->dir.write(QStringLiteral("settings.cfg"),
                    QStringLiteral("[server]\napi_base_url=\"%1\"\n").arg(base).toUtf8());
    AppServices &services = app_->start();
    services.api().set_request_timeout_ms(3000);
    window_ = std::make_unique<MainWindow>(services);
    window_->resize(400, 800);
    navigator_ = std::make_unique<Navigator>(services, *window_, registry_);
    QCOMPARE(navigator_->change_screen(Screens::LOGIN), Navigator::OK);
    window_->show();
    // Many tests ask for isVisible() or the focus widget, and both need a window that is really
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(login());
    // The screen asks for the server's health as it opens. Tests look at the offline card or count
    // the /health requests straight after open(), so the answer has to be in before it returns.
    settle();
}

// Passes at once when nothing is in flight, so call it after the action that starts the work. That
// is sound for a sign-in because the screen turns busy within the click itself. The !login() part
// must stay in front: a successful sign-in replaces the screen, and there is then no object left
// to ask. Replies come over the network in real time, hence the generous limit of ten seconds.
void TestLogin::settle()
{
    QTRY_VERIFY_WITH_TIMEOUT(!login() || (!login()->is_busy() && !login()->is_checking()), 10000);
}

QPushButton *TestLogin::button_with_text(const QString &text) const
{
    for (QPushButton *button : window_->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Leaves out the health probes and other calls the services make on their own, so that a test can
// say "nothing was sent" or "exactly one was sent" about the sign-in alone.
QList<RecordedRequest> TestLogin::auth_requests() const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : server_->requests()) {
        if (request.path().startsWith(QLatin1String("/auth/")))
            found << request;
    }
    return found;
}

// Returns the texts of all toasts still present in the window, not just the newest. After a second
// toast the list therefore holds two entries as long as the first has not gone.
QStringList TestLogin::toasts() const
{
    QStringList texts;
    for (QLabel *label : window_->findChildren<QLabel *>(QStringLiteral("ToastText")))
        texts << label->text();
    return texts;
}

// Takes the screen to the open second-factor box with the demo account "super", which has 2FA
// switched on. The recorded requests are cleared at the end, so a later count begins with the
// second step: a code that is sent shows as one request to /auth/login, not two.
void TestLogin::reach_second_factor()
{
    type("LoginEdit", QStringLiteral("super"));
    type("PasswordEdit", QStringLiteral("super"));
    click("LoginButton");
    settle();
    QVERIFY(!find<QWidget>("TotpBox")->isHidden());
    server_->clear_requests();
}

// ---- rules

void TestLogin::error_texts_data()
{
    // clang-format off
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // "text" is what the sign-in cards show, "totp_text" what the second-factor box shows for the
    // same error. They differ in three rows: TOTP_REQUIRED, RATE_LIMITED and VALIDATION_ERROR,
    // where the box can speak about the code that was just typed.
    QTest::addColumn<QString>("totp_text");

    const QString wrong = QStringLiteral("Неверный код — проверьте цифры и время на телефоне");
    // The message "x" must not come through: a code that has a text of its own wins over whatever
    // the server wrote.
    QTest::newRow("invalid credentials") << "INVALID_CREDENTIALS" << "x" << "Неверный логин или пароль" << "Неверный логин или пароль";
    QTest::newRow("otp invalid") << "OTP_INVALID" << "" << "Неверный код, проверьте цифры" << "Неверный код, проверьте цифры";
    QTest::newRow("otp expired") << "OTP_EXPIRED" << "" << "Код истёк — попросите выдать новый" << "Код истёк — попросите выдать новый";
    QTest::newRow("totp required") << "TOTP_REQUIRED" << ""
                                   << "У аккаунта включена 2FA: войдите по логину и паролю и введите код"
                                   << "Введите код из приложения-аутентификатора";
    QTest::newRow("totp invalid") << "TOTP_INVALID" << "" << wrong << wrong;
    QTest::newRow("totp enabled") << "TOTP_ALREADY_ENABLED" << "" << "Двухфакторная аутентификация уже включена"
                                  << "Двухфакторная аутентификация уже включена";
    QTest::newRow("qr invalid") << "QR_INVALID" << "" << "QR-код недействителен или истёк" << "QR-код недействителен или истёк";
    QTest::newRow("rate limited") << "RATE_LIMITED" << "" << "Слишком много попыток, подождите минуту"
                                  << "Слишком много попыток ввода кода, подождите минуту";
    QTest::newRow("validation") << "VALIDATION_ERROR" << "" << "Проверьте введённые данные"
                                << "Проверьте код: 6 цифр или код восстановления";
    QTest::newRow("network") << "NETWORK_ERROR" << "" << "Сервер недоступен: проверьте адрес и подсказку ниже"
                             << "Сервер недоступен: проверьте адрес и подсказку ниже";
    QTest::newRow("timeout") << "TIMEOUT" << "" << "Сервер не ответил вовремя" << "Сервер не ответил вовремя";
    QTest::newRow("forbidden") << "FORBIDDEN" << "" << "Доступ запрещён, обратитесь к администратору"
                               << "Доступ запрещён, обратитесь к администратору";
    // For a code without a text of its own the server's message is shown as it is; the next two
    // rows have no message to show and fall back to the general "Не удалось войти".
    QTest::newRow("other with message") << "ACCOUNT_LOCKED" << "Учётная запись заблокирована"
                                        << "Учётная запись заблокирована" << "Учётная запись заблокирована";
    QTest::newRow("other without message") << "ACCOUNT_LOCKED" << "" << "Не удалось войти" << "Не удалось войти";
    QTest::newRow("empty error") << "" << "" << "Не удалось войти" << "Не удалось войти";
    // clang-format on
}

void TestLogin::error_texts()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    const ApiError error{code, message};
    // QTEST compares with the named column of the current row, which is why "text" and "totp_text"
    // are not fetched above.
    QTEST(LoginRules::error_text(error), "text");
    QTEST(LoginRules::totp_error_text(error), "totp_text");
}

void TestLogin::address_normalisation_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("base");
    QTest::newRow("bare host and port") << "192.168.1.10:8000" << "http://192.168.1.10:8000";
    QTest::newRow("blanks around") << "  192.168.1.10:8000 " << "http://192.168.1.10:8000";
    QTest::newRow("one trailing slash") << "http://192.168.1.10:8000/" << "http://192.168.1.10:8000";
    QTest::newRow("several trailing slashes") << "https://school.example///" << "https://school.example";
    QTest::newRow("path kept") << "https://school.example/api/" << "https://school.example/api";
    // The scheme has to be recognised whatever its case, or a second one would be put in front of
    // it. It is lower-cased, while the host keeps the spelling the user gave it.
    QTest::newRow("upper-case https") << "HTTPS://School.example" << "https://School.example";
    QTest::newRow("mixed-case http") << "Http://10.0.2.2:8000" << "http://10.0.2.2:8000";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("scheme alone") << "http://" << "";
    QTest::newRow("scheme and blanks") << "https://   " << "";
    // Cutting the trailing slashes must not leave a bare "http:" behind as if it were an address.
    QTest::newRow("scheme and slashes") << "http:///" << "";
    QTest::newRow("IPv6 host") << "http://[::1]:8000" << "http://[::1]:8000";
    QTest::newRow("colons only") << "::::" << "";
    QTest::newRow("port without host") << "http://:8000" << "";
    QTest::newRow("blank in the host") << "192.168 .1.10:8000" << "";
    QTest::newRow("port that is no number") << "192.168.1.10:port" << "";
    QTest::newRow("unclosed IPv6 bracket") << "http://[::1:8000" << "";
    QTest::newRow("user without host") << "http://user@" << "";
    // clang-format on
}

void TestLogin::address_normalisation()
{
    QFETCH(QString, typed);
    QTEST(LoginRules::normalize_address(typed), "base");
}

void TestLogin::recovery_cleaning_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cleaned");
    // The hyphen is dropped and the letters raised, so eleven typed characters become the ten that
    // are sent.
    QTest::newRow("lower case with hyphen") << "abcde-fghij" << "ABCDEFGHIJ";
    QTest::newRow("blanks and digits") << "ab cd 12 34" << "ABCD1234";
    QTest::newRow("other characters dropped") << "a_b.c/d+1:2;3*4" << "ABCD1234";
    // The rule is Latin letters and digits, not letters in the Unicode sense. A check by
    // QChar::isLetter() alone would let the Cyrillic ones through.
    QTest::newRow("cyrillic dropped") << "абвABCD1234" << "ABCD1234";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestLogin::recovery_cleaning()
{
    QFETCH(QString, typed);
    QTEST(LoginRules::normalize_recovery_code(typed), "cleaned");
}

// ---- screen

void TestLogin::starts_on_the_password_card()
{
    open(server_->base_url());
    QCOMPARE(login()->mode(), LoginScreen::MODE_PASSWORD);
    QVERIFY(find<QPushButton>("ModePasswordButton")->isChecked());
    QVERIFY(!find<QPushButton>("ModeOtpButton")->isChecked());
    QVERIFY(find<QWidget>("PasswordCard")->isVisible());
    QVERIFY(!find<QWidget>("OtpCard")->isVisible());
    QVERIFY(!find<QWidget>("QrCard")->isVisible());
    // isHidden() reads the widget's own flag, while isVisible() also needs every parent to be
    // shown. Use isHidden() where the question is whether the screen itself put the widget away.
    QVERIFY(find<QWidget>("TotpBox")->isHidden());
    QVERIFY(find<QWidget>("ServerCard")->isHidden());
    QVERIFY(find<QWidget>("OfflineCard")->isHidden());
    QCOMPARE(find<QLabel>("LoginTitle")->text(), Config::APP_NAME);
    QCOMPARE(find<QLineEdit>("ServerAddressEdit")->text(), server_->base_url());
    QCOMPARE(find<QLabel>("CurrentAddress")->text(), QStringLiteral("Сейчас: ") + server_->base_url());
    QVERIFY(find<QLabel>("FirstRunHint")->isHidden());
    QCOMPARE(status(), QString());
    QVERIFY(app_->services->api().is_health_monitoring());
    // Opening the screen costs one probe. A start-up check that ran beside the monitor's first one
    // would show here as 2.
    QCOMPARE(server_->requests_to(QStringLiteral("/health")).size(), 1);
    // Pressing the pressed mode again keeps it pressed.
    click("ModePasswordButton");
    QVERIFY(find<QPushButton>("ModePasswordButton")->isChecked());
    QCOMPARE(login()->mode(), LoginScreen::MODE_PASSWORD);
}

void TestLogin::follows_the_safe_area()
{
    // A notch of 40 px at the top and a bar of 20 px at the bottom.
    SafeArea::set_safe_area_override(QVariantList{0, 40, 0, 20});
    open(server_->base_url());
    // Gives the screen's rectangle in window coordinates, because its own geometry is relative to
    // its parent.
    const auto in_window = [this] { return QRect(login()->mapTo(window_.get(), QPoint()), login()->size()); };
    const int side = UIKit::px(SafeArea::MIN_SCREEN_MARGIN);
    // The override asks for nothing at the left and right, yet a minimum margin is kept there. In
    // height the notch and the bar take 40 + 20 = 60, which leaves 740 of 800, starting at 40.
    // Once the override is gone the height is the full 700 with no margin at the top, so the
    // minimum applies to the sides alone.
    QCOMPARE(in_window(), QRect(side, UIKit::px(40), 400 - 2 * side, 800 - UIKit::px(60)));
    // The window's frame keeps it clear; its own watch does not inset it a second time.
    QCOMPARE(login()->contentsMargins(), QMargins());
    SafeArea::set_safe_area_override(QVariant());
    window_->resize(400, 700);
    QTRY_COMPARE(in_window(), QRect(side, 0, 400 - 2 * side, 700));
}

void TestLogin::validation_sends_nothing_data()
{
    // clang-format off
    QTest::addColumn<QString>("mode_button");
    // Each row names the mode button, one or two fields to fill and the button to press. The code
    // and QR cards have a single field, so their rows leave the second pair empty and the test
    // skips it.
    QTest::addColumn<QString>("field1");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("field2");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("submit");
    QTest::addColumn<QString>("message");

    const QString both = QStringLiteral("Введите логин и пароль");
    QTest::newRow("empty login") << "ModePasswordButton" << "LoginEdit" << "" << "PasswordEdit" << "secret" << "LoginButton" << both;
    QTest::newRow("blank login") << "ModePasswordButton" << "LoginEdit" << "   " << "PasswordEdit" << "secret" << "LoginButton" << both;
    QTest::newRow("empty password") << "ModePasswordButton" << "LoginEdit" << "student" << "PasswordEdit" << "" << "LoginButton" << both;
    QTest::newRow("code of five") << "ModeOtpButton" << "OtpCodeEdit" << "12345" << "" << "" << "OtpLoginButton"
                                  << "Введите 6 цифр кода";
    // Six characters long, but four digits once the blanks are cut, so a check of the raw length
    // would let it pass.
    QTest::newRow("code of blanks") << "ModeOtpButton" << "OtpCodeEdit" << " 1234 " << "" << "" << "OtpLoginButton"
                                    << "Введите 6 цифр кода";
    QTest::newRow("empty QR") << "ModeQrButton" << "QrCodeEdit" << "" << "" << "" << "QrLoginButton" << "Введите код из QR-кода";
    QTest::newRow("blank QR") << "ModeQrButton" << "QrCodeEdit" << "    " << "" << "" << "QrLoginButton" << "Введите код из QR-кода";
    // clang-format on
}

void TestLogin::validation_sends_nothing()
{
    QFETCH(QString, mode_button);
    QFETCH(QString, field1);
    QFETCH(QString, text1);
    QFETCH(QString, field2);
    QFETCH(QString, text2);
    QFETCH(QString, submit);
    QFETCH(QString, message);

    open(server_->base_url());
    click(mode_button.toLatin1());
    type(field1.toLatin1(), text1);
    if (!field2.isEmpty())
        type(field2.toLatin1(), text2);
    click(submit.toLatin1());
    QCOMPARE(status(), message);
    QVERIFY(status_is_error());
    // There is no settle() before these checks, because the refusal happens within the click. A
    // request sent by mistake might not have reached the server yet, but the screen would already
    // be busy; the two checks are needed together.
    QVERIFY(!login()->is_busy());
    QVERIFY(auth_requests().isEmpty());
    QCOMPARE(navigator_->current_path(), Screens::LOGIN);
}

void TestLogin::password_sign_in_opens_the_shell()
{
    open(server_->base_url());
    QSignalSpy changed(&app_->services->session(), &Session::login_changed);
    // Login and password are treated differently. Blanks around the login are cut in the request,
    // as the JSON below shows, while a blank in the password may be part of it and is sent. The
    // demo account's password has no blank, so this first attempt must fail.
    type("LoginEdit", QStringLiteral("  student "));
    type("PasswordEdit", QStringLiteral(" student"));
    // The password is sent as typed, so this one is refused ...
    click("LoginButton");
    settle();
    QCOMPARE(status(), QStringLiteral("Неверный логин или пароль"));
    QVERIFY(status_is_error());
    // Credentials are held back for the second-factor step. A plain refusal must not leave them in
    // memory.
    QVERIFY(!login()->has_pending_credentials());
    // Trimming applies to the request alone; the field keeps what the user typed.
    QCOMPARE(find<QLineEdit>("LoginEdit")->text(), QStringLiteral("  student "));
    QList<RecordedRequest> sent = auth_requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).json(), (QJsonObject{{"login", "student"}, {"password", " student"}}));

    // ... and the login is sent trimmed.
    type("PasswordEdit", QStringLiteral("student"));
    click("LoginButton");
    QTRY_COMPARE_WITH_TIMEOUT(navigator_->current_path(), Screens::MAIN, 10000);
    QVERIFY(app_->services->session().is_logged_in());
    QCOMPARE(app_->services->session().user().value("login").toString(), QStringLiteral("student"));
    // Two attempts, one signal: the refused sign-in must not announce a change of login.
    QCOMPARE(changed.size(), 1);
    // Without a second factor the key is absent from the request, not sent with an empty value.
    QVERIFY(!auth_requests().last().json().contains("otp"));
}

void TestLogin::sign_in_refusals_data()
{
    // clang-format off
    QTest::addColumn<QString>("mode_button");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("code invalid") << "ModeOtpButton" << "/auth/otp/login" << "OTP_INVALID" << "Неверный код"
                                  << "Неверный код, проверьте цифры";
    QTest::newRow("code expired") << "ModeOtpButton" << "/auth/otp/login" << "OTP_EXPIRED" << ""
                                  << "Код истёк — попросите выдать новый";
    // The box cannot open after a one-time code or a QR code, because there is no login and
    // password to send again with the second factor. The text sends the user to the password card
    // instead; the QR row below expects the same.
    QTest::newRow("code with 2FA") << "ModeOtpButton" << "/auth/otp/login" << "TOTP_REQUIRED" << ""
                                   << "У аккаунта включена 2FA: войдите по логину и паролю и введите код";
    QTest::newRow("QR with 2FA") << "ModeQrButton" << "/auth/qr/login" << "TOTP_REQUIRED" << ""
                                 << "У аккаунта включена 2FA: войдите по логину и паролю и введите код";
    QTest::newRow("QR invalid") << "ModeQrButton" << "/auth/qr/login" << "QR_INVALID" << "" << "QR-код недействителен или истёк";
    QTest::newRow("unknown code") << "ModeOtpButton" << "/auth/otp/login" << "SCHOOL_CLOSED" << "Школа закрыта"
                                  << "Школа закрыта";
    QTest::newRow("unknown code, no message") << "ModeQrButton" << "/auth/qr/login" << "SCHOOL_CLOSED" << ""
                                              << "Не удалось войти";
    QTest::newRow("forbidden") << "ModeOtpButton" << "/auth/otp/login" << "FORBIDDEN" << "нет"
                               << "Доступ запрещён, обратитесь к администратору";
    // clang-format on
}

void TestLogin::sign_in_refusals()
{
    QFETCH(QString, mode_button);
    QFETCH(QString, path);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);

    // Set before open(), this replaces the demo school's answer for the path. The client takes the
    // error code from the reply, so one status, 401, serves all the rows.
    server_->route("POST", path, FakeReply::error(401, code, message));
    open(server_->base_url());
    click(mode_button.toLatin1());
    const bool otp = path.contains(QLatin1String("otp"));
    // Six digits satisfy the code card's own check, so the request really goes out, and the QR
    // card takes any text that is not blank.
    type(otp ? "OtpCodeEdit" : "QrCodeEdit", QStringLiteral("654321"));
    click(otp ? "OtpLoginButton" : "QrLoginButton");
    settle();
    QCOMPARE(status(), text);
    QVERIFY(status_is_error());
    // No second factor after a code or QR sign-in, and the typed text stays.
    QVERIFY(find<QWidget>("TotpBox")->isHidden());
    QCOMPARE(find<QLineEdit>(otp ? "OtpCodeEdit" : "QrCodeEdit")->text(), QStringLiteral("654321"));
    QVERIFY(!server_->requests_to(path).isEmpty());
    QVERIFY(!server_->requests_to(path).first().json().contains("otp"));
    QCOMPARE(navigator_->current_path(), Screens::LOGIN);
}

void TestLogin::second_factor_flow()
{
    open(server_->base_url());
    type("LoginEdit", QStringLiteral("super"));
    type("PasswordEdit", QStringLiteral("super"));
    click("LoginButton");
    settle();

    QList<RecordedRequest> sent = auth_requests();
    QCOMPARE(sent.size(), 1);
    // The first request carries no code. It is the server's answer that opens the box, not
    // something the screen knows about the account.
    QVERIFY(!sent.at(0).json().contains("otp"));
    QVERIFY(!find<QWidget>("TotpBox")->isHidden());
    QVERIFY(find<QWidget>("LoginButton")->isHidden());
    QCOMPARE(status(), QStringLiteral("Аккаунт защищён: введите код из приложения-аутентификатора"));
    QVERIFY(!status_is_error());
    QCOMPARE(find<QLineEdit>("LoginEdit")->text(), QStringLiteral("super"));
    QCOMPARE(find<QLineEdit>("PasswordEdit")->text(), QStringLiteral("super"));
    QLineEdit *code = find<QLineEdit>("TotpCodeEdit");
    QCOMPARE(code->maxLength(), 6);
    // The hint merely suggests a digit keyboard on a phone and filters nothing. Letters can still
    // arrive from other keyboards, so the screen has to check the digits itself.
    QVERIFY(code->inputMethodHints() & Qt::ImhDigitsOnly);
    QCOMPARE(code->placeholderText(), QStringLiteral("Например, 123456"));
    QCOMPARE(QApplication::focusWidget(), code);
    QVERIFY(login()->has_pending_credentials());
    QCOMPARE(login()->pending_login(), QStringLiteral("super"));

    // Only six digits go out.
    for (const QString &typed : {QStringLiteral("12345"), QStringLiteral("12a456")}) {
        // "12345" is one digit short. "12a456" has the right length but holds a letter, so
        // counting characters would not be enough.
        type("TotpCodeEdit", typed);
        click("TotpConfirmButton");
        QCOMPARE(status(), QStringLiteral("Введите 6 цифр кода из приложения"));
        QVERIFY(status_is_error());
        QVERIFY(LoginView::is_invalid(code));
    }
    type("TotpCodeEdit", QStringLiteral("1234567"));
    QCOMPARE(code->text(), QStringLiteral("123456"));
    // Still the one request from the first step: neither of the refused entries was sent.
    QCOMPARE(auth_requests().size(), 1);

    // "Войти" while the box shows only moves the focus.
    find<QLineEdit>("PasswordEdit")->setFocus();
    QTest::keyClick(find<QLineEdit>("PasswordEdit"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), code);
    QCOMPARE(auth_requests().size(), 1);

    type("TotpCodeEdit", QStringLiteral("246810"));
    click("TotpConfirmButton");
    QTRY_COMPARE_WITH_TIMEOUT(navigator_->current_path(), Screens::MAIN, 10000);
    sent = auth_requests();
    QCOMPARE(sent.size(), 2);
    // The second request repeats the login and password next to the code. This is what the pending
    // credentials are kept for, and why losing them would make the box useless.
    QCOMPARE(sent.at(1).json(), (QJsonObject{{"login", "super"}, {"password", "super"}, {"otp", "246810"}}));
    QCOMPARE(app_->services->session().role(), QStringLiteral("superadmin"));
}

void TestLogin::second_factor_refusals_data()
{
    // clang-format off
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // Tells whether the field stays marked as invalid. Of these codes TOTP_INVALID alone says that
    // the typed digits are wrong; after the others the same code may still be good.
    QTest::addColumn<bool>("marked");

    QTest::newRow("totp invalid") << "TOTP_INVALID" << "Неверный код — проверьте цифры и время на телефоне" << true;
    QTest::newRow("credentials") << "INVALID_CREDENTIALS" << "Неверный логин или пароль" << false;
    QTest::newRow("rate limited") << "RATE_LIMITED" << "Слишком много попыток ввода кода, подождите минуту" << false;
    QTest::newRow("validation") << "VALIDATION_ERROR" << "Проверьте код: 6 цифр или код восстановления" << false;
    QTest::newRow("timeout") << "TIMEOUT" << "Сервер не ответил вовремя" << false;
    // clang-format on
}

void TestLogin::second_factor_refusals()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, marked);

    open(server_->base_url());
    reach_second_factor();
    // A field marked by an earlier wrong entry: any refusal but TOTP_INVALID clears it.
    type("TotpCodeEdit", QStringLiteral("12"));
    click("TotpConfirmButton");
    QVERIFY(LoginView::is_invalid(find<QLineEdit>("TotpCodeEdit")));

    // RATE_LIMITED comes with its proper HTTP status, 429, on which the client repeats the request
    // by itself before it reports the failure.
    server_->route("POST", "/auth/login", FakeReply::error(code == "RATE_LIMITED" ? 429 : 401, code, QString()));
    type("TotpCodeEdit", QStringLiteral("111111"));
    // settle() would not do here: the pauses between the repeats run on the test clock, which
    // stands still unless moved. The wait below therefore advances the clock at each poll, by
    // means of the comma operator, and then asks whether the screen is still busy. The inner
    // parentheses keep the comma from splitting the macro's arguments.
    click("TotpConfirmButton");
    // The client's own repeats after "RATE_LIMITED" sleep on the test clock.
    QTRY_VERIFY_WITH_TIMEOUT((app_->clock.advance(ApiClient::RETRY_PAUSE_MS), !login()->is_busy()), 10000);
    QCOMPARE(status(), text);
    QVERIFY(status_is_error());
    QCOMPARE(LoginView::is_invalid(find<QLineEdit>("TotpCodeEdit")), marked);
    // A refused code keeps the box open, the credentials held and the focus in the field, so the
    // user can type the next code without starting again.
    QVERIFY(!find<QWidget>("TotpBox")->isHidden());
    QVERIFY(login()->has_pending_credentials());
    QCOMPARE(QApplication::focusWidget(), find<QLineEdit>("TotpCodeEdit"));
    QCOMPARE(server_->requests_to("/auth/login").last().json().value("otp").toString(), QStringLiteral("111111"));

    // A further TOTP_REQUIRED puts the box back on its app-code face with an empty field.
    server_->route("POST", "/auth/login", FakeReply::error(401, "TOTP_REQUIRED", QString()));
    click("TotpRecoveryToggle");
    // Eight characters without the hyphen, the shortest recovery code the screen accepts, so it is
    // sent and the server's answer decides.
    type("TotpCodeEdit", QStringLiteral("ABCD-EFGH"));
    click("TotpConfirmButton");
    settle();
    QVERIFY(!login()->recovery_mode());
    QCOMPARE(find<QLineEdit>("TotpCodeEdit")->text(), QString());
    QCOMPARE(find<QLineEdit>("TotpCodeEdit")->maxLength(), 6);
    QCOMPARE(status(), QStringLiteral("Аккаунт защищён: введите код из приложения-аутентификатора"));
    QVERIFY(login()->has_pending_credentials());
}

void TestLogin::recovery_code_is_sent_cleaned_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    // The code expected in the request. The row without one expects that the screen refuses the
    // entry and sends nothing.
    QTest::addColumn<QString>("sent");
    QTest::newRow("demo code with hyphen") << "zorvel-demo" << "ZORVELDEMO";
    // Thirteen typed characters give eight after cleaning, which is just enough.
    QTest::newRow("blanks and hyphens") << " ab12 - cd34 " << "AB12CD34";
    // Eight characters as typed but seven after the hyphen is dropped, one short of the minimum.
    // The length is checked after the cleaning, not before it.
    QTest::newRow("too short") << "abc-1234" << "";
    // clang-format on
}

void TestLogin::recovery_code_is_sent_cleaned()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);

    open(server_->base_url());
    reach_second_factor();
    click("TotpRecoveryToggle");
    QVERIFY(login()->recovery_mode());
    // The hint shown on switching and the error after a short code have the same wording, so the
    // error flag is what tells them apart, here and below.
    QCOMPARE(status(), QStringLiteral("Введите код восстановления (8–10 символов)"));
    QVERIFY(!status_is_error());
    QLineEdit *code = find<QLineEdit>("TotpCodeEdit");
    // The longest code has ten characters; the wider limit leaves room for the hyphen and blanks
    // people type or paste with it. The six of the app-code face would cut it off.
    QCOMPARE(code->maxLength(), 16);
    QVERIFY(!(code->inputMethodHints() & Qt::ImhDigitsOnly));
    QCOMPARE(code->placeholderText(), QStringLiteral("Например, ABCDE-FGHIJ"));
    QCOMPARE(find<QLabel>("TotpHint")->text(),
             QStringLiteral("Введите один из кодов восстановления, сохранённых при включении 2FA."));
    QCOMPARE(find<QPushButton>("TotpRecoveryToggle")->text(), QStringLiteral("Ввести код из приложения"));

    type("TotpCodeEdit", typed);
    QTest::keyClick(code, Qt::Key_Return);
    settle();
    if (sent.isEmpty()) {
        QCOMPARE(status(), QStringLiteral("Введите код восстановления (8–10 символов)"));
        QVERIFY(status_is_error());
        QVERIFY(LoginView::is_invalid(code));
        QVERIFY(auth_requests().isEmpty());
        return;
    }
    QCOMPARE(server_->requests_to("/auth/login").size(), 1);
    QCOMPARE(server_->requests_to("/auth/login").first().json().value("otp").toString(), sent);
    // The shell opens for the demo school's own recovery code. For the other row it is enough that
    // the cleaned code reached the server.
    if (sent == QLatin1String("ZORVELDEMO"))
        QTRY_COMPARE_WITH_TIMEOUT(navigator_->current_path(), Screens::MAIN, 10000);
}

void TestLogin::recovery_toggle_twice_restores_the_app_code_face()
{
    open(server_->base_url());
    reach_second_factor();
    QLineEdit *code = find<QLineEdit>("TotpCodeEdit");
    click("TotpRecoveryToggle");
    type("TotpCodeEdit", QStringLiteral("ABCDE-FGHIJ"));
    click("TotpRecoveryToggle");
    QVERIFY(!login()->recovery_mode());
    // The field must be emptied, not just shortened: lowering the limit of a QLineEdit cuts its
    // text, and "ABCDE-FGHIJ" would be left as "ABCDE-".
    QCOMPARE(code->text(), QString());
    QCOMPARE(code->maxLength(), 6);
    QVERIFY(code->inputMethodHints() & Qt::ImhDigitsOnly);
    QCOMPARE(find<QPushButton>("TotpRecoveryToggle")->text(), QStringLiteral("Использовать код восстановления"));
    QCOMPARE(status(), QStringLiteral("Введите код из приложения-аутентификатора"));
    QVERIFY(!status_is_error());
    QCOMPARE(QApplication::focusWidget(), code);
}

void TestLogin::cancel_returns_to_the_password_card()
{
    open(server_->base_url());
    reach_second_factor();
    // Cancels from the recovery face on purpose. The screen has to drop that state as well, or the
    // next box would open asking for a recovery code.
    click("TotpRecoveryToggle");
    click("TotpCancelButton");
    QVERIFY(find<QWidget>("TotpBox")->isHidden());
    QVERIFY(find<QWidget>("LoginButton")->isVisible());
    QCOMPARE(status(), QString());
    QCOMPARE(QApplication::focusWidget(), find<QLineEdit>("LoginEdit"));
    QVERIFY(!login()->has_pending_credentials());
    QVERIFY(!login()->recovery_mode());
    // Without pending credentials the second factor cannot be sent.
    QVERIFY(auth_requests().isEmpty());
}

void TestLogin::mode_switch_with_the_box_open()
{
    open(server_->base_url());
    reach_second_factor();
    click("ModeOtpButton");
    QCOMPARE(login()->mode(), LoginScreen::MODE_OTP);
    QVERIFY(find<QWidget>("OtpCard")->isVisible());
    QVERIFY(!find<QWidget>("PasswordCard")->isVisible());
    QVERIFY(find<QWidget>("TotpBox")->isHidden());
    // Leaving the card gives up the second step completely: the credentials are forgotten together
    // with the box, and coming back shows the ordinary "Войти" button again.
    QVERIFY(!login()->has_pending_credentials());
    QCOMPARE(status(), QString());
    QVERIFY(find<QPushButton>("ModeOtpButton")->isChecked());
    QVERIFY(!find<QPushButton>("ModePasswordButton")->isChecked());

    click("ModePasswordButton");
    QVERIFY(find<QWidget>("LoginButton")->isVisible());
    QVERIFY(find<QWidget>("TotpBox")->isHidden());
    // The fields kept what was typed; a new "Войти" asks again without a second factor.
    QCOMPARE(find<QLineEdit>("LoginEdit")->text(), QStringLiteral("super"));
}

void TestLogin::one_time_code_and_qr_sign_in()
{
    open(server_->base_url());
    click("ModeOtpButton");
    // The seventh digit is cut by the field, and the remaining "123456" is a code the demo school
    // accepts.
    type("OtpCodeEdit", QStringLiteral("1234567"));
    QCOMPARE(find<QLineEdit>("OtpCodeEdit")->text(), QStringLiteral("123456"));
    click("OtpLoginButton");
    QTRY_COMPARE_WITH_TIMEOUT(navigator_->current_path(), Screens::MAIN, 10000);
    QCOMPARE(server_->requests_to("/auth/otp/login").first().json(), (QJsonObject{{"code", "123456"}}));

    // Again, by QR payload.
    app_->services->session().login_as_guest();
    QCOMPARE(navigator_->change_screen(Screens::LOGIN), Navigator::OK);
    click("ModeQrButton");
    // The payload is a whole link here, with blanks around it and a further parameter behind the
    // token. scanned_payload_signs_in() passes the bare token, and both have to work.
    type("QrCodeEdit", QStringLiteral(" zorvel://login?t=demo-qr-student&x=1 "));
    click("QrLoginButton");
    QTRY_COMPARE_WITH_TIMEOUT(navigator_->current_path(), Screens::MAIN, 10000);
    QVERIFY(app_->services->session().is_logged_in());
}

void TestLogin::busy_disables_exactly_the_sign_in_buttons()
{
    open(server_->base_url());
    // The delay holds the answer back, so that the busy state can be examined and a second attempt
    // made while the first is out.
    server_->route("POST", "/auth/login", FakeReply::error(401, "INVALID_CREDENTIALS", QString()).after_ms(400));
    type("LoginEdit", QStringLiteral("student"));
    type("PasswordEdit", QStringLiteral("x"));
    click("LoginButton");
    QVERIFY(login()->is_busy());
    QCOMPARE(status(), QStringLiteral("Проверяем логин и пароль…"));
    QVERIFY(!status_is_error());
    for (const char *name :
         {"LoginButton", "TotpConfirmButton", "TotpRecoveryToggle", "TotpCancelButton", "OtpLoginButton",
          "QrLoginButton", "QrScanButton", "ModePasswordButton", "ModeOtpButton", "ModeQrButton"})
        QVERIFY2(!find<QPushButton>(name)->isEnabled(), name);
    // These stay usable while a sign-in is waiting, so a user facing a slow server can still enter
    // as a guest or correct the address.
    for (const char *name : {"GuestButton", "ServerToggle", "ConnectButton"})
        QVERIFY2(find<QPushButton>(name)->isEnabled(), name);
    // A second press starts nothing.
    QTest::keyClick(find<QLineEdit>("PasswordEdit"), Qt::Key_Return);
    settle();
    // Enter in the password field does not pass through the disabled button, so the screen needs
    // its own guard against a second start. Without it the server would have seen two requests.
    QCOMPARE(server_->requests_to("/auth/login").size(), 1);
    QVERIFY(find<QPushButton>("LoginButton")->isEnabled());
    QCOMPARE(status(), QStringLiteral("Неверный логин или пароль"));
}

void TestLogin::enter_keys()
{
    open(server_->base_url());
    QLineEdit *login_edit = find<QLineEdit>("LoginEdit");
    login_edit->setFocus();
    QTest::keyClicks(login_edit, QStringLiteral("student"));
    QTest::keyClick(login_edit, Qt::Key_Return);
    // Enter in the login field moves on to the password and does not submit, even though the field
    // above it is filled.
    QCOMPARE(QApplication::focusWidget(), find<QLineEdit>("PasswordEdit"));
    QVERIFY(auth_requests().isEmpty());

    click("ModeOtpButton");
    // Well formed but unknown to the demo school. The code must be refused, because the rest of
    // the test still needs the sign-in screen.
    type("OtpCodeEdit", QStringLiteral("000001"));
    QTest::keyClick(find<QLineEdit>("OtpCodeEdit"), Qt::Key_Return);
    settle();
    QCOMPARE(server_->requests_to("/auth/otp/login").size(), 1);

    click("ModeQrButton");
    type("QrCodeEdit", QStringLiteral("nope"));
    QTest::keyClick(find<QLineEdit>("QrCodeEdit"), Qt::Key_Return);
    settle();
    QCOMPARE(server_->requests_to("/auth/qr/login").size(), 1);

    click("ServerToggle");
    QSignalSpy changed(&app_->services->config(), &Config::address_changed);
    // An address different from the saved one, since saving the same one again announces nothing
    // and the count below would stay at 0.
    type("ServerAddressEdit", FakeSchoolServer::closed_base_url());
    QTest::keyClick(find<QLineEdit>("ServerAddressEdit"), Qt::Key_Return);
    QCOMPARE(changed.size(), 1);
    settle();
}

void TestLogin::focus_after_a_failed_sign_in_data()
{
    // clang-format off
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("by_enter"); // Enter in the password field instead of a click
    QTest::addColumn<QString>("focused");
    // Qt moves the focus to the next widget when the focused button is disabled, as happens during
    // a sign-in. The screen has to bring it back to the button that was pressed.
    QTest::newRow("refused") << "student" << "wrong" << false << "LoginButton";
    QTest::newRow("refused after Enter") << "student" << "wrong" << true << "PasswordEdit";
    QTest::newRow("no login") << "" << "secret" << false << "LoginEdit";
    QTest::newRow("no password") << "student" << "" << false << "PasswordEdit";
    QTest::newRow("nothing typed") << "" << "" << false << "LoginEdit";
    // clang-format on
}

void TestLogin::focus_after_a_failed_sign_in()
{
    // This local hides the method login() in the rest of the function; settle() is not affected by
    // it.
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(bool, by_enter);
    QFETCH(QString, focused);
    open(server_->base_url());
    type("LoginEdit", login);
    type("PasswordEdit", password);
    if (by_enter) {
        find<QLineEdit>("PasswordEdit")->setFocus();
        QTest::keyClick(find<QLineEdit>("PasswordEdit"), Qt::Key_Return);
    } else {
        click("LoginButton");
    }
    settle();
    QVERIFY(status_is_error());
    QVERIFY(QApplication::focusWidget());
    // The focus shows where the user should go on: at the empty field when something is missing,
    // the login first when both are, and otherwise where the attempt was started.
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // A Space where the focus is does not enter as a guest.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(navigator_->current_path(), Screens::LOGIN);
    // In the row where the button has the focus, the Space presses it and may start another
    // sign-in. Its answer is awaited before cleanup() takes the objects away.
    settle();
}

void TestLogin::address_is_saved_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed"); // %1 stands for the closed loopback port
    QTest::addColumn<QString>("base");
    // The chat address follows from the base: http becomes ws, https becomes wss, and /chat/ws is
    // added. It must come from the cleaned address, or the row with two trailing slashes would
    // keep them in the middle.
    QTest::addColumn<QString>("ws");
    QTest::newRow("bare host and port") << "127.0.0.1:%1" << "http://127.0.0.1:%1" << "ws://127.0.0.1:%1/chat/ws";
    QTest::newRow("trailing slashes") << "http://127.0.0.1:%1//" << "http://127.0.0.1:%1" << "ws://127.0.0.1:%1/chat/ws";
    QTest::newRow("upper-case https") << "HTTPS://127.0.0.1:%1/" << "https://127.0.0.1:%1" << "wss://127.0.0.1:%1/chat/ws";
    // clang-format on
}

void TestLogin::address_is_saved()
{
    QFETCH(QString, typed);
    QFETCH(QString, base);
    QFETCH(QString, ws);
    // Takes what follows the last colon, which is the port: the colon after "http" is passed over.
    const QString port = FakeSchoolServer::closed_base_url().section(QLatin1Char(':'), -1);

    open(server_->base_url());
    Config &config = app_->services->config();
    QSignalSpy changed(&config, &Config::address_changed);
    click("ServerToggle");
    QVERIFY(find<QWidget>("ServerCard")->isVisible());
    type("ServerAddressEdit", typed.arg(port));
    click("ConnectButton");

    // Compared right after the click, with no wait: the address is saved at once, before the check
    // of the server has an answer. An address that turns out unreachable is kept all the same.
    QCOMPARE(config.api_base_url(), base.arg(port));
    QCOMPARE(config.ws_url(), ws.arg(port));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toString(), base.arg(port));
    const QByteArray file = app_->dir.read(QStringLiteral("settings.cfg"));
    QVERIFY2(file.contains(base.arg(port).toUtf8()), file.constData());
    QVERIFY(file.contains(ws.arg(port).toUtf8()));
    QCOMPARE(find<QLineEdit>("ServerAddressEdit")->text(), base.arg(port));
    QCOMPARE(find<QLabel>("CurrentAddress")->text(), QStringLiteral("Сейчас: ") + base.arg(port));
    // While the check runs the button shows it and is disabled; both are undone after settle(),
    // also when the check has failed.
    QVERIFY(find<QPushButton>("ConnectButton")->text() == QStringLiteral("Проверка…"));
    QVERIFY(!find<QPushButton>("ConnectButton")->isEnabled());

    // Nothing listens there: the check with feedback says so, and the hints appear.
    settle();
    QCOMPARE(find<QPushButton>("ConnectButton")->text(), QStringLiteral("Подключиться"));
    QVERIFY(find<QPushButton>("ConnectButton")->isEnabled());
    QCOMPARE(status(), QStringLiteral("Сервер не ответил — смотрите подсказку ниже"));
    QVERIFY(status_is_error());
    QVERIFY(find<QWidget>("OfflineCard")->isVisible());
    // A failed check speaks through the status line and the hints, a successful one through a
    // toast, as feedback_check_after_connect() shows.
    QVERIFY(toasts().isEmpty());

    // The same address again is saved again but announces nothing.
    click("ConnectButton");
    QCOMPARE(changed.size(), 1);
    settle();
}

void TestLogin::invalid_address_saves_nothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "    ";
    QTest::newRow("scheme alone") << "http://";
    QTest::newRow("upper-case scheme alone") << "HTTPS://  ";
    QTest::newRow("colons only") << "::::";
    QTest::newRow("port without host") << "http://:8000";
    QTest::newRow("port that is no number") << "192.168.1.10:port";
}

void TestLogin::invalid_address_saves_nothing()
{
    QFETCH(QString, typed);
    open(server_->base_url());
    const QByteArray before = app_->dir.read(QStringLiteral("settings.cfg"));
    QSignalSpy changed(&app_->services->config(), &Config::address_changed);
    click("ServerToggle");
    type("ServerAddressEdit", typed);
    click("ConnectButton");
    QCOMPARE(status(), QStringLiteral("Адрес должен быть вида 192.168.1.10:8000 или http://…"));
    QVERIFY(status_is_error());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(app_->services->config().api_base_url(), server_->base_url());
    // The file is compared byte for byte, so a change to any other setting would be noticed as
    // well.
    QCOMPARE(app_->dir.read(QStringLiteral("settings.cfg")), before);
    // A refused address must not start a check either, which is why nothing has to be awaited
    // here.
    QVERIFY(!login()->is_checking());
}

void TestLogin::presets_set_the_address()
{
    open(server_->base_url());
    QComboBox *choice = find<QComboBox>("ServerPresetChoice");
    QCOMPARE(choice->count(), 3);
    // The fake server's address matches none of the presets, so the list shows the entry for an
    // address of one's own.
    QCOMPARE(choice->currentIndex(), int(Config::PRESET_CUSTOM));
    click("ServerToggle");

    QSignalSpy changed(&app_->services->config(), &Config::address_changed);
    choice->setFocus();
    // Home picks the first entry, the USB preset, without opening the list, and it applies at
    // once: the address, the field, the label and the file are compared with no wait. End, further
    // down, goes to the last entry.
    QTest::keyClick(choice, Qt::Key_Home);
    const QString usb = QStringLiteral("http://127.0.0.1:8000");
    QCOMPARE(app_->services->config().api_base_url(), usb);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(find<QLineEdit>("ServerAddressEdit")->text(), usb);
    QCOMPARE(find<QLabel>("CurrentAddress")->text(), QStringLiteral("Сейчас: ") + usb);
    QVERIFY(app_->dir.read(QStringLiteral("settings.cfg")).contains(usb.toUtf8()));
    QCOMPARE(choice->currentIndex(), int(Config::PRESET_USB));
    QVERIFY(login()->is_checking());
    settle();

    // "Свой адрес" leaves the address alone and asks for one.
    QTest::keyClick(choice, Qt::Key_End);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(app_->services->config().api_base_url(), usb);
    QCOMPARE(choice->currentIndex(), int(Config::PRESET_CUSTOM));
    QCOMPARE(QApplication::focusWidget(), find<QLineEdit>("ServerAddressEdit"));
}

void TestLogin::wheel_over_the_presets_changes_nothing()
{
    open(server_->base_url());
    QComboBox *choice = find<QComboBox>("ServerPresetChoice");
    click("ServerToggle");
    // A short window, so that the page has something to scroll.
    window_->resize(400, 300);
    QScrollBar *bar = find<QScrollArea>("LoginScroll")->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QSignalSpy changed(&app_->services->config(), &Config::address_changed);
    const QByteArray before = app_->dir.read(QStringLiteral("settings.cfg"));
    const int start = bar->value();
    // One notch is 120. The custom entry is the last in the list, so a list that took the wheel
    // would change on the notches upwards; those downwards alone would prove nothing. With three
    // down against two up the page ends below where it began.
    for (const int notch : {120, 120, -120, -120, -120}) {
        const QPointF at = QPointF(choice->rect().center());
        QWheelEvent wheel(at, choice->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Delivered as QTest delivers its key events: spontaneous, as from the mouse, so that an
        // ignored notch goes on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(choice, &wheel);
    }
    QCOMPARE(choice->currentIndex(), int(Config::PRESET_CUSTOM));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(app_->services->config().api_base_url(), server_->base_url());
    QCOMPARE(app_->dir.read(QStringLiteral("settings.cfg")), before);
    QVERIFY(!login()->is_checking());
    // The page scrolls instead.
    QVERIFY(bar->value() != start);

    // An explicit choice in the open list still applies.
    choice->showPopup();
    QAbstractItemView *list = choice->view();
    QTRY_VERIFY(list->isVisible());
    // Moving the current row only highlights it; the Return that follows makes the choice, and
    // that is counted as one change of address.
    list->setCurrentIndex(list->model()->index(int(Config::PRESET_USB), 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(app_->services->config().api_base_url(), QStringLiteral("http://127.0.0.1:8000"));
    settle();
}

void TestLogin::offline_card_at_start()
{
    open(FakeSchoolServer::closed_base_url());
    QVERIFY(find<QWidget>("OfflineCard")->isVisible());
    QVERIFY(find<QWidget>("ServerCard")->isVisible());
    // The check made on opening is silent: it opens the cards but writes no status and shows no
    // toast. Feedback is for checks the user asked for.
    QCOMPARE(status(), QString());
    QVERIFY(toasts().isEmpty());
    // The toggle closes the server card; a later health result does not reopen it while online.
    click("ServerToggle");
    QVERIFY(find<QWidget>("ServerCard")->isHidden());
    // Back from the background: still offline, so the card opens again.
    app_->services->lifecycle().notify_state(Qt::ApplicationSuspended);
    app_->services->lifecycle().notify_state(Qt::ApplicationActive);
    // Looked at without waiting, so the card has to open within the return to the foreground and
    // not after a new probe has been answered.
    QVERIFY(find<QWidget>("ServerCard")->isVisible());
    settle();
}

void TestLogin::status_line_is_scrolled_into_view_data()
{
    // clang-format off
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("status");
    QTest::newRow("nothing typed") << "" << "Введите логин и пароль";
    // The text also serves as the password, so the validation passes and the sign-in fails on the
    // network. The other row stops at the validation, and the line must come into view in both
    // cases.
    QTest::newRow("server down") << "student" << "Сервер недоступен: проверьте адрес и подсказку ниже";
    // clang-format on
}

void TestLogin::status_line_is_scrolled_into_view()
{
    QFETCH(QString, login);
    QFETCH(QString, status);
    // The server is down: the server and offline cards are open above the status line.
    open(FakeSchoolServer::closed_base_url());
    QVERIFY(find<QWidget>("ServerCard")->isVisible());
    QScrollArea *scroll = find<QScrollArea>("LoginScroll");
    QLabel *line = find<QLabel>("StatusLabel");
    // The whole label has to lie inside the viewport; a line cut off at the edge does not count as
    // seen.
    const auto in_view = [scroll, line] {
        const QRect shown(line->mapTo(scroll->viewport(), QPoint()), line->size());
        return scroll->viewport()->rect().contains(shown);
    };
    QTRY_VERIFY(!in_view()); // once the cards have their size
    type("LoginEdit", login);
    type("PasswordEdit", login);
    click("LoginButton");
    settle();
    // The fetched column hides the method of the same name, hence this->.
    QCOMPARE(this->status(), status);
    QTRY_VERIFY(in_view());
}

void TestLogin::feedback_check_after_connect()
{
    open(FakeSchoolServer::closed_base_url());
    QVERIFY(find<QWidget>("OfflineCard")->isVisible());
    type("ServerAddressEdit", server_->base_url().mid(7)); // without "http://"
    click("ConnectButton");
    // A new address forgets the old health result until the next one arrives.
    QVERIFY(find<QWidget>("OfflineCard")->isHidden());
    settle();
    QCOMPARE(toasts(), QStringList{QStringLiteral("Сервер доступен")});
    QCOMPARE(status(), QString());
    QVERIFY(find<QWidget>("OfflineCard")->isHidden());
    QVERIFY(find<QWidget>("ServerCard")->isVisible());
}

void TestLogin::feedback_check_waits_for_a_probe_on_its_way()
{
    open(server_->base_url());
    ApiClient &api = app_->services->api();
    server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
    // Leaves the client with a known result, "offline". If the check started below reported what
    // the client already knows, it would say so wrongly, although the server is back.
    QCoro::waitFor(api.check_health());
    QVERIFY(!api.health_online());
    // The server is back; a probe of someone else's is on its way when the user asks.
    server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}).after_ms(400));
    // The task is kept so that the end of the test can wait for it before the client is taken
    // down. Its 400 ms have to cover all the steps up to settle(), which are about a probe still
    // on its way.
    auto probe = api.check_health();
    QVERIFY(api.health_check_running());
    // Shown directly, because the toggle would close the card if the offline result had already
    // opened it.
    find<QWidget>("ServerCard")->show();
    const QString saved = app_->services->config().api_base_url();
    click("ConnectButton");
    QVERIFY(login()->is_checking());
    // Enter in the address field is kept from saving as the disabled button is.
    type("ServerAddressEdit", QStringLiteral("192.168.1.10:8000"));
    QTest::keyClick(find<QLineEdit>("ServerAddressEdit"), Qt::Key_Return);
    QCOMPARE(app_->services->config().api_base_url(), saved);
    // A preset chosen meanwhile waits as well, and the list keeps what is in force.
    QComboBox *choice = find<QComboBox>("ServerPresetChoice");
    // Home would choose the USB preset. While a check runs the choice must be taken back, or the
    // list would show an address that is not in force.
    const int shown = choice->currentIndex();
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Home);
    QCOMPARE(app_->services->config().api_base_url(), saved);
    QCOMPARE(choice->currentIndex(), shown);
    QCOMPARE(QApplication::focusWidget(), choice);
    settle();
    // One toast and no error: the user gets the answer of the probe that was awaited, not the
    // older failure.
    QCOMPARE(toasts(), QStringList{QStringLiteral("Сервер доступен")});
    QCOMPARE(status(), QString());
    QCoro::waitFor(probe);
}

void TestLogin::guest_entry_without_server()
{
    open(FakeSchoolServer::closed_base_url());
    click("GuestButton");
    // No wait is needed, since entering as a guest asks the server nothing and is complete when
    // the click returns.
    QCOMPARE(navigator_->current_path(), Screens::MAIN);
    Session &session = app_->services->session();
    QVERIFY(session.is_guest());
    QCOMPARE(session.user().value("role").toString(), QStringLiteral("guest"));
    QCOMPARE(session.tab_keys(), QStringList{QStringLiteral("tickets")});
}

void TestLogin::late_reply_after_guest_entry_is_dropped()
{
    open(server_->base_url());
    server_->route("POST", "/auth/otp/login", [this](const RecordedRequest &) {
        QJsonObject reply{{"accessToken", "access-late"},
                          {"refreshToken", "refresh-late"},
                          {"user", QJsonObject{{"id", "u1"}, {"role", "student"}}},
                          {"permissions", QJsonObject{}}};
        // The delay lets the guest entry overtake the reply. The reply itself is a complete, valid
        // sign-in, so nothing but the screen's having moved on can keep it from being applied.
        return FakeReply::json(200, reply).after_ms(300);
    });
    click("ModeOtpButton");
    type("OtpCodeEdit", QStringLiteral("123456"));
    click("OtpLoginButton");
    QVERIFY(login()->is_busy());
    QVERIFY(find<QPushButton>("GuestButton")->isEnabled());
    click("GuestButton");
    QCOMPARE(navigator_->current_path(), Screens::MAIN);

    Session &session = app_->services->session();
    // Created after the guest entry, whose own change of login would otherwise be counted.
    QSignalSpy changed(&session, &Session::login_changed);
    QSignalSpy answered(&app_->services->api(), &ApiClient::request_finished);
    // The checks below say that nothing happened, which means something only once the reply has
    // arrived. The extra round of events lets work queued behind it run as well.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
    QCoreApplication::processEvents();
    QVERIFY(session.is_guest());
    QCOMPARE(session.token(), QString());
    QCOMPARE(changed.size(), 0);
    // The late tokens must be absent not only from memory but also from the session file and the
    // credential store, or the next start could bring the sign-in back.
    QVERIFY(!QFile::exists(app_->dir.path(QStringLiteral("session.cfg"))));
    QVERIFY(!app_->vault.values.contains(session.vault_access_key()));
}

void TestLogin::guest_entry_without_a_shell_keeps_the_screen_usable()
{
    registry_.remove(Screens::MAIN);
    open(server_->base_url());
    // The first answer is delayed, so that the guest entry falls in between; the second comes at
    // once, for the sign-in tried afterwards.
    server_->route_sequence("POST", "/auth/login",
                            {FakeReply::error(401, "INVALID_CREDENTIALS", QString()).after_ms(300),
                             FakeReply::error(401, "INVALID_CREDENTIALS", QString())});
    type("LoginEdit", QStringLiteral("student"));
    type("PasswordEdit", QStringLiteral("x"));
    click("LoginButton");
    QVERIFY(login()->is_busy());
    click("GuestButton");
    QCOMPARE(status(), QStringLiteral("Не найден основной экран"));
    // Pressing the guest button gives up the sign-in on its way even though no shell can be
    // opened. If the screen waited for the old reply, its buttons would stay disabled.
    QVERIFY(!login()->is_busy());
    QVERIFY(find<QPushButton>("LoginButton")->isEnabled());
    QVERIFY(app_->services->session().is_guest());

    // The late refusal changes nothing on the screen ...
    QSignalSpy answered(&app_->services->api(), &ApiClient::request_finished);
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(status(), QStringLiteral("Не найден основной экран"));
    // ... and the next sign-in is answered as usual.
    click("LoginButton");
    settle();
    QCOMPARE(server_->requests_to("/auth/login").size(), 2);
    QCOMPARE(status(), QStringLiteral("Неверный логин или пароль"));
}

void TestLogin::scanner_missing_shows_a_toast()
{
    open(server_->base_url());
    click("ModeQrButton");
    click("QrScanButton");
    QCOMPARE(toasts(), QStringList{QStringLiteral("Модуль недоступен")});
    QVERIFY(!login()->scanner());

    // Registered but unable to build itself: the same.
    navigator_->registry().add(Screens::QR_SCANNER, [](ScreenContext &) -> QWidget * { return nullptr; });
    click("QrScanButton");
    // The first toast is still up, so the list holds both.
    QCOMPARE(toasts().size(), 2);
    QVERIFY(!login()->scanner());
}

void TestLogin::scanned_payload_signs_in()
{
    // Set by the factory and cleared by Qt when the overlay is deleted, which is how the last line
    // sees that it went with the screen.
    QPointer<FakeScanner> made;
    registry_.add(Screens::QR_SCANNER, [&made](ScreenContext &) -> QWidget * {
        made = new FakeScanner;
        return made;
    });
    open(server_->base_url());
    click("ModeOtpButton");
    click("ModeQrButton");
    click("QrScanButton");
    QVERIFY(made);
    QCOMPARE(login()->scanner(), made.data());
    // As a child of the screen, with the same rectangle, the overlay covers it completely and is
    // destroyed with it.
    QCOMPARE(made->parentWidget(), login());
    QCOMPARE(made->geometry(), login()->rect());
    // It covers the screen, so the keys go to it; when it goes they come back to the button.
    QTRY_COMPARE(QApplication::focusWidget(), made.data());
    emit made->closed();
    made->hide();
    QCOMPARE(QApplication::focusWidget(), find<QWidget>("QrScanButton"));
    // A second press shows the same overlay.
    FakeScanner *first = made;
    made->hide();
    click("ModePasswordButton");
    click("ModeQrButton");
    click("QrScanButton");
    // The factory would have put a new pointer into "made" had the screen built a second overlay.
    QCOMPARE(made.data(), first);
    QVERIFY(made->isVisible());

    // The payload arrives while another card is showing, so the screen has to switch to the QR
    // card by itself.
    click("ModePasswordButton");
    emit made->scanned(QStringLiteral("demo-qr-student"));
    QCOMPARE(login()->mode(), LoginScreen::MODE_QR);
    QCOMPARE(find<QLineEdit>("QrCodeEdit")->text(), QStringLiteral("demo-qr-student"));
    QVERIFY(login()->is_busy());
    QTRY_COMPARE_WITH_TIMEOUT(navigator_->current_path(), Screens::MAIN, 10000);
    QTRY_VERIFY(!made);
}

void TestLogin::leaving_stops_the_health_monitor()
{
    open(server_->base_url());
    ApiClient &api = app_->services->api();
    QVERIFY(api.is_health_monitoring());
    type("LoginEdit", QStringLiteral("teacher"));
    type("PasswordEdit", QStringLiteral("teacher"));
    click("LoginButton");
    QTRY_COMPARE_WITH_TIMEOUT(navigator_->current_path(), Screens::MAIN, 10000);
    // The placeholder shell does not start it again.
    QVERIFY(!api.is_health_monitoring());

    // Without a shell to go to, the screen stays and so does the monitor.
    navigator_->registry().remove(Screens::MAIN);
    app_->services->session().login_as_guest();
    navigator_->show_screen(new LoginScreen(*std::make_unique<ScreenContext>(
                                ScreenContext{*app_->services, *navigator_, *window_, window_->toasts()})),
                            Screens::LOGIN);
    QVERIFY(api.is_health_monitoring());
    // With no shell registered the change of screen fails. The monitor has to stop when the screen
    // really goes, not as soon as leaving is attempted, or a screen that stays would no longer
    // follow the server.
    click("GuestButton");
    QCOMPARE(status(), QStringLiteral("Не найден основной экран"));
    QVERIFY(status_is_error());
    QVERIFY(api.is_health_monitoring());
    settle();
}

void TestLogin::maintenance_notice_during_the_night()
{
    // 23:30 in Moscow, with the maintenance screens switched off: the notice still shows.
    app_->clock.set_utc(QDateTime(QDate(2024, 3, 10), QTime(23, 30), QTimeZone(3 * 3600)));
    open(server_->base_url());
    app_->services->settings().set_maintenance_enabled(false);
    // One second after 23:30 the countdown shows 89 minutes and 59 seconds, so the end it counts
    // to is 01:00 Moscow time.
    app_->clock.advance(1000);
    QList<Layer *> notices = window_->layers().layers();
    // The window holds layers of several kinds. After this filter those that remain are notices,
    // which makes the static_cast below valid.
    notices.removeIf([](Layer *layer) { return !qobject_cast<LoginMaintenanceNotice *>(layer); });
    QCOMPARE(notices.size(), 1);
    auto *notice = static_cast<LoginMaintenanceNotice *>(notices.first());
    QVERIFY(notice->card_shown());
    QCOMPARE(notice->countdown_text(), QStringLiteral("До конца работ: 89:59"));

    // "Повторить" checks the server with feedback.
    const qsizetype before = server_->requests().size();
    QTest::mouseClick(find<QPushButton>("LoginMaintenanceRetry"), Qt::LeftButton);
    settle();
    QVERIFY(server_->requests().size() > before);
    QCOMPARE(server_->requests().last().path(), QStringLiteral("/health"));
    QCOMPARE(toasts(), QStringList{QStringLiteral("Сервер доступен")});

    // The notice lives with the screen.
    QPointer<LoginMaintenanceNotice> guard(notice);
    navigator_->change_screen(Screens::MAIN);
    QTRY_VERIFY(!guard);
}

void TestLogin::render_modes_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("mode");
    // Two themes times six modes give twelve rows, and the row's two values also name its picture.
    for (const char *theme : {"dark", "light"}) {
        for (const char *mode : {"password", "totp", "recovery", "otp", "qr", "offline"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(theme, mode))) << theme << mode;
    }
}

void TestLogin::render_modes()
{
    QFETCH(QString, theme);
    QFETCH(QString, mode);
    // Without the variable the test is skipped. With it, it writes pictures for a person to look
    // at and compares them with nothing.
    const QString folder = qEnvironmentVariable("ZORVEL_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("set ZORVEL_SHOTS_DIR to write the screenshots");

    // Set before open(), so that the screen is built in the theme the row asks for.
    UIKit::set_theme_mode(theme);
    open(mode == QLatin1String("offline") ? FakeSchoolServer::closed_base_url() : server_->base_url());
    if (mode == QLatin1String("totp") || mode == QLatin1String("recovery")) {
        reach_second_factor();
        if (mode == QLatin1String("recovery"))
            click("TotpRecoveryToggle");
        // Two digits are too short for either kind of code, so the picture shows the marked field
        // and the error line as well.
        type("TotpCodeEdit", QStringLiteral("12"));
        click("TotpConfirmButton");
    } else if (mode == QLatin1String("otp")) {
        click("ModeOtpButton");
    } else if (mode == QLatin1String("qr")) {
        click("ModeQrButton");
        type("QrCodeEdit", QStringLiteral("zorvel://login?t=abc"));
    } else if (mode == QLatin1String("offline")) {
        // The password is left empty, so the click brings up the validation message along with the
        // offline cards.
        type("LoginEdit", QStringLiteral("student"));
        click("LoginButton");
        // Tall enough to show the server and offline cards under the forms.
        window_->resize(400, 1250);
    }
    settle();
    // What the mode showed comes in on the kit clock.
    app_->clock.advance(qint64(UIKit::ENTER_SECONDS * 1000) + FrameLoop::FRAME_MS);
    // The row "dark totp" is written as login_dark_totp.png; a picture already there under that
    // name is replaced.
    QVERIFY(window_->grab().save(QDir(folder).filePath(QStringLiteral("login_%1_%2.png").arg(theme, mode))));
    // The theme is global to the process, so it is put back to dark for whatever runs next.
    UIKit::set_theme_mode(UIKit::MODE_DARK);
}

// Supplies a main() with a QApplication, which widgets need, and runs the test slots in the order
// of their declaration. The moc file is included below because classes with Q_OBJECT, the fake
// scanner among them, are defined in this source file and not in a header.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
