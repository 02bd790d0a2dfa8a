/*
 * Forks a child whose standard error is a pipe, reads that pipe while polling for the child's end,
 * and kills the child once the bound passes. After the child ends, reading goes on for at most
 * three more seconds, so that grandchildren holding the pipe cannot stall the parent.
 */
#include "child_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// What is left in the pipe once the child has gone comes within this time.
constexpr auto drain_after_exit = std::chrono::seconds{3};

}  // namespace

ChildRun run_in_child(const std::function<void()>& body, std::chrono::seconds bound) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        std::abort();
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[1]);
        // _exit skips atexit handlers and flushing inherited from the parent's test process.
        body();
        _exit(0);
    }
    // With the parent's write end closed, read returns 0 once every writer has gone.
    close(pipe_ends[1]);

    ChildRun run;
    auto deadline = Clock::now() + bound;
    std::optional<Clock::time_point> ended;
    while (!ended || Clock::now() < *ended + drain_after_exit) {
        if (!ended && waitpid(pid, &run.status, WNOHANG) == pid) {
            ended = Clock::now();
        }
        if (!ended && Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &run.status, 0);
            ended = Clock::now();
        }
        pollfd readable{pipe_ends[0], POLLIN, 0};
        // The 50 ms wait lets the deadline be checked even when nothing is written.
        if (poll(&readable, 1, 50) <= 0) {
            continue;
        }
        char buffer[4096];
        auto got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got > 0) {
            run.stderr_text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Reading can reach end of file before the child is reaped; this waits, killing it at the
    // deadline.
    while (!ended && waitpid(pid, &run.status, WNOHANG) != pid) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &run.status, 0);
            break;
        }
        usleep(10'000);
    }
    close(pipe_ends[0]);
    return run;
}

UnreadStderr leave_stderr_unread() {
    UnreadStderr unread{dup(STDERR_FILENO), -1};
    int ends[2];
    if (unread.report < 0 || pipe(ends) != 0) {
        _exit(2);
    }
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    unread.read_end = ends[0];
    return unread;
}
