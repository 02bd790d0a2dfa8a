#include <cstddef>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "process/channel.h"
#include "process/ordering_lock.h"
#include "process/platform.h"
#include "process/process.h"
#include "process/senders.h"

namespace process {
namespace {

constexpr int reader_count = 2;

// Runs the body on a thread of its own that nobody joins: the readers must
// outlive the receiver and the handle, to drain the pipes to their end.
template <class Body>
std::expected<void, Error> start_detached(Body body) {
    try {
        std::thread(std::move(body)).detach();
        return {};
    } catch (const std::system_error& failure) {
        return std::unexpected(Error{"starting a thread: " + failure.code().message()});
    }
}

}  // namespace

std::expected<Spawned, Error> spawn(const Command& command) {
    std::expected<platform::Started, Error> started = platform::start(command);
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    const std::shared_ptr<ChildState> state = started->child;
    auto channel = std::make_shared<Channel>(reader_count + 1);
    auto order = std::make_shared<OrderingLock>(reader_count);
    Spawned spawned{Receiver(channel), Child(state)};

    auto waiter =
        start_detached([state, channel, order] { wait_for_end(*state, *channel, *order); });
    if (!waiter) {
        // Nobody else would reap the process: end it and reap it here.
        (void)platform::kill(*state);
        (void)platform::wait(*state);
        platform::wait_for_tree(*state);
        return std::unexpected(waiter.error());
    }
    std::pair<ReadSome, Stream> streams[] = {{std::move(started->output), Stream::output},
                                             {std::move(started->error), Stream::error}};
    for (std::size_t index = 0; index < std::size(streams); ++index) {
        auto reader = start_detached(
            [read = std::move(streams[index].first), stream = streams[index].second, channel,
             order]() mutable { read_stream(std::move(read), stream, *channel, *order); });
        if (!reader) {
            // This reader and the ones after it never run: give up their places
            // and end the process; the waiter reaps it, and the readers that
            // did start discard what is left once the receiver is dropped.
            for (std::size_t unstarted = index; unstarted < std::size(streams); ++unstarted) {
                order->unlock_shared();
                channel->sender_done();
            }
            (void)std::move(spawned.child).kill();
            return std::unexpected(reader.error());
        }
    }
    return spawned;
}

}  // namespace process
