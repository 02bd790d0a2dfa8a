// Tray icons on the protocol the desktop hosts: a status-notifier item where
// a host shows them on the session bus, which is what current desktops do
// (and the only way under Wayland), and otherwise an icon docked in the
// XEmbed system tray of X11. The protocol is chosen when the icon is made.

#include "host/families/tray.h"

#include <utility>

#include "host/platform/linux/families/tray_icon.h"

namespace host::families {

struct NativeTray {
    std::unique_ptr<TrayIcon> icon;
};

Tray::~Tray() {
    remove_tray(*this);
}

void Tray::release() {
    remove_tray(*this);
}

std::size_t Tray::kept_bytes() const {
    // The icon's objects: the status-notifier item's on the bus and its
    // menu's server, or the XEmbed icon's widget and window.
    constexpr std::size_t native_bytes = 32 * 1024;
    auto text = [](const std::optional<std::string>& value) {
        return value ? value->capacity() : 0;
    };
    return sizeof(Tray) + id.capacity() + text(tooltip) + text(title) + text(temp_dir) +
           native_bytes;
}

void tell_click(Tray& tray, const char* button) {
    if (tray.on_event) {
        tray.on_event(Json{{"type", "Click"}, {"id", tray.id}, {"button", button}});
    }
}

Result<void> tray_available() {
    auto item = status_notifier_host();
    if (item) {
        return {};
    }
    auto xembed = xembed_tray();
    if (xembed) {
        return {};
    }
    return std::unexpected("the desktop has no notification area (" + item.error() + "; " +
                           xembed.error() + ")");
}

void show_tray(Tray& tray) {
    if (!tray.native) {
        std::unique_ptr<TrayIcon> icon;
        if (status_notifier_host()) {
            icon = status_notifier_item(tray);
        }
        if (!icon) {
            icon = xembed_icon(tray);
        }
        tray.native = std::make_shared<NativeTray>(NativeTray{std::move(icon)});
    }
    tray.native->icon->show(tray);
}

void remove_tray(Tray& tray) {
    tray.native.reset();
}

}  // namespace host::families
