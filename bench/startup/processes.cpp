/*
 * Reads /proc to find a process's descendants and measure them. process_tree scans each numeric
 * /proc entry, maps every parent to its children through stat_fields, then walks outward from the
 * root. memory_of and cpu_ms take that tree and read one /proc file per process, so a process that
 * ends between scan and read adds zero or nothing.
 */
#include "processes.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace {

// The fields of /proc/PID/stat after the command's name, which may itself
// hold spaces and parentheses.
std::vector<std::string> stat_fields(pid_t pid) {
    std::ifstream file{"/proc/" + std::to_string(pid) + "/stat"};
    std::string text{std::istreambuf_iterator<char>{file}, {}};
    // The last ')' ends the name even when the name holds one; skipping it and the space after
    // leaves the state as fields[0]. An unreadable file gives empty text and so no fields.
    auto name_end = text.rfind(')');
    std::vector<std::string> fields;
    if (name_end == std::string::npos) {
        return fields;
    }
    std::istringstream rest{text.substr(name_end + 2)};
    for (std::string field; rest >> field;) {
        fields.push_back(field);
    }
    return fields;
}

// A "Name:   1234 kB" line of a /proc file, in kB.
double kb_field(const std::string& path, const std::string& name) {
    std::ifstream file{path};
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(name)) {
            // stod skips the spaces after the name and stops before " kB"; a missing file or line
            // gives 0.
            return std::stod(line.substr(name.size()));
        }
    }
    return 0;
}

}  // namespace

std::vector<pid_t> process_tree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        auto pid = static_cast<pid_t>(std::stol(name));
        auto fields = stat_fields(pid);
        // The parent's id is the second field after the name.
        if (fields.size() > 1) {
            children.emplace(static_cast<pid_t>(std::stol(fields[1])), pid);
        }
    }
    std::vector<pid_t> tree{root};
    // Indexed rather than iterated, since push_back grows tree while it is walked; each pid enters
    // once, as it has one parent.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i]);
        for (auto child = first; child != last; ++child) {
            tree.push_back(child->second);
        }
    }
    return tree;
}

Memory memory_of(pid_t root) {
    Memory memory;
    memory.own_rss_mb = kb_field("/proc/" + std::to_string(root) + "/status", "VmRSS:") / 1024;
    for (auto pid : process_tree(root)) {
        auto rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
        memory.tree_rss_mb += kb_field(rollup, "Rss:") / 1024;
        memory.tree_pss_mb += kb_field(rollup, "Pss:") / 1024;
        ++memory.processes;
    }
    return memory;
}

std::map<pid_t, double> cpu_ms(pid_t root) {
    // With 100 ticks a second, 30 user and 20 system ticks give 50 × 10 = 500 ms.
    static const double ms_per_tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::map<pid_t, double> used;
    for (auto pid : process_tree(root)) {
        auto fields = stat_fields(pid);
        // utime and stime, the 14th and 15th fields of the line.
        if (fields.size() > 12) {
            used[pid] = (std::stod(fields[11]) + std::stod(fields[12])) * ms_per_tick;
        }
    }
    return used;
}

double cpu_ms_between(const std::map<pid_t, double>& before, const std::map<pid_t, double>& after) {
    double total = 0;
    for (const auto& [pid, ms] : after) {
        auto earlier = before.find(pid);
        // Only processes in after count: one that ended between the readings adds nothing.
        total += ms - (earlier == before.end() ? 0 : earlier->second);
    }
    return total;
}

}  // namespace bench
