#pragma once

#include "app/screen_registry.h"
#include "ui/kit_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class LockView;
class SettingsStore;

// What the lock reaches of the app, filled in by its factory: the settings store for the PIN
// and its wrong guesses, the clock for the wait, the sign-out and the screen switches.
struct LockContext {
    SettingsStore *settings = nullptr;
    Clock *clock = nullptr;
    // Completes whatever the server answers, or whether it answers at all.
    std::function<QCoro::Task<>()> logout;
    std::function<bool(const QString &)> has_screen;
    // Navigator::OK, or the platform's error code.
    std::function<int(const QString &)> change_screen;
};

// The PIN lock that the splash opens for a signed-in user with a PIN: four digit fields that
// submit on the fourth digit, and a way out for a forgotten PIN that signs out and turns the
// PIN off. After LockRules::FREE_ATTEMPTS wrong PINs in a row every further attempt waits, and
// the wait is kept in the settings file so that a restart does not shorten it. The screen
// talks to no server; only the sign-out does.
class LockScreen : public QWidget {
    Q_OBJECT
public:
    explicit LockScreen(LockContext context, QWidget *parent = nullptr);
    ~LockScreen() override;

    // Puts the screen under Screens::LOCK.
    static void register_screen(ScreenRegistry &registry);

    // Checks a PIN as if the user had entered it; true when it was accepted.
    bool submit_pin(const QString &pin);
    // The trimmed texts of the four fields, joined in order.
    QString pin_value() const;
    // Off: success only emits unlocked, and the forgotten-PIN confirmation only turns the PIN
    // off; neither signs out nor switches screens.
    void set_auto_enter(bool enabled) { auto_enter_ = enabled; }

    // Read-only views of the state, for tests.
    bool is_waiting() const { return waiting_; }
    qint64 wait_left_ms() const;
    int failures() const { return failures_; }
    bool is_entering() const { return entering_; }
    KitDialog *forgot_dialog() const { return dialog_; }
    QString status_text() const;

signals:
    // The PIN was accepted, or there was none to ask for; emitted before the switch.
    void unlocked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _wire();
    void _start();
    void _on_field_changed(int index);
    bool _on_field_key(int index, QKeyEvent *event);
    void _put_digit(const QString &digit);
    void _clear_fields();
    void _set_field(int index, const QString &text);
    void _focus_first_empty();
    bool _accepts_input() const;
    void _record_failure();
    void _start_wait(qint64 ms);
    void _on_wait_tick();
    void _end_wait();
    void _unlock();
    void _open(const QString &path);
    void _show_forgot_dialog();
    void _close_forgot_dialog();
    void _on_forgot_closed();
    QCoro::Task<> _confirm_forgot();
    qint64 _wall_ms() const;
    // Writes down what is left of the wait, for the next start.
    void _keep_wait_left(qint64 ms);

    LockContext context_;
    std::unique_ptr<LockView> view_;
    // A switch to another screen has been started: no second one is.
    bool entering_ = false;
    // The screen is changing the fields itself: their change handler lets it be.
    bool updating_ = false;
    bool auto_enter_ = true;
    bool started_ = false;
    bool shown_ = false;
    bool signing_out_ = false;
    // The settings file cannot be read: no PIN can be checked, only the sign-out leads on.
    bool unreadable_ = false;
    bool waiting_ = false;
    int failures_ = 0;
    // On the monotonic clock, so that moving the wall clock within a run changes nothing.
    qint64 wait_until_ms_ = 0;
    qint64 kept_wait_left_ms_ = 0; // as last written down
    ClockTimer *wait_timer_ = nullptr;
    QPointer<KitDialog> dialog_;
};
