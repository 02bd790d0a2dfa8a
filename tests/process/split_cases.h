#pragma once

// Line splits, as the child writes them and as the readers must cut them.
// Each write reaches the reader in one read of its own (the child waits until
// the pipe is drained before the next write), so these are exact read
// boundaries.

#include <string>
#include <vector>

struct SplitCase {
    std::string name;
    std::vector<std::string> writes;
    std::vector<std::string> lines;
};

const std::vector<SplitCase>& split_cases();
