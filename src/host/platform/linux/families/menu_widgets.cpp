/*
 * Builds GTK menus from a tree of MenuNode items and routes their signals back to the nodes.
 * fill_menu_shell walks a node's items, item_widget makes one widget per item and recurses through
 * menu_widget for submenus, and labelled_item adds the check state, the icon and the accelerator.
 * Every handler that connect wires up holds its own shared_ptr to its node, so a node lives at
 * least as long as its widgets. Activating a predefined item runs perform_predefined on the window
 * found by climbing from the item. Toggling a check item stores the new state and schedules
 * refresh_window_menus for an idle moment.
 */
#include "host/platform/linux/families/menu_widgets.h"

#include <webkit2/webkit2.h>

#include "host/families/menu_view.h"
#include "host/platform/linux/families/pixbuf.h"

namespace host::families {

namespace {

using NodeRef = std::shared_ptr<MenuNode>;

// The window a menu item acts on: the one whose menu bar holds it, or the one
// a pop-up menu was attached to.
GtkWindow* window_of(GtkWidget* item) {
    GtkWidget* widget = item;
    while (widget != nullptr) {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (parent != nullptr && GTK_IS_MENU(parent)) {
            // A submenu leads on to the item that opens it, and a pop-up to the widget it was
            // attached to; a menu with no attach widget gives null and ends the loop with no
            // window.
            widget = gtk_menu_get_attach_widget(GTK_MENU(parent));
            continue;
        }
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        // gtk_widget_get_toplevel returns the topmost ancestor even when it is no window, so a
        // widget outside any toplevel window yields null.
        return GTK_IS_WINDOW(top) && gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    }
    return nullptr;
}

// Depth first, in child order: the first web view found wins, and the search below a container
// stops there.
WebKitWebView* view_in(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        return WEBKIT_WEB_VIEW(widget);
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
        found = view_in(GTK_WIDGET(child->data));
    }
    // The list is freed but not the children it names.
    g_list_free(children);
    return found;
}

void edit(GtkWindow* window, const char* command) {
    if (WebKitWebView* view = view_in(GTK_WIDGET(window))) {
        webkit_web_view_execute_editing_command(view, command);
    }
}

// False before the window is realized, since it has no GdkWindow yet; Maximize and Fullscreen then
// turn the state on.
bool has_state(GtkWindow* window, GdkWindowState flag) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    return surface != nullptr && (gdk_window_get_state(surface) & flag) != 0;
}

// Closing every window takes the host's usual way out once the last has gone.
void quit() {
    // Only visible ordinary toplevels are closed; pop-ups and hidden windows are left alone.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
            gtk_widget_get_visible(GTK_WIDGET(window))) {
            gtk_window_close(window);
        }
    }
    g_list_free(windows);
}

}  // namespace

void perform_predefined(PredefinedItem item, GtkWindow* window) {
    // Quit is handled before the null check because it needs no window; every other item does
    // nothing without one.
    if (item == PredefinedItem::Quit) {
        quit();
        return;
    }
    if (window == nullptr) {
        return;
    }
    switch (item) {
        case PredefinedItem::Copy:
            edit(window, WEBKIT_EDITING_COMMAND_COPY);
            break;
        case PredefinedItem::Cut:
            edit(window, WEBKIT_EDITING_COMMAND_CUT);
            break;
        case PredefinedItem::Paste:
            edit(window, WEBKIT_EDITING_COMMAND_PASTE);
            break;
        case PredefinedItem::SelectAll:
            edit(window, WEBKIT_EDITING_COMMAND_SELECT_ALL);
            break;
        case PredefinedItem::Undo:
            edit(window, WEBKIT_EDITING_COMMAND_UNDO);
            break;
        case PredefinedItem::Redo:
            edit(window, WEBKIT_EDITING_COMMAND_REDO);
            break;
        case PredefinedItem::Minimize:
            gtk_window_iconify(window);
            break;
        case PredefinedItem::Maximize:
            has_state(window, GDK_WINDOW_STATE_MAXIMIZED) ? gtk_window_unmaximize(window)
                                                          : gtk_window_maximize(window);
            break;
        case PredefinedItem::Fullscreen:
            has_state(window, GDK_WINDOW_STATE_FULLSCREEN) ? gtk_window_unfullscreen(window)
                                                           : gtk_window_fullscreen(window);
            break;
        case PredefinedItem::CloseWindow:
            gtk_window_close(window);
            break;
        case PredefinedItem::About:
            gtk_show_about_dialog(window, "program-name", g_get_application_name(), nullptr);
            break;
        // Both already handled, listed so the switch names every value.
        case PredefinedItem::Separator:
        case PredefinedItem::Quit:
            break;
    }
}

namespace {

void on_activate(GtkMenuItem* widget, gpointer data) {
    // data is the NodeRef copy that connect made for this handler.
    const NodeRef& node = *static_cast<NodeRef*>(data);
    if (node->kind_of == ItemKind::Predefined) {
        // GtkMenuItem's activate runs its class handler first, so a check item has already toggled
        // and node->checked is current by the time the node's own callback below runs.
        perform_predefined(node->predefined, window_of(GTK_WIDGET(widget)));
    }
    if (node->on_activate) {
        node->on_activate(*node);
    }
}

void on_toggled(GtkCheckMenuItem* widget, gpointer data) {
    const NodeRef& node = *static_cast<NodeRef*>(data);
    node->checked = gtk_check_menu_item_get_active(widget) != FALSE;
    // Other menu bars that show the item catch up once this menu has closed.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer toggled) {
            // The node is reached through a NodeRef copied for this idle alone, which the destroy
            // notify deletes once the source is removed, so it outlives the menu that was closed.
            refresh_window_menus(**static_cast<NodeRef*>(toggled));
            return G_SOURCE_REMOVE;
        },
        new NodeRef{node}, [](gpointer toggled) { delete static_cast<NodeRef*>(toggled); });
}

void connect(GtkWidget* widget, const char* signal, GCallback callback, const NodeRef& node) {
    // The closure's destroy notify deletes the heap copy when the handler is disconnected or the
    // widget finalized.
    g_signal_connect_data(
        widget, signal, callback, new NodeRef{node},
        [](gpointer data, GClosure*) { delete static_cast<NodeRef*>(data); }, GConnectFlags{});
}

std::optional<std::pair<guint, GdkModifierType>> keys_of(const Accelerator& accelerator) {
    const std::pair<const char*, const char*> names[] = {
        {"Space", "space"},    {"Enter", "Return"},       {"Backspace", "BackSpace"},
        {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"}, {"Plus", "plus"},
        {"Minus", "minus"},
    };
    guint key = 0;
    // A single character is lowered so that "A" and "a" both give the keyval for a, with Shift
    // carried only by the modifiers.
    if (accelerator.key.size() == 1) {
        key = gdk_keyval_to_lower(gdk_unicode_to_keyval(static_cast<guint32>(accelerator.key[0])));
    } else {
        const char* name = accelerator.key.c_str();
        // Names missing from the table go to GDK as they are, so "F5" or "Delete" still resolve.
        for (const auto& [ours, gdk] : names) {
            if (accelerator.key == ours) {
                name = gdk;
            }
        }
        key = gdk_keyval_from_name(name);
    }
    // A name GDK doesn't know gives no combination, and the item is left with no accelerator.
    if (key == GDK_KEY_VoidSymbol || key == 0) {
        return std::nullopt;
    }
    unsigned modifiers = 0;
    modifiers |= (accelerator.modifiers & Ctrl) != 0 ? GDK_CONTROL_MASK : 0;
    modifiers |= (accelerator.modifiers & Shift) != 0 ? GDK_SHIFT_MASK : 0;
    // Alt maps to GDK's MOD1 mask.
    modifiers |= (accelerator.modifiers & Alt) != 0 ? GDK_MOD1_MASK : 0;
    modifiers |= (accelerator.modifiers & Super) != 0 ? GDK_SUPER_MASK : 0;
    return std::pair{key, static_cast<GdkModifierType>(modifiers)};
}

GtkWidget* labelled_item(const MenuNode& node, GtkAccelGroup* keys) {
    GtkWidget* item = node.kind_of == ItemKind::Check
                          ? gtk_check_menu_item_new_with_label(node.text.c_str())
                          : gtk_menu_item_new_with_label(node.text.c_str());
    if (node.kind_of == ItemKind::Check) {
        // Set before item_widget connects "toggled", so the starting state fires no on_toggled.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
    }
    if (node.kind_of == ItemKind::Icon && node.icon) {
        // The label and the image side by side, as GTK lays out its own.
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
        // The reference keeps the label alive while it is out of the item, and the unref below
        // hands it to the box alone.
        g_object_ref(label);
        gtk_container_remove(GTK_CONTAINER(item), label);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        GdkPixbuf* small = menu_icon_of(node.icon);
        gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_pixbuf(small), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(item), row);
        // menu_icon_of returns its own reference to the 16 by 16 copy, dropped once the image
        // holds one.
        g_object_unref(small);
        g_object_unref(label);
    }
    if (node.accelerator) {
        if (auto combination = keys_of(*node.accelerator)) {
            auto [key, modifiers] = *combination;
            // After the icon swap the child is the box, not the label, and the check leaves it
            // untouched.
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
            if (GTK_IS_ACCEL_LABEL(label)) {
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
            }
            // Without an accel group, as for a pop-up, the combination is only shown and pressing
            // it does nothing.
            if (keys != nullptr) {
                gtk_widget_add_accelerator(item, "activate", keys, key, modifiers,
                                           GTK_ACCEL_VISIBLE);
            }
        }
    }
    return item;
}

GtkWidget* item_widget(const NodeRef& node, GtkAccelGroup* keys) {
    GtkWidget* item = nullptr;
    switch (node->kind_of) {
        case ItemKind::Menu:
            // fill_menu_shell skips the null, so a Menu nested among items adds nothing.
            return nullptr;  // a menu is never an item
        case ItemKind::Submenu:
            item = gtk_menu_item_new_with_label(node->text.c_str());
            // The submenu shares the parent's accel group, so its keys work from the same window.
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu_widget(*node, keys));
            break;
        case ItemKind::Predefined:
            if (node->predefined == PredefinedItem::Separator) {
                // Returned before the sensitivity below: a separator is never disabled.
                return gtk_separator_menu_item_new();
            }
            item = labelled_item(*node, keys);
            connect(item, "activate", G_CALLBACK(on_activate), node);
            break;
        case ItemKind::Check:
            item = labelled_item(*node, keys);
            // "toggled" is connected before "activate"; with the class handler order, the state is
            // stored before the node's callback sees it.
            connect(item, "toggled", G_CALLBACK(on_toggled), node);
            connect(item, "activate", G_CALLBACK(on_activate), node);
            break;
        case ItemKind::Text:
        case ItemKind::Icon:
            item = labelled_item(*node, keys);
            connect(item, "activate", G_CALLBACK(on_activate), node);
            break;
    }
    gtk_widget_set_sensitive(item, node->enabled);
    return item;
}

}  // namespace

void fill_menu_shell(GtkMenuShell* shell, const MenuNode& menu, GtkAccelGroup* keys) {
    // Items are appended after any the shell already has; nothing is removed first.
    for (const auto& node : menu.items) {
        if (GtkWidget* item = item_widget(node, keys)) {
            gtk_menu_shell_append(shell, item);
        }
    }
    // Each submenu was already shown by its own call, made while its item was built.
    gtk_widget_show_all(GTK_WIDGET(shell));
}

GtkWidget* menu_widget(const MenuNode& menu, GtkAccelGroup* keys) {
    GtkWidget* widget = gtk_menu_new();
    if (keys != nullptr) {
        gtk_menu_set_accel_group(GTK_MENU(widget), keys);
    }
    fill_menu_shell(GTK_MENU_SHELL(widget), menu, keys);
    return widget;
}

GtkWidget* transient_menu(const MenuNode& menu) {
    // A null accel group: pop-up items show their shortcuts but don't bind them.
    GtkWidget* widget = menu_widget(menu, nullptr);
    // The idle holds the menu: it may have been destroyed by then (a pop-up
    // that the next one closed).
    g_signal_connect(widget, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         // Deactivation comes before the chosen item's activation, so destroying
                         // the menu here would go first; the idle runs after the item has been
                         // activated.
                         g_idle_add_full(
                             G_PRIORITY_DEFAULT_IDLE,
                             [](gpointer closed) {
                                 gtk_widget_destroy(GTK_WIDGET(closed));
                                 return G_SOURCE_REMOVE;
                             },
                             g_object_ref(shell), g_object_unref);
                     }),
                     nullptr);
    return widget;
}

}  // namespace host::families
