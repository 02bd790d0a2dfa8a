#pragma once

// The host's own families of operations, registered when the host is built,
// before the plugins' families.

#include <memory>
#include <vector>

#include "host/command.h"
#include "host/families/state.h"

namespace host {

// Families that share `state`, which the host's own event API uses too.
std::vector<CommandFamily> builtin_families(std::shared_ptr<families::FamilyState> state);

}  // namespace host
