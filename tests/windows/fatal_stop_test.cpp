// Standard error and the fatal stop of a program of the GUI subsystem.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "probe_run.h"

namespace {

// The probe must be what the shell is: with no console of its own, its
// standard error reaches a reader only through a redirect.
TEST(GuiProgram, TheProbeIsOfTheGuiSubsystem) {
    std::ifstream file(probe_program(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GE(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    ASSERT_LE(static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64), bytes.size());
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
    EXPECT_EQ(headers->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// The report, then the fail-fast end with code 7 (fatal application exit):
// no exception handler, unhandled-exception filter or clean-up runs, and the
// status is the system's, STATUS_STACK_BUFFER_OVERRUN.
TEST(FatalStop, WritesOneReportThenEndsThroughFailFast) {
    const ProbeRun run = run_probe("fatal");
    ASSERT_EQ(run.start_error, "");
    ASSERT_TRUE(run.exit_code);
    EXPECT_EQ(static_cast<DWORD>(*run.exit_code), static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
    EXPECT_TRUE(std::regex_match(
        run.error, std::regex{"la coquille n'a pas pu démarrer: pas de fenêtre\n"
                              "    at tests/windows/probe\\.cpp:[0-9]+, in .*fatal.*\n"}))
        << run.error;
}

// With no standard error (started from the desktop), or one whose reader has
// gone, what is written is dropped and the program goes on.
TEST(WriteStderr, WithoutAReaderTheTextIsDroppedAndTheProgramGoesOn) {
    for (const char* behaviour : {"write-without-stderr", "write-to-a-reader-that-has-gone"}) {
        const ProbeRun run = run_probe(behaviour);
        ASSERT_EQ(run.start_error, "") << behaviour;
        EXPECT_EQ(run.exit_code, 0) << behaviour;
        EXPECT_EQ(run.error, "") << behaviour;
    }
}

}  // namespace
