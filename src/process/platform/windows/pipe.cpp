#include "process/platform/windows/pipe.h"

#include <algorithm>
#include <utility>

#include "windows_text/windows_text.h"

namespace process::windows {

std::expected<Pipe, Error> make_pipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // No security attributes: both ends are created not inheritable, and only
    // the end given to a child is made inheritable, for that child alone.
    if (!::CreatePipe(&read, &write, nullptr, 0)) {
        return std::unexpected(
            Error{"creating a pipe: " + windows_text::describe(::GetLastError())});
    }
    return Pipe{UniqueHandle(read), UniqueHandle(write)};
}

ReadSome read_from(UniqueHandle pipe) {
    return [pipe = std::move(pipe)](std::span<char> buffer) -> std::expected<std::size_t, Error> {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
        for (;;) {
            DWORD got = 0;
            if (::ReadFile(pipe.get(), buffer.data(), wanted, &got, nullptr)) {
                if (got > 0 || wanted == 0) {
                    return got;
                }
                continue;
            }
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_BROKEN_PIPE) {
                return 0;
            }
            return std::unexpected(Error{windows_text::describe(failure)});
        }
    };
}

}  // namespace process::windows
