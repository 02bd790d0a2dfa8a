#pragma once

// The test binary runs itself again as the child of the tests. The child is
// started with no arguments, so this variable tells it what to do.

#include <cstddef>
#include <string_view>

inline constexpr const char* child_variable = "COQUILLE_PROCESS_TEST_CHILD";

// Runs the behaviour named in the variable ("NAME ARG..."); returns the exit status.
int run_child(std::string_view behaviour);

// The bytes of the long lines the children write: no LF or CR among them.
inline char pattern_byte(std::size_t index) {
    return static_cast<char>('a' + index % 23);
}
