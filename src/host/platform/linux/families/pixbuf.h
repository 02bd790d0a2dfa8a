#pragma once

// Images between the families' form and GDK's.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "families/image.h"

namespace host::families {

// A new reference.
GdkPixbuf* pixbuf_of(const ImageData& image);
ImageData image_of(GdkPixbuf* pixbuf);

}  // namespace host::families
