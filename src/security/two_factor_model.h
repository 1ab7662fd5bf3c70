#pragma once

#include "security/security_context.h"
#include "security/security_records.h"
#include "security/security_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

// The two-factor card's state and its requests: the status, the setup with its secret, link
// and recovery codes, turning the factor on with a code and off with a code or a recovery
// code. One request of setup, enable or disable at a time; a status reply overtaken by a
// later request is dropped. Nothing of it is stored: it lives as long as the screen.
class TwoFactorModel : public QObject {
    Q_OBJECT
public:
    using Tone = SecurityRules::Tone;
    // The fields whose content the model asks the view to mark, focus or empty.
    enum class Field { Code, DisableCode };
    Q_ENUM(Field)

    explicit TwoFactorModel(SecurityContext context, QObject *parent = nullptr);

    bool allowed() const;

    QCoro::Task<> refresh_status();
    QCoro::Task<> start_setup();
    QCoro::Task<> enable(QString typed_code);
    void cancel_setup();
    void open_disable();
    QCoro::Task<> disable(QString typed_value);
    void cancel_disable();
    // The screen is closing: every reply still on its way is dropped.
    void shut() { shut_ = true; }

    bool busy() const { return busy_; }
    bool enabled() const { return enabled_; }
    int recovery_left() const { return recovery_left_; }
    bool setup_active() const { return setup_active_; }
    bool disable_active() const { return disable_active_; }
    // Whether the first status reply (or its failure) has come: "Включить 2FA" waits for it.
    bool status_known() const { return status_known_; }
    const QStringList &recovery_codes() const { return recovery_codes_; }
    QString secret() const { return secret_; }
    QString otpauth_url() const { return otpauth_url_; }
    QString status_text() const { return status_text_; }
    Tone status_tone() const { return status_tone_; }

    bool show_enable_button() const { return !enabled_ && !setup_active_; }
    bool show_disable_button() const { return enabled_ && !disable_active_; }

signals:
    // Anything above changed: the view renders the card again.
    void changed();
    void busy_changed(bool busy);
    // A setup reply opened the box: the view fills the secret, link and QR and focuses the code.
    void setup_opened();
    void field_rejected(TwoFactorModel::Field field); // mark invalid, focus
    void field_reset(TwoFactorModel::Field field); // empty, clear the mark
    void disable_opened(); // focus the disable field
    void toast(const QString &text, bool error);

private:
    // One request of setup, enable or disable behind busy; nothing once the model is freed or
    // the screen closing.
    QCoro::Task<std::optional<ApiOutcome>> _send_busy(ApiCall call, QString wait_text);
    void _set_status(const QString &text, Tone tone);
    void _render();
    void _set_busy(bool on);
    void _close_setup();
    void _close_disable();
    // A new request of any kind: status replies asked for before it no longer count.
    quint64 _next_request() { return ++request_generation_; }

    SecurityContext context_;
    bool shut_ = false;
    bool busy_ = false;
    bool enabled_ = false;
    int recovery_left_ = 0;
    bool setup_active_ = false;
    bool disable_active_ = false;
    bool status_known_ = false;
    QStringList recovery_codes_;
    QString secret_;
    QString otpauth_url_;
    QString status_text_ = QStringLiteral("Проверяем состояние…");
    Tone status_tone_ = Tone::Muted;
    quint64 request_generation_ = 0;
};
