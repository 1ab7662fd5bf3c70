#pragma once

#include "app/screen_registry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class BootDot;
class BootLogo;
class KitSwing;
class KitTransform;
class QLabel;

// The first screen. It shows the splash while the services start behind it (it may be on
// screen before they are ready, and routes once they are), decides where the user goes (PIN
// lock, sign-in, or the main shell with or without fresh data), asks the services for the
// start-up steps of that decision and switches after a minimum display time.
class Boot : public QWidget {
    Q_OBJECT
public:
    static constexpr double SPLASH_MIN_SEC = 1.2;
    static constexpr double PULSE_SEC = 0.6;
    static constexpr double FADE_OUT_SEC = 0.22;
    static constexpr double COLUMN_IN_SEC = 0.35;
    static constexpr double LOGO_IN_SEC = 0.55;

    explicit Boot(ScreenContext context, QWidget *parent = nullptr);
    ~Boot() override;

    // Whether the route goes through the PIN lock; LockGate decides.
    bool requires_pin_unlock_now() const;

    QString status() const;
    QWidget *column() const { return column_; }
    BootLogo *logo() const { return logo_; }
    BootDot *dot() const { return dot_; }
    bool is_pulsing() const;
    // The screen the routing has chosen, once the checks it needs have answered; empty before.
    QString target() const { return target_; }
    // Ends when the routing has switched screens or given up on a missing or broken screen.
    bool routing_done() const { return routing_done_; }

signals:
    void status_changed(const QString &text);
    void routing_finished(const QString &target, bool switched);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _build();
    void _start_animations();
    void _start_shimmer();
    void _set_status(const QString &text);
    QCoro::Task<> _route();
    QCoro::Task<> _wait_min_time();
    QCoro::Task<bool> _switch_to(QString path);
    void _leave();

    ScreenContext context_;
    qint64 started_ms_ = 0;
    bool started_ = false;
    QString target_;
    bool routing_done_ = false;
    // Set once the splash has stopped what it runs while on screen.
    bool left_ = false;
    QWidget *column_ = nullptr;
    KitTransform *column_fade_ = nullptr;
    BootLogo *logo_ = nullptr;
    BootDot *dot_ = nullptr;
    QPointer<QLabel> status_;
    QPointer<KitSwing> pulse_;
};
