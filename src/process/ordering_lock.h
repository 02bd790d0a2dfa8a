#pragma once

// Puts the termination event after every line of both streams. Each reader
// holds the lock shared from before its thread starts until its last line is
// handed over; the waiter takes it exclusively before it sends the
// termination event. The shared holds are taken on the readers' behalf when
// the lock is made, so the waiter cannot get in ahead of a reader whose
// thread has not run yet.
//
// A mutex and a condition variable rather than std::latch: the C++ library
// of mingw-w64's GCC 12 waits on atomics in a way that can miss the last
// count-down, and the waiter then sleeps for ever.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace process {

class OrderingLock {
  public:
    explicit OrderingLock(std::ptrdiff_t readers) : held_(readers) {}

    // A reader lets go of its shared hold, once, from any thread.
    void unlock_shared() {
        std::lock_guard lock(mutex_);
        if (--held_ == 0) {
            released_.notify_all();
        }
    }

    // Waits until every reader has let go. Nothing takes the lock again.
    void lock() {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return held_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::ptrdiff_t held_;
};

}  // namespace process
