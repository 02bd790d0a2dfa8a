#pragma once

// Menus on screen: what each platform's files do with the families' menu
// trees. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "host/args.h"
#include "host/detail/window_state.h"
#include "host/families/native.h"

namespace host::families {

class MenuNode;
struct ShownMenu;

// Shows the menu as the window's menu bar, in place of the one it had; the
// window holds it, and what it counts, as long as it shows it.
void set_window_menu(const WindowState& window, std::shared_ptr<ShownMenu> shown);
// Takes the menu away from every window that shows it.
void remove_window_menu(const MenuNode& menu);
// The menus that windows show as their menu bars.
std::vector<std::shared_ptr<MenuNode>> window_menus();
// Makes again the menu bars that show the node, after it has changed.
void refresh_window_menus(const MenuNode& changed);
// Pops the menu up at a point of the window's client area (physical
// pixels), or at the pointer. One pop-up is open at a time: the one before
// closes, so that a page cannot open them faster than anyone closes them.
// It holds the menu, and what it counts, until it closes.
Result<void> popup_menu(std::shared_ptr<ShownMenu> shown, const WindowState& window,
                        std::optional<Position> at);
// Closes the pop-up that shows the menu, if one does.
void close_popup_menu(const MenuNode& menu);

}  // namespace host::families
