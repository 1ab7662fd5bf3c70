#pragma once

#include "platform/ini_store.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class Clock;
class IniFile;
class IniFileCache;
class QObject;
template <typename T>
struct IniField;

// The user's local preferences in settings.cfg: UI scale, theme, vibration, the PIN, the
// notification categories and quiet hours, the onboarding flag and the maintenance switch,
// with the tables that describe these choices and the rules that decide whether a
// notification counts and whether its toast may show.
//
// The store keeps one parsed copy of the file, read again whenever the file changed on disk;
// every change edits that copy and writes the whole file back, so every key this store does not
// know survives. It is the file's one writer: Config keeps the server's address in it through
// stored_server_address() and save_server_address(). A file that is there but
// cannot be read, or is larger than MAX_FILE_BYTES, is never written over: the defaults apply
// for the run and every change answers false.
class SettingsStore {
public:
    static constexpr int PIN_LENGTH = 4;
    static constexpr double SCALE_DEFAULT = 1.0;
    static constexpr double SCALE_MIN = 0.9;
    // The largest preset's own value: a factor chosen from the presets is stored as it stands.
    // Files from before the range grew hold 0.9 to 1.2 and read the same.
    static constexpr double SCALE_MAX = 1.3;
    static const QString THEME_DARK;
    static const QString THEME_LIGHT;
    static const QString THEME_SYSTEM;
    static const QString THEME_DEFAULT;
    static constexpr bool NOTIFICATION_DEFAULT = true;
    static const QString CATEGORY_FALLBACK;
    static const QString QUIET_DEFAULT_FROM;
    static const QString QUIET_DEFAULT_TO;
    static constexpr int QUIET_HOUR_OPTIONS = 24;
    static constexpr bool MAINTENANCE_DEFAULT = true;
    static constexpr qint64 MAX_FILE_BYTES = IniStore::MAX_SETTINGS_BYTES;

    // The PIN is kept as PBKDF2-HMAC-SHA-256 of its UTF-8 bytes. 50,000 rounds cost about
    // 0.1 s on the development machines (measured 98 ms per derivation): slow enough that
    // the 10,000 four-digit PINs take a quarter of an hour to try from a copied file, quick
    // enough that the lock screen does not stall.
    static constexpr int PIN_WORK_FACTOR = 50000;
    // A stored work factor above this is refused rather than derived: a damaged or planted
    // file must not freeze the lock screen for minutes.
    static constexpr int PIN_MAX_WORK_FACTOR = 2000000;
    static constexpr int PIN_SALT_BYTES = 16;
    static constexpr int PIN_KEY_BYTES = 32;
    // The stored form is "<scheme>$<work factor>$<salt, Base64>$<key, Base64>".
    static const QString PIN_SCHEME;

    // A category of notifications that the user can switch off, and the server's kinds in it.
    struct KindCategory {
        QString category;
        QStringList kinds; // lower case
    };
    static const QList<KindCategory> KIND_CATEGORIES;

    // path: the settings file; clock: the device's local time for the quiet hours;
    // pin_work_factor: rounds for PINs set from now on (tests choose fewer).
    SettingsStore(QString path, Clock &clock, int pin_work_factor = PIN_WORK_FACTOR);
    ~SettingsStore();

    const QString &path() const { return path_; }

    // Scale. "window" is the window the factor is for; the kit's factor is one for the app,
    // so without a window nothing is put in force.
    static QList<QJsonObject> scale_presets();
    static double scale_of(const QJsonValue &value);
    static QString scale_title(const QJsonValue &value);
    static double apply_scale(const QObject *window, const QJsonValue &value);
    bool has_scale() const;
    double load_scale() const;
    double save_scale(const QJsonValue &value);
    double apply_saved_scale(const QObject *window) const;

    // Theme. "system" is kept as it is; the kit turns it into a palette.
    static QString theme_of(const QString &value);
    static QString theme_title(const QString &mode);
    static QList<QJsonObject> theme_presets();
    QString load_theme_mode() const;
    QString save_theme_mode(const QString &mode);

    bool vibration_enabled() const;
    bool save_vibration(bool enabled);

    // Notification categories.
    static QList<QJsonObject> notification_kinds();
    static QString notification_title(const QString &key);
    // The category of a notification: its kind, failing that its type, looked up in
    // KIND_CATEGORIES; "news" when both are empty, "" (no category) otherwise.
    static QString notification_category(const QString &kind, const QString &kind_type = QString());
    bool notification_enabled(const QString &key) const;
    bool set_notification_enabled(const QString &key, bool enabled);
    bool any_notifications_enabled() const;
    // Whether a notification counts; quiet hours do not enter into it.
    bool notification_allowed(const QString &kind, const QString &kind_type = QString()) const;
    // Whether its toast may show: it counts and the quiet hours are not on now.
    bool toast_allowed(const QString &kind, const QString &kind_type = QString(), int now_minutes = -1) const;
    bool notification_allowed_for_data(const QJsonValue &data) const;
    bool toast_allowed_for_data(const QJsonValue &data, int now_minutes = -1) const;

    // Quiet hours. A negative minute means the device's local time now.
    bool quiet_hours_enabled() const;
    bool set_quiet_hours_enabled(bool enabled);
    QString quiet_from() const;
    QString quiet_to() const;
    std::pair<QString, QString> save_quiet_hours(const QString &from_time, const QString &to_time);
    bool quiet_hours_active(int now_minutes = -1) const;
    // The start minute belongs to the window, the end minute does not; equal ends: never.
    bool quiet_active_at(const QString &from_time, const QString &to_time, int now_minutes = -1) const;

    // Times of day as "HH:MM".
    static QString time_of(const QString &value, const QString &fallback = QStringLiteral("00:00"));
    static int minutes_of(const QString &value);
    static QString time_from_minutes(int minutes);
    int local_now_minutes() const;

    bool onboarding_done() const;
    bool set_onboarding_done(bool done = true);
    void reset_onboarding();

    // Off: the shell never shows the nightly maintenance screens.
    bool maintenance_enabled() const;
    bool set_maintenance_enabled(bool enabled);

    // PIN. set_pin answers false when the PIN is not four digits and also when the file
    // could not be written: the app must not believe itself locked when it is not.
    bool pin_enabled() const;
    // True while the file on disk exists but cannot be read or is too large: the defaults
    // apply and nothing is written over it.
    bool file_unreadable() const;
    QString pin_hash() const;
    static bool is_valid_pin(const QString &pin);
    bool set_pin(const QString &pin);
    // Also accepts the older form (bare SHA-256 in hex) once, and rewrites it salted.
    bool verify_pin(const QString &pin);
    void disable_pin();
    // Wrong PINs in a row and the Unix time in ms of the last one: the lock's waiting time
    // is worked out from them, so that a restart does not hand out fresh attempts.
    int pin_failures() const;
    qint64 pin_failed_at_ms() const;
    // Counts one more wrong PIN and returns the new count, also when the file could not be
    // written (the caller keeps counting for the rest of the run).
    int record_pin_failure(qint64 at_ms);
    void reset_pin_failures();
    // What is left of the wait after wrong PINs, counted down on the monotonic clock while the
    // app runs, so that neither a restart nor a change of the device clock shortens it; -1 when
    // the file does not keep it (an older file: the wait is then worked out from the time of
    // the last failure).
    qint64 pin_wait_left_ms() const;
    void set_pin_wait_left_ms(qint64 ms);

    // The "server" section, which Config reads and corrects: both keys as stored (undefined when
    // missing) and whether the file was read (false: absent, unreadable or too large).
    struct ServerAddress {
        QJsonValue base;
        QJsonValue ws;
        bool file_read = false;
    };
    ServerAddress stored_server_address() const;
    // Writes both keys in one save. QFileDevice::OpenError, and nothing written, when the file on
    // disk is there but could not be read: the user's other settings are not replaced.
    QFileDevice::FileError save_server_address(const QString &base, const QString &ws);

private:
    const IniFile &_load() const;
    bool _save(const IniFile &file) const;
    // Reads the file, changes one key and writes the whole file back.
    template <typename T>
    void _write(const IniField<T> &field, const T &value) const;
    bool _quiet_active_in(const IniFile &file, int now_minutes) const;
    QString _pin_form(const QString &pin) const;

    QString path_;
    Clock &clock_;
    int pin_work_factor_;
    std::unique_ptr<IniFileCache> cache_; // queries are const; the copy follows the disk
    mutable int warned_state_ = -1;
};
