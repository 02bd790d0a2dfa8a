#include "host/window.h"

#include <string>
#include <utility>

#include "host/detail/core.h"
#include "host/detail/main_thread_check.h"
#include "host/detail/page_background.h"
#include "host/detail/window_state.h"
#include "host/platform/linux/app_scheme.h"
#include "host/platform/linux/bridge.h"
#include "host/platform/linux/downloads.h"
#include "host/platform/linux/engine.h"
#include "host/platform/linux/native_window.h"
#include "host/platform/linux/navigations.h"
#include "host/platform/linux/page_acceleration.h"
#include "host/platform/linux/page_recovery.h"
#include "host/platform/linux/run_loop.h"
#include "host/platform/linux/start_background.h"

namespace host {

namespace {

using WindowStateRef = std::shared_ptr<WindowState>;

void on_destroy(GtkWidget*, gpointer data) {
    // A copy: the registry's reference goes in window_destroyed.
    WindowStateRef state = *static_cast<WindowStateRef*>(data);
    state->closed = true;
    state->navigations.close();
    state->native.reset();
    window_destroyed(state->app, state->label);
}

// One content manager per view, so that what a page sends through it is
// known to come from this view; settings of its own too, which a page's
// developer tools change for that view alone, and which say how each page
// it shows is drawn. A window's first page is the application's own: the
// view is made without acceleration, which spares the engine setting up
// what accelerated pages need before that page shows.
WebKitWebView* new_view(const Engine& engine) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                              engine.web_context, "user-content-manager", content,
                                              "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    follow_page_acceleration(view, engine.other_pages);
    return view;
}

// The colour the page declares for its canvas, if it is one of the
// application's own pages and declares one.
std::optional<Rgb> start_colour(const AssetTable& assets, const std::string& page) {
    const auto* asset = assets.find(page.starts_with('/') ? page : "/" + page);
    if (asset == nullptr) {
        return std::nullopt;
    }
    auto bytes = decompress(*asset);
    return bytes ? declared_background(*bytes) : std::nullopt;
}

}  // namespace

std::expected<Window, Error> WindowBuilder::build() {
    if (width_ <= 0 || height_ <= 0) {
        return std::unexpected(Error{"the window \"" + label_ + "\" has no area: " +
                                     std::to_string(width_) + " x " + std::to_string(height_)});
    }
    auto core = core_of(app_.handle());
    auto state = std::make_shared<WindowState>(label_, core, std::move(download_handler_));
    if (auto added = core->windows.add(state); !added) {
        return std::unexpected(added.error());
    }

    WebKitWebView* view = new_view(*core->engine);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
    // GTK sizes are logical pixels already: it applies the display's scale.
    gtk_window_set_default_size(GTK_WINDOW(window), width_, height_);
    if (min_width_ > 0 || min_height_ > 0) {
        GdkGeometry geometry{};
        geometry.min_width = min_width_;
        geometry.min_height = min_height_;
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (centered_) {
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    auto start_uri = app_page_uri(page_);
    if (auto colour = start_colour(core->context.assets, page_)) {
        paint_start_background(window, view, start_uri, *colour);
    }

    state->native = std::make_shared<NativeWindow>(window, view);
    attach_bridge(view, state);
    attach_recovery(view, state, start_uri, std::move(crash_handler_), std::move(crash_page_));
    attach_downloads(view, state);
    attach_navigations(view);
    g_signal_connect_data(
        window, "destroy", G_CALLBACK(on_destroy), new WindowStateRef{state},
        [](gpointer data, GClosure*) { delete static_cast<WindowStateRef*>(data); },
        GConnectFlags{});
    webkit_web_view_load_uri(view, start_uri.c_str());
    // The first load has started the view's web process, which has read the
    // variables the engine was given for it.
    core->engine->variables.give_back();
    gtk_widget_show_all(window);
    // The window is on screen once it is built, even should the program stop
    // before its loop runs: the request to show it leaves for the display now.
    gdk_display_flush(gtk_widget_get_display(window));
    return Window{std::move(state)};
}

std::expected<void, Error> Window::navigate(const url::Url& address) const {
    auto closed = [this] {
        return std::unexpected(Error{"the window \"" + state_->label + "\" is closed"});
    };
    if (state_->closed) {
        return closed();
    }
    if (on_main_thread()) {
        // Waiting there for the main thread would never end.
        webkit_web_view_load_uri(state_->native->view, std::string{address.href()}.c_str());
        return {};
    }
    if (!state_->navigations.put(std::string{address.href()})) {
        return closed();
    }
    navigation_waits(state_);
    return {};
}

}  // namespace host
