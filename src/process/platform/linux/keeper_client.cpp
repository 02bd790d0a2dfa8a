// The shell's side of the keeper (keeper.h).

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include "process/platform/linux/keeper.h"

namespace process::linux {

// Fills one whole record from as many reads as it takes, retrying interrupted ones; end of file or
// any other error before the record is complete gives nothing, so a partial record is never
// returned.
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

// Retries waitid only while it is interrupted; any other failure ends the wait without a word.
void reap_guard(pid_t guard) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(guard), &info, WEXITED) == -1 && errno == EINTR) {
    }
}

}  // namespace process::linux
