/*
 * Reads and writes the user's preferences through a cached, parsed settings file and holds the
 * rules that turn raw stored values into usable ones. A query calls _load(), reads a field and
 * normalises it where needed, so an odd scale, theme or time in the file still gives a valid one.
 * A change edits a copy of the loaded file and saves it whole, which is refused while the file on
 * disk cannot be read. Notification decisions map a kind to a category, read its switch and, for
 * toasts, add the quiet hours. PIN keys and failure counters live in the same file.
 */
#include "settings/settings_store.h"

#include "platform/clock.h"
#include "platform/ini_store.h"
#include "settings/ui_scale.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcSettings, "zorvel.settings")

const QString SettingsStore::THEME_DARK = QStringLiteral("dark");
const QString SettingsStore::THEME_LIGHT = QStringLiteral("light");
const QString SettingsStore::THEME_SYSTEM = QStringLiteral("system");
const QString SettingsStore::THEME_DEFAULT = SettingsStore::THEME_DARK;
const QString SettingsStore::CATEGORY_FALLBACK = QStringLiteral("news");
const QString SettingsStore::QUIET_DEFAULT_FROM = QStringLiteral("22:00");
const QString SettingsStore::QUIET_DEFAULT_TO = QStringLiteral("08:00");
const QString SettingsStore::PIN_SCHEME = QStringLiteral("pbkdf2-sha256");

// The first entry that lists a name wins. notification_category() lowers the names it looks up, so
// an entry with capitals would never match. The category names double as keys of the notifications
// section and have to agree with kNotificationKinds.
const QList<SettingsStore::KindCategory> SettingsStore::KIND_CATEGORIES = {
    {"bookings",
     {"slot_opened", "slot_booked", "slot_booked_for_student", "slot_closed", "cancel_request", "cancel_approved",
      "cancel_declined", "booking"}},
    {"reminders", {"lesson_reminder", "reminder"}},
    {"chat", {"chat_message", "chat"}},
    {"materials", {"material_new", "material_updated", "schedule_new", "schedule_updated"}},
    {"news", {"test", "application", "broadcast"}},
};

namespace {

struct ScalePreset {
    double value;
    const char *title;
};
// scale_title() compares a normalised scale with these values, so each must lie between SCALE_MIN
// and SCALE_MAX and have at most two decimals, or its title would never be found.
const ScalePreset kScalePresets[] = {
    {0.9, "Мелкий"},
    {1.0, "Обычный"},
    {1.15, "Крупный"},
    {1.3, "Очень крупный"},
};
const char kCustomScaleTitle[] = "Свой";

struct ThemePreset {
    const char *value;
    const char *title;
};
// The values must equal the THEME_ constants, because theme_title() looks up here what theme_of()
// returned.
const ThemePreset kThemePresets[] = {
    {"dark", "Тёмная"},
    {"light", "Светлая"},
    {"system", "Как в системе"},
};

struct NotificationKind {
    const char *key;
    const char *title;
    const char *hint;
};
// any_notifications_enabled() walks this table, so a category left out of it would not count there
// even with its switch on.
const NotificationKind kNotificationKinds[] = {
    {"bookings", "Брони и отмены", "Запись на занятие, отмена, перенос"},
    {"reminders", "Напоминания о занятиях", "За час и перед выездом"},
    {"chat", "Чат", "Новые сообщения от учителя и учеников"},
    {"materials", "Материалы и расписание", "Новые материалы и события"},
    {"news", "Новости школы", "Объявления администрации"},
};

const char kNotificationsSection[] = "notifications";

// Every fixed key of the file, once; defined after the constants they default to, since the
// statics of one file start in this order. The category switches are keyed by the table above.
const IniField<QJsonValue> kScale{"ui", "scale", QJsonValue(QJsonValue::Undefined)};
// Config's section: read raw, so a value of another type shows, and Config normalises it.
const IniField<QJsonValue> kServerBase{"server", "api_base_url", QJsonValue(QJsonValue::Undefined)};
const IniField<QJsonValue> kServerWs{"server", "ws_url", QJsonValue(QJsonValue::Undefined)};
const IniField<QString> kTheme{"ui", "theme", SettingsStore::THEME_DEFAULT};
const IniField<bool> kVibration{"ui", "vibration", true};
const IniField<bool> kPinEnabled{"security", "pin_enabled", false};
const IniField<QString> kPinHash{"security", "pin_hash", QString()};
const IniField<int> kPinFailures{"security", "pin_failures", 0};
const IniField<qint64> kPinFailedAt{"security", "pin_failed_at_ms", 0};
// -1: not kept (a file written before the wait was kept this way).
const IniField<qint64> kPinWaitLeft{"security", "pin_wait_left_ms", -1};
const IniField<bool> kQuietEnabled{"notifications", "quiet_enabled", false};
const IniField<QString> kQuietFrom{"notifications", "quiet_from", SettingsStore::QUIET_DEFAULT_FROM};
const IniField<QString> kQuietTo{"notifications", "quiet_to", SettingsStore::QUIET_DEFAULT_TO};
const IniField<bool> kOnboardingDone{"onboarding", "done", false};
const IniField<bool> kMaintenance{"maintenance", "enabled", SettingsStore::MAINTENANCE_DEFAULT};

constexpr int kMinutesPerDay = 24 * 60;

// A part of a time text as a number; nullopt unless it is one or more of "0" to "9". Long
// runs of digits saturate instead of overflowing: they are limited afterwards anyway.
std::optional<int> digits_value(const QString &part)
{
    if (part.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : part) {
        // QChar::isDigit() would also accept digits of other scripts, for which subtracting "0"
        // gives a wrong number.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // The cap is applied at every digit, so the largest intermediate value is 100000 * 10 + 9
        // = 1000009, well inside an int.
        value = std::min(value * 10 + (c.unicode() - '0'), 100000);
    }
    return value;
}

// A member of a notification record as text; a number or a flag is read as its JSON text.
QString member_text(const QJsonObject &record, const char *name)
{
    const QJsonValue value = record.value(QLatin1String(name));
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
    case QJsonValue::Double: {
        // A JSON document needs an array or an object at the top, so the value is wrapped in an
        // array and the two brackets are cut off again: "[5]" gives "5".
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }
    // Null, arrays, objects and a missing member all count as empty text.
    default:
        return {};
    }
}

// A category's switch as the file holds it; a blank name is no category and always on.
bool category_enabled_in(const IniFile &file, const QString &key)
{
    const QString name = key.trimmed();
    if (name.isEmpty())
        return true;
    const QJsonValue stored = file.value(QString::fromLatin1(kNotificationsSection), name);
    // A stored value that is not a flag is treated like a missing one: the category is on.
    return stored.isBool() ? stored.toBool() : SettingsStore::NOTIFICATION_DEFAULT;
}

bool allowed_in(const IniFile &file, const QString &kind, const QString &kind_type)
{
    const QString category = SettingsStore::notification_category(kind, kind_type);
    // A kind that belongs to no category has no switch that could silence it, so it is allowed.
    return category.isEmpty() || category_enabled_in(file, category);
}

// Compares in time independent of where the first difference lies.
bool same_bytes(const QByteArray &a, const QByteArray &b)
{
    // The loop below indexes both arrays by the size of the first, so the sizes must agree before
    // it starts.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered over the whole array without an early exit; a single differing bit
    // anywhere leaves diff nonzero.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray derive_pin_key(const QString &pin, const QByteArray &salt, int work_factor, int key_bytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, work_factor,
                                              quint64(key_bytes));
}

// The older form is a SHA-256 digest in hex: 32 bytes, hence exactly 64 digits. The salted form
// contains "$", which is no hex digit, so one can never be taken for the other.
bool is_older_pin_form(const QString &stored)
{
    if (stored.size() != 64)
        return false;
    return std::all_of(stored.begin(), stored.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

std::optional<QByteArray> strict_base64(const QString &text)
{
    // By default Qt skips characters outside the Base64 alphabet; with this option a damaged text
    // is refused instead of decoding to other bytes.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes to an empty array without an error, so it needs a test of its own.
    if (!decoded || text.isEmpty())
        return std::nullopt;
    return *decoded;
}

// Checks a PIN against the salted form; a form that cannot be read matches nothing.
bool matches_salted_form(const QString &pin, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Neither the number nor Base64 text can contain "$", so a well-formed value splits into
    // exactly four parts.
    if (parts.size() != 4 || parts[0] != SettingsStore::PIN_SCHEME)
        return false;
    bool number = false;
    // The rounds come from the stored text, not from pin_work_factor_, so a PIN saved under
    // another setting can still be checked. The range is tested before any derivation starts.
    const int work_factor = parts[1].toInt(&number);
    if (!number || work_factor < 1 || work_factor > SettingsStore::PIN_MAX_WORK_FACTOR)
        return false;
    const auto salt = strict_base64(parts[2]);
    const auto key = strict_base64(parts[3]);
    // The derivation below produces as many bytes as the stored key has, so the length needs
    // limits at both ends. A key of one byte, for example, would be matched by about one PIN in
    // 256.
    if (!salt || !key || salt->size() < SettingsStore::PIN_SALT_BYTES || key->size() < 16 || key->size() > 64)
        return false;
    return same_bytes(derive_pin_key(pin, *salt, work_factor, int(key->size())), *key);
}

} // namespace

// The work factor is limited to the range that matches_salted_form() accepts; a PIN set with a
// larger one could never be verified. The cache is built from path_, not from the parameter, which
// has been moved from by then; this relies on path_ being declared before cache_.
SettingsStore::SettingsStore(QString path, Clock &clock, int pin_work_factor)
    : path_(std::move(path)),
      clock_(clock),
      pin_work_factor_(std::clamp(pin_work_factor, 1, PIN_MAX_WORK_FACTOR)),
      cache_(std::make_unique<IniFileCache>(path_, MAX_FILE_BYTES))
{
}

SettingsStore::~SettingsStore() = default;

// The reference points into the cache and is const, so methods that change keys take a copy by
// value, edit that and hand it to a save.
const IniFile &SettingsStore::_load() const
{
    const IniStore::State state = cache_->state();
    // Said once for each state the file goes into, not at every query.
    if (int(state) != warned_state_) {
        warned_state_ = int(state);
        if (state == IniStore::State::Unreadable)
            qCWarning(lcSettings,
                      "Не удалось прочитать локальные настройки: до перезапуска действуют "
                      "значения по умолчанию, файл не перезаписывается");
        else if (state == IniStore::State::TooLarge)
            qCWarning(lcSettings,
                      "Файл локальных настроек больше %lld байт: до перезапуска действуют "
                      "значения по умолчанию, файл не перезаписывается",
                      qint64(MAX_FILE_BYTES));
    }
    return cache_->file();
}

bool SettingsStore::file_unreadable() const
{
    // A file that does not exist is not among these states, so the first change can create it.
    const IniStore::State state = cache_->state();
    return state == IniStore::State::Unreadable || state == IniStore::State::TooLarge;
}

bool SettingsStore::_save(const IniFile &file) const
{
    // When reading failed, the loaded copy does not hold the user's values, and writing it back
    // would replace the real file with little more than the one changed key.
    if (file_unreadable()) {
        qCWarning(lcSettings, "Локальные настройки не сохранены: файл на диске не прочитан");
        return false;
    }
    const QFileDevice::FileError error = cache_->save(file);
    if (error == QFileDevice::NoError)
        return true;
    qCWarning(lcSettings, "Не удалось сохранить локальные настройки (код %d)", int(error));
    return false;
}

// The template can be defined here instead of in the header because it is private and used only by
// methods in this file.
template <typename T>
void SettingsStore::_write(const IniField<T> &field, const T &value) const
{
    IniFile file = _load();
    field.write(file, value);
    _save(file);
}

// --- Server address ----------------------------------------------------------------------------

SettingsStore::ServerAddress SettingsStore::stored_server_address() const
{
    const IniFile &file = _load();
    return {kServerBase.read(file), kServerWs.read(file), cache_->state() == IniStore::State::Read};
}

QFileDevice::FileError SettingsStore::save_server_address(const QString &base, const QString &ws)
{
    // This method goes to the cache directly, so that the caller gets the error code and not just
    // a yes or no. It therefore has to repeat the test that _save() makes.
    if (file_unreadable())
        return QFileDevice::OpenError;
    IniFile file = _load();
    kServerBase.write(file, QJsonValue(base));
    kServerWs.write(file, QJsonValue(ws));
    return cache_->save(file);
}

// --- Scale ---------------------------------------------------------------------------------

QList<QJsonObject> SettingsStore::scale_presets()
{
    QList<QJsonObject> list;
    for (const ScalePreset &p : kScalePresets)
        list.append(QJsonObject{{"value", p.value}, {"title", QString::fromUtf8(p.title)}});
    return list;
}

double SettingsStore::scale_of(const QJsonValue &value)
{
    // Only JSON numbers count; a text such as "1.1" gives the default.
    if (!value.isDouble())
        return SCALE_DEFAULT;
    const double number = value.toDouble();
    // The limits below would not catch NaN: comparisons with it are false, so std::clamp would
    // hand it back unchanged.
    if (!std::isfinite(number))
        return SCALE_DEFAULT;
    // A half written in decimals (1.005) is stored a hair below it and lands there again once
    // multiplied by 100; the nudge, far below anything a scale is written with, puts it back.
    const double rounded = std::floor(number * 100.0 + 0.5 + 1e-9) / 100.0;
    // Limits are applied after rounding: 1.149 becomes 1.15 and stays, 0.85 is raised to 0.9 and 2
    // is lowered to 1.3.
    return std::clamp(rounded, SCALE_MIN, SCALE_MAX);
}

QString SettingsStore::scale_title(const QJsonValue &value)
{
    const double scale = scale_of(value);
    for (const ScalePreset &p : kScalePresets) {
        // The tolerance absorbs last-bit differences between a computed scale and the literal in
        // the table; scales are 0.01 apart, so two of them cannot be confused.
        if (std::abs(p.value - scale) < 1e-9)
            return QString::fromUtf8(p.title);
    }
    // Reached by a scale that is in range but no preset, such as 1.2.
    return QString::fromUtf8(kCustomScaleTitle);
}

double SettingsStore::apply_scale(const QObject *window, const QJsonValue &value)
{
    const double scale = scale_of(value);
    // The window is only tested for null; the factor itself applies to the whole app.
    if (window)
        UiScale::set_factor(scale);
    return scale;
}

bool SettingsStore::has_scale() const
{
    // Asks for the key and not for its value, so a chosen scale can be told from the default that
    // load_scale() gives when nothing is stored.
    return _load().has_key(QString::fromLatin1(kScale.section), QString::fromLatin1(kScale.key));
}

double SettingsStore::load_scale() const
{
    const QJsonValue stored = kScale.read(_load());
    return stored.isUndefined() ? SCALE_DEFAULT : scale_of(stored);
}

double SettingsStore::save_scale(const QJsonValue &value)
{
    const double scale = scale_of(value);
    _write(kScale, QJsonValue(scale));
    return scale;
}

double SettingsStore::apply_saved_scale(const QObject *window) const
{
    const QJsonValue stored = kScale.read(_load());
    // Zero says that nothing is stored and the factor was left alone. It cannot be mistaken for a
    // scale, since the smallest one is 0.9.
    if (stored.isUndefined())
        return 0.0;
    return apply_scale(window, stored);
}

// --- Theme and vibration ---------------------------------------------------------------------

QString SettingsStore::theme_of(const QString &value)
{
    // Case and surrounding spaces are forgiven, so " Light " is read as "light"; an unknown word
    // gives the default theme.
    const QString mode = value.trimmed().toLower();
    if (mode == THEME_DARK || mode == THEME_LIGHT || mode == THEME_SYSTEM)
        return mode;
    return THEME_DEFAULT;
}

QString SettingsStore::theme_title(const QString &mode)
{
    const QString value = theme_of(mode);
    for (const ThemePreset &p : kThemePresets) {
        if (value == QLatin1String(p.value))
            return QString::fromUtf8(p.title);
    }
    return {};
}

QList<QJsonObject> SettingsStore::theme_presets()
{
    QList<QJsonObject> list;
    for (const ThemePreset &p : kThemePresets)
        list.append(QJsonObject{{"value", QString::fromLatin1(p.value)}, {"title", QString::fromUtf8(p.title)}});
    return list;
}

QString SettingsStore::load_theme_mode() const
{
    return theme_of(kTheme.read(_load()));
}

QString SettingsStore::save_theme_mode(const QString &mode)
{
    const QString value = theme_of(mode);
    _write(kTheme, value);
    return value;
}

bool SettingsStore::vibration_enabled() const
{
    return kVibration.read(_load());
}

bool SettingsStore::save_vibration(bool enabled)
{
    _write(kVibration, enabled);
    return enabled;
}

// --- Notification categories -----------------------------------------------------------------

QList<QJsonObject> SettingsStore::notification_kinds()
{
    QList<QJsonObject> list;
    for (const NotificationKind &k : kNotificationKinds) {
        list.append(QJsonObject{{"key", QString::fromLatin1(k.key)},
                                {"title", QString::fromUtf8(k.title)},
                                {"hint", QString::fromUtf8(k.hint)}});
    }
    return list;
}

QString SettingsStore::notification_title(const QString &key)
{
    for (const NotificationKind &k : kNotificationKinds) {
        if (key == QLatin1String(k.key))
            return QString::fromUtf8(k.title);
    }
    // An unknown key is returned as it is, so the caller still has something to show.
    return key;
}

// The kind has priority: "chat_message" gives "chat" whatever the type says. An unknown kind with
// the type "reminder" gives "reminders". If neither is known the result is empty, which
// allowed_in() takes as permission, while two blank names fall under the news switch.
QString SettingsStore::notification_category(const QString &kind, const QString &kind_type)
{
    const QString k = kind.trimmed().toLower();
    const QString t = kind_type.trimmed().toLower();
    const auto category_of = [](const QString &name) -> QString {
        for (const KindCategory &entry : KIND_CATEGORIES) {
            if (entry.kinds.contains(name))
                return entry.category;
        }
        return {};
    };
    if (!k.isEmpty()) {
        if (const QString c = category_of(k); !c.isEmpty())
            return c;
    }
    if (!t.isEmpty()) {
        if (const QString c = category_of(t); !c.isEmpty())
            return c;
    }
    return k.isEmpty() && t.isEmpty() ? CATEGORY_FALLBACK : QString();
}

bool SettingsStore::notification_enabled(const QString &key) const
{
    return category_enabled_in(_load(), key);
}

bool SettingsStore::set_notification_enabled(const QString &key, bool enabled)
{
    const QString name = key.trimmed();
    // A blank name is no category; nothing is written, and the answer agrees with what
    // notification_enabled() gives for it.
    if (name.isEmpty())
        return true;
    IniFile file = _load();
    file.set_value(QString::fromLatin1(kNotificationsSection), name, enabled);
    _save(file);
    return enabled;
}

bool SettingsStore::any_notifications_enabled() const
{
    // One copy serves the whole loop, so all switches come from the same reading of the file.
    const IniFile file = _load();
    for (const NotificationKind &k : kNotificationKinds) {
        if (category_enabled_in(file, QString::fromLatin1(k.key)))
            return true;
    }
    return false;
}

bool SettingsStore::notification_allowed(const QString &kind, const QString &kind_type) const
{
    return allowed_in(_load(), kind, kind_type);
}

bool SettingsStore::toast_allowed(const QString &kind, const QString &kind_type, int now_minutes) const
{
    // The category switch and the quiet hours are judged on the same copy, so a change on disk
    // between the two tests cannot mix old and new settings.
    const IniFile file = _load();
    return allowed_in(file, kind, kind_type) && !_quiet_active_in(file, now_minutes);
}

bool SettingsStore::notification_allowed_for_data(const QJsonValue &data) const
{
    // Data that is not an object gives an empty one; kind and type are then blank and the news
    // switch decides.
    const QJsonObject record = data.toObject();
    return notification_allowed(member_text(record, "kind"), member_text(record, "type"));
}

bool SettingsStore::toast_allowed_for_data(const QJsonValue &data, int now_minutes) const
{
    const QJsonObject record = data.toObject();
    return toast_allowed(member_text(record, "kind"), member_text(record, "type"), now_minutes);
}

// --- Quiet hours and times -------------------------------------------------------------------

bool SettingsStore::quiet_hours_enabled() const
{
    return kQuietEnabled.read(_load());
}

bool SettingsStore::set_quiet_hours_enabled(bool enabled)
{
    _write(kQuietEnabled, enabled);
    return enabled;
}

QString SettingsStore::quiet_from() const
{
    return time_of(kQuietFrom.read(_load()), QUIET_DEFAULT_FROM);
}

QString SettingsStore::quiet_to() const
{
    return time_of(kQuietTo.read(_load()), QUIET_DEFAULT_TO);
}

std::pair<QString, QString> SettingsStore::save_quiet_hours(const QString &from_time, const QString &to_time)
{
    // The normalised pair is both written and returned, so the caller can show what was meant to
    // be kept: "7:5" becomes "07:05", and a text that is no time becomes the default for its end.
    const QString from = time_of(from_time, QUIET_DEFAULT_FROM);
    const QString to = time_of(to_time, QUIET_DEFAULT_TO);
    // Both ends go into one save, so a new start is not written without its new end.
    IniFile file = _load();
    kQuietFrom.write(file, from);
    kQuietTo.write(file, to);
    _save(file);
    return {from, to};
}

bool SettingsStore::quiet_hours_active(int now_minutes) const
{
    return _quiet_active_in(_load(), now_minutes);
}

bool SettingsStore::_quiet_active_in(const IniFile &file, int now_minutes) const
{
    if (!kQuietEnabled.read(file))
        return false;
    return quiet_active_at(time_of(kQuietFrom.read(file), QUIET_DEFAULT_FROM),
                           time_of(kQuietTo.read(file), QUIET_DEFAULT_TO), now_minutes);
}

bool SettingsStore::quiet_active_at(const QString &from_time, const QString &to_time, int now_minutes) const
{
    const int start = minutes_of(from_time);
    const int end = minutes_of(to_time);
    if (start == end)
        return false;
    // A minute past the end of the day counts as the last one: 1500 is taken as 1439, or 23:59.
    const int minute = std::clamp(now_minutes < 0 ? local_now_minutes() : now_minutes, 0, kMinutesPerDay - 1);
    if (start < end)
        return start <= minute && minute < end;
    // The window crosses midnight. From 22:00 to 08:00 start is 1320 and end is 480: 23:30 (1410)
    // passes the first test, 07:59 (479) the second, and 08:00 (480) neither.
    return minute >= start || minute < end;
}

QString SettingsStore::time_of(const QString &value, const QString &fallback)
{
    const QStringList parts = value.trimmed().split(QLatin1Char(':'));
    // Exactly one colon is required, so a time with seconds, such as "22:00:00", gives the
    // fallback.
    if (parts.size() != 2)
        return fallback;
    const auto hour = digits_value(parts[0]);
    const auto minute = digits_value(parts[1]);
    if (!hour || !minute)
        return fallback;
    // Hour and minute are limited separately, without a carry: "25:70" becomes "23:59". The result
    // has two digits on each side of the colon, whatever the input looked like.
    return time_from_minutes(std::min(*hour, 23) * 60 + std::min(*minute, 59));
}

int SettingsStore::minutes_of(const QString &value)
{
    const QString time = time_of(value, QStringLiteral("00:00"));
    // The fixed positions rely on time_of() having padded both parts: "7:05" arrives as "07:05"
    // and gives 425. Text that is no time counts as midnight.
    return time.left(2).toInt() * 60 + time.mid(3, 2).toInt();
}

QString SettingsStore::time_from_minutes(int minutes)
{
    // The limit keeps 1440 from turning into "24:00"; 485 gives "08:05".
    const int m = std::clamp(minutes, 0, kMinutesPerDay - 1);
    return QString::asprintf("%02d:%02d", m / 60, m % 60);
}

int SettingsStore::local_now_minutes() const
{
    const QTime now = clock_.local_now().time();
    return now.hour() * 60 + now.minute();
}

// --- Onboarding and maintenance --------------------------------------------------------------

bool SettingsStore::onboarding_done() const
{
    return kOnboardingDone.read(_load());
}

bool SettingsStore::set_onboarding_done(bool done)
{
    _write(kOnboardingDone, done);
    return done;
}

void SettingsStore::reset_onboarding()
{
    set_onboarding_done(false);
}

bool SettingsStore::maintenance_enabled() const
{
    return kMaintenance.read(_load());
}

bool SettingsStore::set_maintenance_enabled(bool enabled)
{
    _write(kMaintenance, enabled);
    return enabled;
}

// --- PIN -------------------------------------------------------------------------------------

bool SettingsStore::pin_enabled() const
{
    const IniFile file = _load();
    // Both are needed. With the flag on but no stored form no PIN could ever match, so that state
    // counts as having no PIN.
    return kPinEnabled.read(file) && !kPinHash.read(file).trimmed().isEmpty();
}

QString SettingsStore::pin_hash() const
{
    return kPinHash.read(_load()).trimmed();
}

bool SettingsStore::is_valid_pin(const QString &pin)
{
    const QString digits = pin.trimmed();
    // Surrounding spaces are ignored here, so a caller that goes on to use the PIN has to trim it
    // as well, as set_pin() does. Digits of other scripts are refused.
    return digits.size() == PIN_LENGTH && std::all_of(digits.begin(), digits.end(), [](QChar c) {
               return c >= QLatin1Char('0') && c <= QLatin1Char('9');
           });
}

QString SettingsStore::_pin_form(const QString &pin) const
{
    // Sixteen bytes make four 32-bit words. PIN_SALT_BYTES must stay a multiple of four: the
    // division would otherwise round down and give a salt shorter than matches_salted_form()
    // accepts.
    quint32 words[PIN_SALT_BYTES / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char *>(words), sizeof words);
    const QByteArray key = derive_pin_key(pin, salt, pin_work_factor_, PIN_KEY_BYTES);
    // The work factor and the salt are stored next to the key because a check has to repeat the
    // derivation with the same two values.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(PIN_SCHEME, QString::number(pin_work_factor_), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(key.toBase64()));
}

bool SettingsStore::set_pin(const QString &pin)
{
    if (!is_valid_pin(pin))
        return false;
    // The derivation is the slow step; done before the load, it does not lengthen the time between
    // reading the file and writing it back.
    const QString form = _pin_form(pin.trimmed());
    IniFile file = _load();
    kPinHash.write(file, form);
    kPinEnabled.write(file, true);
    // Wrong guesses at the old PIN say nothing about the new one.
    kPinFailures.write(file, 0);
    kPinFailedAt.write(file, 0);
    // The key, the flag and the cleared counters are written together, and only a successful write
    // counts as a PIN being set.
    return _save(file);
}

// Only checks the PIN: failures are neither counted nor cleared here, which is left to the caller
// through record_pin_failure() and reset_pin_failures(). The answer is also false when no PIN is
// set, so by itself it does not tell a wrong PIN from none.
bool SettingsStore::verify_pin(const QString &pin)
{
    IniFile file = _load();
    const QString stored = kPinHash.read(file).trimmed();
    if (!kPinEnabled.read(file) || stored.isEmpty())
        return false;
    const QString entered = pin.trimmed();

    if (!is_older_pin_form(stored))
        return matches_salted_form(entered, stored);

    const QByteArray digest = QCryptographicHash::hash(entered.toUtf8(), QCryptographicHash::Sha256).toHex();
    // toHex() writes lower-case digits, while the stored text may use capitals, so it is lowered
    // before the comparison.
    if (!same_bytes(digest, stored.toLatin1().toLower()))
        return false;
    // Right PIN in the unsalted form: store it salted now. Should the write fail, the PIN is
    // still right, and the next check tries again.
    kPinHash.write(file, _pin_form(entered));
    _save(file);
    return true;
}

void SettingsStore::disable_pin()
{
    IniFile file = _load();
    // The stored form is emptied along with the flag, so turning the flag back on in the file does
    // not revive the old PIN.
    kPinHash.write(file, QString());
    kPinEnabled.write(file, false);
    _save(file);
}

int SettingsStore::pin_failures() const
{
    // A negative count in the file is read as no failures.
    return std::max(kPinFailures.read(_load()), 0);
}

qint64 SettingsStore::pin_failed_at_ms() const
{
    return kPinFailedAt.read(_load());
}

int SettingsStore::record_pin_failure(qint64 at_ms)
{
    IniFile file = _load();
    const int failures = std::max(kPinFailures.read(file), 0);
    // At the largest int the count stays where it is, because going one further would be a signed
    // overflow, which is undefined.
    const int next = failures < std::numeric_limits<int>::max() ? failures + 1 : failures;
    kPinFailures.write(file, next);
    kPinFailedAt.write(file, at_ms);
    _save(file);
    return next;
}

qint64 SettingsStore::pin_wait_left_ms() const
{
    // Any negative number in the file is reported as -1, so callers have a single value to test
    // for.
    return std::max<qint64>(kPinWaitLeft.read(_load()), -1);
}

void SettingsStore::set_pin_wait_left_ms(qint64 ms)
{
    IniFile file = _load();
    // Zero is the lowest value written, since -1 is reserved for a wait that is not kept.
    const qint64 left = std::max<qint64>(ms, 0);
    // An unchanged value costs no write, which matters for a countdown that may be stored many
    // times.
    if (kPinWaitLeft.read(file) == left)
        return;
    kPinWaitLeft.write(file, left);
    _save(file);
}

void SettingsStore::reset_pin_failures()
{
    IniFile file = _load();
    // The test for the wait also covers -1, so a file that never kept it is not rewritten just to
    // hold a zero.
    if (kPinFailures.read(file) == 0 && kPinFailedAt.read(file) == 0 && kPinWaitLeft.read(file) <= 0)
        return;
    kPinFailures.write(file, 0);
    kPinFailedAt.write(file, 0);
    kPinWaitLeft.write(file, 0);
    _save(file);
}
