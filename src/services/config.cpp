/*
 * Settles which server address is in force and answers lookups in two fixed tables, address
 * presets and tabs. Both constructors end in _load_overrides, which normalises the stored pair of
 * addresses; save_overrides puts new input through the same two normalisers, stores it and
 * announces a change. The base comes first throughout, because the websocket address is accepted
 * only when its host matches the base. apply_preset reaches the same path through save_overrides
 * when its preset has an address.
 */
#include "services/config.h"

#include "platform/clock.h"
#include "platform/system_services.h"
#include "settings/settings_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConfig, "zorvel.config")

namespace {

// An empty base marks a preset without an address of its own: _detect_preset skips it and
// apply_preset then leaves the current address alone.
struct Preset {
    const char *id;
    const char *title;
    const char *full_title;
    const char *base;
    const char *hint;
};

// The row order is a contract: PRESET_USB, PRESET_EMULATOR and PRESET_CUSTOM are positions in this
// table, and _detect_preset returns such a position.
const Preset kPresets[] = {
    {"usb", "USB", "USB (adb reverse)", "http://127.0.0.1:8000",
     "USB: на компьютере выполните adb reverse tcp:8000 tcp:8000 — телефон увидит сервер по адресу "
     "http://127.0.0.1:8000"},
    {"emulator", "Эмулятор", "Эмулятор", "http://10.0.2.2:8000",
     "Эмулятор: компьютер из эмулятора виден по адресу http://10.0.2.2:8000"},
    {"custom", "Свой адрес", "Свой адрес", "", "Свой адрес: Wi-Fi — http://<IP компьютера>:8000, прод — https://api.…"},
};

struct Tab {
    const char *key;
    const char *title;
    const char *scene;
};

// The row order becomes the order of Config::TABS. The empty scene of "exit" makes scene_for_tab
// answer as it does for an unknown key.
const Tab kTabs[] = {
    {"home", "Главная", "scenes/tabs/home_tab"},
    {"instructor", "Инструктор", "scenes/tabs/instructor_tab"},
    {"theory", "Теория", "scenes/tabs/theory_tab"},
    {"journal", "Журнал", "scenes/schedule/journal_tab"},
    {"slots", "Слоты", "scenes/schedule/schedule_tab"},
    {"students", "Ученики", "scenes/staff/students_tab"},
    {"users", "Пользователи", "scenes/staff/users_tab"},
    {"tickets", "Билеты ПДД", "scenes/tabs/tickets_tab"},
    {"chat", "Чат", "scenes/chat/chat_tab"},
    {"help", "Помощь", "scenes/tabs/help_tab"},
    {"settings", "Настройки", "scenes/settings/settings_tab"},
    {"authors", "Авторы", "scenes/authors/authors_tab"},
    {"exit", "Выход", ""},
};

// Exact, case-sensitive match. The pointer leads into the static table, so it stays valid; null
// means an unknown key.
const Tab *find_tab(const QString &key)
{
    for (const Tab &tab : kTabs) {
        if (key == QLatin1String(tab.key))
            return &tab;
    }
    return nullptr;
}

QJsonObject preset_record(const Preset &p)
{
    return QJsonObject{
        {"id", QString::fromUtf8(p.id)},
        {"title", QString::fromUtf8(p.title)},
        {"full_title", QString::fromUtf8(p.full_title)},
        {"base", QString::fromUtf8(p.base)},
        {"hint", QString::fromUtf8(p.hint)},
    };
}

// Runs during static initialisation to fill TABS. That works because kTabs holds plain literals
// and needs no constructor to run first.
QStringList tab_keys()
{
    QStringList keys;
    for (const Tab &tab : kTabs)
        keys.append(QString::fromLatin1(tab.key));
    return keys;
}

} // namespace

const QString Config::APP_NAME = QStringLiteral("Зорвел");
const QString Config::API_BASE_URL = QStringLiteral(ZORVEL_API_BASE_URL);
// Must stay below API_BASE_URL: statics of one source file are initialised in the order they are
// defined, and this one is computed from it.
const QString Config::WS_URL = Config::default_ws_for(Config::API_BASE_URL);
const QString Config::ANDROID_DEFAULT_BASE = Config::API_BASE_URL;
const QString Config::SETTINGS_FILE = QStringLiteral("settings.cfg");
const QString Config::SETTINGS_SECTION = QStringLiteral("server");
const QStringList Config::TABS = tab_keys();

// The store is held by reference and must outlive this object. The defaults set here stay in force
// when no settings file was read.
Config::Config(SettingsStore &settings, const SystemServices &system, QObject *parent)
    : QObject(parent), settings_(settings), api_base_url_(API_BASE_URL), ws_url_(WS_URL)
{
    _load_overrides(system.is_android());
}

namespace {
// The store's clock serves only the quiet hours, which Config never asks about.
std::unique_ptr<Clock> clock_for_own_store()
{
    return std::make_unique<SystemClock>();
}
} // namespace

// Relies on the member order in the class: own_clock_, then own_settings_ built on it, then the
// settings_ reference to that store. Destruction runs backwards, so the store goes before its
// clock.
Config::Config(const DataFolder &data, const SystemServices &system, QObject *parent)
    : QObject(parent),
      own_clock_(clock_for_own_store()),
      own_settings_(std::make_unique<SettingsStore>(data.file_path(SETTINGS_FILE), *own_clock_)),
      settings_(*own_settings_),
      api_base_url_(API_BASE_URL),
      ws_url_(WS_URL)
{
    _load_overrides(system.is_android());
}

// Defined here because the header only forward-declares Clock and SettingsStore, and unique_ptr
// needs the complete types to delete them.
Config::~Config() = default;

QString Config::settings_path() const
{
    return settings_.path();
}

QString Config::tab_title(const QString &key)
{
    const Tab *tab = find_tab(key);
    return tab ? QString::fromUtf8(tab->title) : key;
}

QString Config::scene_for_tab(const QString &key)
{
    const Tab *tab = find_tab(key);
    return tab ? QString::fromUtf8(tab->scene) : QString();
}

QString Config::default_ws_for(const QString &base)
{
    QString ws = base;
    if (ws.startsWith(QLatin1String("https://")))
        ws = QLatin1String("wss://") + ws.mid(8);
    else if (ws.startsWith(QLatin1String("http://")))
        ws = QLatin1String("ws://") + ws.mid(7);
    return ws + QLatin1String("/chat/ws");
}

QString Config::_normalize_base(const QString &value, const QString &fallback)
{
    QString base = value.trimmed();
    if (base.isEmpty())
        return fallback;
    if (!base.startsWith(QLatin1String("http://")) && !base.startsWith(QLatin1String("https://")))
        return fallback;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // "http://" alone would lose its slashes and with them the scheme: an address with no
    // host is as unusable as one without a scheme.
    const bool has_scheme = base.startsWith(QLatin1String("http://")) || base.startsWith(QLatin1String("https://"));
    if (!has_scheme || _host_of(base).isEmpty())
        return fallback;
    return base;
}

QString Config::_host_of(const QString &address)
{
    const QString text = address.trimmed();
    for (const char *scheme : {"ws://", "wss://", "http://", "https://"}) {
        const QLatin1String prefix(scheme);
        if (text.startsWith(prefix)) {
            const QString rest = text.mid(prefix.size());
            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
            return slash < 0 ? rest : rest.left(slash);
        }
    }
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.left(slash);
}

QString Config::_normalize_ws(const QString &value, const QString &base)
{
    const QString ws = value.trimmed();
    const QString derived = default_ws_for(base);
    if (!ws.startsWith(QLatin1String("ws://")) && !ws.startsWith(QLatin1String("wss://")))
        return derived;
    return _host_of(ws) == _host_of(derived) ? ws : derived;
}

// Compares whole texts, so it expects a base that _normalize_base has already stripped of trailing
// slashes.
int Config::_detect_preset(const QString &base)
{
    for (int i = 0; i < int(std::size(kPresets)); ++i) {
        const QString preset_base = QString::fromUtf8(kPresets[i].base);
        if (!preset_base.isEmpty() && preset_base == base)
            return i;
    }
    return PRESET_CUSTOM;
}

void Config::_load_overrides(bool android)
{
    const SettingsStore::ServerAddress stored = settings_.stored_server_address();
    // Without a file the defaults stay and nothing is written; on Android this also counts as the
    // first run.
    if (!stored.file_read) {
        if (android) {
            api_base_url_ = ANDROID_DEFAULT_BASE;
            ws_url_ = default_ws_for(api_base_url_);
            first_run_android_ = true;
        }
        preset_index_ = _detect_preset(api_base_url_);
        return;
    }
    // A value of another type reads as missing, and so as the default.
    const auto text_of = [](const QJsonValue &raw, const QString &fallback) {
        return raw.isString() ? raw.toString() : fallback;
    };
    api_base_url_ = _normalize_base(text_of(stored.base, API_BASE_URL), API_BASE_URL);
    ws_url_ = _normalize_ws(text_of(stored.ws, WS_URL), api_base_url_);
    preset_index_ = _detect_preset(api_base_url_);
    // A value of another type counts as differing, so the file is corrected too.
    const auto stored_as = [](const QJsonValue &raw, const QString &value, const QString &fallback) {
        return raw.isUndefined() ? value == fallback : raw == QJsonValue(value);
    };
    // A missing key whose value came out as the default does not force a write; a trimmed,
    // replaced or derived value does.
    if (!stored_as(stored.base, api_base_url_, API_BASE_URL) || !stored_as(stored.ws, ws_url_, WS_URL))
        settings_.save_server_address(api_base_url_, ws_url_); // the corrected values stay in force either way
}

void Config::save_overrides(const QString &base, const QString &ws)
{
    // An unusable base falls back to the built-in default, not to the address now in force.
    const QString new_base = _normalize_base(base, API_BASE_URL);
    const QString new_ws = _normalize_ws(ws, new_base);
    // Compared before the fields are overwritten; afterwards the old pair is gone.
    const bool changed = new_base != api_base_url_ || new_ws != ws_url_;
    api_base_url_ = new_base;
    ws_url_ = new_ws;
    preset_index_ = _detect_preset(api_base_url_);
    first_run_android_ = false;

    // A settings file that is there but cannot be read keeps the user's other settings:
    // the address stays in force for this run only.
    const QFileDevice::FileError error = settings_.save_server_address(api_base_url_, ws_url_);
    if (error != QFileDevice::NoError)
        qCWarning(lcConfig, "Не удалось сохранить настройки сервера (код %d)", int(error));

    // Emitted last, so a listener that reads the getters sees the new pair, and also when saving
    // failed, because the address is in force regardless.
    if (changed)
        emit address_changed(api_base_url_, ws_url_);
}

QList<QJsonObject> Config::preset_list()
{
    QList<QJsonObject> list;
    for (const Preset &p : kPresets)
        list.append(preset_record(p));
    return list;
}

// An index outside the table returns an empty record and changes nothing.
QJsonObject Config::apply_preset(int index)
{
    if (index < 0 || index >= int(std::size(kPresets)))
        return {};
    const Preset &preset = kPresets[index];
    const QString base = QString::fromUtf8(preset.base);
    if (!base.isEmpty())
        save_overrides(base, default_ws_for(base));
    preset_index_ = index;
    first_run_android_ = false;
    return preset_record(preset);
}
