#pragma once

// Standard error for what the program writes while it runs: handed to a
// writer thread of its own, so that no thread ever waits on the stream. A
// pipe that nobody reads fills, and a write to it blocks for good: the
// thread that relays the server's diagnostics would stop, and with it the
// handling of the server's announcements; the main thread would freeze the
// window.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace host {

// While this much waits for the writer, a new text is dropped whole.
inline constexpr std::size_t stderr_queue_bytes = 4 * 1024 * 1024;

// Queues the text and returns at once. Texts are written whole, in the
// order they were queued, each under the lock of write_stderr, so that
// they mix with no other thread's; with those of write_stderr they keep no
// order. Any thread.
void queue_stderr(std::string_view text);

// Waits until what was queued before has been written, or at most the
// patience given: at the end of the process, the stream may be stuck.
void flush_stderr(std::chrono::milliseconds patience);

// How many bytes are queued and not written yet. It takes no lock, so that a
// process ending on a fatal signal may wait for them from its handler.
std::size_t stderr_unwritten();

}  // namespace host
