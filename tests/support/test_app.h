#pragma once

#include "fake_system_services.h"
#include "memory_token_vault.h"
#include "platform/plugin_registry.h"
#include "services/app_services.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>

#include <memory>

// The app-wide services over a temporary data folder, the test clock, the recording platform
// fake, a memory vault and an empty plugin registry: what a screen test starts from.
struct TestApp {
    TempDataFolder dir;
    TestClock clock;
    FakeSystemServices system;
    MemoryTokenVault vault;
    PluginRegistry plugins;
    std::unique_ptr<AppServices> services;

    // Starts the services in the app's order; call again to "restart" over the same folder.
    AppServices &start()
    {
        services.reset();
        services = QCoro::waitFor(AppServices::create(options()));
        return *services;
    }

    // Builds the services without starting them, as the app does before its window appears;
    // the test calls start() on them when it wants.
    AppServices &make()
    {
        services.reset();
        services = AppServices::make(options());
        return *services;
    }

    AppServices::Options options()
    {
        AppServices::Options options;
        options.data = dir.folder();
        options.clock = &clock;
        options.system = &system;
        options.vault = &vault;
        options.plugins = &plugins;
        return options;
    }
};
