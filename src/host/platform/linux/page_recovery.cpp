#include "host/platform/linux/page_recovery.h"

#include <optional>
#include <utility>

#include "host/detail/core.h"
#include "host/detail/main_thread_check.h"
#include "host/detail/page_crashes.h"
#include "host/detail/window_state.h"
#include "host/window.h"

namespace host {

namespace {

// What the view's signals share; main thread only.
struct Recovery {
    std::weak_ptr<WindowState> window;
    CrashHandler handler;
    std::string crash_page;
    std::string start_address;  // for a page that ended before it showed anything
    PageCrashes crashes;
    // The ends of the crash page itself, under the same rule.
    PageCrashes crash_page_ends;
    // The crash page is loading, or shows: it is no page to reload.
    bool crash_page_loading = false;
    bool crash_page_shown = false;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was ended by the host";
    }
    return "ended";
}

// The crash page's text, if the application has it.
std::optional<std::string> crash_page_text(const AppCore& core, const std::string& page) {
    if (page.empty()) {
        return std::nullopt;
    }
    const auto* asset = core.context.assets.find("/" + page);
    if (asset == nullptr) {
        return std::nullopt;
    }
    auto text = decompress(*asset);
    return text ? std::optional<std::string>{std::move(*text)} : std::nullopt;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& recovery = *static_cast<Recovery*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        recovery.crash_page_shown = std::exchange(recovery.crash_page_loading, false);
    }
}

// At the address of the page that was shown, so that a reload of the crash
// page loads that page.
void show_crash_page(WebKitWebView* view, Recovery& recovery, const AppCore& core,
                     const std::string& address) {
    if (auto text = crash_page_text(core, recovery.crash_page)) {
        recovery.crash_page_loading = true;
        webkit_web_view_load_html(view, text->c_str(), address.c_str());
    }
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& recovery = *static_cast<Recovery*>(data);
    auto window = recovery.window.lock();
    if (!window || window->app->exiting) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    const auto now = PageCrashes::Clock::now();
    PageCrash crash{reason_text(reason), uri != nullptr ? uri : "", recovery.crashes.ended(now)};
    const bool crash_page_ended = recovery.crash_page_shown || recovery.crash_page_loading;
    recovery.crash_page_shown = false;
    recovery.crash_page_loading = false;
    if (crash_page_ended) {
        // Its button is the user's way back to the page: the crash page comes
        // back, unless it keeps ending too.
        crash.after = AfterCrash::stopped;
        if (recovery.crash_page_ends.ended(now) == AfterCrash::reloaded) {
            show_crash_page(view, recovery, *window->app, crash.address);
        }
    } else if (crash.after == AfterCrash::reloaded) {
        const auto& address = crash.address.empty() ? recovery.start_address : crash.address;
        webkit_web_view_load_uri(view, address.c_str());
    } else {
        show_crash_page(view, recovery, *window->app, crash.address);
    }
    if (recovery.handler) {
        recovery.handler(Webview{window}, crash);
    }
}

}  // namespace

void attach_recovery(WebKitWebView* view, const std::shared_ptr<WindowState>& window,
                     std::string start_address, CrashHandler handler, std::string crash_page) {
    assert_main_thread();
    auto* recovery = new Recovery{};
    recovery->window = window;
    recovery->handler = std::move(handler);
    recovery->crash_page = std::move(crash_page);
    recovery->start_address = std::move(start_address);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), recovery);
    g_signal_connect_data(
        view, "web-process-terminated", G_CALLBACK(on_terminated), recovery,
        [](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, GConnectFlags{});
}

}  // namespace host
