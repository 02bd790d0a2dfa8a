/*
 * Waits for a spawned child in two steps. wait_without_reaping reads how it ended with WNOWAIT,
 * leaving the process unreaped so its id cannot yet be reused; wait then sets ended under the
 * mutex, and reaps the process only after that. termination_of turns the siginfo into either an
 * exit code or a signal.
 */
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include <mutex>

#include "child_state.h"
#include "platform.h"
#include "system_error.h"

namespace process::platform {
namespace {

// Any code other than CLD_EXITED, such as a kill or a core dump, has si_status read as the signal.
Terminated termination_of(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) {
        return Terminated{.code = info.si_status, .signal = std::nullopt};
    }
    return Terminated{.code = std::nullopt, .signal = info.si_status};
}

int wait_without_reaping(pid_t pid, siginfo_t& info) {
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (result == -1 && errno == EINTR);
    // The errno of a failed wait, or 0 once the end has been read.
    return result == -1 ? errno : 0;
}

void reap(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) == -1 && errno == EINTR) {
    }
}

}  // namespace

std::expected<Terminated, Error> wait(ChildState& child) {
    siginfo_t info{};
    const int failure = wait_without_reaping(child.pid, info);
    {
        // Also after a failed wait: the process is then not ours to signal any more.
        std::lock_guard lock(child.mutex);
        child.ended = true;
    }
    if (failure != 0) {
        return std::unexpected(Error{posix::describe(failure)});
    }
    reap(child.pid);
    return termination_of(info);
}

}  // namespace process::platform
