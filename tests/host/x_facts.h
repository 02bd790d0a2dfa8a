#pragma once

// What the X server itself says of the window "principale" and the pointer,
// read with Xlib apart from GDK.

#include <nlohmann/json.hpp>

#include "app.h"

// {"size": {width, height}, "position": {x, y}} of the client area on the
// screen, and "pointer": {x, y}.
nlohmann::json x_facts(const host::AppHandle& app);

// Whether the window manager has the window maximised, by _NET_WM_STATE.
bool x_says_maximized(const host::AppHandle& app);
