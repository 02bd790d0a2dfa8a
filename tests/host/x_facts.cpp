/*
 * Reads, straight from the X server and GTK, the test window's geometry and maximised state, the
 * owner of the system tray and the docked status icon, so tests can compare them with what the
 * host reports. Each Xlib function here opens its own display connection and closes it before
 * returning. xid_of reaches into the host's core for the window named "principale" and turns its
 * GTK widget into an X window id.
 */
#include "x_facts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include "host/detail/core.h"
#include "host/detail/window_state.h"
#include "host/platform/linux/native_window.h"

namespace {

::Window xid_of(const host::AppHandle& app) {
    // The X id comes from the GdkWindow of the GTK widget held by the window's native part.
    auto window = host::core_of(app)->windows.find("principale");
    return gdk_x11_window_get_xid(gtk_widget_get_window(window->native->window));
}

}  // namespace

nlohmann::json x_facts(const host::AppHandle& app) {
    Display* display = XOpenDisplay(nullptr);
    ::Window xid = xid_of(app);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, xid, &attributes);
    int x = 0;
    int y = 0;
    ::Window child;
    // Translating the window's origin to root coordinates gives its place on screen; the
    // attributes' x and y are relative to the parent instead.
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    ::Window root;
    int pointer_x = 0;
    int pointer_y = 0;
    int inside_x = 0;
    int inside_y = 0;
    unsigned mask = 0;
    // Only the root-relative pointer position is kept; the other outputs are ones the call
    // requires.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &pointer_x, &pointer_y,
                  &inside_x, &inside_y, &mask);
    XCloseDisplay(display);
    return {{"size", {{"width", attributes.width}, {"height", attributes.height}}},
            {"position", {{"x", x}, {"y", y}}},
            {"pointer", {{"x", pointer_x}, {"y", pointer_y}}}};
}

bool x_says_maximized(const host::AppHandle& app) {
    Display* display = XOpenDisplay(nullptr);
    // With only_if_exists False, each atom is created if the server does not know it yet.
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom horizontal = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    Atom type;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool both = false;
    // Reads up to 64 32-bit items of the property as atoms. Maximised means both the vertical and
    // the horizontal state are present; either one alone gives false.
    if (XGetWindowProperty(display, xid_of(app), state, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        bool seen_vertical = false;
        bool seen_horizontal = false;
        for (unsigned long i = 0; i < count; ++i) {
            seen_vertical = seen_vertical || atoms[i] == vertical;
            seen_horizontal = seen_horizontal || atoms[i] == horizontal;
        }
        both = seen_vertical && seen_horizontal;
        XFree(data);
    }
    XCloseDisplay(display);
    return both;
}

bool x_has_tray() {
    Display* display = XOpenDisplay(nullptr);
    // A tray claims the selection of screen 0 by this name, so any owner means one is running.
    Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    bool owned = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

GtkWidget* docked_icon() {
    GtkWidget* found = nullptr;
    // The list is newly allocated and must be freed, but the windows in it are not referenced, so
    // only the list is freed.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        // An embedded GtkPlug is one docked in a socket; if several are, the last in the list is
        // returned.
        if (GTK_IS_PLUG(item->data) && gtk_plug_get_embedded(GTK_PLUG(item->data))) {
            found = GTK_WIDGET(item->data);
        }
    }
    g_list_free(windows);
    return found;
}

std::string docked_tooltip() {
    GtkWidget* icon = docked_icon();
    // The tooltip text is newly allocated or null, and g_free accepts null.
    gchar* text = icon != nullptr ? gtk_widget_get_tooltip_text(icon) : nullptr;
    std::string tooltip = text != nullptr ? text : "";
    g_free(text);
    return tooltip;
}
