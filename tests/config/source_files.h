#pragma once

// Files of the source tree that the build compiles in, read back for comparison.

#include <cstdint>
#include <string>
#include <vector>

namespace config_tests {

// The bytes of a file, by its path inside the source tree; fails the test
// when it cannot be read.
std::vector<std::uint8_t> read_source_file(const std::string& relative_path);

}  // namespace config_tests
