// Standard error and the fatal stop on POSIX systems.

#include "host/detail/stderr_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "host/diagnostics.h"
#include "host/platform/linux/stderr_platform.h"
#include "host/stderr_queue.h"

namespace host {

namespace {

// The stream the program was given; once taken over, a copy of it.
std::atomic<int> given_stream = STDERR_FILENO;

// A run without a line end longer than this goes on as it is.
constexpr std::size_t longest_held = 64 * 1024;

// What the end of the process shares with the drain, without a lock: the
// pipe's reading end (-1 until taken over) and the process that took it
// over (a forked child inherits the handlers, not the threads); whether the
// drain is between a wake and handing on what it read; how much it holds
// back of a line not ended yet; the writing end of a pipe that tells the
// drain the process is ending, so that it hands that on as it is.
std::atomic<int> taken_pipe = -1;
std::atomic<pid_t> taken_by = 0;
std::atomic<bool> draining = false;
std::atomic<std::size_t> held_back = 0;
std::atomic<int> ending_pipe = -1;

// How long the end of the process waits for what is pending, and then for
// the stream to take what is left.
constexpr long hand_over_bound_ms = 1000;

// Hands what is written to the process's standard error to the queue, whole
// lines at a time. Never returns: the pipe's writing end is the process's
// standard error, which stays open. The reading end does not block: the end
// of the process may take what is left in the pipe itself.
void drain(int pipe_end, int ending_end) {
    std::string held;
    char buffer[65536];
    bool ending = false;
    while (true) {
        pollfd ready[] = {{pipe_end, POLLIN, 0}, {ending_end, POLLIN, 0}};
        if (::poll(ready, ending ? 1 : 2, -1) < 0 && errno != EINTR) {
            return;
        }
        draining = true;
        ending = ending || (ready[1].revents & POLLIN) != 0;
        auto got = ::read(pipe_end, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            return;
        }
        if (got > 0) {
            held.append(buffer, static_cast<std::size_t>(got));
        }
        auto end = held.rfind('\n');
        if (end != std::string::npos) {
            queue_stderr(std::string_view{held}.substr(0, end + 1));
            held.erase(0, end + 1);
        }
        if (held.size() >= longest_held || (ending && !held.empty())) {
            queue_stderr(held);
            held.clear();
        }
        held_back = held.size();
        draining = false;
    }
}

long now_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

bool pipe_holds_bytes(int pipe_end) {
    pollfd readable{pipe_end, POLLIN, 0};
    return ::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN) != 0;
}

// Whether the drain and the queue's writer have passed on all that was
// written.
bool passed_on(int pipe_end) {
    return !pipe_holds_bytes(pipe_end) && !draining && held_back == 0 && stderr_unwritten() == 0;
}

// Writes what the stream takes until the deadline; a stream that takes
// nothing more (a full pipe nobody reads) has the rest dropped. A pipe
// that says it can be written takes PIPE_BUF bytes without blocking.
void write_until(const char* text, std::size_t size, long deadline) {
    const int stream = given_stream;
    while (size > 0) {
        pollfd writable{stream, POLLOUT, 0};
        int wait = static_cast<int>(std::max(0L, deadline - now_ms()));
        int ready = ::poll(&writable, 1, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (writable.revents & POLLOUT) == 0) {
            return;
        }
        auto written = ::write(stream, text, std::min<std::size_t>(size, PIPE_BUF));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The signals that end the program at once, on a fault of its own or of a
// library (SIGTRAP: GLib's fatal messages stop on a breakpoint).
constexpr int fatal_signals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};

void on_fatal_signal(int signal) {
    hand_over_pending_stderr();
    // Then the signal ends the process at its default disposition, as it
    // would have without the handler: raised now, it is delivered as the
    // handler returns, before a faulting instruction runs again.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal, &default_action, nullptr);
    ::raise(signal);
}

// On a stack of its own, so that the main thread's stack overflowing still
// hands what is pending on; 64 KiB is many times what the handler and the
// system's frame take.
void catch_fatal_signals() {
    static char stack[64 * 1024];
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction handling {};
    handling.sa_handler = on_fatal_signal;
    handling.sa_flags = SA_ONSTACK;
    sigemptyset(&handling.sa_mask);
    for (const int signal : fatal_signals) {
        ::sigaction(signal, &handling, nullptr);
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
        int ending_ends[2];
        if (given < 0) {
            return;  // no standard error: writes to it fail, and are dropped
        }
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ::close(given);
            return;
        }
        if (::pipe2(ending_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            ::close(given);
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        // The new standard error is inherited by child processes; the other
        // ends stay the program's own.
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        given_stream = given;
        taken_pipe = ends[0];
        taken_by = ::getpid();
        ending_pipe = ending_ends[1];
        std::thread{[end = ends[0], ending_end = ending_ends[0]] {
            drain(end, ending_end);
        }}.detach();
        std::set_terminate(end_on_uncaught_exception);
        catch_fatal_signals();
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

// What the drain and the queue have in hand goes out their way, in order;
// what is still in the pipe after the bound (a drain that is stuck, or is
// the thread that ends the process) goes straight to the stream.
void hand_over_pending_stderr() {
    const int pipe_end = taken_pipe;
    if (pipe_end < 0 || taken_by != ::getpid()) {
        return;
    }
    const char ending = '!';
    (void)::write(ending_pipe, &ending, 1);
    const long deadline = now_ms() + hand_over_bound_ms;
    while (!passed_on(pipe_end) && now_ms() < deadline) {
        timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    char left[PIPE_BUF];
    ssize_t got = 0;
    while ((got = ::read(pipe_end, left, sizeof left)) > 0) {
        write_until(left, static_cast<std::size_t>(got), deadline + hand_over_bound_ms);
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
