#pragma once

// What the keeper's processes (keeper.h) do with the system, in calls that
// are safe in a process forked from one that has other threads: system calls
// only, no allocation, no lock.

#include <sys/types.h>

#include <initializer_list>

#include "process/platform/linux/keeper.h"

namespace process::linux {

// Closes every descriptor of the process but those kept.
void close_all_but(std::initializer_list<int> kept);

// Kills the calling process's children with SIGKILL: the topmost processes
// of what is left of its tree. A child's id cannot name another process
// until the caller reaps it.
void kill_children();

// How kill_children finds them when the kernel does not list a process's
// children: every process of /proc whose parent is the caller. Apart for
// its test.
void kill_children_found_by_parent();

// Starts the plan's program as a child of the calling process, the leader of
// a process group of its own, with the plan's streams as its standard ones,
// the default action and no block for every signal, and SIGKILL as its
// parent-death signal. The child's id, or minus the errno of the failure.
pid_t start_program(const KeeperPlan& plan);

}  // namespace process::linux
