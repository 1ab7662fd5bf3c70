#pragma once

#include <QString>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The sign-in screen's widget tree, built in code: the three mode cards, the second-factor
// box, guest entry, the server card, the offline card and the status line. It holds no state
// of the sign-in; LoginScreen drives it.
class LoginView {
public:
    // Builds the tree into root, which gets a vertical layout holding one scroll area.
    LoginView(QWidget *root, const QString &app_title, const QStringList &preset_titles);

    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;

    QButtonGroup *mode_group = nullptr;
    QPushButton *mode_buttons[3] = {};

    QWidget *password_card = nullptr;
    QLineEdit *login_edit = nullptr;
    QLineEdit *password_edit = nullptr;
    QPushButton *login_button = nullptr;

    QWidget *totp_box = nullptr;
    QLabel *totp_heading = nullptr;
    QLabel *totp_hint = nullptr;
    QLineEdit *totp_edit = nullptr;
    QPushButton *totp_confirm = nullptr;
    QPushButton *totp_recovery_toggle = nullptr;
    QPushButton *totp_cancel = nullptr;

    QWidget *otp_card = nullptr;
    QLineEdit *otp_edit = nullptr;
    QPushButton *otp_button = nullptr;

    QWidget *qr_card = nullptr;
    QLineEdit *qr_edit = nullptr;
    QPushButton *qr_button = nullptr;
    QPushButton *scan_button = nullptr;

    QPushButton *guest_button = nullptr;
    QPushButton *server_toggle = nullptr;

    QWidget *server_card = nullptr;
    // The server presets (USB, emulator, own address).
    QComboBox *preset_choice = nullptr;
    QLineEdit *address_edit = nullptr;
    QPushButton *connect_button = nullptr;
    QLabel *current_address = nullptr;
    QLabel *first_run_hint = nullptr;

    QWidget *offline_card = nullptr;
    QLabel *status = nullptr;

    // The second-factor box's two faces.
    void set_totp_face(bool recovery);
    // Error texts in the danger colour, others muted.
    void set_status(const QString &text, bool is_error);
    // Marks a field as wrong or clears the mark.
    static void set_invalid(QLineEdit *field, bool on);
    static bool is_invalid(const QLineEdit *field);
};
