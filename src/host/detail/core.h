#pragma once

// Internal to the host: what the application object, its handles and the
// windows share. Not part of the host's interface.

#include <memory>
#include <optional>
#include <vector>

#include "host/browsing_data.h"
#include "host/context.h"
#include "host/detail/commands.h"
#include "host/detail/window_registry.h"
#include "host/families/state.h"
#include "host/run_event.h"
#include "host/runtime.h"
#include "host/setup.h"
#include "host/store.h"

namespace host {

// The platform's engine objects, made when the host is built; main thread only.
struct Engine;
class AppHandle;
class Plugin;

struct AppCore {
    AppCore(AppContext app_context, std::unique_ptr<StateStore> state_store);
    ~AppCore();  // where a plugin is a whole type

    const AppContext context;
    const std::unique_ptr<StateStore> store;
    Runtime runtime;
    WindowRegistry windows;
    // Filled when the host is built; read-only afterwards.
    CommandRegistry commands;

    // Main thread only.
    const std::shared_ptr<families::FamilyState> families =
        std::make_shared<families::FamilyState>();
    std::vector<std::unique_ptr<Plugin>> plugins;
    SetupHook setup;
    RunHandler handler;
    std::shared_ptr<Engine> engine;
    // Set when the host is built; read-only afterwards.
    std::optional<BrowsingDataInMemory> browsing_data_in_memory;
    bool exiting = false;  // the loop has ended; windows going now change nothing
};

// The core behind a handle.
std::shared_ptr<AppCore> core_of(const AppHandle& app);

}  // namespace host
