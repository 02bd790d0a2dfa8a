#include <windows.h>

#include "process/platform.h"
#include "process/platform/windows/child_state.h"
#include "windows_text/windows_text.h"

namespace process::platform {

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

// The job that holds the tree needs no waiting for: terminating it ends every
// process in it at once, and its handle keeps no process id alive.
void wait_for_tree(ChildState&) {}

}  // namespace process::platform
