#pragma once

// Events by name, which pages listen to and emit through the event family,
// and which the host emits to all (app.h): their names, and their delivery
// to the pages' listeners and the host's own. Main thread only.

#include <string>
#include <string_view>

#include "host/args.h"
#include "host/families/state.h"

namespace host::families {

// Event names are letters, digits and - / : _, at least one.
Result<void> check_event_name(std::string_view name);

// Calls the listeners of the event; with a target, only those in the window
// or webview of that label.
void deliver(const Listeners& listeners, const std::string& event, const Json& payload,
             const std::string* target = nullptr);

// Calls every listener of the event, the pages' and the host's own.
void deliver_to_all(FamilyState& state, const std::string& event, const Json& payload);

}  // namespace host::families
