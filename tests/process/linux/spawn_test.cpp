// What a started child gets on Linux: descriptors and signals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "process/process.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> clean_child = {
    "fd 0 fifo\n", "fd 1 fifo\n", "fd 2 fifo\n", "ignored: none\n", "blocked: none\n",
};

// A descriptor without close-on-exec, as a library might open one, SIGPIPE
// and SIGHUP ignored and a signal blocked: none of it may reach the child.
TEST(Spawn, TheChildGetsOnlyItsThreePipesAndDefaultSignals) {
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    const auto hangup = std::signal(SIGHUP, SIG_IGN);
    sigset_t blocked;
    sigset_t before;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &before);

    auto spawned = spawn_child("describe");

    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::signal(SIGHUP, hangup);
    ::close(stray);
    ASSERT_TRUE(spawned) << spawned.error().message;
    const Collected got = collect(spawned->events);
    EXPECT_EQ(got.output, clean_child);
    EXPECT_TRUE(got.error.empty());
}

// Started from a desktop, the shell may have no standard streams at all.
TEST(Spawn, WorksWhenTheShellsOwnStandardStreamsAreClosed) {
    auto spawned = spawn_child("closed-streams");
    ASSERT_TRUE(spawned) << spawned.error().message;
    const Collected got = collect(spawned->events);
    EXPECT_EQ(got.output, clean_child);
    ASSERT_TRUE(got.terminated);
    EXPECT_EQ(got.terminated->code, 0);
}

std::set<std::string> open_descriptors() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(Spawn, AFailedStartLeaksNoDescriptor) {
    TemporaryFolder folder;
    const std::vector<UnstartableCase> cases = unstartable_programs(folder.path());
    const std::set<std::string> descriptors_before = open_descriptors();
    for (const auto& c : cases) {
        ASSERT_FALSE(process::spawn(process::Command(c.program))) << c.name;
    }
    std::set<std::string> leaked;
    for (const std::string& name : open_descriptors()) {
        if (!descriptors_before.contains(name)) {
            leaked.insert(name);
        }
    }
    EXPECT_TRUE(leaked.empty());
}

// The child leads a process group of its own: a signal it sends its whole
// group, as a program stopping its workers does, stays in its tree.
TEST(Spawn, ASignalTheChildSendsItsWholeGroupNeverReachesTheShell) {
    auto spawned = spawn_child("signal-group");
    ASSERT_TRUE(spawned) << spawned.error().message;
    const Collected got = collect(spawned->events);
    // This test process is still here to see the child end by its own signal.
    ASSERT_TRUE(got.terminated);
    EXPECT_EQ(got.terminated->signal, SIGTERM);
}

}  // namespace
