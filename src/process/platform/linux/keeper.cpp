#include "process/platform/linux/keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace process::linux {
namespace {

// What the keeper knows of the tree it keeps.
struct Tree {
    pid_t child;
    bool child_reaped;
    int reports;
};

void report(int reports, KeeperReport::Kind kind, int value) {
    const KeeperReport record{kind, value};
    // A record is smaller than PIPE_BUF: it goes in one piece or not at all.
    // Once the shell has gone, nobody reads it, and that is no failure.
    while (::write(reports, &record, sizeof record) == -1 && errno == EINTR) {
    }
}

// Closes every descriptor but one: the keeper holds no pipe of the child's,
// so the child sees the end of its input when the shell closes its own end.
void close_all_but(int kept) {
    if ((kept == 0 || ::close_range(0, static_cast<unsigned>(kept) - 1, 0) == 0) &&
        ::close_range(static_cast<unsigned>(kept) + 1, ~0U, 0) == 0) {
        return;
    }
    rlimit limit{};
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                         ? static_cast<int>(limit.rlim_cur)
                         : 65536;
    for (int fd = 0; fd < last; ++fd) {
        if (fd != kept) {
            ::close(fd);
        }
    }
}

// Reaps what of the tree has ended, reporting the child's own end. With
// WNOHANG, every process that has ended; without, one, waiting for it. Ends
// the keeper once nothing of the tree is left.
void reap(Tree& tree, int options) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | options) == -1) {
            if (errno == EINTR) {
                continue;
            }
            ::_exit(0);  // ECHILD: the tree is gone
        }
        if (info.si_pid == 0) {
            return;  // none has ended yet
        }
        if (info.si_pid == tree.child) {
            tree.child_reaped = true;
            report(tree.reports,
                   info.si_code == CLD_EXITED ? KeeperReport::exited : KeeperReport::killed,
                   info.si_status);
        }
        if ((options & WNOHANG) == 0) {
            return;
        }
    }
}

// "/proc/self/task/PID/children", built without the C library's formatting,
// which is not safe to call here.
void children_path(char (&path)[64]) {
    constexpr char head[] = "/proc/self/task/";
    constexpr char tail[] = "/children";
    char digits[16];
    int count = 0;
    for (pid_t rest = ::getpid(); rest > 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    int at = 0;
    for (const char c : head) {
        if (c != '\0') {
            path[at++] = c;
        }
    }
    while (count > 0) {
        path[at++] = digits[--count];
    }
    for (const char c : tail) {
        path[at++] = c;
    }
}

// Kills the keeper's children, the topmost processes of what is left of the
// tree. A child's id cannot name another process until the keeper reaps it.
void kill_children() {
    char path[64];
    children_path(path);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd == -1) {
        return;
    }
    char buffer[4096];
    pid_t pid = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == -1 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Ids separated by spaces, across as many reads as it takes.
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else if (pid != 0) {
                ::kill(pid, SIGKILL);
                pid = 0;
            }
        }
    }
    if (pid != 0) {
        ::kill(pid, SIGKILL);
    }
    ::close(fd);
}

// Kills the child's process group at once, then the tree from the top down:
// when a process dies, its children come to the keeper, and the next round
// kills them. Ends the keeper once nothing is left.
[[noreturn]] void end_tree(Tree& tree) {
    // While the child is not reaped, its id names its group and no other.
    if (!tree.child_reaped) {
        ::kill(-tree.child, SIGKILL);
    }
    for (;;) {
        kill_children();
        reap(tree, 0);
    }
}

}  // namespace

void keep(const KeeperPlan& plan) {
    // Every signal is blocked: those the keeper acts on are taken in turn
    // below. Their actions go back to the defaults, for the shell's (an
    // ignored SIGCHLD would have the system reap the tree on its own).
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    sigset_t watched;
    ::sigemptyset(&watched);
    ::sigaddset(&watched, SIGCHLD);
    for (const int stop : keeper_stop_signals) {
        ::sigaddset(&watched, stop);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (::sigismember(&watched, signal) == 1) {
            ::sigaction(signal, &default_action, nullptr);
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    Tree tree{-1, false, plan.reports};
    if (const int failure = ::posix_spawn(&tree.child, plan.program, plan.actions, plan.attributes,
                                          plan.arguments, plan.environment)) {
        report(plan.reports, KeeperReport::not_started, failure);
        ::_exit(0);
    }
    report(plan.reports, KeeperReport::started, tree.child);
    close_all_but(plan.reports);

    for (;;) {
        reap(tree, WNOHANG);
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&watched, &info);
        if (signal != -1 && signal != SIGCHLD) {
            end_tree(tree);
        }
    }
}

}  // namespace process::linux
