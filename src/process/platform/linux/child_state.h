#pragma once

#include <sys/types.h>

#include <mutex>

#include "process/platform/linux/unique_fd.h"

namespace process {

// What the handle and the waiter share about one started process and the
// keeper that started it (keeper.h).
struct ChildState {
    ChildState(pid_t pid_of_child, pid_t pid_of_keeper, linux::UniqueFd reports_of_keeper,
               linux::UniqueFd input_of_child)
        : pid(pid_of_child),
          keeper(pid_of_keeper),
          reports(std::move(reports_of_keeper)),
          input(std::move(input_of_child)) {}

    const pid_t pid;
    const pid_t keeper;
    // The keeper's reports of the child's end; only the waiter reads them.
    linux::UniqueFd reports;
    // The shell's end of the child's standard input; only the handle touches it.
    linux::UniqueFd input;
    // Guards `keeper_reaped`: the waiter sets it once it has reaped the
    // keeper, and kill checks it, so a process id that may have been reused
    // is never signalled. Only the keeper signals the child's tree.
    std::mutex mutex;
    bool keeper_reaped = false;
};

}  // namespace process
