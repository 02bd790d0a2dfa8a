#include "detail/download_names.h"

#include <string>

namespace host {

std::filesystem::path download_name(std::string_view suggested) {
    // The engine passes the base name of what the response suggests; a
    // separator, or a name that means a folder, is still refused here.
    const std::filesystem::path name{suggested};
    if (suggested.empty() ||
        suggested.find_first_of(std::string_view{"/\0", 2}) != suggested.npos || name == "." ||
        name == "..") {
        return "download";
    }
    return name;
}

std::filesystem::path numbered_name(const std::filesystem::path& name, int number) {
    if (number == 0) {
        return name;
    }
    // For ".profile" the stem is the whole name and the extension is empty.
    auto numbered = name.stem();
    numbered += " (" + std::to_string(number) + ")";
    numbered += name.extension();
    return numbered;
}

}  // namespace host
