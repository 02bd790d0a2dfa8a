#include "host/platform/linux/download_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <ranges>
#include <string>
#include <system_error>

#include "host/detail/download_names.h"

namespace host {
namespace {

// How many numbered names are tried before the folder counts as full.
constexpr int max_number = 9999;

// The longest name most file systems take, when the folder cannot tell.
constexpr long usual_name_limit = 255;

Error failure(std::string_view what, const std::filesystem::path& path, int error_number) {
    return Error{std::string{what} + " " + path.string() + ": " +
                 std::generic_category().message(error_number)};
}

// Creates the file only if no file or link of that name exists: an existing
// one is never opened. Gives errno on failure.
std::expected<void, int> create_new(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd == -1) {
        return std::unexpected(errno);
    }
    ::close(fd);
    return {};
}

// The longest name, in bytes, that the folder's file system takes.
std::size_t name_limit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<std::size_t>(limit > 0 ? limit : usual_name_limit);
}

std::string hex(std::uint64_t value) {
    std::string digits(16, '0');
    for (auto& digit : digits | std::views::reverse) {
        digit = "0123456789abcdef"[value % 16];
        value /= 16;
    }
    return digits;
}

// For a file system that cannot rename without replacing: the name is
// claimed with an empty file of the host's own, which the data replaces at
// once.
std::expected<Placement, Error> claim_then_move(const std::filesystem::path& temporary,
                                                const std::filesystem::path& destination) {
    if (auto claimed = create_new(destination); !claimed) {
        if (claimed.error() == EEXIST) {
            return Placement::name_taken;
        }
        return std::unexpected(failure("cannot create", destination, claimed.error()));
    }
    if (::rename(temporary.c_str(), destination.c_str()) == -1) {
        const int error_number = errno;
        ::unlink(destination.c_str());
        return std::unexpected(failure("cannot move the download to", destination, error_number));
    }
    return Placement::placed;
}

bool unsupported(int error_number) {
    return error_number == EINVAL || error_number == ENOSYS || error_number == EOPNOTSUPP ||
           error_number == EPERM;
}

}  // namespace

std::expected<std::filesystem::path, Error> choose_free_name(const std::filesystem::path& wanted,
                                                             const TakenHere& taken_here) {
    const auto folder = wanted.parent_path();
    const auto name = wanted.filename();
    const std::size_t limit = name_limit(folder);
    for (int number = 0; number <= max_number; ++number) {
        const auto candidate = folder / numbered_name(name, number, limit);
        if (taken_here(candidate)) {
            continue;
        }
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) == 0) {
            continue;
        }
        if (errno != ENOENT) {
            return std::unexpected(failure("cannot use", candidate, errno));
        }
        return candidate;
    }
    return std::unexpected(Error{"no free name left for " + wanted.string()});
}

std::expected<std::filesystem::path, Error> create_temporary(const std::filesystem::path& folder) {
    std::random_device source;
    std::uniform_int_distribution<std::uint64_t> random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A hidden name that nobody else chooses.
        const auto path = folder / (".download-" + hex(random(source)) + ".part");
        // The temporary file is closed at once: the engine opens it again.
        auto created = create_new(path);
        if (created) {
            return path;
        }
        if (created.error() != EEXIST) {
            return std::unexpected(failure("cannot create", path, created.error()));
        }
    }
    return std::unexpected(Error{"no free temporary name in " + folder.string()});
}

std::expected<Placement, Error> move_into_place(const std::filesystem::path& temporary,
                                                const std::filesystem::path& destination) {
    // The name is taken in one step, only if free.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) ==
        0) {
        return Placement::placed;
    }
    if (errno == EEXIST) {
        return Placement::name_taken;
    }
    if (!unsupported(errno)) {
        return std::unexpected(failure("cannot move the download to", destination, errno));
    }
    // A file system that cannot rename that way: a second link takes the
    // name only if free too.
    if (::link(temporary.c_str(), destination.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return Placement::placed;
    }
    if (errno == EEXIST) {
        return Placement::name_taken;
    }
    if (!unsupported(errno)) {
        return std::unexpected(failure("cannot move the download to", destination, errno));
    }
    return claim_then_move(temporary, destination);
}

}  // namespace host
