// Decoding through gdk-pixbuf, with only the PNG and ICO loaders: a page's
// bytes never reach the loaders of other formats.

#include "host/families/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "host/platform/linux/families/pixbuf.h"

namespace host::families {

namespace {

std::string message_of(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

}  // namespace

Result<ImageData> decode_file(std::span<const std::uint8_t> bytes, ImageFile file) {
    const std::string format = file == ImageFile::Png ? "png" : "ico";
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format.c_str(), &error);
    if (loader == nullptr) {
        return std::unexpected("cannot read " + format + " images: " + message_of(error));
    }
    bool read = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
    // Closed even after a failed write, so that the loader lets go of its data.
    bool closed = gdk_pixbuf_loader_close(loader, read ? &error : nullptr) != FALSE;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!read || !closed || pixbuf == nullptr) {
        g_object_unref(loader);
        return std::unexpected("the " + format + " image cannot be read: " + message_of(error));
    }
    auto image = image_of(pixbuf);
    g_object_unref(loader);
    return image;
}

}  // namespace host::families
