#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <mutex>

#include "process/platform.h"
#include "process/platform/linux/child_state.h"
#include "process/platform/linux/keeper.h"

namespace process {

namespace linux {

std::optional<KeeperReport> read_report(int reports) {
    KeeperReport record{};
    auto* bytes = reinterpret_cast<char*>(&record);
    std::size_t filled = 0;
    while (filled < sizeof record) {
        const ssize_t got = ::read(reports, bytes + filled, sizeof record - filled);
        if (got == -1 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    return record;
}

void reap_keeper(pid_t keeper) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED) == -1 && errno == EINTR) {
    }
}

}  // namespace linux

namespace platform {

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
    // The keeper ends once nothing of the child's tree is left.
    linux::reap_keeper(child.keeper);
    std::lock_guard lock(child.mutex);
    child.keeper_reaped = true;
}

}  // namespace platform
}  // namespace process
