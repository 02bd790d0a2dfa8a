// Tray icons as GtkStatusIcon, which speaks the freedesktop system tray
// protocol of X11: the icon docks in the window that owns the selection
// _NET_SYSTEM_TRAY_S<screen>. GtkStatusIcon is deprecated in favour of
// desktop-specific services, but it is what GTK 3 itself offers.

#include "host/families/tray.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "host/platform/linux/families/menu_widgets.h"
#include "host/platform/linux/families/pixbuf.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace host::families {

struct NativeTray {
    GtkStatusIcon* icon = nullptr;
};

namespace {

void pop_up(Tray& tray) {
    // A menu that has grown past its bound since it was given is not shown.
    if (!tray.menu || !tray.menu->check_size()) {
        return;
    }
    gtk_menu_popup_at_pointer(GTK_MENU(transient_menu(*tray.menu)), nullptr);
}

void tell(Tray& tray, const char* button) {
    if (tray.on_event) {
        tray.on_event(Json{{"type", "Click"}, {"id", tray.id}, {"button", button}});
    }
}

void on_left_click(GtkStatusIcon*, gpointer data) {
    auto& tray = *static_cast<Tray*>(data);
    tell(tray, "Left");
    if (tray.menu_on_left_click) {
        pop_up(tray);
    }
}

void on_right_click(GtkStatusIcon*, guint, guint, gpointer data) {
    auto& tray = *static_cast<Tray*>(data);
    tell(tray, "Right");
    pop_up(tray);
}

// The application's own icon, the one its windows carry, when the page gives none.
GdkPixbuf* icon_of(const Tray& tray) {
    if (tray.icon) {
        return pixbuf_of(tray.icon);
    }
    GList* icons = gtk_window_get_default_icon_list();
    GdkPixbuf* icon = icons != nullptr ? GDK_PIXBUF(g_object_ref(icons->data)) : nullptr;
    g_list_free(icons);
    return icon;
}

}  // namespace

Tray::~Tray() {
    remove_tray(*this);
}

void Tray::release() {
    remove_tray(*this);
}

Result<void> tray_available() {
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) {
        return std::unexpected(std::string{"tray icons need an X11 session"});
    }
    GdkScreen* screen = gdk_display_get_default_screen(display);
    auto selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    Atom atom = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
    if (XGetSelectionOwner(gdk_x11_display_get_xdisplay(display), atom) == None) {
        return std::unexpected("the desktop has no notification area (nothing owns " + selection +
                               ")");
    }
    return {};
}

void show_tray(Tray& tray) {
    if (!tray.native) {
        tray.native = std::make_shared<NativeTray>();
        tray.native->icon = gtk_status_icon_new();
        g_signal_connect(tray.native->icon, "activate", G_CALLBACK(on_left_click), &tray);
        g_signal_connect(tray.native->icon, "popup-menu", G_CALLBACK(on_right_click), &tray);
    }
    GtkStatusIcon* icon = tray.native->icon;
    if (GdkPixbuf* pixbuf = icon_of(tray)) {
        gtk_status_icon_set_from_pixbuf(icon, pixbuf);
        g_object_unref(pixbuf);
    } else {
        gtk_status_icon_set_from_icon_name(icon, "application-x-executable");
    }
    gtk_status_icon_set_tooltip_text(icon, tray.tooltip ? tray.tooltip->c_str() : nullptr);
    gtk_status_icon_set_title(icon, tray.title ? tray.title->c_str() : "");
    gtk_status_icon_set_visible(icon, tray.visible);
}

void remove_tray(Tray& tray) {
    if (!tray.native) {
        return;
    }
    GtkStatusIcon* icon = tray.native->icon;
    g_signal_handlers_disconnect_by_data(icon, &tray);
    gtk_status_icon_set_visible(icon, FALSE);
    g_object_unref(icon);
    tray.native.reset();
}

}  // namespace host::families

G_GNUC_END_IGNORE_DEPRECATIONS
