#pragma once

// The application context: everything that configures the host, compiled into
// the program and handed to the host once, at start. Read-only afterwards.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/assets.h"
#include "host/policy.h"
#include "host/semver.h"

namespace host {

// A window the host creates by itself when its run loop starts.
struct WindowConfig {
    std::string label;
    std::string page;  // application-local page
};

struct Settings {
    std::string product_name;
    std::string version;
    std::string identifier;  // reverse-domain; names the browser data folder
    std::vector<WindowConfig> windows_at_start;
    bool global_bridge = false;  // inject the bridge scripts into every page
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// 16 x 16, four bytes per pixel (red, green, blue, alpha), rows from the top.
struct Icon {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;
};

struct AppContext {
    Settings settings;
    PackageInfo package;
    AssetTable assets;
    Icon default_window_icon;
    std::vector<std::string_view> bridge_scripts;  // injected in this order
    Policy policy;
};

}  // namespace host
