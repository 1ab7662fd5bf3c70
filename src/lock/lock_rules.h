#pragma once

#include <QString>
#include <QtGlobal>

// The lock's decisions that need no widgets: whether it stands, the waiting time after wrong
// PINs and the texts it shows.
namespace LockRules {

inline const QString TITLE = QStringLiteral("Введите PIN");
inline const QString SUBTITLE = QStringLiteral("Код защищает приложение на этом устройстве");
inline const QString UNLOCK = QStringLiteral("Разблокировать");
inline const QString FORGOT = QStringLiteral("Забыли PIN?");
inline const QString FORGOT_TEXT =
    QStringLiteral("Выйти из аккаунта? PIN будет отключён, войти понадобится заново по логину и паролю, а новый PIN "
                   "можно задать в «Настройках».");
inline const QString FORGOT_CONFIRM = QStringLiteral("Выйти");
inline const QString FORGOT_CANCEL = QStringLiteral("Отмена");
inline const QString PIN_ERROR_WRONG = QStringLiteral("Неверный PIN");
inline const QString PIN_ERROR_SHORT = QStringLiteral("Введите 4 цифры");
inline const QString SCREEN_MISSING = QStringLiteral("Экран недоступен");
inline const QString SWITCH_FAILED = QStringLiteral("Не удалось открыть приложение (код %1)");
inline const QString SIGNING_OUT = QStringLiteral("Выходим из аккаунта…");
// Nobody can tell whether the PIN is off, so the lock stays and only the sign-out leads on.
inline const QString SETTINGS_UNREADABLE =
    QStringLiteral("Не удалось прочитать настройки приложения. Чтобы продолжить, выйдите из аккаунта: «Забыли PIN?»");

// Guesses allowed before the first wait; then each wait doubles up to the ceiling.
constexpr int FREE_ATTEMPTS = 5;
constexpr qint64 FIRST_DELAY_MS = 30 * 1000;
constexpr qint64 MAX_DELAY_MS = 15 * 60 * 1000;

// The lock stands while a PIN is on, and also while the settings file cannot be read: an
// unreadable file must not pass for "no PIN".
bool lock_stands(bool pin_enabled, bool settings_unreadable);
// The start-up goes through the lock: it stands and somebody is signed in.
bool requires_pin_unlock(bool pin_enabled, bool settings_unreadable, bool logged_in);

// The wait before the next attempt after this many wrong PINs in a row.
qint64 delay_after(int failures);
// What is left of that wait at now_ms for a last failure at failed_at_ms. A clock that went
// back behind the failure counts as no time passed, and the wait never exceeds its length.
qint64 remaining_ms(int failures, qint64 failed_at_ms, qint64 now_ms);
// The wait a lock starts with: what the settings kept of it (`kept_left_ms`, counted down while
// the app ran), kept within the wait's length; a file that kept nothing (-1) has it worked out
// from the wall-clock time of the last failure, as remaining_ms does.
qint64 wait_at_start(int failures, qint64 kept_left_ms, qint64 failed_at_ms, qint64 now_ms);
// How much of a running wait may pass before what is left of it is written down again.
constexpr qint64 WAIT_KEEP_STEP_MS = 10 * 1000;
// "m:ss", the seconds rounded up, so that the text reads 0:00 only when the wait is over.
QString countdown(qint64 ms);
QString delay_text(qint64 ms);

// The first of "0" to "9" in a field's text, or nothing: a field keeps one digit only.
QString first_digit(const QString &text);

} // namespace LockRules
