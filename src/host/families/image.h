#pragma once

// Images that pages make, to use as icons of menu items and tray icons.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/args.h"
#include "host/families/resource_table.h"

namespace host::families {

// The largest width and height of an image: larger than any icon, and small
// enough that its pixels fit in one call (see largest_request).
inline constexpr int largest_image_side = 1024;

// Four bytes per pixel, red, green, blue and alpha (not premultiplied), rows
// from the top.
struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class Image : public Resource {
  public:
    explicit Image(ImageData image) : data{std::move(image)} {}
    std::string_view kind() const override { return "an image"; }
    // The platform's objects made from an image (for a menu, a tray icon)
    // share its pixels or are counted where it is shown.
    std::size_t kept_bytes() const override { return sizeof(Image) + data.rgba.capacity(); }

    const ImageData data;
};

// Files larger than this are not read: no icon comes near it.
inline constexpr std::size_t largest_image_file = 64 * 1024 * 1024;

// The bytes of the file at the path, which must be a regular file (not a
// folder, a device or a pipe, which may never end or block the reader) of
// `largest_image_file` bytes at most, whatever size it says it has (files
// of /proc say 0). The error says why it cannot be read, the path first.
Result<std::vector<std::uint8_t>> read_image_file(const std::string& path);

// A PNG or an ICO file's bytes; the ICO's largest image.
Result<ImageData> decode_image(std::span<const std::uint8_t> bytes);

enum class ImageFile { Png, Ico };

// The platform's decoder, given one PNG file, or an ICO file of one BMP
// image, that decode_image has checked.
Result<ImageData> decode_file(std::span<const std::uint8_t> bytes, ImageFile file);

}  // namespace host::families
