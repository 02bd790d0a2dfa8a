#include "host/detail/page_crashes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using host::AfterCrash;

// What the rule does for ends at these times, in seconds from a start.
std::vector<AfterCrash> after_ends(std::vector<double> seconds) {
    host::PageCrashes crashes;
    const auto start = host::PageCrashes::Clock::time_point{} + 1000s;
    std::vector<AfterCrash> done;
    for (double at : seconds) {
        done.push_back(
            crashes.ended(start + std::chrono::duration_cast<host::PageCrashes::Clock::duration>(
                                      std::chrono::duration<double>{at})));
    }
    return done;
}

constexpr auto reload = AfterCrash::reloaded;
constexpr auto stop = AfterCrash::stopped;

TEST(PageCrashes, TheThirdEndWithin30SecondsStopsTheReloads) {
    EXPECT_EQ(after_ends({0, 1, 2}), (std::vector{reload, reload, stop}));
    EXPECT_EQ(after_ends({0, 29.9, 29.95}), (std::vector{reload, reload, stop}));
    // The user's reload from the crash page that ends again at once.
    EXPECT_EQ(after_ends({0, 1, 2, 10}), (std::vector{reload, reload, stop, stop}));
}

TEST(PageCrashes, EndsFurtherApartAreReloadedEachTime) {
    EXPECT_EQ(after_ends({0, 20, 30, 50, 60, 80}),
              (std::vector{reload, reload, reload, reload, reload, reload}));
    // Thirty seconds after the two ends before it, a stopped page is reloaded again.
    EXPECT_EQ(after_ends({0, 1, 2, 32.5}), (std::vector{reload, reload, stop, reload}));
}

}  // namespace
