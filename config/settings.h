#pragma once

// The values that configure the program, in one place: the application
// context is built from them, and so are the executable's resources, the
// desktop files and the package (cmake/Settings.cmake reads them).

#include <string_view>

#include "host/hardware_acceleration.h"

namespace config {

inline constexpr std::string_view product_name = "TAVRO";
// The maker named in the executable's version resource.
inline constexpr std::string_view company_name = "tavro";
inline constexpr std::string_view version = "1.6.98";
// The day this version was released, YYYY-MM-DD: the package's changelog and
// the release in the desktop's metadata give it.
inline constexpr std::string_view release_date = "2026-12-15";

// Names the browser engine's data folder, so changing it starts pages afresh
// with no cookies and no stored data.
inline constexpr std::string_view identifier = "org.tavro.coquille";

// The label of the program's only window: the shell makes it and finds it
// again by it, and the access policy grants the bridge to it.
inline constexpr std::string_view main_window_label = "principale";

inline constexpr std::string_view authors = "";
inline constexpr std::string_view description = "TAVRO — poste hors ligne";
inline constexpr std::string_view package_name = "tavro-coquille";

// How the engine draws pages, in every window. Off: pages are painted
// straight into the window's buffer, and the engine skips probing the GL
// drivers at start. Measured with Xvfb on two 2-core machines without a GPU,
// against the same program with On (bench/startup/run.sh 10,
// bench/rendering/rendering.py BUILD_DIR 5):
//   start-up, exec to the waiting page's text on screen: 335 ms against 494
//   on the first (0.68x), 276 ms against 389 on the second (0.71x); whole
//   process tree PSS 0.72x to 0.73x (195 MB against 271); processor time
//   with the waiting page shown, 8 % of one core against 91 % to 104 %;
//   a heavier page (3,000-row table scrolled from script, animated cards):
//   frame interval p95 207 ms against 214 on the first (0.97x), 154 ms
//   against 131 on the second (1.18x); longest 186 to 225 ms against 1,360
//   to 1,550; median 143 to 152 ms against 63 to 99. Scrolling is steadier,
//   not faster, and takes two thirds of the processor time.
inline constexpr host::HardwareAcceleration hardware_acceleration = host::HardwareAcceleration::Off;

}  // namespace config
