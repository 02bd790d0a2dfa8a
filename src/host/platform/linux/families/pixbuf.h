#pragma once

// Images between the families' form and GDK's.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "host/families/image.h"

namespace host::families {

// A new reference, on the image's own pixels.
GdkPixbuf* pixbuf_of(std::shared_ptr<const Image> image);
ImageData image_of(GdkPixbuf* pixbuf);

}  // namespace host::families
