#pragma once

// Paints a new window in its first page's own background colour, so that no
// other colour shows between the window's mapping and the page's first paint.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "host/detail/page_background.h"

namespace host {

// The window and the view keep the colour until the view commits another
// page than start_uri, then go back to their defaults, so that later pages
// that set no background of their own look as they would anywhere else.
void paint_start_background(GtkWidget* window, WebKitWebView* view, std::string start_uri,
                            Rgb colour);

}  // namespace host
