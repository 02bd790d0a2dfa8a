#pragma once

// The keeper: a process of the shell's own, forked for each child, which
// starts the child and stays its parent's stand-in for the child's whole
// tree. As the child subreaper of that tree it adopts every descendant whose
// parent ends, so that a worker which left the child's process group (by
// setsid, or by a double fork) is still its descendant; asked to stop, it
// kills the tree, down to the last of them, and ends.
//
// The keeper is forked from a process that has other threads: it calls
// only functions that are safe after such a fork (system calls, and the
// C library's posix_spawn, which takes no lock and allocates nothing).

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <optional>

namespace process::linux {

// What the keeper tells the shell, through a pipe, one record at a time.
struct KeeperReport {
    enum Kind : int { started, not_started, exited, killed };
    Kind kind;
    // started: the child's process id; not_started: the errno of the start;
    // exited: the exit status; killed: the signal.
    int value;
};

// What the keeper needs to start the child, all made by the shell before
// the fork: the keeper itself allocates nothing.
struct KeeperPlan {
    const char* program;
    const posix_spawn_file_actions_t* actions;
    const posix_spawnattr_t* attributes;
    char* const* arguments;
    char* const* environment;
    int reports;  // the write end of the pipe the shell reads
};

// Signals the keeper takes as a request to end the tree: the shell's own
// (SIGTERM), and those a terminal or a session sends the shell's process
// group, which the keeper stays in.
inline constexpr int keeper_stop_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The keeper's whole life, in the forked process; never returns.
[[noreturn]] void keep(const KeeperPlan& plan);

// The shell's side: the keeper's next record; nothing once the keeper has
// ended without one.
std::optional<KeeperReport> read_report(int reports);

// The shell's side: waits for the keeper to end, and reaps it.
void reap_keeper(pid_t keeper);

}  // namespace process::linux
