// Decoding through gdk-pixbuf, with only the PNG and ICO loaders: a page's
// bytes never reach the loaders of other formats.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <string_view>

#include "families/ico.h"
#include "families/image.h"
#include "platform/linux/families/pixbuf.h"

namespace host::families {

namespace {

const char* format_of(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static constexpr std::uint8_t ico[] = {0, 0, 1, 0};
    auto starts_with = [&](std::span<const std::uint8_t> magic) {
        return bytes.size() >= magic.size() &&
               std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
    };
    if (starts_with(png)) {
        return "png";
    }
    return starts_with(ico) ? "ico" : nullptr;
}

// A PNG says its size in its header, before anything is decoded: a small
// file that claims a huge image is refused before it costs any memory, and so
// is a PNG inside an ICO. (The loader refuses BMP images in an ICO past 256
// pixels square.)
Result<void> check_png_size(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 24) {
        return {};  // too short to hold a header: the loader says what is wrong
    }
    auto read = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
    };
    auto width = read(16);
    auto height = read(20);
    if (width > largest_image_side || height > largest_image_side) {
        return std::unexpected("the png image is " + std::to_string(width) + " x " +
                               std::to_string(height) + "; images are at most " +
                               std::to_string(largest_image_side) + " pixels on a side");
    }
    return {};
}

std::string message_of(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// One PNG file, or an ICO file of one BMP image: gdk-pixbuf's ICO loader
// reads no PNG inside an ICO.
Result<ImageData> decode_file(std::span<const std::uint8_t> bytes, const char* format) {
    if (std::string_view{format} == "png") {
        if (auto fits = check_png_size(bytes); !fits) {
            return std::unexpected(fits.error());
        }
    }
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, &error);
    if (loader == nullptr) {
        return std::unexpected("cannot read " + std::string{format} +
                               " images: " + message_of(error));
    }
    bool read = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
    // Closed even after a failed write, so that the loader lets go of its data.
    bool closed = gdk_pixbuf_loader_close(loader, read ? &error : nullptr) != FALSE;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!read || !closed || pixbuf == nullptr) {
        g_object_unref(loader);
        return std::unexpected("the " + std::string{format} +
                               " image cannot be read: " + message_of(error));
    }
    auto image = image_of(pixbuf);
    g_object_unref(loader);
    return image;
}

}  // namespace

Result<ImageData> decode_image(std::span<const std::uint8_t> bytes) {
    const char* format = format_of(bytes);
    if (format == nullptr) {
        return std::unexpected(std::string{"the bytes are neither a PNG nor an ICO image"});
    }
    if (std::string_view{format} == "png") {
        return decode_file(bytes, format);
    }
    auto largest = largest_ico_image(bytes);
    if (!largest) {
        return std::unexpected(largest.error());
    }
    return decode_file(*largest, format_of(*largest));
}

}  // namespace host::families
