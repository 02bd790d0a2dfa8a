#pragma once

#include <sys/types.h>

#include <mutex>

#include "process/platform/linux/unique_fd.h"

namespace process {

// What the handle and the waiter share about one started process and the
// guard and keeper that started it (keeper.h).
struct ChildState {
    ChildState(pid_t pid_of_child, pid_t pid_of_guard, linux::UniqueFd reports_of_keeper,
               linux::UniqueFd lifeline_of_shell, linux::UniqueFd input_of_child)
        : pid(pid_of_child),
          guard(pid_of_guard),
          reports(std::move(reports_of_keeper)),
          lifeline(std::move(lifeline_of_shell)),
          input(std::move(input_of_child)) {}

    const pid_t pid;
    const pid_t guard;
    // The keeper's reports of the child's end; only the waiter reads them.
    linux::UniqueFd reports;
    // The shell's end of the lifeline, never written: it closes when the
    // shell's process ends, or once the tree is gone and this state with it.
    linux::UniqueFd lifeline;
    // The shell's end of the child's standard input; only the handle touches it.
    linux::UniqueFd input;
    // Guards `guard_reaped`: the waiter sets it once it has reaped the guard,
    // and kill checks it, so a process id that may have been reused is never
    // signalled. Only the keeper and the guard signal the child's tree.
    std::mutex mutex;
    bool guard_reaped = false;
};

}  // namespace process
