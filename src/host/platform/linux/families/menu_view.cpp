// Menu bars and pop-up menus. A window's menu bar sits above its page view in
// a box that replaces the view as the window's child the first time the
// window is given a menu.

#include "host/families/menu_view.h"

#include <gtk/gtk.h>

#include "host/detail/main_thread_check.h"
#include "host/families/menu_model.h"
#include "host/platform/linux/families/menu_widgets.h"
#include "host/platform/linux/families/tray_icon.h"
#include "host/platform/linux/native_window.h"

namespace host::families {

namespace {

// Kept on the GtkWindow, so that it goes with it.
struct WindowMenu {
    std::shared_ptr<ShownMenu> shown;
    const std::shared_ptr<MenuNode>& menu() const { return shown->menu; }
    GtkWidget* bar = nullptr;
    GtkAccelGroup* keys = nullptr;

    ~WindowMenu() { g_object_unref(keys); }
};

constexpr const char* menu_key = "coquille-window-menu";
constexpr const char* box_key = "coquille-menu-box";

GtkBox* box_of(const NativeWindow& native) {
    auto* box = static_cast<GtkBox*>(g_object_get_data(G_OBJECT(native.window), box_key));
    if (box != nullptr) {
        return box;
    }
    GtkWidget* view = GTK_WIDGET(native.view);
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(native.window), view);
    GtkWidget* made = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(made), view, TRUE, TRUE, 0);
    g_object_unref(view);
    gtk_container_add(GTK_CONTAINER(native.window), made);
    gtk_widget_show(made);
    g_object_set_data(G_OBJECT(native.window), box_key, made);
    return GTK_BOX(made);
}

WindowMenu* menu_of(GtkWidget* window) {
    return static_cast<WindowMenu*>(g_object_get_data(G_OBJECT(window), menu_key));
}

void drop_menu(GtkWidget* window) {
    if (WindowMenu* shown = menu_of(window)) {
        gtk_widget_destroy(shown->bar);
        gtk_window_remove_accel_group(GTK_WINDOW(window), shown->keys);
        g_object_set_data(G_OBJECT(window), menu_key, nullptr);
    }
}

void build_bar(GtkWidget* window, WindowMenu& shown) {
    shown.bar = gtk_menu_bar_new();
    fill_menu_shell(GTK_MENU_SHELL(shown.bar), *shown.menu(), shown.keys);
    auto* box = static_cast<GtkBox*>(g_object_get_data(G_OBJECT(window), box_key));
    gtk_box_pack_start(box, shown.bar, FALSE, FALSE, 0);
    gtk_widget_show_all(shown.bar);
}

template <class Visit>
void each_window_menu(Visit visit) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (WindowMenu* shown = menu_of(window)) {
            visit(window, *shown);
        }
    }
    g_list_free(windows);
}

}  // namespace

void set_window_menu(const WindowState& state, std::shared_ptr<ShownMenu> menu) {
    assert_main_thread();
    GtkWidget* window = state.native->window;
    box_of(*state.native);
    drop_menu(window);
    auto* shown = new WindowMenu{std::move(menu), nullptr, gtk_accel_group_new()};
    gtk_window_add_accel_group(GTK_WINDOW(window), shown->keys);
    build_bar(window, *shown);
    g_object_set_data_full(G_OBJECT(window), menu_key, shown,
                           [](gpointer data) { delete static_cast<WindowMenu*>(data); });
}

void remove_window_menu(const MenuNode& menu) {
    assert_main_thread();
    std::vector<GtkWidget*> showing;
    each_window_menu([&](GtkWidget* window, WindowMenu& shown) {
        if (shown.menu().get() == &menu) {
            showing.push_back(window);
        }
    });
    for (GtkWidget* window : showing) {
        drop_menu(window);
    }
}

std::vector<std::shared_ptr<MenuNode>> window_menus() {
    assert_main_thread();
    std::vector<std::shared_ptr<MenuNode>> menus;
    each_window_menu([&](GtkWidget*, WindowMenu& shown) { menus.push_back(shown.menu()); });
    return menus;
}

void refresh_window_menus(const MenuNode& changed) {
    assert_main_thread();
    each_window_menu([&](GtkWidget* window, WindowMenu& shown) {
        if (shown.menu()->contains(changed)) {
            gtk_widget_destroy(shown.bar);
            // The accelerators go with the widgets that carried them.
            build_bar(window, shown);
        }
    });
    // The tray icons' menus are exported, not shown by the windows: they
    // are made again too.
    refresh_tray_menus(changed);
}

namespace {

// The pop-up open now, if any; cleared when it is destroyed.
GtkWidget* open_popup = nullptr;
constexpr const char* popup_key = "coquille-popup-menu";

// A page asks for a pop-up from a script, not from an input event of GTK's:
// the pop-up gets an event of its own to start from, on the window and the
// pointer, so that GTK knows which device to grab (and says nothing about a
// missing trigger).
GdkEvent* trigger_in(GdkWindow* surface) {
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(surface));
    trigger->button.time = gtk_get_current_event_time();
    trigger->button.button = GDK_BUTTON_SECONDARY;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
    return trigger;
}

}  // namespace

Result<void> popup_menu(std::shared_ptr<ShownMenu> shown, const WindowState& state,
                        std::optional<Position> at) {
    assert_main_thread();
    const MenuNode& menu = *shown->menu;
    if (menu.items.empty()) {
        return std::unexpected(std::string{"the menu has no items to show"});
    }
    GtkWidget* window = state.native->window;
    GdkWindow* surface = gtk_widget_get_window(window);
    if (surface == nullptr || !gtk_widget_get_mapped(window)) {
        return std::unexpected("the window \"" + state.label + "\" is not on screen");
    }
    if (open_popup != nullptr) {
        gtk_widget_destroy(open_popup);
    }
    GtkWidget* popup = transient_menu(menu);
    open_popup = popup;
    g_object_add_weak_pointer(G_OBJECT(popup), reinterpret_cast<gpointer*>(&open_popup));
    g_object_set_data_full(
        G_OBJECT(popup), popup_key, new std::shared_ptr<ShownMenu>{shown},
        [](gpointer held) { delete static_cast<std::shared_ptr<ShownMenu>*>(held); });
    gtk_menu_attach_to_widget(GTK_MENU(popup), window, nullptr);
    GdkEvent* trigger = trigger_in(surface);
    if (at) {
        int scale = gtk_widget_get_scale_factor(window);
        GdkRectangle point{at->x / scale, at->y / scale, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &point, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(popup), trigger);
    }
    gdk_event_free(trigger);
    if (!gtk_widget_get_visible(popup)) {
        gtk_widget_destroy(popup);
        return std::unexpected(
            std::string{"the menu could not be shown: another program holds "
                        "the pointer or the keyboard"});
    }
    return {};
}

void close_popup_menu(const MenuNode& menu) {
    assert_main_thread();
    if (open_popup == nullptr) {
        return;
    }
    auto* shown = static_cast<std::shared_ptr<ShownMenu>*>(
        g_object_get_data(G_OBJECT(open_popup), popup_key));
    if (shown != nullptr && (*shown)->menu.get() == &menu) {
        gtk_widget_destroy(open_popup);
    }
}

}  // namespace host::families
