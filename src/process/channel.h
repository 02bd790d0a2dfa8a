#pragma once

// The one-slot channel between the facility's threads (two readers and the
// waiter) and the receiver.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "process/process.h"

namespace process {

struct Channel {
  public:
    explicit Channel(int senders);

    // Waits for room, then leaves the event in the slot. Returns false, at
    // once and without waiting, when the receiver has gone: the event is
    // dropped and the sender should discard from then on.
    bool send(Event event);

    // A sender has finished; once all have, an empty channel is closed.
    void sender_done();

    // Waits for the next event; nothing once every sender is done and the
    // slot is empty.
    std::optional<Event> receive();

    // The receiver has gone: the slot is emptied and every send fails.
    void receiver_done();

  private:
    std::mutex mutex_;
    std::condition_variable room_;    // senders wait here for an empty slot
    std::condition_variable filled_;  // the receiver waits here for an event
    std::optional<Event> slot_;
    // Whether the slot holds an event, changed under the lock and read
    // without it while a side lingers before it sleeps.
    std::atomic<bool> full_ = false;
    int senders_;
    // Who is waiting, so that a hand-over wakes nobody needlessly.
    int senders_waiting_ = 0;
    bool receiver_waiting_ = false;
    bool receiver_gone_ = false;
};

}  // namespace process
