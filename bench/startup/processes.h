#pragma once

// A program's processes as /proc shows them: the tree under the process that
// was started, its memory, and the processor time it takes.

#include <sys/types.h>

#include <map>
#include <vector>

namespace bench {

// The process and all its descendants, the process first.
std::vector<pid_t> process_tree(pid_t root);

struct Memory {
    double own_rss_mb = 0;   // the started process alone
    double tree_rss_mb = 0;  // summed over the tree: pages shared between them count again
    double tree_pss_mb = 0;  // summed over the tree: each shared page split among its users
    int processes = 0;
};

Memory memory_of(pid_t root);

// Processor time (user and system) each process of the tree has used so far,
// in milliseconds.
std::map<pid_t, double> cpu_ms(pid_t root);

// The processor time the tree used between two readings; a process that came
// in between counts from its start.
double cpu_ms_between(const std::map<pid_t, double>& before, const std::map<pid_t, double>& after);

}  // namespace bench
