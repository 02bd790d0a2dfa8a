#include <mutex>

#include "process/platform.h"
#include "process/platform/linux/child_state.h"
#include "process/platform/linux/keeper.h"

namespace process::platform {

std::expected<Terminated, Error> wait(ChildState& child) {
    // The keeper reaps the child and tells how it ended.
    const auto end = linux::read_report(child.reports.get());
    if (!end) {
        return std::unexpected(Error{"its keeper ended before it"});
    }
    if (end->kind == linux::KeeperReport::exited) {
        return Terminated{.code = end->value, .signal = std::nullopt};
    }
    return Terminated{.code = std::nullopt, .signal = end->value};
}

void wait_for_tree(ChildState& child) {
    // The guard ends once nothing of the child's tree is left.
    linux::reap_guard(child.guard);
    std::lock_guard lock(child.mutex);
    child.guard_reaped = true;
}

}  // namespace process::platform
