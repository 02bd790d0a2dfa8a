#include "host/hardware_acceleration.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace host {

namespace {

// Renderers that draw on the processor, as they name themselves: Mesa's
// llvmpipe (also under zink, on lavapipe), softpipe and swrast ("Software
// Rasterizer"), Google's SwiftShader, and the WARP device of Windows' GL
// layer under WSL ("D3D12 (Microsoft Basic Render Driver)").
constexpr std::array<std::string_view, 6> software_renderers = {
    "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "basic render driver",
};

std::string lower(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

bool draws_on_the_processor(std::string_view renderer) {
    const auto name = lower(renderer);
    return std::ranges::any_of(software_renderers, [&](std::string_view software) {
        return name.find(software) != std::string::npos;
    });
}

}  // namespace

// With a GL that draws on the processor, layers painted by the processor and
// composited through GL scroll a heavy page best. Measured under Xvfb on a
// machine without a GPU (llvmpipe), two of its processors, taking turns with
// the bare engine in each mode and Chromium in app mode
// (bench/rendering/rendering.py BUILD_DIR 3 --cpus=4,5), frames in 10 s of
// scrolling and their 95th-percentile interval:
//   a 3,000-row table under sticky headers: 109 frames, 133 ms, against 52
//   frames and 228 ms without acceleration, 83 and 201 ms all through GL,
//   and Chromium's 245 and 100 ms; 164 % of a processor against 104 %;
//   600 cards with images under an animated header, a page that scrolls
//   with nothing fixed: 392 frames, 34 ms, against 575 and 23 ms without
//   acceleration (half the processor time), 253 and 49 ms through GL, and
//   Chromium's 567 and 33 ms: composing whole frames on the processor costs
//   more than painting such a page straight.
// Being ready to composite costs the start the engine's check of its GL
// (bench/startup/run.sh 10 under taskset -c 4,5): the waiting page's text
// in 508 ms against 422 with nothing ever accelerated, the bare engine's 476
// and Chromium's 605; process tree PSS 140 MB, 0.41 of Chromium's.
HardwareAcceleration acceleration_for(const GlDriver& driver) {
    if (driver.state != GlDriver::State::found) {
        return HardwareAcceleration::off;
    }
    return draws_on_the_processor(driver.detail) ? HardwareAcceleration::compositing
                                                 : HardwareAcceleration::full;
}

}  // namespace host
