#pragma once

// How the engine draws pages. The host chooses at start, for the machine it
// runs on, from what the machine's GL driver is: the application's own pages
// are always drawn without acceleration, which shows them soonest, and the
// other pages as well as that driver allows.

#include <cstdint>
#include <string>

namespace host {

// What the host found of the machine's GL driver at start.
struct GlDriver {
    enum class State : std::uint8_t {
        found,    // it made a context: detail is its renderer's name (GL_RENDERER)
        absent,   // the GL library offers no display at all: detail says why
        failing,  // it failed, crashed or did not answer while making a context: detail says how
    };
    State state = State::absent;
    std::string detail;
};

// How the engine draws a page.
enum class HardwareAcceleration : std::uint8_t {
    off,          // straight into the window's buffer, without layers
    compositing,  // in layers painted by the processor and composited through GL
    full,         // in layers painted and composited through GL
};

// How the pages that are not the application's own are drawn with this driver.
HardwareAcceleration acceleration_for(const GlDriver& driver);

}  // namespace host
