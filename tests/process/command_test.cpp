// A command's arguments, environment and working folder reach the program,
// and the shell writes to the program's standard input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "children.h"
#include "process/process.h"
#include "support.h"

namespace {

// Runs the test program again, with the child variable naming the behaviour its child is to run.
process::Command child_command(std::string_view behaviour) {
    process::Command command{this_program()};
    command.env(child_variable, std::string{behaviour});
    return command;
}

// Spawns the command and collects all its events; when spawning fails, the failure is recorded and
// an empty result is returned.
Collected run(const process::Command& command) {
    auto spawned = process::spawn(command);
    if (!spawned) {
        ADD_FAILURE() << spawned.error().message;
        return {};
    }
    return collect(spawned->events);
}

// The child says each argument between brackets on a line of its own, so an empty argument comes
// back as "[]".
TEST(Command, ArgumentsReachTheProgramAsTheyWereGiven) {
    // Spaces, quotes, backslashes and empty arguments must survive the
    // platform's way of passing them.
    const std::vector<std::string> arguments = {
        "plain",     "two words", "a \"quoted\" word", "back\\slash", "ends\\", "ends\\\\", "",
        "tab\there", "é"};
    auto command = child_command("say-arguments");
    for (const auto& argument : arguments) {
        command.arg(argument);
    }
    auto said = run(command);
    std::vector<std::string> expected;
    for (const auto& argument : arguments) {
        expected.push_back(std::string{"["}.append(argument).append("]\n"));
    }
    EXPECT_EQ(said.output, expected);
}

// The inherited variable names the behaviour "exit 3"; the command's own value replaces it, and of
// two values for one name the last one wins, hence "=second".
TEST(Command, VariablesAreSetOverTheInheritedOnesAndTheRestIsInherited) {
    // The inherited behaviour would exit with 3: the one set over it runs.
    set_child_variable("exit 3");
    auto set = run(child_command("say-variable COQUILLE_TEST_VALUE")
                       .env("COQUILLE_TEST_VALUE", "first")
                       .env("COQUILLE_TEST_VALUE", "second"));
    EXPECT_EQ(set.output, std::vector<std::string>{"=second\n"});

    // This command sets no behaviour, so the inherited one runs, and PATH, which the command does
    // not set, reaches the child as the test has it.
    set_child_variable("say-variable PATH");
    auto inherited = run(process::Command{this_program()}.env("COQUILLE_TEST_VALUE", "x"));
    // Unset again, so that later tests do not inherit a behaviour.
    set_child_variable(std::nullopt);
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(inherited.output,
              std::vector<std::string>{std::string{"="}.append(path).append("\n")});
}

TEST(Command, TheProgramStartsInTheFolderGiven) {
    TemporaryFolder folder;
    auto said = run(child_command("say-folder").current_dir(folder.path()));
    EXPECT_EQ(said.output, std::vector<std::string>{folder.path().filename().string() + "\n"});

    // A folder that does not exist makes spawn itself fail.
    auto missing = process::spawn(child_command("say-folder").current_dir(folder.path() / "none"));
    EXPECT_FALSE(missing);
}

TEST(Input, WritesReachTheProgramAndItsEndComesWhenTheLastCopyGoes) {
    auto spawned = process::spawn(child_command("count-input"));
    ASSERT_TRUE(spawned) << spawned.error().message;
    // The input can be taken once; a second take gives nothing.
    auto input = spawned->child.take_input();
    ASSERT_TRUE(input);
    EXPECT_FALSE(spawned->child.take_input()) << "the input was taken twice";

    // Far more than a pipe holds: the write waits while the program reads.
    const std::string line(999, 'x');
    // 2000 lines of 1000 bytes plus "last\n" make 2000005 bytes, the number count_input reports,
    // since it adds one byte per line for its LF.
    std::string bytes;
    for (int i = 0; i < 2000; ++i) {
        bytes += line + "\n";
    }
    bytes += "last\n";
    ASSERT_TRUE(input->write(bytes));
    // Dropping the only copy closes the input, so the child's reading loop ends and it reports.
    input.reset();
    auto said = collect(spawned->events);
    EXPECT_EQ(said.output, std::vector<std::string>{std::to_string(bytes.size()) + " last\n"});
}

TEST(Input, AWriteAfterTheProgramEndedFailsAndEndsNothing) {
    auto spawned = process::spawn(child_command("exit 0"));
    ASSERT_TRUE(spawned) << spawned.error().message;
    auto input = spawned->child.take_input();
    ASSERT_TRUE(input);
    auto said = collect(spawned->events);
    ASSERT_TRUE(said.terminated);
    // The program has ended, so the write returns this error and the test process goes on.
    auto written = input->write("nobody reads this\n");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "the program's standard input is closed");
}

TEST(Input, KillingTheChildReleasesAWriterThatWaits) {
    auto spawned = process::spawn(child_command("sleep"));
    ASSERT_TRUE(spawned) << spawned.error().message;
    // Waiting for "ready" makes sure the child runs before the writer starts.
    ASSERT_EQ(next_event(spawned->events), "ready\n");
    auto input = spawned->child.take_input();
    ASSERT_TRUE(input);
    // The sleeping child reads nothing: this write fills the pipe and waits
    // until the kill closes its other end.
    std::expected<void, process::Error> written;
    std::thread writer([&] { written = input->write(std::string(4 * 1024 * 1024, 'x')); });
    // kill takes the child by rvalue; once the pipe's reading end is closed, the waiting write
    // fails.
    ASSERT_TRUE(std::move(spawned->child).kill());
    writer.join();
    EXPECT_FALSE(written);
    // The remaining events are read to their end, so the ended child is collected.
    collect(spawned->events);
}

}  // namespace
