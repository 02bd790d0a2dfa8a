#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "child_state.h"
#include "pipe.h"
#include "platform.h"
#include "system_error.h"

namespace process::platform {
namespace {

using windows::describe;
using windows::Pipe;
using windows::UniqueHandle;

// No console window for the child: a console program started from a GUI
// program would otherwise open one of its own. The extended start-up
// information carries the list of handles the child inherits.
constexpr DWORD creation_flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;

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

// A program that cannot be started (missing, a folder, not a program) is
// reported here, with the system's description.
std::expected<PROCESS_INFORMATION, Error> create_process(const std::filesystem::path& program,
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
    // no extension; the command line holds no arguments, only the program's
    // own path, quoted, as the first one.
    const std::wstring application = program.native();
    std::wstring command_line = L"\"" + application + L"\"";
    PROCESS_INFORMATION created{};
    if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          creation_flags, nullptr, nullptr, &startup.StartupInfo, &created)) {
        return std::unexpected(Error{describe(::GetLastError())});
    }
    ::CloseHandle(created.hThread);
    return created;
}

}  // namespace

std::expected<Started, Error> start(const Command& command) {
    auto pipes = make_pipes();
    if (!pipes) {
        return std::unexpected(pipes.error());
    }
    auto created = create_process(command.program(), *pipes);
    if (!created) {
        return std::unexpected(created.error());
    }
    // The child's ends close when `pipes` goes; only the child holds them now,
    // so the readers see the end of each stream when the child closes it.
    return Started{
        std::make_shared<ChildState>(UniqueHandle(created->hProcess), created->dwProcessId,
                                     std::move(pipes->input.write)),
        windows::read_from(std::move(pipes->output.read)),
        windows::read_from(std::move(pipes->error.read)),
    };
}

}  // namespace process::platform
