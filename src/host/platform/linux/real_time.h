#pragma once

// How long the engine's threads may run at real-time priority in this
// process before they go back to normal scheduling.

namespace host {

// Once, before the engine starts its threads: real-time work that runs
// 50 ms without blocking makes the kernel signal the process (SIGXCPU), and
// the engine's handler of that signal takes its threads off real-time.
//
// The engine gives the threads that receive its processes' messages
// real-time priority wherever the system allows it (as root, or through
// the desktop's real-time service). Under a flood of messages they spin on
// a lock that the window's main thread holds, and on a laptop with two
// processors they can take both, for as long as the kernel lets real-time
// work run (950 ms a second): the window stops answering. The desktop's
// service sets such a bound of its own (200 ms), which replaces this one.
// The processes the program starts inherit it; only one that schedules
// itself real-time is concerned, and it may raise it again, since the hard
// limit stays as it was.
void bound_real_time_work();

}  // namespace host
