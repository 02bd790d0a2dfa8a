#pragma once

// Internal to the host: the names a download may take.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace host {

// The name a download is saved under: the one the response suggests, as a
// plain name within the folder; a suggestion that is no such name gives
// "download".
std::filesystem::path download_name(std::string_view suggested);

// Whether a Content-Disposition header offers, in its "filename*"
// parameter, a name whose decoded value holds a NUL character. The engine
// then drops the parameter and names the file after the address instead;
// such a name is no name at all.
bool offers_name_with_nul(std::string_view content_disposition);

// The name with a number before its extension: "rapport.csv", then
// "rapport (1).csv", "rapport (2).csv". A name without extension, or whose
// only dot begins it, takes the number at its end. The result is at most
// `max_bytes` bytes long: the part before the extension is shortened as
// needed, by whole UTF-8 characters; an extension too long to leave room
// for it is shortened with it.
std::filesystem::path numbered_name(const std::filesystem::path& name, int number,
                                    std::size_t max_bytes);

}  // namespace host
