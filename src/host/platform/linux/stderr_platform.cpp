// Standard error and the fatal stop on POSIX systems.

#include "host/detail/stderr_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "host/platform/linux/stderr_takeover.h"
#include "host/stderr_queue.h"

namespace host {

namespace {

// The stream the program was given; once taken over, a copy of it.
std::atomic<int> given_stream = STDERR_FILENO;

// A run without a line end longer than this goes on as it is.
constexpr std::size_t longest_held = 64 * 1024;

// Hands what is written to the process's standard error to the queue, whole
// lines at a time. Never returns: the pipe's writing end is the process's
// standard error, which stays open.
void drain(int pipe_end) {
    std::string held;
    char buffer[65536];
    while (true) {
        auto got = ::read(pipe_end, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        held.append(buffer, static_cast<std::size_t>(got));
        auto end = held.rfind('\n');
        if (end != std::string::npos) {
            queue_stderr(std::string_view{held}.substr(0, end + 1));
            held.erase(0, end + 1);
        } else if (held.size() >= longest_held) {
            queue_stderr(held);
            held.clear();
        }
    }
}

}  // namespace

void take_over_stderr() {
    // Once only: taken over again, the stream written to would be the pipe,
    // and what the writer writes would come back to it.
    static std::once_flag once;
    std::call_once(once, [] {
        int given = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        int ends[2];
        if (given < 0) {
            return;  // no standard error: writes to it fail, and are dropped
        }
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ::close(given);
            return;
        }
        // The new standard error is inherited by child processes; the other
        // ends stay the program's own.
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        given_stream = given;
        std::thread{[end = ends[0]] { drain(end); }}.detach();
    });
}

// Writes until all is out. Interrupted writes are retried and partial ones
// continued; any other failure (no standard error, EBADF; a reader that has
// gone, EPIPE, since SIGPIPE is ignored) drops the rest.
void write_all_stderr(std::string_view text) {
    const int stream = given_stream;
    while (!text.empty()) {
        auto written = ::write(stream, text.data(), text.size());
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
