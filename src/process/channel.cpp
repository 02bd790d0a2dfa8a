#include "channel.h"

#include <utility>

namespace process {

Channel::Channel(int senders) : senders_(senders) {}

bool Channel::send(Event event) {
    std::unique_lock lock(mutex_);
    while (slot_ && !receiver_gone_) {
        ++senders_waiting_;
        room_.wait(lock);
        --senders_waiting_;
    }
    if (receiver_gone_) {
        return false;
    }
    slot_ = std::move(event);
    const bool wake = receiver_waiting_;
    lock.unlock();
    if (wake) {
        filled_.notify_one();
    }
    return true;
}

void Channel::sender_done() {
    std::unique_lock lock(mutex_);
    --senders_;
    const bool wake = senders_ == 0 && receiver_waiting_;
    lock.unlock();
    if (wake) {
        filled_.notify_one();
    }
}

std::optional<Event> Channel::receive() {
    std::unique_lock lock(mutex_);
    while (!slot_ && senders_ > 0) {
        receiver_waiting_ = true;
        filled_.wait(lock);
        receiver_waiting_ = false;
    }
    std::optional<Event> event = std::exchange(slot_, std::nullopt);
    const bool wake = event && senders_waiting_ > 0;
    lock.unlock();
    if (wake) {
        room_.notify_one();
    }
    return event;
}

void Channel::receiver_done() {
    std::unique_lock lock(mutex_);
    receiver_gone_ = true;
    slot_.reset();
    lock.unlock();
    room_.notify_all();
}

}  // namespace process
