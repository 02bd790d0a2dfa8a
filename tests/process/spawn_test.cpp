// What a started child gets, and what cannot be started.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "process.h"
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

TEST(Spawn, AProgramThatCannotBeExecutedIsAnErrorWithTheSystemsDescription) {
    TemporaryFolder folder;
    const fs::path not_executable = folder.path() / "not-executable";
    std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path unknown_format = folder.path() / "unknown-format";
    std::ofstream(unknown_format) << "neither a script nor a program\n";
    fs::permissions(unknown_format, fs::perms::owner_all);
    const fs::path folder_itself = folder.path() / "tavro-poste.exe";
    fs::create_directory(folder_itself);

    const struct {
        fs::path program;
        int error_number;
    } cases[] = {
        {folder.path() / "missing", ENOENT},
        {folder_itself, EACCES},
        {not_executable, EACCES},
        {unknown_format, ENOEXEC},
    };
    const std::set<std::string> descriptors_before = open_descriptors();
    for (const auto& c : cases) {
        auto spawned = process::spawn(process::Command(c.program));
        ASSERT_FALSE(spawned) << c.program;
        EXPECT_EQ(spawned.error().message, std::strerror(c.error_number)) << c.program;
    }
    std::set<std::string> leaked;
    for (const std::string& name : open_descriptors()) {
        if (!descriptors_before.contains(name)) {
            leaked.insert(name);
        }
    }
    EXPECT_TRUE(leaked.empty());
}

// Nothing is written to the child's standard input, and it stays open until
// the handle is released; releasing the handle does not stop the process.
TEST(Spawn, StandardInputStaysOpenUntilTheHandleIsReleased) {
    auto spawned = spawn_child("watch-input");
    ASSERT_TRUE(spawned) << spawned.error().message;
    ASSERT_EQ(next_event(spawned->events), "ready\n");
    ASSERT_EQ(::kill(spawned->child.pid(), SIGUSR1), 0);
    EXPECT_EQ(next_event(spawned->events), "stdin open\n");

    { process::Child released = std::move(spawned->child); }

    EXPECT_EQ(next_event(spawned->events), "stdin at its end\n");
    const Collected rest = collect(spawned->events);
    ASSERT_TRUE(rest.terminated);
    EXPECT_EQ(rest.terminated->code, 0);
}

}  // namespace
