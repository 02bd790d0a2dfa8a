// The job a child's tree runs in: it ends with the process that started the
// child, however that process ends, and lives as long as the tree while that
// process lives, whether or not the child's handle is kept.

#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "children.h"
#include "process/platform/windows/pipe.h"
#include "process/platform/windows/unique_handle.h"
#include "process/process.h"
#include "support.h"

namespace {

using namespace std::chrono_literals;
using process::windows::UniqueHandle;

DWORD milliseconds(std::chrono::milliseconds bound) {
    return static_cast<DWORD>(bound.count());
}

// Reads one line from the pipe, byte by byte, without its LF.
std::string read_line(HANDLE pipe) {
    std::string line;
    char byte = 0;
    DWORD got = 0;
    while (::ReadFile(pipe, &byte, 1, &got, nullptr) && got == 1 && byte != '\n') {
        line += byte;
    }
    return line;
}

// The number after the tag that starts the line; 0, which names no process,
// for another line.
DWORD id_after(std::string_view tag, const std::string& line) {
    return line.starts_with(tag) ? static_cast<DWORD>(std::stoul(line.substr(tag.size()))) : 0;
}

// A process that stands for the shell, with its standard input and output on
// pipes whose other ends are the test's.
struct StandIn {
    UniqueHandle process;
    UniqueHandle input;
    UniqueHandle output;
};

// Starts this test binary doing `behaviour`, not through the facility, so
// that nothing of the test's holds the job the stand-in makes.
std::optional<StandIn> start_stand_in(std::string_view behaviour) {
    auto input = process::windows::make_pipe();
    auto output = process::windows::make_pipe();
    if (!input || !output ||
        !::SetHandleInformation(input->read.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
        !::SetHandleInformation(output->write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        return std::nullopt;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input->read.get();
    startup.hStdOutput = output->write.get();
    startup.hStdError = output->write.get();
    const std::wstring program = this_program().native();
    std::wstring command_line = L"\"" + program + L"\"";
    PROCESS_INFORMATION created{};
    set_child_variable(behaviour);
    const BOOL started =
        ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &created);
    set_child_variable(std::nullopt);
    if (!started) {
        return std::nullopt;
    }
    ::CloseHandle(created.hThread);
    return StandIn{UniqueHandle(created.hProcess), std::move(input->write),
                   std::move(output->read)};
}

// The stand-in starts a child through the facility, and the child a worker
// out of its console and process group; then the stand-in ends. Only the
// stand-in ever held the job's handle: had the child inherited it, the job
// would outlive the stand-in and the tree would run on.
TEST(Job, TheTreeEndsWithTheProcessThatStartedIt) {
    constexpr DWORD killed_code = 9;
    constexpr DWORD fail_fast_code = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN
    struct Case {
        const char* name;
        const char* behaviour;
        bool killed_from_outside;  // by TerminateProcess, as a task manager does
        DWORD code;
    };
    for (const Case& ending : {Case{"killed", "keep-a-tree wait", true, killed_code},
                               Case{"fail-fast", "keep-a-tree fail-fast", false, fail_fast_code}}) {
        const auto shell = start_stand_in(ending.behaviour);
        ASSERT_TRUE(shell) << ending.name << ": " << ::GetLastError();
        const std::string child_line = read_line(shell->output.get());
        const std::string worker_line = read_line(shell->output.get());
        const EndWatch child{static_cast<int>(id_after("child ", child_line))};
        const EndWatch worker{static_cast<int>(id_after("worker ", worker_line))};
        ASSERT_TRUE(child.valid() && worker.valid())
            << ending.name << ": " << child_line << " / " << worker_line;

        if (ending.killed_from_outside) {
            ASSERT_TRUE(::TerminateProcess(shell->process.get(), killed_code)) << ending.name;
        } else {
            DWORD written = 0;
            ASSERT_TRUE(::WriteFile(shell->input.get(), "\n", 1, &written, nullptr)) << ending.name;
        }
        ASSERT_EQ(::WaitForSingleObject(shell->process.get(), milliseconds(patience)),
                  WAIT_OBJECT_0)
            << ending.name;
        DWORD code = 0;
        ASSERT_TRUE(::GetExitCodeProcess(shell->process.get(), &code)) << ending.name;
        EXPECT_EQ(code, ending.code) << ending.name;
        EXPECT_TRUE(child.ends_within(patience)) << ending.name;
        EXPECT_TRUE(worker.ends_within(patience)) << ending.name;
    }
}

// The ids of this process's threads.
std::vector<DWORD> thread_ids() {
    std::vector<DWORD> ids;
    const UniqueHandle snapshot{::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)};
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
         more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) {
            ids.push_back(entry.th32ThreadID);
        }
    }
    return ids;
}

// The threads of this process that are not among `before`, held open so that
// their ids stay theirs.
std::vector<UniqueHandle> threads_since(const std::vector<DWORD>& before) {
    std::vector<UniqueHandle> threads;
    for (const DWORD id : thread_ids()) {
        if (std::ranges::find(before, id) == before.end()) {
            if (HANDLE thread = ::OpenThread(SYNCHRONIZE, FALSE, id)) {
                threads.emplace_back(thread);
            }
        }
    }
    return threads;
}

bool all_end_within(const std::vector<UniqueHandle>& threads, std::chrono::milliseconds bound) {
    std::vector<HANDLE> handles;
    for (const UniqueHandle& thread : threads) {
        handles.push_back(thread.get());
    }
    const auto count = static_cast<DWORD>(handles.size());
    return ::WaitForMultipleObjects(count, handles.data(), TRUE, milliseconds(bound)) <
           WAIT_OBJECT_0 + count;
}

// The child ends at once and leaves a worker; its handle and its events are
// let go. The worker runs on, for the job that holds it stays open; once the
// worker has ended, the facility lets go of the job: the threads it started
// for the child (its waiter, which holds the job last) end.
TEST(Job, AReleasedHandleLeavesTheTreeRunningUntilItEnds) {
    const std::vector<DWORD> threads_before = thread_ids();
    UniqueHandle worker;
    std::vector<UniqueHandle> facility_threads;
    {
        auto spawned = spawn_child("leave-worker daemon exit");
        ASSERT_TRUE(spawned) << spawned.error().message;
        facility_threads = threads_since(threads_before);
        ASSERT_FALSE(facility_threads.empty());
        const std::string line = next_event(spawned->events);
        worker = UniqueHandle{
            ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id_after("worker ", line))};
        ASSERT_NE(worker.get(), nullptr) << line;
        const Collected got = collect(spawned->events);
        ASSERT_TRUE(got.terminated);
    }
    EXPECT_EQ(::WaitForSingleObject(worker.get(), milliseconds(500ms)),
              static_cast<DWORD>(WAIT_TIMEOUT))
        << "the worker ended when the child's handle was let go";

    ASSERT_TRUE(::TerminateProcess(worker.get(), 1));
    EXPECT_TRUE(all_end_within(facility_threads, patience))
        << "the facility still waits for the tree";
}

}  // namespace
