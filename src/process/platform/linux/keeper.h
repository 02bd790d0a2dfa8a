#pragma once

// The keeper: two processes of the shell's own, forked for each child, which
// start the child and see to it that its whole tree ends, however the shell
// ends and whatever ends one of them.
//
//     shell ── guard ── keeper ── child ── the child's workers
//
// - The keeper starts the child, which gets the keeper's end as its
//   parent-death signal (SIGKILL). As the child subreaper of the child's
//   tree it adopts every descendant whose parent ends, so that a worker which
//   left the child's process group (by setsid, or by a double fork) is still
//   its descendant. It tells the shell how the child started and ended.
// - The guard is the child subreaper above the keeper, and has no other
//   child: if the keeper is killed, what the keeper held comes to the guard,
//   which ends it.
// - Both learn that the shell has gone, whatever ended it (SIGKILL, a crash),
//   from the lifeline: a pipe whose only write end is the shell's, so that
//   its read end hangs up when the shell's process ends. The keeper learns of
//   the guard's end from its own parent-death signal (the guard has one
//   thread, so the signal comes when the process ends, not a thread of it).
//
// Asked to stop (SIGTERM from the shell's kill, a stop signal from a terminal
// or a session, the lifeline's hang-up, the guard's end), the keeper kills
// the tree down to its last process and ends; the guard then ends whatever
// is left, and ends.
//
// What escapes: the descendants of the child (not the child itself) when a
// process kills both the guard and the keeper before either can act; they go
// to the session's reaper, as any orphan does.
//
// Both processes are forked from a process that has other threads: they call
// only functions that are safe after such a fork (system calls), and
// allocate nothing.

#include <signal.h>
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
    char* const* arguments;
    char* const* environment;
    const char* folder;  // the child's working folder; null: the shell's own
    int streams[3];      // placed on the child's standard input, output and error
    int reports;         // the write end of the pipe the shell reads
    int lifeline;        // the read end of the pipe whose only write end is the shell's
};

// Signals the keeper and the guard take as a request to end the tree: the
// shell's own (SIGTERM), and those a terminal or a session sends the shell's
// process group, which both stay in.
inline constexpr int keeper_stop_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The guard's whole life, in the process forked for it; it forks the keeper.
// Never returns.
[[noreturn]] void guard(const KeeperPlan& plan);

// The shell's side (keeper_client.cpp): the keeper's next record; nothing once
// the keeper has ended without one.
std::optional<KeeperReport> read_report(int reports);

// The shell's side: waits for the guard to end, which it does once nothing
// of the tree is left, and reaps it.
void reap_guard(pid_t guard);

}  // namespace process::linux
