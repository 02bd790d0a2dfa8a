// Window, webview and monitor facts from GTK and GDK, which read them from the
// display server: under X11, GDK's geometry follows the server's configure
// events, and origins and frame extents are asked of the server when read; a
// Wayland compositor tells sizes, states and monitors, and keeps the places
// of windows and of the pointer on the screen to itself. Last, the engine's
// inspector.

#include "host/families/native.h"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "host/detail/main_thread_check.h"
#include "host/platform/linux/native_window.h"

namespace host::families {

namespace {

Size physical(int width, int height, int scale) {
    return {width * scale, height * scale};
}

Position physical_point(int x, int y, int scale) {
    return {x * scale, y * scale};
}

MonitorFacts facts_of(GdkMonitor* monitor, int index) {
    GdkRectangle area;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    int scale = gdk_monitor_get_scale_factor(monitor);
    // GDK names a monitor of the X server after its output, such as "HDMI-1".
    const char* model = gdk_monitor_get_model(monitor);
    return MonitorFacts{
        .name = model != nullptr ? model : "monitor " + std::to_string(index),
        .position = physical_point(area.x, area.y, scale),
        .size = physical(area.width, area.height, scale),
        .work_position = physical_point(work.x, work.y, scale),
        .work_size = physical(work.width, work.height, scale),
        .scale_factor = static_cast<double>(scale),
    };
}

int index_of(GdkDisplay* display, GdkMonitor* monitor) {
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        if (gdk_display_get_monitor(display, i) == monitor) {
            return i;
        }
    }
    return 0;
}

std::optional<MonitorFacts> facts_or_none(GdkDisplay* display, GdkMonitor* monitor) {
    if (monitor == nullptr) {
        return std::nullopt;
    }
    return facts_of(monitor, index_of(display, monitor));
}

// A dark theme is asked for by the setting, or named so by the theme itself
// ("Adwaita-dark", or a variant given as "Adwaita:dark").
Theme theme_of(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    std::string_view theme = name != nullptr ? name : "";
    bool dark = prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
    g_free(name);
    return dark ? Theme::Dark : Theme::Light;
}

bool on_wayland() {
    return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
}

// The client area's size: under X11, as the X server last reported it once
// the window is on the screen, and until then the size GTK will ask for.
// Under Wayland the window's surface holds the title bar and the shadows
// that GTK draws around the client area itself: the size GTK gives is the
// client area's.
Size physical_size_of(GtkWindow* window, GdkWindow* surface, int scale) {
    if (surface != nullptr && !on_wayland()) {
        return physical(gdk_window_get_width(surface), gdk_window_get_height(surface), scale);
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    return physical(width, height, scale);
}

// Under Wayland, GTK draws the window's title bar itself: an internal child
// of the window, beside its content.
int title_bar_height(GtkWidget* window) {
    struct Search {
        GtkWidget* content;
        int height = 0;
    } search{gtk_bin_get_child(GTK_BIN(window))};
    gtk_container_forall(
        GTK_CONTAINER(window),
        +[](GtkWidget* child, gpointer data) {
            auto* found = static_cast<Search*>(data);
            if (child != found->content && gtk_widget_get_visible(child)) {
                found->height += gtk_widget_get_allocated_height(child);
            }
        },
        &search);
    return search.height;
}

GdkWindowState state_of(GdkWindow* window) {
    return window != nullptr ? gdk_window_get_state(window) : GdkWindowState{};
}

}  // namespace

Result<void> screen_positions_known() {
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
        return std::unexpected(std::string{
            "positions on the screen are not known under Wayland, whose compositor keeps them"});
    }
    return {};
}

WindowFacts window_facts(const WindowState& state) {
    assert_main_thread();
    GtkWidget* widget = state.native->window;
    GtkWindow* window = GTK_WINDOW(widget);
    GdkWindow* surface = gtk_widget_get_window(widget);
    int scale = gtk_widget_get_scale_factor(widget);
    WindowFacts facts;
    const char* title = gtk_window_get_title(window);
    facts.title = title != nullptr ? title : "";
    facts.inner_size = physical_size_of(window, surface, scale);
    GdkWindowState flags = state_of(surface);
    facts.scale_factor = scale;
    facts.focused = gtk_window_is_active(window) != FALSE;
    facts.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    facts.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    facts.visible = gtk_widget_get_visible(widget) != FALSE;
    facts.decorated = gtk_window_get_decorated(window) != FALSE;
    facts.resizable = gtk_window_get_resizable(window) != FALSE;
    facts.closable = gtk_window_get_deletable(window) != FALSE;
    // The host never takes the minimise function away from its windows, and
    // GTK offers maximising exactly when a window is resizable.
    facts.minimizable = true;
    facts.maximizable = facts.resizable;
    facts.enabled = gtk_widget_get_sensitive(widget) != FALSE;
    facts.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
    facts.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return facts;
}

// A window not yet on the screen has neither a place nor a frame: it is at
// 0, 0, and its outer size is its client area's. Under Wayland the frame is
// the title bar GTK draws, without the shadows around it, and the window's
// place is the compositor's.
Position inner_position(const WindowState& state) {
    assert_main_thread();
    GtkWidget* widget = state.native->window;
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (surface == nullptr) {
        return {};
    }
    int x = 0;
    int y = 0;
    gdk_window_get_origin(surface, &x, &y);
    return physical_point(x, y, gtk_widget_get_scale_factor(widget));
}

Area outer_area(const WindowState& state) {
    assert_main_thread();
    GtkWidget* widget = state.native->window;
    GdkWindow* surface = gtk_widget_get_window(widget);
    int scale = gtk_widget_get_scale_factor(widget);
    if (surface == nullptr) {
        return {{}, physical_size_of(GTK_WINDOW(widget), surface, scale)};
    }
    if (on_wayland()) {
        Size inner = physical_size_of(GTK_WINDOW(widget), surface, scale);
        return {{}, {inner.width, inner.height + title_bar_height(widget) * scale}};
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(surface, &frame);
    return {physical_point(frame.x, frame.y, scale), physical(frame.width, frame.height, scale)};
}

Theme window_theme(const WindowState& state) {
    assert_main_thread();
    return theme_of(gtk_widget_get_settings(state.native->window));
}

WebviewFacts webview_facts(const WindowState& state) {
    assert_main_thread();
    GtkWidget* view = GTK_WIDGET(state.native->view);
    int scale = gtk_widget_get_scale_factor(view);
    int x = 0;
    int y = 0;
    // From the window's content, which under Wayland has the title bar and
    // the shadows that GTK draws around it.
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(state.native->window));
    gtk_widget_translate_coordinates(view, content, 0, 0, &x, &y);
    GtkAllocation area;
    gtk_widget_get_allocation(view, &area);
    return {physical_point(x, y, scale), physical(area.width, area.height, scale)};
}

std::vector<MonitorFacts> all_monitors() {
    assert_main_thread();
    GdkDisplay* display = gdk_display_get_default();
    std::vector<MonitorFacts> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        monitors.push_back(facts_of(gdk_display_get_monitor(display, i), i));
    }
    return monitors;
}

std::optional<MonitorFacts> primary_monitor() {
    assert_main_thread();
    GdkDisplay* display = gdk_display_get_default();
    return facts_or_none(display, gdk_display_get_primary_monitor(display));
}

std::optional<MonitorFacts> window_monitor(const WindowState& state) {
    assert_main_thread();
    GdkWindow* surface = gtk_widget_get_window(state.native->window);
    if (surface == nullptr) {
        return std::nullopt;
    }
    GdkDisplay* display = gdk_window_get_display(surface);
    return facts_or_none(display, gdk_display_get_monitor_at_window(display, surface));
}

// Only a monitor that holds the point: GDK's own lookup gives the nearest.
std::optional<MonitorFacts> monitor_at(Position point) {
    assert_main_thread();
    for (auto& monitor : all_monitors()) {
        bool inside = point.x >= monitor.position.x && point.y >= monitor.position.y &&
                      point.x < monitor.position.x + monitor.size.width &&
                      point.y < monitor.position.y + monitor.size.height;
        if (inside) {
            return std::move(monitor);
        }
    }
    return std::nullopt;
}

Position cursor_position() {
    assert_main_thread();
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    int scale = gdk_window_get_scale_factor(gdk_get_default_root_window());
    return physical_point(x, y, scale);
}

void watch_theme(std::function<void(Theme)> changed) {
    assert_main_thread();
    // The settings tell of every write to either of them, even one that keeps
    // the value or renames the theme without turning it dark or light: the
    // watcher calls only when the theme differs from the one it last saw.
    struct Watcher {
        Theme last;
        std::function<void(Theme)> changed;
    };
    auto notify = +[](GObject* settings, GParamSpec*, gpointer data) {
        auto* watcher = static_cast<Watcher*>(data);
        Theme theme = theme_of(GTK_SETTINGS(settings));
        if (theme != watcher->last) {
            watcher->last = theme;
            watcher->changed(theme);
        }
    };
    GtkSettings* settings = gtk_settings_get_default();
    // Never disconnected: the families live as long as the process.
    auto* watcher = new Watcher{theme_of(settings), std::move(changed)};
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(notify),
                     watcher);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(notify), watcher);
}

void toggle_maximize(const WindowState& state) {
    assert_main_thread();
    GtkWidget* widget = state.native->window;
    if ((state_of(gtk_widget_get_window(widget)) & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
        gtk_window_unmaximize(GTK_WINDOW(widget));
    } else {
        gtk_window_maximize(GTK_WINDOW(widget));
    }
}

// The engine's inspector. Pages get the developer extras (the "Inspect
// Element" item of the context menu among them) only while the inspector that
// a call opened is open; they are off again as soon as it closes, however it
// closes.

namespace {

// Set on the inspector from the call that opens it until it has closed: the
// inspector's own view appears only once it has loaded, too late to tell.
constexpr const char* open_key = "coquille-devtools-open";

void on_closed(WebKitWebInspector* inspector, gpointer view) {
    g_object_set_data(G_OBJECT(inspector), open_key, nullptr);
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                FALSE);
}

}  // namespace

Devtools toggle_devtools(const WindowState& state) {
    assert_main_thread();
    WebKitWebView* view = state.native->view;
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    if (g_object_get_data(G_OBJECT(inspector), open_key) != nullptr) {
        webkit_web_inspector_close(inspector);
        return Devtools::Closed;
    }
    g_object_set_data(G_OBJECT(inspector), open_key, GINT_TO_POINTER(1));
    // The inspector belongs to the view and goes with it, so the view outlives
    // the handler.
    g_signal_handlers_disconnect_by_func(inspector, reinterpret_cast<gpointer>(on_closed), view);
    g_signal_connect(inspector, "closed", G_CALLBACK(on_closed), view);
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
    webkit_web_inspector_show(inspector);
    return Devtools::Opened;
}

}  // namespace host::families
