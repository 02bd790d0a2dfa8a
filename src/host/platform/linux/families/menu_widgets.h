#pragma once

// GTK widgets made from the families' menu trees, for menu bars, pop-ups and
// the tray icon's menu.

#include <gtk/gtk.h>

#include <memory>

#include "host/families/menu_model.h"

namespace host::families {

// A new GtkMenu with the items of `menu`. Key accelerators are shown, and
// work too when `keys` is given (a window's menu bar).
GtkWidget* menu_widget(const MenuNode& menu, GtkAccelGroup* keys);
// A new GtkMenu for a pop-up, destroyed once it has closed (after the chosen
// item, if any, has been activated).
GtkWidget* transient_menu(const MenuNode& menu);
// Does what a predefined item does, to the window given, if any; Quit acts
// on every window.
void perform_predefined(PredefinedItem item, GtkWindow* window);
// Fills a menu shell (a bar or a menu) with the items of `menu`.
void fill_menu_shell(GtkMenuShell* shell, const MenuNode& menu, GtkAccelGroup* keys);

}  // namespace host::families
