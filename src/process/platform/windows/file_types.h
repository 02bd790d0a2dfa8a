#pragma once

// How the Windows side decides whether opening a file runs code: the table of
// extensions that always do (code_extensions.h), then the system's own
// classification, of the file's name and of the type its first bytes show.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace process::windows {

// The system's classification of a file name or extension: true for a type
// it treats as dangerous to open.
using DangerQuery = std::function<bool(const std::wstring& name)>;

// The decision, with the classification given, so that a test can stand in
// for a system whose classification does not answer.
bool runs_code(const std::filesystem::path& file, const DangerQuery& is_dangerous);

// The file's name as the system opens it: Windows ignores dots and spaces at
// the end of a name, so "setup.exe. " opens "setup.exe".
std::wstring name_as_opened(const std::filesystem::path& file);

// The content type the system's sniffer finds in a file's first bytes, from
// the bytes alone; nothing when it finds none.
std::optional<std::wstring> content_type_of(std::string_view head);

// The extension the system's MIME database in the registry gives files of a
// content type (".exe" for "application/x-msdownload"); nothing when it has
// none.
std::optional<std::wstring> extension_of(const std::wstring& content_type);

}  // namespace process::windows
