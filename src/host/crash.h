#pragma once

// When the engine's process that shows a window's page ends (a crash, its
// memory exhausted, killed), the window would keep its last picture and
// answer nothing. The host reloads the page that was shown at once. When it
// ends for the third time within 30 s, the host stops reloading it and shows
// the window's crash page instead, an application-local page given when the
// window is built, at the address of the page that was shown: reloading it
// (location.reload()) loads that page again. When the crash page's own
// process ends, the host shows the crash page again, under the same rule:
// the third end of the crash page within 30 s leaves the window as it is.
// The window's crash handler hears of each end, on the main thread.

#include <cstdint>
#include <functional>
#include <string>

namespace host {

class Webview;

enum class AfterCrash : std::uint8_t {
    reloaded,  // the page that was shown is loading again
    stopped,   // it ended too often: the crash page shows, or nothing more is tried
};

struct PageCrash {
    std::string reason;   // in the engine's words, such as "crashed"
    std::string address;  // of the page that was shown
    AfterCrash after = AfterCrash::reloaded;
};

using CrashHandler = std::function<void(const Webview&, const PageCrash&)>;

}  // namespace host
