// The engine's floor: the smallest GTK + WebKitGTK program that opens the
// same window as the shell and shows the same page, handed over from memory,
// with the engine settings the shell uses.
//
//   bare_page [--acceleration=on|off] [--sandbox=off] [--load=after-map]
//
// The options change one setting each, to measure what it costs: the
// hardware-acceleration choice, the web process's sandbox, and when the page
// is asked for (the shell asks before the window maps, so that the web
// process starts meanwhile).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "waiting_page.h"

namespace {

std::string page;

gboolean load_page(GtkWidget*, GdkEvent*, gpointer view) {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), nullptr);
    return FALSE;
}

// As the shell does with acceleration off: the engine is told before it
// starts, which spares it probing the GL drivers.
void forgo_acceleration() {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
    g_object_unref(webkit_settings_new());
    g_unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
}

WebKitHardwareAccelerationPolicy policy_of(host::HardwareAcceleration acceleration) {
    return acceleration == host::HardwareAcceleration::Off
               ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
               : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

}  // namespace

int main(int argc, char** argv) {
    auto policy = policy_of(config::hardware_acceleration);
    bool sandbox = true;
    bool load_after_map = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--acceleration=on") {
            policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
        } else if (option == "--acceleration=off") {
            policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
        } else if (option == "--sandbox=off") {
            sandbox = false;
        } else if (option == "--load=after-map") {
            load_after_map = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    if (policy == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) {
        forgo_acceleration();
    }
    gtk_init(nullptr, nullptr);
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), sandbox);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "TAVRO");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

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
