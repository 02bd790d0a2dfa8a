// A child's tree: killing the child ends the workers it started, those that
// left its process group or outlived it included.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "children.h"
#include "process/process.h"
#include "support.h"

namespace {

using namespace std::chrono_literals;

// The worker's process id, from the line it writes.
int worker_of(process::Receiver& events) {
    const std::string line = next_event(events);
    EXPECT_TRUE(line.starts_with("worker ")) << line;
    return line.starts_with("worker ") ? std::stoi(line.substr(7)) : -1;
}

TEST(Tree, KillEndsWorkersThatLeftTheChildsGroup) {
    for (const char* how : {"setsid", "daemon"}) {
        auto spawned = spawn_child(std::string{"leave-worker "} + how + " wait");
        ASSERT_TRUE(spawned) << spawned.error().message;
        const EndWatch worker{worker_of(spawned->events)};
        ASSERT_TRUE(worker.valid()) << how;

        ASSERT_TRUE(std::move(spawned->child).kill()) << how;
        EXPECT_TRUE(worker.ends_within(patience)) << how;
        const Collected got = collect(spawned->events);
        ASSERT_TRUE(got.terminated) << how;
        EXPECT_EQ(got.terminated->code, killed_termination().code) << how;
        EXPECT_EQ(got.terminated->signal, killed_termination().signal) << how;
    }
}

// The child ends on its own and its end is told at once; the worker it left
// behind is ended with it when the handle is killed.
TEST(Tree, KillEndsWorkersLeftBehindByAChildThatEnded) {
    auto spawned = spawn_child("leave-worker daemon exit");
    ASSERT_TRUE(spawned) << spawned.error().message;
    const EndWatch worker{worker_of(spawned->events)};
    ASSERT_TRUE(worker.valid());
    const Collected got = collect(spawned->events);
    ASSERT_TRUE(got.terminated);
    EXPECT_EQ(got.terminated->code, 0);
    EXPECT_FALSE(worker.ends_within(100ms));

    ASSERT_TRUE(std::move(spawned->child).kill());
    EXPECT_TRUE(worker.ends_within(patience));
}

}  // namespace
