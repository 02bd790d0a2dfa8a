#include "diagnostics.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace host {

namespace {

std::mutex& stderr_lock() {
    // Never destroyed, so threads still writing while the process ends find it.
    static auto* lock = new std::mutex;
    return *lock;
}

// Writes until all is out. Interrupted writes are retried and partial ones
// continued; any other failure (no standard error, EBADF; a reader that has
// gone, EPIPE, since SIGPIPE is ignored) drops the rest.
void write_all(std::string_view text) {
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
[[noreturn]] void abort_now() {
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

}  // namespace

void write_stderr(std::string_view text) {
    std::lock_guard lock{stderr_lock()};
    write_all(text);
}

void fatal_stop(std::string_view report, std::source_location where) {
    std::string text{report};
    text += "\n    at ";
    text += where.file_name();
    text += ':';
    text += std::to_string(where.line());
    text += ", in ";
    text += where.function_name();
    text += '\n';
    write_stderr(text);
    abort_now();
}

}  // namespace host
