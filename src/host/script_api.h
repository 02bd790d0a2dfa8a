#pragma once

// The host's own scripts, compiled into the program.

#include <string_view>

namespace host {

// The host script API: the bridge object `__hote__` with its groups, for the
// application context's bridge scripts.
std::string_view script_api();

}  // namespace host
