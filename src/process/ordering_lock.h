#pragma once

// Puts the termination event after every line of both streams. Each reader
// holds the lock shared from before its thread starts until its last line is
// handed over; the waiter takes it exclusively before it sends the
// termination event. The shared holds are taken on the readers' behalf when
// the lock is made, so the waiter cannot get in ahead of a reader whose
// thread has not run yet.

#include <cstddef>
#include <latch>

namespace process {

class OrderingLock {
  public:
    explicit OrderingLock(std::ptrdiff_t readers) : held_(readers) {}

    // A reader lets go of its shared hold, once, from any thread.
    void unlock_shared() { held_.count_down(); }

    // Waits until every reader has let go. Nothing takes the lock again.
    void lock() { held_.wait(); }

  private:
    std::latch held_;
};

}  // namespace process
