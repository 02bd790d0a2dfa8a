#pragma once

#include <windows.h>

#include "process/platform/windows/unique_handle.h"

namespace process {

// What the handle and the waiter share about one started process. The
// process handle stays open as long as either of them may use it, so the
// process id is never reused while this exists and kill never reaches
// another process. The process and every process it starts belong to a job
// of their own, which kill terminates. The job ends every process in it when
// its last handle closes, which is this one: the waiter keeps it until the
// job is empty, and the shell's end, however it comes, closes it.
struct ChildState {
    ChildState(windows::UniqueHandle process_of_child, DWORD id, windows::UniqueHandle job_of_child,
               windows::UniqueHandle input_of_child)
        : process(std::move(process_of_child)),
          pid(id),
          job(std::move(job_of_child)),
          input(std::move(input_of_child)) {}

    const windows::UniqueHandle process;
    const DWORD pid;
    const windows::UniqueHandle job;
    // The shell's end of the child's standard input; only the handle touches it.
    windows::UniqueHandle input;
};

}  // namespace process
