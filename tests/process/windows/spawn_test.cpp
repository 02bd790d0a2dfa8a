// What a started child gets on Windows: pipes, a console without a window,
// and no other handle of the shell.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "process/process.h"
#include "support.h"

namespace {

// The second starts the child from a process that, like the shell started
// from the desktop, has no console of its own: only there would a child
// started without CREATE_NO_WINDOW get a console window.
TEST(Spawn, TheChildGetsThreePipesAndAConsoleWithoutAWindow) {
    const std::vector<std::string> expected = {"stdin pipe\n", "stdout pipe\n", "stderr pipe\n",
                                               "console without a window\n"};
    for (const char* behaviour : {"describe", "desktop-shell"}) {
        auto spawned = spawn_child(behaviour);
        ASSERT_TRUE(spawned) << spawned.error().message;
        const Collected got = collect(spawned->events);
        EXPECT_EQ(got.output, expected) << behaviour;
        EXPECT_TRUE(got.error.empty()) << behaviour;
        ASSERT_TRUE(got.terminated) << behaviour;
        EXPECT_EQ(got.terminated->code, 0) << behaviour;
    }
}

// An inheritable handle of the shell, here the write end of a pipe: if the
// child held it, the pipe would have a writer for as long as the child lives.
TEST(Spawn, NoInheritableHandleOfTheShellReachesTheChild) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));

    auto spawned = spawn_child("sleep");
    ::CloseHandle(write_end);
    ASSERT_TRUE(spawned) << spawned.error().message;
    ASSERT_EQ(next_event(spawned->events), "ready\n");
    DWORD available = 0;
    const BOOL has_writer = ::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr);
    const DWORD why = ::GetLastError();
    EXPECT_TRUE(std::move(spawned->child).kill());
    collect(spawned->events);
    ::CloseHandle(read_end);

    EXPECT_FALSE(has_writer) << "the child holds the shell's end of the pipe";
    EXPECT_EQ(why, static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

DWORD handle_count() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
}

// Each failed start makes three pipes first: all six ends must be closed.
TEST(Spawn, AFailedStartLeaksNoHandle) {
    TemporaryFolder folder;
    const std::vector<UnstartableCase> cases = unstartable_programs(folder.path());
    // Once first, so that what the system opens on first use and keeps is counted before.
    for (const auto& c : cases) {
        ASSERT_FALSE(process::spawn(process::Command(c.program))) << c.name;
    }
    constexpr DWORD rounds = 20;
    const DWORD before = handle_count();
    for (DWORD round = 0; round < rounds; ++round) {
        for (const auto& c : cases) {
            ASSERT_FALSE(process::spawn(process::Command(c.program))) << c.name;
        }
    }
    // A leak shows as six handles per start; a few may come and go meanwhile
    // for reasons of the system's own.
    EXPECT_LT(handle_count(), before + rounds);
}

TEST(Process, AnEmptyWriteIsNotTheEndOfTheStream) {
    auto spawned = spawn_child("empty-write");
    ASSERT_TRUE(spawned) << spawned.error().message;
    const Collected got = collect(spawned->events);
    EXPECT_EQ(got.output, std::vector<std::string>{"after the empty write\n"});
    EXPECT_TRUE(got.failures.empty());
    ASSERT_TRUE(got.terminated);
    EXPECT_EQ(got.terminated->code, 0);
}

// A console control event the child sends every process of its console
// (Windows' nearest to signalling its process group) stays with the child:
// its console is its own, and the shell, this test, is not on it.
TEST(Spawn, AConsoleEventTheChildSendsItsGroupNeverReachesTheShell) {
    auto spawned = spawn_child("signal-group");
    ASSERT_TRUE(spawned) << spawned.error().message;
    const std::string child = std::to_string(spawned->child.pid());
    const Collected got = collect(spawned->events);
    EXPECT_EQ(got.output, std::vector<std::string>{"console " + child + "\n"});
    ASSERT_TRUE(got.terminated);
}

}  // namespace
