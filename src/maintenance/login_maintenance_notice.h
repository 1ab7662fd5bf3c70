#pragma once

#include "ui/layer_host.h"

#include <QPointer>
#include <QString>

class Clock;
class ClockTimer;
class KitButton;
class KitPanel;
class QLabel;

// The card at the top of the sign-in screen, on drawing layer 60, that shows itself only inside
// the nightly maintenance window: signing in and booking may not work now, a countdown to the
// end of the works and "Повторить", which asks the screen to check the server again. It follows
// the window rule alone (the settings switch for maintenance screens does not touch it) and
// unlike the overlay it wears the app's theme.
class LoginMaintenanceNotice : public Layer {
    Q_OBJECT
public:
    static constexpr int LAYER = LayerHost::LOGIN_NOTICE;
    static constexpr const char *NAME = "LoginMaintenanceNotice";
    static constexpr int TICK_MS = 1000;

    static inline const QString TITLE_TEXT = QStringLiteral("Технические работы · 23:00–01:00");
    static inline const QString HINT_TEXT =
        QStringLiteral("Сейчас сервис обновляется: вход и запись могут быть недоступны. Попробуйте войти чуть позже.");
    static inline const QString COUNTDOWN_FORMAT = QStringLiteral("До конца работ: %1");
    static inline const QString RETRY_TEXT = QStringLiteral("Повторить");

    explicit LoginMaintenanceNotice(Clock &clock, QWidget *parent = nullptr);

    // Puts a notice on the layer host of owner's window and frees it with owner, since the
    // layer lives on the window rather than inside the screen. Null without a host.
    static LoginMaintenanceNotice *attach(QWidget *owner, LayerHost &host, Clock &clock);

    // Whether the window is open at a unix time.
    static bool is_visible_now(double unix_seconds);
    bool is_visible_now() const;
    // Seconds until the end of the works by the clock; 0 outside the window.
    int seconds_left() const;

    bool card_shown() const;
    QString countdown_text() const;
    void refresh();

signals:
    void retry_requested();

private:
    Clock &clock_;
    ClockTimer *tick_ = nullptr;
    QPointer<KitPanel> card_;
    QPointer<QLabel> countdown_;
    QPointer<KitButton> retry_;
};
