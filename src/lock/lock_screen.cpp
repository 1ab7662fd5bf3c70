#include "lock/lock_screen.h"

#include "app/navigator.h"
#include "lock/lock_gate.h"
#include "lock/lock_rules.h"
#include "lock/lock_view.h"
#include "platform/clock.h"
#include "services/app_services.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The digit a key press types, or nothing: modifiers other than the keypad's make it a
// shortcut, not a digit.
QString digit_of(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers other = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (other != Qt::NoModifier || event->key() < Qt::Key_0 || event->key() > Qt::Key_9)
        return {};
    return QString(QChar('0' + (event->key() - Qt::Key_0)));
}

} // namespace

LockScreen::LockScreen(LockContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("LockScreen"));
    UIKit::apply_theme(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIKit::BG);
    setPalette(palette);
    setAutoFillBackground(true);
    // Holds the focus while the fields wait, so that typed keys still reach the screen.
    setFocusPolicy(Qt::ClickFocus);

    view_ = std::make_unique<LockView>(this);
    wait_timer_ = context_.clock->create_timer(this);
    wait_timer_->set_single_shot(true);
    _wire();
    UIKit::watch_safe_area(this);

    unreadable_ = LockGate::settings_unreadable(*context_.settings);
    if (unreadable_) {
        view_->set_input_enabled(false);
        view_->set_status(LockRules::SETTINGS_UNREADABLE);
    } else {
        failures_ = context_.settings->pin_failures();
        const qint64 left = LockRules::wait_at_start(failures_, context_.settings->pin_wait_left_ms(),
                                                     context_.settings->pin_failed_at_ms(), _wall_ms());
        if (left > 0)
            _start_wait(left);
    }
    // Unlocking switches screens, which must not happen inside the switch that built this one.
    QTimer::singleShot(0, this, [this] { _start(); });
}

LockScreen::~LockScreen()
{
    // What is left of the wait is kept to the millisecond when the app closes in order.
    if (waiting_ && !unreadable_)
        context_.settings->set_pin_wait_left_ms(wait_left_ms());
    // The dialog is freed with the screen's children, after this screen's own parts.
    if (dialog_)
        disconnect(dialog_, nullptr, this, nullptr);
}

void LockScreen::register_screen(ScreenRegistry &registry)
{
    registry.add(Screens::LOCK, [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        Session *session = &services.session();
        Navigator *navigator = &screen.navigator;
        LockContext context;
        context.settings = &services.settings();
        context.clock = &services.clock();
        context.logout = [session] { return session->logout(); };
        context.has_screen = [navigator](const QString &path) { return navigator->has_screen(path); };
        context.change_screen = [navigator](const QString &path) { return navigator->change_screen(path); };
        return new LockScreen(std::move(context));
    });
}

void LockScreen::_wire()
{
    for (int i = 0; i < view_->fields.size(); ++i) {
        KitLineEdit *field = view_->fields[i];
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, i] { _on_field_changed(i); });
    }
    connect(view_->unlock_button, &QPushButton::clicked, this, [this] { submit_pin(pin_value()); });
    connect(view_->forgot_button, &QPushButton::clicked, this, [this] { _show_forgot_dialog(); });
    connect(wait_timer_, &ClockTimer::timeout, this, [this] { _on_wait_tick(); });
}

void LockScreen::_start()
{
    if (started_)
        return;
    started_ = true;
    if (!LockGate::lock_stands(*context_.settings)) {
        _unlock();
        return;
    }
    if (shown_)
        _focus_first_empty();
}

void LockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    if (started_)
        _focus_first_empty();
}

void LockScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    view_->fit_width(width());
}

QString LockScreen::status_text() const
{
    return view_->status->text();
}

QString LockScreen::pin_value() const
{
    QString pin;
    for (const KitLineEdit *field : view_->fields)
        pin += field->text().trimmed();
    return pin;
}

bool LockScreen::_accepts_input() const
{
    return !unreadable_ && !waiting_ && !signing_out_ && !entering_ && !dialog_;
}

// ---- typing

void LockScreen::_on_field_changed(int index)
{
    if (updating_)
        return;
    KitLineEdit *field = view_->fields[index];
    const QString digit = LockRules::first_digit(field->text());
    if (digit != field->text())
        _set_field(index, digit);
    view_->clear_status();
    if (!digit.isEmpty() && index + 1 < view_->fields.size())
        view_->fields[index + 1]->setFocus();
    if (pin_value().size() == SettingsStore::PIN_LENGTH)
        submit_pin(pin_value());
}

bool LockScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int index = view_->fields.indexOf(static_cast<KitLineEdit *>(watched));
        if (index >= 0)
            return _on_field_key(index, static_cast<QKeyEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool LockScreen::_on_field_key(int index, QKeyEvent *event)
{
    KitLineEdit *field = view_->fields[index];
    // Enter (the number pad's, the phone keyboard's action key) does what "Разблокировать" does,
    // and nothing while it cannot be pressed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (view_->unlock_button->isEnabled() && view_->unlock_button->isVisible())
            submit_pin(pin_value());
        return true;
    }
    if (event->key() == Qt::Key_Backspace && index > 0 && field->text().isEmpty()) {
        _set_field(index - 1, QString());
        view_->fields[index - 1]->setFocus();
        return true;
    }
    if (event->key() == Qt::Key_Left && index > 0) {
        view_->fields[index - 1]->setFocus();
        return true;
    }
    // A full field takes the new digit in place of the old one instead of refusing it.
    const QString digit = digit_of(event);
    if (!digit.isEmpty() && !field->text().isEmpty()) {
        field->setText(digit);
        return true;
    }
    return false;
}

void LockScreen::keyPressEvent(QKeyEvent *event)
{
    // Keys that no field took: from the screen itself, a button or the dialog.
    if (event->key() == Qt::Key_Escape && dialog_) {
        _close_forgot_dialog();
        return;
    }
    const QString digit = digit_of(event);
    if (!digit.isEmpty() && _accepts_input()) {
        _put_digit(digit);
        return;
    }
    if (event->key() == Qt::Key_Backspace && _accepts_input()) {
        for (int i = int(view_->fields.size()) - 1; i >= 0; --i) {
            if (!view_->fields[i]->text().isEmpty()) {
                _set_field(i, QString());
                view_->fields[i]->setFocus();
                return;
            }
        }
        _focus_first_empty();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LockScreen::_put_digit(const QString &digit)
{
    for (KitLineEdit *field : view_->fields) {
        if (field->text().isEmpty()) {
            field->setFocus();
            field->setText(digit);
            return;
        }
    }
}

void LockScreen::_set_field(int index, const QString &text)
{
    updating_ = true;
    view_->fields[index]->setText(text);
    updating_ = false;
}

void LockScreen::_clear_fields()
{
    for (int i = 0; i < view_->fields.size(); ++i)
        _set_field(i, QString());
    _focus_first_empty();
}

void LockScreen::_focus_first_empty()
{
    if (!_accepts_input()) {
        // Nothing to type into: the screen keeps the focus, so that no button holds it.
        setFocus();
        return;
    }
    for (KitLineEdit *field : view_->fields) {
        if (field->text().isEmpty()) {
            field->setFocus();
            return;
        }
    }
    view_->fields.constLast()->setFocus();
}

// ---- checking

bool LockScreen::submit_pin(const QString &pin)
{
    if (signing_out_)
        return false;
    if (unreadable_) {
        view_->set_status(LockRules::SETTINGS_UNREADABLE);
        _clear_fields();
        return false;
    }
    if (waiting_) {
        view_->set_status(LockRules::delay_text(wait_left_ms()));
        _clear_fields();
        return false;
    }
    const QString entered = pin.trimmed();
    if (!SettingsStore::is_valid_pin(entered)) {
        view_->set_status(LockRules::PIN_ERROR_SHORT);
        _clear_fields();
        return false;
    }
    if (!context_.settings->verify_pin(entered)) {
        _record_failure();
        if (!waiting_)
            view_->set_status(LockRules::PIN_ERROR_WRONG);
        _clear_fields();
        return false;
    }
    failures_ = 0;
    context_.settings->reset_pin_failures();
    view_->clear_status();
    _unlock();
    return true;
}

void LockScreen::_record_failure()
{
    const int stored = context_.settings->record_pin_failure(_wall_ms());
    // The file may not take the write; the count in memory still holds for this run.
    failures_ = std::max(failures_ < std::numeric_limits<int>::max() ? failures_ + 1 : failures_, stored);
    const qint64 delay = LockRules::delay_after(failures_);
    if (delay > 0)
        _start_wait(delay);
}

qint64 LockScreen::wait_left_ms() const
{
    return waiting_ ? std::max<qint64>(wait_until_ms_ - context_.clock->monotonic_ms(), 0) : 0;
}

void LockScreen::_start_wait(qint64 ms)
{
    waiting_ = true;
    wait_until_ms_ = context_.clock->monotonic_ms() + ms;
    _keep_wait_left(ms);
    view_->set_input_enabled(false);
    _on_wait_tick();
}

void LockScreen::_on_wait_tick()
{
    const qint64 left = wait_left_ms();
    if (left <= 0) {
        _end_wait();
        return;
    }
    // A run stopped without closing in order loses at most this much of the countdown, and
    // only ever in the wait's favour.
    if (kept_wait_left_ms_ - left >= LockRules::WAIT_KEEP_STEP_MS)
        _keep_wait_left(left);
    if (!signing_out_)
        view_->set_status(LockRules::delay_text(left));
    // The next change of the shown second, so that the text turns with the clock.
    const qint64 step = left % 1000 == 0 ? 1000 : left % 1000;
    wait_timer_->start(step);
}

void LockScreen::_end_wait()
{
    waiting_ = false;
    wait_timer_->stop();
    _keep_wait_left(0);
    if (signing_out_)
        return;
    view_->set_input_enabled(true);
    view_->clear_status();
    if (!dialog_)
        _focus_first_empty();
}

void LockScreen::_keep_wait_left(qint64 ms)
{
    kept_wait_left_ms_ = ms;
    if (!unreadable_)
        context_.settings->set_pin_wait_left_ms(ms);
}

qint64 LockScreen::_wall_ms() const
{
    return context_.clock->utc_now().toMSecsSinceEpoch();
}

// ---- leaving

void LockScreen::_unlock()
{
    const QPointer<LockScreen> self(this);
    emit unlocked();
    if (self && auto_enter_)
        _open(Screens::MAIN);
}

void LockScreen::_open(const QString &path)
{
    if (entering_)
        return;
    if (!context_.has_screen(path)) {
        view_->set_status(LockRules::SCREEN_MISSING);
        return;
    }
    entering_ = true;
    const int code = context_.change_screen(path);
    if (code == Navigator::OK)
        return;
    entering_ = false;
    view_->set_status(LockRules::SWITCH_FAILED.arg(code));
}

void LockScreen::_show_forgot_dialog()
{
    _close_forgot_dialog();
    auto *dialog = new KitDialog(this, LockRules::FORGOT, LockRules::FORGOT_TEXT);
    dialog->setObjectName(QStringLiteral("ForgotPinDialog"));
    dialog->add_button(LockRules::FORGOT_CONFIRM, false, QStringLiteral("ForgotPinConfirm"));
    KitButton *cancel = dialog->add_button(LockRules::FORGOT_CANCEL, true, QStringLiteral("ForgotPinCancel"));
    connect(dialog, &KitDialog::chosen, this, [this](int index) {
        // The focus leaves the dialog before it hides: a hidden or freed button would take
        // the focus with it instead of handing it back.
        _on_forgot_closed();
        if (index == 0)
            _confirm_forgot();
    });
    connect(dialog, &KitDialog::closed, this, [this] { _on_forgot_closed(); });
    dialog_ = dialog;
    // The card below is out of reach while the dialog is up: Tab cannot wander into the
    // fields behind the dim, and the focus starts on the choice that changes nothing.
    view_->card->setEnabled(false);
    dialog->open();
    cancel->setFocus();
}

void LockScreen::_close_forgot_dialog()
{
    QPointer<KitDialog> dialog = dialog_;
    _on_forgot_closed();
    if (dialog)
        dialog->close_dialog();
}

void LockScreen::_on_forgot_closed()
{
    if (!dialog_)
        return;
    dialog_ = nullptr;
    view_->card->setEnabled(true);
    if (!signing_out_ && !entering_)
        _focus_first_empty();
}

QCoro::Task<> LockScreen::_confirm_forgot()
{
    if (signing_out_ || entering_)
        co_return;
    context_.settings->disable_pin();
    context_.settings->reset_pin_failures();
    if (!auto_enter_)
        co_return;
    signing_out_ = true;
    view_->set_input_enabled(false);
    view_->forgot_button->setEnabled(false);
    view_->set_status(LockRules::SIGNING_OUT, LockView::Tone::Notice);

    QPointer<LockScreen> self(this);
    co_await context_.logout();
    if (!self)
        co_return;
    signing_out_ = false;
    _open(Screens::LOGIN);
    if (!entering_)
        view_->forgot_button->setEnabled(true);
}
