#pragma once

// Starting the test binary again as a child, and gathering what it says.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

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
