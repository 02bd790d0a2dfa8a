#pragma once

// Internal to the host: the main thread's time for pages' calls, shared out
// between their callers. Each caller (a document's relay in a view) takes
// one step of its work at a time, in turn with the others, and a round of
// turns ends once its time is spent, so that the window's input and drawing
// come between two rounds however many views, frames and calls there are.
// Main thread only.

#include <chrono>
#include <deque>
#include <memory>

namespace host {

class Turns {
  public:
    using Clock = std::chrono::steady_clock;

    class Taker {
      public:
        virtual ~Taker() = default;
        // Does the next step of its work; says whether another one is ready.
        virtual bool take_turn() = 0;

      private:
        friend class Turns;
        bool waiting_ = false;  // in the line of takers
    };

    // The taker has work ready: it takes its turns from the next round on,
    // behind those already waiting. Once is enough, until its work is done.
    void ready(const std::shared_ptr<Taker>& taker);

    // Gives each waiting taker a turn, then again, round after round, until
    // the time is up or none waits; says whether one still waits. A step
    // under way is never cut short: one begun before `until` ends after it.
    bool run(Clock::time_point until);

  private:
    std::deque<std::shared_ptr<Taker>> waiting_;
};

}  // namespace host
