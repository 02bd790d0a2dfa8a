#include "platform/linux/families/pixbuf.h"

#include <cstring>

namespace host::families {

GdkPixbuf* pixbuf_of(const ImageData& image) {
    auto* copy = new std::vector<std::uint8_t>{image.rgba};
    return gdk_pixbuf_new_from_data(
        copy->data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4,
        [](guchar*, gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, copy);
}

// Every image comes out with an alpha channel, opaque where it had none.
ImageData image_of(GdkPixbuf* pixbuf) {
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf)
                          ? GDK_PIXBUF(g_object_ref(pixbuf))
                          : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    ImageData image;
    image.width = gdk_pixbuf_get_width(rgba);
    image.height = gdk_pixbuf_get_height(rgba);
    auto row = static_cast<std::size_t>(image.width) * 4;
    auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    image.rgba.resize(row * static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        std::memcpy(image.rgba.data() + y * row, pixels + y * stride, row);
    }
    g_object_unref(rgba);
    return image;
}

}  // namespace host::families
