#include "host/platform/linux/families/pixbuf.h"

#include <cstring>

namespace host::families {

GdkPixbuf* pixbuf_of(std::shared_ptr<const Image> image) {
    const ImageData& data = image->data;
    // The pixbuf reads the image's own pixels, and holds the image meanwhile.
    GBytes* pixels = g_bytes_new_with_free_func(
        data.rgba.data(), data.rgba.size(),
        [](gpointer held) { delete static_cast<std::shared_ptr<const Image>*>(held); },
        new std::shared_ptr<const Image>{image});
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, data.width,
                                                  data.height, data.width * 4);
    g_bytes_unref(pixels);
    return pixbuf;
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
