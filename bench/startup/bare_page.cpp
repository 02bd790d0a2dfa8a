// The engine's floor: the smallest GTK + WebKitGTK program that opens the
// same window as the shell and shows the same page, handed over from memory,
// with the engine settings the shell uses; or, given an address, that page.
//
//   bare_page [--acceleration=off|compositing|full] [--sandbox=off]
//             [--load=after-map] [ADDRESS]
//
// The options change one setting each, to measure what it costs. The
// acceleration is the shell's choice for pages that are not its own:
// compositing, the default, is its choice on a machine whose GL draws on the
// processor. The waiting page is drawn without acceleration whatever the
// choice, as the shell draws it; with off, the engine is told so before it
// starts, which spares it loading the GL driver. An address is drawn with the
// acceleration chosen. The others: the web process's sandbox, and when the
// page is asked for (the shell asks before the window maps, so that the web
// process starts meanwhile).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "waiting_page.h"

namespace {

enum class Acceleration { off, compositing, full };

std::string page;
std::string address;

gboolean load_page(GtkWidget*, GdkEvent*, gpointer view) {
    if (address.empty()) {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), nullptr);
    } else {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    }
    return FALSE;
}

// What the shell tells the engine before it starts, for each choice.
void prepare(Acceleration acceleration) {
    if (acceleration == Acceleration::off) {
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
        g_object_unref(webkit_settings_new());
        g_unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    } else if (acceleration == Acceleration::compositing) {
        // Read by the web process as it starts.
        g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", TRUE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto acceleration = Acceleration::compositing;
    bool sandbox = true;
    bool load_after_map = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--acceleration=off") {
            acceleration = Acceleration::off;
        } else if (option == "--acceleration=compositing") {
            acceleration = Acceleration::compositing;
        } else if (option == "--acceleration=full") {
            acceleration = Acceleration::full;
        } else if (option == "--sandbox=off") {
            sandbox = false;
        } else if (option == "--load=after-map") {
            load_after_map = true;
        } else if (!option.starts_with("--") && address.empty()) {
            address = option;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    prepare(acceleration);
    gtk_init(nullptr, nullptr);
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), sandbox);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "TAVRO");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    const auto policy = address.empty() || acceleration == Acceleration::off
                            ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                            : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    WebKitSettings* settings =
        webkit_settings_new_with_settings("hardware-acceleration-policy", policy, nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(window), view);
    // The engine takes the page as a C string.
    page = bench::waiting_page();
    if (load_after_map) {
        g_signal_connect(window, "map-event", G_CALLBACK(load_page), view);
    } else {
        load_page(window, nullptr, view);
    }
    gtk_widget_show_all(window);
    gtk_main();
}
