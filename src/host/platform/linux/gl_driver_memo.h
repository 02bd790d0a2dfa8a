#pragma once

// The GL driver that an earlier start found, kept in a file of the
// application's cache folder with the driver's identity at the time, so that
// later starts take it from there instead of asking the driver, which costs
// tens of milliseconds, until the driver changes.

#include <filesystem>
#include <optional>
#include <string_view>

#include "host/hardware_acceleration.h"

namespace host {

// What the file says of the driver with that identity; nothing when the file
// is missing, cannot be read, or was written for another identity.
std::optional<GlDriver> recall_gl_driver(const std::filesystem::path& file,
                                         std::string_view identity);

// Replaces the file whole. A start that cannot write it loses nothing: the
// next one asks the driver again.
void remember_gl_driver(const std::filesystem::path& file, std::string_view identity,
                        const GlDriver& driver);

}  // namespace host
