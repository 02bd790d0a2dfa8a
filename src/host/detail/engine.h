#pragma once

// Internal to the host: the browser engine as the host's shared code knows
// it, started by the platform. Each platform defines Engine in its
// platform/<name>/engine.h, the other half of this header, and start_engine
// in its platform/<name>/engine.cpp.

#include <expected>
#include <memory>
#include <optional>

#include "host/browsing_data.h"
#include "host/context.h"
#include "host/error.h"

namespace host {

struct Engine;

struct StartedEngine {
    std::shared_ptr<Engine> engine;
    // Set when the pages keep their data in memory only.
    std::optional<BrowsingDataInMemory> in_memory;
};

// Opens the display and sets up the browser engine for this application: its
// data folders, its page scheme, the default window icon. Main thread only.
std::expected<StartedEngine, Error> start_engine(const AppContext& context);

}  // namespace host
