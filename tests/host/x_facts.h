#pragma once

// What the X server itself says of the window "principale" and the pointer,
// read with Xlib apart from GDK.

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>
#include <string>

#include "host/app.h"

// {"size": {width, height}, "position": {x, y}} of the client area on the
// screen, and "pointer": {x, y}.
nlohmann::json x_facts(const host::AppHandle& app);

// Whether the window manager has the window maximised, by _NET_WM_STATE.
bool x_says_maximized(const host::AppHandle& app);

// Whether a notification area owns the system tray selection of screen 0.
bool x_has_tray();

// GtkStatusIcon's own window, once a notification area has docked it.
GtkWidget* docked_icon();
// Its tooltip, empty when it is not docked.
std::string docked_tooltip();
