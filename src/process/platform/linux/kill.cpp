#include <errno.h>
#include <signal.h>

#include <mutex>

#include "process/platform.h"
#include "process/platform/linux/child_state.h"
#include "process/platform/linux/system_error.h"

namespace process::platform {

std::expected<void, Error> kill(ChildState& child) {
    // Under the lock, the keeper cannot be reaped between the check and the
    // signal. Once reaped, nothing of the child's tree was left.
    std::lock_guard lock(child.mutex);
    if (child.keeper_reaped) {
        return {};
    }
    // The keeper kills the child's whole tree at once, and ends.
    if (::kill(child.keeper, SIGTERM) != 0) {
        return std::unexpected(Error{linux::describe(errno)});
    }
    return {};
}

int pid(const ChildState& child) {
    return child.pid;
}

void release_input(ChildState& child) {
    child.input.reset();
}

}  // namespace process::platform
