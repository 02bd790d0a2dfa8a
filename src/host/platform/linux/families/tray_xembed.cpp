// Tray icons as GtkStatusIcon, which speaks the freedesktop system tray
// protocol of X11: the icon docks in the window that owns the selection
// _NET_SYSTEM_TRAY_S<screen>. GtkStatusIcon is deprecated in favour of
// status-notifier items; it stays for the panels that host only this.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "host/platform/linux/families/menu_widgets.h"
#include "host/platform/linux/families/pixbuf.h"
#include "host/platform/linux/families/tray_icon.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace host::families {

namespace {

void pop_up(Tray& tray) {
    // A menu that has grown past its bound since it was given is not shown.
    if (!tray.menu || !tray.menu->check_size()) {
        return;
    }
    gtk_menu_popup_at_pointer(GTK_MENU(transient_menu(*tray.menu)), nullptr);
}

void on_left_click(GtkStatusIcon*, gpointer data) {
    auto& tray = *static_cast<Tray*>(data);
    tell_click(tray, "Left");
    if (tray.menu_on_left_click) {
        pop_up(tray);
    }
}

void on_right_click(GtkStatusIcon*, guint, guint, gpointer data) {
    auto& tray = *static_cast<Tray*>(data);
    tell_click(tray, "Right");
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

class XembedIcon : public TrayIcon {
  public:
    explicit XembedIcon(Tray& tray) : icon_{gtk_status_icon_new()}, tray_{tray} {
        g_signal_connect(icon_, "activate", G_CALLBACK(on_left_click), &tray_);
        g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_right_click), &tray_);
    }
    ~XembedIcon() override {
        g_signal_handlers_disconnect_by_data(icon_, &tray_);
        gtk_status_icon_set_visible(icon_, FALSE);
        g_object_unref(icon_);
    }
    XembedIcon(const XembedIcon&) = delete;
    XembedIcon& operator=(const XembedIcon&) = delete;

    void show(const Tray& tray) override {
        if (GdkPixbuf* pixbuf = icon_of(tray)) {
            gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
            g_object_unref(pixbuf);
        } else {
            gtk_status_icon_set_from_icon_name(icon_, "application-x-executable");
        }
        gtk_status_icon_set_tooltip_text(icon_, tray.tooltip ? tray.tooltip->c_str() : nullptr);
        gtk_status_icon_set_title(icon_, tray.title ? tray.title->c_str() : "");
        gtk_status_icon_set_visible(icon_, tray.visible);
    }

  private:
    GtkStatusIcon* icon_;
    Tray& tray_;
};

}  // namespace

Result<void> xembed_tray() {
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) {
        return std::unexpected(std::string{"the XEmbed tray needs an X11 display"});
    }
    GdkScreen* screen = gdk_display_get_default_screen(display);
    auto selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    Atom atom = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
    if (XGetSelectionOwner(gdk_x11_display_get_xdisplay(display), atom) == None) {
        return std::unexpected("nothing owns " + selection);
    }
    return {};
}

std::unique_ptr<TrayIcon> xembed_icon(Tray& tray) {
    return std::make_unique<XembedIcon>(tray);
}

}  // namespace host::families

G_GNUC_END_IGNORE_DEPRECATIONS
