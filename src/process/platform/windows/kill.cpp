#include <windows.h>

#include "process/platform.h"
#include "process/platform/windows/child_state.h"
#include "windows_text/windows_text.h"

namespace process::platform {

namespace {

// The exit code of a process ended by kill.
constexpr UINT killed_exit_code = 1;

}  // namespace

std::expected<void, Error> kill(ChildState& child) {
    // The job holds the process and everything it started, including what
    // left it behind when its parent ended.
    if (::TerminateJobObject(child.job.get(), killed_exit_code)) {
        return {};
    }
    const DWORD failure = ::GetLastError();
    // Terminating a process that has already ended is refused; it is done all the same.
    if (::WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0) {
        return {};
    }
    return std::unexpected(Error{windows_text::describe(failure)});
}

int pid(const ChildState& child) {
    return static_cast<int>(child.pid);
}

void release_input(ChildState& child) {
    child.input.reset();
}

}  // namespace process::platform
