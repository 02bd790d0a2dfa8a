/*
 * Implements the receiving end of the event channel: recv waits on the held channel, and release,
 * run on destruction or before assignment, tells the channel the receiver is done once.
 */
#include <utility>

#include "process/channel.h"
#include "process/process.h"

namespace process {

Receiver::Receiver(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

Receiver::Receiver(Receiver&&) noexcept = default;

Receiver& Receiver::operator=(Receiver&& other) noexcept {
    if (this != &other) {
        release();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

Receiver::~Receiver() {
    release();
}

std::optional<Event> Receiver::recv() {
    // A moved-from receiver holds no channel, so it reports nothing.
    if (!channel_) {
        return std::nullopt;
    }
    return channel_->receive();
}

void Receiver::release() {
    if (channel_) {
        channel_->receiver_done();
        channel_.reset();
    }
}

}  // namespace process
