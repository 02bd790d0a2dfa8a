#pragma once

// What the families keep between calls, shared by all of them. Main thread only.

#include "families/resource_table.h"

namespace host::families {

struct FamilyState {
    ResourceTable resources;
};

}  // namespace host::families
