/*
 * Tests driver identity and the driver memo against a fresh temporary folder that the functions
 * take as the root of the file system. Folder creates that folder for each test, lays out render
 * nodes and vendor files under it, and deletes it afterwards. The identity test calls
 * gl_driver_identity repeatedly and compares each result with the previous one. The memo tests
 * write with remember_gl_driver and read back with recall_gl_driver, across matching and
 * non-matching identities, malformed files, details that are not UTF-8 and a missing folder.
 */
#include "host/platform/linux/gl_driver_memo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/platform/linux/gl_driver_identity.h"

namespace {

namespace fs = std::filesystem;
using host::GlDriver;

class Folder : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/gl-driver-XXXXXX";
        // mkdtemp fills in the XXXXXX of the local array in place, and the resulting name is
        // copied into root_.
        root_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates any missing parent folders, then replaces the file's whole content with text.
    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream{root_ / relative} << text;
    }

    // A render node as the kernel shows it under /sys/class/drm.
    void render_node(const std::string& name, const std::string& driver,
                     const std::string& device) {
        // The vendor file is always the same, so only the device and the driver link vary between
        // nodes.
        const auto node = root_ / "sys/class/drm" / name / "device";
        fs::create_directories(node);
        std::ofstream{node / "vendor"} << "0x8086\n";
        std::ofstream{node / "device"} << device << "\n";
        // The old link is removed first because creating a symlink fails where one already exists;
        // this is what lets a test re-point a node. From the device folder, the target climbs four
        // levels to root_/sys and ends in a dangling link named after the driver.
        fs::remove(node / "driver");
        fs::create_directory_symlink("../../../../bus/pci/drivers/" + driver, node / "driver");
    }

    fs::path root_;
};

using Identity = Folder;

TEST_F(Identity, ChangesWithTheDriverTheDeviceOrTheVendorFiles) {
    render_node("renderD128", "i915", "0x5917");
    write("usr/share/glvnd/egl_vendor.d/50_mesa.json", "{}");
    auto before = host::gl_driver_identity(root_);
    // Each call compares with the previous identity and then keeps the new one, so it reports only
    // changes since the last call. That is why the final two calls expect no change.
    const auto changed = [&] {
        auto now = host::gl_driver_identity(root_);
        const bool differs = now != before;
        before = std::move(now);
        return differs;
    };
    render_node("renderD128", "nvidia", "0x5917");
    EXPECT_TRUE(changed()) << "another kernel driver";
    render_node("renderD128", "nvidia", "0x1f82");
    EXPECT_TRUE(changed()) << "another device";
    write("etc/glvnd/egl_vendor.d/10_nvidia.json", "{}");
    EXPECT_TRUE(changed()) << "a vendor added";
    write("usr/share/glvnd/egl_vendor.d/50_mesa.json", "{\"a\":1}");
    EXPECT_TRUE(changed()) << "a vendor file updated";
    render_node("renderD129", "amdgpu", "0x15d8");
    EXPECT_TRUE(changed()) << "a second GPU";
    render_node("card0", "amdgpu", "0x15d8");
    EXPECT_FALSE(changed()) << "a display's node, not a render node";
    EXPECT_FALSE(changed()) << "nothing changed";
}

using Memo = Folder;

TEST_F(Memo, GivesBackWhatWasRememberedForTheSameIdentityAlone) {
    const auto file = root_ / "gl-driver.json";
    // All three states go to the same file, each write replacing the last.
    for (const auto& driver :
         {GlDriver{GlDriver::State::found, "llvmpipe (LLVM 15.0.6, 256 bits)"},
          GlDriver{GlDriver::State::absent, "no EGL display (EGL_BAD_PARAMETER)"},
          GlDriver{GlDriver::State::failing, "the driver's probe ended by signal 11"}}) {
        host::remember_gl_driver(file, "renderD128 i915\n", driver);
        const auto recalled = host::recall_gl_driver(file, "renderD128 i915\n");
        ASSERT_TRUE(recalled) << driver.detail;
        EXPECT_EQ(recalled->state, driver.state);
        EXPECT_EQ(recalled->detail, driver.detail);
        // A different identity recalls nothing, even with an entry stored.
        EXPECT_FALSE(host::recall_gl_driver(file, "renderD128 nvidia\n"));
    }
    // After three writes the folder holds a single entry, the memo itself.
    EXPECT_EQ(std::distance(fs::directory_iterator{root_}, fs::directory_iterator{}), 1)
        << "nothing left beside the file";
}

TEST_F(Memo, RecallsNothingFromAFileThatIsMissingOrNotAMemo) {
    const auto file = root_ / "gl-driver.json";
    // A missing file recalls nothing, even for an empty identity.
    EXPECT_FALSE(host::recall_gl_driver(file, ""));
    // The identity "" in these texts matches the query, so each rejection comes from the rest of
    // the content: not JSON, not an object, a field missing, a field of the wrong type, or an
    // unknown state.
    for (const auto* text :
         {"", "{", "[]", "{\"identity\":\"\"}", "{\"identity\":\"\",\"state\":\"found\"}",
          "{\"identity\":\"\",\"state\":\"broken\",\"detail\":\"x\"}",
          "{\"identity\":1,\"state\":\"found\",\"detail\":\"x\"}",
          "{\"identity\":\"\",\"state\":\"found\",\"detail\":2}"}) {
        write("gl-driver.json", text);
        EXPECT_FALSE(host::recall_gl_driver(file, "")) << text;
    }
}

TEST_F(Memo, KeepsANameThatIsNotUtf8Readable) {
    const auto file = root_ / "gl-driver.json";
    host::remember_gl_driver(file, "id", GlDriver{GlDriver::State::found, "GPU \xff\xfe"});
    const auto recalled = host::recall_gl_driver(file, "id");
    ASSERT_TRUE(recalled);
    // The two bytes that are not UTF-8 come back replaced, so the recalled detail differs from the
    // one that was stored.
    EXPECT_EQ(recalled->detail, "GPU \xef\xbf\xbd\xef\xbf\xbd");
}

TEST_F(Memo, WritesNothingWhereThereIsNoFolder) {
    // The missing folder is not created, and nothing is thrown to fail the test.
    const auto file = root_ / "absent" / "gl-driver.json";
    host::remember_gl_driver(file, "id", GlDriver{GlDriver::State::found, "llvmpipe"});
    EXPECT_FALSE(fs::exists(root_ / "absent"));
}

}  // namespace
