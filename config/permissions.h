#pragma once

// The access policy's data: the permission catalogue of every family pages
// may call, and the program's one access capability.

#include "host/policy.h"

namespace config {

host::PermissionCatalogue permission_catalogue();

// The main window's pages, local or from the local server on the loopback
// address, get the default permissions of the host's nine families and
// nothing of the child-process facility.
host::Capability capability();

}  // namespace config
