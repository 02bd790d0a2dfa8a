#include "host/platform/linux/start_background.h"

#include <cstdio>
#include <utility>

namespace host {

namespace {

struct StartBackground {
    GtkWidget* window = nullptr;  // referenced
    GtkCssProvider* css = nullptr;
    GdkRGBA view_default{};
    std::string start_uri;

    ~StartBackground() {
        g_object_unref(css);
        g_object_unref(window);
    }
};

GtkCssProvider* window_css(Rgb colour) {
    char rule[64];
    std::snprintf(rule, sizeof rule, "window { background-color: #%02x%02x%02x; }", colour.red,
                  colour.green, colour.blue);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, rule, -1, nullptr);
    return css;
}

// Any other page than the start page ends the start colour, even one that
// is committed before the start page ever was.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* start = static_cast<StartBackground*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (event != WEBKIT_LOAD_COMMITTED || (uri != nullptr && start->start_uri == uri)) {
        return;
    }
    gtk_style_context_remove_provider(gtk_widget_get_style_context(start->window),
                                      GTK_STYLE_PROVIDER(start->css));
    webkit_web_view_set_background_color(view, &start->view_default);
    g_signal_handlers_disconnect_by_data(view, data);
}

}  // namespace

void paint_start_background(GtkWidget* window, WebKitWebView* view, std::string start_uri,
                            Rgb colour) {
    auto* start = new StartBackground{};
    start->start_uri = std::move(start_uri);
    start->window = GTK_WIDGET(g_object_ref(window));
    start->css = window_css(colour);
    webkit_web_view_get_background_color(view, &start->view_default);

    // The window shows until the view has something to draw; the view shows
    // its background colour until the page's first frame arrives.
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(start->css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GdkRGBA rgba{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &rgba);

    g_signal_connect_data(
        view, "load-changed", G_CALLBACK(on_load_changed), start,
        [](gpointer data, GClosure*) { delete static_cast<StartBackground*>(data); },
        GConnectFlags{});
}

}  // namespace host
