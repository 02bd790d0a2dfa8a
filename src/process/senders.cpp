#include "process/senders.h"

#include <string>
#include <utility>

#include "process/platform.h"

namespace process {
namespace {

Event line_event(Stream stream, std::string bytes) {
    if (stream == Stream::output) {
        return StdoutLine{std::move(bytes)};
    }
    return StderrLine{std::move(bytes)};
}

std::string stream_name(Stream stream) {
    return stream == Stream::output ? "standard output" : "standard error";
}

void relay_lines(ReadSome read, Stream stream, Channel& channel) {
    LineSplitter lines(std::move(read));
    for (;;) {
        std::expected<std::optional<std::string>, Error> line = lines.next();
        if (!line) {
            channel.send(Failure{"reading " + stream_name(stream) + ": " + line.error().message});
            return;
        }
        if (!*line) {
            return;
        }
        if (!channel.send(line_event(stream, std::move(**line)))) {
            // Nobody listens any more; the child must still never block on a full pipe.
            lines.discard_rest();
            return;
        }
    }
}

}  // namespace

void read_stream(ReadSome read, Stream stream, Channel& channel, OrderingLock& order) {
    // The pipe is closed when relay_lines returns, before this sender is done,
    // so that nothing of it is left once the channel is closed.
    relay_lines(std::move(read), stream, channel);
    order.unlock_shared();
    channel.sender_done();
}

void wait_for_end(ChildState& child, Channel& channel, OrderingLock& order) {
    std::expected<Terminated, Error> end = platform::wait(child);
    if (end) {
        order.lock();
        channel.send(*end);
    } else {
        channel.send(Failure{"waiting for the process: " + end.error().message});
    }
    channel.sender_done();
    platform::wait_for_tree(child);
}

}  // namespace process
