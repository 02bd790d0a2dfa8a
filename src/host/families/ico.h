#pragma once

// The images inside an ICO file, found through its directory.

#include <cstdint>
#include <span>
#include <vector>

#include "families/args.h"

namespace host::families {

// The largest image of an ICO file (then the deepest colour), as a file of
// its own: a PNG file when the entry holds one, otherwise an ICO file with
// that one BMP entry.
Result<std::vector<std::uint8_t>> largest_ico_image(std::span<const std::uint8_t> ico);

}  // namespace host::families
