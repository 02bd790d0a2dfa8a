#include "host/platform/linux/navigations.h"

#include <memory>
#include <utility>

#include "host/detail/main_thread_check.h"
#include "host/detail/window_state.h"
#include "host/platform/linux/native_window.h"

namespace host {

namespace {

using WindowRef = std::weak_ptr<WindowState>;

constexpr const char* navigator_key = "coquille-navigator";

// What the main thread knows of the view's navigations.
struct Navigator {
    // The engine's answers still awaited since the last load.
    int answers_awaited = 0;
};

Navigator* navigator_of(const WindowState& window) {
    if (!window.native) {
        return nullptr;  // destroyed
    }
    return static_cast<Navigator*>(g_object_get_data(G_OBJECT(window.native->view), navigator_key));
}

void take_turn(const WindowRef& weak);

// Below the window's input, its drawing and the engine's own messages, so
// that navigations asked for without pause take the main thread only when
// it has nothing else to do.
void schedule_turn(WindowRef window) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            take_turn(*static_cast<WindowRef*>(data));
            return G_SOURCE_REMOVE;
        },
        new WindowRef{std::move(window)},
        [](gpointer data) { delete static_cast<WindowRef*>(data); });
}

void answered(const WindowRef& weak) {
    auto window = weak.lock();
    auto* navigator = window ? navigator_of(*window) : nullptr;
    if (navigator != nullptr && --navigator->answers_awaited == 0) {
        schedule_turn(weak);
    }
}

// An answer always comes, an error when the process has ended or the view
// has gone.
void on_page_answer(GObject* view, GAsyncResult* result, gpointer data) {
    (void)webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result,
                                                             nullptr);
    answered(*static_cast<WindowRef*>(data));
    delete static_cast<WindowRef*>(data);
}

void on_network_answer(GObject* cookies, GAsyncResult* result, gpointer data) {
    (void)webkit_cookie_manager_get_accept_policy_finish(WEBKIT_COOKIE_MANAGER(cookies), result,
                                                         nullptr);
    answered(*static_cast<WindowRef*>(data));
    delete static_cast<WindowRef*>(data);
}

// A load costs the engine's processes work that ends only when they have
// done it, cancelled or not: loads asked for faster than that would pile up
// inside them. Each process handles what it is sent in order, so a question
// sent to the page's process and one to the network process after the load
// are answered once each has worked through what it had before; the next
// load waits for both answers. The questions touch nothing of the page:
// whether it could copy, and the cookie policy; unlike a script's result,
// the first answer needs no script engine in this process.
void ask_engine(WebKitWebView* view, const WindowRef& window, Navigator& navigator) {
    navigator.answers_awaited = 2;
    webkit_web_view_can_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY, nullptr,
                                                on_page_answer, new WindowRef{window});
    webkit_cookie_manager_get_accept_policy(webkit_website_data_manager_get_cookie_manager(
                                                webkit_web_view_get_website_data_manager(view)),
                                            nullptr, on_network_answer, new WindowRef{window});
}

// Loads the navigation that waits, unless the engine is still on the one before.
void take_turn(const WindowRef& weak) {
    auto window = weak.lock();
    auto* navigator = window ? navigator_of(*window) : nullptr;
    if (navigator == nullptr || navigator->answers_awaited > 0) {
        return;
    }
    // Taking it lets the thread that asked for it go on to ask for the next.
    auto address = window->navigations.take();
    if (!address) {
        return;
    }
    WebKitWebView* view = window->native->view;
    webkit_web_view_load_uri(view, address->c_str());
    ask_engine(view, weak, *navigator);
}

}  // namespace

void attach_navigations(WebKitWebView* view) {
    assert_main_thread();
    g_object_set_data_full(G_OBJECT(view), navigator_key, new Navigator{},
                           [](gpointer data) { delete static_cast<Navigator*>(data); });
}

void navigation_waits(const std::shared_ptr<WindowState>& window) {
    schedule_turn(window);
}

}  // namespace host
