#pragma once

#include "app/screen_registry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class ApiClient;
class Config;
struct LoginResult;
class LoginMaintenanceNotice;
class LoginView;
class Session;

// The sign-in screen: login and password with a TOTP second factor, a one-time code, a QR
// payload (typed or scanned), guest entry, the server address and the offline hints. Every
// sign-in goes through Session; apart from that the screen only asks ApiClient about health.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int MODE_PASSWORD = 0;
    static constexpr int MODE_OTP = 1;
    static constexpr int MODE_QR = 2;

    explicit LoginScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // Puts the screen under Screens::LOGIN.
    static void register_screen(ScreenRegistry &registry);

    // Read-only views of the state, for tests.
    int mode() const { return mode_; }
    bool is_busy() const { return busy_; }
    bool is_checking() const { return checking_; }
    bool recovery_mode() const { return recovery_mode_; }
    bool has_pending_credentials() const { return has_pending_; }
    QString pending_login() const { return pending_login_; }
    QWidget *scanner() const { return scanner_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void _on_scanned(const QString &payload);
    void _on_scanner_closed();

private:
    void _wire();
    void _select_mode(int mode);
    QCoro::Task<> _submit_password();
    QCoro::Task<> _submit_otp();
    QCoro::Task<> _submit_qr();
    QCoro::Task<> _submit_totp();
    void _show_totp_required();
    void _toggle_recovery();
    void _cancel_totp();
    void _reset_totp();
    bool _totp_shown() const;
    // Whether a reply to a request sent at guest_entries still belongs on this screen.
    bool _reply_wanted(quint64 guest_entries) const;
    void _handle_login_result(const LoginResult &result, bool allow_totp);
    void _enter_as_guest();
    void _go_main();
    void _open_scanner();
    void _on_connect_pressed();
    void _on_preset_pressed(int index);
    void _after_address_saved();
    void _refresh_address_ui();
    QCoro::Task<> _check_server(bool feedback);
    // The end of the check of `round`: a later one, or a screen left meanwhile, takes nothing.
    void _end_check(int round, bool ok, bool feedback);
    void _update_health_ui();
    void _set_busy(bool on, const QString &message = QString());
    // After a refused or incomplete sign-in: the first field of the mode that needs input, else
    // back where the user pressed (the button or the field where Enter was pressed).
    void _focus_after_failure();
    void _set_status(const QString &text, bool is_error);
    void _toast(const QString &text, bool is_error);
    void _leave();

    ScreenContext context_;
    Session &session_;
    // The services outlive every screen, but a screen freed late must not stop a new client.
    QPointer<ApiClient> api_;
    Config &config_;
    std::unique_ptr<LoginView> view_;

    int mode_ = MODE_PASSWORD;
    bool busy_ = false;
    bool checking_ = false;
    int check_round_ = 0;
    bool recovery_mode_ = false;
    bool has_pending_ = false;
    QString pending_login_;
    QString pending_password_;
    // Counts guest entries: a sign-in reply to a request sent before one of them is dropped.
    quint64 guest_entries_ = 0;
    // Set once the screen handed over to the next one; checks still on their way stop there.
    bool left_ = false;
    QPointer<QWidget> scanner_;
    // Lives on the window's layers, not in the screen; freed with the screen.
    QPointer<LoginMaintenanceNotice> maintenance_notice_;
    QPointer<QWidget> focus_before_busy_;
};
