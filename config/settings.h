#pragma once

// The values that configure the program, in one place: the application
// context is built from them, and so are the executable's resources, the
// desktop files and the package (cmake/Settings.cmake reads them).

#include <string_view>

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

}  // namespace config
