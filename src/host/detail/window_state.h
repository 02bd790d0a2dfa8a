#pragma once

// Internal to the host: one window and its page view, shared by the window's
// handles and the host.

#include <atomic>
#include <memory>
#include <string>

#include "host/detail/navigation_slot.h"
#include "host/detail/page_channel.h"
#include "host/download.h"

namespace host {

struct AppCore;

// The platform's window and page view; main thread only.
struct NativeWindow;

struct WindowState {
    WindowState(std::string window_label, std::shared_ptr<AppCore> window_app,
                DownloadHandler download_handler);

    const std::string label;
    const std::shared_ptr<AppCore> app;
    const DownloadHandler on_download;

    // Set once the window has been destroyed; readable from any thread.
    std::atomic<bool> closed = false;
    // Main thread only; empty before the window is made and after it is destroyed.
    std::shared_ptr<NativeWindow> native;
    // The page the view shows and what the host sends it; any thread.
    PageChannel channel;
    // The navigations other threads ask for, on their way to the main thread.
    NavigationSlot navigations;
};

}  // namespace host
