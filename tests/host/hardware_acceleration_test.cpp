/*
 * Checks that host::acceleration_for turns a probed GL driver into an acceleration level:
 * renderers that draw on the processor give compositing, renderers of a GPU give full, and a
 * driver that is absent or failing gives off. Each Case pairs a GlDriver with the level expected
 * for it, and the parameterized test calls acceleration_for once per row of the table.
 */
#include "host/hardware_acceleration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::GlDriver;
using host::HardwareAcceleration;

// One row: the driver as the probe would report it, and the level acceleration_for must return for
// it.
struct Case {
    GlDriver driver;
    HardwareAcceleration expected;
};

class Acceleration : public testing::TestWithParam<Case> {};

TEST_P(Acceleration, FollowsWhatTheDriverIs) {
    EXPECT_EQ(host::acceleration_for(GetParam().driver), GetParam().expected);
}

// A driver in the found state, whose detail is the renderer string, as the probe reports a driver
// that answers.
GlDriver found(std::string renderer) {
    return GlDriver{GlDriver::State::found, std::move(renderer)};
}

// The processor rows include a renderer wrapped in another (zink over llvmpipe) and one in upper
// case (LLVMPIPE). virgl and D3D12 count as a GPU when they name real hardware. The failing row
// whose detail is just "llvmpipe" shows that the state is looked at before the detail.
INSTANTIATE_TEST_SUITE_P(
    Renderers, Acceleration,
    testing::Values(
        // Renderers that draw on the processor: layers painted there, composited by GL.
        Case{found("llvmpipe (LLVM 15.0.6, 256 bits)"), HardwareAcceleration::compositing},
        Case{found("softpipe"), HardwareAcceleration::compositing},
        Case{found("swrast"), HardwareAcceleration::compositing},
        Case{found("Software Rasterizer"), HardwareAcceleration::compositing},
        Case{found("zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))"),
             HardwareAcceleration::compositing},
        Case{found("Google SwiftShader"), HardwareAcceleration::compositing},
        Case{found("D3D12 (Microsoft Basic Render Driver)"), HardwareAcceleration::compositing},
        Case{found("LLVMPIPE (LLVM 19.1.7, 256 bits)"), HardwareAcceleration::compositing},
        // A GPU's: everything through GL.
        Case{found("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), HardwareAcceleration::full},
        Case{found("Mesa Intel(R) HD Graphics 4000 (IVB GT2)"), HardwareAcceleration::full},
        Case{found("AMD Radeon Vega 8 Graphics (radeonsi, raven, LLVM 15.0.6, DRM 3.49)"),
             HardwareAcceleration::full},
        Case{found("NVIDIA GeForce GT 730/PCIe/SSE2"), HardwareAcceleration::full},
        Case{found("NV106"), HardwareAcceleration::full},
        Case{found("virgl (Intel(R) UHD Graphics 620 (KBL GT2))"), HardwareAcceleration::full},
        Case{found("D3D12 (Intel(R) UHD Graphics 620)"), HardwareAcceleration::full},
        // No driver, or one that fails: nothing accelerated, whatever its detail says.
        Case{GlDriver{GlDriver::State::absent, "no EGL display (EGL_BAD_PARAMETER)"},
             HardwareAcceleration::off},
        Case{GlDriver{GlDriver::State::failing,
                      "the EGL display does not start (EGL_NOT_INITIALIZED)"},
             HardwareAcceleration::off},
        Case{GlDriver{GlDriver::State::failing,
                      "the driver's probe ended by signal 11 (Segmentation fault)"},
             HardwareAcceleration::off},
        Case{GlDriver{GlDriver::State::failing, "llvmpipe"}, HardwareAcceleration::off},
        Case{GlDriver{GlDriver::State::failing, "the GL driver did not answer within 5 s"},
             HardwareAcceleration::off}));

}  // namespace
