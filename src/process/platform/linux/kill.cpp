#include <errno.h>
#include <signal.h>

#include <mutex>

#include "process/platform.h"
#include "process/platform/linux/child_state.h"
#include "process/platform/linux/system_error.h"

namespace process::platform {

std::expected<void, Error> kill(ChildState& child) {
    // Under the lock, the guard cannot be reaped between the check and the
    // signal. Once reaped, nothing of the child's tree was left.
    std::lock_guard lock(child.mutex);
    if (child.guard_reaped) {
        return {};
    }
    // The guard has the keeper kill the child's whole tree at once (keeper.h).
    if (::kill(child.guard, SIGTERM) != 0) {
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
