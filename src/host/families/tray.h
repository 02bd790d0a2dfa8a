#pragma once

// Icons that pages put in the desktop's notification area.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/args.h"
#include "host/families/image.h"
#include "host/families/menu_model.h"
#include "host/families/resource_table.h"

namespace host::families {

// The platform's icon in the notification area; main thread only.
struct NativeTray;

class Tray : public Resource {
  public:
    ~Tray() override;
    std::string_view kind() const override { return "a tray icon"; }
    void release() override;
    // With the platform's icon; its menu is counted as shown (shown_menu).
    std::size_t kept_bytes() const override;

    std::string id;
    std::shared_ptr<const Image> icon;  // none: the application's own icon
    std::optional<std::string> tooltip;
    std::optional<std::string> title;
    std::shared_ptr<MenuNode> menu;
    // The menu as the platform shows it, counted: set with `menu`.
    std::shared_ptr<ShownMenu> shown_menu;
    bool menu_on_left_click = true;
    bool visible = true;
    // Where the tray may write icon files for the desktop to read.
    std::optional<std::string> temp_dir;
    // Told of the user's clicks, as {"type": "Click", "button": "Left"}.
    std::function<void(Json)> on_event;

    std::shared_ptr<NativeTray> native;
};

// Whether the session has a notification area to show icons in.
Result<void> tray_available();
// Shows the icon as the tray describes it, making it the first time.
void show_tray(Tray& tray);
void remove_tray(Tray& tray);

}  // namespace host::families
