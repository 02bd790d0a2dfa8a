#pragma once

// The process's standard error, shared by every thread.

#include <source_location>
#include <string_view>

namespace host {

// Writes the text in one piece under the process-wide lock of standard error,
// so that lines of different threads never mix. With no standard error, or one
// whose reader has gone, the text is dropped: a diagnostic never ends the program.
void write_stderr(std::string_view text);

// Writes the report and where it arose, then ends the process at once,
// abnormally: no exit events, no handlers, no clean-up.
[[noreturn]] void fatal_stop(std::string_view report,
                             std::source_location where = std::source_location::current());

}  // namespace host
