// Standard error and the fatal stop on Windows.

#include "host/detail/stderr_platform.h"

#include <windows.h>

#include <algorithm>

namespace host {

namespace {

// The code that tells a crash report this was a deliberate fatal exit.
constexpr unsigned fast_fail_fatal_app_exit = 7;

}  // namespace

// Writes until all is out; partial writes are continued. A program of the GUI
// subsystem started from the desktop has no standard error (a null handle),
// and a pipe whose reader has gone refuses the write: either way the rest is
// dropped.
void write_all_stderr(std::string_view text) {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    while (!text.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), MAXDWORD));
        DWORD written = 0;
        if (!::WriteFile(error, text.data(), chunk, &written, nullptr)) {
            return;
        }
        text.remove_prefix(written);
    }
}

// Standard error is not taken over here: what was written is in the stream.
void hand_over_pending_stderr() {}

// Ends the process through the system's fail-fast service (__fastfail, which
// mingw's headers lack): no exception handler, unhandled-exception filter or
// clean-up runs, and the process ends with STATUS_STACK_BUFFER_OVERRUN.
[[noreturn]] void end_abnormally() {
    __asm__ volatile("int $0x29" : : "c"(fast_fail_fatal_app_exit) : "memory");
    __builtin_unreachable();
}

}  // namespace host
