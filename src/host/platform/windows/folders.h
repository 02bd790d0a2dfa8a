#pragma once

// The host's folders on Windows.

#include <expected>
#include <filesystem>
#include <string_view>

#include "host/error.h"

namespace host::windows {

// The program's resource folder: the folder of its own executable.
std::expected<std::filesystem::path, Error> resource_folder();

// The browser engine's data folder: the user's local application-data folder
// (%LOCALAPPDATA%) joined with the application identifier. Not created here.
std::expected<std::filesystem::path, Error> browser_data_folder(std::string_view identifier);

}  // namespace host::windows
