#include "services/app_services.h"

#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/system_services.h"
#include "platform/token_vault.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session.h"
#include "settings/settings_store.h"

const QString AppServices::VAULT_SERVICE = QStringLiteral("zorvel");

AppServices::AppServices(Options options)
    : QObject(nullptr), data_(std::move(options.data))
{
    if (!options.clock)
        own_clock_ = std::make_unique<SystemClock>();
    if (!options.system)
        own_system_ = std::make_unique<NativeSystemServices>();
    if (!options.vault)
        own_vault_ = std::make_unique<KeychainTokenVault>(VAULT_SERVICE);
    clock_ = options.clock ? options.clock : own_clock_.get();
    system_ = options.system ? options.system : own_system_.get();
    vault_ = options.vault ? options.vault : own_vault_.get();

    lifecycle_ = std::make_unique<AppLifecycle>();
    lifecycle_->watch_application();
    config_ = std::make_unique<Config>(data_, *system_);
    // The same settings.cfg as Config's: each rewrites the whole file and keeps the other's keys.
    settings_ = std::make_unique<SettingsStore>(config_->settings_path(), *clock_);
    session_ = std::make_unique<Session>(data_, *vault_, *clock_);
}

QCoro::Task<std::unique_ptr<AppServices>> AppServices::create(Options options)
{
    TokenHolder *tokens = options.tokens;
    std::unique_ptr<AppServices> services(new AppServices(std::move(options)));
    co_await services->session_->load();
    services->_start_after_session(tokens);
    co_return services;
}

void AppServices::_start_after_session(TokenHolder *tokens)
{
    api_ = std::make_unique<ApiClient>(*config_, *clock_, tokens ? tokens : session_.get());
    api_->watch_lifecycle(*lifecycle_);
    session_->set_api(api_.get());
}

AppServices::~AppServices()
{
    // Reverse of the start order.
    if (session_)
        session_->set_api(nullptr);
    api_.reset();
    session_.reset();
    settings_.reset();
    config_.reset();
    lifecycle_.reset();
}
