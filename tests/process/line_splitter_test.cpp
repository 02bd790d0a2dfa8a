// The line splitter over scripted reads, where every read boundary is exact.

#include "process/line_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>

#include "children.h"
#include "split_cases.h"

namespace {

using process::Error;
using process::LineSplitter;
using process::max_line_bytes;

// Hands out each chunk as a pipe holding it would: at most a buffer's worth
// per read. Then the end of the stream, or the failure if one is given.
process::ReadSome scripted_reads(std::vector<std::string> chunks,
                                 std::optional<Error> failure = std::nullopt) {
    // The chunks sit in a deque so the front can be dropped once used up. A chunk longer than the
    // buffer is served over several reads: a 10000-byte chunk read through an 8192-byte buffer
    // gives 8192 bytes, then 1808. Once the chunks run out, every later call returns the failure
    // if one was given, or 0 for the end of the stream.
    return [chunks = std::deque<std::string>(chunks.begin(), chunks.end()),
            failure](std::span<char> buffer) mutable -> std::expected<std::size_t, Error> {
        if (chunks.empty()) {
            if (failure) {
                return std::unexpected(*failure);
            }
            return 0;
        }
        std::string& chunk = chunks.front();
        const std::size_t count = std::min(chunk.size(), buffer.size());
        std::copy_n(chunk.begin(), count, buffer.begin());
        chunk.erase(0, count);
        if (chunk.empty()) {
            chunks.pop_front();
        }
        return count;
    };
}

struct Split {
    std::vector<std::string> lines;
    std::optional<std::string> failure;
};

// split calls next until it gets an error, which is kept as the failure, or an empty optional,
// which marks the end of the stream. Each value in between is one line, kept in order.
Split split(std::vector<std::string> chunks, std::optional<Error> failure = std::nullopt) {
    LineSplitter splitter(scripted_reads(std::move(chunks), std::move(failure)));
    Split result;
    for (;;) {
        auto line = splitter.next();
        if (!line) {
            result.failure = line.error().message;
            return result;
        }
        // next yields expected<optional<string>>: the outer level carries a failed read, and the
        // inner level's absence means the stream has ended.
        if (!*line) {
            return result;
        }
        result.lines.push_back(std::move(**line));
    }
}

std::string joined(const std::vector<std::string>& parts) {
    return std::accumulate(parts.begin(), parts.end(), std::string{});
}

// Every position gets its own pattern_byte, so a byte lost, repeated or moved inside a long line
// changes the text and fails the comparison.
std::string pattern(std::size_t bytes) {
    std::string text(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        text[i] = pattern_byte(i);
    }
    return text;
}

std::vector<std::size_t> sizes(const std::vector<std::string>& lines) {
    std::vector<std::size_t> result;
    for (const std::string& line : lines) {
        result.push_back(line.size());
    }
    return result;
}

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, CutsLinesAtTheRightBytes) {
    const Split result = split(GetParam().writes);
    EXPECT_EQ(result.lines, GetParam().lines);
    EXPECT_EQ(result.failure, std::nullopt);
    // Joining both sides checks that the cuts neither lose nor add a byte, whatever the table
    // expects.
    EXPECT_EQ(joined(result.lines), joined(GetParam().writes));
}

INSTANTIATE_TEST_SUITE_P(LineSplitter, SplitTable, testing::ValuesIn(split_cases()),
                         [](const auto& test) { return test.param.name; });

// What only exact read boundaries inside one write can show.
TEST(LineSplitter, CrLfCutByTheEndOfTheBufferMakesTwoLines) {
    // 8191 'x' plus "\r\n" is 8193 bytes. The first 8192-byte read ends just after the '\r', and
    // the splitter does not hold that '\r' back, so the '\n' comes as a line of its own.
    const std::string line = std::string(8191, 'x') + "\r\n";
    EXPECT_EQ(split({line}).lines, (std::vector<std::string>{line.substr(0, 8192), "\n"}));
}

TEST(LineSplitter, ALongLineComesInPiecesOfTheBoundAndLosesNoByte) {
    // 2 * max_line_bytes + 10 pattern bytes plus '\n', fed in 8192-byte writes, must come out as
    // two full pieces of max_line_bytes and a last piece of 11: the 10 remaining bytes and the
    // newline.
    const std::string line = pattern(2 * max_line_bytes + 10) + "\n";
    std::vector<std::string> writes;
    for (std::size_t at = 0; at < line.size(); at += 8192) {
        writes.push_back(line.substr(at, 8192));
    }
    const Split result = split(writes);
    EXPECT_EQ(sizes(result.lines), (std::vector<std::size_t>{max_line_bytes, max_line_bytes, 11}));
    EXPECT_TRUE(joined(result.lines) == line);
}

TEST(LineSplitter, TheBoundCountsTheTerminator) {
    struct Case {
        std::string line;
        std::vector<std::size_t> pieces;
    };
    // The bound includes the terminator. max-1 bytes plus '\n' fill exactly one piece. max bytes
    // plus '\n' leave the '\n' alone. With "\r\n", the '\r' fills the piece. An unterminated line
    // of max+5 bytes splits into max and 5.
    const Case cases[] = {
        {pattern(max_line_bytes - 1) + "\n", {max_line_bytes}},
        {pattern(max_line_bytes) + "\n", {max_line_bytes, 1}},
        {pattern(max_line_bytes - 1) + "\r\n", {max_line_bytes, 1}},
        {pattern(max_line_bytes + 5), {max_line_bytes, 5}},
    };
    for (const Case& c : cases) {
        const Split result = split({c.line});
        EXPECT_EQ(sizes(result.lines), c.pieces) << "line of " << c.line.size() << " bytes";
        EXPECT_TRUE(joined(result.lines) == c.line);
    }
}

TEST(LineSplitter, AFailedReadComesAfterTheLineInProgress) {
    // The unterminated "part" is delivered before the error, so nothing read before the failure is
    // lost.
    const Split result = split({"whole\npart"}, Error{"Input/output error"});
    EXPECT_EQ(result.lines, (std::vector<std::string>{"whole\n", "part"}));
    EXPECT_EQ(result.failure, "Input/output error");
}

TEST(LineSplitter, DiscardingReadsTheStreamToItsEnd) {
    int reads = 0;
    // The reader fills the whole buffer on its first three calls and returns 0 from then on.
    // discard_rest must keep reading until that end, which takes four calls, and next afterwards
    // reports the end of the stream, not a failure.
    LineSplitter splitter([&reads](std::span<char> buffer) -> std::expected<std::size_t, Error> {
        return ++reads <= 3 ? buffer.size() : 0;
    });
    splitter.discard_rest();
    EXPECT_EQ(reads, 4);
    const auto after = splitter.next();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, std::nullopt);
}

}  // namespace
