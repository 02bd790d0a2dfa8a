#pragma once

// A window's page after the engine's process that showed it has ended: see
// crash.h.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "host/crash.h"

namespace host {

struct WindowState;

// start_address: what the window loads first. crash_page: an
// application-local page, such as "arret.html"; none when empty. Attach
// after the bridge, which lets go of the page first. Main thread only.
void attach_recovery(WebKitWebView* view, const std::shared_ptr<WindowState>& window,
                     std::string start_address, CrashHandler handler, std::string crash_page);

}  // namespace host
