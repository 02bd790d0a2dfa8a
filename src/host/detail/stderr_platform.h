#pragma once

// Internal to the host: what each platform provides for standard error and
// for the fatal stop.

#include <string_view>

namespace host {

// Writes the whole text to standard error; what cannot be written is dropped.
// Callers hold the process-wide lock of standard error.
void write_all_stderr(std::string_view text);

// Ends the process at once, abnormally, in the platform's own way.
[[noreturn]] void end_abnormally();

}  // namespace host
