#include "process/line_splitter.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace process {
namespace {

constexpr std::size_t not_found = std::string_view::npos;

// Where the line ends in `unused` (just past its terminator), or not_found.
std::size_t end_of_line(std::string_view unused) {
    std::size_t terminator = unused.find('\n');
    if (terminator == not_found) {
        terminator = unused.find('\r');
    }
    return terminator == not_found ? not_found : terminator + 1;
}

}  // namespace

LineSplitter::LineSplitter(ReadSome read) : read_(std::move(read)) {}

std::expected<std::optional<std::string>, Error> LineSplitter::next() {
    for (;;) {
        if (std::optional<std::string> line = take_line()) {
            return line;
        }
        if (ended_) {
            if (failure_) {
                return std::unexpected(*failure_);
            }
            return std::nullopt;
        }
        // Everything read so far is used: read again.
        std::expected<std::size_t, Error> count = read_(buffer_);
        if (count && *count > 0) {
            start_ = 0;
            end_ = *count;
            continue;
        }
        ended_ = true;
        if (!count) {
            failure_ = std::move(count.error());
        }
        if (!line_.empty()) {
            return std::exchange(line_, std::string{});
        }
    }
}

// Moves bytes from the unused part into the line in progress, up to the end
// of the line or the bound, and returns the line once it is complete or has
// reached the bound. Cutting at the bound never moves where a line ends: the
// rest of the unused part holds the same first LF, or the same first CR.
std::optional<std::string> LineSplitter::take_line() {
    const std::string_view unused(buffer_.data() + start_, end_ - start_);
    const std::size_t line_end = end_of_line(unused);
    const std::size_t take = std::min({line_end, unused.size(), max_line_bytes - line_.size()});
    line_.append(unused.substr(0, take));
    start_ += take;
    if (take == line_end || line_.size() == max_line_bytes) {
        return std::exchange(line_, std::string{});
    }
    return std::nullopt;
}

void LineSplitter::discard_rest() {
    start_ = end_;
    line_.clear();
    while (!ended_) {
        std::expected<std::size_t, Error> count = read_(buffer_);
        ended_ = !count || *count == 0;
    }
}

}  // namespace process
