#pragma once

// Where the pages of the host's windows keep what they store: cookies, local
// storage, the cache.

#include <filesystem>

#include "host/error.h"

namespace host {

// The pages' data lives in memory, for the run alone: a folder of the
// browser's could not be made or written, and the engine does not survive a
// folder it cannot use.
struct BrowsingDataInMemory {
    std::filesystem::path folder;  // the first that could not be used
    Error cause;                   // as the system says it, such as "Permission denied"
};

}  // namespace host
