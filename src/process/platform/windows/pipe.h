#pragma once

#include <expected>

#include "process/line_splitter.h"
#include "process/platform/windows/unique_handle.h"
#include "process/process.h"

namespace process::windows {

// A new anonymous pipe; neither end is inheritable.
struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};
std::expected<Pipe, Error> make_pipe();

// Reads from the pipe, owning its read end. The end of the stream is the
// writers all having closed their ends; an empty read is not an end (a
// writer's zero-byte write gives one) and is read again.
ReadSome read_from(UniqueHandle pipe);

}  // namespace process::windows
