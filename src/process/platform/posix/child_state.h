#pragma once

#include <sys/types.h>

#include <mutex>

#include "unique_fd.h"

namespace process {

// What the handle and the waiter share about one started process.
struct ChildState {
    ChildState(pid_t pid_of_child, posix::UniqueFd input_of_child)
        : pid(pid_of_child), input(std::move(input_of_child)) {}

    const pid_t pid;
    // The shell's end of the child's standard input; only the handle touches it.
    posix::UniqueFd input;
    // Guards `ended`: the waiter sets it before it reaps the process, and kill
    // checks it, so a process id that may have been reused is never signalled.
    std::mutex mutex;
    bool ended = false;
};

}  // namespace process
