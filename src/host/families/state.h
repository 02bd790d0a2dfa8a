#pragma once

// What the families keep between calls, shared by all of them. Main thread only.

#include "families/listeners.h"
#include "families/resource_table.h"

namespace host::families {

struct FamilyState {
    ResourceTable resources;
    Listeners listeners;      // of the event family
    Listeners app_listeners;  // of the app family's own events
    bool watching_theme = false;
};

}  // namespace host::families
