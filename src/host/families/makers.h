#pragma once

// Internal to the families: each family's maker, and what several share.

#include <memory>
#include <string>
#include <string_view>

#include "command.h"
#include "detail/window_state.h"
#include "families/args.h"
#include "families/state.h"

namespace host::families {

CommandFamily app_family(std::shared_ptr<FamilyState> state);
CommandFamily event_family(std::shared_ptr<FamilyState> state);
CommandFamily image_family(std::shared_ptr<FamilyState> state);
CommandFamily menu_family(std::shared_ptr<FamilyState> state);
CommandFamily path_family();
CommandFamily resources_family(std::shared_ptr<FamilyState> state);
CommandFamily tray_family(std::shared_ptr<FamilyState> state);
CommandFamily webview_family();
CommandFamily window_family();

// Calls the listeners of the event; with a target, only those in the window
// or webview of that label.
void deliver(const Listeners& listeners, const std::string& event, const Json& payload,
             const std::string* target = nullptr);

// The window the call names in its argument `argument`, else the caller's own.
Result<std::shared_ptr<WindowState>> target_window(const Invocation& call,
                                                   std::string_view argument = "label");

}  // namespace host::families
