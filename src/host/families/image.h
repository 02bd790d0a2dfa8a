#pragma once

// Images that pages make, to use as icons of menu items and tray icons.

#include <cstdint>
#include <span>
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

    const ImageData data;
};

// A PNG or an ICO file's bytes; the ICO's largest image.
Result<ImageData> decode_image(std::span<const std::uint8_t> bytes);

enum class ImageFile { Png, Ico };

// The platform's decoder, given one PNG file, or an ICO file of one BMP
// image, that decode_image has checked.
Result<ImageData> decode_file(std::span<const std::uint8_t> bytes, ImageFile file);

}  // namespace host::families
