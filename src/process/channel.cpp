#include "process/channel.h"

#include <thread>
#include <utility>

namespace process {
namespace {

// Before a side sleeps, it gives up its processor a few times while watching
// the slot: the other side usually acts within microseconds, and putting a
// thread to sleep and waking it again for each line costs far more than that,
// above all when the processor has gone idle meanwhile. Yielding rather than
// spinning leaves the processor to any other thread that needs it.
constexpr int lingering_yields = 100;

template <class Condition>
void linger_while(Condition condition) {
    for (int i = 0; i < lingering_yields && condition(); ++i) {
        std::this_thread::yield();
    }
}

}  // namespace

Channel::Channel(int senders) : senders_(senders) {}

bool Channel::send(Event event) {
    linger_while([this] { return full_.load(std::memory_order_relaxed); });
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
    full_.store(true, std::memory_order_relaxed);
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
    linger_while([this] { return !full_.load(std::memory_order_relaxed); });
    std::unique_lock lock(mutex_);
    while (!slot_ && senders_ > 0) {
        receiver_waiting_ = true;
        filled_.wait(lock);
        receiver_waiting_ = false;
    }
    std::optional<Event> event = std::exchange(slot_, std::nullopt);
    full_.store(false, std::memory_order_relaxed);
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
    full_.store(false, std::memory_order_relaxed);
    lock.unlock();
    room_.notify_all();
}

}  // namespace process
