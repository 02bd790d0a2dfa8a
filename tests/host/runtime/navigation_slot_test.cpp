#include "host/detail/navigation_slot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

// A generous bound for every wait: reaching it means the test failed.
constexpr auto bound = 10s;

std::future<bool> put_on_a_thread(host::NavigationSlot& slot, std::string address) {
    return std::async(std::launch::async,
                      [&slot, address = std::move(address)] { return slot.put(address); });
}

TEST(NavigationSlot, ARequestWaitsUntilTheOneBeforeIsTakenAndComesInOrder) {
    host::NavigationSlot slot;
    EXPECT_EQ(slot.take(), std::nullopt);
    ASSERT_TRUE(slot.put("http://127.0.0.1:1/a"));
    auto second = put_on_a_thread(slot, "http://127.0.0.1:1/a");
    // It cannot return before the take: this short wait never fails a sound
    // slot, it gives a faulty one the time to show.
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);

    EXPECT_EQ(slot.take(), "http://127.0.0.1:1/a");
    ASSERT_EQ(second.wait_for(bound), std::future_status::ready);
    EXPECT_TRUE(second.get());
    // The same address again is a request of its own.
    EXPECT_EQ(slot.take(), "http://127.0.0.1:1/a");
    EXPECT_EQ(slot.take(), std::nullopt);
}

TEST(NavigationSlot, ClosingReleasesTheRequestThatWaitsAndRefusesTheOthers) {
    host::NavigationSlot slot;
    ASSERT_TRUE(slot.put("http://127.0.0.1:1/a"));
    auto waiting = put_on_a_thread(slot, "http://127.0.0.1:1/b");
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);

    slot.close();
    ASSERT_EQ(waiting.wait_for(bound), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(slot.put("http://127.0.0.1:1/c"));
    EXPECT_EQ(slot.take(), std::nullopt);
}

}  // namespace
