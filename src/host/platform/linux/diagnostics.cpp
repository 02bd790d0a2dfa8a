// Standard error and the fatal stop on POSIX systems.

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "detail/stderr_platform.h"

namespace host {

// Writes until all is out. Interrupted writes are retried and partial ones
// continued; any other failure (no standard error, EBADF; a reader that has
// gone, EPIPE, since SIGPIPE is ignored) drops the rest.
void write_all_stderr(std::string_view text) {
    while (!text.empty()) {
        auto written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Ends the process the way a failed assertion does: by SIGABRT at its default
// disposition, which no handler can catch and no blocked mask can hold off.
[[noreturn]] void end_abnormally() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGABRT, &default_action, nullptr);
    sigset_t abort_only;
    sigemptyset(&abort_only);
    sigaddset(&abort_only, SIGABRT);
    pthread_sigmask(SIG_UNBLOCK, &abort_only, nullptr);
    std::abort();
}

}  // namespace host
