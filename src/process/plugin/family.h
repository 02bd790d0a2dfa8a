#pragma once

// The family "shell": what pages may ask of the child-process facility. Run
// a program to its end and collect its output (execute), start one and
// receive its output as it comes (spawn), write to the standard input of one
// it started (stdin_write), kill one it started (kill), and have the system
// open an address with its default application (open). Whether a page's
// call reaches these is the access policy's decision.

#include <cstddef>
#include <string_view>

#include "host/command.h"

namespace process {

// What a page may ask the system to open: an address that the facility's
// open pattern, ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ , matches: a mail,
// telephone or web address with a word character after its scheme and at
// least one more character. The shell's own opening of a finished download
// does not go through it.
bool page_may_open(std::string_view address);

// A program that writes more than this, to its two streams together, before
// it ends is killed, and execute fails: a page cannot make the shell keep
// unbounded output.
inline constexpr std::size_t max_collected_bytes = 64 * 1024 * 1024;

host::CommandFamily shell_family();

}  // namespace process
