#include "process/channel.h"

#include <chrono>
#include <thread>
#include <utility>

namespace process {
namespace {

// Before a side sleeps, it watches the slot for a few microseconds: the
// other side, on another processor, usually acts within that time, and
// putting a thread to sleep and waking it again for each line costs far
// more. It watches without giving up its processor: on a busy machine a
// thread that yields waits behind every other runnable one, a time slice or
// more per line, while one that sleeps is woken promptly. With a single
// processor there is nobody to watch for, and it sleeps at once.
constexpr auto lingering = std::chrono::microseconds(20);
const bool others_run_meanwhile = std::thread::hardware_concurrency() > 1;

template <class Condition>
void linger_while(Condition condition) {
    if (!others_run_meanwhile) {
        return;
    }
    const auto until = std::chrono::steady_clock::now() + lingering;
    while (condition() && std::chrono::steady_clock::now() < until) {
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
