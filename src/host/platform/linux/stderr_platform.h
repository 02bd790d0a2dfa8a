#pragma once

// What the Linux half of standard error (stderr_platform.cpp, which also
// implements detail/stderr_platform.h) adds: the process's standard error,
// taken over once at start. Every write to it
// (a library's warning, the engine's child processes, which inherit it) goes
// into a pipe of the program's own, which a thread drains into the queue of
// standard error (stderr_queue.h); the queue writes to the stream the program
// was given, as write_stderr does. So a stream that nobody reads holds back
// neither the window's main thread nor the engine's processes: whole lines
// are dropped instead.
//
// What is in the pipe and the queue would die with the process, so the
// program's fatal ends hand it to the given stream first: an uncaught
// exception (whose report is written last), and the fatal signals (a
// crash, abort(), GLib's fatal messages), whose handler then lets the
// signal end the process as it would have.

namespace host {

// Before the engine starts its child processes, on the main thread (whose
// stack overflowing is handled on a stack of its own); later calls change
// nothing. Without a standard error, nothing changes.
void take_over_stderr();

}  // namespace host
