#include <windows.h>

#include "process/platform.h"
#include "process/platform/windows/child_state.h"
#include "windows_text/windows_text.h"

namespace process::platform {
namespace {

// The system does not promise to deliver every message of a job to its port,
// so the count of processes in the job is read again after this long without
// one.
constexpr DWORD recount_after_ms = 1000;

// Whether any process is left in the job; a count that cannot be read counts
// as some, since closing the job would end them.
bool has_processes(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr)) {
        return true;
    }
    return accounting.ActiveProcesses != 0;
}

}  // namespace

std::expected<Terminated, Error> wait(ChildState& child) {
    if (::WaitForSingleObject(child.process.get(), INFINITE) != WAIT_OBJECT_0) {
        return std::unexpected(Error{windows_text::describe(::GetLastError())});
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(child.process.get(), &code)) {
        return std::unexpected(Error{windows_text::describe(::GetLastError())});
    }
    // Exit codes are 32-bit; a status such as 0xC0000409 keeps all its bits.
    return Terminated{.code = static_cast<int>(code), .signal = std::nullopt};
}

// The job ends every process in it once its handle closes, and the state
// holds that handle: the waiter keeps the state until the job is empty, so
// that the workers a child left running live on until they end, or until the
// shell's process does. The job is given a port only now, once the child has
// ended, so that no message piles up while it runs; each message (a process
// started or ended, none left) is a moment to count them again. A job that
// emptied before the port was given is found by the first count.
void wait_for_tree(ChildState& child) {
    const windows::UniqueHandle port{::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)};
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = child.job.get();
    association.CompletionPort = port.get();
    // Without a port, the count alone is read, every so often.
    const bool told = port.get() != nullptr &&
                      ::SetInformationJobObject(child.job.get(),
                                                JobObjectAssociateCompletionPortInformation,
                                                &association, sizeof association);
    while (has_processes(child.job.get())) {
        if (!told) {
            ::Sleep(recount_after_ms);
            continue;
        }
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        ::GetQueuedCompletionStatus(port.get(), &message, &key, &detail, recount_after_ms);
    }
}

}  // namespace process::platform
