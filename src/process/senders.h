#pragma once

// The bodies of the facility's threads: a reader for each output stream and
// the waiter for the end of the process.

#include "process/channel.h"
#include "process/line_splitter.h"
#include "process/ordering_lock.h"
#include "process/process.h"

namespace process {

enum class Stream { output, error };

// Hands over every line of the stream, then a failure if a read failed. Once
// the receiver has gone, reads the stream to its end and discards it.
void read_stream(ReadSome read, Stream stream, Channel& channel, OrderingLock& order);

// Waits for the process to end, then for every line, then hands over the
// termination; or hands over a failure if the wait failed. Then waits until
// nothing is left of the process's tree.
void wait_for_end(ChildState& child, Channel& channel, OrderingLock& order);

}  // namespace process
