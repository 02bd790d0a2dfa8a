// The children's Windows side: standard handles, the console, pipes.

#include "children.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "process/process.h"
#include "support.h"
#include "windows_text/windows_text.h"

namespace {

using namespace std::chrono_literals;

HANDLE handle_of(ChildStream stream) {
    return ::GetStdHandle(stream == ChildStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool write_all_to(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr)) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

std::string type_of(DWORD standard_handle) {
    switch (::GetFileType(::GetStdHandle(standard_handle))) {
        case FILE_TYPE_PIPE:
            return "pipe";
        case FILE_TYPE_DISK:
            return "file";
        case FILE_TYPE_CHAR:
            return "character device";
        default:
            return "unknown";
    }
}

// A console program started with CREATE_NO_WINDOW still has a console, with
// no window; without the flag, a program whose parent has no console gets a
// console window of its own.
std::string console_of_this_process() {
    if (::GetConsoleCP() == 0) {
        return "no console";
    }
    return ::GetConsoleWindow() == nullptr ? "console without a window" : "console with a window";
}

int describe() {
    return write_all_to(::GetStdHandle(STD_OUTPUT_HANDLE),
                        "stdin " + type_of(STD_INPUT_HANDLE) + "\n" + "stdout " +
                            type_of(STD_OUTPUT_HANDLE) + "\n" + "stderr " +
                            type_of(STD_ERROR_HANDLE) + "\n" + console_of_this_process() + "\n")
               ? 0
               : 3;
}

// Becomes what the shell is when started from the desktop, a GUI program
// with no console and no standard handles, then starts a child of its own and
// relays what that child says about itself through a handle kept aside.
int desktop_shell() {
    HANDLE report = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE),
                           ::GetCurrentProcess(), &report, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return 3;
    }
    ::FreeConsole();
    ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
    ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
    auto spawned = spawn_child("describe");
    if (!spawned) {
        write_all_to(report, "spawn failed: " + spawned.error().message + "\n");
        return 3;
    }
    while (std::optional<process::Event> event = spawned->events.recv()) {
        if (const auto* line = std::get_if<process::StdoutLine>(&*event)) {
            write_all_to(report, line->bytes);
        }
    }
    ::CloseHandle(report);
    return 0;
}

// Whether a writer still holds the other end of the pipe; nothing if the
// pipe holds data, which nobody here writes.
std::optional<bool> writer_present(HANDLE pipe) {
    DWORD available = 0;
    if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        return available == 0 ? std::optional(true) : std::nullopt;
    }
    return ::GetLastError() == ERROR_BROKEN_PIPE ? std::optional(false) : std::nullopt;
}

// Says whether its standard input is open, then waits for the end of its input.
int watch_input() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!write_all_to(output,
                      writer_present(input) == true ? "stdin open\n" : "stdin not open\n")) {
        return 3;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::optional<bool> present = writer_present(input);
    while (present == true && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        present = writer_present(input);
    }
    return write_all_to(output, present == false ? "stdin at its end\n" : "stdin still open\n") ? 0
                                                                                                : 3;
}

// A write of no bytes reaches a reader on Windows as a read of no bytes.
int empty_write() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (!::WriteFile(output, "", 0, &written, nullptr) || !::FlushFileBuffers(output)) {
        return 3;
    }
    return write_all_to(output, "after the empty write\n") ? 0 : 3;
}

// Stands in for the application a file type opens with: records its process
// id and the file it was given (its first argument) in `mark`, then stays
// until `release` exists, so that the test sees whether the open waited for it.
int record(const std::filesystem::path& mark, const std::filesystem::path& release) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) {
        return 3;
    }
    const std::string file = windows_text::to_utf8(arguments[1]);
    ::LocalFree(arguments);
    std::filesystem::path part = mark;
    part += ".part";
    std::ofstream(part, std::ios::binary) << ::GetCurrentProcessId() << "\n" << file;
    std::filesystem::rename(part, mark);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!std::filesystem::exists(release) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    return 0;
}

// Says which processes share its console, then does Windows' nearest to
// signalling its process group: a console control event to every process of
// its console. (Wine delivers none to a console without a window.)
int signal_group() {
    DWORD attached[64];
    const DWORD count = ::GetConsoleProcessList(attached, 64);
    std::string line = "console";
    for (DWORD i = 0; i < count && i < 64; ++i) {
        line.append(" ").append(std::to_string(attached[i]));
    }
    if (!write_all_to(::GetStdHandle(STD_OUTPUT_HANDLE), line + "\n")) {
        return 3;
    }
    ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);
    std::this_thread::sleep_for(1s);
    return 0;
}

// Started by `leave_worker`: waits, bounded, for someone to end it.
int work() {
    std::this_thread::sleep_for(patience);
    return 0;
}

// Starts a worker as a program that means to outlive its parent does: in a
// process group of its own, with no console and none of its parent's
// handles. Then waits, or exits ("exit"). On Windows a process stays in its
// parent's job whatever its parent does, so both ways ("setsid", "daemon")
// are this one.
int leave_worker(const std::string& then) {
    set_child_variable("worker");
    const std::wstring program = this_program().native();
    std::wstring command_line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                          DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                          &created)) {
        return 3;
    }
    ::CloseHandle(created.hThread);
    ::CloseHandle(created.hProcess);
    if (!write_all_to(::GetStdHandle(STD_OUTPUT_HANDLE),
                      "worker " + std::to_string(created.dwProcessId) + "\n")) {
        return 3;
    }
    if (then == "exit") {
        return 0;
    }
    std::this_thread::sleep_for(60s);
    return 0;
}

// Ends the process through the system's fail-fast service, as the shell's
// fatal stop does: no handler and no clean-up runs.
[[noreturn]] void fail_fast() {
    constexpr unsigned fatal_app_exit = 7;
    __asm__ volatile("int $0x29" : : "c"(fatal_app_exit) : "memory");
    __builtin_unreachable();
}

// Stands for a shell: starts a child through the facility, says the child's
// id and relays its first line (its worker's). Then waits to be killed
// ("wait"), or stops by fail-fast once a byte or the end comes on its
// standard input ("fail-fast").
int keep_a_tree(const std::string& then) {
    auto spawned = spawn_child("leave-worker setsid wait");
    if (!spawned) {
        return 3;
    }
    const std::optional<process::Event> first = spawned->events.recv();
    const auto* line = first ? std::get_if<process::StdoutLine>(&*first) : nullptr;
    if (line == nullptr ||
        !write_all_to(::GetStdHandle(STD_OUTPUT_HANDLE),
                      "child " + std::to_string(spawned->child.pid()) + "\n" + line->bytes)) {
        return 3;
    }
    if (then == "fail-fast") {
        char byte = 0;
        DWORD got = 0;
        ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr);
        fail_fast();
    }
    std::this_thread::sleep_for(patience);
    return 0;
}

}  // namespace

bool write_all(ChildStream stream, std::string_view bytes) {
    return write_all_to(handle_of(stream), bytes);
}

// Returns once the reader has read all that was written.
bool wait_until_drained(ChildStream stream) {
    return ::FlushFileBuffers(handle_of(stream)) != FALSE;
}

int run_platform_child(const std::string& name, const std::vector<std::string>& arguments) {
    if (name == "describe") {
        return describe();
    }
    if (name == "desktop-shell") {
        return desktop_shell();
    }
    if (name == "watch-input") {
        return watch_input();
    }
    if (name == "empty-write") {
        return empty_write();
    }
    if (name == "record" && arguments.size() == 2) {
        return record(arguments[0], arguments[1]);
    }
    if (name == "signal-group") {
        return signal_group();
    }
    if (name == "leave-worker" && arguments.size() == 2) {
        return leave_worker(arguments[1]);
    }
    if (name == "worker") {
        return work();
    }
    if (name == "keep-a-tree" && arguments.size() == 1) {
        return keep_a_tree(arguments[0]);
    }
    return 125;
}

// The C runtime gives main its arguments in the ANSI code page: the wide
// command line has them all.
std::vector<std::string> arguments_of_main(int, char**) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(windows_text::to_utf8(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}
