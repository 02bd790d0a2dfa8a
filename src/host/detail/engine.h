#pragma once

// Internal to the host: what each platform's files provide to the host's
// shared code.

#include <expected>
#include <memory>

#include "host/context.h"
#include "host/error.h"

namespace host {

struct Engine;

// Opens the display and sets up the browser engine for this application: its
// data folders, its page scheme, the default window icon. Main thread only.
std::expected<std::shared_ptr<Engine>, Error> start_engine(const AppContext& context);

}  // namespace host
