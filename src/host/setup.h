#pragma once

// The setup step's hook: what the host calls once, on its main thread, when
// its loop is ready. Its own header, below the host's face (builder.h,
// plugin.h) and its core, which all hold one.

#include <expected>
#include <functional>

#include "host/error.h"

namespace host {

class Application;

// Runs once on the main thread when the loop is ready, before the handler
// sees the ready event.
using SetupHook = std::function<std::expected<void, Error>(Application&)>;

}  // namespace host
