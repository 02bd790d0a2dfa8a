#pragma once

// Downloads of the host's windows: where the files go, and the handler of the
// window that started each download told of it.

#include <webkit2/webkit2.h>

#include <memory>

namespace host {

struct WindowState;

// Takes charge of every download of the browser context. Main thread.
void watch_downloads(WebKitWebContext* context);

// Ties the view to its window, whose handler hears of the view's downloads,
// and has the view download the responses it cannot show. Main thread.
void attach_downloads(WebKitWebView* view, const std::shared_ptr<WindowState>& window);

// Cancels every download under way and removes the files it was writing,
// before the process ends. Main thread.
void cancel_downloads();

}  // namespace host
