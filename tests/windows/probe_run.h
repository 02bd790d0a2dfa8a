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

// Starts the probe doing `behaviour`, and waits for its end.
ProbeRun run_probe(std::string_view behaviour);
