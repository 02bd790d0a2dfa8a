#pragma once

// What each platform provides to the facility; implemented by the files of
// one of the platform/ folders, which the build chooses.

#include <expected>
#include <memory>
#include <string_view>

#include "process/line_splitter.h"
#include "process/process.h"

namespace process::platform {

struct Started {
    std::shared_ptr<ChildState> child;
    ReadSome output;  // the shell's end of the child's standard output
    ReadSome error;   // the shell's end of the child's standard error
};

// Starts the program with its three standard streams on new pipes; only the
// child's three ends reach it.
std::expected<Started, Error> start(const Command& command);

// Waits until the process has ended, and tells how.
std::expected<Terminated, Error> wait(ChildState& child);

// Once the end has been handed over: waits until nothing is left of what
// the process started (its descendants, where the platform keeps them), and
// lets go of it. From then on, kill touches nothing, so a reused process id
// is never signalled.
void wait_for_tree(ChildState& child);

// Ends the process and its descendants by force unless they have already
// ended; does not wait.
std::expected<void, Error> kill(ChildState& child);

int pid(const ChildState& child);

// Closes the shell's end of the child's standard input.
void release_input(ChildState& child);

// Takes the shell's end of the child's standard input out of the state; null
// once taken or released.
std::shared_ptr<InputState> take_input(ChildState& child);

// Writes every byte, waiting while the pipe is full.
std::expected<void, Error> write_input(InputState& input, std::string_view bytes);

}  // namespace process::platform
