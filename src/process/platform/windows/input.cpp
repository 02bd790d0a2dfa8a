/*
 * Moves the child's standard-input pipe end out of its ChildState into a shared InputState, then
 * writes bytes through it. After take_input, the ChildState's handle is empty, so a second call
 * returns null. write_input calls WriteFile repeatedly until every byte has gone out.
 */
#include <windows.h>

#include <algorithm>
#include <utility>

#include "process/platform.h"
#include "process/platform/windows/child_state.h"
#include "windows_text/windows_text.h"

namespace process {

struct InputState {
    explicit InputState(windows::UniqueHandle input) : handle(std::move(input)) {}
    windows::UniqueHandle handle;
};

namespace platform {

std::shared_ptr<InputState> take_input(ChildState& child) {
    if (child.input.get() == nullptr) {
        return nullptr;
    }
    return std::make_shared<InputState>(std::move(child.input));
}

std::expected<void, Error> write_input(InputState& input, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes at most 4 GiB - 1 bytes at a time.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(input.handle.get(), bytes.data(), chunk, &written, nullptr)) {
            const DWORD failure = ::GetLastError();
            // Both codes come back when the child has closed its read end or has ended.
            if (failure == ERROR_NO_DATA || failure == ERROR_BROKEN_PIPE) {
                return std::unexpected(Error{"the program's standard input is closed"});
            }
            return std::unexpected(Error{windows_text::describe(failure)});
        }
        // A write may take fewer bytes than offered, so the view is advanced by what was written
        // and the loop repeats. For example, 3 GiB of input needs at least three 1 GiB writes.
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace platform

}  // namespace process
