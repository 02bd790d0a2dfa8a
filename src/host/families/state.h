#pragma once

// What the families keep between calls, shared by all of them. Main thread only.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/families/allowance.h"
#include "host/families/listeners.h"
#include "host/families/menu_model.h"
#include "host/families/resource_table.h"

namespace host::families {

// A listener of the host's own, of events emitted to all.
struct HostListener {
    std::uint64_t id = 0;
    std::string event;
    std::function<void(const nlohmann::json& payload)> handler;
};

struct FamilyState {
    // What each page keeps, counted; first, since what follows counts with it.
    Allowances allowances;
    ResourceTable resources{allowances};
    Listeners listeners{allowances};      // of the event family
    Listeners app_listeners{allowances};  // of the app family's own events
    // The menus shown now, to count anew when they change.
    std::vector<std::weak_ptr<ShownMenu>> shown_menus;
    std::vector<HostListener> host_listeners;
    std::uint64_t next_host_listener = 1;
    bool watching_theme = false;
};

}  // namespace host::families
