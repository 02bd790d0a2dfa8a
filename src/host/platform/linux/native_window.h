#pragma once

// The GTK window and the WebKit view of a host window.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace host {

// GTK owns both widgets; they go when the window is destroyed.
struct NativeWindow {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

}  // namespace host
