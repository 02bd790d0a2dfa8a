#include "platform/linux/download_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <random>
#include <ranges>
#include <string>
#include <system_error>
#include <utility>

#include "detail/download_names.h"

namespace host {
namespace {

// How many numbered names are tried before the folder counts as full.
constexpr int max_number = 9999;

Error failure(std::string_view what, const std::filesystem::path& path, int error_number) {
    return Error{std::string{what} + " " + path.string() + ": " +
                 std::generic_category().message(error_number)};
}

// Creates the file only if no file or link of that name exists: an existing
// one is never opened. Gives errno on failure.
std::expected<ReservedFile, int> create_new(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd == -1) {
        return std::unexpected(errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) == -1) {
        const int error_number = errno;
        ::unlink(path.c_str());
        ::close(fd);
        return std::unexpected(error_number);
    }
    return ReservedFile{path, fd, status.st_dev, status.st_ino};
}

std::string hex(std::uint64_t value) {
    std::string digits(16, '0');
    for (auto& digit : digits | std::views::reverse) {
        digit = "0123456789abcdef"[value % 16];
        value /= 16;
    }
    return digits;
}

}  // namespace

ReservedFile::ReservedFile(std::filesystem::path path, int fd, dev_t device, ino_t inode)
    : path_{std::move(path)}, fd_{fd}, device_{device}, inode_{inode} {}

ReservedFile::ReservedFile(ReservedFile&& other) noexcept
    : path_{std::move(other.path_)},
      fd_{std::exchange(other.fd_, -1)},
      device_{other.device_},
      inode_{other.inode_} {}

ReservedFile& ReservedFile::operator=(ReservedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ != -1) {
            ::close(fd_);
        }
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

ReservedFile::~ReservedFile() {
    if (fd_ != -1) {
        ::close(fd_);
    }
}

bool ReservedFile::still_reserved() const {
    struct stat status {};
    return ::lstat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_dev == device_ && status.st_ino == inode_;
}

std::expected<ReservedFile, Error> reserve_free_name(const std::filesystem::path& wanted) {
    const auto folder = wanted.parent_path();
    const auto name = wanted.filename();
    for (int number = 0; number <= max_number; ++number) {
        const auto candidate = folder / numbered_name(name, number);
        auto created = create_new(candidate);
        if (created) {
            return std::move(*created);
        }
        if (created.error() != EEXIST) {
            return std::unexpected(failure("cannot create", candidate, created.error()));
        }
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

std::expected<std::filesystem::path, Error> move_into_place(const std::filesystem::path& temporary,
                                                            const ReservedFile& reserved) {
    // Replacing the reservation is safe only while it is the host's own
    // empty file; otherwise the next free name is reserved afresh.
    std::optional<ReservedFile> fresh;
    if (!reserved.still_reserved()) {
        auto next = reserve_free_name(reserved.path());
        if (!next) {
            return std::unexpected(next.error());
        }
        fresh = std::move(*next);
    }
    const ReservedFile& target = fresh ? *fresh : reserved;
    if (::rename(temporary.c_str(), target.path().c_str()) == -1) {
        const int error_number = errno;
        if (fresh) {
            release(*fresh);
        }
        return std::unexpected(failure("cannot move the download to", target.path(), error_number));
    }
    return target.path();
}

void release(const ReservedFile& reserved) {
    if (reserved.still_reserved()) {
        ::unlink(reserved.path().c_str());
    }
}

}  // namespace host
