// The engine's floor for a navigation: a bare GTK + WebKitGTK window that loads
// the given address COUNT times, each with its own query, once the previous
// load has finished. Prints the CLOCK_MONOTONIC time of each request, in
// microseconds, one per line.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Run {
    std::string address;
    int count = 0;
    int done = 0;
    WebKitWebView* view = nullptr;
};

gboolean load_next(gpointer data) {
    auto* run = static_cast<Run*>(data);
    if (run->done == run->count) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    const std::string address = run->address + "?i=" + std::to_string(run->done++);
    std::printf("%lld\n", static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stdout);
    webkit_web_view_load_uri(run->view, address.c_str());
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) {
        g_timeout_add(100, load_next, data);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: direct_load ADDRESS COUNT\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    Run run{argv[1], std::atoi(argv[2])};
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    run.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(run.view));
    g_signal_connect(run.view, "load-changed", G_CALLBACK(on_load_changed), &run);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(run.view, "<body></body>", nullptr);  // start the engine first
    gtk_main();
}
