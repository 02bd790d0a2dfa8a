#pragma once

// Handing a file to the system's default application, and asking whether
// opening a file would run code.

#include <expected>
#include <filesystem>
#include <string_view>

#include "process/process.h"

namespace process {

// Whether opening the file runs code: programs, scripts, installers,
// shortcuts and the like, and web documents, which a browser opens with their
// scripts. The system's opener judges a file by its name and by its first
// bytes, so both are read here: the file counts as code when either says so.
// A file that cannot be read is judged by its name.
bool runs_code(const std::filesystem::path& file);

// Hands the file (UTF-8 text) to the application the system associates with
// its type, as a double-click in the file manager does. Returns once the
// system has taken the request; does not wait for the application. Shows
// nothing when it fails: the failure is the result.
std::expected<void, Error> open_default(std::string_view path);

}  // namespace process
