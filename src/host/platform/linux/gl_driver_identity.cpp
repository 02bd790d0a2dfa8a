/*
 * Builds a text fingerprint of the GL driver setup from a few file system reads under a given
 * root. It has one line for each DRM render node, giving its kernel driver and its PCI vendor and
 * device, and one line for each glvnd EGL vendor file, giving its size and modification time. Both
 * listings are sorted, so the same setup always gives the same string.
 */
#include "host/platform/linux/gl_driver_identity.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {

namespace {

namespace fs = std::filesystem;

// The folders where glvnd finds its EGL drivers' descriptions.
constexpr std::array<std::string_view, 2> vendor_folders = {"etc/glvnd/egl_vendor.d",
                                                            "usr/share/glvnd/egl_vendor.d"};

// A folder that is missing or unreadable gives an empty list, and an error part way through stops
// the listing quietly. The sort makes the order independent of the order the directory returns.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry{folder, error}, end; !error && entry != end;
         entry.increment(error)) {
        found.push_back(entry->path());
    }
    std::ranges::sort(found);
    return found;
}

// The first line of a small file of the kernel's, or "-" when there is none.
std::string first_line(const fs::path& file) {
    std::ifstream in{file};
    std::string line;
    // A "-" keeps the line's fields in place when a file is missing or empty.
    return std::getline(in, line) ? line : "-";
}

std::string render_nodes(const fs::path& root) {
    std::string lines;
    for (const auto& node : entries(root / "sys/class/drm")) {
        if (!node.filename().string().starts_with("renderD")) {
            continue;
        }
        std::error_code error;
        // The last part of the device's driver symlink names the kernel driver, giving a line of
        // the form "renderD128 <driver> <vendor> <device>".
        const auto driver = fs::read_symlink(node / "device" / "driver", error);
        lines += node.filename().string() + " " + (error ? "-" : driver.filename().string()) + " " +
                 first_line(node / "device" / "vendor") + " " +
                 first_line(node / "device" / "device") + "\n";
    }
    return lines;
}

std::string vendor_files(const fs::path& root) {
    std::string lines;
    for (const auto folder : vendor_folders) {
        for (const auto& file : entries(root / folder)) {
            struct stat facts {};
            // A file that vanished or cannot be stat'ed is left out.
            if (::stat(file.c_str(), &facts) != 0) {
                continue;
            }
            // The path is written relative to root, so a test root yields the same lines. The time
            // includes nanoseconds, so even a quick rewrite changes the line.
            lines += (fs::path{folder} / file.filename()).string() + " " +
                     std::to_string(facts.st_size) + " " + std::to_string(facts.st_mtim.tv_sec) +
                     "." + std::to_string(facts.st_mtim.tv_nsec) + "\n";
        }
    }
    return lines;
}

}  // namespace

std::string gl_driver_identity(const std::filesystem::path& root) {
    return render_nodes(root) + vendor_files(root);
}

}  // namespace host
