// How a child ends, and killing it.

#include <gtest/gtest.h>

#include "process/process.h"
#include "support.h"

namespace {

// The first three cases are plain exit codes, each expected with no signal. The
// platform_termination_cases entries are appended so that each case runs through the same loop,
// which checks the code and the signal together.
TEST(Process, TheTerminationCarriesTheExitCodeOrTheSignal) {
    std::vector<TerminationCase> cases = {
        {"exit 0", 0, std::nullopt},
        {"exit 3", 3, std::nullopt},
        {"exit 255", 255, std::nullopt},
    };
    std::ranges::copy(platform_termination_cases(), std::back_inserter(cases));
    for (const auto& c : cases) {
        auto spawned = spawn_child(c.behaviour);
        ASSERT_TRUE(spawned) << spawned.error().message;
        const Collected got = collect(spawned->events);
        ASSERT_TRUE(got.terminated) << c.behaviour;
        EXPECT_EQ(got.terminated->code, c.code) << c.behaviour;
        EXPECT_EQ(got.terminated->signal, c.signal) << c.behaviour;
        EXPECT_TRUE(got.failures.empty()) << c.behaviour;
    }
}

TEST(Process, KillEndsARunningProcessAtOnce) {
    auto spawned = spawn_child("sleep");
    ASSERT_TRUE(spawned) << spawned.error().message;
    // Waiting for the "ready" line makes sure the child is already running, so kill meets a live
    // process rather than one that has not started yet.
    ASSERT_EQ(next_event(spawned->events), "ready\n");
    // kill is called on an rvalue, so the handle is consumed by the call.
    const auto killed = std::move(spawned->child).kill();
    EXPECT_TRUE(killed) << killed.error().message;
    const Collected got = collect(spawned->events);
    ASSERT_TRUE(got.terminated);
    // Both fields come from killed_termination(), so what a killed child reports is decided per
    // platform, not written here.
    EXPECT_EQ(got.terminated->code, killed_termination().code);
    EXPECT_EQ(got.terminated->signal, killed_termination().signal);
}

TEST(Process, KillingAProcessThatHasEndedSucceeds) {
    auto spawned = spawn_child("exit 0");
    ASSERT_TRUE(spawned) << spawned.error().message;
    // collect drains the events up to the termination, so the child has surely ended before kill
    // is tried.
    const Collected got = collect(spawned->events);
    ASSERT_TRUE(got.terminated);
    const auto killed = std::move(spawned->child).kill();
    EXPECT_TRUE(killed) << killed.error().message;
}

TEST(Process, AMovedFromHandleHoldsNoProcess) {
    auto spawned = spawn_child("exit 0");
    ASSERT_TRUE(spawned) << spawned.error().message;
    process::Child moved = std::move(spawned->child);
    // The moved-from handle reports pid -1 and its kill fails, while the handle it moved into
    // still kills the child.
    EXPECT_EQ(spawned->child.pid(), -1);
    EXPECT_FALSE(std::move(spawned->child).kill());
    EXPECT_TRUE(std::move(moved).kill());
    // Draining the channel waits for the child's end before the test returns.
    collect(spawned->events);
}

}  // namespace
