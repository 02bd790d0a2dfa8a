#pragma once

// The child-process facility's scripts, compiled into the program.

#include <string_view>

namespace process {

// The facility script API: adds `shell` to the host's bridge object. The
// second of the application context's bridge scripts.
std::string_view script_api();

// The link-routing script, which the facility's plugin has the host run in
// the top frame of every page.
std::string_view link_routing_script();

}  // namespace process
