#include "process/platform/linux/keeper.h"

#include <errno.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/platform/linux/after_fork.h"

namespace process::linux {
namespace {

void report(int reports, KeeperReport::Kind kind, int value) {
    const KeeperReport record{kind, value};
    // A record is smaller than PIPE_BUF: it goes in one piece or not at all.
    // Once the shell has gone, nobody reads it, and that is no failure.
    while (::write(reports, &record, sizeof record) == -1 && errno == EINTR) {
    }
}

// Blocks every signal and gives a descriptor that reads the ones acted on:
// a child's end, and the stop signals. Their actions go back to the
// defaults, for the shell's: an ignored SIGCHLD would have the system reap
// the tree on its own, and an ignored signal is never read.
int watch_signals() {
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
    return ::signalfd(-1, &watched, SFD_CLOEXEC);
}

enum class Wake { child_ended, stop };

// What a keeper's process waits on: its signals, and the lifeline until it
// hangs up (nothing is ever written on it).
struct Watch {
    int signals;
    int lifeline;
};

// Waits until a child has ended or a stop is asked: a stop signal, or the
// shell's end, told once.
Wake wait_for(Watch& watch) {
    for (;;) {
        pollfd watched[] = {{watch.signals, POLLIN, 0}, {watch.lifeline, POLLIN, 0}};
        if (::poll(watched, watch.lifeline >= 0 ? 2 : 1, -1) == -1) {
            if (errno == EINTR) {
                continue;
            }
            return Wake::stop;  // nothing could be watched: end rather than keep blind
        }
        if (watch.lifeline >= 0 && watched[1].revents != 0) {
            ::close(watch.lifeline);
            watch.lifeline = -1;
            return Wake::stop;
        }
        signalfd_siginfo info{};
        const ssize_t got = ::read(watch.signals, &info, sizeof info);
        if (got == static_cast<ssize_t>(sizeof info)) {
            return info.ssi_signo == SIGCHLD ? Wake::child_ended : Wake::stop;
        }
        if (got == -1 && errno != EINTR && errno != EAGAIN) {
            return Wake::stop;
        }
    }
}

// Reaps a child that has ended, waiting for one when `options` lacks
// WNOHANG; its id, 0 when none has ended yet, -1 once the caller has no
// child left.
pid_t reap_one(siginfo_t& info, int options) {
    for (;;) {
        info = {};
        if (::waitid(P_ALL, 0, &info, WEXITED | options) == 0) {
            return info.si_pid;
        }
        if (errno != EINTR) {
            return -1;  // ECHILD: nothing is left
        }
    }
}

// Kills what is left of the caller's tree from the top down: when a process
// dies, its children come to the caller (a child subreaper), and the next
// round kills them. Each reaped process is handed to `reaped`. Ends the
// caller once nothing is left.
template <class Reaped>
[[noreturn]] void end_tree(Reaped reaped) {
    siginfo_t info{};
    for (;;) {
        kill_children();
        if (reap_one(info, 0) == -1) {
            ::_exit(0);
        }
        do {
            reaped(info);
        } while (reap_one(info, WNOHANG) > 0);
    }
}

void ignore(const siginfo_t&) {}

// The keeper's life, in the process the guard forked. `guard` is the
// guard's id.
[[noreturn]] void keep(const KeeperPlan& plan, pid_t guard, Watch watch) {
    // The guard's end is a request to stop, read with the other signals;
    // unless the guard has ended already.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0) != 0 || ::getppid() != guard) {
        report(plan.reports, KeeperReport::not_started, ECHILD);
        ::_exit(0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    const pid_t child = start_program(plan);
    if (child < 0) {
        report(plan.reports, KeeperReport::not_started, -child);
        ::_exit(0);
    }
    report(plan.reports, KeeperReport::started, child);
    // The keeper holds no pipe of the child's, so the child sees the end of
    // its input when the shell closes its own end.
    close_all_but({plan.reports, watch.signals, watch.lifeline});

    bool child_reaped = false;
    const auto reaped = [&](const siginfo_t& info) {
        if (info.si_pid == child) {
            child_reaped = true;
            report(plan.reports,
                   info.si_code == CLD_EXITED ? KeeperReport::exited : KeeperReport::killed,
                   info.si_status);
        }
    };
    for (;;) {
        const Wake wake = wait_for(watch);
        siginfo_t info{};
        while (reap_one(info, WNOHANG) > 0) {
            reaped(info);
        }
        if (wake == Wake::stop) {
            // While the child is not reaped, its id names its group and no
            // other: the group goes at once, however many it holds.
            if (!child_reaped) {
                ::kill(-child, SIGKILL);
            }
            end_tree(reaped);
        }
    }
}

}  // namespace

void guard(const KeeperPlan& plan) {
    Watch watch{watch_signals(), plan.lifeline};
    if (watch.signals == -1) {
        report(plan.reports, KeeperReport::not_started, errno);
        ::_exit(0);
    }
    // Only what the keeper needs goes on: nothing of the shell's, and no
    // write end of the lifeline.
    close_all_but({plan.streams[0], plan.streams[1], plan.streams[2], plan.reports, plan.lifeline,
                   watch.signals});
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    const pid_t self = ::getpid();
    // Without the C library's fork handlers, which are not safe to run here.
    const pid_t keeper = ::_Fork();
    if (keeper == 0) {
        keep(plan, self, watch);
    }
    if (keeper == -1) {
        report(plan.reports, KeeperReport::not_started, errno);
        ::_exit(0);
    }
    close_all_but({watch.signals, watch.lifeline});

    bool stop_asked = false;
    for (;;) {
        const Wake wake = wait_for(watch);
        if (wake == Wake::stop && !stop_asked) {
            // The keeper ends the tree, its child's group at once; the
            // guard ends what the keeper may leave, as soon as the keeper
            // has gone. SIGCONT, for a keeper that was stopped.
            ::kill(keeper, SIGTERM);
            ::kill(keeper, SIGCONT);
            stop_asked = true;
        }
        siginfo_t info{};
        int result = 0;
        while ((result = ::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG)) ==
                   -1 &&
               errno == EINTR) {
        }
        if (result == -1 || info.si_pid == keeper) {
            end_tree(ignore);
        }
    }
}

}  // namespace process::linux
