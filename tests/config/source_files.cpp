/*
 * Reads a file of the source tree, rooted at the build-defined COQUILLE_SOURCE_DIR, as bytes; if
 * the file cannot be opened, the current test is marked failed.
 */
#include "source_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace config_tests {

std::vector<std::uint8_t> read_source_file(const std::string& relative_path) {
    const std::string path = std::string(COQUILLE_SOURCE_DIR) + "/" + relative_path;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace config_tests
