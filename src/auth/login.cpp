/*
 * Runs the sign-in screen: password with an optional second factor, one-time code, QR payload or
 * guest entry, plus the choice and check of the server address. Each submit coroutine validates
 * its field, sets the busy state, awaits the session and passes the reply to one result handler,
 * which opens the main screen, asks for the second factor or shows the error. After each await the
 * screen may be deleted, already left or overtaken by a guest entry, so that is tested before the
 * reply is used. Server checks run beside this under their own flag and round number.
 */
#include "auth/login.h"

#include "app/main_window.h"
#include "app/navigator.h"
#include "auth/login_rules.h"
#include "auth/login_view.h"
#include "maintenance/login_maintenance_notice.h"
#include "platform/app_lifecycle.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// Kept as a constant because _end_check() puts this caption back after a check has replaced it.
const QString kConnectText = QStringLiteral("Подключиться");

// The titles keep the order of preset_list(): the index chosen in the combo box goes to
// apply_preset() unchanged, so sorting or filtering here would apply the wrong preset.
QStringList preset_titles()
{
    QStringList titles;
    for (const QJsonObject &preset : Config::preset_list())
        titles << preset.value(QStringLiteral("full_title")).toString();
    return titles;
}

} // namespace

LoginScreen::LoginScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent),
      context_(context),
      session_(context.services.session()),
      api_(&context.services.api()),
      config_(context.services.config())
{
    setObjectName(QStringLiteral("LoginScreen"));
    UIKit::apply_theme(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIKit::BG);
    setPalette(palette);
    setAutoFillBackground(true);

    // The view comes first: _wire() connects its controls, and the mode, status and address calls
    // below write to them.
    view_ = std::make_unique<LoginView>(this, Config::APP_NAME, preset_titles());
    _wire();
    UIKit::watch_safe_area(this);

    _select_mode(MODE_PASSWORD);
    _set_status(QString(), false);
    _refresh_address_ui();
    // Connected before the monitor starts, so that no change is missed. The signal tells only of
    // later changes, so the direct call below shows what the client knows already.
    connect(api_, &ApiClient::health_changed, this, [this] { _update_health_ui(); });
    connect(&context.services.lifecycle(), &AppLifecycle::resumed, this, [this] {
        if (isVisible())
            _update_health_ui();
    });
    _update_health_ui();
    api_->start_health_monitor();
    if (!maintenance_notice_) {
        maintenance_notice_ = LoginMaintenanceNotice::attach(this, context.window.layers(), context.services.clock());
        if (maintenance_notice_)
            connect(maintenance_notice_, &LoginMaintenanceNotice::retry_requested, this,
                    [this] { _check_server(true); });
    }
    // The check on opening is silent: it updates the cards but gives no toast or status text.
    // Checks the user asks for pass true.
    _check_server(false);
}

// Covers a screen destroyed without going through _go_main(); after a normal hand-over this does
// nothing.
LoginScreen::~LoginScreen()
{
    _leave();
}

void LoginScreen::register_screen(ScreenRegistry &registry)
{
    registry.add(Screens::LOGIN, [](ScreenContext &context) -> QWidget * { return new LoginScreen(context); });
}

void LoginScreen::_wire()
{
    LoginView &v = *view_;
    // _select_mode() blocks the group's signals while it sets the buttons, so this runs for the
    // user's presses and not for its own changes.
    connect(v.mode_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Only the button that becomes pressed selects; the one released says nothing.
        if (checked)
            _select_mode(id);
    });
    connect(v.login_button, &QPushButton::clicked, this, [this] { _submit_password(); });
    connect(v.totp_confirm, &QPushButton::clicked, this, [this] { _submit_totp(); });
    connect(v.totp_recovery_toggle, &QPushButton::clicked, this, [this] { _toggle_recovery(); });
    connect(v.totp_cancel, &QPushButton::clicked, this, [this] { _cancel_totp(); });
    connect(v.otp_button, &QPushButton::clicked, this, [this] { _submit_otp(); });
    connect(v.qr_button, &QPushButton::clicked, this, [this] { _submit_qr(); });
    connect(v.scan_button, &QPushButton::clicked, this, [this] { _open_scanner(); });
    connect(v.guest_button, &QPushButton::clicked, this, [this] { _enter_as_guest(); });
    // isHidden() reads the card's own flag. isVisible() would also be false whenever a parent is
    // hidden, and the toggle would then open a card that is already open.
    connect(v.server_toggle, &QPushButton::clicked, this,
            [this] { view_->server_card->setVisible(view_->server_card->isHidden()); });
    connect(v.connect_button, &QPushButton::clicked, this, [this] { _on_connect_pressed(); });
    // activated comes only from the user's choice, even of the entry already shown.
    // setCurrentIndex() in the code below therefore applies no preset.
    connect(v.preset_choice, &QComboBox::activated, this, [this](int index) { _on_preset_pressed(index); });

    // Enter reaches the handlers even while the buttons are disabled, which is why each submit
    // method tests busy_ itself.
    connect(v.login_edit, &QLineEdit::returnPressed, this, [this] { view_->password_edit->setFocus(); });
    connect(v.password_edit, &QLineEdit::returnPressed, this, [this] { _submit_password(); });
    connect(v.otp_edit, &QLineEdit::returnPressed, this, [this] { _submit_otp(); });
    connect(v.qr_edit, &QLineEdit::returnPressed, this, [this] { _submit_qr(); });
    connect(v.totp_edit, &QLineEdit::returnPressed, this, [this] { _submit_totp(); });
    // What keeps "Подключиться" from a tap keeps Enter from it too.
    connect(v.address_edit, &QLineEdit::returnPressed, this, [this] {
        if (view_->connect_button->isEnabled())
            _on_connect_pressed();
    });
}

// The scanner lies over the screen outside its layout, so its size has to be followed by hand.
void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (scanner_)
        scanner_->setGeometry(rect());
}

// ---- modes

void LoginScreen::_select_mode(int mode)
{
    // The mode serves as the group id and as the index into mode_buttons, so a number outside the
    // range, such as the -1 Qt uses for no button, is dropped.
    if (mode < MODE_PASSWORD || mode > MODE_QR)
        return;
    // Moving to another mode abandons a second factor in progress together with the remembered
    // password. Selecting the current mode again leaves it alone.
    if (mode != mode_ && _totp_shown()) {
        _reset_totp();
        _set_status(QString(), false);
    }
    mode_ = mode;
    view_->password_card->setVisible(mode == MODE_PASSWORD);
    view_->otp_card->setVisible(mode == MODE_OTP);
    view_->qr_card->setVisible(mode == MODE_QR);
    // The buttons are set here because _on_scanned() changes the mode without a press. Unblocked,
    // setChecked() would come back into this method through idToggled.
    const QSignalBlocker group_blocker(view_->mode_group);
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker blocker(view_->mode_buttons[i]);
        view_->mode_buttons[i]->setChecked(i == mode);
    }
}

// ---- password and second factor

QCoro::Task<> LoginScreen::_submit_password()
{
    if (busy_)
        co_return;
    // The login button is hidden during the second step, but Enter in the password field still
    // arrives here; it leads to the code field and starts no second sign-in.
    if (_totp_shown()) {
        view_->totp_edit->setFocus();
        co_return;
    }
    const QString login = view_->login_edit->text().trimmed();
    // Only the login is trimmed; spaces in the password are sent as typed.
    const QString password = view_->password_edit->text();
    if (login.isEmpty() || password.isEmpty()) {
        _set_status(QStringLiteral("Введите логин и пароль"), true);
        focus_before_busy_ = QApplication::focusWidget();
        _focus_after_failure();
        co_return;
    }
    pending_login_ = login;
    pending_password_ = password;
    has_pending_ = true;

    _set_busy(true, QStringLiteral("Проверяем логин и пароль…"));
    // The guard lives in the coroutine's frame and outlasts the screen. It has to be tested before
    // _reply_wanted(), which reads members. The counter is copied for the same comparison: sent at
    // 0, a reply that finds 1 after a guest entry is dropped.
    QPointer<LoginScreen> self(this);
    const quint64 guest_entries = guest_entries_;
    const LoginResult result = co_await session_.login_with_password(login, password);
    if (!self || !_reply_wanted(guest_entries))
        co_return;
    // Ends the busy state before the result is handled, because the handler may return the focus
    // to the pressed button, and a disabled one cannot take it.
    _set_busy(false);
    _handle_login_result(result, true);
}

bool LoginScreen::_reply_wanted(quint64 guest_entries) const
{
    // Not when the screen has handed over, or the user went in as a guest meanwhile.
    return !left_ && guest_entries == guest_entries_;
}

bool LoginScreen::_totp_shown() const
{
    // The box's own flag is the state of the second step, so the answer holds even while the
    // screen itself is not shown.
    return !view_->totp_box->isHidden();
}

void LoginScreen::_show_totp_required()
{
    // The pair just sent is kept as it was, even if the fields were edited during the request,
    // since they stay enabled. They are read only when nothing is pending.
    if (!has_pending_) {
        pending_login_ = view_->login_edit->text().trimmed();
        pending_password_ = view_->password_edit->text();
        has_pending_ = true;
    }
    recovery_mode_ = false;
    view_->set_totp_face(false);
    view_->totp_edit->clear();
    LoginView::set_invalid(view_->totp_edit, false);
    view_->totp_box->show();
    // Hidden so that the code's own button is the one way on; _reset_totp() shows it again.
    view_->login_button->hide();
    _set_status(QStringLiteral("Аккаунт защищён: введите код из приложения-аутентификатора"), false);
    view_->totp_edit->setFocus();
    // The box has its size only after the next layout pass.
    QTimer::singleShot(0, this, [this] { view_->scroll->ensureWidgetVisible(view_->totp_box); });
}

// The second step repeats the whole password sign-in with the code added. It uses the remembered
// pair, not the fields, so editing them after the box has opened does not change which account is
// being confirmed.
QCoro::Task<> LoginScreen::_submit_totp()
{
    if (busy_)
        co_return;
    if (!has_pending_) {
        _set_status(QStringLiteral("Сначала введите логин и пароль"), true);
        co_return;
    }
    const QString text = view_->totp_edit->text().trimmed();
    QString code;
    if (recovery_mode_) {
        // The length is measured after normalizing, so what normalize_recovery_code() drops does
        // not count towards the minimum.
        code = LoginRules::normalize_recovery_code(text);
        if (code.size() < LoginRules::RECOVERY_MIN_LENGTH) {
            _set_status(QStringLiteral("Введите код восстановления (8–10 символов)"), true);
            LoginView::set_invalid(view_->totp_edit, true);
            view_->totp_edit->setFocus();
            co_return;
        }
    } else {
        if (!LoginRules::is_app_code(text)) {
            _set_status(QStringLiteral("Введите 6 цифр кода из приложения"), true);
            LoginView::set_invalid(view_->totp_edit, true);
            view_->totp_edit->setFocus();
            co_return;
        }
        code = text;
    }
    LoginView::set_invalid(view_->totp_edit, false);

    _set_busy(true, QStringLiteral("Проверяем код…"));
    QPointer<LoginScreen> self(this);
    const quint64 guest_entries = guest_entries_;
    const LoginResult result = co_await session_.login_with_password(pending_login_, pending_password_, code);
    if (!self || !_reply_wanted(guest_entries))
        co_return;
    _set_busy(false);
    _handle_login_result(result, true);
}

void LoginScreen::_toggle_recovery()
{
    if (!_totp_shown())
        return;
    recovery_mode_ = !recovery_mode_;
    // The two kinds of code follow different checks, so text typed for one is not carried over to
    // the other.
    view_->totp_edit->clear();
    LoginView::set_invalid(view_->totp_edit, false);
    view_->set_totp_face(recovery_mode_);
    _set_status(recovery_mode_ ? QStringLiteral("Введите код восстановления (8–10 символов)")
                               : QStringLiteral("Введите код из приложения-аутентификатора"),
                false);
    view_->totp_edit->setFocus();
}

void LoginScreen::_cancel_totp()
{
    _reset_totp();
    _set_status(QString(), false);
    view_->login_edit->setFocus();
}

// Ends the second step after success, cancelling or a change of mode: forgets the login and
// password and restores the first step's button. The typed fields of the password card stay as
// they are.
void LoginScreen::_reset_totp()
{
    has_pending_ = false;
    pending_login_.clear();
    pending_password_.clear();
    recovery_mode_ = false;
    view_->totp_box->hide();
    view_->totp_edit->clear();
    LoginView::set_invalid(view_->totp_edit, false);
    view_->set_totp_face(false);
    view_->login_button->show();
}

// ---- code and QR

QCoro::Task<> LoginScreen::_submit_otp()
{
    if (busy_)
        co_return;
    const QString code = view_->otp_edit->text().trimmed();
    if (code.size() != LoginRules::OTP_FIELD_LENGTH) {
        _set_status(QStringLiteral("Введите 6 цифр кода"), true);
        co_return;
    }
    _set_busy(true, QStringLiteral("Проверяем код…"));
    QPointer<LoginScreen> self(this);
    const quint64 guest_entries = guest_entries_;
    const LoginResult result = co_await session_.login_with_otp(code);
    if (!self || !_reply_wanted(guest_entries))
        co_return;
    _set_busy(false);
    // False: a one-time code or QR payload leaves no login and password to repeat with a second
    // factor, so TOTP_REQUIRED is shown here like other errors.
    _handle_login_result(result, false);
}

QCoro::Task<> LoginScreen::_submit_qr()
{
    if (busy_)
        co_return;
    const QString payload = view_->qr_edit->text().trimmed();
    if (payload.isEmpty()) {
        _set_status(QStringLiteral("Введите код из QR-кода"), true);
        co_return;
    }
    _set_busy(true, QStringLiteral("Проверяем QR-код…"));
    QPointer<LoginScreen> self(this);
    const quint64 guest_entries = guest_entries_;
    const LoginResult result = co_await session_.login_with_qr(payload);
    if (!self || !_reply_wanted(guest_entries))
        co_return;
    _set_busy(false);
    // Any wanted reply, refusal included, closes the scanner, so the user sees the status and the
    // payload in the field. Clearing the pointer makes the next _open_scanner() build a new one.
    if (scanner_) {
        scanner_->hide();
        scanner_->deleteLater();
        scanner_ = nullptr;
    }
    _handle_login_result(result, false);
}

void LoginScreen::_open_scanner()
{
    const QString unavailable = QStringLiteral("Модуль недоступен");
    Navigator &navigator = context_.navigator;
    // Tells a missing entry apart before anything is built; a factory that returns null is caught
    // further down with the same message.
    if (!navigator.has_screen(Screens::QR_SCANNER)) {
        _toast(unavailable, true);
        return;
    }
    if (scanner_) {
        scanner_->show();
        scanner_->raise();
        scanner_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Created straight from the registry and not through change_screen(), which would replace this
    // screen and free it along with the typed fields.
    QWidget *scanner = navigator.registry().create(Screens::QR_SCANNER, context_);
    if (!scanner) {
        _toast(unavailable, true);
        return;
    }
    // setParent() hides a widget, so show() has to come after it.
    scanner->setParent(this);
    scanner->setGeometry(rect());
    scanner->show();
    scanner->raise();
    // It covers the screen: the keys go to it as the taps do, and come back when it goes.
    scanner->setFocus(Qt::OtherFocusReason);
    scanner_ = scanner;
    // The factory returns a plain QWidget, so its signals are looked up by name at run time, and a
    // scanner lacking one is simply not connected. The text has to be the normalized signature:
    // "scanned(QString)" is found, "scanned(const QString &)" is not.
    if (scanner->metaObject()->indexOfSignal("scanned(QString)") >= 0)
        connect(scanner, SIGNAL(scanned(QString)), this, SLOT(_on_scanned(QString)));
    if (scanner->metaObject()->indexOfSignal("closed()") >= 0)
        connect(scanner, SIGNAL(closed()), this, SLOT(_on_scanner_closed()));
}

void LoginScreen::_on_scanner_closed()
{
    // sender() is set only while a signal runs this slot, so the method cannot be replaced by a
    // direct call.
    if (QWidget *scanner = qobject_cast<QWidget *>(sender()))
        UIKit::hand_focus_back(scanner, view_->scan_button);
}

void LoginScreen::_on_scanned(const QString &payload)
{
    // The keys go back to the scan button before the sign-in's busy state takes them, so that
    // after a refusal they return there and not to a scanner that is gone.
    if (scanner_)
        UIKit::hand_focus_back(scanner_, view_->scan_button);
    // _submit_qr() reads the payload from the field, so it is filled first. The mode is switched
    // as well, so that a refusal looks for an empty field on the QR card. If another sign-in is
    // running, the submit returns at once and the payload stays in the field.
    view_->qr_edit->setText(payload);
    _select_mode(MODE_QR);
    _submit_qr();
}

// ---- results and leaving

void LoginScreen::_handle_login_result(const LoginResult &result, bool allow_totp)
{
    // _go_main() comes last because it may replace this status with its own error when the main
    // screen does not open.
    if (result.ok) {
        _reset_totp();
        _set_status(QStringLiteral("Готово, открываем…"), false);
        _go_main();
        return;
    }
    const ApiError &error = result.error;
    if (allow_totp && error.code == QLatin1String("TOTP_REQUIRED")) {
        _show_totp_required();
        return;
    }
    // With the code box open, an error keeps the remembered pair, so another code can be tried
    // without retyping the password. Only TOTP_INVALID marks the field; other errors do not blame
    // the code.
    if (_totp_shown()) {
        _set_status(LoginRules::totp_error_text(error), true);
        LoginView::set_invalid(view_->totp_edit, error.code == QLatin1String("TOTP_INVALID"));
        view_->totp_edit->setFocus();
        return;
    }
    has_pending_ = false;
    pending_login_.clear();
    pending_password_.clear();
    _set_status(LoginRules::error_text(error), true);
    _focus_after_failure();
}

// Picks the first empty field of the current mode, otherwise the control that had the focus before
// the request. With a login typed and no password, the focus goes to the password; with both
// filled, back to the pressed button. Outside the password mode the second slot stays null and is
// skipped.
void LoginScreen::_focus_after_failure()
{
    QLineEdit *fields[2] = {};
    if (mode_ == MODE_PASSWORD) {
        fields[0] = view_->login_edit;
        fields[1] = view_->password_edit;
    } else {
        fields[0] = mode_ == MODE_OTP ? view_->otp_edit : view_->qr_edit;
    }
    for (QLineEdit *field : fields) {
        if (field && field->text().trimmed().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget *pressed = focus_before_busy_;
    if (pressed && pressed->isEnabled() && pressed->isVisible())
        pressed->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::_enter_as_guest()
{
    // Makes replies still on their way outdated. They return before their own _set_busy(false), so
    // the busy state is ended here; otherwise the buttons would stay disabled if the main screen
    // failed to open.
    ++guest_entries_;
    session_.login_as_guest();
    if (busy_)
        _set_busy(false);
    _go_main();
}

void LoginScreen::_go_main()
{
    Navigator &navigator = context_.navigator;
    // Tested before _leave(), so that without a main screen this one keeps working with its health
    // monitor running.
    if (!navigator.has_screen(Screens::MAIN)) {
        _set_status(QStringLiteral("Не найден основной экран"), true);
        return;
    }
    // The next screen starts the monitor itself; this one must have stopped it by then.
    _leave();
    const int code = navigator.change_screen(Screens::MAIN);
    // On success the navigator has already scheduled this screen for deletion and nothing more is
    // done. On an error it keeps the screen in place, so leaving is undone: replies count again
    // and the monitor restarts.
    if (code != Navigator::OK) {
        left_ = false;
        api_->start_health_monitor();
        _set_status(QStringLiteral("Не удалось открыть основной экран (код %1)").arg(code), true);
    }
}

void LoginScreen::_leave()
{
    // Stops the monitor once per leaving. The destructor runs later, through deleteLater(), when
    // the next screen has started the monitor again; a second stop would switch it off there.
    if (left_)
        return;
    left_ = true;
    if (api_)
        api_->stop_health_monitor();
}

// ---- server address and health

void LoginScreen::_on_connect_pressed()
{
    const QString base = LoginRules::normalize_address(view_->address_edit->text());
    if (base.isEmpty()) {
        _set_status(QStringLiteral("Адрес должен быть вида 192.168.1.10:8000 или http://…"), true);
        return;
    }
    // Saved before the refresh, which writes the stored address back into the field in place of
    // the typed text. The WebSocket address is derived from the same base, so the two change
    // together.
    config_.save_overrides(base, Config::default_ws_for(base));
    _after_address_saved();
}

void LoginScreen::_on_preset_pressed(int index)
{
    // While a check runs a preset waits as "Подключиться" does; the list keeps what is in force.
    if (checking_) {
        // The combo box already shows the new pick when activated arrives, so it is set back to
        // the preset in force.
        const QSignalBlocker quiet(view_->preset_choice);
        view_->preset_choice->setCurrentIndex(config_.current_preset_index());
        return;
    }
    const QJsonObject preset = config_.apply_preset(index);
    if (preset.value(QStringLiteral("base")).toString().isEmpty()) {
        // "Свой адрес": the user types it.
        _refresh_address_ui();
        view_->address_edit->setFocus();
        return;
    }
    _after_address_saved();
}

void LoginScreen::_after_address_saved()
{
    // Cards and address are brought up to date first; the check then runs with feedback, since the
    // user made the change.
    _refresh_address_ui();
    _update_health_ui();
    _check_server(true);
}

void LoginScreen::_refresh_address_ui()
{
    const QString base = config_.api_base_url();
    view_->address_edit->setText(base);
    view_->current_address->setText(QStringLiteral("Сейчас: %1").arg(base));
    view_->first_run_hint->setVisible(config_.first_run_android());
    const QSignalBlocker blocker(view_->preset_choice);
    view_->preset_choice->setCurrentIndex(config_.current_preset_index());
}

QCoro::Task<> LoginScreen::_check_server(bool feedback)
{
    // One check at a time: a request made during another is dropped, along with its wish for
    // feedback.
    if (checking_)
        co_return;
    checking_ = true;
    const int round = ++check_round_;
    view_->connect_button->setEnabled(false);
    view_->connect_button->setText(QStringLiteral("Проверка…"));

    QPointer<LoginScreen> self(this);
    // Read before check_health(), because that call may itself start a probe and the answer would
    // then be true for our own.
    const bool joined = api_->health_check_running();
    const ApiClient::HealthCheck result = co_await api_->check_health();
    if (!self || left_)
        co_return;
    if (!joined) {
        _end_check(round, result.ok, feedback);
        co_return;
    }
    // Another probe was on its way, and the client answered with what it knew before: the user
    // asked for a check, so the answer is that probe's own. Waited for without a suspended
    // task, with a bound in case that probe is set aside for a new address and never reports.
    connect(
        api_.data(), &ApiClient::health_changed, this,
        [this, round, feedback](bool online) { _end_check(round, online, feedback); }, Qt::SingleShotConnection);
    // The timeout is in seconds and the timer in milliseconds, with one second to spare: a timeout
    // of 5 would give 6000.
    QTimer::singleShot(int(ApiClient::HEALTH_TIMEOUT * 1000) + 1000, this,
                       [this, round, feedback] { _end_check(round, api_ && api_->health_online(), feedback); });
}

void LoginScreen::_end_check(int round, bool ok, bool feedback)
{
    // A joined check can report twice, by signal and by timer. If the signal ends round 1, its
    // timer finds checking_ false, or round 2 running, and is ignored either way; without the
    // number it would end round 2 early.
    if (round != check_round_ || !checking_ || left_)
        return;
    checking_ = false;
    view_->connect_button->setEnabled(true);
    view_->connect_button->setText(kConnectText);
    // Done for silent checks too, so that the offline card follows the result even when nothing is
    // announced.
    _update_health_ui();
    if (!feedback)
        return;
    if (ok) {
        _toast(QStringLiteral("Сервер доступен"), false);
        _set_status(QString(), false);
    } else {
        _set_status(QStringLiteral("Сервер не ответил — смотрите подсказку ниже"), true);
    }
}

void LoginScreen::_update_health_ui()
{
    // Until a first check has finished the state is unknown, and unknown is not shown as offline.
    const bool offline = api_->health_checked() && !api_->health_online();
    view_->offline_card->setVisible(offline);
    // A change of health only ever opens the server card; its toggle closes it.
    if (offline)
        view_->server_card->show();
}

// ---- common

void LoginScreen::_set_busy(bool on, const QString &message)
{
    // The guest button is left out of the list, so guest entry stays possible during a slow
    // request. The server controls are left out too, as they follow checking_. The text fields
    // stay enabled, so this flag is what stops Enter.
    busy_ = on;
    LoginView &v = *view_;
    QPushButton *const buttons[] = {v.login_button,    v.totp_confirm,   v.totp_recovery_toggle, v.totp_cancel,
                                    v.otp_button,      v.qr_button,      v.scan_button,          v.mode_buttons[0],
                                    v.mode_buttons[1], v.mode_buttons[2]};
    if (on) {
        // A focused button that is disabled hands its focus to the next control, "Продолжить как
        // гость" among them, where a Space would enter as a guest: the screen holds it instead.
        focus_before_busy_ = QApplication::focusWidget();
        if (std::find(std::begin(buttons), std::end(buttons), focus_before_busy_.data()) != std::end(buttons))
            setFocus(Qt::OtherFocusReason);
    }
    for (QPushButton *button : buttons)
        button->setEnabled(!on);
    if (on && !message.isEmpty())
        _set_status(message, false);
}

void LoginScreen::_set_status(const QString &text, bool is_error)
{
    view_->set_status(text, is_error);
    // Clearing the line must not scroll the form; only a text to be read is brought into view.
    if (text.isEmpty())
        return;
    // The status line sits under the server and offline cards, below the fold whenever they are
    // open. A longer text wraps to more lines: the layout passes it asks for run first, so that
    // the whole line comes into view.
    QTimer::singleShot(0, this, [this] {
        // The null receiver delivers the pending layout requests of all widgets, so the status
        // line has its final height when the scroll area measures it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view_->scroll->ensureWidgetVisible(view_->status);
    });
}

// For short news that should not scroll the form, as _set_status() does.
void LoginScreen::_toast(const QString &text, bool is_error)
{
    context_.toasts.show(is_error ? ToastKind::Error : ToastKind::Info, text);
}
