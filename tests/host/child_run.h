#pragma once

// Runs a function in a forked child and reports how the child ended and what
// it wrote to its standard error.

#include <chrono>
#include <functional>
#include <string>

struct ChildRun {
    int status = 0;  // as waitpid gives it
    std::string stderr_text;
};

// The child's standard error is a pipe the parent reads. The child ends with
// status 0 if the function returns; one still running after the bound is
// killed (SIGKILL). Reading stops shortly after the child has ended, even if
// a process it started still holds the pipe.
ChildRun run_in_child(const std::function<void()>& body,
                      std::chrono::seconds bound = std::chrono::seconds{60});

// In a child: its standard error becomes a pipe that nobody reads (yet).
// Gives the standard error it had, to report on, and the pipe's reading end.
struct UnreadStderr {
    int report = -1;
    int read_end = -1;
};
UnreadStderr leave_stderr_unread();
