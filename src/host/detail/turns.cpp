#include "host/detail/turns.h"

#include <utility>

#include "host/detail/main_thread_check.h"

namespace host {

void Turns::ready(const std::shared_ptr<Taker>& taker) {
    assert_main_thread();
    if (!taker->waiting_) {
        taker->waiting_ = true;
        waiting_.push_back(taker);
    }
}

bool Turns::run(Clock::time_point until) {
    assert_main_thread();
    while (!waiting_.empty() && Clock::now() < until) {
        auto taker = std::move(waiting_.front());
        waiting_.pop_front();
        // A step may make this taker or another ready again: it is out of
        // the line while it runs.
        taker->waiting_ = false;
        if (taker->take_turn()) {
            ready(taker);
        }
    }
    return !waiting_.empty();
}

}  // namespace host
