// Decoding through gdk-pixbuf, with only the PNG and ICO loaders: a page's
// bytes never reach the loaders of other formats.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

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

std::string message_of(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

}  // namespace

Result<ImageData> decode_image(std::span<const std::uint8_t> bytes) {
    const char* format = format_of(bytes);
    if (format == nullptr) {
        return std::unexpected(std::string{"the bytes are neither a PNG nor an ICO image"});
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

}  // namespace host::families
