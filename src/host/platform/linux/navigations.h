#pragma once

// The navigations that other threads ask of a window, loaded in its view by
// the main thread one at a time, as fast as the engine takes them and no
// faster, whatever the pace at which they are asked for.

#include <webkit2/webkit2.h>

#include <memory>

namespace host {

struct WindowState;

// Main thread only.
void attach_navigations(WebKitWebView* view);

// Any thread: the window's slot holds a navigation. The main thread loads it
// once the engine has taken the one it loaded before, and it has nothing
// else to do.
void navigation_waits(const std::shared_ptr<WindowState>& window);

}  // namespace host
