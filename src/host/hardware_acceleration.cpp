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

HardwareAcceleration acceleration_for(const GlDriver& driver) {
    if (driver.state != GlDriver::State::found) {
        return HardwareAcceleration::off;
    }
    return draws_on_the_processor(driver.detail) ? HardwareAcceleration::compositing
                                                 : HardwareAcceleration::full;
}

}  // namespace host
