#pragma once

// How the Windows side decides whether opening a file runs code: the table of
// extensions that always do (code_extensions.h), then the system's own
// classification.

#include <filesystem>
#include <functional>
#include <string>

namespace process::windows {

// The system's classification of a file name: true for a type it treats as
// dangerous to open.
using DangerQuery = std::function<bool(const std::wstring& name)>;

// The decision, with the classification given, so that a test can stand in
// for a system whose classification does not answer.
bool runs_code(const std::filesystem::path& file, const DangerQuery& is_dangerous);

// The file's name as the system opens it: Windows ignores dots and spaces at
// the end of a name, so "setup.exe. " opens "setup.exe".
std::wstring name_as_opened(const std::filesystem::path& file);

}  // namespace process::windows
