#pragma once

// The machine's GL driver, found at start: as an earlier start found it while
// the driver's identity is the same, asked of the driver otherwise.

#include <filesystem>
#include <optional>
#include <string>

#include "host/hardware_acceleration.h"

namespace host {

struct FoundGlDriver {
    GlDriver driver;
    // The identity to remember the driver by, when it was asked and answered.
    std::optional<std::string> identity;
};

// memo is the file where starts remember the driver. At start, before the
// program's other threads (probe_gl_driver).
FoundGlDriver find_gl_driver(const std::filesystem::path& memo);

}  // namespace host
