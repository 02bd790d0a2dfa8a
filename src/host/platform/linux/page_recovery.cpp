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

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& recovery = *static_cast<Recovery*>(data);
    auto window = recovery.window.lock();
    if (!window || window->app->exiting) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    PageCrash crash{reason_text(reason), uri != nullptr ? uri : "",
                    recovery.crashes.ended(PageCrashes::Clock::now())};
    if (recovery.crash_page_shown || recovery.crash_page_loading) {
        // The crash page itself ended: nothing is left to try.
        crash.after = AfterCrash::stopped;
    } else if (crash.after == AfterCrash::reloaded) {
        const auto& address = crash.address.empty() ? recovery.start_address : crash.address;
        webkit_web_view_load_uri(view, address.c_str());
    } else if (auto text = crash_page_text(*window->app, recovery.crash_page)) {
        // At the address of the page that was shown, so that a reload of
        // the crash page loads that page.
        recovery.crash_page_loading = true;
        webkit_web_view_load_html(view, text->c_str(), crash.address.c_str());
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
