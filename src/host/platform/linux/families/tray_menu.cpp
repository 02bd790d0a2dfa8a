/*
 * Builds the tree of dbusmenu items that a status-notifier host shows for a tray's menu, from the
 * nodes of the menu model. exported_menu makes an empty root, and fill walks a node's items and
 * appends what entry_of makes of each; entry_of and fill call each other to go down into submenus.
 * Each entry that can be chosen holds its own shared reference to its node, and that reference
 * lives as long as the signal connection does. When an entry is chosen, on_chosen changes the node
 * first and only then runs the node's own action, and it lets the window menus catch up from an
 * idle callback.
 */
#include "host/platform/linux/families/tray_menu.h"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/client.h>

#include <string>

#include "host/families/menu_view.h"
#include "host/platform/linux/families/menu_widgets.h"
#include "host/platform/linux/families/pixbuf.h"

namespace host::families {

namespace {

using NodeRef = std::shared_ptr<MenuNode>;

// A label's underscores are mnemonics in the protocol: a plain one is written
// twice, as GTK's own labels show it.
std::string label_of(const std::string& text) {
    // Every character is copied, and each underscore gets a second one after it: "Save_As" becomes
    // "Save__As", and "a__b" becomes "a____b".
    std::string label;
    for (char c : text) {
        label += c;
        if (c == '_') {
            label += '_';
        }
    }
    return label;
}

void set_icon(DbusmenuMenuitem* item, const std::shared_ptr<const Image>& icon) {
    // The 16 x 16 copy is encoded as PNG bytes for the item's icon-data property. If saving fails,
    // the item gets no icon. The PNG buffer and the pixbuf reference are freed in either case, and
    // g_free accepts the null buffer.
    GdkPixbuf* pixbuf = menu_icon_of(icon);
    gchar* png = nullptr;
    gsize size = 0;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr)) {
        dbusmenu_menuitem_property_set_byte_array(item, DBUSMENU_MENUITEM_PROP_ICON_DATA,
                                                  reinterpret_cast<const guchar*>(png), size);
    }
    g_free(png);
    g_object_unref(pixbuf);
}

// Other menus that show the item, window menu bars and tray menus, catch up
// from the loop: this menu is still handling the event that toggled it.
void refresh_later(const NodeRef& node) {
    // The heap copy of the shared pointer keeps the node alive until the idle callback has run.
    // The destroy notifier deletes the copy, and returning G_SOURCE_REMOVE makes the callback run
    // only once.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer toggled) {
            refresh_window_menus(**static_cast<NodeRef*>(toggled));
            return G_SOURCE_REMOVE;
        },
        new NodeRef{node}, [](gpointer toggled) { delete static_cast<NodeRef*>(toggled); });
}

void on_chosen(DbusmenuMenuitem* item, guint, gpointer data) {
    // data is the NodeRef handed over when the signal was connected, and the connection owns it.
    const NodeRef& node = *static_cast<NodeRef*>(data);
    if (node->kind_of == ItemKind::Check) {
        // The model is toggled first, and then the item's toggle state is set to match, so the
        // host shows the change without the menu being exported again.
        node->checked = !node->checked;
        dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           node->checked
                                               ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                               : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        refresh_later(node);
    }
    // A tray's menu belongs to no window: of the predefined items, only Quit
    // has something to act on, as in the pop-up of the XEmbed tray.
    if (node->kind_of == ItemKind::Predefined) {
        perform_predefined(node->predefined, nullptr);
    }
    // The action runs after the toggle, so it sees the new checked state.
    if (node->on_activate) {
        node->on_activate(*node);
    }
}

// This is declared ahead because entry_of calls fill for a submenu, and fill calls entry_of for
// each child.
void fill(DbusmenuMenuitem* parent, const MenuNode& menu);

DbusmenuMenuitem* entry_of(const NodeRef& node) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    // A separator gets only its type: no label and no handler.
    if (node->kind_of == ItemKind::Predefined && node->predefined == PredefinedItem::Separator) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                       DBUSMENU_CLIENT_TYPES_SEPARATOR);
        return item;
    }
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL,
                                   label_of(node->text).c_str());
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, node->enabled);
    // A submenu returns before a handler is connected, so choosing it by itself does nothing.
    if (node->kind_of == ItemKind::Submenu) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                       DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
        fill(item, *node);
        return item;
    }
    if (node->kind_of == ItemKind::Check) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                       DBUSMENU_MENUITEM_TOGGLE_CHECK);
        dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           node->checked
                                               ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                               : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
    }
    // An icon is set only for an Icon node that has an image; an Icon node without one shows its
    // label alone.
    if (node->kind_of == ItemKind::Icon && node->icon) {
        set_icon(item, node->icon);
    }
    // Each connection gets a new NodeRef, and the closure's destroy notifier deletes it when the
    // handler is disconnected or the item is finalized.
    g_signal_connect_data(
        item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_chosen), new NodeRef{node},
        [](gpointer data, GClosure*) { delete static_cast<NodeRef*>(data); }, GConnectFlags{});
    return item;
}

void fill(DbusmenuMenuitem* parent, const MenuNode& menu) {
    for (const auto& node : menu.items) {
        if (node->kind_of == ItemKind::Menu) {
            continue;  // a menu is never an item
        }
        DbusmenuMenuitem* child = entry_of(node);
        dbusmenu_menuitem_child_append(parent, child);
        // After the append the parent holds its own reference to the child, so this releases the
        // one from dbusmenu_menuitem_new.
        g_object_unref(child);
    }
}

}  // namespace

DbusmenuMenuitem* exported_menu(const std::shared_ptr<MenuNode>& menu) {
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    // A null menu, or one that fails check_size, still yields a root, just one with no children;
    // the caller owns the returned reference.
    if (menu && menu->check_size()) {
        fill(root, *menu);
    }
    return root;
}

}  // namespace host::families
