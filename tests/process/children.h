#pragma once

// The test binary runs itself again as the child of the tests. The child is
// started with no arguments, so this variable tells it what to do.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* child_variable = "COQUILLE_PROCESS_TEST_CHILD";

// Every wait of a child has a bound, so a broken facility fails a test
// instead of hanging it.
inline constexpr std::chrono::seconds patience{20};

// Runs the behaviour named in the variable ("NAME ARG..."); returns the exit status.
int run_child(std::string_view behaviour);

// The bytes of the long lines the children write: no LF or CR among them.
inline char pattern_byte(std::size_t index) {
    return static_cast<char>('a' + index % 23);
}

// The child's two output streams, numbered as their descriptors.
enum class ChildStream { output = 1, error = 2 };

// Each platform's files (linux/, windows/) give the child these.

// Writes all the bytes to the stream; false if a write failed.
bool write_all(ChildStream stream, std::string_view bytes);

// Waits until the reader has taken everything out of the stream's pipe, so
// that the next write arrives in a read of its own; false if it could not.
bool wait_until_drained(ChildStream stream);

// The arguments the child was started with, after its own path.
void set_child_arguments(std::vector<std::string> arguments);

// The arguments of main, after the program's own path, in UTF-8. Each
// platform's files give it.
std::vector<std::string> arguments_of_main(int argc, char** argv);

// Runs a behaviour of the tests of a command's settings; nothing for a name
// that is not one (command_children.cpp).
std::optional<int> run_command_child(const std::string& name,
                                     const std::vector<std::string>& arguments);

// Runs a behaviour that only this platform has; 125 for a name it does not know.
int run_platform_child(const std::string& name, const std::vector<std::string>& arguments);
