#pragma once

// The application context: everything the host is configured with, compiled
// into the program. Reads no file and no environment.

#include <expected>

#include "host/context.h"
#include "host/error.h"

namespace config {

// Fails only when the version text is not a semantic version, or a pattern of
// the access policy does not compile.
std::expected<host::AppContext, host::Error> application_context();

}  // namespace config
