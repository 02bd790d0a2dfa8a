#pragma once

// The files of a download. A download never writes over a file, and nothing
// bears its final name before its data is complete: the name is chosen when
// the download starts, the data goes to a private temporary file beside it,
// and the temporary takes the name once complete, only if the name is still
// free then. A download cut short, by a crash as much as by anything else,
// leaves nothing that could be taken for the file.

#include <expected>
#include <filesystem>
#include <functional>

#include "host/error.h"

namespace host {

// Whether another download of the host's has chosen that name already.
using TakenHere = std::function<bool(const std::filesystem::path&)>;

// The first name out of `wanted` and its numbered names that no file, link
// or folder has and no other download has chosen; each shortened, if need
// be, to the longest name the folder's file system takes. Nothing is made.
std::expected<std::filesystem::path, Error> choose_free_name(const std::filesystem::path& wanted,
                                                             const TakenHere& taken_here);

// Creates a new, empty file under a private name in the folder, to hold the
// data while it arrives.
std::expected<std::filesystem::path, Error> create_temporary(const std::filesystem::path& folder);

enum class Placement { placed, name_taken };

// Gives the complete temporary file its final name, unless something else
// has the name by now: that is left as it is, and so is the temporary file.
std::expected<Placement, Error> move_into_place(const std::filesystem::path& temporary,
                                                const std::filesystem::path& destination);

}  // namespace host
