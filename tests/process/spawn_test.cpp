// What cannot be started, and the child's standard input.

#include <gtest/gtest.h>

#include <algorithm>

#include "process/process.h"
#include "support.h"

namespace {

TEST(Spawn, AProgramThatCannotBeStartedIsAnErrorWithTheSystemsDescription) {
    TemporaryFolder folder;
    for (const UnstartableCase& c : unstartable_programs(folder.path())) {
        auto spawned = process::spawn(process::Command(c.program));
        ASSERT_FALSE(spawned) << c.name;
        EXPECT_TRUE(std::ranges::find(c.descriptions, spawned.error().message) !=
                    c.descriptions.end())
            << c.name << ": " << spawned.error().message;
    }
}

// Nothing is written to the child's standard input, and it stays open until
// the handle is released; releasing the handle does not stop the process.
TEST(Spawn, StandardInputStaysOpenUntilTheHandleIsReleased) {
    auto spawned = spawn_child("watch-input");
    ASSERT_TRUE(spawned) << spawned.error().message;
    ASSERT_EQ(next_event(spawned->events), "stdin open\n");

    { process::Child released = std::move(spawned->child); }

    EXPECT_EQ(next_event(spawned->events), "stdin at its end\n");
    const Collected rest = collect(spawned->events);
    ASSERT_TRUE(rest.terminated);
    EXPECT_EQ(rest.terminated->code, 0);
}

}  // namespace
