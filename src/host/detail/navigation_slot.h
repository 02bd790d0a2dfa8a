#pragma once

// Internal to the host: the navigations that other threads ask of a window,
// handed to its main thread one at a time. A thread that asks before the main
// thread has taken the request before waits for it: a peer that asks without
// pause (a server announcing addresses) then goes at the main thread's pace,
// and nothing piles up between them. Any thread.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace host {

class NavigationSlot {
  public:
    // Waits until the request before has been taken, then leaves this one.
    // False, leaving nothing, once the slot is closed, before or during the wait.
    bool put(std::string address);
    // The address left, if one waits.
    std::optional<std::string> take();
    // Refuses every request from now on and releases the threads that wait.
    void close();

  private:
    std::mutex mutex_;
    std::condition_variable emptied_;
    std::optional<std::string> address_;
    bool closed_ = false;
};

}  // namespace host
