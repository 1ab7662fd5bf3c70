#include "services/app_services.h"

#include "platform/clock.h"
#include "platform/system_services.h"
#include "services/api_client.h"
#include "services/chat_client.h"
#include "services/config.h"

AppServices::AppServices(Options options, QObject *parent)
    : QObject(parent), data_(std::move(options.data))
{
    if (!options.clock)
        own_clock_ = std::make_unique<SystemClock>();
    if (!options.system)
        own_system_ = std::make_unique<NativeSystemServices>();
    clock_ = options.clock ? options.clock : own_clock_.get();
    system_ = options.system ? options.system : own_system_.get();

    config_ = std::make_unique<Config>(data_, *system_);
    api_ = std::make_unique<ApiClient>(*config_, *clock_, options.tokens);
    chat_ = std::make_unique<ChatClient>(*config_, *clock_, *api_, options.tokens);
}

AppServices::~AppServices()
{
    // Reverse of the start order.
    chat_.reset();
    api_.reset();
    config_.reset();
}
