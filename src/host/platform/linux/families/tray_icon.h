#pragma once

// A tray icon on one of the two protocols Linux desktops speak: a
// status-notifier item on the session bus, which every current desktop
// hosts (and the only one under Wayland), and the XEmbed system tray of
// X11, which older panels host. Main thread only.

#include <memory>

#include "host/families/tray.h"

namespace host::families {

// One icon on the desktop, made for a tray and shown as it describes it.
class TrayIcon {
  public:
    virtual ~TrayIcon() = default;
    // Shows the icon, its tooltip, title, menu and visibility as the tray
    // now has them.
    virtual void show(const Tray& tray) = 0;
};

// Whether a status-notifier watcher is on the session bus with a host that
// shows its items; the error says what is missing.
Result<void> status_notifier_host();
std::unique_ptr<TrayIcon> status_notifier_item(Tray& tray);

// Whether the X11 screen has a system tray; the error says what is missing.
Result<void> xembed_tray();
std::unique_ptr<TrayIcon> xembed_icon(Tray& tray);

// Tells the page of a click on the icon: "Left" or "Right".
void tell_click(Tray& tray, const char* button);

// Makes again the exported menus of the tray icons that show the node,
// after it has changed.
void refresh_tray_menus(const MenuNode& changed);

}  // namespace host::families
