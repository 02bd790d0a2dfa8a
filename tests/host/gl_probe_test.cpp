#include "host/platform/linux/gl_probe.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using host::GlDriver;

// glvnd takes its list of EGL drivers from this variable when it is set.
constexpr const char* vendor_list = "__EGL_VENDOR_LIBRARY_FILENAMES";

// The probe's child inherits the test's environment: the drivers glvnd
// loads there are the ones listed, for the test's time.
class Drivers : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/gl-probe-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        if (const char* value = ::getenv(vendor_list)) {
            former_ = value;
        }
    }
    void TearDown() override {
        if (former_) {
            ::setenv(vendor_list, former_->c_str(), 1);
        } else {
            ::unsetenv(vendor_list);
        }
        fs::remove_all(folder_);
    }

    void only(const std::string& library) {
        const auto description = folder_ / "vendor.json";
        std::ofstream{description} << R"({"file_format_version": "1.0.0", "ICD": {)"
                                   << R"("library_path": ")" << library << R"("}})";
        ::setenv(vendor_list, description.c_str(), 1);
    }

    static bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

    fs::path folder_;
    std::optional<std::string> former_;
};

// The machines that build and test the program have Mesa, which the engine needs.
TEST_F(Drivers, TheMachinesDriverNamesItsRenderer) {
    const auto driver = host::probe_gl_driver();
    ASSERT_TRUE(driver) << driver.error().message;
    EXPECT_EQ(driver->state, GlDriver::State::found) << driver->detail;
    EXPECT_FALSE(driver->detail.empty());
    EXPECT_TRUE(no_child_left());
}

TEST_F(Drivers, NoDriverAtAllIsAbsent) {
    ::setenv(vendor_list, (folder_ / "none.json").c_str(), 1);
    const auto driver = host::probe_gl_driver();
    ASSERT_TRUE(driver) << driver.error().message;
    EXPECT_EQ(driver->state, GlDriver::State::absent) << driver->detail;
    EXPECT_EQ(driver->detail, "no EGL display (EGL_BAD_PARAMETER)");
}

TEST_F(Drivers, ADriverThatCrashesIsFailingAndTheProgramGoesOn) {
    only(FAKE_EGL_CRASHING);
    const auto driver = host::probe_gl_driver();
    ASSERT_TRUE(driver) << driver.error().message;
    EXPECT_EQ(driver->state, GlDriver::State::failing);
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer's handler takes the fault and ends the probe with status 1.
    EXPECT_EQ(driver->detail, "the driver's probe ended with status 1 before it answered");
#else
    EXPECT_EQ(driver->detail, "the driver's probe ended by signal 11 (Segmentation fault)");
#endif
    EXPECT_TRUE(no_child_left());
}

TEST_F(Drivers, ADriverThatNeverAnswersIsLeftAtTheBoundAndEnded) {
    only(FAKE_EGL_HANGING);
    const auto driver = host::probe_gl_driver();
    ASSERT_FALSE(driver);
    EXPECT_EQ(driver.error().message, "the GL driver did not answer within 5 s");
    EXPECT_TRUE(no_child_left());
}

}  // namespace
