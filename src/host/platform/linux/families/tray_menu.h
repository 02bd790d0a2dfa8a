#pragma once

// A tray icon's menu as the com.canonical.dbusmenu protocol exports it, for
// the status-notifier host to show.

#include <libdbusmenu-glib/menuitem.h>

#include <memory>

#include "host/families/menu_model.h"

namespace host::families {

// A new root item holding the menu's items, each chosen as in a pop-up menu:
// a check item toggles, a predefined item does its action, then the item's
// own action runs. A menu past its bound exports no items.
DbusmenuMenuitem* exported_menu(const std::shared_ptr<MenuNode>& menu);

}  // namespace host::families
