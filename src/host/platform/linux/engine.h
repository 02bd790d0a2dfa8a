#pragma once

// The GTK and WebKitGTK objects that all windows of the application share.

#include <webkit2/webkit2.h>

#include "host/platform/linux/call_turns.h"

namespace host {

struct Engine {
    // One browser context for all windows: one network process, one set of
    // data folders. Never released: the process ends by a direct exit.
    WebKitWebContext* web_context = nullptr;
    // How every view draws its pages.
    WebKitHardwareAccelerationPolicy acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    // The main thread's time for the calls of every view's pages, shared out.
    CallTurns calls;
};

}  // namespace host
