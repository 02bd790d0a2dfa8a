// Tray icons as status-notifier items (org.kde.StatusNotifierItem on the
// session bus), the protocol of GNOME, KDE Plasma, XFCE, MATE, Cinnamon and
// the Wayland desktops, with the menu exported by libdbusmenu-glib.
//
// libdbusmenu-glib exports on the process's shared session connection, and a
// host reads the menu from the bus name that holds the item: so the items are
// on that connection too, each at an object path of its own, and register
// with the watcher by that path, which hosts read against the caller's name.
// That form has no way to leave the watcher short of leaving the bus: a
// hidden or removed icon turns Passive, the status a host hides, and a
// removed one takes its objects off the bus.

#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include <string>
#include <vector>

#include "host/detail/main_thread_check.h"
#include "host/platform/linux/families/pixbuf.h"
#include "host/platform/linux/families/tray_icon.h"
#include "host/platform/linux/families/tray_menu.h"

namespace host::families {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
// A watcher that takes longer than this to say whether a host is there is
// taken for none, so that a stuck one cannot hold the window for long.
constexpr int watcher_timeout_ms = 1000;

constexpr const char* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, nullptr);
    return node->interfaces[0];
}

// The process's shared connection to the session bus, or null without one.
GDBusConnection* session_bus() {
    return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

// Pixels as the protocol carries them: ARGB, each pixel a 32-bit value in
// network byte order.
GVariant* pixmap_of(const ImageData& image) {
    std::vector<guint8> argb(image.rgba.size());
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        argb[i] = image.rgba[i + 3];
        argb[i + 1] = image.rgba[i];
        argb[i + 2] = image.rgba[i + 1];
        argb[i + 3] = image.rgba[i + 2];
    }
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), sizeof(guint8));
    return g_variant_new("(ii@ay)", image.width, image.height, bytes);
}

// The page's icon, or else every size of the application's own icon.
GVariant* pixmaps_of(const Tray& tray) {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (tray.icon) {
        g_variant_builder_add_value(&pixmaps, pixmap_of(tray.icon->data));
    } else {
        GList* icons = gtk_window_get_default_icon_list();
        for (GList* icon = icons; icon != nullptr; icon = icon->next) {
            g_variant_builder_add_value(&pixmaps, pixmap_of(image_of(GDK_PIXBUF(icon->data))));
        }
        g_list_free(icons);
    }
    return g_variant_builder_end(&pixmaps);
}

bool has_pixmaps(const Tray& tray) {
    if (tray.icon) {
        return true;
    }
    GList* icons = gtk_window_get_default_icon_list();
    bool any = icons != nullptr;
    g_list_free(icons);
    return any;
}

std::string title_of(const Tray& tray) {
    if (tray.title) {
        return *tray.title;
    }
    const char* name = g_get_application_name();
    return name != nullptr ? name : "";
}

class StatusNotifierItem;

// The live items, for the menus that change under them.
std::vector<StatusNotifierItem*>& live_items() {
    static std::vector<StatusNotifierItem*> items;
    return items;
}

class StatusNotifierItem : public TrayIcon {
  public:
    StatusNotifierItem(Tray& tray, GDBusConnection* bus)
        : tray_{tray},
          bus_{bus},
          path_{"/StatusNotifierItem/" + std::to_string(++count_)},
          menu_path_{path_ + "/Menu"},
          menu_{dbusmenu_server_new(menu_path_.c_str())} {
        static const GDBusInterfaceVTable calls{on_call, on_property, nullptr, {}};
        registration_ = g_dbus_connection_register_object(bus_, path_.c_str(), item_info(), &calls,
                                                          this, nullptr, nullptr);
        // Registers now if a watcher is there, and again each time one comes,
        // as when the desktop's panel starts again.
        watch_ = g_bus_watch_name_on_connection(bus_, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                on_watcher, nullptr, this, nullptr);
        live_items().push_back(this);
    }

    ~StatusNotifierItem() override {
        std::erase(live_items(), this);
        g_bus_unwatch_name(watch_);
        emit("NewStatus", g_variant_new("(s)", "Passive"));
        g_dbus_connection_unregister_object(bus_, registration_);
        g_object_unref(menu_);
        g_object_unref(bus_);
    }
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void show(const Tray& tray) override {
        if (tray.menu.get() != shown_menu_) {
            export_menu();
        }
        emit("NewTitle", nullptr);
        emit("NewIcon", nullptr);
        emit("NewToolTip", nullptr);
        emit("NewStatus", g_variant_new("(s)", status()));
    }

    void refresh_menu(const MenuNode& changed) {
        if (tray_.menu && tray_.menu->contains(changed)) {
            export_menu();
        }
    }

  private:
    const char* status() const { return tray_.visible ? "Active" : "Passive"; }

    void export_menu() {
        DbusmenuMenuitem* root = exported_menu(tray_.menu);
        dbusmenu_server_set_root(menu_, root);
        g_object_unref(root);
        shown_menu_ = tray_.menu.get();
    }

    void emit(const char* signal, GVariant* arguments) {
        g_dbus_connection_emit_signal(bus_, nullptr, path_.c_str(), item_interface, signal,
                                      arguments, nullptr);
    }

    GVariant* property(std::string_view name) const {
        if (name == "Category") {
            return g_variant_new_string("ApplicationStatus");
        }
        if (name == "Id") {
            return g_variant_new_string(tray_.id.c_str());
        }
        if (name == "Title") {
            return g_variant_new_string(title_of(tray_).c_str());
        }
        if (name == "Status") {
            return g_variant_new_string(status());
        }
        if (name == "WindowId") {
            return g_variant_new_int32(0);
        }
        if (name == "IconName") {
            return g_variant_new_string(has_pixmaps(tray_) ? "" : "application-x-executable");
        }
        if (name == "IconPixmap") {
            return pixmaps_of(tray_);
        }
        if (name.ends_with("Pixmap")) {
            return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
        }
        if (name == "ToolTip") {
            // Hosts show the tooltip's title in bold and its text below it:
            // the page's one line is the title.
            return g_variant_new("(s@a(iiay)ss)", "",
                                 g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                                 tray_.tooltip.value_or("").c_str(), "");
        }
        if (name == "ItemIsMenu") {
            return g_variant_new_boolean(tray_.menu && tray_.menu_on_left_click);
        }
        if (name == "Menu") {
            return g_variant_new_object_path(menu_path_.c_str());
        }
        return g_variant_new_string("");  // the other icon names and the movie: none
    }

    static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*,
                                 const char* name, GError**, gpointer data) {
        return static_cast<StatusNotifierItem*>(data)->property(name);
    }

    // The host calls Activate for a click of the first button, and
    // ContextMenu for the second when it does not show the menu itself.
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        auto& item = *static_cast<StatusNotifierItem*>(data);
        std::string_view name = method;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (name == "Activate") {
            tell_click(item.tray_, "Left");
        } else if (name == "ContextMenu") {
            tell_click(item.tray_, "Right");
        }
    }

    static void on_watcher(GDBusConnection* bus, const char* name, const char*, gpointer data) {
        auto& item = *static_cast<StatusNotifierItem*>(data);
        g_dbus_connection_call(bus, name, watcher_path, watcher_name, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", item.path_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }

    static inline unsigned count_ = 0;

    Tray& tray_;
    GDBusConnection* bus_;
    const std::string path_;
    const std::string menu_path_;
    DbusmenuServer* menu_;
    const MenuNode* shown_menu_ = nullptr;
    guint registration_ = 0;
    guint watch_ = 0;
};

}  // namespace

Result<void> status_notifier_host() {
    assert_main_thread();
    GDBusConnection* bus = session_bus();
    if (bus == nullptr) {
        return std::unexpected(std::string{"no session bus"});
    }
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, watcher_timeout_ms, nullptr,
        &error);
    g_object_unref(bus);
    if (answer == nullptr) {
        g_error_free(error);
        return std::unexpected(std::string{"no status-notifier watcher on the session bus"});
    }
    GVariant* value = nullptr;
    g_variant_get(answer, "(v)", &value);
    bool hosted = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                  g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
    g_variant_unref(answer);
    if (!hosted) {
        return std::unexpected(std::string{"the status-notifier watcher has no host"});
    }
    return {};
}

std::unique_ptr<TrayIcon> status_notifier_item(Tray& tray) {
    GDBusConnection* bus = session_bus();
    if (bus == nullptr) {
        return nullptr;
    }
    return std::make_unique<StatusNotifierItem>(tray, bus);
}

void refresh_tray_menus(const MenuNode& changed) {
    assert_main_thread();
    for (StatusNotifierItem* item : live_items()) {
        item->refresh_menu(changed);
    }
}

}  // namespace host::families
