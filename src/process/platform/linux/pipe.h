#pragma once

#include <expected>

#include "process/line_splitter.h"
#include "process/platform/linux/unique_fd.h"
#include "process/process.h"

namespace process::linux {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// A new pipe whose two ends are close-on-exec and above the three standard
// descriptors, so that placing a child's ends on 0, 1 and 2 never overwrites
// another of them, even when the shell runs with its own standard streams closed.
std::expected<Pipe, Error> make_pipe();

// Reads from the descriptor, repeating interrupted reads; owns the descriptor.
ReadSome read_from(UniqueFd fd);

}  // namespace process::linux
