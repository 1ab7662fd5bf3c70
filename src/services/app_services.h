#pragma once

#include "platform/data_folder.h"

#include <QObject>

#include <memory>

class ApiClient;
class AppLifecycle;
class Clock;
class Config;
class SettingsStore;
class FirebaseBridge;
class Notifier;
class PluginRegistry;
class SystemServices;
class TokenHolder;

// Owns the app-wide services and creates them in their start order. The composition root
// makes one; tests make a fresh one per test over a temporary data folder.
class AppServices : public QObject {
    Q_OBJECT
public:
    struct Options {
        DataFolder data = DataFolder::from_environment();
        // Platform pieces to use instead of the real ones; AppServices does not own them.
        Clock *clock = nullptr;
        SystemServices *system = nullptr;
        TokenHolder *tokens = nullptr;
        // Platform plugins to use instead of those this build registers.
        PluginRegistry *plugins = nullptr;
    };

    explicit AppServices(Options options, QObject *parent = nullptr);
    ~AppServices() override;

    const DataFolder &data() const { return data_; }
    Clock &clock() const { return *clock_; }
    SystemServices &system() const { return *system_; }
    AppLifecycle &lifecycle() const { return *lifecycle_; }
    Config &config() const { return *config_; }
    SettingsStore &settings() const { return *settings_; }
    ApiClient &api() const { return *api_; }
    PluginRegistry &plugins() const { return *plugins_; }
    FirebaseBridge &firebase() const { return *firebase_; }
    Notifier &notifier() const { return *notifier_; }

private:
    DataFolder data_;
    std::unique_ptr<Clock> own_clock_;
    std::unique_ptr<SystemServices> own_system_;
    Clock *clock_;
    SystemServices *system_;
    std::unique_ptr<AppLifecycle> lifecycle_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<PluginRegistry> own_plugins_;
    PluginRegistry *plugins_;
    std::unique_ptr<FirebaseBridge> firebase_;
    std::unique_ptr<Notifier> notifier_;
};
