/*
 * Runs the two-factor card's requests as coroutines and keeps the state that the view draws.
 * Setup, enable and disable share one path: check the preconditions, send through _send_busy(),
 * then turn the reply or its error code into state and a status line. A status refresh goes its
 * own way, without the busy flag, and is matched to its reply by a request number. State changes
 * reach the view through changed(), so fields are set before the call that emits it. After each
 * wait the model may be gone or shut, which is checked before its members are used.
 */
#include "security/two_factor_model.h"

#include <QJsonObject>
#include <QPointer>

namespace {

const QString kErrAlreadyEnabled = QStringLiteral("TOTP_ALREADY_ENABLED");
const QString kErrSetupRequired = QStringLiteral("TOTP_SETUP_REQUIRED");
const QString kErrInvalid = QStringLiteral("TOTP_INVALID");
const QString kErrNotEnabled = QStringLiteral("TOTP_NOT_ENABLED");

} // namespace

TwoFactorModel::TwoFactorModel(SecurityContext context, QObject *parent) : QObject(parent), context_(std::move(context))
{
}

// The role is asked for at each call, so a change counts from the next request on. With no role
// function set the answer is no.
bool TwoFactorModel::allowed() const
{
    return context_.role && SecurityRules::allowed(context_.role());
}

void TwoFactorModel::_set_status(const QString &text, Tone tone)
{
    status_text_ = text;
    status_tone_ = tone;
    emit changed();
}

// The status line follows the state, as every step that settles the card shows it.
void TwoFactorModel::_render()
{
    if (enabled_)
        _set_status(QStringLiteral("2FA включена · кодов восстановления: %1").arg(recovery_left_), Tone::Success);
    else
        _set_status(QStringLiteral("2FA выключена. Включите — вход будет требовать код из приложения."), Tone::Muted);
}

// Switching off goes through _render(), which replaces the waiting text with the line for the
// current state. A caller with its own message has to set it afterwards, or it would be
// overwritten.
void TwoFactorModel::_set_busy(bool on)
{
    if (busy_ == on)
        return;
    busy_ = on;
    emit busy_changed(on);
    if (on)
        emit changed();
    else
        _render();
}

QCoro::Task<> TwoFactorModel::refresh_status()
{
    if (!allowed() || shut_)
        co_return;
    QPointer<TwoFactorModel> self(this);
    // If this is request 3 and enable() then starts request 4, reply 3 no longer matches
    // request_generation_ and can't switch enabled_ back.
    const quint64 asked = _next_request();
    const ApiCall call = ApiCall::get(QStringLiteral("/auth/2fa/status"));
    const ApiOutcome outcome = co_await context_.route.send(call);
    // A reply overtaken by a later request would undo what that request found.
    if (!self || shut_ || asked != request_generation_)
        co_return;
    // Set on failure too, or the enable button would stay off after a lost connection. A failed
    // reply leaves enabled_ and recovery_left_ as they were.
    status_known_ = true;
    if (!outcome.ok) {
        _set_status(QStringLiteral("Состояние 2FA не получено: %1")
                        .arg(SecurityRules::error_text(outcome, QStringLiteral("проверьте соединение"))),
                    Tone::Danger);
        co_return;
    }
    const TwoFactorStatus status = TwoFactorStatus::from_json(outcome.data);
    enabled_ = status.enabled;
    recovery_left_ = status.recovery_left;
    _render();
}

QCoro::Task<> TwoFactorModel::start_setup()
{
    if (busy_ || shut_ || !allowed())
        co_return;
    QPointer<TwoFactorModel> self(this);
    const ApiCall call = ApiCall::post(QStringLiteral("/auth/2fa/setup"), QJsonObject());
    const QString wait_text = QStringLiteral("Готовим секрет и коды восстановления…");
    const std::optional<ApiOutcome> sent = co_await _send_busy(call, wait_text);
    if (!sent)
        co_return;
    const ApiOutcome &outcome = *sent;
    if (!outcome.ok) {
        if (outcome.error.code == kErrAlreadyEnabled) {
            // Set before the refresh, so the card offers disabling even if that request fails. The
            // refresh fetches the number of codes left, and the error text is set after it because
            // the refresh writes its own status line.
            enabled_ = true;
            co_await refresh_status();
            if (!self || shut_)
                co_return;
        }
        _set_status(SecurityRules::error_text(outcome, QStringLiteral("Не удалось начать настройку 2FA")),
                    Tone::Danger);
        co_return;
    }
    const TwoFactorSetup setup = TwoFactorSetup::from_json(outcome.data);
    if (setup.secret.isEmpty()) {
        _set_status(QStringLiteral("Сервер не вернул секрет 2FA"), Tone::Danger);
        co_return;
    }
    // Everything is stored before setup_opened(), whose handler reads the secret and the link.
    recovery_codes_ = setup.recovery_codes;
    secret_ = setup.secret;
    otpauth_url_ = setup.otpauth_url;
    setup_active_ = true;
    emit field_reset(Field::Code);
    emit setup_opened();
    _set_status(QStringLiteral("Отсканируйте QR или введите секрет в приложение, затем подтвердите код."), Tone::Muted);
}

// The code is taken by value: a coroutine keeps its parameters across a wait, while a reference
// could outlive the caller's string.
QCoro::Task<> TwoFactorModel::enable(QString typed_code)
{
    if (busy_ || shut_ || !setup_active_)
        co_return;
    if (!SecurityRules::is_app_code(typed_code)) {
        _set_status(QStringLiteral("Введите 6 цифр кода из приложения"), Tone::Danger);
        emit field_rejected(Field::Code);
        co_return;
    }
    QPointer<TwoFactorModel> self(this);
    // Counted before the wait, because cancel_setup() can empty the list while the request runs.
    const int codes_received = int(recovery_codes_.size());
    const ApiCall call =
        ApiCall::post(QStringLiteral("/auth/2fa/enable"),
                      QJsonObject{{QStringLiteral("code"), SecurityRules::app_code_to_send(typed_code)}});
    const QString wait_text = QStringLiteral("Проверяем код…");
    const std::optional<ApiOutcome> sent = co_await _send_busy(call, wait_text);
    if (!sent)
        co_return;
    const ApiOutcome &outcome = *sent;
    if (!outcome.ok) {
        const QString code = outcome.error.code;
        if (code == kErrAlreadyEnabled) {
            enabled_ = true;
            _close_setup();
            co_await refresh_status();
            if (!self || shut_)
                co_return;
            _set_status(QStringLiteral("2FA уже была включена"), Tone::Warning);
        } else if (code == kErrSetupRequired) {
            _set_status(QStringLiteral("Секрет устарел — начните настройку заново"), Tone::Danger);
        } else if (code == kErrInvalid) {
            _set_status(QStringLiteral("Неверный код — проверьте время на телефоне"), Tone::Danger);
            emit field_rejected(Field::Code);
        } else {
            _set_status(SecurityRules::error_text(outcome, QStringLiteral("Не удалось включить 2FA")), Tone::Danger);
        }
        co_return;
    }
    const TwoFactorStatus status = TwoFactorStatus::from_json(outcome.data, true, codes_received);
    enabled_ = status.enabled;
    recovery_left_ = status.recovery_left;
    // Closes the box but keeps recovery_codes_, so the view goes on showing the codes the user
    // still has to save.
    _close_setup();
    emit field_reset(Field::Code);
    _render();
    emit toast(QStringLiteral("Двухфакторная аутентификация включена"), false);
}

// The number is raised before sending, so a status reply already on its way is ignored. After the
// wait the model's existence is tested first, then busy is released, and shut_ comes last, so the
// flag does not stay on after a reply to a closing screen.
QCoro::Task<std::optional<ApiOutcome>> TwoFactorModel::_send_busy(ApiCall call, QString wait_text)
{
    QPointer<TwoFactorModel> self(this);
    _next_request();
    _set_busy(true);
    _set_status(wait_text, Tone::Muted);
    const ApiOutcome outcome = co_await context_.route.send(call);
    if (!self)
        co_return std::nullopt;
    _set_busy(false);
    if (shut_)
        co_return std::nullopt;
    co_return outcome;
}

// Sends nothing to the server. The codes are cleared before _render(), so the changed() it emits
// also hides their box.
void TwoFactorModel::cancel_setup()
{
    _close_setup();
    emit field_reset(Field::Code);
    recovery_codes_.clear();
    _render();
}

void TwoFactorModel::open_disable()
{
    if (busy_ || !enabled_)
        return;
    disable_active_ = true;
    emit field_reset(Field::DisableCode);
    // Comes before disable_opened() so that the box is already visible when the view is asked to
    // focus its field.
    _render();
    emit disable_opened();
}

QCoro::Task<> TwoFactorModel::disable(QString typed_value)
{
    if (busy_ || shut_ || !disable_active_)
        co_return;
    if (typed_value.trimmed().isEmpty()) {
        _set_status(QStringLiteral("Введите код из приложения или код восстановления"), Tone::Danger);
        emit field_rejected(Field::DisableCode);
        co_return;
    }
    QPointer<TwoFactorModel> self(this);
    const bool recovery = SecurityRules::looks_like_recovery(typed_value);
    // The body carries one key, chosen by the look of the input: recoveryCode for a recovery code,
    // code for anything else.
    const QJsonObject body{{recovery ? QStringLiteral("recoveryCode") : QStringLiteral("code"),
                            SecurityRules::disable_value(typed_value)}};
    const ApiCall call = ApiCall::post(QStringLiteral("/auth/2fa/disable"), body);
    const QString wait_text = QStringLiteral("Проверяем код…");
    const std::optional<ApiOutcome> sent = co_await _send_busy(call, wait_text);
    if (!sent)
        co_return;
    const ApiOutcome &outcome = *sent;
    if (!outcome.ok) {
        const QString code = outcome.error.code;
        if (code == kErrNotEnabled) {
            enabled_ = false;
            _close_disable();
            co_await refresh_status();
            if (!self || shut_)
                co_return;
            _set_status(QStringLiteral("2FA уже отключена"), Tone::Warning);
        } else if (code == kErrInvalid) {
            _set_status(QStringLiteral("Неверный код — попробуйте ещё раз"), Tone::Danger);
            emit field_rejected(Field::DisableCode);
        } else {
            _set_status(SecurityRules::error_text(outcome, QStringLiteral("Не удалось отключить 2FA")), Tone::Danger);
        }
        co_return;
    }
    enabled_ = false;
    recovery_left_ = 0;
    _close_disable();
    emit field_reset(Field::DisableCode);
    recovery_codes_.clear();
    _render();
    emit toast(QStringLiteral("Двухфакторная аутентификация отключена"), false);
}

void TwoFactorModel::cancel_disable()
{
    _close_disable();
    emit field_reset(Field::DisableCode);
    _render();
}

// Drops the flag without emitting, as does _close_disable(), so the caller must follow with a step
// that emits changed().
void TwoFactorModel::_close_setup()
{
    setup_active_ = false;
}

void TwoFactorModel::_close_disable()
{
    disable_active_ = false;
}
