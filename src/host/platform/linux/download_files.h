#pragma once

// The files of a download. A download never writes over a file: its final
// name is reserved as an empty file of the host's own when the download is
// requested, the data goes to a private temporary file beside it, and the
// temporary takes the reserved name's place only once it is complete.

#include <sys/types.h>

#include <expected>
#include <filesystem>

#include "error.h"

namespace host {

// A name the host has reserved by creating a file there. The file stays open
// while the reservation lasts, so that its inode cannot be freed and given to
// another file: a file someone else has put in its place is told apart.
class ReservedFile {
  public:
    ReservedFile(std::filesystem::path path, int fd, dev_t device, ino_t inode);
    ReservedFile(ReservedFile&& other) noexcept;
    ReservedFile& operator=(ReservedFile&& other) noexcept;
    ~ReservedFile();

    const std::filesystem::path& path() const { return path_; }
    // Whether the name still holds the file the host created there.
    bool still_reserved() const;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Reserves the first free name out of `wanted` and its numbered names by
// creating it, empty; an existing file is never opened or changed.
std::expected<ReservedFile, Error> reserve_free_name(const std::filesystem::path& wanted);

// Creates a new, empty file under a private name in the folder, to hold the
// data while it arrives.
std::expected<std::filesystem::path, Error> create_temporary(const std::filesystem::path& folder);

// Puts the complete temporary file in the reserved name's place and gives
// where it now lies. Should another file have taken the name meanwhile, that
// file stays and the download takes the next free name.
std::expected<std::filesystem::path, Error> move_into_place(const std::filesystem::path& temporary,
                                                            const ReservedFile& reserved);

// Removes the reservation, if the name still holds the host's own file.
void release(const ReservedFile& reserved);

}  // namespace host
