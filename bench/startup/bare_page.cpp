// The engine's floor: the smallest GTK + WebKitGTK program that opens the
// same window as the shell and shows the same page, handed over from memory.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "waiting_page.h"

int main() {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "TAVRO");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    // The engine takes the page as a C string.
    const std::string page{bench::waiting_page()};
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
}
