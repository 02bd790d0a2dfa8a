#pragma once

// Internal to the host: the script that carries calls from a page's world to
// the host's message handler, in a script world of the host's own.

#include <string_view>

namespace host {

std::string_view relay_script();

// The script world the relay and the handler live in, and the handler's name.
inline constexpr const char* bridge_world = "hote";
inline constexpr const char* bridge_handler = "hote";

}  // namespace host
