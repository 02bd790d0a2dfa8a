#pragma once

// The Linux half of detail/engine.h: the Engine declared there, defined as
// the GTK and WebKitGTK objects that all windows of the application share.

#include <webkit2/webkit2.h>

#include "host/hardware_acceleration.h"
#include "host/platform/linux/call_turns.h"
#include "host/platform/linux/engine_variables.h"

namespace host {

struct Engine {
    // One browser context for all windows: one network process, one set of
    // data folders. Never released: the process ends by a direct exit.
    WebKitWebContext* web_context = nullptr;
    // What the start found of the machine's GL driver, and the policy it
    // allows the pages that are not the application's own.
    GlDriver gl_driver;
    WebKitHardwareAccelerationPolicy other_pages = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    // Set at start for the first web process, which the first window's first
    // load starts; given back then.
    EngineVariables variables;
    // The main thread's time for the calls of every view's pages, shared out.
    CallTurns calls;
};

}  // namespace host
