#include "host/platform/linux/real_time.h"

#include <sys/resource.h>

namespace host {

namespace {

constexpr rlim_t longest_real_time_run_us = 50'000;

}  // namespace

void bound_real_time_work() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) != 0 || limit.rlim_cur <= longest_real_time_run_us) {
        return;
    }
    // Only the soft limit: past it the kernel sends the signal; past the
    // hard limit it would end the process.
    limit.rlim_cur = longest_real_time_run_us;
    (void)::setrlimit(RLIMIT_RTTIME, &limit);
}

}  // namespace host
