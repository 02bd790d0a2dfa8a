#include "host/platform/linux/families/pixbuf.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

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

namespace {

// The small copies made so far, by image: scaling a large image takes
// milliseconds, and a menu shows an icon in as many places as it likes,
// and is made again after each change. Main thread only.
struct SmallCopy {
    std::weak_ptr<const Image> image;
    GdkPixbuf* pixbuf;
};

class SmallCopies {
  public:
    GdkPixbuf* of(const std::shared_ptr<const Image>& image) {
        auto& copy = copies_[image.get()];
        // A copy of an image that has gone, whose place a new one took.
        if (copy.pixbuf != nullptr && copy.image.expired()) {
            g_clear_object(&copy.pixbuf);
        }
        if (copy.pixbuf == nullptr) {
            constexpr int side = 16;
            GdkPixbuf* full = pixbuf_of(image);
            copy = {image, gdk_pixbuf_scale_simple(full, side, side, GDK_INTERP_BILINEAR)};
            g_object_unref(full);
            forget_gone();
        }
        return GDK_PIXBUF(g_object_ref(copy.pixbuf));
    }

  private:
    // Whenever the copies have doubled: a few lookups each, in all.
    void forget_gone() {
        if (copies_.size() < forget_at_) {
            return;
        }
        for (auto entry = copies_.begin(); entry != copies_.end();) {
            if (entry->second.image.expired()) {
                g_clear_object(&entry->second.pixbuf);
                entry = copies_.erase(entry);
            } else {
                ++entry;
            }
        }
        forget_at_ = std::max<std::size_t>(64, 2 * copies_.size());
    }

    std::unordered_map<const Image*, SmallCopy> copies_;
    std::size_t forget_at_ = 64;
};

}  // namespace

GdkPixbuf* menu_icon_of(std::shared_ptr<const Image> image) {
    static auto* copies = new SmallCopies;
    return copies->of(image);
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
