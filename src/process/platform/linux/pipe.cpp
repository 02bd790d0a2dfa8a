/*
 * Makes close-on-exec pipes whose ends sit at descriptor 3 or above, and wraps a descriptor in a
 * reader. make_pipe creates both ends with pipe2, then passes each through above_standard_streams,
 * which keeps an end already at 3 or above and otherwise duplicates it onto the lowest free
 * descriptor from 3 up. read_from moves the descriptor into the callable it returns, so the reader
 * owns it for as long as it lives.
 */
#include "process/platform/linux/pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "process/platform/linux/system_error.h"

namespace process::linux {
namespace {

constexpr int first_free_descriptor = 3;

std::expected<UniqueFd, Error> above_standard_streams(UniqueFd fd) {
    if (fd.get() >= first_free_descriptor) {
        return fd;
    }
    // F_DUPFD_CLOEXEC keeps close-on-exec on the copy; a read end on 0, for example, moves to the
    // lowest free descriptor that is 3 or more.
    UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, first_free_descriptor));
    if (moved.get() < 0) {
        return std::unexpected(Error{"creating a pipe: " + describe(errno)});
    }
    return moved;
}

}  // namespace

std::expected<Pipe, Error> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::unexpected(Error{"creating a pipe: " + describe(errno)});
    }
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    auto read = above_standard_streams(std::move(read_end));
    if (!read) {
        return std::unexpected(read.error());
    }
    auto write = above_standard_streams(std::move(write_end));
    if (!write) {
        return std::unexpected(write.error());
    }
    return Pipe{std::move(*read), std::move(*write)};
}

ReadSome read_from(UniqueFd fd) {
    return [fd = std::move(fd)](std::span<char> buffer) -> std::expected<std::size_t, Error> {
        for (;;) {
            // A count of zero, the end of the stream, is returned like any other count; only EINTR
            // is retried.
            const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
            if (count >= 0) {
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR) {
                return std::unexpected(Error{describe(errno)});
            }
        }
    };
}

}  // namespace process::linux
