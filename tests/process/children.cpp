/*
 * Child side of the process tests: run_child splits the behaviour text "NAME ARG..." on
 * whitespace, then tries the behaviours here, then those of command_children.cpp, and last the
 * platform's own, which answer 125 for an unknown name. Each behaviour writes through the
 * platform's write_all and returns its exit status: 0 when all went well, 3 as soon as a write
 * fails.
 */
#include "children.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "split_cases.h"

namespace {

using namespace std::chrono_literals;

// Writes the pieces of the split case at that index, and after each waits until the reader has
// emptied the pipe, so that every piece comes to the reader in a read of its own; at() throws for
// an index past the cases.
int split(std::size_t index, ChildStream stream) {
    for (const std::string& bytes : split_cases().at(index).writes) {
        if (!write_all(stream, bytes) || !wait_until_drained(stream)) {
            return 3;
        }
    }
    return 0;
}

// Alternates the two streams, so count lines go to each: "out 0", "err 0", "out 1" and so on.
int lines(int count) {
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        if (!write_all(ChildStream::output, "out " + number + "\n") ||
            !write_all(ChildStream::error, "err " + number + "\n")) {
            return 3;
        }
    }
    return 0;
}

// Pattern bytes hold no LF or CR, so this is exactly one line of bytes + 1 bytes with its LF.
int long_line(std::size_t bytes) {
    std::string line(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        line[i] = pattern_byte(i);
    }
    line += '\n';
    return write_all(ChildStream::output, line) ? 0 : 3;
}

// Writes much more than the pipes hold, then leaves a mark that all of it
// was written.
int flood(std::size_t bytes, const std::string& mark) {
    std::string block;
    while (block.size() < 65536) {
        block += "a line of the flood\n";
    }
    // Only whole blocks are written, so each stream gets the size rounded up to a block: the block
    // is 3277 lines of 20 bytes, 65540 bytes, and a size of 0 writes nothing.
    for (std::size_t written = 0; written < bytes; written += block.size()) {
        if (!write_all(ChildStream::output, block) || !write_all(ChildStream::error, block)) {
            return 3;
        }
    }
    // Reached only if every write succeeded, so the mark proves all the flood went out.
    std::ofstream{mark} << "written\n";
    return 0;
}

// The "ready" line tells the test that the child runs; the sleep is longer than patience, so the
// test has to end the child itself.
int sleep_after_ready() {
    if (!write_all(ChildStream::output, "ready\n")) {
        return 3;
    }
    std::this_thread::sleep_for(60s);
    return 0;
}

}  // namespace

int run_child(std::string_view behaviour) {
    std::istringstream words{std::string(behaviour)};
    std::string name;
    words >> name;
    const std::vector<std::string> arguments(std::istream_iterator<std::string>(words), {});
    // A missing argument counts as 0; std::stoll throws for one that is not a number.
    const auto number = [&arguments](std::size_t index) {
        return index < arguments.size() ? std::stoll(arguments[index]) : 0;
    };
    if (name == "split") {
        return split(static_cast<std::size_t>(number(0)), static_cast<ChildStream>(number(1)));
    }
    if (name == "lines") {
        return lines(static_cast<int>(number(0)));
    }
    if (name == "long-line") {
        return long_line(static_cast<std::size_t>(number(0)));
    }
    // With any other count of arguments, "flood" falls through to the other runners.
    if (name == "flood" && arguments.size() == 2) {
        return flood(static_cast<std::size_t>(number(0)), arguments[1]);
    }
    if (name == "exit") {
        return static_cast<int>(number(0));
    }
    if (name == "sleep") {
        return sleep_after_ready();
    }
    // Command behaviours answer nothing for a name they do not have, which leaves it to the
    // platform's.
    if (auto status = run_command_child(name, arguments)) {
        return *status;
    }
    return run_platform_child(name, arguments);
}
