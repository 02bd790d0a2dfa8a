#pragma once

// Internal to the host: the names a download may take.

#include <filesystem>
#include <string_view>

namespace host {

// The name a download is saved under: the one the response suggests, as a
// plain name within the folder; a suggestion that is no such name gives
// "download".
std::filesystem::path download_name(std::string_view suggested);

// The name with a number before its extension: "rapport.csv", then
// "rapport (1).csv", "rapport (2).csv". A name without extension, or whose
// only dot begins it, takes the number at its end.
std::filesystem::path numbered_name(const std::filesystem::path& name, int number);

}  // namespace host
