#pragma once

// The bridge in a page view: the scripts every page gets, the handler of the
// calls pages make, and the record of the page the view shows.

#include <webkit2/webkit2.h>

#include <memory>

namespace host {

struct WindowState;

// Before the view loads anything. Main thread only.
void attach_bridge(WebKitWebView* view, const std::shared_ptr<WindowState>& window);

}  // namespace host
