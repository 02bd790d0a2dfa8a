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

// Before the process ends abnormally: what the program has written to its
// standard error and the stream it was given has not had yet (in the pipe
// of a taken-over standard error, in the queue) gets there, within a bound
// of about a second, so that the last lines of a dying program are seen.
// Async-signal-safe: a fatal signal's handler calls it.
void hand_over_pending_stderr();

}  // namespace host
