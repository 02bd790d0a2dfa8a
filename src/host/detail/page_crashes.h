#pragma once

// Internal to the host: the rule that decides, each time the process that
// shows a window's page ends, whether to reload the page: not the third time
// within 30 s. After a while without an end, the page is reloaded again.

#include <chrono>
#include <cstddef>
#include <deque>

#include "host/crash.h"

namespace host {

class PageCrashes {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t most_ends = 3;
    static constexpr std::chrono::seconds within{30};

    AfterCrash ended(Clock::time_point now);

  private:
    // The last ends within `within`, oldest first; `most_ends` at most.
    std::deque<Clock::time_point> ends_;
};

}  // namespace host
