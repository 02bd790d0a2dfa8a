#pragma once

// Starting the test binary again as a child, and gathering what it says.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/process.h"

// A new empty folder, removed with its contents at the end of the test.
class TemporaryFolder {
  public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Starts this test binary as a child doing `behaviour` (see children.h).
std::expected<process::Spawned, process::Error> spawn_child(std::string_view behaviour);

struct Collected {
    std::vector<std::string> output;
    std::vector<std::string> error;
    std::vector<std::string> failures;
    std::optional<process::Terminated> terminated;
    int events_after_termination = 0;
};

// Receives every event until the channel is closed.
Collected collect(process::Receiver& events);

// Receives one event and says what it is: the line itself for a
// standard-output line, a tag and the text for the others.
std::string next_event(process::Receiver& events);

// How a child ends, as the termination event tells it.
struct TerminationCase {
    std::string behaviour;
    std::optional<int> code;
    std::optional<int> signal;
};

// A program that cannot be started, and the descriptions of the error that
// are right for it (the system's own wording).
struct UnstartableCase {
    std::string name;
    std::filesystem::path program;
    std::vector<std::string> descriptions;
};

// Each platform's files (linux/, windows/) give the tests these.

// Sets the process up as the shell runs.
void set_up_like_the_shell();

// This test binary's own file.
std::filesystem::path this_program();

// Sets, or with nothing removes, the variable that the next child inherits.
void set_child_variable(std::optional<std::string_view> behaviour);

// The termination of a child that the facility killed.
process::Terminated killed_termination();

// Terminations only this platform has.
std::vector<TerminationCase> platform_termination_cases();

// Programs that cannot be started, made in the folder.
std::vector<UnstartableCase> unstartable_programs(const std::filesystem::path& folder);

// Watches a process for its end. Made while the facility still holds the
// process, so that its id names that process and no other.
class EndWatch {
  public:
    explicit EndWatch(int pid);
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;
    ~EndWatch();
    bool valid() const;
    bool ends_within(std::chrono::milliseconds bound) const;

  private:
    std::intptr_t native_;
};
