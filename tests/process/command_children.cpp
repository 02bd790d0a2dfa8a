// Children for the tests of a command's arguments, environment, folder and
// standard input: each says what it got, one line per item.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "children.h"

namespace {

// Built by appending: g++ 12 warns wrongly about "a" + string + "b" at -O3.
std::string between(std::string_view before, std::string_view text, std::string_view after) {
    std::string result{before};
    result.append(text).append(after);
    return result;
}

std::vector<std::string>& started_with() {
    static std::vector<std::string> arguments;
    return arguments;
}

int say_arguments() {
    for (const auto& argument : started_with()) {
        if (!write_all(ChildStream::output, between("[", argument, "]\n"))) {
            return 3;
        }
    }
    return 0;
}

int say_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return write_all(ChildStream::output, value != nullptr ? between("=", value, "\n") : "unset\n")
               ? 0
               : 3;
}

int say_folder() {
    return write_all(ChildStream::output,
                     std::filesystem::current_path().filename().string() + "\n")
               ? 0
               : 3;
}

// Counts the bytes of standard input up to its end, then says how many and
// the last line.
int count_input() {
    std::string line;
    std::string last;
    std::size_t bytes = 0;
    while (std::getline(std::cin, line)) {
        bytes += line.size() + 1;
        last = line;
    }
    return write_all(ChildStream::output, std::to_string(bytes) + " " + last + "\n") ? 0 : 3;
}

}  // namespace

void set_child_arguments(std::vector<std::string> arguments) {
    started_with() = std::move(arguments);
}

std::optional<int> run_command_child(const std::string& name,
                                     const std::vector<std::string>& arguments) {
    if (name == "say-arguments") {
        return say_arguments();
    }
    if (name == "say-variable" && arguments.size() == 1) {
        return say_variable(arguments[0]);
    }
    if (name == "say-folder") {
        return say_folder();
    }
    if (name == "count-input") {
        return count_input();
    }
    return std::nullopt;
}
