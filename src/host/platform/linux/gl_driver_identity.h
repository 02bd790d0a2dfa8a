#pragma once

// What tells one GL driver from another without loading it, in a few file
// reads: which driver a start may take as the one an earlier start found.

#include <filesystem>
#include <string>

namespace host {

// Read under root, the file system's root but in tests: each DRM render node
// with the kernel driver and the device behind it, and the GL library's
// vendor files (glvnd's list of EGL drivers) with their sizes and times,
// which an update of a driver's package changes. One line each, in order.
std::string gl_driver_identity(const std::filesystem::path& root);

}  // namespace host
