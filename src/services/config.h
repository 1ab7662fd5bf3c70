#pragma once

#include "platform/data_folder.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Clock;
class SettingsStore;
class SystemServices;

// The app's fixed constants and the school server's address, kept in the "server" section of
// settings.cfg through the settings store, the file's one writer. Every request reads
// api_base_url afresh; address_changed tells the rest.
class Config : public QObject {
    Q_OBJECT
public:
    static const QString APP_NAME;
    static const QString API_BASE_URL;
    static const QString WS_URL;
    static const QString ANDROID_DEFAULT_BASE;
    static constexpr double API_TIMEOUT = 20.0;
    static constexpr int PRESET_USB = 0;
    static constexpr int PRESET_EMULATOR = 1;
    static constexpr int PRESET_CUSTOM = 2;
    static const QString SETTINGS_FILE;
    static const QString SETTINGS_SECTION;

    static const QStringList TABS;

    // The app's: the address in the settings store every other setting is kept in.
    Config(SettingsStore &settings, const SystemServices &system, QObject *parent = nullptr);
    // A tool's or a test's: a store of its own over the folder's settings.cfg.
    Config(const DataFolder &data, const SystemServices &system, QObject *parent = nullptr);
    ~Config() override;

    QString api_base_url() const { return api_base_url_; }
    QString ws_url() const { return ws_url_; }
    bool first_run_android() const { return first_run_android_; }
    QString settings_path() const;

    static QString tab_title(const QString &key);
    static QString scene_for_tab(const QString &key);
    static QString default_ws_for(const QString &base);

    void save_overrides(const QString &base, const QString &ws);
    static QList<QJsonObject> preset_list();
    QJsonObject apply_preset(int index);
    int current_preset_index() const { return preset_index_; }

    // Exposed for the tables that test them.
    static QString _normalize_base(const QString &value, const QString &fallback);
    static QString _normalize_ws(const QString &value, const QString &base);
    static QString _host_of(const QString &address);
    static int _detect_preset(const QString &base);

signals:
    void address_changed(const QString &base, const QString &ws);

private:
    void _load_overrides(bool android);

    std::unique_ptr<Clock> own_clock_;
    std::unique_ptr<SettingsStore> own_settings_;
    SettingsStore &settings_;
    QString api_base_url_;
    QString ws_url_;
    bool first_run_android_ = false;
    int preset_index_ = PRESET_CUSTOM;
};
