#include "services/app_services.h"

#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/plugin_registry.h"
#include "platform/system_services.h"
#include "services/api_client.h"
#include "services/config.h"
#include "settings/settings_store.h"
#include "services/firebase_bridge.h"
#include "services/notifier.h"

AppServices::AppServices(Options options, QObject *parent)
    : QObject(parent), data_(std::move(options.data))
{
    if (!options.clock)
        own_clock_ = std::make_unique<SystemClock>();
    if (!options.system)
        own_system_ = std::make_unique<NativeSystemServices>();
    clock_ = options.clock ? options.clock : own_clock_.get();
    system_ = options.system ? options.system : own_system_.get();

    lifecycle_ = std::make_unique<AppLifecycle>();
    lifecycle_->watch_application();
    config_ = std::make_unique<Config>(data_, *system_);
    // The same settings.cfg as Config's: each rewrites the whole file and keeps the other's keys.
    settings_ = std::make_unique<SettingsStore>(config_->settings_path(), *clock_);
    api_ = std::make_unique<ApiClient>(*config_, *clock_, options.tokens);
    api_->watch_lifecycle(*lifecycle_);

    if (!options.plugins) {
        own_plugins_ = std::make_unique<PluginRegistry>();
        register_platform_plugins(*own_plugins_);
    }
    plugins_ = options.plugins ? options.plugins : own_plugins_.get();
    firebase_ = std::make_unique<FirebaseBridge>(*plugins_, *system_);
    notifier_ = std::make_unique<Notifier>(*api_, *firebase_, *system_, *clock_);
}

AppServices::~AppServices()
{
    // Reverse of the start order.
    notifier_.reset();
    firebase_.reset();
    api_.reset();
    settings_.reset();
    config_.reset();
    lifecycle_.reset();
}
