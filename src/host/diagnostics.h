#pragma once

// The process's standard error, shared by every thread.
//
// How the host's standard error fits together, from the top:
// - this file: writing a text under the process-wide lock of the stream,
//   and the fatal stop, which ends the process after its report;
// - stderr_queue.h: the queue, and the writer thread that writes it under
//   that lock, for every thread that must never wait on the stream (the
//   window's main thread, the output monitor);
// - detail/stderr_platform.h: what each platform does, written in its
//   platform/<name>/stderr_platform.cpp: write to the stream the program
//   was given, end the process abnormally, hand over what is pending;
// - platform/linux/stderr_platform.h: the Linux half's take-over of the
//   process's standard error (a pipe of the program's own, drained into the
//   queue), and the fatal signals' handler that empties it before the end.

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace host {

// Writes the text in one piece under the process-wide lock of standard error,
// so that lines of different threads never mix. With no standard error, or one
// whose reader has gone, the text is dropped: a diagnostic never ends the program.
void write_stderr(std::string_view text);

// Writes the report and where it arose, then ends the process at once,
// abnormally: no exit events, no handlers, no clean-up. What the program
// wrote to standard error before goes out first.
[[noreturn]] void fatal_stop(std::string_view report,
                             std::source_location where = std::source_location::current());

// The exception being handled, in a catch block or by std::terminate: its
// type, then what it says, such as "std::length_error: vector::reserve".
// Nothing when no exception is being handled.
std::optional<std::string> handled_exception();

// The program's terminate handler: an exception that nothing caught (or a
// call of std::terminate) ends the process as a fatal stop does, with one
// line that names the exception's type and what it says.
[[noreturn]] void end_on_uncaught_exception();

}  // namespace host
