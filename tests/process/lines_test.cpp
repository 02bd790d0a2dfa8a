// Lines of real children, through real pipes, as the receiver gets them.

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <tuple>

#include "children.h"
#include "process/process.h"
#include "split_cases.h"
#include "support.h"

namespace {

using process::max_line_bytes;

// Each parameter pairs an index into split_cases with the stream to write to. The child receives
// both in its command line, the stream as its integer value.
class SplitsOfAChild : public testing::TestWithParam<std::tuple<std::size_t, ChildStream>> {};

TEST_P(SplitsOfAChild, CutsLinesAtTheRightBytes) {
    const auto [index, stream] = GetParam();
    const SplitCase& split = split_cases().at(index);
    auto spawned = spawn_child("split " + std::to_string(index) + " " +
                               std::to_string(static_cast<int>(stream)));
    ASSERT_TRUE(spawned) << spawned.error().message;
    const Collected got = collect(spawned->events);
    // The case's lines must arrive on the chosen stream alone, with nothing on the other.
    const auto& lines = stream == ChildStream::output ? got.output : got.error;
    const auto& other = stream == ChildStream::output ? got.error : got.output;
    EXPECT_EQ(lines, split.lines);
    EXPECT_TRUE(other.empty());
    EXPECT_TRUE(got.failures.empty());
    ASSERT_TRUE(got.terminated);
    EXPECT_EQ(got.terminated->code, 0);
}

// Combine runs every split case once on stdout and once on stderr, and the name gets a suffix
// telling which.
INSTANTIATE_TEST_SUITE_P(Process, SplitsOfAChild,
                         testing::Combine(testing::Range(std::size_t{0}, split_cases().size()),
                                          testing::Values(ChildStream::output, ChildStream::error)),
                         [](const auto& test) {
                             return split_cases().at(std::get<0>(test.param)).name +
                                    (std::get<1>(test.param) == ChildStream::output ? "_on_stdout"
                                                                                    : "_on_stderr");
                         });

// The child writes both streams and exits at once, long before the test has
// taken its lines: the termination must still wait for all of them.
TEST(Process, LinesKeepTheirOrderAndTheTerminationComesLast) {
    // 3000 lines per stream is enough that the child exits while many lines are still unread.
    // Every line is checked in place, so a reordering or a loss within either stream fails.
    // events_after_termination being zero shows the termination came last.
    constexpr int count = 3000;
    auto spawned = spawn_child("lines " + std::to_string(count));
    ASSERT_TRUE(spawned) << spawned.error().message;
    const Collected got = collect(spawned->events);
    ASSERT_EQ(got.output.size(), count);
    ASSERT_EQ(got.error.size(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(got.output[i], "out " + std::to_string(i) + "\n");
        ASSERT_EQ(got.error[i], "err " + std::to_string(i) + "\n");
    }
    ASSERT_TRUE(got.terminated);
    EXPECT_EQ(got.terminated->code, 0);
    EXPECT_EQ(got.events_after_termination, 0);
}

TEST(Process, ALineOfSeveralMegabytesComesInPiecesOfTheBound) {
    // 3 * max_line_bytes + 12345 bytes plus the newline arrive as three pieces of max_line_bytes
    // and a fourth of 12346 bytes.
    const std::size_t bytes = 3 * max_line_bytes + 12345;
    auto spawned = spawn_child("long-line " + std::to_string(bytes));
    ASSERT_TRUE(spawned) << spawned.error().message;
    const Collected got = collect(spawned->events);
    ASSERT_EQ(got.output.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got.output[i].size(), max_line_bytes) << "piece " << i;
    }
    const std::string line = std::accumulate(got.output.begin(), got.output.end(), std::string{});
    ASSERT_EQ(line.size(), bytes + 1);
    EXPECT_EQ(line.back(), '\n');
    // Scanning for the first mismatch reports the single position where the pattern breaks, not
    // one failure for each byte of several megabytes.
    std::size_t first_wrong = 0;
    while (first_wrong < bytes && line[first_wrong] == pattern_byte(first_wrong)) {
        ++first_wrong;
    }
    EXPECT_EQ(first_wrong, bytes);
}

// The readers must go on reading: a reader that closed its pipe instead would
// also free the child, but cut its writes short.
TEST(Process, AChildWritingMuchStillEndsWhenTheReceiverIsDroppedEarly) {
    TemporaryFolder folder;
    const auto mark = folder.path() / "all-written";
    // The child writes 16 MiB across its streams and creates the mark file only after the last
    // write succeeds.
    auto spawned = spawn_child("flood " + std::to_string(16 * 1024 * 1024) + " " + mark.string());
    ASSERT_TRUE(spawned) << spawned.error().message;
    const EndWatch end(spawned->child.pid());
    ASSERT_TRUE(end.valid());
    // Receiving one event first means the child has started writing before the receiver is
    // dropped.
    EXPECT_NE(next_event(spawned->events), "<closed>");
    { process::Receiver dropped = std::move(spawned->events); }
    EXPECT_TRUE(end.ends_within(std::chrono::seconds(30))) << "the child is blocked on a full pipe";
    // The mark is checked along with the child's end, since a child that ends without having
    // written everything would also pass the first check.
    EXPECT_TRUE(std::filesystem::exists(mark)) << "the child could not write all it had";
}

}  // namespace
