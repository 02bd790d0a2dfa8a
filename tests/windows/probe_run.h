#pragma once

// Runs the stand-in for the shell's executable (probe.cpp) through the
// child-process facility, and gathers what it says.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The probe beside this test binary.
std::filesystem::path probe_program();

// The folder of this test binary.
std::filesystem::path test_folder();

struct ProbeRun {
    std::string start_error;  // empty when the probe started
    std::vector<std::string> output;
    std::string error;  // all of standard error
    std::optional<int> exit_code;
};

// Starts the program (the probe or a copy of it) doing `behaviour`, and waits
// for its end.
ProbeRun run_probe(std::string_view behaviour,
                   const std::filesystem::path& program = probe_program());

// A new empty folder, removed with its contents at the end of the test.
class ScratchFolder {
  public:
    explicit ScratchFolder(std::wstring_view name);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string utf8_of(const std::filesystem::path& path);
