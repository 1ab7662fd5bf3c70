#pragma once

#include <QString>
#include <optional>
#include <QtGlobal>

class Clock;
class SettingsStore;

// Setting, changing and turning off the start-up PIN, with the checks of the PIN card. A wrong
// current PIN counts as a wrong guess of the PIN lock: the same count in the settings file, the
// same wait after too many in a row, so the card is no way round the lock's wait.
class PinSettings {
public:
    static inline const QString ERROR_WRONG = QStringLiteral("Неверный PIN");
    static inline const QString ERROR_INVALID = QStringLiteral("PIN должен быть 4 цифры");
    static inline const QString ERROR_MISMATCH = QStringLiteral("Не совпадает");
    static inline const QString ERROR_NOT_SAVED = QStringLiteral("Не удалось сохранить PIN");
    static inline const QString SAVED = QStringLiteral("PIN сохранён");
    static inline const QString DISABLED = QStringLiteral("PIN отключён");
    static inline const QString STATUS_ON = QStringLiteral("PIN включён: код спрашивается при каждом запуске");
    static inline const QString STATUS_OFF = QStringLiteral("PIN отключён");
    // The store keeps a salted PBKDF2 key of the PIN, never the PIN or a bare hash of it.
    static inline const QString HINT =
        QStringLiteral("Хранится только хеш кода с солью (PBKDF2), сам код не сохраняется. Забыли PIN — на экране "
                       "блокировки есть «Забыли PIN?»: он выходит из аккаунта.");

    enum class Field { None, Current, New, Repeat };

    struct Result {
        bool ok = true;
        QString error; // "" on success
        Field field = Field::None;
        // On success: whether anything changed, the PIN state now and the toast.
        bool changed = false;
        bool enabled = false;
        QString message;

        static Result failure(const QString &error, Field field) { return {false, error, field, false, false, {}}; }
        static Result success(bool enabled, const QString &message)
        {
            return {true, {}, Field::None, true, enabled, message};
        }
    };

    PinSettings(SettingsStore &store, Clock &clock) : store_(store), clock_(clock) {}

    bool pin_enabled() const;
    Result apply_pin(const QString &current, const QString &pin, const QString &repeat_pin);
    Result apply_pin_disable(const QString &current);
    // What is left of the wait after wrong PINs, 0 when the next guess may be checked.
    qint64 wait_left_ms() const;
    // The refusal shown while the wait runs.
    static QString wait_text(qint64 ms);

private:
    // A refusal of the current PIN, or nothing when it is right.
    std::optional<Result> _check_current(const QString &current);
    qint64 _wall_ms() const;

    SettingsStore &store_;
    Clock &clock_;
};
