#include <windows.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "process/platform.h"
#include "process/platform/windows/child_state.h"
#include "process/platform/windows/pipe.h"
#include "windows_text/windows_text.h"

namespace process::platform {
namespace {

using windows::Pipe;
using windows::UniqueHandle;
using windows_text::describe;

// No console window for the child: a console program started from a GUI
// program would otherwise open one of its own. The extended start-up
// information carries the list of handles the child inherits. The child
// starts suspended, to be put in its job before it can start anything.
constexpr DWORD creation_flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;

struct Pipes {
    Pipe input;
    Pipe output;
    Pipe error;
};

std::expected<Pipes, Error> make_pipes() {
    auto input = windows::make_pipe();
    if (!input) {
        return std::unexpected(input.error());
    }
    auto output = windows::make_pipe();
    if (!output) {
        return std::unexpected(output.error());
    }
    auto error = windows::make_pipe();
    if (!error) {
        return std::unexpected(error.error());
    }
    return Pipes{std::move(*input), std::move(*output), std::move(*error)};
}

// The only handles the child inherits: its three ends. Other inheritable
// handles of the shell (a library's, or the ends of a child that another
// thread is starting at the same moment) stay out of it.
class InheritedHandles {
  public:
    explicit InheritedHandles(std::array<HANDLE, 3> handles) : handles_(handles) {
        SIZE_T size = 0;
        // The first call only tells the size it needs.
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<std::byte[]>(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            failure_ = ::GetLastError();
            return;
        }
        list_ = list;
        for (HANDLE handle : handles_) {
            if (!::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
                failure_ = ::GetLastError();
                return;
            }
        }
        // The list keeps a pointer to handles_, which therefore stays where it is.
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles_.data(), sizeof handles_, nullptr, nullptr)) {
            failure_ = ::GetLastError();
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }

    // Zero when the list is ready, else the system's error code.
    DWORD failure() const { return failure_; }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::array<HANDLE, 3> handles_;
    std::unique_ptr<std::byte[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    DWORD failure_ = 0;
};

// One argument as the C runtime's parser reads it back: quoted when it is
// empty or holds a space, a tab or a quote; a run of backslashes doubled
// before a quote, and before the closing quote.
std::wstring quote_argument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
        return std::wstring{argument};
    }
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result.push_back(c);
    }
    result.append(2 * backslashes, L'\\');
    result.push_back(L'"');
    return result;
}

// The inherited environment with the command's variables set over it, as the
// block CreateProcessW takes: "name=value" strings, each ended by a null
// character, then one more. Names compare without regard to case.
std::wstring environment_block(const Command& command) {
    std::vector<std::pair<std::wstring, std::wstring>> overrides;
    for (const auto& [name, value] : command.environment()) {
        overrides.emplace_back(windows_text::to_wide(name), windows_text::to_wide(value));
    }
    std::wstring block;
    if (wchar_t* inherited = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            std::wstring_view text = entry;
            // Entries such as "=C:=C:\\" name a drive's folder; their name starts after the '='.
            auto name = text.substr(0, text.find(L'=', 1));
            bool replaced = std::ranges::any_of(overrides, [name](const auto& variable) {
                return ::CompareStringOrdinal(
                           name.data(), static_cast<int>(name.size()), variable.first.data(),
                           static_cast<int>(variable.first.size()), TRUE) == CSTR_EQUAL;
            });
            if (!replaced) {
                block.append(text).push_back(L'\0');
            }
        }
        ::FreeEnvironmentStringsW(inherited);
    }
    for (const auto& [name, value] : overrides) {
        block.append(name).append(L"=").append(value).push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// A program that cannot be started (missing, a folder, not a program) is
// reported here, with the system's description. The process is made
// suspended: its first thread's handle is in the result.
std::expected<PROCESS_INFORMATION, Error> create_process(const Command& command,
                                                         const Pipes& pipes) {
    InheritedHandles inherited(
        {pipes.input.read.get(), pipes.output.write.get(), pipes.error.write.get()});
    if (inherited.failure() != 0) {
        return std::unexpected(Error{"preparing the start: " + describe(inherited.failure())});
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = pipes.input.read.get();
    startup.StartupInfo.hStdOutput = pipes.output.write.get();
    startup.StartupInfo.hStdError = pipes.error.write.get();
    startup.lpAttributeList = inherited.get();

    // The program is named exactly, so the system searches no folder and adds
    // no extension; the command line holds the program's own path, quoted,
    // as the first argument, then the command's arguments.
    const std::wstring application = command.program().native();
    std::wstring command_line = L"\"" + application + L"\"";
    for (const auto& argument : command.arguments()) {
        command_line += L" " + quote_argument(windows_text::to_wide(argument));
    }
    std::wstring environment;
    if (!command.environment().empty()) {
        environment = environment_block(command);
    }
    std::wstring folder;
    if (command.working_directory()) {
        folder = command.working_directory()->native();
    }
    PROCESS_INFORMATION created{};
    if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          creation_flags | CREATE_UNICODE_ENVIRONMENT,
                          environment.empty() ? nullptr : environment.data(),
                          folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo,
                          &created)) {
        return std::unexpected(Error{describe(::GetLastError())});
    }
    return created;
}

// The job the child's tree runs in. It ends every process in it when its
// last handle closes, and the shell holds the only one: the job's handle is
// not inheritable, and the child inherits only its three ends. So the tree
// ends with the shell's process, however that ends. The limit is set before
// the child joins the job, so there is no moment when closing the job would
// leave the child running.
std::expected<UniqueHandle, Error> make_job() {
    UniqueHandle job{::CreateJobObjectW(nullptr, nullptr)};
    if (job.get() == nullptr) {
        return std::unexpected(Error{"making a job: " + describe(::GetLastError())});
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
        return std::unexpected(Error{"setting the job's limits: " + describe(::GetLastError())});
    }
    return job;
}

// Puts the suspended process in the job, which every process it starts joins
// too, then lets it run.
std::expected<void, Error> run_in(HANDLE job, const PROCESS_INFORMATION& created) {
    const UniqueHandle thread{created.hThread};
    if (!::AssignProcessToJobObject(job, created.hProcess)) {
        const DWORD failure = ::GetLastError();
        ::TerminateProcess(created.hProcess, 1);
        return std::unexpected(Error{"putting the process in a job: " + describe(failure)});
    }
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD failure = ::GetLastError();
        ::TerminateJobObject(job, 1);
        return std::unexpected(Error{"resuming the process: " + describe(failure)});
    }
    return {};
}

}  // namespace

std::expected<Started, Error> start(const Command& command) {
    auto pipes = make_pipes();
    if (!pipes) {
        return std::unexpected(pipes.error());
    }
    auto job = make_job();
    if (!job) {
        return std::unexpected(job.error());
    }
    auto created = create_process(command, *pipes);
    if (!created) {
        return std::unexpected(created.error());
    }
    UniqueHandle process{created->hProcess};
    if (auto running = run_in(job->get(), *created); !running) {
        return std::unexpected(running.error());
    }
    // The child's ends close when `pipes` goes; only the child holds them now,
    // so the readers see the end of each stream when the child closes it.
    return Started{
        std::make_shared<ChildState>(std::move(process), created->dwProcessId, std::move(*job),
                                     std::move(pipes->input.write)),
        windows::read_from(std::move(pipes->output.read)),
        windows::read_from(std::move(pipes->error.read)),
    };
}

}  // namespace process::platform
