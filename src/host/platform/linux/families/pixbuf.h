#pragma once

// Images between the families' form and GDK's.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "host/families/image.h"

namespace host::families {

// A new reference, on the image's own pixels.
GdkPixbuf* pixbuf_of(std::shared_ptr<const Image> image);
// A new reference to a copy of the image at the size menus show their
// icons, 16 x 16 pixels, made once for each image: an entry shown costs the
// same whatever the size of its icon. Main thread only.
GdkPixbuf* menu_icon_of(std::shared_ptr<const Image> image);
ImageData image_of(GdkPixbuf* pixbuf);

}  // namespace host::families
