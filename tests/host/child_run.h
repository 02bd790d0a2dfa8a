#pragma once

// Runs a function in a forked child and reports how the child ended and what
// it wrote to its standard error.

#include <functional>
#include <string>

struct ChildRun {
    int status = 0;  // as waitpid gives it
    std::string stderr_text;
};

// The child's standard error is a pipe the parent reads to its end; the child
// ends with status 0 if the function returns.
ChildRun run_in_child(const std::function<void()>& body);
