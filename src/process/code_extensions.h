#pragma once

// The file extensions whose files run code when they are opened, on any of
// the systems the shell runs on, web documents among them (a browser runs
// their scripts): one table, which each platform's file-type decision checks
// before it asks the system.

#include <string_view>

namespace process {

// Whether the name's last extension (from its last dot) is in the table,
// ignoring ASCII case. A name without a dot has none.
bool has_code_extension(std::string_view name);
// The same for a wide name; a character outside ASCII never matches.
bool has_code_extension(std::wstring_view name);

}  // namespace process
