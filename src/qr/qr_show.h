#pragma once

#include "app/screen_registry.h"
#include "qr/qr_overlay.h"
#include "qr/qr_show_rules.h"

#include <QJsonObject>

class Clock;
class QLabel;
class SystemServices;
class ToastSink;

// What the login data screen needs of the app.
struct QrShowContext {
    Clock &clock;
    SystemServices &system;
    ToastSink &toasts;
};

// Shows the sign-in data of one user for a staff member to hand over: login, password, the
// one-time code with its expiry, and the QR code with its payload as text. Created hidden by
// its opener, which adds it as a child and calls show_credentials by name.
class QrShowScreen : public QrOverlay {
    Q_OBJECT
public:
    static constexpr int QR_SIZE = 512;
    static inline const QString QR_ACCENT_FALLBACK = QStringLiteral("#FF6B00");
    // How long a copied password may stay on the clipboard.
    static constexpr qint64 CLIPBOARD_CLEAR_MS = 60000;

    explicit QrShowScreen(QrShowContext context, QWidget *parent = nullptr);

    // Puts the screen under Screens::QR_SHOW.
    static void register_screen(ScreenRegistry &registry);

    // Fills the screen from a credentials record and brings it to the front; an empty record
    // does nothing.
    Q_INVOKABLE void show_credentials(const QJsonObject &data);

    QString copy_text() const { return copy_text_; }
    // The QR picture shown; null while there is none.
    QImage qr_image() const;

signals:
    void closed();

protected:
    void go_back() override { _close(); }

private:
    void _build();
    QWidget *_value(const char *caption, const char *name, QLabel **value, bool large = false);
    bool _make_qr(const QString &payload);
    void _use_server_png(const Credentials &credentials);
    void _set_source(const QString &text, bool danger);
    void _copy(const QString &done, const QString &nothing);
    void _close();

    QrShowContext context_;
    QString copy_text_;
    bool holds_secret_ = false; // the copy text carries a password, a code or a login link
    bool closing_ = false;

    QLabel *title_ = nullptr;
    QLabel *login_ = nullptr;
    QLabel *password_value_ = nullptr;
    QLabel *otp_ = nullptr;
    QLabel *expiry_ = nullptr;
    QrPicture *picture_ = nullptr;
    QLabel *source_ = nullptr;
    QLabel *payload_ = nullptr;
};
