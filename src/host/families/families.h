#pragma once

// The host's own families of operations, registered when the host is built,
// before the plugins' families.

#include <vector>

#include "command.h"

namespace host {

std::vector<CommandFamily> builtin_families();

}  // namespace host
