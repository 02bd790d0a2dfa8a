/*
 * Records each end time and forgets those 30 s old; a third end within that span stops reloads, as
 * ends at 0, 10 and 20 s do.
 */
#include "host/detail/page_crashes.h"

namespace host {

AfterCrash PageCrashes::ended(Clock::time_point now) {
    while (!ends_.empty() && now - ends_.front() >= within) {
        ends_.pop_front();
    }
    ends_.push_back(now);
    if (ends_.size() > most_ends) {
        ends_.pop_front();
    }
    return ends_.size() >= most_ends ? AfterCrash::stopped : AfterCrash::reloaded;
}

}  // namespace host
